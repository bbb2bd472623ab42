// The device: an OpenGL 2.1 context on the program's window, the off-screen back buffer the
// picture is drawn into, the resources it tracks, Reset, resource creation, scenes and Clear.
// Its state and the OpenGL state it becomes are in d3d8_device_state.cpp; Present and the
// cursor drawn over the presented picture in d3d8_present.cpp.
#include "platform/d3d8/d3d8_internal.h"
#include "platform/win32/platform_internal.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {
bool HasStencil(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D15S1 || f == D3DFMT_D24X4S4; }
}  // namespace

// Takes a reference on the Direct3D8 object for the device's whole life; the destructor releases
// it. Defaults are set here so the state arrays are filled before Initialise runs. Initialise sets
// them again once params_ holds the real depth and back-buffer settings.
Direct3DDevice8Impl::Direct3DDevice8Impl(Direct3D8Impl* d3d, D3DDEVTYPE type, HWND focus, DWORD behavior)
    : d3d_(d3d), type_(type), focus_(focus), behavior_(behavior)
{
    d3d_->AddRef();
    SetDefaultStates();
}

Direct3DDevice8Impl::~Direct3DDevice8Impl()
{
    // The frame reader registered in Initialise captures this, so it is unregistered before
    // anything else goes.
    PlatformSetFrameReader(nullptr);
    // A full-screen device gives the display back when it goes, as the desktop's mode comes
    // back in Direct3D: the next device may well be a windowed one.
    if (context_ && !params_.Windowed && IsWindow(params_.hDeviceWindow))
        PlatformSetFullscreen(params_.hDeviceWindow, false);
    // GL objects can only be deleted with their context current. Nothing GL-related exists if
    // Initialise failed before a context was made.
    if (context_) {
        MakeCurrent();
        DestroyBackBuffer();
        if (cursorTexture_) glDeleteTextures(1, &cursorTexture_);
        if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
        for (auto& shader : shaders_) gl_.DeletePrograms(1, &shader.second.program);
        // The context is detached from the window before it is deleted.
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    d3d_->Release();
}

// Every entry point the device does not carry out fails through here with D3DERR_INVALIDCALL,
// naming the call in the trace.
HRESULT Direct3DDevice8Impl::NotBuilt(const char* call)
{
    return D3D8Fail(D3DERR_INVALIDCALL, call, "not carried out by this device");
}

// GL calls go to whichever context is current on the thread, so every method that touches GL calls
// this first. It skips the switch when the device's context is already current.
void Direct3DDevice8Impl::MakeCurrent()
{
    if (context_ && SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

// Steps run in a fixed order: find the window, create the context, make it current, load GL entry
// points, go full screen, set the swap interval, make the back buffer, then the states. Each step
// needs the ones before it. An early failure leaves context_ set, and the destructor cleans it up.
HRESULT Direct3DDevice8Impl::Initialise(const D3DPRESENT_PARAMETERS& params)
{
    params_ = params;
    window_ = PlatformSdlWindow(params.hDeviceWindow);
    if (!window_) return D3D8Fail(D3DERR_INVALIDCALL, "CreateDevice", "the device window is unknown");
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL))
        return D3D8Fail(D3DERR_NOTAVAILABLE, "CreateDevice", "the window was not created for OpenGL");
    // These attributes only take effect if set before SDL_GL_CreateContext. A profile mask of 0
    // requests no core profile, so the fixed-function calls used for alpha test, fog and lighting
    // stay available.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        PlatformTrace("Direct3D8: SDL_GL_CreateContext: %s", SDL_GetError());
        return D3D8Fail(D3DERR_NOTAVAILABLE, "CreateDevice", "no OpenGL 2.1 context");
    }
    MakeCurrent();
    // Loading entry points needs a current context, which is why this comes after MakeCurrent.
    if (!gl_.Load()) return D3D8Fail(D3DERR_NOTAVAILABLE, "CreateDevice", "OpenGL lacks framebuffer objects");
    if (!params_.Windowed && !PlatformSetFullscreen(params_.hDeviceWindow, true))
        return D3D8Fail(D3DERR_NOTAVAILABLE, "CreateDevice", "the window cannot go full screen");
    ApplySwapInterval();
    // All drawing goes into an off-screen framebuffer of the requested size, not the window's
    // default framebuffer.
    HRESULT hr = CreateBackBuffer(params_.BackBufferWidth, params_.BackBufferHeight);
    if (FAILED(hr)) return hr;
    SetDefaultStates();
    // Pushes every default into the new context. The back buffer's FBO is bound here.
    ApplyAllStates();
    PlatformSetFrameReader([this](int& w, int& h, std::vector<uint8_t>& rgb) { return ReadBackBuffer(w, h, rgb); });
    return D3D_OK;
}

// Makes a colour texture and an FBO around it, plus an optional depth renderbuffer. The FBO is
// left bound. On an incomplete framebuffer the objects stay allocated; DestroyBackBuffer removes
// them on Reset or in the destructor.
HRESULT Direct3DDevice8Impl::CreateBackBuffer(UINT width, UINT height)
{
    MakeCurrent();
    bbWidth_ = width;
    bbHeight_ = height;
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With only level 0 allowed, the texture counts as complete without mipmaps, so it can be
    // sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Storage only: a null data pointer leaves the contents undefined until the first Clear or
    // draw.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)width, (GLsizei)height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl_.GenFramebuffers(1, &fbo_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    if (params_.EnableAutoDepthStencil) {
        // D16, D24X8 and D32 get depth-only storage. Every other format, D24S8, D15S1 and D24X4S4
        // included, gets the packed 24-bit depth with 8-bit stencil.
        GLenum internal = GL_DEPTH24_STENCIL8;
        switch (params_.AutoDepthStencilFormat) {
        case D3DFMT_D16: internal = GL_DEPTH_COMPONENT16; break;
        case D3DFMT_D24X8: internal = GL_DEPTH_COMPONENT24; break;
        case D3DFMT_D32: internal = GL_DEPTH_COMPONENT32; break;
        default: break;
        }
        gl_.GenRenderbuffers(1, &depthBuffer_);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, internal, (GLsizei)width, (GLsizei)height);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        // A packed depth-stencil renderbuffer has to be attached at both points for stencil tests
        // to see it.
        if (internal == GL_DEPTH24_STENCIL8)
            gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    }
    GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        PlatformTrace("Direct3D8: framebuffer status 0x%X", status);
        return D3D8Fail(D3DERR_OUTOFVIDEOMEMORY, "CreateDevice/Reset", "the back buffer could not be made");
    }
    PlatformSetBackBufferSize(params_.hDeviceWindow, (int)width, (int)height);
    return D3D_OK;
}

// Unbinds the FBO first so the default framebuffer is bound and no deleted object stays bound.
// Zeroing the names makes repeated calls harmless and lets CreateBackBuffer start fresh. Callers
// must have made the context current.
void Direct3DDevice8Impl::DestroyBackBuffer()
{
    if (fbo_) {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_.DeleteFramebuffers(1, &fbo_);
    }
    if (depthBuffer_) gl_.DeleteRenderbuffers(1, &depthBuffer_);
    if (colorTexture_) glDeleteTextures(1, &colorTexture_);
    fbo_ = depthBuffer_ = colorTexture_ = 0;
}

// resources_ tracks every live resource. defaultPool_ holds only D3DPOOL_DEFAULT ones, which Reset
// requires to be gone.
void Direct3DDevice8Impl::ResourceCreated(ResourceBase* r)
{
    resources_.insert(r);
    if (r->Pool() == D3DPOOL_DEFAULT) defaultPool_.insert(r);
}

// Clears every place that may still hold r so that no later draw or state block uses a destroyed
// object. Texture stages hold interface pointers, so they are compared through TextureInterface
// rather than the ResourceBase address.
void Direct3DDevice8Impl::ResourceDestroyed(ResourceBase* r)
{
    resources_.erase(r);
    defaultPool_.erase(r);
    for (auto& t : textures_)
        if (t && static_cast<const void*>(t) == r->TextureInterface()) t = nullptr;
    for (auto& s : streams_)
        if (s.buffer == r) s = StreamBinding{};
    if (indices_ == r) indices_ = nullptr;
    if (cursorImage_ == r) cursorImage_ = nullptr;
    ForgetInStateBlocks(r);
}

// What the device tells about itself: cooperative level, memory, caps, display mode, creation.
HRESULT Direct3DDevice8Impl::TestCooperativeLevel() { return D3D_OK; }
// Fixed, not measured: 256 << 20 = 268,435,456 bytes.
UINT Direct3DDevice8Impl::GetAvailableTextureMem() { return 256u << 20; }
HRESULT Direct3DDevice8Impl::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

HRESULT Direct3DDevice8Impl::GetDirect3D(IDirect3D8** d3d)
{
    if (!d3d) return D3D8Fail(D3DERR_INVALIDCALL, "GetDirect3D", "null");
    d3d_->AddRef();
    *d3d = d3d_;
    return D3D_OK;
}

// The device always reports adapter 0's caps for its device type.
HRESULT Direct3DDevice8Impl::GetDeviceCaps(D3DCAPS8* caps) { return d3d_->GetDeviceCaps(0, type_, caps); }

HRESULT Direct3DDevice8Impl::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    if (!mode) return D3D8Fail(D3DERR_INVALIDCALL, "GetDisplayMode", "null");
    // A windowed device reports the desktop mode. Full screen reports the back buffer's size and
    // format with a fixed 60 Hz.
    if (params_.Windowed) return d3d_->GetAdapterDisplayMode(0, mode);
    *mode = D3DDISPLAYMODE{params_.BackBufferWidth, params_.BackBufferHeight, 60, params_.BackBufferFormat};
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p)
{
    if (!p) return D3D8Fail(D3DERR_INVALIDCALL, "GetCreationParameters", "null");
    *p = D3DDEVICE_CREATION_PARAMETERS{0, type_, focus_, behavior_};
    return D3D_OK;
}

// Refuses while any DEFAULT-pool resource is alive. A null hDeviceWindow keeps the current window.
// Windowed to full screen, for example, calls PlatformSetFullscreen(window, true) before
// validation. If validation fails, the old mode is restored by passing !wasWindowed. Afterwards
// the back buffer is rebuilt and every state returns to its default.
HRESULT Direct3DDevice8Impl::Reset(D3DPRESENT_PARAMETERS* params)
{
    if (!params) return D3D8Fail(D3DERR_INVALIDCALL, "Reset", "null");
    if (!defaultPool_.empty()) return D3D8Fail(D3DERR_INVALIDCALL, "Reset", "default-pool resources are still alive");
    D3DPRESENT_PARAMETERS p = *params;
    if (!p.hDeviceWindow) p.hDeviceWindow = params_.hDeviceWindow;
    // The window changes first so that a windowed back buffer takes the restored client size.
    bool wasWindowed = params_.Windowed != 0;
    if ((p.Windowed != 0) != wasWindowed) PlatformSetFullscreen(p.hDeviceWindow, !p.Windowed);
    HRESULT hr = d3d_->CheckPresentParameters(type_, p, "Reset");
    if (FAILED(hr)) {
        if ((p.Windowed != 0) != wasWindowed) PlatformSetFullscreen(p.hDeviceWindow, !wasWindowed);
        return hr;
    }
    MakeCurrent();
    DestroyBackBuffer();
    params_ = p;
    ApplySwapInterval();
    hr = CreateBackBuffer(p.BackBufferWidth, p.BackBufferHeight);
    // If this fails, params_ already holds the new parameters and the old back buffer is gone.
    if (FAILED(hr)) return hr;
    // A scene left open across Reset is dropped.
    inScene_ = false;
    SetDefaultStates();
    ApplyAllStates();
    *params = p;
    return D3D_OK;
}

// Only mono back buffers with index below BackBufferCount are accepted. Each call makes a new
// Surface8Impl of kind BackBuffer at the current back-buffer size; it is not a shared object.
HRESULT Direct3DDevice8Impl::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface)
{
    if (!surface) return D3D8Fail(D3DERR_INVALIDCALL, "GetBackBuffer", "null");
    *surface = nullptr;
    if (index >= params_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
        return D3D8Fail(D3DERR_INVALIDCALL, "GetBackBuffer", "no such back buffer");
    return D3D8OutOfMemoryUnless("GetBackBuffer", [&] {
        *surface = new Surface8Impl(this, Surface8Impl::Kind::BackBuffer, bbWidth_, bbHeight_, params_.BackBufferFormat,
                                    D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, nullptr, 0);
        return D3D_OK;
    });
}

HRESULT Direct3DDevice8Impl::GetRasterStatus(D3DRASTER_STATUS*) { return NotBuilt("GetRasterStatus"); }
void Direct3DDevice8Impl::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp)
{
    // A null ramp is ignored; otherwise the ramp is stored as given for GetGammaRamp.
    if (ramp) gamma_ = *ramp;
}
void Direct3DDevice8Impl::GetGammaRamp(D3DGAMMARAMP* ramp)
{
    if (ramp) *ramp = gamma_;
}

// Accepts sizes from 1 to 2048 on each side; 4096×16, for example, is rejected. The format must
// have a known pixel size and must not be a depth format. Managed textures cannot be dynamic or
// render targets. Render-target and depth usages are not carried out.
HRESULT Direct3DDevice8Impl::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                           D3DPOOL pool, IDirect3DTexture8** texture)
{
    if (!texture) return D3D8Fail(D3DERR_INVALIDCALL, "CreateTexture", "null");
    *texture = nullptr;
    if (width == 0 || height == 0 || width > 2048 || height > 2048)
        return D3D8Fail(D3DERR_INVALIDCALL, "CreateTexture", "size outside 1..2048");
    if (D3D8BytesPerPixel(format) == 0 || D3D8IsDepthFormat(format))
        return D3D8Fail(D3DERR_INVALIDCALL, "CreateTexture", "format not offered for textures");
    if (pool == D3DPOOL_MANAGED && (usage & (D3DUSAGE_DYNAMIC | D3DUSAGE_RENDERTARGET)))
        return D3D8Fail(D3DERR_INVALIDCALL, "CreateTexture", "managed textures cannot be dynamic or targets");
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return NotBuilt("CreateTexture(render target)");
    return D3D8OutOfMemoryUnless("CreateTexture", [&] {
        *texture = new Texture8Impl(this, width, height, levels, usage, format, pool);
        return D3D_OK;
    });
}

HRESULT Direct3DDevice8Impl::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                IDirect3DVertexBuffer8** buffer)
{
    if (!buffer) return D3D8Fail(D3DERR_INVALIDCALL, "CreateVertexBuffer", "null");
    *buffer = nullptr;
    // Lengths run from 1 up to 64u << 20 = 67,108,864 bytes.
    if (length == 0 || length > (64u << 20)) return D3D8Fail(D3DERR_INVALIDCALL, "CreateVertexBuffer", "bad length");
    return D3D8OutOfMemoryUnless("CreateVertexBuffer", [&] {
        *buffer = new VertexBuffer8Impl(this, length, usage, fvf, pool);
        return D3D_OK;
    });
}

HRESULT Direct3DDevice8Impl::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                               IDirect3DIndexBuffer8** buffer)
{
    if (!buffer) return D3D8Fail(D3DERR_INVALIDCALL, "CreateIndexBuffer", "null");
    *buffer = nullptr;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return D3D8Fail(D3DERR_INVALIDCALL, "CreateIndexBuffer", "format must be INDEX16 or INDEX32");
    if (length == 0 || length > (64u << 20)) return D3D8Fail(D3DERR_INVALIDCALL, "CreateIndexBuffer", "bad length");
    return D3D8OutOfMemoryUnless("CreateIndexBuffer", [&] {
        *buffer = new IndexBuffer8Impl(this, length, usage, format, pool);
        return D3D_OK;
    });
}

HRESULT Direct3DDevice8Impl::CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**)
{
    return NotBuilt("CreateRenderTarget");
}
HRESULT Direct3DDevice8Impl::CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**)
{
    return NotBuilt("CreateDepthStencilSurface");
}

// Image surfaces allow up to 4096 on each side, always live in system memory and carry no usage
// flags.
HRESULT Direct3DDevice8Impl::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    if (!surface) return D3D8Fail(D3DERR_INVALIDCALL, "CreateImageSurface", "null");
    *surface = nullptr;
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || D3D8BytesPerPixel(format) == 0 ||
        D3D8IsDepthFormat(format))
        return D3D8Fail(D3DERR_INVALIDCALL, "CreateImageSurface", "bad size or format");
    return D3D8OutOfMemoryUnless("CreateImageSurface", [&] {
        *surface =
            new Surface8Impl(this, Surface8Impl::Kind::Image, width, height, format, D3DPOOL_SYSTEMMEM, 0, nullptr, 0);
        return D3D_OK;
    });
}

HRESULT Direct3DDevice8Impl::CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*)
{
    return NotBuilt("CopyRects");
}
HRESULT Direct3DDevice8Impl::UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*)
{
    return NotBuilt("UpdateTexture");
}
HRESULT Direct3DDevice8Impl::GetFrontBuffer(IDirect3DSurface8*) { return NotBuilt("GetFrontBuffer"); }
HRESULT Direct3DDevice8Impl::SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*)
{
    return NotBuilt("SetRenderTarget");
}
// SetRenderTarget is not carried out, so the target is always back buffer 0. Each call returns a
// new wrapper for it.
HRESULT Direct3DDevice8Impl::GetRenderTarget(IDirect3DSurface8** target)
{
    return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, target);
}
HRESULT Direct3DDevice8Impl::GetDepthStencilSurface(IDirect3DSurface8** ds)
{
    if (!ds) return D3D8Fail(D3DERR_INVALIDCALL, "GetDepthStencilSurface", "null");
    *ds = nullptr;
    // Returns D3DERR_NOTFOUND without a trace when the device has no automatic depth buffer.
    if (!params_.EnableAutoDepthStencil) return D3DERR_NOTFOUND;
    return D3D8OutOfMemoryUnless("GetDepthStencilSurface", [&] {
        *ds = new Surface8Impl(this, Surface8Impl::Kind::DepthStencil, bbWidth_, bbHeight_,
                               params_.AutoDepthStencilFormat, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, nullptr, 0);
        return D3D_OK;
    });
}

// BeginScene and EndScene only track a flag. Nested begins and unmatched ends fail, and nothing is
// flushed.
HRESULT Direct3DDevice8Impl::BeginScene()
{
    if (inScene_) return D3D8Fail(D3DERR_INVALIDCALL, "BeginScene", "already in a scene");
    inScene_ = true;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::EndScene()
{
    if (!inScene_) return D3D8Fail(D3DERR_INVALIDCALL, "EndScene", "no scene begun");
    inScene_ = false;
    return D3D_OK;
}

// Checks that rectangles are given when counted, and that depth or stencil exist when asked for.
// Flags naming none of the three buffers return success before any GL state is touched.
HRESULT Direct3DDevice8Impl::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                   DWORD stencil)
{
    if (count && !rects) return D3D8Fail(D3DERR_INVALIDCALL, "Clear", "rectangles counted but not given");
    if ((flags & D3DCLEAR_ZBUFFER) && !params_.EnableAutoDepthStencil)
        return D3D8Fail(D3DERR_INVALIDCALL, "Clear", "no depth buffer to clear");
    if ((flags & D3DCLEAR_STENCIL) && !(params_.EnableAutoDepthStencil && HasStencil(params_.AutoDepthStencilFormat)))
        return D3D8Fail(D3DERR_INVALIDCALL, "Clear", "no stencil to clear");
    MakeCurrent();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL) mask |= GL_STENCIL_BUFFER_BIT;
    if (!mask) return D3D_OK;
    // D3DCOLOR is ARGB. 0x80FF0000, for example, clears to red 1, green 0, blue 0, alpha 128/255 ≈
    // 0.502.
    glClearColor(((color >> 16) & 0xFF) / 255.f, ((color >> 8) & 0xFF) / 255.f, (color & 0xFF) / 255.f,
                 ((color >> 24) & 0xFF) / 255.f);
    glClearDepth(std::clamp(z, 0.f, 1.f));
    glClearStencil((GLint)stencil);
    // Clear writes every channel and the whole depth/stencil regardless of the write masks.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFF);
    glEnable(GL_SCISSOR_TEST);
    // Only the viewport is cleared, and within it only the given rectangles.
    LONG vx0 = (LONG)viewport_.X, vy0 = (LONG)viewport_.Y;
    LONG vx1 = vx0 + (LONG)viewport_.Width, vy1 = vy0 + (LONG)viewport_.Height;
    auto clearRect = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        x0 = std::max(x0, vx0);
        y0 = std::max(y0, vy0);
        x1 = std::min(x1, vx1);
        y1 = std::min(y1, vy1);
        if (x1 <= x0 || y1 <= y0) return;
        // GL's scissor origin is bottom-left. With bbHeight_ 600, a rectangle from y 0 to 100
        // becomes glScissor y 500, height 100.
        glScissor(x0, (GLint)bbHeight_ - y1, x1 - x0, y1 - y0);
        glClear(mask);
    };
    if (count == 0) {
        clearRect(vx0, vy0, vx1, vy1);
    } else {
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    // Puts the write masks back from the stored render states so drawing again obeys them. The
    // scissor test is left disabled.
    glDisable(GL_SCISSOR_TEST);
    ApplyRenderState(D3DRS_COLORWRITEENABLE);
    ApplyRenderState(D3DRS_ZWRITEENABLE);
    ApplyRenderState(D3DRS_STENCILWRITEMASK);
    return D3D_OK;
}
