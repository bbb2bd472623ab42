// Direct3D 8's device state: its defaults, the calls that set and read it (into a state block
// instead while one is being recorded), and how render states and the viewport become OpenGL
// state. Transforms, lights, material and texture stages take effect when a draw call sets
// up its pipeline (d3d8_draw.cpp).
#include "platform/d3d8/d3d8_internal.h"

#include <algorithm>
#include <cstring>

namespace {
// Float render states are kept as their raw bits in the DWORD array. memcpy copies them bit for
// bit in both directions.
DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}
float BitsFloat(DWORD d)
{
    float f;
    std::memcpy(&f, &d, 4);
    return f;
}

// D3DCMP_ALWAYS and any unknown value give GL_ALWAYS.
GLenum GlCompare(DWORD f)
{
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Values not listed, including the BOTH* modes that ApplyRenderState handles itself, give GL_ONE.
GLenum GlBlend(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// Direct3D's saturating ops map to GL_INCR and GL_DECR, which clamp; the wrapping ones map to the
// _WRAP ops. KEEP and unknown values give GL_KEEP.
GLenum GlStencilOp(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

// Accepts view, projection, texture 0 to 7, and the range 256 to 511, which holds D3DTS_WORLD and
// the indexed world matrices.
bool ValidTransform(DWORD t)
{
    return t == D3DTS_VIEW || t == D3DTS_PROJECTION || (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) ||
        (t >= 256 && t < 512);
}
// Row-major product r[i][j] = Σk a[i][k]·b[k][j]. With Direct3D's row vectors, a's transform
// applies before b's.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}
}  // namespace

// Rebuilds only the stored state; GL changes only when ApplyAllStates runs. Everything is zeroed
// first, then the non-zero defaults are written, with float states stored as bits. Depth test
// defaults to on only when there is an automatic depth buffer. Bound textures, streams and indices
// are forgotten.
void Direct3DDevice8Impl::SetDefaultStates()
{
    std::fill(std::begin(renderStates_), std::end(renderStates_), 0);
    DWORD* rs = renderStates_;
    rs[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGSTART] = FloatBits(0.f);
    rs[D3DRS_FOGEND] = FloatBits(1.f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_SOFTWAREVERTEXPROCESSING] = (behavior_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    rs[D3DRS_POINTSIZE] = FloatBits(1.f);
    rs[D3DRS_POINTSIZE_MIN] = FloatBits(0.f);
    rs[D3DRS_POINTSCALE_A] = FloatBits(1.f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.f);
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.f);
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONORDER] = 3;
    rs[D3DRS_NORMALORDER] = 1;

    for (DWORD s = 0; s < D3D8_MAX_TEXTURE_STAGES; ++s) {
        DWORD* ts = stageStates_[s];
        // Stage 0 modulates its texture with the current colour and takes alpha from the texture.
        // Every later stage starts disabled. Each stage reads the texture coordinate set with its
        // own number.
        std::fill(ts, ts + D3DTSS_MAX_INDEX, 0);
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = s;
        ts[D3DTSS_ADDRESSU] = ts[D3DTSS_ADDRESSV] = ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    // Only view, projection, world and texture 0 to 7 get entries. Other world matrices stay
    // absent, and GetTransform reports identity for them.
    transforms_.clear();
    for (auto t : {DWORD(D3DTS_VIEW), DWORD(D3DTS_PROJECTION), DWORD(D3DTS_WORLD)}) transforms_[t] = Identity();
    for (DWORD t = D3DTS_TEXTURE0; t <= D3DTS_TEXTURE7; ++t) transforms_[t] = Identity();
    viewport_ = D3DVIEWPORT8{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.f, 1.f};
    material_ = D3DMATERIAL8{};
    lights_.clear();
    enabledLights_.clear();
    vertexShader_ = 0;
    std::memset(shaderConstants_, 0, sizeof(shaderConstants_));
    std::memset(clipPlanes_, 0, sizeof(clipPlanes_));
    for (auto& t : textures_) t = nullptr;
    for (auto& s : streams_) s = StreamBinding{};
    indices_ = nullptr;
    baseVertexIndex_ = 0;
}

// Binds the back buffer's FBO so drawing lands there. It then applies every render state index;
// those with no GL counterpart fall through ApplyRenderState's default. The CW front face is set
// once here, and CULLMODE relies on it.
void Direct3DDevice8Impl::ApplyAllStates()
{
    MakeCurrent();
    if (fbo_) gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    for (DWORD s = 0; s < D3DRS_MAX_INDEX; ++s) ApplyRenderState((D3DRENDERSTATETYPE)s);
    glFrontFace(GL_CW);
    ApplyViewport();
}

// Translates one stored state into GL. Paired states read their partners from the array, so the
// order they are set in does not matter. Setting ALPHAREF, for example, reissues glAlphaFunc with
// the current ALPHAFUNC.
void Direct3DDevice8Impl::ApplyRenderState(D3DRENDERSTATETYPE state)
{
    const DWORD* rs = renderStates_;
    DWORD v = rs[state];
    auto enable = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    switch (state) {
    // Any value other than D3DZB_FALSE turns the test on, but only when a depth buffer exists.
    case D3DRS_ZENABLE: enable(GL_DEPTH_TEST, v != D3DZB_FALSE && depthBuffer_); break;
    case D3DRS_ZWRITEENABLE: glDepthMask(v ? GL_TRUE : GL_FALSE); break;
    case D3DRS_ZFUNC: glDepthFunc(GlCompare(v)); break;
    case D3DRS_ALPHATESTENABLE: enable(GL_ALPHA_TEST, v != 0); break;
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHAFUNC:
        // Only the reference's low byte counts: 0x80 gives 128/255 ≈ 0.502.
        glAlphaFunc(GlCompare(rs[D3DRS_ALPHAFUNC]), (float)(rs[D3DRS_ALPHAREF] & 0xFF) / 255.f);
        break;
    case D3DRS_ALPHABLENDENABLE: enable(GL_BLEND, v != 0); break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: {
        DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
        // The BOTH* modes set both factors from the source blend and ignore DESTBLEND.
        // BOTHINVSRCALPHA gives 1−a for source and a for destination.
        if (src == D3DBLEND_BOTHSRCALPHA) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
            glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
        } else {
            glBlendFunc(GlBlend(src), GlBlend(dst));
        }
        break;
    }
    case D3DRS_BLENDOP: {
        GLenum eq = GL_FUNC_ADD;
        if (v == D3DBLENDOP_SUBTRACT) eq = GL_FUNC_SUBTRACT;
        if (v == D3DBLENDOP_REVSUBTRACT) eq = GL_FUNC_REVERSE_SUBTRACT;
        if (v == D3DBLENDOP_MIN) eq = GL_MIN;
        if (v == D3DBLENDOP_MAX) eq = GL_MAX;
        // The loaded entry point can be null. The call is then skipped, and GL keeps its current
        // equation.
        if (gl_.BlendEquation) gl_.BlendEquation(eq);
        break;
    }
    case D3DRS_CULLMODE:
        // The picture is rendered unflipped (rows are flipped only on read-back), so a triangle
        // clockwise on screen is clockwise in GL's window too: front faces are GL_CW, and
        // Direct3D's culling of counter-clockwise faces culls GL's back faces.
        if (v == D3DCULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(v == D3DCULL_CW ? GL_FRONT : GL_BACK);
        }
        break;
    case D3DRS_FILLMODE:
        // Point and wireframe fill map to GL_POINT and GL_LINE; everything else is solid.
        glPolygonMode(GL_FRONT_AND_BACK, v == D3DFILL_POINT ? GL_POINT : v == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
        break;
    case D3DRS_SHADEMODE: glShadeModel(v == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH); break;
    case D3DRS_DITHERENABLE: enable(GL_DITHER, v != 0); break;
    case D3DRS_STENCILENABLE: enable(GL_STENCIL_TEST, v != 0); break;
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
        glStencilFunc(GlCompare(rs[D3DRS_STENCILFUNC]), (GLint)rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]);
        break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
        glStencilOp(GlStencilOp(rs[D3DRS_STENCILFAIL]), GlStencilOp(rs[D3DRS_STENCILZFAIL]),
                    GlStencilOp(rs[D3DRS_STENCILPASS]));
        break;
    case D3DRS_STENCILWRITEMASK: glStencilMask(v); break;
    // Bit 1 is red, 2 green, 4 blue and 8 alpha. 0x7, for example, writes colour but not alpha.
    case D3DRS_COLORWRITEENABLE: glColorMask((v & 1) != 0, (v & 2) != 0, (v & 4) != 0, (v & 8) != 0); break;
    case D3DRS_ZBIAS:
        // Pulls geometry towards the eye by whole depth units.
        if (v) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Negative units move depth towards the viewer: ZBIAS 2 gives glPolygonOffset(0, −2).
            // Only filled polygons are offset.
            glPolygonOffset(0.f, -(float)v);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(0.f, 0.f);
        }
        break;
    case D3DRS_FOGENABLE: enable(GL_FOG, v != 0); break;
    case D3DRS_FOGCOLOR: {
        float c[4] = {((v >> 16) & 0xFF) / 255.f, ((v >> 8) & 0xFF) / 255.f, (v & 0xFF) / 255.f,
                      ((v >> 24) & 0xFF) / 255.f};
        glFogfv(GL_FOG_COLOR, c);
        break;
    }
    case D3DRS_FOGSTART: glFogf(GL_FOG_START, BitsFloat(v)); break;
    case D3DRS_FOGEND: glFogf(GL_FOG_END, BitsFloat(v)); break;
    case D3DRS_FOGDENSITY: glFogf(GL_FOG_DENSITY, BitsFloat(v)); break;
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE: {
        // Table fog takes priority whenever it is not NONE. Table NONE with vertex EXP gives
        // GL_EXP; NONE in both gives GL_LINEAR.
        DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
        glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
        break;
    }
    case D3DRS_AMBIENT: {
        float c[4] = {((v >> 16) & 0xFF) / 255.f, ((v >> 8) & 0xFF) / 255.f, (v & 0xFF) / 255.f,
                      ((v >> 24) & 0xFF) / 255.f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
        break;
    }
    case D3DRS_LOCALVIEWER: glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v ? 1 : 0); break;
    case D3DRS_NORMALIZENORMALS: enable(GL_NORMALIZE, v != 0); break;
    default: break;  // the rest take effect when a draw call sets up its pipeline
    }
}

void Direct3DDevice8Impl::ApplyViewport()
{
    // Flips Y to GL's bottom-left origin. bbHeight_ 600, Y 100, Height 200 gives GL y 300.
    glViewport((GLint)viewport_.X, (GLint)(bbHeight_ - viewport_.Y - viewport_.Height), (GLsizei)viewport_.Width,
               (GLsizei)viewport_.Height);
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
}

// While a state block is being recorded, the matrix goes into the block and the live transform is
// left alone.
HRESULT Direct3DDevice8Impl::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix || !ValidTransform(state)) return D3D8Fail(D3DERR_INVALIDCALL, "SetTransform", "bad state or null");
    if (recording_) {
        recording_->transforms[state] = *matrix;
        return D3D_OK;
    }
    transforms_[state] = *matrix;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix || !ValidTransform(state)) return D3D8Fail(D3DERR_INVALIDCALL, "GetTransform", "bad state or null");
    auto it = transforms_.find(state);
    *matrix = it == transforms_.end() ? Identity() : it->second;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix || !ValidTransform(state))
        return D3D8Fail(D3DERR_INVALIDCALL, "MultiplyTransform", "bad state or null");
    D3DMATRIX current;
    // Absent world matrices read as identity, so the product starts from identity.
    GetTransform(state, &current);
    // The new matrix is matrix × current, with the given matrix on the left.
    transforms_[state] = Multiply(*matrix, current);
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetViewport(const D3DVIEWPORT8* v)
{
    if (!v) return D3D8Fail(D3DERR_INVALIDCALL, "SetViewport", "null");
    // The 64-bit sums keep X + Width from wrapping: X 0xFFFFFFFF with Width 2 would otherwise wrap
    // to 1 and pass. MinZ and MaxZ must lie within 0..1 in order.
    if (v->Width == 0 || v->Height == 0 || (uint64_t)v->X + v->Width > bbWidth_ ||
        (uint64_t)v->Y + v->Height > bbHeight_ || v->MinZ < 0.f || v->MaxZ > 1.f || v->MinZ > v->MaxZ)
        return D3D8Fail(D3DERR_INVALIDCALL, "SetViewport", "viewport outside the render target");
    if (recording_) {
        recording_->viewport = *v;
        return D3D_OK;
    }
    viewport_ = *v;
    MakeCurrent();
    // The live viewport takes effect in GL at once, not at the next draw.
    ApplyViewport();
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetViewport(D3DVIEWPORT8* v)
{
    if (!v) return D3D8Fail(D3DERR_INVALIDCALL, "GetViewport", "null");
    *v = viewport_;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetMaterial(const D3DMATERIAL8* m)
{
    if (!m) return D3D8Fail(D3DERR_INVALIDCALL, "SetMaterial", "null");
    if (recording_) {
        recording_->material = *m;
        return D3D_OK;
    }
    material_ = *m;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetMaterial(D3DMATERIAL8* m)
{
    if (!m) return D3D8Fail(D3DERR_INVALIDCALL, "GetMaterial", "null");
    *m = material_;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetLight(DWORD index, const D3DLIGHT8* light)
{
    // Only types from point to directional are accepted. Indices are any DWORD, because lights are
    // kept in a map.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3D8Fail(D3DERR_INVALIDCALL, "SetLight", "bad light or null");
    if (recording_) {
        recording_->lights[index] = *light;
        return D3D_OK;
    }
    lights_[index] = *light;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetLight(DWORD index, D3DLIGHT8* light)
{
    auto it = lights_.find(index);
    // Fails for any index that was never set or enabled.
    if (!light || it == lights_.end()) return D3D8Fail(D3DERR_INVALIDCALL, "GetLight", "light never set");
    *light = it->second;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::LightEnable(DWORD index, BOOL enable)
{
    if (recording_) {
        recording_->lightEnables[index] = enable;
        return D3D_OK;
    }
    if (enable) {
        // Enabling a light never set gives it Direct3D's default: white, directional, +z.
        if (!lights_.count(index)) {
            D3DLIGHT8 l{};
            l.Type = D3DLIGHT_DIRECTIONAL;
            l.Diffuse = D3DCOLORVALUE{1.f, 1.f, 1.f, 0.f};
            l.Direction = D3DVECTOR{0.f, 0.f, 1.f};
            lights_[index] = l;
        }
        // Re-enabling a light that is already on does not count against kMaxLights.
        if (!enabledLights_.count(index) && enabledLights_.size() >= (size_t)kMaxLights)
            return D3D8Fail(D3DERR_INVALIDCALL, "LightEnable", "more than 8 lights enabled");
        enabledLights_.insert(index);
    } else {
        enabledLights_.erase(index);
    }
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetLightEnable(DWORD index, BOOL* enable)
{
    // LightEnable creates a missing light, so this fails only for lights never set or enabled.
    if (!enable || !lights_.count(index)) return D3D8Fail(D3DERR_INVALIDCALL, "GetLightEnable", "light never set");
    *enable = enabledLights_.count(index) ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetClipPlane(DWORD index, const float* plane)
{
    // Indices 0 to 5 are accepted. Planes are written straight into the live state, even while a
    // state block is being recorded.
    if (!plane || index >= 6) return D3D8Fail(D3DERR_INVALIDCALL, "SetClipPlane", "bad index or null");
    std::memcpy(clipPlanes_[index], plane, sizeof(clipPlanes_[index]));
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetClipPlane(DWORD index, float* plane)
{
    if (!plane || index >= 6) return D3D8Fail(D3DERR_INVALIDCALL, "GetClipPlane", "bad index or null");
    std::memcpy(plane, clipPlanes_[index], sizeof(clipPlanes_[index]));
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if ((DWORD)state >= D3DRS_MAX_INDEX) return D3D8Fail(D3DERR_INVALIDCALL, "SetRenderState", "no such state");
    // While recording, the value goes into the block only. Otherwise it is stored and applied to
    // GL at once.
    if (recording_) {
        recording_->renderStates[state] = value;
        return D3D_OK;
    }
    renderStates_[state] = value;
    MakeCurrent();
    ApplyRenderState(state);
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || (DWORD)state >= D3DRS_MAX_INDEX)
        return D3D8Fail(D3DERR_INVALIDCALL, "GetRenderState", "no such state or null");
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetClipStatus(const D3DCLIPSTATUS8* s)
{
    if (!s) return D3D8Fail(D3DERR_INVALIDCALL, "SetClipStatus", "null");
    clipStatus_ = *s;
    return D3D_OK;
}
HRESULT Direct3DDevice8Impl::GetClipStatus(D3DCLIPSTATUS8* s)
{
    if (!s) return D3D8Fail(D3DERR_INVALIDCALL, "GetClipStatus", "null");
    *s = clipStatus_;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture)
{
    if (!texture || stage >= D3D8_MAX_TEXTURE_STAGES)
        return D3D8Fail(D3DERR_INVALIDCALL, "GetTexture", "bad stage or null");
    *texture = textures_[stage];
    // The caller receives an added reference on any texture returned.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (stage >= D3D8_MAX_TEXTURE_STAGES) return D3D8Fail(D3DERR_INVALIDCALL, "SetTexture", "bad stage");
    // A texture must be one of this device's resources. A null texture is allowed and unbinds the
    // stage.
    auto* r = dynamic_cast<ResourceBase*>(texture);
    if (texture && (!r || r->Owner() != this))
        return D3D8Fail(D3DERR_INVALIDCALL, "SetTexture", "texture of another device");
    if (recording_) {
        recording_->textures[stage] = texture;
        return D3D_OK;
    }
    textures_[stage] = texture;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= D3D8_MAX_TEXTURE_STAGES || (DWORD)type >= D3DTSS_MAX_INDEX)
        return D3D8Fail(D3DERR_INVALIDCALL, "GetTextureStageState", "bad stage or state");
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= D3D8_MAX_TEXTURE_STAGES || (DWORD)type >= D3DTSS_MAX_INDEX)
        return D3D8Fail(D3DERR_INVALIDCALL, "SetTextureStageState", "bad stage or state");
    if (recording_) {
        // Recorded stage states are keyed by the (stage, state) pair.
        recording_->stageStates[{stage, (DWORD)type}] = value;
        return D3D_OK;
    }
    stageStates_[stage][type] = value;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::ValidateDevice(DWORD* passes)
{
    if (!passes) return D3D8Fail(D3DERR_INVALIDCALL, "ValidateDevice", "null");
    *passes = 1;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetVertexShader(DWORD handle)
{
    // Handles below 0x10000 are flexible vertex formats, the others programs made here.
    auto shader = shaders_.find(handle);
    // Handles below 0x10000 are accepted without checks as vertex formats. Larger handles must
    // name a program created on this device.
    if (handle >= 0x10000 && shader == shaders_.end())
        return D3D8Fail(D3DERR_INVALIDCALL, "SetVertexShader", "unknown shader handle");
    if (recording_) {
        recording_->vertexShader = handle;
        return D3D_OK;
    }
    vertexShader_ = handle;
    // Constants from the declaration and the program's def instructions load with the shader.
    if (shader != shaders_.end())
        for (auto& c : shader->second.constants) std::memcpy(shaderConstants_[c.first], c.second.data(), 16);
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetVertexShader(DWORD* handle)
{
    if (!handle) return D3D8Fail(D3DERR_INVALIDCALL, "GetVertexShader", "null");
    *handle = vertexShader_;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count)
{
    // Written as count > kShaderConstants − reg so reg + count cannot overflow. reg equal to
    // kShaderConstants with count 0 passes and copies nothing.
    if (!data || reg > kShaderConstants || count > kShaderConstants - reg)
        return D3D8Fail(D3DERR_INVALIDCALL, "SetVertexShaderConstant", "registers outside c0..c95");
    std::memcpy(shaderConstants_[reg], data, (size_t)count * 16);
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetVertexShaderConstant(DWORD reg, void* data, DWORD count)
{
    if (!data || reg > kShaderConstants || count > kShaderConstants - reg)
        return D3D8Fail(D3DERR_INVALIDCALL, "GetVertexShaderConstant", "registers outside c0..c95");
    std::memcpy(data, shaderConstants_[reg], (size_t)count * 16);
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    if (stream >= (UINT)kMaxStreams) return D3D8Fail(D3DERR_INVALIDCALL, "SetStreamSource", "bad stream");
    auto* vb = dynamic_cast<VertexBuffer8Impl*>(buffer);
    if (buffer && (!vb || vb->Owner() != this))
        return D3D8Fail(D3DERR_INVALIDCALL, "SetStreamSource", "buffer of another device");
    if (recording_) {
        recording_->streams[stream] = StreamBinding{vb, stride};
        return D3D_OK;
    }
    // A null buffer unbinds the stream. The stride is stored as given.
    streams_[stream] = StreamBinding{vb, stride};
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride)
{
    if (!buffer || !stride || stream >= (UINT)kMaxStreams)
        return D3D8Fail(D3DERR_INVALIDCALL, "GetStreamSource", "bad stream or null");
    *buffer = streams_[stream].buffer;
    // The caller receives an added reference on any buffer returned.
    if (*buffer) (*buffer)->AddRef();
    *stride = streams_[stream].stride;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex)
{
    auto* ib = dynamic_cast<IndexBuffer8Impl*>(buffer);
    if (buffer && (!ib || ib->Owner() != this))
        return D3D8Fail(D3DERR_INVALIDCALL, "SetIndices", "buffer of another device");
    if (recording_) {
        recording_->indices = std::make_pair(ib, baseVertexIndex);
        return D3D_OK;
    }
    indices_ = ib;
    // baseVertexIndex is stored with the buffer and offsets the indices of indexed draws.
    baseVertexIndex_ = baseVertexIndex;
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex)
{
    if (!buffer || !baseVertexIndex) return D3D8Fail(D3DERR_INVALIDCALL, "GetIndices", "null");
    *buffer = indices_;
    if (*buffer) (*buffer)->AddRef();
    *baseVertexIndex = baseVertexIndex_;
    return D3D_OK;
}

// The device offers no pixel shaders (PixelShaderVersion 0): only the fixed-function stages.
HRESULT Direct3DDevice8Impl::CreatePixelShader(const DWORD*, DWORD*) { return NotBuilt("CreatePixelShader"); }
HRESULT Direct3DDevice8Impl::DeletePixelShader(DWORD) { return NotBuilt("DeletePixelShader"); }
HRESULT Direct3DDevice8Impl::SetPixelShaderConstant(DWORD, const void*, DWORD)
{
    return NotBuilt("SetPixelShaderConstant");
}

HRESULT Direct3DDevice8Impl::SetPixelShader(DWORD handle)
{
    // Handle 0 selects the fixed-function stages and succeeds; any other handle fails.
    if (handle != 0) return NotBuilt("SetPixelShader");
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::GetPixelShader(DWORD* handle)
{
    if (!handle) return D3D8Fail(D3DERR_INVALIDCALL, "GetPixelShader", "null");
    *handle = 0;
    return D3D_OK;
}
