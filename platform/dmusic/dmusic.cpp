// DirectMusic over SDL audio and a SoundFont synthesiser: the identifiers, the class factory
// and the test controls. The objects live beside this file: segments (dmusic_segment.cpp),
// audio paths (dmusic_audio_path.cpp), the performance's interface (dmusic_performance.cpp),
// its mixing (dmusic_mixer.cpp) and the loader (dmusic_loader.cpp); dmusic_internal.h declares
// what they share.
//
// One performance mixes everything in one place (Render), called from the SDL audio callback
// or, with the manual clock, by a test. All playing state sits behind the performance's mutex;
// the audio thread never touches a COM object that could take the performance down with it:
// segment states keep only the segment content and their path's mixing state.
#include "platform/dmusic/dmusic.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dmusic/dmusic_internal.h"
#include "platform/dmusic/dmusic_testing.h"
#include "platform/win32/platform_internal.h"
#include "platform/win32/sound_notice.h"

#define DEFINE_DM_GUID(name, a, b, c, d0, d1, d2, d3, d4, d5, d6, d7)                                                  \
    const GUID name = {a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}}

DEFINE_DM_GUID(CLSID_DirectMusicLoader, 0x6f0e2a01, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
DEFINE_DM_GUID(CLSID_DirectMusicPerformance, 0x6f0e2a01, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x02);
DEFINE_DM_GUID(CLSID_DirectMusicSegment, 0x6f0e2a01, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03);
DEFINE_DM_GUID(IID_IDirectMusicLoader8, 0x6f0e2a02, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
DEFINE_DM_GUID(IID_IDirectMusicPerformance8, 0x6f0e2a02, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x02);
DEFINE_DM_GUID(IID_IDirectMusicSegment, 0x6f0e2a02, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03);
DEFINE_DM_GUID(IID_IDirectMusicSegment8, 0x6f0e2a02, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04);
DEFINE_DM_GUID(IID_IDirectMusicSegmentState, 0x6f0e2a02, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x05);
DEFINE_DM_GUID(IID_IDirectMusicSegmentState8, 0x6f0e2a02, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x06);
DEFINE_DM_GUID(IID_IDirectMusicAudioPath8, 0x6f0e2a02, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07);
DEFINE_DM_GUID(GUID_DirectMusicAllTypes, 0x6f0e2a03, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
DEFINE_DM_GUID(GUID_NOTIFICATION_SEGMENT, 0x6f0e2a03, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02);
DEFINE_DM_GUID(GUID_NOTIFICATION_PERFORMANCE, 0x6f0e2a03, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x03);
DEFINE_DM_GUID(GUID_StandardMIDIFile, 0x6f0e2a03, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04);
DEFINE_DM_GUID(GUID_DisableTempo, 0x6f0e2a03, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05);
DEFINE_DM_GUID(GUID_EnableTempo, 0x6f0e2a03, 0x4b1d, 0x4c11, 0x9a, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06);

namespace dmusic_detail {

namespace {

std::atomic<bool> gManualClock{false};
std::mutex gSoundFontMutex;
std::string gSoundFontPath = "/usr/share/sounds/sf2/default-GM.sf2";

}  // namespace

void Trace(const char* what, HRESULT hr, const std::string& detail)
{
    PlatformSoundTrace("dmusic", "%s failed (0x%08X)%s%s", what, unsigned(hr), detail.empty() ? "" : ": ",
                       detail.c_str());
}

bool ManualClockWanted() { return gManualClock.load(); }

std::string SoundFontPath()
{
    std::lock_guard<std::mutex> lock(gSoundFontMutex);
    return gSoundFontPath;
}

}  // namespace dmusic_detail

using namespace dmusic_detail;

namespace {

struct ClassRegistration {
    ClassRegistration()
    {
        PlatformRegisterComClass(CLSID_DirectMusicLoader, [](REFIID iid, void** out) {
            return DirectMusicCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, iid, out);
        });
        PlatformRegisterComClass(CLSID_DirectMusicPerformance, [](REFIID iid, void** out) {
            return DirectMusicCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, iid, out);
        });
    }
};
const ClassRegistration gRegistration;

}  // namespace

HRESULT DirectMusicCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return E_NOINTERFACE;  // no aggregation
    IUnknown* object = nullptr;
    HRESULT made = OutOfMemoryUnless("DirectMusicCreateInstance", [&] {
        if (clsid == CLSID_DirectMusicLoader)
            object = NewLoader();
        else if (clsid == CLSID_DirectMusicPerformance)
            object = static_cast<IDirectMusicPerformance8*>(new PerformanceImpl);
        return S_OK;
    });
    if (FAILED(made)) return made;
    if (!object) {
        Trace("DirectMusicCreateInstance", E_NOINTERFACE, "unknown class");
        return E_NOINTERFACE;
    }
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

namespace dmusic_testing {

void UseManualClock(bool manual) { gManualClock = manual; }

std::vector<float> Render(IDirectMusicPerformance8* performance, size_t frames)
{
    std::vector<float> out(frames * 2);
    auto* p = dynamic_cast<PerformanceImpl*>(performance);
    if (!p || !p->Manual()) {
        Trace("dmusic_testing::Render", E_INVALIDARG, "performance not on the manual clock");
        return out;
    }
    p->Render(out.data(), frames);
    return out;
}

size_t NotificationHighWater(IDirectMusicPerformance8* performance)
{
    auto* p = dynamic_cast<PerformanceImpl*>(performance);
    return p ? p->NotificationHighWater() : 0;
}

std::vector<Event> TakeEvents(IDirectMusicPerformance8* performance)
{
    auto* p = dynamic_cast<PerformanceImpl*>(performance);
    return p ? p->TakeEvents() : std::vector<Event>{};
}

void SetSoundFontPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gSoundFontMutex);
    gSoundFontPath = path;
}

}  // namespace dmusic_testing
