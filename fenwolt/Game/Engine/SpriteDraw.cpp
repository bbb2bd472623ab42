/*
 * Draws screen-space sprites with Direct3D 8: pictures as one textured quad, and bitmap-font text
 * as a quad per glyph (with an optional shadow pass) in a dynamic vertex buffer. Create and
 * CreateText set up the sprite and its texture source (a file, a mesh slot's texture or the font
 * sheet), and SetPosition or SetText fill the vertices. Render, or BeginBatch / DrawInBatch /
 * EndBatch for many sprites, draws them inside two recorded state blocks: one saves the caller's
 * states and the other applies sprite states. LeaveDevice and JoinDevice cover losing the device,
 * and RestoreVideoResources recreates the buffer and rewrites the last quads.
 */
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Engine/SpriteStates.h"
#include "fenwolt/Game/Engine/Textures.h"

#include "fenwolt/common/Utilities.h"
#include "platform/d3dx8/d3dx8tex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// Room for 300 six-vertex quads, shared by the shadow and text passes.
constexpr uint32_t TEXT_VERTICES = 1800;
constexpr uint32_t PICTURE_VERTICES = 6;

// Batch drawing: the texture last set, and the stage-0 texture from before the batch.
IDirect3DTexture8* g_batchTexture = nullptr;
bool g_batchTextureSet = false;
IDirect3DBaseTexture8* g_batchPrevious = nullptr;

void CountDraw(uint32_t triangles)
{
    // Counters go to the application only once it exists.
    if (!TheAppConstructed()) return;
    ++TheApp.DrawCallCount;
    TheApp.TriangleCount += (int32_t)triangles;
}

// Both blocks are recorded with the same state list. Capturing one of them later snapshots the
// device's current values of exactly the states the other changes, so applying it restores them.
// The token is 0 when recording fails.
void RecordOne(IDirect3DDevice8* d, DWORD& token)
{
    token = 0;
    if (FAILED(d->BeginStateBlock())) return;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    if (FAILED(d->EndStateBlock(&token))) token = 0;
}

void WriteQuad(ScreenVertex* v, float l, float t, float w, float h, uint32_t colour, float tu0, float tv0, float tu1,
               float tv1)
{
    const float r = l + w, b = t + h;
    v[0] = MakeScreenVertex(l, b, 0.9f, 1.f, colour, tu0, tv1);
    v[1] = MakeScreenVertex(l, t, 0.9f, 1.f, colour, tu0, tv0);
    v[2] = MakeScreenVertex(r, b, 0.9f, 1.f, colour, tu1, tv1);
    v[3] = MakeScreenVertex(r, t, 0.9f, 1.f, colour, tu1, tv0);
    v[4] = MakeScreenVertex(r, b, 0.9f, 1.f, colour, tu1, tv1);
    v[5] = MakeScreenVertex(l, t, 0.9f, 1.f, colour, tu0, tv0);
}
}  // namespace

bool RecordSpriteStateBlocks(IDirect3DDevice8* device, DWORD& savedBlock, DWORD& drawBlock)
{
    // Any earlier blocks are deleted first so that re-recording never leaks them.
    DeleteSpriteStateBlocks(device, savedBlock, drawBlock);
    if (!device) return false;
    RecordOne(device, savedBlock);
    RecordOne(device, drawBlock);
    // On a partial failure both are deleted, so callers see either both tokens or neither.
    if (!savedBlock || !drawBlock) {
        DebugOutLine("Sprite state blocks could not be recorded");
        DeleteSpriteStateBlocks(device, savedBlock, drawBlock);
        return false;
    }
    return true;
}

void DeleteSpriteStateBlocks(IDirect3DDevice8* device, DWORD& savedBlock, DWORD& drawBlock)
{
    if (device && savedBlock) device->DeleteStateBlock(savedBlock);
    if (device && drawBlock) device->DeleteStateBlock(drawBlock);
    savedBlock = drawBlock = 0;
}

// ---------------------------------------------------------------------------------------------
Sprite::Sprite() = default;

Sprite::~Sprite()
{
    ReleaseVideoObjects();
    DestroyDeviceObjects();
}

IDirect3DTexture8* Sprite::CurrentTexture() const
{
    if (IsText) return Font ? Font->Texture : nullptr;
    if (FromMeshSlot) return Mesh ? Mesh->Texture0() : nullptr;
    return Texture;
}

int Sprite::Create(IDirect3DDevice8* device, const char* file, bool fromMeshSlot, const RECT& source, int textureWidth,
                   int textureHeight, bool active, bool visible)
{
    if (Device) Destroy();
    Device = device;
    // Nothing shows until it is placed or given its text.
    DrawnRect = RECT{6000, 8000, 0, 0};
    ButtonBox = RECT{0, 0, 0, 0};
    std::snprintf(Name, sizeof(Name), "%s", file ? file : "");
    SetActive(active);
    SetVisible(visible);
    IsText = 0;
    Font = nullptr;
    GlyphSheet = nullptr;
    FromMeshSlot = 0;
    Mesh = nullptr;
    TexInfo = TextureTargetInfo{};
    TextureWidth = textureWidth;
    TextureHeight = textureHeight;
    // Without a device, the fields are set but no texture or buffer is made, and the result is 1.
    if (!device) return 1;
    D3DCAPS8 caps{};
    if (SUCCEEDED(device->GetDeviceCaps(&caps))) {
        bool clamped = false;
        // Sizes above the card's limit are clamped. The texture coordinates below are computed
        // from the clamped size.
        if (caps.MaxTextureWidth && (DWORD)TextureWidth > caps.MaxTextureWidth) {
            TextureWidth = (int32_t)caps.MaxTextureWidth;
            clamped = true;
        }
        if (caps.MaxTextureHeight && (DWORD)TextureHeight > caps.MaxTextureHeight) {
            TextureHeight = (int32_t)caps.MaxTextureHeight;
            clamped = true;
        }
        if (clamped) DebugOutPair("Sprite Texture too large for card", Name);
    }
    int result = 0;
    // The guard skips a self-copy when the caller passes this sprite's own PictureFile.
    if (!fromMeshSlot && file != PictureFile) std::snprintf(PictureFile, sizeof(PictureFile), "%s", file ? file : "");
    if (fromMeshSlot) {
        int slot = TheAppConstructed() ? TheApp.FindMeshByName(file) : MESH_NONE;
        // A missing mesh slot clears Device, so the sprite stays inert until Create is called
        // again.
        if (slot >= MESH_COUNT || slot < 0 || !TheApp.MeshTable[slot]) {
            Device = nullptr;
            DebugOutPair("Sprite Texture not found in Memory", Name);
            return 1;
        }
        FromMeshSlot = 1;
        MeshSlot = slot;
        Mesh = TheApp.MeshTable[slot];
    } else if (!file || LoadImageIntoSpriteTexture(*this, device, file) != 0) {
        TexInfo = TextureTargetInfo{};
        if (Texture) Texture->Release();
        Texture = nullptr;
        if (!file || FAILED(D3DXCreateTextureFromFileA(device, file, &Texture))) {
            Texture = nullptr;
            result = 1;
        }
    }
    Width = (float)(source.right - source.left);
    Height = (float)(source.bottom - source.top);
    const float tw = TextureWidth > 0 ? (float)TextureWidth : 1.f;
    const float th = TextureHeight > 0 ? (float)TextureHeight : 1.f;
    // Example: source {32, 0, 96, 64} on a 256-wide texture gives Tu0 0.125, Tu1 0.375 and Width
    // 64.
    Tu0 = (float)source.left / tw;
    Tv0 = (float)source.top / th;
    Tu1 = ((float)source.left + Width) / tw;
    Tv1 = ((float)source.top + Height) / th;
    // Only the first creation builds the buffer; a buffer kept from before is reused.
    if (!VertexBuffer) RestoreVideoResources();
    return result;
}

int Sprite::CreateText(IDirect3DDevice8* device, BitmapFont* font, bool active, bool visible)
{
    if (Device) Destroy();
    Device = device;
    // Nothing shows until it is placed or given its text.
    DrawnRect = RECT{6000, 8000, 0, 0};
    ButtonBox = RECT{0, 0, 0, 0};
    Font = font;
    IsText = 1;
    FromMeshSlot = 0;
    Mesh = nullptr;
    DrawnWithShadow = 0;
    TriangleCount = 0;
    GlyphSheet = font ? font->Texture : nullptr;
    std::snprintf(Name, sizeof(Name), "%s", font ? font->Name : "");
    SetActive(active);
    SetVisible(visible);
    // A picture's six-vertex buffer cannot hold text.
    if (VertexBuffer && VertexCapacity < TEXT_VERTICES) ReleaseVideoObjects();
    if (!VertexBuffer) RestoreVideoResources();
    return 0;
}

HRESULT Sprite::SetPosition(float x, float y)
{
    // Only pictures are positioned here; text goes through SetText.
    if (!Device || !VertexBuffer || IsText || VertexCapacity < PICTURE_VERTICES) return E_FAIL;
    X = x;
    Y = y;
    ScreenVertex* v = nullptr;
    if (FAILED(VertexBuffer->Lock(0, 0, reinterpret_cast<BYTE**>(&v), D3DLOCK_DISCARD)) || !v) return E_FAIL;
    float tu0 = Tu0, tv0 = Tv0, tu1 = Tu1, tv1 = Tv1, w, h;
    const TextureTargetInfo* padded = nullptr;
    // A mesh-slot sprite uses the mesh's padding info, and a file sprite uses its own.
    if (FromMeshSlot && Mesh && Mesh->TexInfo.Padded)
        padded = &Mesh->TexInfo;
    else if (!FromMeshSlot && TexInfo.Padded)
        padded = &TexInfo;
    // On a padded texture, the coordinates are scaled into the used part and the size comes from
    // the source rectangle. Without padding, the size is read back from the coordinates: (0.375 -
    // 0.125) * 256 = 64.
    if (padded) {
        tu0 *= padded->ScaleU;
        tu1 *= padded->ScaleU;
        tv0 *= padded->ScaleV;
        tv1 *= padded->ScaleV;
        w = Width;
        h = Height;
    } else {
        w = (tu1 - tu0) * (float)TextureWidth;
        h = (tv1 - tv0) * (float)TextureHeight;
    }
    // The half-pixel shift lines texel centres up with pixel centres.
    WriteQuad(v, x - 0.5f, y - 0.5f, w, h, 0xFFFFFFFF, tu0, tv0, tu1, tv1);
    VertexBuffer->Unlock();
    TriangleCount = 2;
    // Marks that RestoreVideoResources must rewrite this quad after the buffer is recreated.
    NeedsRewrite = 1;
    ScreenRect = RECT{(LONG)x, (LONG)y, (LONG)(x + w), (LONG)(y + h)};
    DrawnRect = ScreenRect;
    return S_OK;
}

HRESULT Sprite::WriteTextPass(ScreenVertex* v, uint32_t& used, float x, float y, uint32_t colour, const char* text,
                              bool widenRect)
{
    if (!Font) return E_FAIL;
    const float cellW = (float)Font->CellWidth, cellH = (float)Font->CellHeight;
    // The glyph sheet is 512 pixels wide for font kinds 1 and 2 and 1024 otherwise, and 256 high.
    // Glyph sizes in pixels are their coordinate spans times these.
    const float sheetW = (float)(Font->Kind == 1 || Font->Kind == 2 ? 512 : 1024), sheetH = 256.f;
    Font->LayOutText(x, y, text, [&](float gx, float gy, const float* g) {
        // A glyph that would overflow the buffer is not written.
        if (used + 6 > VertexCapacity) return false;
        WriteQuad(v + used, gx - 0.5f, gy - 0.5f, (g[2] - g[0]) * sheetW, (g[3] - g[1]) * sheetH, colour, g[0], g[1],
                  g[2], g[3]);
        used += 6;
        TriangleCount += 2;
        // Only the main pass widens the rectangles. ScreenRect uses the full cell width, while
        // DrawnRect uses each glyph's advance.
        if (widenRect) {
            ScreenRect.left = std::min(ScreenRect.left, (LONG)gx);
            ScreenRect.right = std::max(ScreenRect.right, (LONG)(gx + cellW));
            ScreenRect.top = std::min(ScreenRect.top, (LONG)gy);
            ScreenRect.bottom = std::max(ScreenRect.bottom, (LONG)(gy + cellH));
            // The glyph's entry in the font's table tells its code, and so its advance.
            const int code = 32 + (int)((g - Font->Glyphs[0]) / 4);
            DrawnRect.left = std::min(DrawnRect.left, (LONG)gx);
            DrawnRect.right = std::max(DrawnRect.right, (LONG)(gx + (float)GetGlyphWidth(Font->Kind, code)));
            DrawnRect.top = std::min(DrawnRect.top, (LONG)gy);
            DrawnRect.bottom = std::max(DrawnRect.bottom, (LONG)(gy + cellH));
        }
        return true;
    });
    return S_OK;
}

HRESULT Sprite::SetText(float x, float y, const char* text)
{
    if (!Device || !VertexBuffer || !IsText || !Font) return E_FAIL;
    if (!text) text = "";
    X = x;
    Y = y;
    // Skips the self-copy when Text itself is passed, as RestoreVideoResources does.
    if (text != Text) std::snprintf(Text, sizeof(Text), "%s", text);
    DrawnWithShadow = 1;
    // The colours used are kept so a rewrite after a reset reproduces them.
    OwnTextColour = Font->TextColour;
    OwnShadowColour = Font->ShadowColour;
    ScreenRect = DrawnRect = RECT{6000, 8000, 0, 0};
    TriangleCount = 0;
    ScreenVertex* v = nullptr;
    if (FAILED(VertexBuffer->Lock(0, 0, reinterpret_cast<BYTE**>(&v), D3DLOCK_DISCARD)) || !v) return E_FAIL;
    uint32_t used = 0;
    // The shadow goes first so the text quads are drawn over it.
    WriteTextPass(v, used, x + Font->ShadowOffsetX, y + Font->ShadowOffsetY, Font->ShadowColour, Text, false);
    WriteTextPass(v, used, x, y, Font->TextColour, Text, true);
    VertexBuffer->Unlock();
    // Only when at least one glyph was written is the rectangle extended by the shadow offset.
    if (DrawnRect.left <= DrawnRect.right) {
        DrawnRect.right += (LONG)Font->ShadowOffsetX;
        DrawnRect.bottom += (LONG)Font->ShadowOffsetY;
    }
    NeedsRewrite = 1;
    return S_OK;
}

// Draws a single pass with no shadow; DrawnWithShadow is left as it was.
HRESULT Sprite::SetTextColoured(float x, float y, uint32_t colour, const char* text)
{
    if (!Device || !VertexBuffer || !IsText || !Font) return E_FAIL;
    if (!text) text = "";
    X = x;
    Y = y;
    if (text != Text) std::snprintf(Text, sizeof(Text), "%s", text);
    OwnTextColour = colour;
    ScreenRect = DrawnRect = RECT{6000, 8000, 0, 0};
    TriangleCount = 0;
    ScreenVertex* v = nullptr;
    if (FAILED(VertexBuffer->Lock(0, 0, reinterpret_cast<BYTE**>(&v), D3DLOCK_DISCARD)) || !v) return E_FAIL;
    uint32_t used = 0;
    WriteTextPass(v, used, x, y, colour, Text, true);
    VertexBuffer->Unlock();
    NeedsRewrite = 1;
    return S_OK;
}

HRESULT Sprite::SetTextDefaultColour(float x, float y, const char* text)
{
    // Without a font this returns 0 (S_OK) without drawing anything.
    if (!Font) return 0;
    return SetTextColoured(x, y, Font->TextColour, text);
}

int Sprite::ReloadTexture(IDirect3DDevice8* device, const char* file)
{
    // Only file-backed pictures reload; others return 0 without doing anything.
    if (FromMeshSlot || IsText || !device) return 0;
    if (file != PictureFile) std::snprintf(PictureFile, sizeof(PictureFile), "%s", file ? file : "");
    if (Texture) Texture->Release();
    Texture = nullptr;
    // Uses the same two-step load as Create.
    if (!file || LoadImageIntoSpriteTexture(*this, device, file) != 0) {
        TexInfo = TextureTargetInfo{};
        if (!file || FAILED(D3DXCreateTextureFromFileA(device, file, &Texture))) {
            Texture = nullptr;
            return 1;
        }
    }
    return 0;
}

HRESULT Sprite::Render()
{
    if (!Device) return E_FAIL;
    // A sprite with nothing written yet counts as drawn successfully.
    if (!VertexBuffer || TriangleCount == 0) return S_OK;
    BeginBatch();
    DrawInBatch();
    EndBatch();
    return S_OK;
}

void Sprite::BeginBatch()
{
    if (!Device) return;
    g_batchPrevious = nullptr;
    // GetTexture adds a reference, which EndBatch releases after putting the texture back.
    Device->GetTexture(0, &g_batchPrevious);
    // The caller's states are saved before the sprite states are applied.
    if (SavedBlock) Device->CaptureStateBlock(SavedBlock);
    if (SpriteBlock) Device->ApplyStateBlock(SpriteBlock);
    g_batchTexture = nullptr;
    g_batchTextureSet = false;
}

void Sprite::DrawInBatch()
{
    if (!Device || !VertexBuffer || TriangleCount == 0) return;
    IDirect3DTexture8* texture = CurrentTexture();
    // Within a batch, the texture is changed only when it differs from the previous sprite's.
    if (!g_batchTextureSet || texture != g_batchTexture) {
        Device->SetTexture(0, texture);
        g_batchTexture = texture;
        g_batchTextureSet = true;
    }
    Device->SetVertexShader(SCREEN_VERTEX_FVF);
    Device->SetStreamSource(0, VertexBuffer, sizeof(ScreenVertex));
    Device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, TriangleCount);
    CountDraw(TriangleCount);
}

void Sprite::EndBatch()
{
    if (!Device) return;
    // Restores the caller's states and texture; each BeginBatch needs exactly one EndBatch.
    if (SavedBlock) Device->ApplyStateBlock(SavedBlock);
    Device->SetTexture(0, g_batchPrevious);
    if (g_batchPrevious) g_batchPrevious->Release();
    g_batchPrevious = nullptr;
    g_batchTexture = nullptr;
    g_batchTextureSet = false;
}

HRESULT Sprite::RestoreVideoResources()
{
    if (!Device) return E_FAIL;
    if (VertexBuffer) VertexBuffer->Release();
    VertexBuffer = nullptr;
    const uint32_t vertices = IsText ? TEXT_VERTICES : PICTURE_VERTICES;
    // A DEFAULT-pool buffer does not survive a device reset, so this runs again afterwards; a
    // failure leaves the sprite undrawable.
    if (FAILED(Device->CreateVertexBuffer(vertices * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                          D3DPOOL_DEFAULT, &VertexBuffer))) {
        VertexBuffer = nullptr;
        VertexCapacity = 0;
        return E_FAIL;
    }
    VertexCapacity = vertices;
    // State blocks are device objects too and are recorded again with the buffer.
    RecordSpriteStateBlocks(Device, SavedBlock, SpriteBlock);
    // After a device reset the quads written before are gone: write them again so that a
    // windowed reset (which triggers no refresh of the sprites) leaves them drawable.
    if (NeedsRewrite) {
        if (!IsText) {
            SetPosition(X, Y);
        } else if (DrawnWithShadow && Font) {
            // In the colours it was written in, not in those the shared font has been given since.
            const uint32_t fontText = Font->TextColour, fontShadow = Font->ShadowColour;
            Font->TextColour = OwnTextColour;
            Font->ShadowColour = OwnShadowColour;
            SetText(X, Y, Text);
            Font->TextColour = fontText;
            Font->ShadowColour = fontShadow;
        } else {
            SetTextColoured(X, Y, OwnTextColour, Text);
        }
    }
    return S_OK;
}

void Sprite::ReleaseVideoObjects()
{
    if (VertexBuffer) VertexBuffer->Release();
    VertexBuffer = nullptr;
    VertexCapacity = 0;
    TriangleCount = 0;
    // The tokens are zeroed even when there is no device to delete them on.
    if (Device) DeleteSpriteStateBlocks(Device, SavedBlock, SpriteBlock);
    SavedBlock = SpriteBlock = 0;
}

void Sprite::DestroyDeviceObjects()
{
    if (Texture) Texture->Release();
    Texture = nullptr;
    // The texture is released, but the buffer and state blocks are left to ReleaseVideoObjects.
    Device = nullptr;
    NeedsRewrite = 0;
    AwaitingDevice = 0;
}

void Sprite::LeaveDevice()
{
    // Only a sprite that had a device waits for a new one in JoinDevice.
    const bool created = Device != nullptr;
    ReleaseVideoObjects();
    if (Texture) Texture->Release();
    Texture = nullptr;
    GlyphSheet = nullptr;
    Device = nullptr;
    if (created) AwaitingDevice = 1;
}

void Sprite::JoinDevice(IDirect3DDevice8* device)
{
    // Restores the device and the texture source only; the vertex buffer and state blocks come
    // back through RestoreVideoResources.
    if (!AwaitingDevice || !device) return;
    AwaitingDevice = 0;
    Device = device;
    if (IsText)
        GlyphSheet = Font ? Font->Texture : nullptr;
    else if (!FromMeshSlot && PictureFile[0] && ReloadTexture(device, PictureFile) != 0)
        DebugOutPair("Sprite Texture not read again", PictureFile);
}

void Sprite::Destroy()
{
    ReleaseVideoObjects();
    DestroyDeviceObjects();
}
