// The Direct3D 7 device the 2D game creates on its back buffer: it keeps the render and
// texture stage states it is given and answers the queries, and draws nothing.
#include <map>
#include <utility>

#include "platform/ddraw/ddraw_internal.h"

namespace ddraw_detail {

namespace {

// Holds a reference on its target surface for as long as it lives and records states in maps;
// nothing is ever rendered.
class Direct3DDevice : public RefCounted<IDirect3DDevice7> {
public:
    explicit Direct3DDevice(Surface* target) : target_(target) { target_->AddRef(); }
    ~Direct3DDevice() override { target_->Release(); }
    // The description is zeroed first, so every field not set here reads 0; textures range from 1
    // to 2048 on a side, with eight stages.
    HRESULT GetCaps(D3DDEVICEDESC7* desc) override
    {
        if (!desc) return DDERR_INVALIDPARAMS;
        *desc = {};
        desc->dwMinTextureWidth = desc->dwMinTextureHeight = 1;
        desc->dwMaxTextureWidth = desc->dwMaxTextureHeight = 2048;
        desc->wMaxTextureBlendStages = desc->wMaxSimultaneousTextures = 8;
        return DD_OK;
    }
    // Any state id is accepted; setting it again overwrites the earlier value.
    HRESULT SetRenderState(DWORD state, DWORD value) override
    {
        renderStates_[state] = value;
        return DD_OK;
    }
    // A state never set reads as 0 and still returns DD_OK.
    HRESULT GetRenderState(DWORD state, LPDWORD value) override
    {
        if (!value) return DDERR_INVALIDPARAMS;
        auto it = renderStates_.find(state);
        *value = it == renderStates_.end() ? 0 : it->second;
        return DD_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, DWORD type, DWORD value) override
    {
        // Stages 0 to 7 match the eight reported by GetCaps; the type is not checked.
        if (stage >= 8) return DDERR_INVALIDPARAMS;
        stageStates_[{stage, type}] = value;
        return DD_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, DWORD type, LPDWORD value) override
    {
        if (!value || stage >= 8) return DDERR_INVALIDPARAMS;
        auto it = stageStates_.find({stage, type});
        *value = it == stageStates_.end() ? 0 : it->second;
        return DD_OK;
    }
    // Offers 5-6-5, then 5-5-5, then 32-bit; D3DENUMRET_CANCEL stops the walk early, and the call
    // still returns DD_OK.
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override
    {
        if (!callback) return DDERR_INVALIDPARAMS;
        DDPIXELFORMAT formats[] = {MakeFormat(16, false), MakeFormat(16, true), MakeFormat(32, false)};
        for (DDPIXELFORMAT& f : formats)
            if (callback(&f, context) == D3DENUMRET_CANCEL) break;
        return DD_OK;
    }

private:
    Surface* target_;
    std::map<DWORD, DWORD> renderStates_;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates_;
};

class Direct3D : public RefCounted<IDirect3D7> {
public:
    // Checks run in this order: null arguments, an injected test failure, the device type, then
    // the surface's caps; *out is cleared first, so every failure after the null check leaves it
    // null.
    HRESULT CreateDevice(REFCLSID type, LPDIRECTDRAWSURFACE7 surface, LPDIRECT3DDEVICE7* out) override
    {
        if (!out || !surface) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        HRESULT injected;
        if (InjectedFailure("CreateDevice", injected)) return injected;
        if (type != IID_IDirect3DHALDevice) {
            PlatformTrace("ddraw: only the HAL device exists\n");
            return DDERR_INVALIDPARAMS;
        }
        // The surface is read as this module's Surface so that its caps_ bits can be checked.
        Surface* s = static_cast<Surface*>(surface);
        if (!(s->caps_ & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
        // A refused allocation is traced and returned as DDERR_OUTOFMEMORY, with *out left null.
        return OutOfMemoryUnless("CreateDevice", [&] {
            *out = new Direct3DDevice(s);
            return DD_OK;
        });
    }
};

}  // namespace

IDirect3D7* NewDirect3D() { return new Direct3D; }

}  // namespace ddraw_detail
