// Audio paths: the volume and activation a path applies to what plays on it, and the SoundFont
// synthesiser it loads once for MIDI segments. The mixing state a path shares with the segments
// playing on it (PathMix) outlives the path object while they play.
#include <algorithm>
#include <cmath>

#include "platform/dmusic/dmusic_internal.h"

namespace dmusic_detail {

// A path made with holds set takes a reference on its performance, which the destructor gives
// back; the default path is made without it, so it never keeps its own performance alive.
PathImpl::PathImpl(PerformanceImpl* owner, bool withReverb, bool holds)
    : performance(owner), reverb(withReverb), holdsPerformance(holds)
{
    if (holdsPerformance) performance->AddRef();
}

PathImpl::~PathImpl()
{
    // States still playing on this path keep its mixing state alive and finish normally.
    if (holdsPerformance && performance) performance->Release();
}

// Answers only to IUnknown and IDirectMusicAudioPath8, adding a reference for the caller; any
// other interface leaves *out null.
HRESULT PathImpl::QueryInterface(REFIID riid, void** out)
{
    if (!out) return E_POINTER;
    if (riid == kIidUnknown || riid == IID_IDirectMusicAudioPath8) {
        AddRef();
        *out = static_cast<IDirectMusicAudioPath8*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT PathImpl::SetVolume(LONG volume, DWORD duration)
{
    // A null performance means it has closed down, so the call fails before touching the mixing
    // state.
    if (!performance) return DMUS_E_NOT_INIT;
    volume = std::clamp<LONG>(volume, -9600, 0);
    // Hundredths of a decibel to linear gain: -2000 gives 10^-1 = 0.1, -600 about 0.5, 0 gives 1;
    // the floor -9600 is silence, exactly 0.
    double target = volume <= -9600 ? 0.0 : std::pow(10.0, volume / 2000.0);
    {
        std::lock_guard<std::mutex> lock(performance->Mutex());
        mix->targetGain = target;
        // The ramp in frames at the mix rate; under one frame sets the gain at once, otherwise the
        // step runs from whatever gain a ramp in progress had reached.
        double frames = double(duration) * kMixRate / 1000.0;
        if (frames < 1) {
            mix->gain = target;
            mix->gainStep = 0;
        } else {
            mix->gainStep = (target - mix->gain) / frames;
        }
    }
    performance->RecordVolume(volume);
    return S_OK;
}

HRESULT PathImpl::Activate(BOOL activate)
{
    if (!performance) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> lock(performance->Mutex());
    mix->active = activate != FALSE;
    return S_OK;
}

HRESULT PathImpl::EnsureSynth()
{
    if (!performance) {
        Trace("Download", DMUS_E_NOT_INIT, "the audio path's performance has closed down");
        return DMUS_E_NOT_INIT;
    }
    {
        // First check under the lock; the SoundFont is then loaded without holding it, so mixing
        // behind the mutex is not held up by the load.
        std::lock_guard<std::mutex> lock(performance->Mutex());
        if (mix->synth) return S_OK;
    }
    std::string fontPath = SoundFontPath();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return E_OUTOFMEMORY;
    fluid_settings_setnum(settings, "synth.sample-rate", kMixRate);
    fluid_settings_setint(settings, "synth.midi-channels", kBlocks * 16);
    fluid_settings_setint(settings, "synth.reverb.active", reverb ? 1 : 0);
    fluid_settings_setnum(settings, "synth.gain", 0.4);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        Trace("Download", E_OUTOFMEMORY, "cannot create the synthesiser");
        return E_OUTOFMEMORY;
    }
    if (fluid_synth_sfload(synth, fontPath.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        Trace("Download", DMUS_E_LOADER_FAILEDOPEN, "cannot load the SoundFont " + fontPath);
        return DMUS_E_LOADER_FAILEDOPEN;
    }
    // Channel 9 of each 16-channel block is the General MIDI drum channel: 9, 25, 41 and 57 for
    // the four blocks.
    for (int b = 0; b < kBlocks; ++b) {
        fluid_synth_set_channel_type(synth, b * 16 + 9, CHANNEL_TYPE_DRUM);
        fluid_synth_program_change(synth, b * 16 + 9, 0);
    }
    // Checked again, as the lock was dropped while building.
    std::lock_guard<std::mutex> lock(performance->Mutex());
    if (mix->synth) {
        // Another download won the race.
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return S_OK;
    }
    // The path is listed before the synth is stored, so a refused push leaves mix->synth null for
    // a later download to retry; the shared pointer in synthPaths_ keeps the PathMix and its synth
    // alive.
    const HRESULT hr = OutOfMemoryUnless("Download", [&] {
        performance->synthPaths_.push_back(mix);
        return S_OK;
    });
    if (FAILED(hr)) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return hr;
    }
    mix->synth = synth;
    mix->settings = settings;
    return S_OK;
}

}  // namespace dmusic_detail
