// DirectDraw 7: the DirectDraw object (cooperative level, display modes, creation of surfaces
// and clippers), the entry points that create it, and the set-up controls of ddraw_testing.h.
// Surfaces and their blits are in ddraw_surface.cpp, presenting in ddraw_present.cpp.
#include "platform/ddraw/ddraw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/ddraw/ddraw_internal.h"
#include "platform/ddraw/ddraw_testing.h"
#include "platform/win32/platform_internal.h"

const IID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const IID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirectDrawSurface = {0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDrawSurface3 = {0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};
const IID IID_IDirectDrawSurface4 = {0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirectDrawSurface7 = {0x06675A80, 0x3B9B, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirect3D7 = {0xF5049E77, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
const IID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};

namespace ddraw_detail {

// The environment is read only on the first call; later changes to the variable have no effect,
// while PlatformDDrawUse555 can still override the value.
Settings& Config()
{
    static Settings s;
    if (!s.envRead) {
        s.envRead = true;
        const char* v = std::getenv("PLATFORM_DDRAW_555");
        if (v && v[0] == '1') s.use555 = true;
    }
    return s;
}

// Fails loudly when a test asked this operation to fail.
bool InjectedFailure(const char* operation, HRESULT& result)
{
    // Each request is one-shot: it is erased when used, so only the next call of that operation
    // fails.
    auto& m = Config().failNext;
    auto it = m.find(operation);
    if (it == m.end()) return false;
    result = it->second;
    m.erase(it);
    PlatformTrace("ddraw: %s fails as requested (0x%08X)\n", operation, static_cast<unsigned>(result));
    return true;
}

DirectDraw::DirectDraw()
{
    // Falls back to 1024×768 when the screen metrics are not positive, then sets the current mode
    // to the desktop size and depth.
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    desktopWidth_ = w > 0 ? w : 1024;
    desktopHeight_ = h > 0 ? h : 768;
    RestoreMode();
}

DirectDraw::~DirectDraw()
{
    // Leaves fullscreen on destruction so the window is not left in exclusive mode.
    if (fullscreen_ && window_) PlatformSetFullscreen(window_, false);
}

HRESULT DirectDraw::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // All three DirectDraw interface identifiers return this same object with an added reference.
    if (iid == IID_IDirectDraw7 || iid == IID_IDirectDraw2 || iid == IID_IDirectDraw) {
        AddRef();
        *out = static_cast<IDirectDraw7*>(this);
        return S_OK;
    }
    if (iid == IID_IDirect3D7) {
        return OutOfMemoryUnless("QueryInterface", [&] {
            *out = NewDirect3D();
            return S_OK;
        });
    }
    return E_NOINTERFACE;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags)
{
    // Exclusive mode needs both the exclusive and fullscreen flags; otherwise the normal flag must
    // be set.
    bool exclusive = (flags & DDSCL_EXCLUSIVE) && (flags & DDSCL_FULLSCREEN);
    if (!exclusive && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    if (hwnd && !PlatformSdlWindow(hwnd)) {
        PlatformTrace("ddraw: SetCooperativeLevel with an unknown window\n");
        return DDERR_INVALIDPARAMS;
    }
    if (exclusive && !hwnd) return DDERR_INVALIDPARAMS;
    // Leaves fullscreen on the old window when switching to windowed mode or to another window.
    if (fullscreen_ && window_ && (!exclusive || hwnd != window_)) PlatformSetFullscreen(window_, false);
    if (exclusive && !fullscreen_) {
        if (!PlatformSetFullscreen(hwnd, true)) return DDERR_NOEXCLUSIVEMODE;
    }
    fullscreen_ = exclusive;
    window_ = hwnd;
    cooperative_ = true;
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD)
{
    if (!cooperative_) return DDERR_NOCOOPERATIVELEVELSET;
    // Only records the mode; surfaces made after this call, including the primary, take its size
    // and format.
    if (!fullscreen_) return DDERR_NOEXCLUSIVEMODE;
    HRESULT injected;
    if (InjectedFailure("SetDisplayMode", injected)) return injected;
    // Accepts 16 or 32 bits per pixel and sizes from 1 to 4096 on each side; any other request is
    // refused.
    if ((bpp != 16 && bpp != 32) || width == 0 || height == 0 || width > 4096 || height > 4096)
        return DDERR_UNSUPPORTEDMODE;
    modeWidth_ = static_cast<int>(width);
    modeHeight_ = static_cast<int>(height);
    mode_ = MakeFormat(static_cast<int>(bpp), Config().use555);
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode()
{
    RestoreMode();
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc)
{
    if (!desc) return DDERR_INVALIDPARAMS;
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
    desc->dwWidth = static_cast<DWORD>(modeWidth_);
    desc->dwHeight = static_cast<DWORD>(modeHeight_);
    // Pitch is computed from the width with no padding; for example, 640 wide at 16 bits gives
    // 1280.
    desc->lPitch = static_cast<LONG>(modeWidth_ * mode_.dwRGBBitCount / 8);
    desc->ddpfPixelFormat = mode_;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD, IDirectDrawClipper** out, IUnknown*)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    HRESULT injected;
    if (InjectedFailure("CreateClipper", injected)) return injected;
    return OutOfMemoryUnless("CreateClipper", [&] {
        *out = new Clipper;
        return DD_OK;
    });
}

HRESULT DirectDraw::GetAvailableVidMem(LPDDSCAPS2, LPDWORD total, LPDWORD free)
{
    if (total) *total = kVideoMemory;
    // Clamped so that usage above the total reports zero free memory instead of wrapping around.
    if (free) *free = kVideoMemory > videoUsed_ ? kVideoMemory - videoUsed_ : 0;
    return DD_OK;
}

void DirectDraw::RestoreMode()
{
    modeWidth_ = desktopWidth_;
    modeHeight_ = desktopHeight_;
    // Uses the desktop depth set with PlatformDDrawSetDesktopDepth, so a change to it takes effect
    // on the next RestoreMode.
    mode_ = MakeFormat(Config().desktopBpp, Config().use555);
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, IDirectDrawSurface7** out, IUnknown* outer)
{
    if (!desc || !out || outer) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    HRESULT injected;
    if (InjectedFailure("CreateSurface", injected)) return injected;
    // A description without caps is treated as a plain offscreen surface.
    DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (!cooperative_) return DDERR_NOCOOPERATIVELEVELSET;
        if (primaryExists_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        int backBuffers = 0;
        if (caps & DDSCAPS_FLIP) {
            // A flipping primary needs a back buffer count from 1 to 3, the complex flag and
            // exclusive mode.
            if (!(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount == 0 ||
                desc->dwBackBufferCount > 3 || !(caps & DDSCAPS_COMPLEX))
                return DDERR_INVALIDPARAMS;
            if (!fullscreen_) return DDERR_NOEXCLUSIVEMODE;
            backBuffers = static_cast<int>(desc->dwBackBufferCount);
        }
        DWORD memCaps = (caps & DDSCAPS_SYSTEMMEMORY) ? 0 : DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
        return OutOfMemoryUnless("CreateSurface", [&] {
            Surface* primary = new Surface(this, modeWidth_, modeHeight_, mode_, caps | memCaps | DDSCAPS_FRONTBUFFER);
            primary->isPrimary_ = true;
            primaryExists_ = true;
            // A chain that cannot be made whole is not made at all.
            try {
                // Reserving first means the push_back below cannot throw after a back buffer has
                // already been allocated.
                primary->chain_.reserve(size_t(backBuffers));
                for (int i = 0; i < backBuffers; ++i) {
                    DWORD backCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | memCaps;
                    // Only the first surface of the chain is marked as the back buffer.
                    if (i == 0) backCaps |= DDSCAPS_BACKBUFFER;
                    primary->chain_.push_back(new Surface(this, modeWidth_, modeHeight_, mode_, backCaps));
                }
            } catch (...) {
                // Releasing the primary discards the surfaces already in its chain, and the
                // rethrow lets OutOfMemoryUnless report the failure.
                primary->Release();
                throw;
            }
            *out = primary;
            return DD_OK;
        });
    }
    if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) || desc->dwWidth == 0 || desc->dwHeight == 0 ||
        desc->dwWidth > 8192 || desc->dwHeight > 8192)
        return DDERR_INVALIDPARAMS;
    DDPIXELFORMAT format = mode_;
    if (desc->dwFlags & DDSD_PIXELFORMAT) {
        format = desc->ddpfPixelFormat;
        // Accepts 16-bit surfaces with green mask 0x07E0 or 0x03E0, and 32-bit surfaces with
        // 0xFF00. The format is then rebuilt by MakeFormat, with 0x03E0 selecting the same flag
        // that Config's use555 supplies.
        if (!(format.dwRGBBitCount == 16 && (format.dwGBitMask == 0x07E0 || format.dwGBitMask == 0x03E0)) &&
            !(format.dwRGBBitCount == 32 && format.dwGBitMask == 0xFF00)) {
            PlatformTrace("ddraw: unsupported surface pixel format (%u bits)\n",
                          static_cast<unsigned>(format.dwRGBBitCount));
            return DDERR_INVALIDPIXELFORMAT;
        }
        format = MakeFormat(static_cast<int>(format.dwRGBBitCount), format.dwGBitMask == 0x03E0);
    }
    DWORD memCaps = (caps & DDSCAPS_SYSTEMMEMORY) ? 0 : DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    // Example: 640×480 at 16 bits is 614400 bytes. Each side is at most 8192, so even 32 bits
    // (268435456 bytes) fits in a DWORD.
    DWORD bytes = desc->dwWidth * desc->dwHeight * format.dwRGBBitCount / 8;
    if (memCaps && bytes > kVideoMemory - std::min(videoUsed_, kVideoMemory)) {
        // Only an explicit video-memory request fails here; otherwise the surface falls back to
        // system memory.
        if (caps & DDSCAPS_VIDEOMEMORY) return DDERR_OUTOFVIDEOMEMORY;
        memCaps = 0;  // the driver puts it in system memory when video memory is full
    }
    return OutOfMemoryUnless("CreateSurface", [&] {
        // Both memory flags are cleared from the requested caps and replaced by the placement
        // actually chosen.
        Surface* s = new Surface(this, static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight), format,
                                 (caps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY)) |
                                     (memCaps ? memCaps : DDSCAPS_SYSTEMMEMORY));
        if (desc->dwFlags & DDSD_CKSRCBLT) {
            s->key_ = desc->ddckCKSrcBlt;
            s->hasKey_ = true;
        }
        *out = s;
        return DD_OK;
    });
}

}  // namespace ddraw_detail

using namespace ddraw_detail;

HRESULT DirectDrawCreateEx(GUID* driver, LPVOID* out, REFIID iid, IUnknown* outer)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return DDERR_INVALIDPARAMS;
    if (driver) return DDERR_INVALIDDIRECTDRAWGUID;
    // Only IDirectDraw7 can be requested, and the driver must be null, meaning the default device.
    if (iid != IID_IDirectDraw7) return DDERR_INVALIDPARAMS;
    HRESULT injected;
    if (InjectedFailure("DirectDrawCreateEx", injected)) return injected;
    return OutOfMemoryUnless("DirectDrawCreateEx", [&] {
        *out = static_cast<IDirectDraw7*>(new DirectDraw);
        return DD_OK;
    });
}

HRESULT DirectDrawCreate(GUID* driver, LPDIRECTDRAW* out, IUnknown* outer)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return DDERR_INVALIDPARAMS;
    if (driver) return DDERR_INVALIDDIRECTDRAWGUID;
    // Unlike DirectDrawCreateEx, this entry point does not consult InjectedFailure.
    return OutOfMemoryUnless("DirectDrawCreate", [&] {
        *out = new DirectDraw;
        return DD_OK;
    });
}

void PlatformDDrawUse555(bool use555) { Config().use555 = use555; }
// Any depth other than 16 is stored as 32.
void PlatformDDrawSetDesktopDepth(int bpp) { Config().desktopBpp = bpp == 16 ? 16 : 32; }
void PlatformDDrawFailNext(const char* operation, HRESULT result)
{
    // A null or empty operation name clears every pending failure; otherwise a second request for
    // the same operation replaces the first.
    if (!operation || !*operation) {
        Config().failNext.clear();
        return;
    }
    Config().failNext[operation] = result;
}
