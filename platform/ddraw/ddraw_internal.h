// The DirectDraw stand-in's own classes and helpers, shared by its files and by nothing else:
// the settings tests change, pixel formats, the clipper, the surface and the DirectDraw object.
//
// Where each part lives: the DirectDraw object, its display modes and surface creation in
// ddraw.cpp; surfaces, Lock and the blits in ddraw_surface.cpp; showing a picture in its
// window in ddraw_present.cpp; the Direct3D 7 device in ddraw_d3d7.cpp.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ddraw/d3d7.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win32/platform_internal.h"
#include "platform/win32/refusal.h"

namespace ddraw_detail {

inline const DWORD kVideoMemory = 64u * 1024 * 1024;

struct Settings {
    bool use555 = false;
    int desktopBpp = 32;
    std::map<std::string, HRESULT> failNext;
    bool envRead = false;
};

// The settings, with PLATFORM_DDRAW_555 read on first use.
Settings& Config();

// Fails loudly when a test asked this operation to fail.
bool InjectedFailure(const char* operation, HRESULT& result);

// The call's work, or DDERR_OUTOFMEMORY with a trace when the system refuses it the memory.
template <class Body>
HRESULT OutOfMemoryUnless(const char* call, Body&& body)
{
    return RunOrRefuse(std::forward<Body>(body), [call](const char* why) {
        PlatformTrace("ddraw: %s: %s", call, why);
        return HRESULT(DDERR_OUTOFMEMORY);
    });
}

inline DDPIXELFORMAT MakeFormat(int bpp, bool use555)
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = static_cast<DWORD>(bpp);
    if (bpp == 16) {
        if (use555) {
            f.dwRBitMask = 0x7C00;
            f.dwGBitMask = 0x03E0;
            f.dwBBitMask = 0x001F;
        } else {
            f.dwRBitMask = 0xF800;
            f.dwGBitMask = 0x07E0;
            f.dwBBitMask = 0x001F;
        }
    } else {
        f.dwRBitMask = 0x00FF0000;
        f.dwGBitMask = 0x0000FF00;
        f.dwBBitMask = 0x000000FF;
    }
    return f;
}

inline bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b)
{
    return a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
        a.dwBBitMask == b.dwBBitMask;
}

// Any supported pixel to 0xRRGGBB, channels widened by repeating their top bits.
inline uint32_t ToRgb(const DDPIXELFORMAT& f, uint32_t p)
{
    if (f.dwRGBBitCount == 32) return p & 0xFFFFFF;
    uint32_t r, g, b = p & 31;
    if (f.dwGBitMask == 0x07E0) {
        r = p >> 11 & 31;
        g = p >> 5 & 63;
        g = g << 2 | g >> 4;
    } else {
        r = p >> 10 & 31;
        g = p >> 5 & 31;
        g = g << 3 | g >> 2;
    }
    r = r << 3 | r >> 2;
    b = b << 3 | b >> 2;
    return r << 16 | g << 8 | b;
}

class DirectDraw;
class Surface;

class Clipper : public RefCounted<IDirectDrawClipper> {
public:
    HRESULT SetHWnd(DWORD, HWND hwnd) override
    {
        hwnd_ = hwnd;
        return DD_OK;
    }
    HRESULT GetHWnd(HWND* hwnd) override
    {
        if (!hwnd) return DDERR_INVALIDPARAMS;
        *hwnd = hwnd_;
        return DD_OK;
    }
    HWND hwnd_ = nullptr;
};

struct Memory {
    std::vector<uint8_t> bytes;
};

class Surface : public RefCounted<IDirectDrawSurface7> {
public:
    Surface(DirectDraw* owner, int w, int h, const DDPIXELFORMAT& format, DWORD caps);
    ~Surface() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;

    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE) override;
    HRESULT Unlock(LPRECT) override;
    HRESULT Blt(LPRECT destRect, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags) override;
    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override;
    HRESULT GetFlipStatus(DWORD) override { return DD_OK; }
    HRESULT GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface7** out) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT GetColorKey(DWORD, LPDDCOLORKEY key) override;
    HRESULT GetCaps(LPDDSCAPS2 caps) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT IsLost() override { return DD_OK; }
    HRESULT Restore() override { return DD_OK; }

    int BytesPerPixel() const { return static_cast<int>(format_.dwRGBBitCount / 8); }
    uint8_t* Row(int y) { return memory_->bytes.data() + static_cast<size_t>(y) * pitch_; }
    bool Inside(const RECT& r) const
    {
        return r.left < r.right && r.top < r.bottom && r.left >= 0 && r.top >= 0 && r.right <= width_ &&
            r.bottom <= height_;
    }
    uint32_t Get(int x, int y)
    {
        uint8_t* p = Row(y) + x * BytesPerPixel();
        if (BytesPerPixel() == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    void Put(int x, int y, uint32_t v)
    {
        uint8_t* p = Row(y) + x * BytesPerPixel();
        if (BytesPerPixel() == 2) {
            uint16_t s = static_cast<uint16_t>(v);
            std::memcpy(p, &s, 2);
        } else {
            std::memcpy(p, &v, 4);
        }
    }
    void FillDesc(LPDDSURFACEDESC2 desc) const;
    void Present();
    // Shows `region` of `from` in the window and counts the frame.
    static void PresentRegion(HWND hwnd, Surface* from, const RECT& region);

    DirectDraw* owner_;
    int width_, height_;
    LONG pitch_;
    DDPIXELFORMAT format_;
    DWORD caps_;
    std::shared_ptr<Memory> memory_;
    bool locked_ = false;
    bool hasKey_ = false;
    DDCOLORKEY key_{};
    Clipper* clipper_ = nullptr;
    std::vector<Surface*> chain_;  // the primary's back buffers, in flip order (refs held)
    bool isPrimary_ = false;
};

class DirectDraw : public RefCounted<IDirectDraw7> {
public:
    DirectDraw();
    ~DirectDraw() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override;
    HRESULT CreateSurface(LPDDSURFACEDESC2 desc, IDirectDrawSurface7** out, IUnknown* outer) override;
    HRESULT CreateClipper(DWORD, IDirectDrawClipper** out, IUnknown*) override;
    HRESULT GetAvailableVidMem(LPDDSCAPS2, LPDWORD total, LPDWORD free) override;
    HRESULT WaitForVerticalBlank(DWORD, HANDLE) override { return DD_OK; }

    void RestoreMode();

    HWND window_ = nullptr;
    bool fullscreen_ = false;
    bool cooperative_ = false;
    bool primaryExists_ = false;
    int desktopWidth_, desktopHeight_;
    int modeWidth_ = 0, modeHeight_ = 0;
    DDPIXELFORMAT mode_{};
    DWORD videoUsed_ = 0;
};

// The Direct3D 7 object a DirectDraw object hands out (ddraw_d3d7.cpp).
IDirect3D7* NewDirect3D();

}  // namespace ddraw_detail
