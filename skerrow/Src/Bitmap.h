// An image in memory, decoded from PCX, BMP or TGA, and converted to the display's 16-bit
// layout before it is copied into a surface.
#pragma once

#include <cstdint>

#include "skerrow/Src/ResourceLocator.h"

// The largest picture the game takes: far beyond any of its own (640 x 480 at most), and small
// enough that a hostile header cannot ask for gigabytes.
const int32_t kMaxBitmapSide = 16384;
const int64_t kMaxBitmapPixels = 32 * 1024 * 1024;

// The 16-bit layout of the display: 1 for x555, 0 for 565. Set by Graphics::Init.
extern int g_pixelFormat555;

class Bitmap {
public:
    Bitmap() = default;
    ~Bitmap() { Free(); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Pixel contents undefined; an 8-bit image gets a zeroed palette. 0 on a size that cannot
    // be an image of the game, or with no memory for it.
    int Create(int32_t width, int32_t height, int32_t bpp);
    int Load(const char* path);
    // Chooses the decoder from the first bytes; 0 when the data is not a supported image.
    int DecodeImage(const unsigned char* data, int32_t size);
    // Box filter from a source of any depth into this image's size and depth (shrink or keep).
    int ResampleFrom(const Bitmap& source);
    void Free();

    int32_t width = 0;
    int32_t height = 0;
    int32_t bpp = 0;
    uint32_t* palette = nullptr;
    int32_t paletteColors = 0;
    unsigned char* pixels = nullptr;
    int32_t dataSize = 0;
    // Why the last Load, DecodeImage or Create gave no image (RESOURCE_FOUND when it gave one);
    // the size of a picture refused as RESOURCE_TOO_LARGE is in refusedWidth and refusedHeight.
    ResourceFault fault = RESOURCE_FOUND;
    int32_t refusedWidth = 0, refusedHeight = 0;

    uint32_t Pixel32(int32_t x, int32_t y) const;
    uint16_t Pixel16(int32_t x, int32_t y) const;

private:
    int RefuseAsTooLarge(int32_t width, int32_t height);
    int DecodePcx(const unsigned char* data, int32_t size);
    int DecodeBmp(const unsigned char* data, int32_t size);
    int DecodeTga(const unsigned char* data, int32_t size);
};
