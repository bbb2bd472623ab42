/*
 * Loads a sprite sheet image into a display surface, keeps a named list of source rectangles
 * (frames) for it and blits those frames to the back buffer. Load or LoadWithFrames must run
 * before any Draw call, since Render and RenderEx do nothing while no surface is held. Every Draw
 * method looks up a frame rectangle by name, by index or from an AnimationSet, adds the frame
 * offset to the position and hands it to Render (plain clipped blit) or RenderEx (scaled blit,
 * clipped in proportion). Both turn the position into a top-left corner through AlignPosition,
 * using the sprite's own alignment when flags is -1.
 */
#include "skerrow/Src/Sprite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "skerrow/Src/Animation.h"
#include "skerrow/Src/Graphics/Graphics.h"
#include "skerrow/Src/IniFile.h"
#include "skerrow/Src/Log.h"

// Moves (x, y) from an anchor point to the top-left corner of a w by h box. Top and left leave the
// coordinate alone, and they win if both opposite flags are set. With neither flag set the box is
// centred: for w = 10 and x = 100, x becomes 95.
void AlignPosition(int32_t flags, int w, int h, int* x, int* y)
{
    if (flags & ALIGN_TOP) {
    } else if (flags & ALIGN_BOTTOM) {
        *y -= h;
    } else {
        *y -= h / 2;
    }
    if (flags & ALIGN_LEFT) {
    } else if (flags & ALIGN_RIGHT) {
        *x -= w;
    } else {
        *x -= w / 2;
    }
}

CSprite::CSprite() { ResetFrames(); }

// Slot 0 always holds a zeroed "Null frame", so frames added later start at index 1, and FindFrame
// can return 0 to mean that no name matched.
void CSprite::ResetFrames()
{
    frames_.clear();
    SpriteFrame null{};
    std::strcpy(null.name, "Null frame");
    frames_.push_back(null);
}

void CSprite::ReleaseSurface()
{
    // The pointer is cleared after release, so calling this twice, or from Destroy and then Load,
    // releases the surface only once.
    if (surface_) surface_->Release();
    surface_ = nullptr;
}

void CSprite::Destroy()
{
    ReleaseSurface();
    ResetFrames();
    loaded_ = 0;
}

// Keeps the current frame list, so a sheet can be swapped for another with the same layout.
// loaded_ holds the loader's result, and that result is returned.
int CSprite::LoadImage(const char* imagePath)
{
    ReleaseSurface();
    loaded_ = LoadSurfaceFromFile(imagePath, &surface_, 0);
    return loaded_;
}

int CSprite::Load(const char* imagePath)
{
    // Unlike LoadImage, this also drops every frame except the null frame.
    ReleaseSurface();
    ResetFrames();
    return LoadImage(imagePath);
}

namespace {
// Up to `count` integers separated by blanks or commas; missing ones stay 0.
void ParseInts(const char* text, int* out, int count)
{
    for (int i = 0; i < count; ++i) out[i] = 0;
    const char* p = text;
    // Parsing stops at the first token that is not a number, and any slots after it stay 0.
    for (int i = 0; i < count && *p; ++i) {
        while (*p == ' ' || *p == ',' || *p == '\t') ++p;
        if (!*p) break;
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) break;
        out[i] = static_cast<int>(v);
        p = end;
    }
}
}  // namespace

// Reads sections named "Sprite 1", "Sprite 2" and so on, stopping at the first number with no
// section. A section without both rectsx and name is still counted but adds no frame. The result
// is 0 when the file cannot be opened.
int CSprite::ReadFrameList(const char* framePath)
{
    IniFile ini(framePath, 0);
    if (!ini.IsOpen()) return 0;
    int sections = 0;
    for (int n = 1;; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "Sprite %d", n);
        if (!ini.SetSection(section)) break;
        ++sections;
        char rect[128], offs[128], name[64];
        int hasRect = ini.GetString(nullptr, "rectsx", nullptr, rect, sizeof rect);
        int hasName = ini.GetString(nullptr, "name", nullptr, name, sizeof name);
        if (!hasRect || !hasName) continue;
        int r[4], o[2];
        // rectsx holds x, y, width, height. For example "10,20,32,16" becomes the rectangle {10,
        // 20, 42, 36}.
        ParseInts(rect, r, 4);
        if (ini.GetString(nullptr, "offsxy", nullptr, offs, sizeof offs))
            ParseInts(offs, o, 2);
        else
            o[0] = o[1] = 0;
        // Cuts the name to 31 characters before it is stored.
        name[31] = 0;
        AddFrame(name, RECT{r[0], r[1], r[0] + r[2], r[1] + r[3]}, o[0], o[1]);
    }
    return sections;
}

// Returns 0 if the image fails, and otherwise the number of frame sections read, which is also 0
// for a list with no sections.
int CSprite::LoadWithFrames(const char* imagePath, const char* framePath)
{
    if (!Load(imagePath)) return 0;
    return ReadFrameList(framePath);
}

int CSprite::AddFrame(const char* name, const RECT& rect, int offsetX, int offsetY)
{
    SpriteFrame f{};
    // The frame is zero-initialised and at most size-1 bytes are copied, so the stored name always
    // ends with a terminator. A null name leaves an empty name.
    if (name) std::strncpy(f.name, name, sizeof f.name - 1);
    f.left = rect.left;
    f.top = rect.top;
    f.right = rect.right;
    f.bottom = rect.bottom;
    f.offsetX = offsetX;
    f.offsetY = offsetY;
    frames_.push_back(f);
    // The index of the new frame, which is always 1 or more because of the null frame.
    return static_cast<int>(frames_.size()) - 1;
}

// The comparison ignores case and the first match wins. A miss returns 0, the null frame's index,
// which is also what a lookup of "Null frame" itself returns.
int CSprite::FindFrame(const char* name) const
{
    if (!name) return 0;
    for (size_t i = 0; i < frames_.size(); ++i)
        if (::strcasecmp(frames_[i].name, name) == 0) return static_cast<int>(i);
    return 0;
}

// The frame is copied out by value, and the result is 1 only when a name matched.
int CSprite::GetFrame(const char* name, SpriteFrame* out) const
{
    if (!name || !out) return 0;
    for (const SpriteFrame& f : frames_)
        if (::strcasecmp(f.name, name) == 0) {
            *out = f;
            return 1;
        }
    return 0;
}

int CSprite::GetFrameByIndex(int index, SpriteFrame* out) const
{
    if (!out || index < 0 || index >= static_cast<int>(frames_.size())) return 0;
    *out = frames_[index];
    return 1;
}

// The steps run in a set order: align, then clip, then blit. ClipToScreen may trim src and shift x
// and y together, so the blit gets a source rectangle that already fits on screen. The colour key
// is set again on every draw, so a changed keyColor_ takes effect on the next call.
int CSprite::Render(RECT src, int x, int y, int32_t flags)
{
    if (!surface_ || !g_display.backBuffer) return 0;
    if (flags == -1) flags = alignment_;
    AlignPosition(flags, src.right - src.left, src.bottom - src.top, &x, &y);
    ClipToScreen(&x, &y, &src);
    SetColorKey(surface_, static_cast<uint16_t>(keyColor_));
    return SUCCEEDED(g_display.backBuffer->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), surface_, &src,
                                                   DDBLTFAST_SRCCOLORKEY))
        ? 1
        : 0;
}

// The colour and angle arguments are unnamed and take no part in the draw.
int CSprite::RenderEx(RECT src, int x, int y, uint32_t, int32_t flags, float scale, float)
{
    if (!surface_ || !g_display.backBuffer) return 0;
    // A scale of 0 is treated as 1. Scales that shrink the frame below one pixel return 0 from the
    // size check below.
    if (scale == 0.0f) scale = 1.0f;
    const int w = static_cast<int>(static_cast<float>(src.right - src.left) * scale);
    const int h = static_cast<int>(static_cast<float>(src.bottom - src.top) * scale);
    if (w <= 0 || h <= 0) return 0;
    if (flags == -1) flags = alignment_;
    AlignPosition(flags, w, h, &x, &y);
    // Scaled draws are clipped in proportion: the source loses the part that falls off screen,
    // so the visible part keeps its scale instead of being squeezed into what is left.
    RECT dst = {x, y, x + w, y + h};
    const int sw = src.right - src.left, sh = src.bottom - src.top;
    RECT vis = {dst.left < 0 ? 0 : dst.left, dst.top < 0 ? 0 : dst.top,
                dst.right > g_clipScreenWidth ? g_clipScreenWidth : dst.right,
                dst.bottom > g_clipScreenHeight ? g_clipScreenHeight : dst.bottom};
    if (vis.left >= vis.right || vis.top >= vis.bottom) return 0;
    // The left and top edges round down and the right and bottom edges round up, so partly visible
    // source pixels are kept. Products are taken in 64 bits to avoid overflow. For example, a
    // 32-pixel-wide frame drawn at scale 2 (w = 64) at x = -10 gets vis.left = 0 and s.left =
    // src.left + 10*32/64 = src.left + 5.
    RECT s = {src.left + static_cast<LONG>(static_cast<int64_t>(vis.left - dst.left) * sw / w),
              src.top + static_cast<LONG>(static_cast<int64_t>(vis.top - dst.top) * sh / h),
              src.left + static_cast<LONG>((static_cast<int64_t>(vis.right - dst.left) * sw + w - 1) / w),
              src.top + static_cast<LONG>((static_cast<int64_t>(vis.bottom - dst.top) * sh + h - 1) / h)};
    // Rounding up can pass the frame edge, so the right and bottom edges are held to the frame.
    if (s.right > src.right) s.right = src.right;
    if (s.bottom > src.bottom) s.bottom = src.bottom;
    if (s.left >= s.right || s.top >= s.bottom) return 0;
    SetColorKey(surface_, static_cast<uint16_t>(keyColor_));
    // Blt, unlike BltFast, stretches s to fill vis, which is how the scale is applied.
    HRESULT hr = g_display.backBuffer->Blt(&vis, surface_, &s, DDBLT_KEYSRC, nullptr);
    if (FAILED(hr)) {
        LogMessage("CSprite->RenderEx blit error %s\n", GetDDErrorName(hr));
        return 0;
    }
    return 1;
}

int CSprite::DrawFrame(const char* name, int x, int y, int32_t flags)
{
    SpriteFrame f;
    if (!GetFrame(name, &f)) return 0;
    // The frame offset is added before alignment, so it moves the anchor point rather than the
    // aligned corner.
    return Render(RECT{f.left, f.top, f.right, f.bottom}, x + f.offsetX, y + f.offsetY, flags);
}

int CSprite::DrawFrameByIndex(int index, int x, int y, int32_t flags)
{
    SpriteFrame f;
    if (!GetFrameByIndex(index, &f)) return 0;
    return Render(RECT{f.left, f.top, f.right, f.bottom}, x + f.offsetX, y + f.offsetY, flags);
}

int CSprite::DrawAnimation(const AnimationSet& set, int x, int y, int32_t flags)
{
    RECT r;
    // The animation set supplies both the current frame rectangle and its offset.
    set.GetFrameRect(&r);
    return Render(r, x + set.GetOffsetX(), y + set.GetOffsetY(), flags);
}

int CSprite::DrawFrameEx(const char* name, int x, int y, uint32_t color, int32_t flags, float scale, float angle)
{
    SpriteFrame f;
    if (!GetFrame(name, &f)) return 0;
    return RenderEx(RECT{f.left, f.top, f.right, f.bottom}, x + f.offsetX, y + f.offsetY, color, flags, scale, angle);
}

int CSprite::DrawFrameByIndexEx(int index, int x, int y, uint32_t color, int32_t flags, float scale, float angle)
{
    SpriteFrame f;
    if (!GetFrameByIndex(index, &f)) return 0;
    return RenderEx(RECT{f.left, f.top, f.right, f.bottom}, x + f.offsetX, y + f.offsetY, color, flags, scale, angle);
}

int CSprite::DrawAnimationEx(const AnimationSet& set, int x, int y, uint32_t color, int32_t flags, float scale,
                             float angle)
{
    RECT r;
    set.GetFrameRect(&r);
    return RenderEx(r, x + set.GetOffsetX(), y + set.GetOffsetY(), color, flags, scale, angle);
}
