/*
 * Loads a TGA or JPEG picture from a file or from memory into a Direct3D 8 texture. The file entry
 * points read the bytes, capped at kMaxPictureFileBytes, and hand them to the in-memory path. That
 * path decodes to 32-bit ARGB, applies the colour key, and negotiates size, level count and format
 * through D3DXCheckTextureRequirements before it creates the texture. FillTexture stretches the
 * picture bilinearly onto level 0, derives each lower level by 2 x 2 averaging of the one above,
 * and converts rows to the texture's format with WriteRow. Decoding and creation run inside
 * OutOfMemoryUnless, whose cleanup releases a texture made before memory ran out.
 */
#include "platform/d3dx8/d3dx8tex.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3dx8/d3dx8_internal.h"
#include "platform/d3dx8/image_decode.h"

using d3dx_detail::Image;
using d3dx_detail::Trace;

namespace {

// Size limit passed to ReadWholeFile, 128 MiB; a larger file counts as unreadable and the call
// returns D3DXERR_INVALIDDATA.
constexpr size_t kMaxPictureFileBytes = 128u * 1024 * 1024;

// Smallest power of two not below v, capped at 0x80000000 so the shift never wraps to zero; 300
// gives 512, and 0 and 1 give 1.
UINT RoundUpPow2(UINT v)
{
    UINT p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// Largest power of two not above v, at least 1; the (p << 1) != 0 test stops the loop at
// 0x80000000. For example, 2000 gives 1024.
UINT RoundDownPow2(UINT v)
{
    UINT p = 1;
    while ((p << 1) != 0 && (p << 1) <= v) p <<= 1;
    return p;
}

// Counts the levels of a full chain down to 1 x 1 from the larger side: for 256 x 64, 256 halves
// eight times, so the result is 9.
UINT FullChain(UINT w, UINT h)
{
    UINT levels = 1;
    UINT m = std::max(w, h);
    while (m > 1) {
        m >>= 1;
        ++levels;
    }
    return levels;
}

// The formats to try, nearest first, for a requested format.
std::vector<D3DFORMAT> Candidates(D3DFORMAT f)
{
    // The requested format comes first except for D3DFMT_UNKNOWN, which starts with A8R8G8B8;
    // formats with alpha fall back to other alpha formats before opaque ones.
    switch (f) {
    case D3DFMT_UNKNOWN:
    case D3DFMT_A8R8G8B8: return {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: return {f, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
    case D3DFMT_R5G6B5: return {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    case D3DFMT_X1R5G5B5: return {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    case D3DFMT_A1R5G5B5: return {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8};
    case D3DFMT_A4R4G4B4: return {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5};
    case D3DFMT_X4R4G4B4: return {D3DFMT_X4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8};
    // Any unlisted format, such as L8, is tried alone, so a device lacking it makes PickFormat
    // fail with D3DERR_NOTAVAILABLE.
    default: return {f};
    }
}

// Asks the device's Direct3D object which candidate it can create as a texture with this usage, on
// the device's adapter, device type and current display format. The first accepted candidate goes
// to *granted, which is left untouched on failure.
HRESULT PickFormat(IDirect3DDevice8* device, DWORD usage, D3DFORMAT requested, D3DFORMAT* granted)
{
    IDirect3D8* d3d = nullptr;
    HRESULT hr = device->GetDirect3D(&d3d);
    // A success code with a null object is still a failure and yields D3DERR_INVALIDCALL.
    if (FAILED(hr) || !d3d) {
        Trace("D3DXCheckTextureRequirements", "the device gives no Direct3D object to ask about formats");
        return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
    }
    D3DDEVICE_CREATION_PARAMETERS params;
    D3DDISPLAYMODE mode;
    hr = device->GetCreationParameters(&params);
    if (SUCCEEDED(hr)) hr = device->GetDisplayMode(&mode);
    // The object from GetDirect3D holds a reference, so every return from here on must release it.
    if (FAILED(hr)) {
        d3d->Release();
        Trace("D3DXCheckTextureRequirements", "the device does not describe itself");
        return hr;
    }
    // Stays D3DERR_NOTAVAILABLE unless some candidate passes CheckDeviceFormat.
    hr = D3DERR_NOTAVAILABLE;
    for (D3DFORMAT f : Candidates(requested)) {
        if (SUCCEEDED(d3d->CheckDeviceFormat(params.AdapterOrdinal, params.DeviceType, mode.Format, usage,
                                             D3DRTYPE_TEXTURE, f))) {
            *granted = f;
            hr = S_OK;
            break;
        }
    }
    d3d->Release();
    if (FAILED(hr)) Trace("D3DXCheckTextureRequirements", "the device offers no usable texture format");
    return hr;
}

// Source position of each texture pixel along one axis for bilinear stretching: pixel centres
// map onto pixel centres, so that the picture stays aligned; weights in 1/256.
struct Tap {
    // a and b are the two neighbouring source indices; at the last source pixel b equals a.
    UINT a, b;
    uint32_t wb;  // weight of b; a gets 256 - wb
};

// Worked example: for 4 source pixels stretched to 2, target 0 maps to 0.5 * 4 / 2 - 0.5 = 0.5,
// giving a = 0, b = 1 and wb = 128, an even blend. Positions before the first centre or past the
// last are clamped, so edge pixels repeat.
std::vector<Tap> Taps(UINT from, UINT to)
{
    std::vector<Tap> taps(to);
    for (UINT i = 0; i < to; ++i) {
        const double s = std::clamp((i + 0.5) * from / to - 0.5, 0.0, double(from - 1));
        const UINT a = static_cast<UINT>(s);
        taps[i] = {a, std::min(a + 1, from - 1), static_cast<uint32_t>((s - a) * 256.0 + 0.5)};
    }
    return taps;
}

// Blends each 8-bit channel separately so that no carry crosses into the next channel, and the
// +128 rounds to nearest. With channel 0 in p, 255 in q and wq = 128, the result is (32640 + 128)
// >> 8 = 128.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t wq)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t v = (((p >> shift) & 0xFF) * (256 - wq) + ((q >> shift) & 0xFF) * wq + 128) >> 8;
        out |= v << shift;
    }
    return out;
}

// Blends horizontally within the two source rows chosen by the vertical tap, then blends those two
// results vertically. When the sizes already match, the decoded pixels are returned unchanged.
std::vector<uint32_t> Stretch(const Image& img, UINT w, UINT h)
{
    if (img.width == w && img.height == h) return img.argb;
    const std::vector<Tap> xs = Taps(img.width, w), ys = Taps(img.height, h);
    std::vector<uint32_t> out(size_t(w) * h);
    for (UINT y = 0; y < h; ++y) {
        const uint32_t* top = &img.argb[size_t(ys[y].a) * img.width];
        const uint32_t* bottom = &img.argb[size_t(ys[y].b) * img.width];
        for (UINT x = 0; x < w; ++x) {
            const Tap& t = xs[x];
            out[size_t(y) * w + x] = Mix(Mix(top[t.a], top[t.b], t.wb), Mix(bottom[t.a], bottom[t.b], t.wb), ys[y].wb);
        }
    }
    return out;
}

// The next mip level: each pixel the average of (up to) 2 x 2 pixels of the level above.
std::vector<uint32_t> HalveLevel(const std::vector<uint32_t>& src, UINT w, UINT h, UINT nw, UINT nh)
{
    // Indices are clamped to the last row and column, so a level 1 pixel wide averages column 0
    // with itself.
    std::vector<uint32_t> dst(size_t(nw) * nh);
    for (UINT y = 0; y < nh; ++y)
        for (UINT x = 0; x < nw; ++x) {
            const UINT xs[2] = {std::min(x * 2, w - 1), std::min(x * 2 + 1, w - 1)};
            const UINT ys[2] = {std::min(y * 2, h - 1), std::min(y * 2 + 1, h - 1)};
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (UINT yy : ys)
                    for (UINT xx : xs) sum += (src[size_t(yy) * w + xx] >> shift) & 0xFF;
                // The +2 rounds the four-pixel sum to nearest: channels 0, 0, 0 and 255 sum to
                // 255, and (255 + 2) / 4 = 64.
                out |= ((sum + 2) / 4) << shift;
            }
            dst[size_t(y) * nw + x] = out;
        }
    return dst;
}

// Writes ARGB pixels as one row of the given format; false for a format this loader cannot write.
bool WriteRow(BYTE* row, const uint32_t* argb, UINT count, D3DFORMAT format)
{
    for (UINT i = 0; i < count; ++i) {
        const uint32_t p = argb[i];
        const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        uint16_t w16;
        switch (format) {
        // The 32-bit value is copied as is, in the machine's byte order.
        case D3DFMT_A8R8G8B8: std::memcpy(row + i * 4, &p, 4); continue;
        case D3DFMT_X8R8G8B8: {
            const uint32_t x = p | 0xFF000000u;
            std::memcpy(row + i * 4, &x, 4);
            continue;
        }
        case D3DFMT_R8G8B8:
            row[i * 3] = static_cast<BYTE>(b);
            row[i * 3 + 1] = static_cast<BYTE>(g);
            row[i * 3 + 2] = static_cast<BYTE>(r);
            continue;
        // 16-bit formats keep only each channel's top bits: r = 255, g = 128, b = 0 gives 0xF800 |
        // 0x0400 = 0xFC00.
        case D3DFMT_R5G6B5: w16 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
        case D3DFMT_X1R5G5B5:
            w16 = static_cast<uint16_t>(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
            break;
        case D3DFMT_A1R5G5B5:
            // The single alpha bit is set when alpha is at least 128.
            w16 = static_cast<uint16_t>((a >= 128 ? 0x8000 : 0) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
            break;
        case D3DFMT_A4R4G4B4:
            w16 = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
            break;
        case D3DFMT_X4R4G4B4: w16 = static_cast<uint16_t>(0xF000 | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
        // Luminance weights 77, 150 and 29 add up to 256, so white gives (255 * 256) >> 8 = 255.
        case D3DFMT_L8: row[i] = static_cast<BYTE>((r * 77 + g * 150 + b * 29) >> 8); continue;
        case D3DFMT_A8: row[i] = static_cast<BYTE>(a); continue;
        // Returns at the first pixel, leaving the row unwritten; FillTexture then unlocks and
        // reports D3DERR_WRONGTEXTUREFORMAT.
        default: return false;
        }
        // Only the 16-bit cases reach this copy; every other case continues the loop.
        std::memcpy(row + i * 2, &w16, 2);
    }
    return true;
}

// 15- and 16-bit TGA pictures of nonzero width map to the 1-5-5-5 formats, and all others to
// 8-bit-per-channel formats; hasAlpha chooses between the alpha and X variants.
D3DFORMAT NaturalFormat(const Image& img)
{
    if (img.kind == d3dx_detail::ImageKind::Tga && (img.bitsPerPixel == 15 || img.bitsPerPixel == 16) && img.width)
        return img.hasAlpha ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    return img.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// level holds the current level's pixels and is halved before each level after the first, so
// levels must be filled in order from 0. A level whose description differs from the derived size
// or the format stops the fill.
HRESULT FillTexture(IDirect3DTexture8* tex, const Image& img, UINT width, UINT height, UINT levels, D3DFORMAT format)
{
    std::vector<uint32_t> level = Stretch(img, width, height);
    UINT w = width, h = height;
    for (UINT l = 0; l < levels; ++l) {
        if (l > 0) {
            // Each side halves on its own but never below 1: 8 x 2 becomes 4 x 1, then 2 x 1, then
            // 1 x 1.
            const UINT nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
            level = HalveLevel(level, w, h, nw, nh);
            w = nw;
            h = nh;
        }
        D3DSURFACE_DESC desc;
        HRESULT hr = tex->GetLevelDesc(l, &desc);
        if (FAILED(hr)) return hr;
        if (desc.Width != w || desc.Height != h || desc.Format != format) {
            Trace("D3DXCreateTextureFromFile", "the texture's levels are not the sizes asked for");
            return D3DERR_INVALIDCALL;
        }
        D3DLOCKED_RECT locked;
        // Locks the whole level; rows are placed locked.Pitch bytes apart, which may be more than
        // w pixels.
        if (FAILED(hr = tex->LockRect(l, &locked, nullptr, 0))) return hr;
        bool ok = true;
        for (UINT y = 0; y < h && ok; ++y)
            ok =
                WriteRow(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch, &level[size_t(y) * w], w, format);
        // Unlocked before the write result is checked, so a failed level is not left locked.
        tex->UnlockRect(l);
        if (!ok) {
            Trace("D3DXCreateTextureFromFile", "cannot write pixels in format " + std::to_string(format));
            return D3DERR_WRONGTEXTUREFORMAT;
        }
    }
    return S_OK;
}

}  // namespace

// The order of steps matters: defaults, power-of-two rounding, squaring, clamping to the maximum,
// then squaring again. For 300 x 100 on a device needing powers of two and square textures, with a
// maximum of 256, the size goes 512 x 128, then 512 x 512, then 256 x 256.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* numMipLevels,
                                     DWORD usage, D3DFORMAT* format, D3DPOOL pool)
{
    if (!device) return D3DERR_INVALIDCALL;
    D3DCAPS8 caps;
    HRESULT hr = device->GetDeviceCaps(&caps);
    if (FAILED(hr)) {
        Trace("D3DXCheckTextureRequirements", "the device gives no capabilities");
        return hr;
    }
    UINT w = width ? *width : D3DX_DEFAULT, h = height ? *height : D3DX_DEFAULT;
    const bool wDefault = (w == 0 || w == D3DX_DEFAULT), hDefault = (h == 0 || h == D3DX_DEFAULT);
    if (wDefault && hDefault)
        w = h = 256;
    else if (wDefault)
        w = h;
    else if (hDefault)
        h = w;

    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = RoundUpPow2(w);
        h = RoundUpPow2(h);
    }
    // Squaring is repeated after clamping so that the sides stay equal when the width and height
    // maxima differ.
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
    const bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    // A zero maximum is taken as no limit; on power-of-two devices the maximum is rounded down so
    // the result stays a power of two.
    if (caps.MaxTextureWidth && w > caps.MaxTextureWidth)
        w = pow2 ? RoundDownPow2(caps.MaxTextureWidth) : caps.MaxTextureWidth;
    if (caps.MaxTextureHeight && h > caps.MaxTextureHeight)
        h = pow2 ? RoundDownPow2(caps.MaxTextureHeight) : caps.MaxTextureHeight;
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::min(w, h);

    if (numMipLevels) {
        const UINT full = FullChain(w, h);
        UINT levels = *numMipLevels;
        // The count comes from the final size, so asking for 20 levels at 256 x 256 gives 9.
        if (levels == 0 || levels == D3DX_DEFAULT || levels > full) levels = full;
        // A device without mipmapping gets exactly one level, whatever was asked.
        if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) levels = 1;
        *numMipLevels = levels;
    }
    if (format) {
        D3DFORMAT requested = (static_cast<UINT>(*format) == D3DX_DEFAULT) ? D3DFMT_UNKNOWN : *format;
        D3DFORMAT granted = requested;
        if (FAILED(hr = PickFormat(device, usage, requested, &granted))) return hr;
        *format = granted;
    }
    // Width and height are written back only after the format check passes, while *numMipLevels
    // has already been written.
    if (width) *width = w;
    if (height) *height = h;
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, LPCVOID srcData, UINT srcDataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY* palette, IDirect3DTexture8** texture)
{
    // Cleared first so that every failure leaves the caller a null.
    if (texture) *texture = nullptr;
    // A null pointer with a size of zero is passed on to the decoder.
    if (!device || !texture || (!srcData && srcDataSize)) return D3DERR_INVALIDCALL;
    // The decoded picture and its levels are the memory a texture needs; refused, the call fails
    // and the texture made so far goes.
    IDirect3DTexture8* tex = nullptr;
    // tex is captured by reference so that the cleanup lambda can release a texture created before
    // memory ran out.
    return d3dx_detail::OutOfMemoryUnless(
        "D3DXCreateTextureFromFile",
        [&]() -> HRESULT {
            Image img;
            std::string error;
            if (!d3dx_detail::DecodeImage(static_cast<const uint8_t*>(srcData), srcDataSize, img, error)) {
                Trace("D3DXCreateTextureFromFile", error);
                return D3DXERR_INVALIDDATA;
            }
            // The key is compared with the whole ARGB value, alpha included, and matching pixels
            // become transparent black; a key of 0 turns keying off.
            if (colorKey != 0)
                for (uint32_t& p : img.argb)
                    if (p == colorKey) p = 0;

            const D3DFORMAT natural = NaturalFormat(img);
            // Depth and MipLevels are reported as 1, and the file format is JPG for JPEG pictures
            // and TGA for anything else the decoder accepts.
            if (srcInfo)
                *srcInfo = {img.width, img.height,
                            1,         1,
                            natural,   img.kind == d3dx_detail::ImageKind::Jpeg ? D3DXIFF_JPG : D3DXIFF_TGA};
            // By default the picture's own size is requested; the negotiation may still change it.
            UINT w = (width == 0 || width == D3DX_DEFAULT) ? img.width : width;
            UINT h = (height == 0 || height == D3DX_DEFAULT) ? img.height : height;
            UINT levels = mipLevels;
            // An explicit format is the request as given; unknown or default asks for the
            // picture's natural format, which PickFormat may replace.
            D3DFORMAT fmt = (format == D3DFMT_UNKNOWN || static_cast<UINT>(format) == D3DX_DEFAULT) ? natural : format;
            HRESULT hr = D3DXCheckTextureRequirements(device, &w, &h, &levels, usage, &fmt, pool);
            if (FAILED(hr)) return hr;
            if (FAILED(hr = device->CreateTexture(w, h, levels, usage, fmt, pool, &tex))) {
                Trace("D3DXCreateTextureFromFile", "the device refused the texture");
                return hr;
            }
            // Uses the level count the device reports, capped at the negotiated count; a report of
            // 0 falls back to the negotiated count.
            const UINT made = tex->GetLevelCount();
            if (FAILED(hr = FillTexture(tex, img, w, h, made ? std::min(made, levels) : levels, fmt))) {
                tex->Release();  // nothing half-made reaches the caller
                tex = nullptr;
                return hr;
            }
            *texture = tex;
            return S_OK;
        },
        [&] {
            // Runs only when memory is refused, so that a texture already created is not lost.
            if (tex) tex->Release();
        });
}

// Picture size, full chain, natural format, managed pool and no colour key.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, LPCVOID srcData, UINT srcDataSize,
                                          IDirect3DTexture8** texture)
{
    return D3DXCreateTextureFromFileInMemoryEx(device, srcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, LPCSTR srcFile, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture8** texture)
{
    if (texture) *texture = nullptr;
    std::vector<unsigned char> bytes;
    bool read = false;
    // Only the read runs under the memory guard; a read that fails for any other reason just
    // leaves read false.
    HRESULT hr = d3dx_detail::OutOfMemoryUnless("D3DXCreateTextureFromFile", [&] {
        read = d3dx_detail::ReadWholeFile(srcFile, bytes, kMaxPictureFileBytes);
        return S_OK;
    });
    if (FAILED(hr)) return hr;
    if (!read) {
        // A null file name is printed as "(null)".
        Trace("D3DXCreateTextureFromFile", std::string("cannot read ") + (srcFile ? srcFile : "(null)"));
        return D3DXERR_INVALIDDATA;
    }
    // bytes stays alive until the in-memory call returns, so the decoder reads straight from it.
    hr = D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), width, height,
                                             mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo,
                                             palette, texture);
    if (FAILED(hr)) Trace("D3DXCreateTextureFromFile", std::string("failed on ") + srcFile);
    return hr;
}

// Uses the same defaults as D3DXCreateTextureFromFileInMemory.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, LPCSTR srcFile, IDirect3DTexture8** texture)
{
    return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}
