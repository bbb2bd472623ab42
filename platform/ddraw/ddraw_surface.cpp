// Surfaces: memory with an aligned pitch, Lock, colour keys, the flip chain, and the blits
// (BltFast, Blt with stretch, colour fill, format conversion and clipping to a clipper's window).
// A Blt or Flip onto the primary surface shows the result through ddraw_present.cpp.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/ddraw/ddraw_internal.h"

namespace ddraw_detail {

Surface::Surface(DirectDraw* owner, int w, int h, const DDPIXELFORMAT& format, DWORD caps)
    : owner_(owner), width_(w), height_(h), format_(format), caps_(caps), memory_(std::make_shared<Memory>())
{
    // Rows are aligned to 32 bytes, so that code which assumes pitch = width x 2 shows its fault
    // on odd widths.
    pitch_ = static_cast<LONG>((w * BytesPerPixel() + 31) & ~31);
    // The buffer holds pitch times height bytes, all zero. For example, width 100 at 2 bytes per
    // pixel gives 200 bytes, and (200 + 31) & ~31 makes the pitch 224, so each row ends with 24
    // unused bytes.
    memory_->bytes.assign(static_cast<size_t>(pitch_) * h, 0);
    // The surface holds a reference on its owner for its whole life. The destructor releases it as
    // its last step.
    owner_->AddRef();
    // Video memory is counted by the size of the buffer. The destructor subtracts the same size
    // again.
    if (caps_ & DDSCAPS_VIDEOMEMORY) owner_->videoUsed_ += static_cast<DWORD>(memory_->bytes.size());
}

Surface::~Surface()
{
    // Each surface in the flip chain was held by this surface, so each is released here along with
    // the clipper.
    for (Surface* s : chain_) s->Release();
    if (clipper_) clipper_->Release();
    if (caps_ & DDSCAPS_VIDEOMEMORY) {
        DWORD bytes = static_cast<DWORD>(memory_->bytes.size());
        // The subtraction stops at zero, so the owner's unsigned counter cannot wrap round to a
        // huge value.
        owner_->videoUsed_ = owner_->videoUsed_ > bytes ? owner_->videoUsed_ - bytes : 0;
    }
    if (isPrimary_) owner_->primaryExists_ = false;
    // The lines above still use owner_, so releasing it has to come last.
    owner_->Release();
}

HRESULT Surface::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    // All four surface interfaces are answered by the same object, seen as IDirectDrawSurface7,
    // with one reference added. Any other id sets *out to null.
    if (iid == IID_IDirectDrawSurface7 || iid == IID_IDirectDrawSurface4 || iid == IID_IDirectDrawSurface3 ||
        iid == IID_IDirectDrawSurface) {
        AddRef();
        *out = static_cast<IDirectDrawSurface7*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Lock hands back a pointer to the rectangle's top-left pixel, together with the whole surface's
// pitch. The caller therefore steps from row to row by lPitch, not by the rectangle's width. For
// example, left 10 at 2 bytes per pixel adds 20 bytes to the start of row r.top. Only one lock can
// be held at a time, and the flags are ignored.
HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE)
{
    if (!desc) return DDERR_INVALIDPARAMS;
    if (locked_) return DDERR_SURFACEBUSY;
    RECT r = {0, 0, width_, height_};
    if (rect) {
        if (!Inside(*rect)) return DDERR_INVALIDRECT;
        r = *rect;
    }
    // FillDesc zeroes the whole description, so the pointer and its flag can only be set after it.
    FillDesc(desc);
    desc->lpSurface = Row(r.top) + r.left * BytesPerPixel();
    desc->dwFlags |= DDSD_LPSURFACE;
    // While locked_ is set, Blt, BltFast and Flip answer DDERR_SURFACEBUSY. Unlock ignores its
    // rectangle.
    locked_ = true;
    return DD_OK;
}

HRESULT Surface::Unlock(LPRECT)
{
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface7** out)
{
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Only a request for the back buffer is answered. It returns the first surface of the chain
    // with a reference the caller must release.
    if ((caps->dwCaps & DDSCAPS_BACKBUFFER) && !chain_.empty()) {
        chain_[0]->AddRef();
        *out = chain_[0];
        return DD_OK;
    }
    return DDERR_NOTFOUND;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if (!(flags & DDCKEY_SRCBLT)) {
        PlatformTrace("ddraw: only source colour keys are supported (flags 0x%X)\n", static_cast<unsigned>(flags));
        return DDERR_UNSUPPORTED;
    }
    // A null key removes the source key; a stored key replaces any earlier one.
    if (!key) {
        hasKey_ = false;
        return DD_OK;
    }
    key_ = *key;
    hasKey_ = true;
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD, LPDDCOLORKEY key)
{
    if (!key) return DDERR_INVALIDPARAMS;
    // The flags are ignored, and only the source key is ever kept.
    if (!hasKey_) return DDERR_NOCOLORKEY;
    *key = key_;
    return DD_OK;
}

HRESULT Surface::GetCaps(LPDDSCAPS2 caps)
{
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = {};
    caps->dwCaps = caps_;
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc)
{
    if (!desc) return DDERR_INVALIDPARAMS;
    FillDesc(desc);
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format)
{
    if (!format) return DDERR_INVALIDPARAMS;
    *format = format_;
    return DD_OK;
}

HRESULT Surface::SetClipper(IDirectDrawClipper* clipper)
{
    // The new clipper gets its reference before the old one is released. Setting the same clipper
    // twice therefore never drops its last reference. Passing null detaches the clipper.
    if (clipper) clipper->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = static_cast<Clipper*>(clipper);
    return DD_OK;
}

void Surface::FillDesc(LPDDSURFACEDESC2 desc) const
{
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(width_);
    desc->dwHeight = static_cast<DWORD>(height_);
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_;
    desc->ddsCaps.dwCaps = caps_;
    if (hasKey_) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = key_;
    }
}

// BltFast copies a rectangle unscaled between surfaces of the same format. It does no clipping, so
// the whole destination must fit inside this surface.
HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags)
{
    if (!source) return DDERR_INVALIDPARAMS;
    Surface* src = static_cast<Surface*>(source);
    if (flags & DDBLTFAST_DESTCOLORKEY) {
        PlatformTrace("ddraw: destination colour keys are not supported\n");
        return DDERR_UNSUPPORTED;
    }
    if (locked_ || src->locked_) return DDERR_SURFACEBUSY;
    if (!SameFormat(format_, src->format_)) return DDERR_INVALIDPIXELFORMAT;
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, src->width_, src->height_};
    if (!src->Inside(s)) return DDERR_INVALIDRECT;
    // Positions are unsigned here: a negative one arrives as a huge value and is refused.
    if (x > static_cast<DWORD>(width_) || y > static_cast<DWORD>(height_)) return DDERR_INVALIDRECT;
    // The destination takes the source rectangle's size, placed at (x, y).
    RECT d = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (s.right - s.left),
              static_cast<LONG>(y) + (s.bottom - s.top)};
    if (!Inside(d)) return DDERR_INVALIDRECT;
    const bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0;
    if (keyed && !src->hasKey_) return DDERR_NOCOLORKEY;
    const int w = s.right - s.left, h = s.bottom - s.top, bpp = BytesPerPixel();
    // When a surface copies onto itself lower down, rows go bottom-up so each source row is read
    // before it is overwritten. For example, with s.top 0, d.top 4 and h 10, row 9 is copied
    // first. memmove covers overlap within a row.
    const bool overlapDown = src == this && d.top > s.top;
    for (int row = 0; row < h; ++row) {
        int r = overlapDown ? h - 1 - row : row;
        uint8_t* dst = Row(d.top + r) + d.left * bpp;
        const uint8_t* from = src->Row(s.top + r) + s.left * bpp;
        if (!keyed) {
            std::memmove(dst, from, static_cast<size_t>(w) * bpp);
        } else if (bpp == 2) {
            // The key is a range from low to high. High is raised to low when it is smaller, so a
            // key that sets only the low value matches exactly one colour.
            const uint16_t lo = static_cast<uint16_t>(src->key_.dwColorSpaceLowValue);
            const uint16_t hi =
                static_cast<uint16_t>(std::max(src->key_.dwColorSpaceHighValue, src->key_.dwColorSpaceLowValue));
            const uint16_t* f = reinterpret_cast<const uint16_t*>(from);
            uint16_t* t = reinterpret_cast<uint16_t*>(dst);
            if (src == this) {
                // The row is copied first because in a self-copy the destination row may overlap
                // the source row being tested.
                std::vector<uint16_t> tmp(f, f + w);
                for (int i = 0; i < w; ++i)
                    if (tmp[i] < lo || tmp[i] > hi) t[i] = tmp[i];
            } else if (lo == hi) {
                int i = 0;
#ifdef __SSE2__
                // Eight pixels at a time: keep the destination where the source is the key.
                const __m128i key = _mm_set1_epi16(static_cast<short>(lo));
                for (; i + 8 <= w; i += 8) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
                    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
                    // m is all ones in each lane where the source equals the key. The blend then
                    // keeps the old destination there and takes the source everywhere else.
                    const __m128i m = _mm_cmpeq_epi16(v, key);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i),
                                     _mm_or_si128(_mm_and_si128(m, old), _mm_andnot_si128(m, v)));
                }
#endif
                for (; i < w; ++i) {
                    const uint16_t v = f[i];
                    // keep is 0xFFFF when v equals the key (minus 1 cast to 16 bits) and 0
                    // otherwise, so each pixel is chosen without a branch. This loop handles the
                    // pixels left after the 8-wide loop, or all of them without SSE2.
                    const uint16_t keep = static_cast<uint16_t>(-static_cast<int>(v == lo));
                    t[i] = static_cast<uint16_t>((t[i] & keep) | (v & ~keep));
                }
            } else {
                for (int i = 0; i < w; ++i)
                    if (f[i] < lo || f[i] > hi) t[i] = f[i];
            }
        } else {
            for (int i = 0; i < w; ++i) {
                // Other pixel sizes go pixel by pixel. Only the low 24 bits are compared with the
                // key range, and the high value is not raised here.
                uint32_t v = src->Get(s.left + i, s.top + r) & 0xFFFFFF;
                if (v < src->key_.dwColorSpaceLowValue || v > src->key_.dwColorSpaceHighValue)
                    Put(d.left + i, d.top + r, v);
            }
        }
    }
    return DD_OK;
}

HRESULT Surface::Blt(LPRECT destRect, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx)
{
    if (locked_) return DDERR_SURFACEBUSY;
    RECT d = destRect ? *destRect : RECT{0, 0, width_, height_};
    // An empty or inverted destination is refused before anything else, colour fills included.
    if (d.left >= d.right || d.top >= d.bottom) return DDERR_INVALIDRECT;
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        if (!Inside(d)) return DDERR_INVALIDRECT;
        // A colour fill writes dwFillColor through Put. It ignores the clipper and is not
        // presented.
        for (int y = d.top; y < d.bottom; ++y)
            for (int x = d.left; x < d.right; ++x) Put(x, y, fx->dwFillColor);
        return DD_OK;
    }
    if (!source) return DDERR_INVALIDPARAMS;
    Surface* src = static_cast<Surface*>(source);
    if (src->locked_) return DDERR_SURFACEBUSY;
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, src->width_, src->height_};
    if (!src->Inside(s)) return DDERR_INVALIDRECT;
    const bool keyed = (flags & DDBLT_KEYSRC) != 0;
    if (keyed && !src->hasKey_) return DDERR_NOCOLORKEY;

    // The visible part of the destination: a clipper's window, else the whole surface, which
    // the rectangle must then lie inside.
    RECT visible = {0, 0, width_, height_};
    HWND presentTo = nullptr;
    RECT clientOnScreen = {0, 0, 0, 0};
    // With a clipper's window, destination coordinates are in screen space. The client rectangle
    // is moved to the screen and cut to the surface. For example, a 640x480 client at screen (100,
    // 50) on an 800x600 surface leaves visible = (100, 50, 740, 530).
    if (clipper_ && clipper_->hwnd_) {
        RECT client;
        POINT origin = {0, 0};
        if (GetClientRect(clipper_->hwnd_, &client) && ClientToScreen(clipper_->hwnd_, &origin)) {
            OffsetRect(&client, origin.x, origin.y);
            clientOnScreen = client;
            RECT clipped;
            // A window wholly off the surface leaves an empty visible area: nothing is drawn and
            // no error is returned.
            if (!IntersectRect(&clipped, &client, &visible)) clipped = {0, 0, 0, 0};
            visible = clipped;
            if (isPrimary_) presentTo = clipper_->hwnd_;
        }
    } else if (!Inside(d)) {
        // Without a clipper nothing is clipped, so a rectangle reaching outside the surface is
        // refused.
        return DDERR_INVALIDRECT;
    }
    // Only the primary accepts a source in another format; its pixels are converted below.
    if (!SameFormat(format_, src->format_) && !isPrimary_) return DDERR_INVALIDPIXELFORMAT;
    // The usual present covers the window's client area exactly: the source is shown at its own
    // size (the window scales it), pixel for pixel what was drawn.
    if (presentTo && !keyed && d.left == clientOnScreen.left && d.top == clientOnScreen.top &&
        d.right == clientOnScreen.right && d.bottom == clientOnScreen.bottom) {
        // This path writes nothing into the primary's memory. The source rectangle goes straight
        // to PresentRegion.
        PresentRegion(presentTo, src, s);
        return DD_OK;
    }
    // Scaling takes the nearest pixel. A destination offset maps to source offset times source
    // size divided by destination size, with 64-bit products so large rectangles cannot overflow.
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const bool convert = !SameFormat(format_, src->format_);
    const DDPIXELFORMAT target = format_;
    // For 16-bit pixels of the same format, each destination column's source x is worked out once
    // per blit rather than once per pixel.
    if (!convert && BytesPerPixel() == 2) {
        const uint32_t lo = src->key_.dwColorSpaceLowValue;
        const uint32_t hi = std::max(src->key_.dwColorSpaceHighValue, lo);
        const int x0 = std::max(d.left, visible.left), x1 = std::min(d.right, visible.right);
        // For example, with dw 200 and sw 100, columns x0, x0+1, x0+2, x0+3 read source columns
        // s.left, s.left, s.left+1, s.left+1.
        std::vector<int> columns(static_cast<size_t>(std::max(0, x1 - x0)));
        for (int x = x0; x < x1; ++x)
            columns[static_cast<size_t>(x - x0)] =
                s.left + static_cast<int>(static_cast<int64_t>(x - d.left) * sw / dw);
        for (int y = std::max(d.top, visible.top); y < std::min(d.bottom, visible.bottom); ++y) {
            const int sy = s.top + static_cast<int>(static_cast<int64_t>(y - d.top) * sh / dh);
            const uint16_t* from = reinterpret_cast<const uint16_t*>(src->Row(sy));
            uint16_t* to = reinterpret_cast<uint16_t*>(Row(y));
            for (int x = x0; x < x1; ++x) {
                const uint16_t v = from[columns[static_cast<size_t>(x - x0)]];
                // Keyed pixels are skipped, so the destination shows through them. Without a key,
                // lo and hi are still read but never used.
                if (keyed && v >= lo && v <= hi) continue;
                to[x] = v;
            }
        }
        if (presentTo) PresentRegion(presentTo, this, visible);
        return DD_OK;
    }
    // The general path reads and writes pixel by pixel through Get and Put, and converts formats
    // when they differ.
    for (int y = std::max(d.top, visible.top); y < std::min(d.bottom, visible.bottom); ++y) {
        const int sy = s.top + static_cast<int>(static_cast<int64_t>(y - d.top) * sh / dh);
        for (int x = std::max(d.left, visible.left); x < std::min(d.right, visible.right); ++x) {
            const int sx = s.left + static_cast<int>(static_cast<int64_t>(x - d.left) * sw / dw);
            uint32_t v = src->Get(sx, sy);
            if (keyed && v >= src->key_.dwColorSpaceLowValue &&
                v <= std::max(src->key_.dwColorSpaceHighValue, src->key_.dwColorSpaceLowValue))
                continue;
            if (convert) {
                uint32_t rgb = ToRgb(src->format_, v);
                // rgb carries 8-bit channels with red in bits 16 to 23. 565 is chosen by its green
                // mask and keeps the top 5, 6 and 5 bits; any other 16-bit format is packed as
                // 555. For example, 0xFF8000 becomes 31<<11 | 32<<5 | 0 = 0xFC00 in 565.
                if (target.dwRGBBitCount == 32)
                    v = rgb;
                else if (target.dwGBitMask == 0x07E0)
                    v = (rgb >> 19 & 31) << 11 | (rgb >> 10 & 63) << 5 | (rgb >> 3 & 31);
                else
                    v = (rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31);
            }
            Put(x, y, v);
        }
    }
    // Only a primary with a clipper's window presents, and only the visible part of this surface.
    if (presentTo) PresentRegion(presentTo, this, visible);
    return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface7* target, DWORD)
{
    // Only the primary with at least one back buffer can flip, and only to the next surface in its
    // chain.
    if (!isPrimary_ || chain_.empty()) return DDERR_NOTFLIPPABLE;
    if (target) {
        PlatformTrace("ddraw: Flip to a chosen surface is not supported\n");
        return DDERR_UNSUPPORTED;
    }
    if (locked_) return DDERR_SURFACEBUSY;
    for (Surface* s : chain_)
        if (s->locked_) return DDERR_SURFACEBUSY;
    // The memory moves along the chain: the first back buffer becomes visible, the primary's
    // old image goes to the end of the chain.
    std::shared_ptr<Memory> shown = chain_[0]->memory_;
    // For example, with primary A and chain [B, C], afterwards the primary shows B, chain[0] holds
    // C and chain[1] holds A. The surfaces stay in place; only their memory moves.
    for (size_t i = 0; i + 1 < chain_.size(); ++i) chain_[i]->memory_ = chain_[i + 1]->memory_;
    chain_.back()->memory_ = memory_;
    memory_ = shown;
    // The new front image is shown right after the memory has moved.
    Present();
    return DD_OK;
}

}  // namespace ddraw_detail
