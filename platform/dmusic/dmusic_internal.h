// The DirectMusic stand-in's own classes, shared by its files and by nothing else: the segment,
// the segment state, the audio path, the performance, and what the mixer keeps of each.
//
// The performance's interface calls are in dmusic_performance.cpp and its mixing in
// dmusic_mixer.cpp; both work on the same playing state behind the performance's mutex.
#pragma once

#include <SDL.h>
#include <fluidsynth.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/dmusic_testing.h"
#include "platform/dmusic/sound_files.h"
#include "platform/win32/platform_internal.h"
#include "platform/win32/refusal.h"
#include "platform/win32/sound_notice.h"

namespace dmusic_detail {

// The file readers' types (WaveSound, MidiSong, kMixRate) are this stand-in's vocabulary.
using namespace dmusic_files;

// The identity every COM object answers to.
inline const GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// 64 synthesiser channels, 16 for each MIDI segment playing.
inline constexpr int kBlocks = 4;
inline constexpr size_t kMaxNotifications = 4096;
// Pulses per quarter note of music time.
inline constexpr int kDmusPpq = 768;

// Loud failure: a sound trace naming the call, the code and why.
void Trace(const char* what, HRESULT hr, const std::string& detail = std::string());

// The call's work, or E_OUTOFMEMORY with a trace when the system refuses it the memory.
template <class Body>
HRESULT OutOfMemoryUnless(const char* call, Body&& body)
{
    return RunOrRefuse(std::forward<Body>(body), [call](const char* why) {
        PlatformSoundTrace("dmusic", "%s failed: %s", call, why);
        return HRESULT(E_OUTOFMEMORY);
    });
}

// Whether performances initialised from now on use the manual clock (set by tests).
bool ManualClockWanted();
// The SoundFont an audio path loads for MIDI.
std::string SoundFontPath();

// A new loader with one reference.
IDirectMusicLoader8* NewLoader();

// --- Segment content and the objects around it ----------------------------------------------

struct SegmentContent {
    bool midi = false;
    WaveSound wave;
    MidiSong song;
    std::string name;
};

class SegmentImpl final : public RefCounted<IDirectMusicSegment8> {
public:
    explicit SegmentImpl(std::shared_ptr<const SegmentContent> content) : content_(std::move(content)) {}

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT GetLength(MUSIC_TIME* length) override;
    HRESULT SetRepeats(DWORD repeats) override
    {
        repeats_ = repeats;
        return S_OK;
    }
    HRESULT GetRepeats(DWORD* repeats) override
    {
        if (!repeats) return E_POINTER;
        *repeats = repeats_;
        return S_OK;
    }
    HRESULT SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void*) override;
    HRESULT Download(IUnknown* audioPath) override;
    HRESULT Unload(IUnknown* audioPath) override { return audioPath ? S_OK : E_POINTER; }

    const std::shared_ptr<const SegmentContent>& Content() const { return content_; }
    DWORD Repeats() const { return repeats_; }
    bool TempoDisabled() const { return tempoDisabled_; }

private:
    std::shared_ptr<const SegmentContent> content_;
    std::atomic<DWORD> repeats_{0};
    std::atomic<bool> tempoDisabled_{false};
    std::atomic<bool> standardMidi_{false};
};

// What the mixer needs of an audio path; shared by the path object and the states on it.
struct PathMix {
    bool active = true;
    double gain = 1.0;        // now
    double targetGain = 1.0;  // where a ramp ends
    double gainStep = 0.0;    // per frame
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int blockUse[kBlocks] = {};
    ~PathMix()
    {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

class PerformanceImpl;

class PathImpl final : public RefCounted<IDirectMusicAudioPath8> {
public:
    // A path the game creates keeps its performance alive; the default path belongs to it.
    PathImpl(PerformanceImpl* performance, bool reverb, bool holdsPerformance);
    ~PathImpl() override;
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT SetVolume(LONG volume, DWORD duration) override;
    HRESULT Activate(BOOL activate) override;

    // Loads the SoundFont into this path's synthesiser once.
    HRESULT EnsureSynth();

    std::shared_ptr<PathMix> mix = std::make_shared<PathMix>();
    PerformanceImpl* performance;
    bool reverb;
    bool holdsPerformance;
};

struct PlayState;

class SegmentStateImpl final : public RefCounted<IDirectMusicSegmentState8> {
public:
    explicit SegmentStateImpl(SegmentImpl* segment) : segment_(segment) { segment_->AddRef(); }
    ~SegmentStateImpl() override { segment_->Release(); }
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT GetSegment(IDirectMusicSegment** segment) override
    {
        if (!segment) return E_POINTER;
        segment_->AddRef();
        *segment = segment_;
        return S_OK;
    }
    HRESULT GetRepeats(DWORD* repeats) override
    {
        if (!repeats) return E_POINTER;
        *repeats = repeats_;
        return S_OK;
    }
    SegmentImpl* Segment() const { return segment_; }
    std::atomic<DWORD> repeats_{0};

private:
    SegmentImpl* segment_;
};

// One playing instance, owned by the performance while it plays.
struct PlayState {
    SegmentStateImpl* object = nullptr;  // holds a reference
    std::shared_ptr<const SegmentContent> content;
    std::shared_ptr<PathMix> path;
    bool secondary = false;
    DWORD repeatsLeft = 0;
    double position = 0;  // ticks for MIDI, frames for a wave
    size_t nextEvent = 0;
    int block = -1;
    bool almostEndSent = false;
    bool finished = false;
    uint16_t held[16][128] = {};
};

// --- The performance -------------------------------------------------------------------------

class PerformanceImpl final : public RefCounted<IDirectMusicPerformance8> {
public:
    ~PerformanceImpl() override { CloseDown(); }

    // The interface (dmusic_performance.cpp).
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT InitAudio(IDirectMusic** directMusic, IDirectSound** directSound, HWND, DWORD defaultPathType,
                      DWORD pchannels, DWORD, DMUS_AUDIOPARAMS*) override;
    HRESULT CloseDown() override;
    HRESULT CreateStandardAudioPath(DWORD type, DWORD pchannels, BOOL activate, IDirectMusicAudioPath8** out) override;
    HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8** out) override;
    HRESULT PlaySegmentEx(IUnknown* source, const wchar_t*, IUnknown*, DWORD flags, LONGLONG,
                          IDirectMusicSegmentState** stateOut, IUnknown* from, IUnknown* audioPath) override;
    HRESULT StopEx(IUnknown* object, LONGLONG, DWORD) override;
    HRESULT IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState* state) override;
    HRESULT AddNotificationType(REFGUID type) override;
    HRESULT RemoveNotificationType(REFGUID type) override;
    HRESULT SetNotificationHandle(HANDLE event, REFERENCE_TIME) override;
    HRESULT GetNotificationPMsg(DMUS_NOTIFICATION_PMSG** out) override;
    HRESULT AllocPMsg(ULONG size, DMUS_PMSG** out) override;
    HRESULT FreePMsg(DMUS_PMSG* message) override;
    HRESULT SendPMsg(DMUS_PMSG* message) override;
    HRESULT GetTime(REFERENCE_TIME* now, MUSIC_TIME* musicNow) override;

    // Mixes `frames` stereo frames into `out` (overwritten) (dmusic_mixer.cpp).
    void Render(float* out, size_t frames);

    bool Manual() const { return manual_; }
    size_t NotificationHighWater();
    std::vector<dmusic_testing::Event> TakeEvents();
    void RecordVolume(LONG volume);
    std::mutex& Mutex() { return mutex_; }

private:
    // Device, tempo, the test log and notifications (dmusic_performance.cpp).
    HRESULT OpenDevice();
    void SetTempo(double tempo);
    void Record(dmusic_testing::EventKind kind, const PlayState& s, double value = 0, int channel = 0, int key = 0);
    void Notify(PlayState& s, DWORD option);

    // Playing and mixing (dmusic_mixer.cpp).
    double CurrentTempo(const PlayState& s) const;
    fluid_synth_t* Synth(const PlayState& s) const { return s.path->synth; }
    void ResetBlock(PlayState& s);
    void ReleaseNotes(PlayState& s);
    void Dispatch(PlayState& s, const MidiEvent& e);
    void Finish(PlayState& s, DWORD option);
    void Loop(PlayState& s);
    void CheckAlmostEnd(PlayState& s, double framesLeft);
    void AdvanceMidi(PlayState& s, int frames);
    void MixWave(PlayState& s, float* out, int frames, double gain, double gainStep, bool audible);
    void RenderChunk(float* out, int frames);
    static void AdvanceGain(PathMix& p, int frames);
    void RemoveFinished();

public:
    friend class PathImpl;
    std::vector<std::unique_ptr<PlayState>> states_;

private:
    std::mutex mutex_;
    std::mutex messageMutex_;
    std::unordered_set<DMUS_PMSG*> liveMessages_;
    bool initialised_ = false;
    bool manual_ = false;
    SDL_AudioDeviceID device_ = 0;
    uint64_t frame_ = 0;
    double tempo_ = 120.0;
    std::vector<std::pair<uint64_t, double>> pendingTempos_;
    PlayState* primary_ = nullptr;
    bool notifySegments_ = false;
    bool queueFullTraced_ = false;
    size_t notificationHighWater_ = 0;  // the most notifications that ever waited at once
    HANDLE event_ = nullptr;
    std::deque<DMUS_NOTIFICATION_PMSG*> notifications_;
    std::vector<SegmentStateImpl*> finishedObjects_;
    std::vector<dmusic_testing::Event> events_;
    PathImpl* defaultPath_ = nullptr;
    std::vector<std::shared_ptr<PathMix>> synthPaths_;
    std::vector<PathMix*> chunkPaths_;
};

}  // namespace dmusic_detail
