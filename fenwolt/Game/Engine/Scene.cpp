/*
 * Decides each frame which model instances to draw, then draws them. RenderEngineFrame clears the
 * target and stores the projection and view in TheApp.SceneMatrices[2] and [1]. Inside
 * BeginScene/EndScene it calls DrawScene, which takes frustum planes from those matrices, culls
 * instances into VisibleList and DrawList, drops those that give way to the eye, and draws the
 * list and then the shadows. VisibleList is kept between frames and rebuilt only when the eye or
 * target changes; in between, only instances marked Moved are tested and added. DrawRenderList
 * keeps the bound texture and blend mode in file state so each is set only when it changes.
 */
#include "fenwolt/Game/Engine/Scene.h"

#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Engine/Instances.h"
#include "fenwolt/Game/Engine/Lighting.h"
#include "fenwolt/Game/Engine/ShaderEffects.h"
#include "fenwolt/Game/Engine/Shadows.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "platform/d3dx8/d3dx8math.h"

#include <cmath>
#include <cstring>

// View times projection for the current frame; FrustumPlanes are taken from it, and each
// ComputeFrustum rewrites both.
D3DMATRIX ViewProjectionMatrix{};
FrustumPlane FrustumPlanes[6]{};
// Instances found visible since the last rebuild, in the order found; kept across frames while the
// camera stands still and emptied only by a rebuild.
int32_t VisibleList[INSTANCE_COUNT];
int32_t VisibleCount = 0;
// This frame's instances to draw, refilled from zero by each DrawScene; each entry's DrawListFlags
// starts at 1 and is set to 0 when the entry is to be skipped.
int32_t DrawList[INSTANCE_COUNT];
uint8_t DrawListFlags[INSTANCE_COUNT];
int32_t DrawCount = 0;
// The eye and target of the last rebuild. LastSortTarget starts at a fixed point, and
// ForceSceneRebuild resets it there; only a camera target exactly equal to that point escapes the
// rebuild it causes.
D3DVECTOR PreviousEye{0, 0, 0}, LastSortTarget{-5789.17f, 789.19f, -17789.17f};
bool CameraMoved = false;
// Upper bound on the slots scanned for moved instances between rebuilds; a rebuild scans every
// slot.
int32_t InstanceLimit = INSTANCE_COUNT;
float EyeClearance = 0.f;
float MarkFullSizeDistance = 0.f;

namespace {
constexpr float PI = 3.14159265358979f;
// Which slots the visible list holds now (so that each is listed once).
bool g_inVisibleList[INSTANCE_COUNT];
// Mesh index whose texture is bound to stage 0 during DrawRenderList; the texture is set only when
// the wanted index differs.
int32_t g_currentMesh = -1;
int32_t g_currentBlend = 0;

bool Same(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

float DistanceToEye(const ModelInstance& m)
{
    float dx = m.Position.x - CameraEye.x, dy = m.Position.y - CameraEye.y, dz = m.Position.z - CameraEye.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Billboards are limited to 500 units whatever DrawDistance is.
bool WithinDrawDistance(const ModelInstance& m) { return DistanceToEye(m) <= (m.Billboard ? 500.f : DrawDistance); }

void FaceEye(ModelInstance& m)
{
    const float dx = m.Position.x - CameraEye.x, dz = m.Position.z - CameraEye.z;
    // The eye straight above or below leaves the rotation and matrix as they were.
    if (dx == 0.f && dz == 0.f) return;
    m.Rotation.x = 0.f;
    m.Rotation.z = 0.f;
    // atan spans only half a turn, so the sign of dx picks the half: dx 1, dz 0 gives π/2 and dx
    // -1, dz 0 gives -π/2. dx 0 with dz nonzero makes dz/dx infinite, and atan gives ±π/2.
    m.Rotation.y = dx <= 0.f ? -std::atan(dz / dx) - PI / 2.f : -std::atan(dz / dx) + PI / 2.f;
    // The caller recomputes the world matrix with the new yaw.
    m.MatrixValid = 0;
}

void AppendVisible(int index)
{
    // A repeat or a full list is ignored, so no slot is listed twice.
    if (g_inVisibleList[index] || VisibleCount >= INSTANCE_COUNT) return;
    VisibleList[VisibleCount++] = index;
    g_inVisibleList[index] = true;
}

// Leaves out of this frame's list the instances that give way to the eye. Every frame, since
// they move while the camera stands still and the camera moves past them while they stand.
void ClearTheEyesWay()
{
    // With EyeClearance 0 or NaN nothing gives way, so the scan is skipped.
    if (!(EyeClearance > 0.f)) return;
    for (int k = 0; k < DrawCount; ++k) {
        const ModelInstance* m = InstanceAt(DrawList[k]);
        // Only the flag is cleared: the entry stays in DrawList and DrawRenderList passes over it.
        if (m && GivesWayToEye(*m, CameraEye, CameraTarget)) DrawListFlags[k] = 0;
    }
}

void SetBlend(int mode)
{
    SetBlendMode(TheApp.Device, TheApp.DeviceCaps, mode);
    // g_currentBlend is what DrawRenderList compares against, so the same mode is not set twice.
    g_currentBlend = mode;
}
}  // namespace

bool GivesWayToEye(const ModelInstance& m, const D3DVECTOR& eye, const D3DVECTOR& target)
{
    // The world matrix must be current, since the drawn box is taken through it.
    if (!(m.Flags & INSTANCE_FLAG_GIVES_WAY_TO_EYE) || !(EyeClearance > 0.f) || !m.MatrixValid) return false;
    // Its box as drawn: the mesh's box through the world matrix, as a sphere about its middle.
    D3DXVECTOR3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    // Bits 0, 1 and 2 of c choose max or min for x, y and z, giving each of the eight corners
    // once.
    for (int c = 0; c < 8; ++c) {
        const D3DXVECTOR3 corner{c & 1 ? m.UnscaledBoxMax.x : m.UnscaledBoxMin.x,
                                 c & 2 ? m.UnscaledBoxMax.y : m.UnscaledBoxMin.y,
                                 c & 4 ? m.UnscaledBoxMax.z : m.UnscaledBoxMin.z};
        D3DXVECTOR3 w;
        D3DXVec3TransformCoord(&w, &corner, reinterpret_cast<const D3DXMATRIX*>(&m.WorldMatrix));
        D3DXVec3Minimize(&lo, &lo, &w);
        D3DXVec3Maximize(&hi, &hi, &w);
    }
    const D3DXVECTOR3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    // The radius is half the world box's diagonal: half extents (1, 2, 2) give 3.
    const float radius = D3DXVec3Length(&half);
    // Standing over the point looked at, it is what the eye looks at (or carries it).
    const float reach = std::fmax(half.x, half.z);
    // The box is grown on x and z by its larger horizontal half extent. Half extents 2 in x and 3
    // in z give reach 3, so a target within 5 of the centre in x and 6 in z keeps it drawn.
    if (std::fabs(target.x - centre.x) <= half.x + reach && std::fabs(target.z - centre.z) <= half.z + reach)
        return false;
    D3DXVECTOR3 view{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float far = D3DXVec3Length(&view);
    // With the eye on the target there is no view direction, and nothing gives way.
    if (!(far > 0.f)) return false;
    view /= far;
    const D3DXVECTOR3 toCentre{centre.x - eye.x, centre.y - eye.y, centre.z - eye.z};
    // depth is how far the centre lies along the unit view direction.
    const float depth = D3DXVec3Dot(&toCentre, &view);
    // The sphere's far side must lie ahead of the eye and short of the target, and its near
    // surface within EyeClearance. Far 100, depth 10, radius 3 and centre distance 10 give 13 > 0,
    // 13 < 100 and 7, so with EyeClearance 8 it gives way.
    return depth + radius > 0.f && depth + radius < far && D3DXVec3Length(&toCentre) - radius < EyeClearance;
}

float MarkScaleNearEye(const ModelInstance& m, const D3DVECTOR& eye)
{
    if (!(m.Flags & INSTANCE_FLAG_NO_LARGER_NEAR_EYE) || !(MarkFullSizeDistance > 0.f)) return 1.f;
    // A mark's size on the screen grows as its distance shrinks, without bound: under a low eye
    // the dots at its feet would be drawn many times the size of those it looks at.
    const float dx = m.Position.x - eye.x, dy = m.Position.y - eye.y, dz = m.Position.z - eye.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(distance < MarkFullSizeDistance)) return 1.f;
    // With MarkFullSizeDistance 50, a mark 20 away is drawn at 0.4; at distance 0 the scale is 0.
    return distance / MarkFullSizeDistance;
}

void ExtractFrustumPlanes(FrustumPlane* planes, const D3DMATRIX& m, bool normalise)
{
    // The matrix's columns: with D3D's row vector times matrix, clip x, y, z and w are the point's
    // dot products with c1, c2, c3 and c4.
    const float c1[4] = {m._11, m._21, m._31, m._41};
    const float c2[4] = {m._12, m._22, m._32, m._42};
    const float c3[4] = {m._13, m._23, m._33, m._43};
    const float c4[4] = {m._14, m._24, m._34, m._44};
    auto make = [](const float* a, const float* b, float sign) {
        return FrustumPlane{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
    };
    // Inside means w+x, w-x, w-y, w+y, z and w-z are each at least 0, in the header's order. Near
    // is z alone because D3D clip depth runs from 0 to w.
    planes[0] = make(c4, c1, 1.f);
    planes[1] = make(c4, c1, -1.f);
    planes[2] = make(c4, c2, -1.f);
    planes[3] = make(c4, c2, 1.f);
    planes[4] = FrustumPlane{c3[0], c3[1], c3[2], c3[3]};
    planes[5] = make(c4, c3, -1.f);
    // Once normalised, a plane's value at a point is its distance in world units, which
    // CullInstanceAgainstFrustum compares with a radius.
    if (!normalise) return;
    for (int i = 0; i < 6; ++i) {
        FrustumPlane& p = planes[i];
        float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        if (length > 0.f) {
            p.a /= length;
            p.b /= length;
            p.c /= length;
            p.d /= length;
        }
    }
}

void ComputeFrustum()
{
    // Reads the view and projection RenderEngineFrame stored this frame, so it must run after they
    // are built.
    MatrixMultiply(ViewProjectionMatrix, TheApp.SceneMatrices[1], TheApp.SceneMatrices[2]);
    ExtractFrustumPlanes(FrustumPlanes, ViewProjectionMatrix, true);
}

void CullInstanceAgainstFrustum(int index)
{
    ModelInstance* m = InstanceAt(index);
    // A missing or unused slot keeps its Visible as it was.
    if (!m || !m->InUse) return;
    if (m->NeverCull) {
        m->Visible = 1;
        return;
    }
    // Cleared first so that the early return below leaves it invisible.
    m->Visible = 0;
    // The bounding radius is already scaled; twice of it is the margin.
    const float margin = 2.f * m->BoundingRadius;
    for (const FrustumPlane& p : FrustumPlanes) {
        float d = p.a * m->Position.x + p.b * m->Position.y + p.c * m->Position.z + p.d;
        // Culled only when the centre lies beyond a plane by more than the margin: radius 5 culls
        // it beyond 10 outside.
        if (d + margin < 0.f) return;
    }
    m->Visible = 1;
}

void AddToDrawList(int index)
{
    // A full list drops the instance without notice.
    if (DrawCount >= INSTANCE_COUNT) return;
    DrawList[DrawCount] = index;
    DrawListFlags[DrawCount] = 1;
    ++DrawCount;
}

void ForceSceneRebuild() { LastSortTarget = D3DVECTOR{-5789.17f, 789.19f, -17789.17f}; }

int DrawScene()
{
    // Nothing is reset while the screen is not ready, so the last frame's lists stay.
    if (!ScreenReady || !TheAppConstructed()) return 1;
    DrawCount = 0;
    // An exact comparison: any change of eye or target, however small, rebuilds.
    CameraMoved = !Same(CameraTarget, LastSortTarget) || !Same(CameraEye, PreviousEye);
    ComputeFrustum();
    if (CameraMoved) {
        PreviousEye = CameraEye;
        LastSortTarget = CameraTarget;
        VisibleCount = 0;
        // Every slot leaves the visible list, so AppendVisible can list each one again.
        std::memset(g_inVisibleList, 0, sizeof(g_inVisibleList));
        for (int i = 0; i < INSTANCE_COUNT; ++i) {
            ModelInstance& m = TheApp.InstanceTable[i];
            if (!m.InUse || !m.InScene) continue;
            CullInstanceAgainstFrustum(i);
            // The move is accounted for by this rebuild whatever its outcome.
            m.Moved = 0;
            if (m.Visible) {
                if (WithinDrawDistance(m)) {
                    AppendVisible(i);
                    if (m.Billboard) FaceEye(m);
                    // FaceEye may have cleared the matrix, and it must be current before drawing.
                    if (!m.MatrixValid) ComputeInstanceWorldMatrix(i, false);
                    AddToDrawList(i);
                } else {
                    m.Visible = 0;
                }
            }
            // Every in-scene instance, drawn or not, leaves the rebuild with a current world
            // matrix.
            if (!m.MatrixValid) ComputeInstanceWorldMatrix(i, false);
        }
    } else {
        const int limit = InstanceLimit < INSTANCE_COUNT ? InstanceLimit : INSTANCE_COUNT;
        // Between rebuilds, only moved instances not yet listed are culled and appended. A listed
        // one that moved is neither culled again nor dropped; only its Moved is cleared.
        for (int i = 0; i < limit; ++i) {
            ModelInstance& m = TheApp.InstanceTable[i];
            if (!m.InUse || !m.InScene || !m.Moved) continue;
            if (!g_inVisibleList[i]) {
                CullInstanceAgainstFrustum(i);
                if (m.Visible && !WithinDrawDistance(m)) m.Visible = 0;
                if (m.Visible) AppendVisible(i);
            }
            m.Moved = 0;
        }
        // The draw list is taken from the whole visible list every frame, in listing order.
        for (int k = 0; k < VisibleCount; ++k) {
            const int i = VisibleList[k];
            ModelInstance& m = TheApp.InstanceTable[i];
            // A freed or hidden instance stays listed until the next rebuild but is not drawn.
            if (!m.InUse || !m.InScene) continue;
            if (!m.MatrixValid) ComputeInstanceWorldMatrix(i, false);
            // Visible may have been cleared since listing; such an entry stays in VisibleList but
            // is not drawn.
            if (m.Visible) AddToDrawList(i);
        }
    }
    // Runs after both paths have filled the draw list and before anything is drawn.
    ClearTheEyesWay();
    DrawRenderList();
    // Shadows come after the models and set their own texture and blend.
    DrawInstanceShadows();
    TheApp.SetSceneViewport(0);
    return 0;
}

void DrawRenderList()
{
    IDirect3DDevice8* device = TheApp.Device;
    if (!device) return;
    g_currentMesh = -1;
    // Each pass starts opaque and with the texture index reset.
    SetBlend(BLEND_OPAQUE);
    for (int k = 0; k < DrawCount; ++k) {
        if (!DrawListFlags[k]) continue;
        ModelInstance* m = InstanceAt(DrawList[k]);
        if (!m || !m->InUse) continue;
        if (m->MeshIndex < 0 || m->MeshIndex >= MESH_COUNT || !TheApp.MeshTable[m->MeshIndex]) continue;
        XFileMesh* mesh = TheApp.MeshTable[m->MeshIndex];
        // The blend mode changes only when translucency differs from the last instance drawn.
        if (m->Translucent && g_currentBlend != BLEND_ALPHA) SetBlend(BLEND_ALPHA);
        if (!m->Translucent && g_currentBlend != BLEND_OPAQUE) SetBlend(BLEND_OPAQUE);
        // An instance without a texture is drawn untextured, not with the one before it.
        const bool hasTexture =
            m->TextureMeshIndex >= 0 && m->TextureMeshIndex < MESH_COUNT && TheApp.MeshTable[m->TextureMeshIndex];
        const int32_t wanted = hasTexture ? m->TextureMeshIndex : MESH_NONE;
        if (wanted != g_currentMesh) {
            device->SetTexture(0, hasTexture ? TheApp.MeshTable[wanted]->Texture0() : nullptr);
            g_currentMesh = wanted;
        }
        // A mark near the eye is drawn shrunk about its own origin (where it is placed) for this
        // frame only: its placement stays as it is.
        const float shrink = MarkScaleNearEye(*m, CameraEye);
        const D3DMATRIX placed = m->WorldMatrix;
        // Only the upper 3×3 (rotation and scale) is scaled, not the translation row, so the mark
        // shrinks about its origin; placed restores the matrix after the draw.
        if (shrink < 1.f)
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column) m->WorldMatrix.m[row][column] *= shrink;
        device->SetTransform(D3DTS_WORLD, &m->WorldMatrix);
        if (mesh->Materials && mesh->MaterialCount > 0) device->SetMaterial(&mesh->Materials[0]);
        m->LevelOfDetail = 0;
        DrawInstance(*m);
        m->WorldMatrix = placed;
    }
    // Stage 1 colour is switched off after the pass on devices with a second stage.
    if (TheApp.DeviceCaps.MaxTextureBlendStages > 1) device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

void DrawInstance(ModelInstance& m)
{
    IDirect3DDevice8* device = TheApp.Device;
    if (!device || m.MeshIndex < 0 || m.MeshIndex >= MESH_COUNT) return;
    XFileMesh* mesh = TheApp.MeshTable[m.MeshIndex];
    if (!mesh) return;
    // RenderKind 0 draws the mesh's first subset. Kind 1 draws its buffers through the
    // fixed-function pipeline unless VertexShaderLighting is on. Any other kind goes to
    // RenderShaderModel, which uses ShaderTable[RenderKind - 2].
    if (m.RenderKind == 0) {
        if (SUCCEEDED(mesh->DrawSubset0())) ++TheApp.DrawCallCount;
        return;
    }
    if (m.RenderKind == 1) {
        if (!mesh->VertexBuffer || !mesh->IndexBuffer) return;
        if (!VertexShaderLighting) {
            device->SetVertexShader(MODEL_VERTEX_FVF);
            device->SetStreamSource(0, mesh->VertexBuffer, sizeof(ModelVertex));
            device->SetIndices(mesh->IndexBuffer, 0);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, (UINT)mesh->VertexCount, 0, (UINT)mesh->IndexCount / 3);
            ++TheApp.DrawCallCount;
            TheApp.TriangleCount += mesh->IndexCount / 3;
        } else {
            // A copy with RenderKind 3 draws through shader slot 1, so the instance's own kind
            // stays 1.
            ModelInstance lit = m;
            lit.RenderKind = 3;
            RenderShaderModel(lit);
        }
        return;
    }
    RenderShaderModel(m);
}

void RenderEngineFrame()
{
    if (!TheAppConstructed() || !TheApp.Device) return;
    IDirect3DDevice8* device = TheApp.Device;
    // The counters restart each frame; DrawInstance, RenderShaderModel and the shadow pass add to
    // them.
    TheApp.DrawCallCount = 0;
    TheApp.TriangleCount = 0;
    TheApp.SetSceneViewport(0);
    // The target is cleared even when the screen is not ready and nothing else is drawn.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ClearColour, 1.f, 0);
    if (!ScreenReady) return;
    D3DXMATRIX projection, view;
    // Projection and view are rebuilt every frame and stored before DrawScene, whose frustum and
    // shader constants read them from SceneMatrices.
    D3DXMatrixPerspectiveFovLH(&projection, FieldOfView, ProjectionAspect, NearPlane, FarPlane);
    TheApp.SceneMatrices[2] = projection;
    device->SetTransform(D3DTS_PROJECTION, &TheApp.SceneMatrices[2]);
    D3DXVECTOR3 eye(CameraEye.x, CameraEye.y, CameraEye.z);
    D3DXVECTOR3 at(CameraTarget.x, CameraTarget.y, CameraTarget.z);
    D3DXVECTOR3 up(CameraUp.x, CameraUp.y, CameraUp.z);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    TheApp.SceneMatrices[1] = view;
    device->SetTransform(D3DTS_VIEW, &TheApp.SceneMatrices[1]);
    if (FAILED(device->BeginScene())) return;
    // The screen's render handler and the sprites are drawn even when the scene is hidden.
    if (SceneVisible) DrawScene();
    RunScreenRenderHandler();
    DrawVisibleSprites();
    device->EndScene();
}
