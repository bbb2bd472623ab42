// Present: the back buffer scaled (letterboxed) onto the window with the device cursor over
// it, the pace of presents against the display's refresh, and reading the picture back for
// the script's screenshots.
#include "platform/d3d8/d3d8_internal.h"
#include "platform/win32/platform_internal.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

HRESULT Direct3DDevice8Impl::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* image)
{
    auto* s = dynamic_cast<Surface8Impl*>(image);
    if (!s || s->Format() != D3DFMT_A8R8G8B8 || s->Width() > 256 || s->Height() > 256 || s->Width() == 0)
        return D3D8Fail(D3DERR_INVALIDCALL, "SetCursorProperties", "needs an A8R8G8B8 image surface");
    if (hotX >= s->Width() || hotY >= s->Height())
        return D3D8Fail(D3DERR_INVALIDCALL, "SetCursorProperties", "hot spot outside the image");
    MakeCurrent();
    if (!cursorTexture_) glGenTextures(1, &cursorTexture_);
    glBindTexture(GL_TEXTURE_2D, cursorTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)s->Width(), (GLsizei)s->Height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 s->Pixels().data());
    glBindTexture(GL_TEXTURE_2D, 0);
    cursorWidth_ = s->Width();
    cursorHeight_ = s->Height();
    cursorHotX_ = hotX;
    cursorHotY_ = hotY;
    return D3D_OK;
}

void Direct3DDevice8Impl::SetCursorPosition(int x, int y, DWORD)
{
    cursorX_ = x;
    cursorY_ = y;
    cursorPositioned_ = true;
}

BOOL Direct3DDevice8Impl::ShowCursor(BOOL show)
{
    BOOL was = cursorShown_;
    cursorShown_ = show != 0;
    return was;
}

void Direct3DDevice8Impl::PresentToWindow()
{
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    RECT pr = PlatformPresentRect(params_.hDeviceWindow);
    if (pr.right <= pr.left || pr.bottom <= pr.top) pr = RECT{0, 0, dw, dh};
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, dw, dh);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLsizei pw = pr.right - pr.left, ph = pr.bottom - pr.top;
    glViewport(pr.left, dh - pr.bottom, pw, ph);
    glDepthRange(0.0, 1.0);
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_LIGHTING, GL_CULL_FACE, GL_FOG, GL_STENCIL_TEST,
                       GL_POLYGON_OFFSET_FILL})
        glDisable(cap);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (int unit = 3; unit >= 0; --unit) {
        gl_.ActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    GLint filter = ((UINT)pw == bbWidth_ && (UINT)ph == bbHeight_) ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glColor4f(1.f, 1.f, 1.f, 1.f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.f, 0.f);
    glVertex2f(-1.f, -1.f);
    glTexCoord2f(1.f, 0.f);
    glVertex2f(1.f, -1.f);
    glTexCoord2f(1.f, 1.f);
    glVertex2f(1.f, 1.f);
    glTexCoord2f(0.f, 1.f);
    glVertex2f(-1.f, 1.f);
    glEnd();

    // The device cursor lies over the presented image, in back-buffer pixels.
    if (cursorShown_ && cursorTexture_) {
        int mx = cursorX_, my = cursorY_;
        if (!cursorPositioned_) PlatformMousePosition(mx, my);
        float x0 = (float)(mx - (int)cursorHotX_), y0 = (float)(my - (int)cursorHotY_);
        float x1 = x0 + cursorWidth_, y1 = y0 + cursorHeight_;
        auto cx = [&](float x) { return x / bbWidth_ * 2.f - 1.f; };
        auto cy = [&](float y) { return 1.f - y / bbHeight_ * 2.f; };
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, cursorTexture_);
        glBegin(GL_QUADS);
        glTexCoord2f(0.f, 1.f);
        glVertex2f(cx(x0), cy(y1));
        glTexCoord2f(1.f, 1.f);
        glVertex2f(cx(x1), cy(y1));
        glTexCoord2f(1.f, 0.f);
        glVertex2f(cx(x1), cy(y0));
        glTexCoord2f(0.f, 0.f);
        glVertex2f(cx(x0), cy(y0));
        glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    SDL_GL_SwapWindow(window_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

namespace {
std::atomic<uint64_t> refreshWaits{0};
}

uint64_t D3D8RefreshWaits() { return refreshWaits.load(); }

// Full screen with the default or the one-frame interval, Direct3D shows each frame at a
// refresh of the display, so a program presents no faster than the display refreshes. A window
// keeps to the same pace, as a desktop's compositor shows it no faster either: a game drawing
// as fast as it can in a window would take several cores for frames nobody sees. Immediate
// full-screen presents are not paced, and neither is a scripted run on the fixed-step clock,
// which no display paces and whose frames should come as fast as they can be drawn.
bool Direct3DDevice8Impl::PacedByRefresh() const
{
    if (PlatformFixedStepActive()) return false;
    return params_.Windowed || params_.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
}

void Direct3DDevice8Impl::ApplySwapInterval()
{
    const int interval = PacedByRefresh() ? 1 : 0;
    if (interval == swapInterval_) return;
    MakeCurrent();
    SDL_GL_SetSwapInterval(interval);
    swapInterval_ = interval;
}

// The swap interval asks the driver to wait for the refresh, but software drivers and virtual
// displays ignore it; the wait is then kept here, on the refresh clock of the display's mode.
// A driver that did wait leaves nothing to wait for.
void Direct3DDevice8Impl::WaitForRefresh()
{
    if (!PacedByRefresh()) return;
    ++refreshWaits;
    SDL_DisplayMode mode{};
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    const auto period = std::chrono::nanoseconds(1000000000 / hz);
    const auto now = std::chrono::steady_clock::now();
    const auto next = lastRefresh_ + period;
    if (next > now && next - now <= period) {
        std::this_thread::sleep_until(next);
        lastRefresh_ = next;
    } else {
        // The first frame, or one that took longer than a refresh: no catching up.
        lastRefresh_ = now;
    }
}

HRESULT Direct3DDevice8Impl::Present(const RECT* source, const RECT* dest, HWND destWindow, const RGNDATA* dirty)
{
    if (source || dest || dirty || (destWindow && destWindow != params_.hDeviceWindow))
        return D3D8Fail(D3DERR_INVALIDCALL, "Present", "only whole-back-buffer presents to the device window");
    if (inScene_) return D3D8Fail(D3DERR_INVALIDCALL, "Present", "inside BeginScene/EndScene");
    MakeCurrent();
    // The fixed-step clock may have been switched since the last present.
    ApplySwapInterval();
    PresentToWindow();
    WaitForRefresh();
    PlatformFramePresented();
    return D3D_OK;
}

bool Direct3DDevice8Impl::ReadBackBuffer(int& width, int& height, std::vector<uint8_t>& rgb)
{
    if (!fbo_) return false;
    MakeCurrent();
    width = (int)bbWidth_;
    height = (int)bbHeight_;
    // Without the memory for the copies, no screenshot rather than an exception.
    std::vector<uint8_t> raw;
    if (!RunOrRefuse(
            [&] {
                raw.resize((size_t)width * height * 3);
                rgb.resize(raw.size());
                return true;
            },
            [](const char*) { return false; }))
        return false;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    size_t row = (size_t)width * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(rgb.data() + (size_t)y * row, raw.data() + (size_t)(height - 1 - y) * row, row);
    return true;
}
