// Drawing: flexible vertex formats expanded into client arrays, Direct3D's transforms, lights,
// material and texture stages mapped onto OpenGL's fixed-function pipeline.
#include "platform/d3d8/d3d8_internal.h"
#include "platform/win32/platform_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Byte offsets into one vertex as ParseFvf finds them. Each offset means something only when its
// flag or set count says that field is present, and size is the whole vertex in bytes.
struct VertexLayout {
    // Set for XYZRHW, where positions are screen pixels plus rhw. DrawVertices then skips the
    // transforms and lighting.
    bool pretransformed = false;
    bool normal = false, diffuse = false, specular = false, pointSize = false;
    UINT texSets = 0;
    // Floats per set, from 1 to 4, not bytes; offTex holds the byte offsets.
    UINT texSize[8] = {};
    UINT offNormal = 0, offDiffuse = 0, offSpecular = 0, offTex[8] = {};
    UINT size = 0;
};

// Fills the layout in the order the fields sit in a vertex: position, normal, point size, diffuse,
// specular, then the texture sets, each at the running size. It only adds to the layout, so the
// caller must pass one that is default-constructed. Positions other than XYZ and XYZRHW return
// false, and so does a set count above 8. Example: XYZ | NORMAL | DIFFUSE | TEX1 with 2D
// coordinates puts the normal at 12, diffuse at 24 and set 0 at 28, for a size of 36.
bool ParseFvf(DWORD fvf, VertexLayout& l)
{
    DWORD pos = fvf & D3DFVF_POSITION_MASK;
    if (pos == D3DFVF_XYZ) {
        l.size = 12;
    } else if (pos == D3DFVF_XYZRHW) {
        l.size = 16;
        l.pretransformed = true;
    } else {
        return false;  // blend weights and position-less formats are not drawn
    }
    if (fvf & D3DFVF_NORMAL) {
        l.normal = true;
        l.offNormal = l.size;
        l.size += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        l.pointSize = true;
        // Point size takes 4 bytes but keeps no offset: it only pushes the later fields back.
        l.size += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = true;
        l.offDiffuse = l.size;
        l.size += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = true;
        l.offSpecular = l.size;
        l.size += 4;
    }
    // The count field can hold values up to 15, but at most 8 sets are described, so larger counts
    // are refused.
    l.texSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (l.texSets > 8) return false;
    static const UINT kSizes[4] = {2, 3, 4, 1};
    for (UINT i = 0; i < l.texSets; ++i) {
        // Each set has a two-bit field starting at bit 16. Field 0 gives 2 floats, 1 gives 3, 2
        // gives 4 and 3 gives 1.
        l.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
        l.offTex[i] = l.size;
        l.size += 4 * l.texSize[i];
    }
    return true;
}

// Vertices needed for a primitive count. Example: 10 triangles need 30 vertices as a list and 12
// as a strip or fan. Unknown types give 0, and the callers treat 0 with a nonzero primitive count
// as a bad type.
UINT VerticesFor(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

// Unknown types fall to GL_TRIANGLES, but the callers have already turned them away through
// VerticesFor.
GLenum GlPrimitive(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Unpacks a packed ARGB DWORD into RGBA floats from 0 to 1. Example: 0x80FF0000 gives (1, 0, 0,
// 128/255).
void ColourToFloats(DWORD c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.f;
    out[1] = ((c >> 8) & 0xFF) / 255.f;
    out[2] = (c & 0xFF) / 255.f;
    out[3] = ((c >> 24) & 0xFF) / 255.f;
}

// Reads a vertex colour as the bytes blue, green, red, alpha in memory and writes them as RGBA for
// the GL_UNSIGNED_BYTE colour array.
void SetColourRgba(uint8_t* out, const uint8_t* bgra)
{
    out[0] = bgra[2];
    out[1] = bgra[1];
    out[2] = bgra[0];
    out[3] = bgra[3];
}

// The internal format plus the client format and type that glTexImage2D needs for one Direct3D
// format.
struct TextureFormatGl {
    GLint internal;
    GLenum format, type;
};

// A false result means the format has no mapping, and UploadTexture then returns without
// uploading.
bool GlFormat(D3DFORMAT f, TextureFormatGl& out)
{
    switch (f) {
    case D3DFMT_A8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    // The upload still reads four BGRA bytes per pixel, but the internal format is RGB, so the X
    // byte is dropped.
    case D3DFMT_X8R8G8B8: out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case D3DFMT_R5G6B5: out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case D3DFMT_X1R5G5B5: out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case D3DFMT_A1R5G5B5: out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case D3DFMT_A4R4G4B4: out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    default: return false;
    }
}

// One GL_COMBINE slot: where the value comes from and which part of it (colour, alpha, or their
// complements) is used.
struct CombineArg {
    GLint source, operand;
};

// Maps a D3DTA argument to a combine slot. CURRENT on stage 0 means diffuse, because no earlier
// stage exists. Selectors not listed are treated as CURRENT.
CombineArg Argument(DWORD arg, DWORD stage, bool alpha)
{
    CombineArg a{GL_PRIMARY_COLOR, alpha ? GL_SRC_ALPHA : GL_SRC_COLOR};
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: a.source = GL_PRIMARY_COLOR; break;
    case D3DTA_CURRENT: a.source = stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS; break;
    case D3DTA_TEXTURE: a.source = GL_TEXTURE; break;
    case D3DTA_TFACTOR: a.source = GL_CONSTANT; break;
    default: a.source = stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS; break;
    }
    bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    // The alpha group must use alpha operands. ALPHAREPLICATE makes the colour group read the
    // source's alpha too, and COMPLEMENT switches either one to one-minus.
    if (alpha || (arg & D3DTA_ALPHAREPLICATE))
        a.operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        a.operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    return a;
}

// One channel group (colour or alpha) of a stage as GL_COMBINE state.
void SetCombine(DWORD op, DWORD arg1, DWORD arg2, DWORD stage, bool alpha)
{
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                           GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
    const GLenum opnd[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                            GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                            GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    CombineArg a1 = Argument(arg1, stage, alpha), a2 = Argument(arg2, stage, alpha);
    // Writes slot i into the texture environment of the active unit, so the caller must select the
    // unit first, as SetupStages does.
    auto set = [&](int i, CombineArg a) {
        glTexEnvi(GL_TEXTURE_ENV, src[i], a.source);
        glTexEnvi(GL_TEXTURE_ENV, opnd[i], a.operand);
    };
    // The factor goes to GL_RGB_SCALE or GL_ALPHA_SCALE, which accept 1, 2 or 4.
    GLint mode = GL_MODULATE;
    float factor = 1.f;
    switch (op) {
    case D3DTOP_DISABLE:  // only reached for alpha: the alpha passes through
        mode = GL_REPLACE;
        set(0, CombineArg{stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS, GL_SRC_ALPHA});
        break;
    case D3DTOP_SELECTARG1:
        mode = GL_REPLACE;
        set(0, a1);
        break;
    case D3DTOP_SELECTARG2:
        mode = GL_REPLACE;
        set(0, a2);
        break;
    // The fallthrough builds the scale: MODULATE4X sets 2 and then doubles it to 4, MODULATE2X
    // doubles 1 to 2, and plain MODULATE keeps 1.
    case D3DTOP_MODULATE4X: factor = 2.f; [[fallthrough]];
    case D3DTOP_MODULATE2X: factor *= 2.f; [[fallthrough]];
    case D3DTOP_MODULATE:
        mode = GL_MODULATE;
        set(0, a1);
        set(1, a2);
        break;
    case D3DTOP_ADD:
        mode = GL_ADD;
        set(0, a1);
        set(1, a2);
        break;
    // ADDSIGNED2X scales GL_ADD_SIGNED (a1 + a2 - 0.5) by 2.
    case D3DTOP_ADDSIGNED2X: factor = 2.f; [[fallthrough]];
    case D3DTOP_ADDSIGNED:
        mode = GL_ADD_SIGNED;
        set(0, a1);
        set(1, a2);
        break;
    case D3DTOP_SUBTRACT:
        mode = GL_SUBTRACT;
        set(0, a1);
        set(1, a2);
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    // GL_INTERPOLATE gives slot0 * slot2 + slot1 * (1 - slot2). Slot 2 takes the alpha of the
    // source the op names, so the result is a1 * alpha + a2 * (1 - alpha).
    case D3DTOP_BLENDCURRENTALPHA: {
        mode = GL_INTERPOLATE;
        set(0, a1);
        set(1, a2);
        GLint s = op == D3DTOP_BLENDDIFFUSEALPHA ? GL_PRIMARY_COLOR
            : op == D3DTOP_BLENDTEXTUREALPHA     ? GL_TEXTURE
            : op == D3DTOP_BLENDFACTORALPHA      ? GL_CONSTANT
                                                 : (stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS);
        set(2, CombineArg{s, GL_SRC_ALPHA});
        break;
    }
    // DOT3 is mapped only for the colour group; the alpha group goes on to the MODULATE fallback.
    case D3DTOP_DOTPRODUCT3:
        if (!alpha) {
            mode = GL_DOT3_RGBA;
            set(0, a1);
            set(1, a2);
            break;
        }
        [[fallthrough]];
    default: {
        // The flag is static and shared by every op, so only the first unmapped operation in the
        // process is traced.
        static bool traced = false;
        if (!traced) {
            PlatformTrace("Direct3D8: texture operation %u is drawn as MODULATE", (unsigned)op);
            traced = true;
        }
        mode = GL_MODULATE;
        set(0, a1);
        set(1, a2);
        break;
    }
    }
    // Mode and scale are written after the slots for the same channel group.
    glTexEnvi(GL_TEXTURE_ENV, combine, mode);
    glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

// Direct3D address modes to GL wrap modes. Any mode not listed, wrap included, becomes GL_REPEAT.
GLint GlAddress(DWORD a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// Only this many stages are set up, bound and given coordinate arrays; stage states past it have
// no effect on drawing.
constexpr int kTextureUnits = 4;
}  // namespace

// Does nothing without a context or for name 0. The context is made current first because
// glDeleteTextures acts on the current context.
void Direct3DDevice8Impl::DeleteGlTexture(unsigned id)
{
    if (!context_ || !id) return;
    MakeCurrent();
    glDeleteTextures(1, &id);
}

// Creates the GL name on first use and re-uploads every level, leaving the texture bound on the
// active unit. Clearing dirty stops BindStageTexture from uploading again until the texture
// changes.
void Direct3DDevice8Impl::UploadTexture(Texture8Impl* t)
{
    TextureFormatGl f;
    if (!GlFormat(t->Format(), f)) return;
    if (!t->glTexture) glGenTextures(1, &t->glTexture);
    glBindTexture(GL_TEXTURE_2D, t->glTexture);
    // Rows are read with no padding: a 3-pixel 16-bit row is 6 bytes, not 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    auto& levels = t->Levels();
    for (size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, (GLint)i, f.internal, (GLsizei)levels[i].width, (GLsizei)levels[i].height, 0,
                     f.format, f.type, levels[i].pixels.data());
    // Base and max level limit sampling to the levels uploaded, so a shorter mip chain still forms
    // a complete texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)levels.size() - 1);
    t->dirty = false;
}

void Direct3DDevice8Impl::BindStageTexture(DWORD stage)
{
    // Stage textures that are not Texture8Impl are handled as absent and sample the white texture.
    auto* texture = textures_[stage] ? dynamic_cast<Texture8Impl*>(textures_[stage]) : nullptr;
    if (!texture) {
        // A stage without a texture samples white.
        if (!whiteTexture_) {
            const uint8_t white[4] = {255, 255, 255, 255};
            glGenTextures(1, &whiteTexture_);
            glBindTexture(GL_TEXTURE_2D, whiteTexture_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_2D, whiteTexture_);
        return;
    }
    // Uploading binds the texture too; the bind that follows covers the case where no upload
    // happened.
    if (texture->dirty || !texture->glTexture) UploadTexture(texture);
    glBindTexture(GL_TEXTURE_2D, texture->glTexture);
    const DWORD* ts = stageStates_[stage];
    // Any filter value at or above D3DTEXF_LINEAR counts as linear.
    bool magLinear = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
    bool minLinear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter;
    // A texture with one level gets a filter without mipmaps whatever the mip filter says.
    if (ts[D3DTSS_MIPFILTER] == D3DTEXF_NONE || texture->Levels().size() == 1)
        minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (ts[D3DTSS_MIPFILTER] == D3DTEXF_POINT)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlAddress(ts[D3DTSS_ADDRESSU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlAddress(ts[D3DTSS_ADDRESSV]));
    // The border colour is set from the stage state on every bind; it matters only for BORDER
    // addressing.
    float border[4];
    ColourToFloats(ts[D3DTSS_BORDERCOLOR], border);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

// Leaves GL_MODELVIEW as the current matrix. Lights are set after the view matrix is loaded and
// before the world matrix is multiplied in, because GL transforms light positions by the modelview
// current at glLightfv. Lights therefore stay in world space while the geometry gets view * world.
void Direct3DDevice8Impl::SetupTransformsAndLights(bool pretransformed)
{
    glMatrixMode(GL_PROJECTION);
    // DrawVertices has already built clip-space positions for pretransformed vertices, so both
    // matrices are identity and lighting and fog are off.
    if (pretransformed) {
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        return;
    }
    // Direct3D's clip z runs 0..w, OpenGL's -w..w: P' = P * T with z' = 2z - w.
    D3DMATRIX p = transforms_[D3DTS_PROJECTION];
    // glLoadMatrixf reads Direct3D's row-major memory as columns, which turns its row-vector
    // matrix into GL's column-vector form. Column 2 makes z, so z' = 2z - w: the near plane z = 0
    // goes to -w and the far plane z = w stays at w.
    for (int r = 0; r < 4; ++r) p.m[r][2] = 2.f * p.m[r][2] - p.m[r][3];
    glLoadMatrixf(&p._11);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&transforms_[D3DTS_VIEW]._11);

    bool lighting = renderStates_[D3DRS_LIGHTING] != 0;
    if (lighting) {
        glEnable(GL_LIGHTING);
        bool specular = renderStates_[D3DRS_SPECULARENABLE] != 0;
        int unit = 0;
        // Lights take GL units in the order of enabledLights_; lights past kMaxLights are dropped.
        for (DWORD index : enabledLights_) {
            if (unit >= kMaxLights) break;
            const D3DLIGHT8& l = lights_[index];
            GLenum light = GL_LIGHT0 + unit++;
            glEnable(light);
            float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a};
            float ambient[4] = {l.Ambient.r, l.Ambient.g, l.Ambient.b, l.Ambient.a};
            float spec[4] = {0.f, 0.f, 0.f, 0.f};
            if (specular) {
                spec[0] = l.Specular.r;
                spec[1] = l.Specular.g;
                spec[2] = l.Specular.b;
                spec[3] = l.Specular.a;
            }
            glLightfv(light, GL_DIFFUSE, diffuse);
            glLightfv(light, GL_AMBIENT, ambient);
            glLightfv(light, GL_SPECULAR, spec);
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                // Direction is where the light travels; GL wants the direction towards it.
                float pos[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.f};
                glLightfv(light, GL_POSITION, pos);
                // Directional lights get no spot cone and no attenuation.
                glLightf(light, GL_SPOT_CUTOFF, 180.f);
                glLightf(light, GL_CONSTANT_ATTENUATION, 1.f);
                glLightf(light, GL_LINEAR_ATTENUATION, 0.f);
                glLightf(light, GL_QUADRATIC_ATTENUATION, 0.f);
            } else {
                float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.f};
                glLightfv(light, GL_POSITION, pos);
                glLightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
                glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
                glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
                if (l.Type == D3DLIGHT_SPOT) {
                    float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                    glLightfv(light, GL_SPOT_DIRECTION, dir);
                    // Phi is the full outer cone in radians, while GL wants the half angle in
                    // degrees, within 0 to 90. Example: Phi = pi/2 gives 45. Falloff becomes the
                    // exponent, clamped to GL's 0 to 128.
                    glLightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.f, 90.f));
                    glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.f, 128.f));
                } else {
                    glLightf(light, GL_SPOT_CUTOFF, 180.f);
                }
            }
        }
        // Turns off units that an earlier draw with more lights left on.
        for (; unit < kMaxLights; ++unit) glDisable(GL_LIGHT0 + unit);
        const D3DMATERIAL8& m = material_;
        float d[4] = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a};
        float a[4] = {m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a};
        float e[4] = {m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a};
        // Specular stays black with alpha 1 unless SPECULARENABLE is set.
        float s[4] = {0.f, 0.f, 0.f, 1.f};
        if (specular) {
            s[0] = m.Specular.r;
            s[1] = m.Specular.g;
            s[2] = m.Specular.b;
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, a);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, e);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s);
        // GL accepts shininess only from 0 to 128.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.f, 128.f));
    } else {
        glDisable(GL_LIGHTING);
    }
    // Modelview becomes view * world, in Direct3D's order.
    glMultMatrixf(&transforms_[D3DTS_WORLD]._11);
}

// Walks the stages in order. The first stage whose COLOROP is DISABLE turns off that unit and
// every unit after it. Each enabled unit gets its texture, the combine state for colour and alpha,
// TEXTUREFACTOR as the environment colour (so GL_CONSTANT reads it), and its texture matrix. It
// ends with unit 0 active and GL_MODELVIEW current.
void Direct3DDevice8Impl::SetupStages(bool pretransformed, UINT texCoordSets)
{
    float factor[4];
    ColourToFloats(renderStates_[D3DRS_TEXTUREFACTOR], factor);
    bool enabled = true;
    for (int stage = 0; stage < kTextureUnits; ++stage) {
        gl_.ActiveTexture(GL_TEXTURE0 + stage);
        // The client unit is selected too, so the coordinate array disable applies to this unit.
        gl_.ClientActiveTexture(GL_TEXTURE0 + stage);
        const DWORD* ts = stageStates_[stage];
        if (enabled && ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) enabled = false;
        if (!enabled) {
            glDisable(GL_TEXTURE_2D);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            continue;
        }
        glEnable(GL_TEXTURE_2D);
        BindStageTexture(stage);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        SetCombine(ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], stage, false);
        SetCombine(ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], stage, true);
        glMatrixMode(GL_TEXTURE);
        // Pretransformed draws and stages without a transform flag sample with coordinates as
        // given.
        if (!pretransformed && ts[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE)
            glLoadMatrixf(&transforms_[D3DTS_TEXTURE0 + stage]._11);
        else
            glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        (void)texCoordSets;
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.ClientActiveTexture(GL_TEXTURE0);
}

// data points at the first vertex to expand, and indices, if present, count from that vertex. The
// vertices are expanded into float4 positions, RGBA byte colours, float3 normals and float4
// coordinates. GL state is set up, the draw is made from client memory, and array state is
// cleared. For pretransformed vertices the viewport and fog are reapplied afterwards.
HRESULT Direct3DDevice8Impl::DrawVertices(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* data,
                                          UINT vertexCount, UINT stride, const std::vector<uint32_t>* indices,
                                          const char* call)
{
    VertexLayout layout;
    // Values below 0x10000 are parsed as a vertex format; values at or above it are not drawn
    // here.
    if (vertexShader_ >= 0x10000 || !ParseFvf(vertexShader_, layout))
        return D3D8Fail(D3DERR_INVALIDCALL, call, "the vertex format is not drawn by this device");
    // Strides larger than the format are accepted, and the extra bytes are skipped.
    if (stride < layout.size) return D3D8Fail(D3DERR_INVALIDCALL, call, "stride smaller than the vertex format");
    if (primitiveCount == 0) return D3D_OK;
    MakeCurrent();

    // Expand into arrays OpenGL takes directly.
    std::vector<float> position((size_t)vertexCount * 4), normal, tex[8];
    // Colours default to opaque white when the format has no diffuse.
    std::vector<uint8_t> colour((size_t)vertexCount * 4, 255);
    if (layout.normal) normal.resize((size_t)vertexCount * 3);
    bool texTransform[8] = {};
    for (UINT s = 0; s < layout.texSets; ++s) tex[s].assign((size_t)vertexCount * 4, 0.f);
    for (int stage = 0; stage < kTextureUnits; ++stage) {
        // The low 16 bits of TEXCOORDINDEX pick the set. Sets read by a stage with a texture
        // transform are marked, because their padding differs below.
        UINT set = stageStates_[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        if (set < 8 && stageStates_[stage][D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE) texTransform[set] = true;
    }
    const float W = (float)bbWidth_, H = (float)bbHeight_;
    for (UINT v = 0; v < vertexCount; ++v) {
        const uint8_t* src = data + (size_t)v * stride;
        float f[4];
        // The copy is done with memcpy because vertex data at any stride may not be float-aligned.
        std::memcpy(f, src, layout.pretransformed ? 16 : 12);
        float* out = &position[(size_t)v * 4];
        if (layout.pretransformed) {
            // Pixel centres on integers, y down, z 0..1; keep perspective with w = 1 / rhw.
            float rhw = f[3] == 0.f ? 1.f : f[3];
            float w = 1.f / rhw;
            // Example: W = 640, x = 0 gives (0.5 * 2 / 640) - 1 = -0.9984. With rhw = 0.5, w = 2,
            // so 2 * -0.9984 is stored, and GL's divide by w brings it back while keeping
            // interpolation perspective-correct.
            out[0] = ((f[0] + 0.5f) * 2.f / W - 1.f) * w;
            out[1] = (1.f - (f[1] + 0.5f) * 2.f / H) * w;
            // Maps Direct3D's depth from 0..1 to GL's -1..1 before the multiply by w.
            out[2] = (2.f * f[2] - 1.f) * w;
            out[3] = w;
        } else {
            out[0] = f[0];
            out[1] = f[1];
            out[2] = f[2];
            out[3] = 1.f;
        }
        if (layout.normal) std::memcpy(&normal[(size_t)v * 3], src + layout.offNormal, 12);
        if (layout.diffuse) SetColourRgba(&colour[(size_t)v * 4], src + layout.offDiffuse);
        for (UINT s = 0; s < layout.texSets; ++s) {
            float* t = &tex[s][(size_t)v * 4];
            // Only the n floats the format holds are read; the rest of the four are filled below.
            std::memcpy(t, src + layout.offTex[s], 4 * layout.texSize[s]);
            UINT n = layout.texSize[s];
            // Direct3D extends a 2D coordinate with 1 before a texture transform (translation in
            // the third row), OpenGL with (0, 1); pass the padding explicitly.
            if (n < 3) t[2] = texTransform[s] ? 1.f : 0.f;
            if (n < 4) t[3] = texTransform[s] ? 0.f : 1.f;
            // One-float coordinates get v = 0. Example: a 2D coordinate with a transform becomes
            // (u, v, 1, 0), and without one (u, v, 0, 1).
            if (n < 2) t[1] = 0.f;
        }
    }

    // Transforms go first and leave GL_MODELVIEW current; SetupStages switches to GL_TEXTURE for
    // each unit and back.
    SetupTransformsAndLights(layout.pretransformed);
    SetupStages(layout.pretransformed, layout.texSets);
    if (layout.pretransformed) {
        // Screen coordinates address the whole target; the viewport only clips.
        glViewport(0, 0, (GLsizei)bbWidth_, (GLsizei)bbHeight_);
        // The full depth range applies because z was already mapped from 0..1 above.
        glDepthRange(0.0, 1.0);
        glEnable(GL_SCISSOR_TEST);
        // GL counts scissor rows from the bottom. Example: bbHeight 480, viewport Y 100 and Height
        // 200 give a scissor y of 180.
        glScissor((GLint)viewport_.X, (GLint)(bbHeight_ - viewport_.Y - viewport_.Height), (GLsizei)viewport_.Width,
                  (GLsizei)viewport_.Height);
    }
    // Vertex colours feed the material only when lighting applies, the format has diffuse and
    // COLORVERTEX is on; in every other case colour material is off.
    bool lit = !layout.pretransformed && renderStates_[D3DRS_LIGHTING] != 0;
    if (lit && layout.diffuse && renderStates_[D3DRS_COLORVERTEX]) {
        bool diffuseFromVertex = renderStates_[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        bool ambientFromVertex = renderStates_[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        if (diffuseFromVertex || ambientFromVertex) {
            glColorMaterial(GL_FRONT_AND_BACK,
                            diffuseFromVertex && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                                : diffuseFromVertex                ? GL_DIFFUSE
                                                                   : GL_AMBIENT);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, position.data());
    if (layout.normal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normal.data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // Without normals, lit vertices get a zero normal, so only ambient and emissive light
        // reach them.
        glNormal3f(0.f, 0.f, 0.f);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colour.data());
    // Each unit reads the set its TEXCOORDINDEX names; a unit whose set is not in the format gets
    // no array.
    for (int stage = 0; stage < kTextureUnits; ++stage) {
        gl_.ClientActiveTexture(GL_TEXTURE0 + stage);
        UINT set = stageStates_[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        if (set < layout.texSets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(4, GL_FLOAT, 0, tex[set].data());
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    gl_.ClientActiveTexture(GL_TEXTURE0);

    GLenum mode = GlPrimitive(type);
    // Indices are 32-bit and relative to the first expanded vertex.
    if (indices)
        glDrawElements(mode, (GLsizei)indices->size(), GL_UNSIGNED_INT, indices->data());
    else
        glDrawArrays(mode, 0, (GLsizei)vertexCount);

    // The arrays point into local vectors that are freed on return, so array state is turned off
    // before returning.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    for (int stage = 0; stage < kTextureUnits; ++stage) {
        gl_.ClientActiveTexture(GL_TEXTURE0 + stage);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl_.ClientActiveTexture(GL_TEXTURE0);
    // A pretransformed draw changed the viewport, depth range, scissor and fog; these calls
    // reapply the device's own viewport and fog state.
    if (layout.pretransformed) {
        glDisable(GL_SCISSOR_TEST);
        ApplyViewport();
        ApplyRenderState(D3DRS_FOGENABLE);
    }
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    // The vertices and indices are expanded into arrays of their own first: refused the memory,
    // nothing is drawn.
    return D3D8OutOfMemoryUnless("DrawPrimitive", [&]() -> HRESULT {
        // A zero count with a nonzero primitive count can only come from an unknown type.
        UINT count = VerticesFor(type, primitiveCount);
        if (count == 0 && primitiveCount) return D3D8Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "bad primitive type");
        // For a shader, each declared input's stream must hold startVertex + count vertices,
        // checked in 64 bits. Example: startVertex 10, count 30 and stride 32 need 1280 bytes.
        if (vertexShader_ >= 0x10000) {
            auto shader = shaders_.find(vertexShader_);
            if (shader == shaders_.end()) return D3D8Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "no shader");
            const uint8_t* data[kMaxStreams] = {};
            UINT strides[kMaxStreams] = {};
            for (auto& in : shader->second.inputs) {
                const StreamBinding& b = streams_[in.stream];
                if (!b.buffer || b.stride == 0 ||
                    (uint64_t)(startVertex + (uint64_t)count) * b.stride > b.buffer->Data().size())
                    return D3D8Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "a stream is missing or too short");
                data[in.stream] = b.buffer->Data().data() + (size_t)startVertex * b.stride;
                strides[in.stream] = b.stride;
            }
            // A zero primitive count returns success only after the streams have been checked.
            if (primitiveCount == 0) return D3D_OK;
            return DrawWithShader(shader->second, type, data, strides, count, nullptr, "DrawPrimitive");
        }
        // The vertex-format path reads stream 0 only.
        const StreamBinding& s = streams_[0];
        if (!s.buffer || s.stride == 0) return D3D8Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "no stream 0");
        const auto& data = s.buffer->Data();
        if ((uint64_t)(startVertex + (uint64_t)count) * s.stride > data.size())
            return D3D8Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "vertices beyond the buffer");
        return DrawVertices(type, primitiveCount, data.data() + (size_t)startVertex * s.stride, count, s.stride,
                            nullptr, "DrawPrimitive");
    });
}

namespace {
// Reads `count` indices, adds the base and checks each against the vertices there are; the
// smallest and largest give the range of vertices to expand.
bool GatherIndices(const uint8_t* src, size_t available, bool wide, UINT start, UINT count, UINT base,
                   uint64_t vertexLimit, std::vector<uint32_t>& out, uint32_t& lowest, uint32_t& highest)
{
    size_t width = wide ? 4 : 2;
    // The index range is checked in 64 bits before any index is read.
    if ((uint64_t)(start + (uint64_t)count) * width > available) return false;
    out.resize(count);
    lowest = UINT32_MAX;
    highest = 0;
    for (UINT i = 0; i < count; ++i) {
        uint32_t v;
        if (wide) {
            std::memcpy(&v, src + (size_t)(start + i) * 4, 4);
        } else {
            uint16_t h;
            std::memcpy(&h, src + (size_t)(start + i) * 2, 2);
            v = h;
        }
        // The base is added in 64 bits, so a large base cannot wrap past the limit check.
        uint64_t full = (uint64_t)v + base;
        if (full >= vertexLimit) return false;
        out[i] = (uint32_t)full;
        lowest = std::min(lowest, (uint32_t)full);
        highest = std::max(highest, (uint32_t)full);
    }
    // Rebasing makes the lowest index 0. Example: 5, 7, 6 with base 100 become 105, 107, 106, then
    // 0, 2, 1, so vertices 105 to 107 are expanded.
    for (auto& i : out) i -= lowest;
    return true;
}
}  // namespace

// The unnamed minimum index and vertex count are ignored; the vertex range comes from the indices
// themselves.
HRESULT Direct3DDevice8Impl::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT startIndex,
                                                  UINT primitiveCount)
{
    return D3D8OutOfMemoryUnless("DrawIndexedPrimitive", [&]() -> HRESULT {
        UINT count = VerticesFor(type, primitiveCount);
        if (count == 0 && primitiveCount) return D3D8Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "bad type");
        if (vertexShader_ >= 0x10000) {
            auto shader = shaders_.find(vertexShader_);
            if (shader == shaders_.end() || !indices_)
                return D3D8Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "no shader or no indices");
            if (primitiveCount == 0) return D3D_OK;
            // Every declared stream must hold every vertex the indices reach.
            uint64_t limit = UINT64_MAX;
            for (auto& in : shader->second.inputs) {
                const StreamBinding& b = streams_[in.stream];
                if (!b.buffer || b.stride == 0)
                    return D3D8Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "a declared stream is not set");
                limit = std::min<uint64_t>(limit, b.buffer->Data().size() / b.stride);
            }
            std::vector<uint32_t> idx;
            uint32_t lowest = 0, highest = 0;
            if (!GatherIndices(indices_->Data().data(), indices_->Data().size(), indices_->Format() == D3DFMT_INDEX32,
                               startIndex, count, baseVertexIndex_, limit, idx, lowest, highest))
                return D3D8Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "indices beyond their buffers");
            const uint8_t* data[kMaxStreams] = {};
            UINT strides[kMaxStreams] = {};
            for (auto& in : shader->second.inputs) {
                const StreamBinding& b = streams_[in.stream];
                // Each stream starts at the lowest index so the rebased indices address it.
                data[in.stream] = b.buffer->Data().data() + (size_t)lowest * b.stride;
                strides[in.stream] = b.stride;
            }
            return DrawWithShader(shader->second, type, data, strides, highest - lowest + 1, &idx,
                                  "DrawIndexedPrimitive");
        }
        const StreamBinding& s = streams_[0];
        if (!s.buffer || s.stride == 0 || !indices_)
            return D3D8Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "no stream 0 or no indices");
        if (primitiveCount == 0) return D3D_OK;
        const auto& data = s.buffer->Data();
        std::vector<uint32_t> idx;
        uint32_t lowest = 0, highest = 0;
        if (!GatherIndices(indices_->Data().data(), indices_->Data().size(), indices_->Format() == D3DFMT_INDEX32,
                           startIndex, count, baseVertexIndex_, data.size() / s.stride, idx, lowest, highest))
            return D3D8Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "indices beyond their buffers");
        // Only highest - lowest + 1 vertices are expanded, starting at lowest.
        return DrawVertices(type, primitiveCount, data.data() + (size_t)lowest * s.stride, highest - lowest + 1,
                            s.stride, &idx, "DrawIndexedPrimitive");
    });
}

// The caller's memory is read for count vertices at stride, with no buffer size to check against.
HRESULT Direct3DDevice8Impl::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                             UINT stride)
{
    return D3D8OutOfMemoryUnless("DrawPrimitiveUP", [&]() -> HRESULT {
        UINT count = VerticesFor(type, primitiveCount);
        if (!vertices || stride == 0 || (count == 0 && primitiveCount))
            return D3D8Fail(D3DERR_INVALIDCALL, "DrawPrimitiveUP", "bad arguments");
        // Direct3D forgets stream 0 after a draw from user memory.
        streams_[0] = StreamBinding{};
        if (vertexShader_ >= 0x10000) {
            auto shader = shaders_.find(vertexShader_);
            if (shader == shaders_.end()) return D3D8Fail(D3DERR_INVALIDCALL, "DrawPrimitiveUP", "no shader");
            // Only stream slot 0 gets the caller's pointer and stride; the other slots stay null.
            const uint8_t* data[kMaxStreams] = {static_cast<const uint8_t*>(vertices)};
            UINT strides[kMaxStreams] = {stride};
            if (primitiveCount == 0) return D3D_OK;
            return DrawWithShader(shader->second, type, data, strides, count, nullptr, "DrawPrimitiveUP");
        }
        return DrawVertices(type, primitiveCount, static_cast<const uint8_t*>(vertices), count, stride, nullptr,
                            "DrawPrimitiveUP");
    });
}

HRESULT Direct3DDevice8Impl::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertexIndices,
                                                    UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                    const void* vertices, UINT stride)
{
    return D3D8OutOfMemoryUnless("DrawIndexedPrimitiveUP", [&]() -> HRESULT {
        UINT count = VerticesFor(type, primitiveCount);
        if (!vertices || !indices || stride == 0 || (count == 0 && primitiveCount) ||
            (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
            return D3D8Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitiveUP", "bad arguments");
        // The index buffer and base vertex index are cleared together with stream 0.
        streams_[0] = StreamBinding{};
        indices_ = nullptr;
        baseVertexIndex_ = 0;
        std::vector<uint32_t> idx;
        uint32_t lowest = 0, highest = 0;
        size_t width = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        // The caller's arrays are as long as it says: the vertices reach minVertexIndex + count.
        if (!GatherIndices(static_cast<const uint8_t*>(indices), (size_t)count * width, width == 4, 0, count, 0,
                           (uint64_t)minVertexIndex + numVertexIndices, idx, lowest, highest))
            return D3D8Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitiveUP", "indices outside the vertices given");
        // The vertex pointer moves to the lowest index, matching the rebased indices from
        // GatherIndices.
        return DrawVertices(type, primitiveCount, static_cast<const uint8_t*>(vertices) + (size_t)lowest * stride,
                            highest - lowest + 1, stride, &idx, "DrawIndexedPrimitiveUP");
    });
}
