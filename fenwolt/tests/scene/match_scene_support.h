// A match-sized scene put together from the data set with the scene engine's parts alone: the
// pitch, 22 morph-animated players of the real player mesh, the ball and both goals, lit by the
// key light and shadowed. Used by the scene tests (a screenshot to check) and the scene
// benchmark (frames per second with and without animation and shadows).
#pragma once

#include "fenwolt/Game/Engine/EngineTables.h"
#include "fenwolt/Game/Engine/Lighting.h"
#include "fenwolt/Game/Engine/ShaderEffects.h"
#include "fenwolt/Game/Engine/Shadows.h"
#include "fenwolt/Game/Engine/VertexAnimation.h"
#include "platform/d3dx8/d3dx8.h"

#include <cmath>
#include <string>
#include <vector>

// Frame reads the meshes made by Load and the view and projection set by LookAt, so call Load (and
// check it returned empty) and then LookAt before the first Frame.
class MatchSceneRig {
public:
    // Slots 0 to 3 hold geometry and slots from 10 hold meshes made only to carry a texture; an
    // instance names one of each by its index into meshes_, so MESH_COUNT must exceed TEX_SHADOW.
    enum MeshSlot {
        PITCH = 0,
        PLAYER,
        BALL,
        GOAL,
        TEX_PITCH = 10,
        TEX_RED,
        TEX_YELLOW,
        TEX_KEEPER,
        TEX_BALL,
        TEX_GOAL,
        TEX_SHADOW
    };

    // meshes_ starts as MESH_COUNT null pointers, so a slot Load never filled is still safe to
    // delete in the destructor; the caps are read once for SetBlendMode and the shadow pass.
    explicit MatchSceneRig(IDirect3DDevice8* device) : device_(device), meshes_(MESH_COUNT, nullptr)
    {
        device_->GetDeviceCaps(&caps_);
    }
    // The shader, animation and shadow scratch released here are reached through calls with no rig
    // argument, so they are program-wide rather than per rig; the per-instance device buffers go
    // before the meshes are deleted.
    ~MatchSceneRig()
    {
        for (ModelInstance& m : instances_) m.ReleaseDeviceBuffers();
        ReleaseShaders(device_);
        FreeAllAnimations();
        FreeShadowScratch();
        for (XFileMesh* m : meshes_) delete m;
    }

    // Loads from the working directory (the data set). Empty on success, else what failed.
    std::string Load(int players)
    {
        const struct {
            int slot;
            const char* file;
        } meshes[] = {
            {PITCH, "xdata\\pitch.x"}, {PLAYER, "xdata\\player.x"}, {BALL, "xdata\\ball.x"}, {GOAL, "xdata\\goal.x"}};
        // Each mesh is stored before its creation is checked, so a failed load still leaves it
        // owned by meshes_ and freed by the destructor.
        for (auto& m : meshes) {
            meshes_[m.slot] = new XFileMesh(m.file);
            if (FAILED(meshes_[m.slot]->CreateWithTextParse(device_, m.file))) return m.file;
        }
        const struct {
            int slot;
            const char* file;
        } textures[] = {{TEX_PITCH, "textures\\pitch.jpg"},    {TEX_RED, "textures\\rplayer.tga"},
                        {TEX_YELLOW, "textures\\yplayer.tga"}, {TEX_KEEPER, "textures\\goaly.tga"},
                        {TEX_BALL, "textures\\ball.tga"},      {TEX_GOAL, "textures\\goal.tga"},
                        {TEX_SHADOW, "textures\\shade.tga"}};
        // A texture slot fails on a nonzero CreatePlaceholder result or on a missing first
        // texture, and the file name is returned as the error.
        for (auto& t : textures) {
            meshes_[t.slot] = new XFileMesh(t.file);
            if (meshes_[t.slot]->CreatePlaceholder(device_, t.file) != 0 || !meshes_[t.slot]->Texture0()) return t.file;
        }
        if (LoadShaders(device_) != 1) return "shaders";
        // The run animation goes into slot 0 against the player mesh; the players below read
        // AnimationStore[0] for their frame count.
        if (!LoadAnimationFileForMesh(device_, "xdata\\prun.anx", *meshes_[PLAYER], 0)) return "xdata\\prun.anx";
        // The program-wide shadow texture slot now points at the shade texture in meshes_, which
        // the shadow pass receives through its context.
        ShadowTextureMesh = TEX_SHADOW;

        Add(PITCH, TEX_PITCH, 59.525f, 0.f, 42.06f, 0.f, 1.f, false);
        // The two goals sit at opposite corners, (0, 0, 0) and (119.05, 0, 85.38); the far one is
        // turned by pi. The pitch and goals cast no shadow.
        for (int end = 0; end < 2; ++end)
            Add(GOAL, TEX_GOAL, end ? 119.05f : 0.f, 0.f, end ? 85.38f : 0.f, end ? 3.14159265f : 0.f, 1.f, false);
        // The first 11 are the home team and the rest use the away side, so p = 3 gives x = 10 +
        // 13.5 = 23.5 and p = 14 gives x = 108 - 13.5 = 94.5. Both get z = 20 + 45 * ((3 * 7) %
        // 11) / 10 = 65. Because 7 and 11 share no factor, the 11 z values of a team are all
        // different. Beyond 22 players the away positions repeat.
        for (int p = 0; p < players; ++p) {
            const bool home = p < 11;
            const int k = p % 11;
            const float x = home ? 10.f + 4.5f * k : 108.f - 4.5f * k;
            const float z = 20.f + 45.f * (float)((k * 7) % 11) / 10.f;
            // k == 0 is each team's first player, who gets the keeper texture.
            const int texture = k == 0 ? TEX_KEEPER : home ? TEX_RED : TEX_YELLOW;
            ModelInstance& m = Add(PLAYER, texture, x, 0.f, z, home ? 4.712389f : 1.570796f, 0.027f, true);
            ResetInstanceAnimations(m);
            m.AnimationSlot = 0;
            // Each player starts at his own point of the run.
            m.AnimCurrentFrame[0] = p % (int)AnimationStore[0].FrameCount;
            // With F frames, player p starts on frame p mod F, and the next frame wraps from F - 1
            // back to 0.
            m.AnimNextFrame[0] = (m.AnimCurrentFrame[0] + 1) % (int)AnimationStore[0].FrameCount;
        }
        Add(BALL, TEX_BALL, 59.47f, 0.11907f, 42.08f, 0.f, 0.027f, true);
        return {};
    }

    // The returned reference is valid only until the next Add, because emplace_back may reallocate
    // instances_. The world matrix is rotation, then scale, then translation, using row vectors.
    // world_ only holds the most recent instance's matrix.
    ModelInstance& Add(int mesh, int texture, float x, float y, float z, float ry, float scale, bool shadow)
    {
        instances_.emplace_back();
        ModelInstance& m = instances_.back();
        m.InUse = 1;
        m.Visible = 1;
        m.InScene = 1;
        m.MeshIndex = mesh;
        m.TextureMeshIndex = texture;
        m.RenderKind = 1;
        m.Position = D3DVECTOR{x, y, z};
        m.Rotation = D3DVECTOR{0.f, ry, 0.f};
        m.Scale = D3DVECTOR{scale, scale, scale};
        m.ShadowScale = scale;
        m.CastsShadow = shadow;
        // Every shadow caster starts marked, so its flattened shadow is built on the first pass.
        m.ShadowDirty = shadow;
        D3DXMATRIX r, s, t, rs;
        D3DXMatrixRotationY(&r, ry);
        D3DXMatrixScaling(&s, scale, scale, scale);
        D3DXMatrixTranslation(&t, x, y, z);
        D3DXMatrixMultiply(&rs, &r, &s);
        D3DXMatrixMultiply(&world_, &rs, &t);
        m.WorldMatrix = world_;
        m.MatrixValid = 1;
        return m;
    }

    void LookAt(D3DVECTOR eyePoint, D3DVECTOR target)
    {
        eye_ = eyePoint;
        D3DXVECTOR3 eye(eyePoint.x, eyePoint.y, eyePoint.z), at(target.x, target.y, target.z), up(0.f, 1.f, 0.f);
        D3DXMatrixLookAtLH(&view_, &eye, &at, &up);
        // The projection is fixed at a vertical field of 0.75 radians, a 4:3 aspect, near 1 and
        // far 2000. The eye is kept because its height sets the shadow plane.
        D3DXMatrixPerspectiveFovLH(&projection_, 0.75f, 800.f / 600.f, 1.f, 2000.f);
    }

    // One frame: advance the clocks by dt (when animating), draw everything, present.
    void Frame(float dt, bool animate, bool shadows)
    {
        if (animate) {
            // Animation is stepped before anything is drawn, so both the shader path and the
            // rebuilt shadows use the new frame.
            StepInstanceAnimations(instances_.data(), (int)instances_.size(), dt);
            // Moving players have moving shadows: the match marks them, and so does this scene.
            for (ModelInstance& m : instances_)
                if (m.RenderKind == RENDER_KIND_MORPH) m.ShadowDirty = 1;
        }
        // The shadow pass adds to these same counters through pointers, so they count the whole
        // frame.
        drawCalls = triangles = 0;
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF6080A0, 1.0f, 0);
        device_->BeginScene();
        InitLights(device_);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device_->SetTransform(D3DTS_VIEW, &view_);
        device_->SetTransform(D3DTS_PROJECTION, &projection_);
        SetBlendMode(device_, caps_, BLEND_OPAQUE);
        for (ModelInstance& m : instances_) {
            XFileMesh* mesh = meshes_[m.MeshIndex];
            if (mesh->Materials && mesh->MaterialCount > 0) device_->SetMaterial(&mesh->Materials[0]);
            device_->SetTexture(0, meshes_[m.TextureMeshIndex]->Texture0());
            device_->SetTransform(D3DTS_WORLD, &m.WorldMatrix);
            // Morph instances take the shader path only while animating. With animate false, every
            // instance is drawn from its static buffers as one draw call of index count / 3
            // triangles.
            if (m.RenderKind == RENDER_KIND_MORPH && animate) {
                RenderShaderModel(device_, m, mesh, view_, projection_, drawCalls, triangles);
            } else {
                device_->SetVertexShader(MODEL_VERTEX_FVF);
                device_->SetStreamSource(0, mesh->VertexBuffer, sizeof(ModelVertex));
                device_->SetIndices(mesh->IndexBuffer, 0);
                device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, (UINT)mesh->VertexCount, 0,
                                              (UINT)mesh->IndexCount / 3);
                ++drawCalls;
                triangles += mesh->IndexCount / 3;
            }
        }
        // shadowsDrawn is only updated when shadows are drawn; otherwise it keeps the previous
        // frame's count.
        if (shadows) {
            ShadowPassContext c;
            c.Device = device_;
            c.Caps = &caps_;
            c.Instances = instances_.data();
            c.InstanceCount = (int)instances_.size();
            c.Meshes = meshes_.data();
            c.CameraEyeHeight = eye_.y;
            c.DrawCalls = &drawCalls;
            c.Triangles = &triangles;
            shadowsDrawn = DrawInstanceShadows(c);
        }
        // The shadow pass leaves alpha blending set, so blending is put back to opaque before the
        // scene ends.
        SetBlendMode(device_, caps_, BLEND_OPAQUE);
        device_->EndScene();
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }

    std::vector<ModelInstance>& Instances() { return instances_; }
    XFileMesh* Mesh(int slot) { return meshes_[slot]; }

    int32_t drawCalls = 0, triangles = 0;
    int shadowsDrawn = 0;

private:
    IDirect3DDevice8* device_;
    D3DCAPS8 caps_{};
    std::vector<XFileMesh*> meshes_;
    std::vector<ModelInstance> instances_;
    D3DXMATRIX view_, projection_, world_;
    D3DVECTOR eye_{0.f, 0.f, 0.f};
};
