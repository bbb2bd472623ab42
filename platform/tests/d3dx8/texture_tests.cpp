/*
 * Checks D3DXCheckTextureRequirements against FakeDevice caps and format lists, and checks that
 * the D3DXCreateTextureFromFile* calls decode TGA and JPEG pictures into FakeTexture levels, down
 * to individual pixels. Gradient builds TGAs whose pixel values follow from their coordinates, so
 * expected values can be worked out by hand. Further tests cover mip generation, stretching,
 * format choice, colour keys and on-disk lookup. The fixture treats any resource still alive at
 * TearDown as a leak, which includes textures made by calls that failed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_device_support.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "platform/tests/ijl/jpeg_encode_support.h"
#include "platform/tests/support/limited_child.h"
#include "tga_support.h"

namespace {

// The cast assumes the device only hands out FakeTexture objects; *out is written on failure too,
// so tests can check that it is null.
struct TextureTest : ::testing::Test {
    FakeDevice* device = new FakeDevice;
    int resourcesBefore = Stats().liveResources;
    void TearDown() override
    {
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(Stats().liveResources, resourcesBefore) << "a texture leaked";
    }
    HRESULT Create(const std::vector<uint8_t>& file, FakeTexture** out)
    {
        IDirect3DTexture8* tex = nullptr;
        HRESULT hr = D3DXCreateTextureFromFileInMemory(device, file.data(), static_cast<UINT>(file.size()), &tex);
        *out = static_cast<FakeTexture*>(tex);
        return hr;
    }
};

// A w x h top-down 24-bit TGA whose pixel (x, y) has red x * 16, green y * 16, blue 0x40.
std::vector<uint8_t> Gradient(uint16_t w, uint16_t h)
{
    // Each pixel's bytes go in blue, green, red order. Descriptor 0x20 marks the rows as top-down,
    // so row 0 is y = 0.
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.insert(px.end(), {0x40, uint8_t(y * 16), uint8_t(x * 16)});
    TgaSpec s;
    s.width = w;
    s.height = h;
    s.descriptor = 0x20;
    return MakeTga(s, px);
}

TEST_F(TextureTest, RequirementsFollowTheDeviceCaps)
{
    // With levels 0 the chain runs down to 1x1: 100, 50, 25, 12, 6, 3, 1 is 7 levels.
    UINT w = 100, h = 60, levels = 0;
    D3DFORMAT f = D3DFMT_R5G6B5;
    ASSERT_EQ(D3DXCheckTextureRequirements(device, &w, &h, &levels, 0, &f, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(w, 100u);  // no power-of-two requirement: size kept
    EXPECT_EQ(h, 60u);
    EXPECT_EQ(levels, 7u);
    EXPECT_EQ(f, D3DFMT_R5G6B5);

    // POW2 rounds each side up: 100 to 128 and 60 to 64.
    device->caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    w = 100, h = 60, levels = 1;
    ASSERT_EQ(D3DXCheckTextureRequirements(device, &w, &h, &levels, 0, nullptr, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(h, 64u);
    EXPECT_EQ(levels, 1u);

    // 1000 rounds up to 1024, is clamped to the 256 maximum, and SQUAREONLY raises the height to
    // match. A 256 chain has 9 levels, so the request for 99 is cut to 9.
    device->caps.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
    device->caps.MaxTextureWidth = device->caps.MaxTextureHeight = 256;
    w = 1000, h = 60, levels = 99;
    ASSERT_EQ(D3DXCheckTextureRequirements(device, &w, &h, &levels, 0, nullptr, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 256u);
    EXPECT_EQ(levels, 9u);

    // Without MIPMAP any level count becomes 1; the default and zero sizes come out as 256 under
    // these caps.
    device->caps.TextureCaps &= ~DWORD(D3DPTEXTURECAPS_MIPMAP);
    w = D3DX_DEFAULT, h = 0, levels = 0;
    ASSERT_EQ(D3DXCheckTextureRequirements(device, &w, &h, &levels, 0, nullptr, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 256u);
    EXPECT_EQ(levels, 1u);
}

TEST_F(TextureTest, MissingFormatsFallBackToTheNearestOffered)
{
    // Null size and level pointers are accepted; only the format is checked.
    device->formats = {D3DFMT_R5G6B5, D3DFMT_A4R4G4B4};
    D3DFORMAT f = D3DFMT_A8R8G8B8;
    ASSERT_EQ(D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, 0, &f, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(f, D3DFMT_A4R4G4B4);  // alpha kept where possible
    f = D3DFMT_X8R8G8B8;
    ASSERT_EQ(D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, 0, &f, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(f, D3DFMT_R5G6B5);
    // When no offered format is near enough, the call fails instead of changing the format.
    device->formats = {D3DFMT_L8};
    f = D3DFMT_R5G6B5;
    EXPECT_EQ(D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, 0, &f, D3DPOOL_MANAGED),
              D3DERR_NOTAVAILABLE);
}

// A 24-bit picture with no alpha becomes X8R8G8B8 in the managed pool, with a full chain of 4x2,
// 2x1 and 1x1. Pixel32 takes (level, x, y). Pixel (3,1) has red 3 * 16 = 0x30 and green 0x10.
TEST_F(TextureTest, PictureFillsTheTextureWithAFullMipChain)
{
    FakeTexture* tex = nullptr;
    ASSERT_EQ(Create(Gradient(4, 2), &tex), S_OK);
    EXPECT_EQ(tex->format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(tex->pool, D3DPOOL_MANAGED);
    ASSERT_EQ(tex->levels.size(), 3u);  // 4x2, 2x1, 1x1
    EXPECT_EQ(tex->Pixel32(0, 0, 0), 0xFF000040u);
    EXPECT_EQ(tex->Pixel32(0, 3, 1), 0xFF301040u);
    // Level 1 pixel 1 averages x 2..3 of both rows: red (32+48)/2, green (0+16)/2.
    EXPECT_EQ(tex->Pixel32(1, 1, 0), 0xFF280840u);
    EXPECT_FALSE(tex->levels[0].locked);
    // The padding behind each row is left alone.
    EXPECT_EQ(tex->levels[0].bytes[16], 0xCD);
    tex->Release();
}

TEST_F(TextureTest, PowerOfTwoDevicesGetTheWholePictureStretched)
{
    // 3x3 rounds up to 4x4. Texture corner (3,3) maps to picture pixel (2,2), whose red and green
    // are 2 * 16 = 0x20.
    device->caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    FakeTexture* tex = nullptr;
    ASSERT_EQ(Create(Gradient(3, 3), &tex), S_OK);
    ASSERT_EQ(tex->levels[0].width, 4u);
    ASSERT_EQ(tex->levels[0].height, 4u);
    // The corners of the texture are the corners of the picture.
    EXPECT_EQ(tex->Pixel32(0, 0, 0), 0xFF000040u);
    EXPECT_EQ(tex->Pixel32(0, 3, 3), 0xFF202040u);
    // In between, values interpolate monotonically.
    const uint32_t r1 = (tex->Pixel32(0, 1, 0) >> 16) & 0xFF, r2 = (tex->Pixel32(0, 2, 0) >> 16) & 0xFF;
    EXPECT_GT(r1, 0u);
    EXPECT_GT(r2, r1);
    EXPECT_LT(r2, 0x20u);
    tex->Release();
}

TEST_F(TextureTest, FormatsChosenFromThePicture)
{
    TgaSpec s;
    s.bits = 32;
    FakeTexture* tex = nullptr;
    // TGA stores blue, green, red, alpha, so the bytes 10 20 30 80 read back as ARGB 0x80302010.
    ASSERT_EQ(Create(MakeTga(s, {0x10, 0x20, 0x30, 0x80}), &tex), S_OK);
    EXPECT_EQ(tex->format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(tex->Pixel32(0, 0, 0), 0x80302010u);
    tex->Release();

    s.bits = 16;
    // The little-endian word is 0x7C1F: red bits 0x7C00 and blue bits 0x001F. The high bit is
    // added to give 0xFC1F.
    ASSERT_EQ(Create(MakeTga(s, {0x1F, 0x7C}), &tex), S_OK);
    EXPECT_EQ(tex->format, D3DFMT_X1R5G5B5);
    EXPECT_EQ(tex->Pixel16(0, 0, 0), 0xFC1Fu);  // red and blue full, the X bit set
    tex->Release();

    // A device without 32-bit textures gets 16-bit words, never 32-bit rows.
    device->formats = {D3DFMT_R5G6B5};
    s.bits = 24;
    // Blue FF, green 00 and red FF pack into R5G6B5 as 0xF81F. Byte 2 follows the single 2-byte
    // pixel, so it is untouched padding.
    ASSERT_EQ(Create(MakeTga(s, {0xFF, 0x00, 0xFF}), &tex), S_OK);
    EXPECT_EQ(tex->format, D3DFMT_R5G6B5);
    EXPECT_EQ(tex->Pixel16(0, 0, 0), 0xF81Fu);
    EXPECT_EQ(tex->levels[0].bytes[2], 0xCD);
    tex->Release();
}

TEST_F(TextureTest, JpegAndColourMappedPicturesLoad)
{
    // An 8x8 picture that is pure red at 250. JPEG is lossy, so the centre pixel may be off by up
    // to 4.
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 250;
    FakeTexture* tex = nullptr;
    ASSERT_EQ(Create(EncodeJpeg(rgb, 8, 8, 3), &tex), S_OK);
    EXPECT_EQ(tex->format, D3DFMT_X8R8G8B8);
    EXPECT_NEAR(double((tex->Pixel32(0, 4, 4) >> 16) & 0xFF), 250, 4);
    tex->Release();

    TgaSpec s;
    // Image type 1 is colour-mapped: one 8-bit index pointing at a single 24-bit map entry stored
    // blue, green, red (0, 0, 255), which reads back as opaque red.
    s.type = 1;
    s.bits = 8;
    s.mapLength = 1;
    s.mapBits = 24;
    ASSERT_EQ(Create(MakeTga(s, {0}, {0, 0, 255}), &tex), S_OK);
    EXPECT_EQ(tex->Pixel32(0, 0, 0), 0xFFFF0000u);
    tex->Release();
}

TEST_F(TextureTest, FailuresCreateNothing)
{
    FakeTexture* tex = reinterpret_cast<FakeTexture*>(0x1);
    TgaSpec s;
    // The header is rejected before any texture is created, so texturesCreated stays 0.
    s.type = 4;
    EXPECT_EQ(Create(MakeTga(s, {1, 2, 3}), &tex), D3DXERR_INVALIDDATA);
    EXPECT_EQ(tex, nullptr);
    EXPECT_EQ(device->texturesCreated, 0);
    device->failCreateTexture = true;
    // The device's own error is passed through unchanged.
    EXPECT_EQ(Create(Gradient(2, 2), &tex), D3DERR_INVALIDCALL);
    EXPECT_EQ(tex, nullptr);
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, "no\\such\\picture.tga", &t), D3DXERR_INVALIDDATA);
    EXPECT_EQ(t, nullptr);

    // A texture the device made but the loader cannot fill is released, not handed out
    // half-written (the fixture checks that nothing stays alive).
    device->failCreateTexture = false;
    // The device accepts DXT1, so the texture is created (texturesCreated becomes 1), but the
    // loader cannot write into it and returns D3DERR_WRONGTEXTUREFORMAT.
    device->formats = {D3DFMT_DXT1};
    const std::vector<uint8_t> file = Gradient(2, 2);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0, 0, 1, 0,
                                                  D3DFMT_DXT1, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &t),
              D3DERR_WRONGTEXTUREFORMAT);
    EXPECT_EQ(device->texturesCreated, 1);
    EXPECT_EQ(t, nullptr);
}

TEST_F(TextureTest, ExtendedCallReportsThePictureAndHonoursItsArguments)
{
    const std::vector<uint8_t> file = Gradient(6, 3);
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* t = nullptr;
    // Colour key: the top-left pixel's colour becomes transparent black.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0, 0, 1, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  0xFF000040u, &info, nullptr, &t),
              S_OK);
    EXPECT_EQ(info.Width, 6u);
    EXPECT_EQ(info.Height, 3u);
    // info describes the file's own format, not the texture's A8R8G8B8.
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
    auto* tex = static_cast<FakeTexture*>(t);
    EXPECT_EQ(tex->pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(tex->levels.size(), 1u);
    EXPECT_EQ(tex->Pixel32(0, 0, 0), 0u);
    // Pixel (1,0) does not match the key and keeps full alpha with red 0x10.
    EXPECT_EQ(tex->Pixel32(0, 1, 0), 0xFF100040u);
    t->Release();
}

TEST_F(TextureTest, LoadsFromAFileInAnyLetterCase)
{
    const std::string dir = std::string(BUILD_ROOT) + "/d3dx8_texture_test/Textures";
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> file = Gradient(2, 2);
    // Written as Textures/Pitch.TGA and opened as textures\pitch.tga, so directory and file names
    // are matched without regard to case or separator.
    std::ofstream(dir + "/Pitch.TGA", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(
                  device, (std::string(BUILD_ROOT) + "/d3dx8_texture_test/textures\\pitch.tga").c_str(), &t),
              S_OK);
    // A 2x2 picture with the default level count gives 2x2 and 1x1.
    EXPECT_EQ(t->GetLevelCount(), 2u);
    t->Release();
}

}  // namespace

// Memory the system refuses (a shell's `ulimit -v`) fails the call that needed it with
// E_OUTOFMEMORY and leaves nothing behind: a run-length picture of 1 MB that decodes to 128 MiB,
// a buffer and a mesh whose face table alone is 80 MB.
TEST_F(TextureTest, MemoryRefusedIsOutOfMemoryAndLeavesNothing)
{
    // Type 10 is run-length true colour. Each packet header 0xFF has its high bit set (a run) and
    // count 127 + 1 = 128 pixels, followed by one BGR pixel. That is 8192 * 4096 / 128 = 262,144
    // packets of 4 bytes.
    TgaSpec spec;
    spec.type = 10;
    spec.width = 8192;
    spec.height = 4096;
    std::vector<uint8_t> runs;
    for (size_t i = 0; i < size_t(spec.width) * spec.height / 128; ++i) runs.insert(runs.end(), {0xFF, 1, 2, 3});
    const std::vector<uint8_t> picture = MakeTga(spec, runs);
    // The lambda's return value is the failure code in the message below. Each step needs both
    // E_OUTOFMEMORY and a null output.
    const int result = RunWithAddressSpaceHeadroom(kSmallHeadroom, [&] {
        FakeTexture* tex = nullptr;
        if (Create(picture, &tex) != E_OUTOFMEMORY || tex) return 1;
        LPD3DXBUFFER buffer = nullptr;
        if (D3DXCreateBuffer(128u << 20, &buffer) != E_OUTOFMEMORY || buffer) return 2;
        LPD3DXMESH mesh = nullptr;
        // 20u << 20 is 20,971,520 faces over 3 vertices with 32-bit indices.
        if (D3DXCreateMeshFVF(20u << 20, 3, D3DXMESH_32BIT | D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh) !=
                E_OUTOFMEMORY ||
            mesh)
            return 3;
        // Checked inside the limited run, after all three refusals, so nothing half-built survives
        // them.
        return Stats().liveResources == resourcesBefore ? 0 : 4;
    });
    EXPECT_EQ(result, 0) << "1: a texture made; 2: a buffer made; 3: a mesh made; 4: something left behind; -1: the "
                            "refusal escaped as an exception";
}
