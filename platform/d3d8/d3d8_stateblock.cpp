// State blocks: a recorded or typed set of device states that can be applied and refreshed.
#include "platform/d3d8/d3d8_internal.h"

namespace {
// Direct3D 8's pixel states and vertex states, as CreateStateBlock groups them.
const D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE,
    D3DRS_FILLMODE,
    D3DRS_SHADEMODE,
    D3DRS_LINEPATTERN,
    D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_ZFUNC,
    D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_EDGEANTIALIAS,
    D3DRS_ZBIAS,
    D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL,
    D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS,
    D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,
    D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK,
    D3DRS_TEXTUREFACTOR,
    D3DRS_WRAP0,
    D3DRS_WRAP1,
    D3DRS_WRAP2,
    D3DRS_WRAP3,
    D3DRS_WRAP4,
    D3DRS_WRAP5,
    D3DRS_WRAP6,
    D3DRS_WRAP7,
    D3DRS_COLORWRITEENABLE,
    D3DRS_BLENDOP,
};
// Vertex-group render states; D3DRS_SHADEMODE and the three fog range states also appear in the
// pixel list, so a D3DSBT_ALL-like mix of both lists simply writes the same map key twice.
const D3DRENDERSTATETYPE kVertexRenderStates[] = {
    D3DRS_SHADEMODE,
    D3DRS_SPECULARENABLE,
    D3DRS_CULLMODE,
    D3DRS_FOGENABLE,
    D3DRS_FOGVERTEXMODE,
    D3DRS_FOGTABLEMODE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_RANGEFOGENABLE,
    D3DRS_AMBIENT,
    D3DRS_COLORVERTEX,
    D3DRS_LIGHTING,
    D3DRS_NORMALIZENORMALS,
    D3DRS_LOCALVIEWER,
    D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_VERTEXBLEND,
    D3DRS_CLIPPLANEENABLE,
    D3DRS_SOFTWAREVERTEXPROCESSING,
    D3DRS_POINTSIZE,
    D3DRS_POINTSIZE_MIN,
    D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE,
    D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B,
    D3DRS_POINTSCALE_C,
    D3DRS_MULTISAMPLEANTIALIAS,
    D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE,
    D3DRS_PATCHSEGMENTS,
    D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE,
    D3DRS_TWEENFACTOR,
};
// Only these two stage states belong to the vertex group; the pixel branch of CreateStateBlock
// takes every other stage state index and skips exactly these two.
const D3DTEXTURESTAGESTATETYPE kVertexStageStates[] = {D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS};
}  // namespace

// A non-null recording_ is the "recording" flag: only one block can be recorded at a time, and
// while it exists CreateStateBlock, ApplyStateBlock and CaptureStateBlock all refuse.
HRESULT Direct3DDevice8Impl::BeginStateBlock()
{
    if (recording_) return D3D8Fail(D3DERR_INVALIDCALL, "BeginStateBlock", "already recording");
    recording_ = std::make_unique<StateBlock>();
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::EndStateBlock(DWORD* token)
{
    // The null-token check comes first, so a bad pointer fails without ending the recording, which
    // stays active.
    if (!token) return D3D8Fail(D3DERR_INVALIDCALL, "EndStateBlock", "null");
    if (!recording_) return D3D8Fail(D3DERR_INVALIDCALL, "EndStateBlock", "not recording");
    *token = nextStateBlock_++;
    // The recorded contents move into the map under the new token; the emptied holder is then
    // released so recording_ reads as "not recording" again.
    stateBlocks_[*token] = std::move(*recording_);
    recording_.reset();
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token)
{
    // The range test relies on the three block types being the contiguous values 1 to 3.
    if (!token || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE)
        return D3D8Fail(D3DERR_INVALIDCALL, "CreateStateBlock", "bad type or null");
    if (recording_) return D3D8Fail(D3DERR_INVALIDCALL, "CreateStateBlock", "while recording");
    StateBlock block;
    bool pixel = type == D3DSBT_ALL || type == D3DSBT_PIXELSTATE;
    bool vertex = type == D3DSBT_ALL || type == D3DSBT_VERTEXSTATE;
    // A block's map keys and engaged optionals decide what it captures and applies; here every
    // slot gets a placeholder value, and CaptureInto at the end replaces each with the device's
    // current value.
    if (type == D3DSBT_ALL) {
        for (DWORD s = 0; s < D3DRS_MAX_INDEX; ++s) block.renderStates[s] = 0;
        for (DWORD st = 0; st < D3D8_MAX_TEXTURE_STAGES; ++st)
            for (DWORD t = 1; t < D3DTSS_MAX_INDEX; ++t) block.stageStates[{st, t}] = 0;
        for (DWORD st = 0; st < D3D8_MAX_TEXTURE_STAGES; ++st) block.textures[st] = nullptr;
        // Only transforms the device currently holds become keys, so a transform never set before
        // creation is not part of the block.
        for (auto& t : transforms_) block.transforms[t.first] = t.second;
        block.viewport = viewport_;
        block.material = material_;
        for (UINT i = 0; i < (UINT)kMaxStreams; ++i) block.streams[i] = StreamBinding{};
        // Setting the pair engages the optional so CaptureInto and ApplyBlock include the index
        // buffer and base vertex index.
        block.indices = std::make_pair(indices_, baseVertexIndex_);
    } else {
        if (pixel) {
            for (auto s : kPixelRenderStates) block.renderStates[s] = 0;
            // Pixel stage states are every stage index except the two vertex-group ones.
            for (DWORD st = 0; st < D3D8_MAX_TEXTURE_STAGES; ++st)
                for (DWORD t = 1; t < D3DTSS_MAX_INDEX; ++t)
                    if (t != D3DTSS_TEXCOORDINDEX && t != D3DTSS_TEXTURETRANSFORMFLAGS) block.stageStates[{st, t}] = 0;
        }
        if (vertex) {
            for (auto s : kVertexRenderStates) block.renderStates[s] = 0;
            for (DWORD st = 0; st < D3D8_MAX_TEXTURE_STAGES; ++st)
                for (auto t : kVertexStageStates) block.stageStates[{st, (DWORD)t}] = 0;
        }
    }
    // Runs for D3DSBT_ALL and D3DSBT_VERTEXSTATE: every currently defined light is included, with
    // a FALSE enable that CaptureInto overwrites from enabledLights_.
    if (vertex) {
        for (auto& l : lights_) {
            block.lights[l.first] = l.second;
            block.lightEnables[l.first] = FALSE;
        }
        block.vertexShader = vertexShader_;
    }
    // Fills every placeholder seeded above with the current device state, so the new block starts
    // as a snapshot.
    CaptureInto(block);
    *token = nextStateBlock_++;
    stateBlocks_[*token] = std::move(block);
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::ApplyStateBlock(DWORD token)
{
    auto it = stateBlocks_.find(token);
    // Applying during recording is refused, as is an unknown token.
    if (it == stateBlocks_.end() || recording_)
        return D3D8Fail(D3DERR_INVALIDCALL, "ApplyStateBlock", "unknown block or recording");
    ApplyBlock(it->second);
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::CaptureStateBlock(DWORD token)
{
    auto it = stateBlocks_.find(token);
    if (it == stateBlocks_.end() || recording_)
        return D3D8Fail(D3DERR_INVALIDCALL, "CaptureStateBlock", "unknown block or recording");
    CaptureInto(it->second);
    return D3D_OK;
}

HRESULT Direct3DDevice8Impl::DeleteStateBlock(DWORD token)
{
    // erase returns the number of removed entries, so zero means the token was unknown.
    if (!stateBlocks_.erase(token)) return D3D8Fail(D3DERR_INVALIDCALL, "DeleteStateBlock", "unknown block");
    return D3D_OK;
}

// Refreshes only the entries the block already holds and never adds keys; a light the device no
// longer defines keeps its old stored value.
void Direct3DDevice8Impl::CaptureInto(StateBlock& b)
{
    for (auto& rs : b.renderStates) rs.second = renderStates_[rs.first];
    // Stage-state keys are (stage, state) pairs used as two indices into stageStates_.
    for (auto& ts : b.stageStates) ts.second = stageStates_[ts.first.first][ts.first.second];
    for (auto& t : b.textures) t.second = textures_[t.first];
    for (auto& t : b.transforms) GetTransform((D3DTRANSFORMSTATETYPE)t.first, &t.second);
    // Assigning into an engaged optional keeps it engaged; a disengaged one stays out of the
    // block.
    if (b.viewport) b.viewport = viewport_;
    if (b.material) b.material = material_;
    for (auto& l : b.lights) {
        auto it = lights_.find(l.first);
        if (it != lights_.end()) l.second = it->second;
    }
    // An enable is TRUE exactly when the light index is in enabledLights_.
    for (auto& e : b.lightEnables) e.second = enabledLights_.count(e.first) ? TRUE : FALSE;
    if (b.vertexShader) b.vertexShader = vertexShader_;
    for (auto& s : b.streams) s.second = streams_[s.first];
    if (b.indices) b.indices = std::make_pair(indices_, baseVertexIndex_);
}

// Replays the block through the device's own setters in a fixed order; lights are defined before
// their enables, so LightEnable sees the stored light description.
void Direct3DDevice8Impl::ApplyBlock(const StateBlock& b)
{
    for (auto& rs : b.renderStates) SetRenderState((D3DRENDERSTATETYPE)rs.first, rs.second);
    for (auto& ts : b.stageStates)
        SetTextureStageState(ts.first.first, (D3DTEXTURESTAGESTATETYPE)ts.first.second, ts.second);
    for (auto& t : b.textures) SetTexture(t.first, t.second);
    for (auto& t : b.transforms) SetTransform((D3DTRANSFORMSTATETYPE)t.first, &t.second);
    if (b.viewport) SetViewport(&*b.viewport);
    if (b.material) SetMaterial(&*b.material);
    for (auto& l : b.lights) SetLight(l.first, &l.second);
    for (auto& e : b.lightEnables) LightEnable(e.first, e.second);
    if (b.vertexShader) SetVertexShader(*b.vertexShader);
    for (auto& s : b.streams) SetStreamSource(s.first, s.second.buffer, s.second.stride);
    if (b.indices) SetIndices(b.indices->first, b.indices->second);
}

// Clears every reference to a resource being released from all stored blocks and the one being
// recorded, so a later ApplyBlock cannot bind it.
void Direct3DDevice8Impl::ForgetInStateBlocks(ResourceBase* r)
{
    auto forget = [r](StateBlock& b) {
        for (auto& t : b.textures)
            if (t.second && static_cast<const void*>(t.second) == r->TextureInterface()) t.second = nullptr;
        for (auto& s : b.streams)
            if (s.second.buffer == r) s.second = StreamBinding{};
        // Only the buffer is cleared; the stored base vertex index is kept.
        if (b.indices && b.indices->first == r) b.indices->first = nullptr;
    };
    for (auto& b : stateBlocks_) forget(b.second);
    if (recording_) forget(*recording_);
}
