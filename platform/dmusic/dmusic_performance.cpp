// The performance's interface: opening the audio device, audio paths, starting and stopping
// segments, segment notifications through an event, performance messages (tempo only) and the
// clock. What it starts is played and mixed in dmusic_mixer.cpp, behind the same mutex.
#include <algorithm>
#include <cstring>

#include "platform/dmusic/dmusic_internal.h"
#include "platform/win32/sound_notice.h"

namespace dmusic_detail {

// Only IUnknown and IDirectMusicPerformance8 are answered, both with the same pointer and a
// reference the caller must release. Any other interface clears the out pointer.
HRESULT PerformanceImpl::QueryInterface(REFIID riid, void** out)
{
    if (!out) return E_POINTER;
    if (riid == kIidUnknown || riid == IID_IDirectMusicPerformance8) {
        AddRef();
        *out = static_cast<IDirectMusicPerformance8*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The window handle, the flags and the audio parameters are ignored. `initialised_` and
// `defaultPath_` are set only once every step has succeeded, so a failed call can be retried.
HRESULT PerformanceImpl::InitAudio(IDirectMusic** directMusic, IDirectSound** directSound, HWND, DWORD defaultPathType,
                                   DWORD pchannels, DWORD, DMUS_AUDIOPARAMS*)
{
    if (initialised_) return DMUS_E_ALREADY_INITED;
    // Caller-supplied DirectMusic or DirectSound objects are refused. Otherwise both out
    // parameters are cleared, because none is ever handed back.
    if ((directMusic && *directMusic) || (directSound && *directSound)) {
        Trace("InitAudio", E_NOTIMPL, "existing DirectMusic or DirectSound objects cannot be shared");
        return E_NOTIMPL;
    }
    if (directMusic) *directMusic = nullptr;
    if (directSound) *directSound = nullptr;
    if (defaultPathType != 0 && defaultPathType != DMUS_APATH_SHARED_STEREOPLUSREVERB &&
        defaultPathType != DMUS_APATH_DYNAMIC_STEREO) {
        Trace("InitAudio", E_INVALIDARG, "unsupported default audio path type " + std::to_string(defaultPathType));
        return E_INVALIDARG;
    }
    // The default path is made first: without the memory for it, nothing has started.
    PathImpl* path = nullptr;
    // A type with zero pchannels makes no default path. `GetDefaultAudioPath` then fails, and
    // `PlaySegmentEx` without an explicit path is refused.
    if (defaultPathType != 0 && pchannels > 0) {
        HRESULT hr = OutOfMemoryUnless("InitAudio", [&] {
            path = new PathImpl(this, defaultPathType == DMUS_APATH_SHARED_STEREOPLUSREVERB, false);
            return S_OK;
        });
        if (FAILED(hr)) return hr;
    }
    // Under the manual clock no device is opened, and rendering happens only when a test calls
    // `Render`. Only in this mode are events recorded, by `Record`, `SetTempo` and `RecordVolume`.
    manual_ = ManualClockWanted();
    if (!manual_) {
        HRESULT hr = OpenDevice();
        if (FAILED(hr)) {
            // The device failed, so the path already made is released and nothing stays half set
            // up.
            if (path) path->Release();
            return hr;
        }
    }
    initialised_ = true;
    defaultPath_ = path;
    return S_OK;
}

// The device is closed before `mutex_` is taken, because `SDL_CloseAudioDevice` waits for the
// callback, which locks `mutex_` inside `Render`. Holding the lock here would deadlock.
HRESULT PerformanceImpl::CloseDown()
{
    if (device_) {
        // Waits for a running callback; the lock must not be held here.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // States and queued notifications are moved out under the lock. They are freed and released
    // only after it is dropped, so no `Release` runs while `mutex_` is held.
    std::vector<SegmentStateImpl*> toRelease;
    std::deque<DMUS_NOTIFICATION_PMSG*> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& s : states_) toRelease.push_back(s->object);
        states_.clear();
        synthPaths_.clear();
        primary_ = nullptr;
        pending.swap(notifications_);
    }
    // How far behind the program fell in taking its notifications: the measure of whether
    // it drains the queue, for whoever reads the traces.
    if (initialised_ && notifySegments_)
        PlatformSoundTrace("dmusic", "segment notifications: at most %zu of %zu waited at once",
                           NotificationHighWater(), kMaxNotifications);
    for (DMUS_NOTIFICATION_PMSG* m : pending) FreePMsg(reinterpret_cast<DMUS_PMSG*>(m));
    for (SegmentStateImpl* s : toRelease) s->Release();
    if (defaultPath_) {
        // Whoever still holds the default path holds no performance: detach it.
        PathImpl* path = defaultPath_;
        defaultPath_ = nullptr;
        // With `performance` cleared, a later `PlaySegmentEx` on this path fails its
        // `path->performance != this` check.
        path->performance = nullptr;
        path->Release();
    }
    // A second `CloseDown` finds no device, no states and no default path, writes no trace, and
    // returns S_OK.
    initialised_ = false;
    return S_OK;
}

// The new path's single reference goes to the caller. `activate` sets `mix->active`, which decides
// whether the mixer adds the path's samples to the output. An inactive path still advances its
// waves and runs its synthesiser.
HRESULT PerformanceImpl::CreateStandardAudioPath(DWORD type, DWORD pchannels, BOOL activate,
                                                 IDirectMusicAudioPath8** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!initialised_) {
        Trace("CreateStandardAudioPath", DMUS_E_NOT_INIT);
        return DMUS_E_NOT_INIT;
    }
    if (type != DMUS_APATH_DYNAMIC_STEREO && type != DMUS_APATH_SHARED_STEREOPLUSREVERB) {
        Trace("CreateStandardAudioPath", E_INVALIDARG, "unsupported path type " + std::to_string(type));
        return E_INVALIDARG;
    }
    // Unlike `InitAudio`, where zero pchannels just means no default path, zero here is an error.
    if (pchannels == 0) return E_INVALIDARG;
    return OutOfMemoryUnless("CreateStandardAudioPath", [&] {
        PathImpl* path = new PathImpl(this, type == DMUS_APATH_SHARED_STEREOPLUSREVERB, true);
        path->mix->active = activate != FALSE;
        *out = path;
        return S_OK;
    });
}

HRESULT PerformanceImpl::GetDefaultAudioPath(IDirectMusicAudioPath8** out)
{
    if (!out) return E_POINTER;
    *out = defaultPath_;
    if (!defaultPath_) return DMUS_E_AUDIOPATHS_NOT_VALID;
    defaultPath_->AddRef();
    return S_OK;
}

HRESULT PerformanceImpl::PlaySegmentEx(IUnknown* source, const wchar_t*, IUnknown*, DWORD flags, LONGLONG,
                                       IDirectMusicSegmentState** stateOut, IUnknown* from, IUnknown* audioPath)
{
    if (stateOut) *stateOut = nullptr;
    if (!initialised_) {
        Trace("PlaySegmentEx", DMUS_E_NOT_INIT);
        return DMUS_E_NOT_INIT;
    }
    auto* segment = dynamic_cast<SegmentImpl*>(source);
    if (!segment) {
        Trace("PlaySegmentEx", E_INVALIDARG, "not a segment");
        return E_INVALIDARG;
    }
    // A null `audioPath` selects the default path. A path from another performance, or one
    // detached by `CloseDown`, is refused.
    PathImpl* path = audioPath ? dynamic_cast<PathImpl*>(audioPath) : defaultPath_;
    if (!path || path->performance != this) {
        Trace("PlaySegmentEx", DMUS_E_AUDIOPATHS_NOT_VALID);
        return DMUS_E_AUDIOPATHS_NOT_VALID;
    }
    // The state is had before anything plays, and the room for it before the primary segment
    // is stopped: refused, the call fails and the primary segment plays on.
    std::unique_ptr<PlayState> state;
    HRESULT made = OutOfMemoryUnless("PlaySegmentEx", [&] {
        state = std::make_unique<PlayState>();
        state->object = new SegmentStateImpl(segment);
        return S_OK;
    });
    if (FAILED(made)) return made;
    // `StopEx` locks `mutex_` itself, and `std::mutex` is not recursive, so it must run before the
    // lock below is taken.
    if (from) StopEx(from, 0, 0);

    state->content = segment->Content();
    state->path = path->mix;
    state->secondary = (flags & DMUS_SEGF_SECONDARY) != 0;
    // The play state's copy of the repeats is counted down by `Loop`. The state object keeps the
    // starting count.
    state->repeatsLeft = segment->Repeats();
    state->object->repeats_ = state->repeatsLeft;

    std::lock_guard<std::mutex> lock(mutex_);
    made = OutOfMemoryUnless("PlaySegmentEx", [&] {
        // Room is reserved so that the `push_back` further down cannot throw after the old primary
        // segment has been aborted. On failure the unique_ptr frees the play state and the
        // object's only reference is released.
        states_.reserve(states_.size() + 1);
        return S_OK;
    });
    if (FAILED(made)) {
        state->object->Release();
        return made;
    }
    if (stateOut) {
        // The caller gets its own reference. The performance's reference is dropped by
        // `RemoveFinished` once the state has finished.
        state->object->AddRef();
        *stateOut = state->object;
    }
    // A primary segment aborts the current primary. Secondary segments play alongside it and never
    // replace it.
    if (!state->secondary && primary_) {
        PlayState* old = primary_;
        Finish(*old, DMUS_NOTIFICATION_SEGABORT);
    }
    if (state->content->midi) {
        // The least-used block wins, the lowest index on a tie: with `blockUse` {1, 0, 0, ...} the
        // choice is block 1. The segment then owns channels block*16 to block*16+15, and `Finish`
        // gives the block back.
        int best = 0;
        for (int b = 1; b < kBlocks; ++b)
            if (state->path->blockUse[b] < state->path->blockUse[best]) best = b;
        state->block = best;
        state->path->blockUse[best]++;
        ResetBlock(*state);
    }
    // The recorded value is the starting tempo for MIDI segments and 0 for waves.
    Record(dmusic_testing::EventKind::SegmentStart, *state, state->content->midi ? CurrentTempo(*state) : 0.0);
    Notify(*state, DMUS_NOTIFICATION_SEGSTART);
    if (!state->secondary) primary_ = state.get();
    states_.push_back(std::move(state));
    // This removes and releases the primary state that was just aborted, if there was one.
    RemoveFinished();
    return S_OK;
}

// Time and flags are ignored, so matching states stop at once. A null object stops everything. A
// segment matches each of its states, a state matches itself, and a path matches every state
// mixing through its `mix`.
HRESULT PerformanceImpl::StopEx(IUnknown* object, LONGLONG, DWORD)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* segment = dynamic_cast<SegmentImpl*>(object);
        auto* stateObject = dynamic_cast<SegmentStateImpl*>(object);
        auto* path = dynamic_cast<PathImpl*>(object);
        if (object && !segment && !stateObject && !path) {
            Trace("StopEx", E_INVALIDARG, "not a segment, segment state or audio path");
            return E_INVALIDARG;
        }
        for (auto& s : states_) {
            // A state that has already finished is skipped, so it never gets a second abort
            // notification.
            if (s->finished) continue;
            bool match = !object || (segment && s->object->Segment() == segment) ||
                (stateObject && s->object == stateObject) || (path && s->path == path->mix);
            if (match) Finish(*s, DMUS_NOTIFICATION_SEGABORT);
        }
        RemoveFinished();
    }
    return S_OK;
}

// Returns S_OK if any unfinished state matches either argument. With both arguments null the
// result is always S_FALSE.
HRESULT PerformanceImpl::IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState* state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& s : states_) {
        if (s->finished) continue;
        if ((segment && s->object->Segment() == segment) || (state && s->object == state)) return S_OK;
    }
    return S_FALSE;
}

HRESULT PerformanceImpl::AddNotificationType(REFGUID type)
{
    // Only segment notifications are supported. Turning them off later leaves the ones already
    // queued in place.
    if (type == GUID_NOTIFICATION_SEGMENT) {
        std::lock_guard<std::mutex> lock(mutex_);
        notifySegments_ = true;
        return S_OK;
    }
    Trace("AddNotificationType", E_NOTIMPL, "only segment notifications are delivered");
    return E_NOTIMPL;
}

HRESULT PerformanceImpl::RemoveNotificationType(REFGUID type)
{
    if (type != GUID_NOTIFICATION_SEGMENT) return S_FALSE;
    std::lock_guard<std::mutex> lock(mutex_);
    notifySegments_ = false;
    return S_OK;
}

// `Notify` signals this handle after each notification it queues. A null handle means nothing is
// signalled.
HRESULT PerformanceImpl::SetNotificationHandle(HANDLE event, REFERENCE_TIME)
{
    std::lock_guard<std::mutex> lock(mutex_);
    event_ = event;
    return S_OK;
}

// Notifications come out in the order they were queued. The caller owns the message and must pass
// it to `FreePMsg`, which also drops the segment-state reference held in `punkUser`.
HRESULT PerformanceImpl::GetNotificationPMsg(DMUS_NOTIFICATION_PMSG** out)
{
    if (!out) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    if (notifications_.empty()) {
        *out = nullptr;
        return S_FALSE;
    }
    *out = notifications_.front();
    notifications_.pop_front();
    return S_OK;
}

HRESULT PerformanceImpl::AllocPMsg(ULONG size, DMUS_PMSG** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // The memory is zeroed, so `punkUser` stays null unless someone sets it. `liveMessages_` has
    // its own mutex because `Notify` calls this with `mutex_` already held.
    if (size < sizeof(DMUS_PMSG) || size > 65536) return E_INVALIDARG;
    void* memory = ::operator new(size, std::nothrow);
    if (!memory) return E_OUTOFMEMORY;
    std::memset(memory, 0, size);
    auto* message = static_cast<DMUS_PMSG*>(memory);
    message->dwSize = size;
    HRESULT hr = OutOfMemoryUnless("AllocPMsg", [&] {
        std::lock_guard<std::mutex> lock(messageMutex_);
        liveMessages_.insert(message);
        return S_OK;
    });
    // If it cannot be registered, the message is deleted unregistered, so `FreePMsg` and
    // `SendPMsg` would never accept it.
    if (FAILED(hr)) {
        ::operator delete(memory);
        return hr;
    }
    *out = message;
    return S_OK;
}

HRESULT PerformanceImpl::FreePMsg(DMUS_PMSG* message)
{
    if (!message) return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(messageMutex_);
        // Only registered messages are freed, so a double free or a foreign pointer is refused
        // rather than deleted. `punkUser` is released after `messageMutex_` has been dropped.
        if (liveMessages_.erase(message) == 0) {
            Trace("FreePMsg", E_INVALIDARG, "not a message of this performance (or freed twice)");
            return E_INVALIDARG;
        }
    }
    if (message->punkUser) message->punkUser->Release();
    ::operator delete(message);
    return S_OK;
}

HRESULT PerformanceImpl::SendPMsg(DMUS_PMSG* message)
{
    if (!message) return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(messageMutex_);
        if (!liveMessages_.count(message)) {
            Trace("SendPMsg", E_INVALIDARG, "message not allocated by AllocPMsg");
            return E_INVALIDARG;
        }
    }
    // Only tempo messages are taken. On any failure the message stays with the caller; on success
    // it is consumed and freed.
    if (message->dwType != DMUS_PMSGT_TEMPO) {
        Trace("SendPMsg", DMUS_E_TYPE_UNSUPPORTED, "message type " + std::to_string(message->dwType));
        return DMUS_E_TYPE_UNSUPPORTED;
    }
    if (message->dwSize < sizeof(DMUS_TEMPO_PMSG)) {
        Trace("SendPMsg", E_INVALIDARG, "tempo message too small");
        return E_INVALIDARG;
    }
    double tempo = reinterpret_cast<DMUS_TEMPO_PMSG*>(message)->dblTempo;
    if (!(tempo >= DMUS_TEMPO_MIN && tempo <= DMUS_TEMPO_MAX)) {
        Trace("SendPMsg", E_INVALIDARG, "tempo out of range");
        return E_INVALIDARG;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        uint64_t at = 0;
        // Reference time is in 100-nanosecond units: an `rtTime` of 5,000,000 (half a second)
        // gives kMixRate / 2 frames. Without the REFTIME flag, at time zero, or at a time already
        // past, the tempo applies immediately.
        if ((message->dwFlags & DMUS_PMSGF_REFTIME) && message->rtTime > 0)
            at = uint64_t(message->rtTime) * kMixRate / 10000000;
        if (at <= frame_) {
            SetTempo(tempo);
        } else {
            // Refused, the message stays the caller's, as for any message not sent.
            HRESULT hr = OutOfMemoryUnless("SendPMsg", [&] {
                pendingTempos_.push_back({at, tempo});
                return S_OK;
            });
            if (FAILED(hr)) return hr;
            // The stable sort keeps tempos for the same frame in the order they were sent, so the
            // last one sent wins. `RenderChunk` applies them at the start of a chunk, so they take
            // effect at most one chunk late.
            std::stable_sort(pendingTempos_.begin(), pendingTempos_.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
    }
    FreePMsg(message);
    return S_OK;
}

HRESULT PerformanceImpl::GetTime(REFERENCE_TIME* now, MUSIC_TIME* musicNow)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Music time is derived from the current tempo as if it had held from the start. At 120 beats
    // per minute, one second of frames gives 2 * kDmusPpq.
    if (now) *now = REFERENCE_TIME(frame_ * 10000000 / kMixRate);
    if (musicNow) *musicNow = MUSIC_TIME(double(frame_) / kMixRate * tempo_ / 60.0 * kDmusPpq);
    return S_OK;
}

size_t PerformanceImpl::NotificationHighWater()
{
    // This is read under the lock because `Notify` updates it on the audio thread.
    std::lock_guard<std::mutex> lock(mutex_);
    return notificationHighWater_;
}

std::vector<dmusic_testing::Event> PerformanceImpl::TakeEvents()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<dmusic_testing::Event> out;
    // Events are handed over by swapping, so each event is returned once and the log starts empty
    // again.
    out.swap(events_);
    return out;
}

void PerformanceImpl::RecordVolume(LONG volume)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!manual_) return;
    dmusic_testing::Event e;
    e.frame = frame_;
    e.kind = dmusic_testing::EventKind::Volume;
    e.value = volume;
    events_.push_back(e);
}

// SDL is asked for stereo float at kMixRate with a 1024-sample buffer. With no allowed changes,
// SDL converts to that format itself, so `have` is not consulted.
HRESULT PerformanceImpl::OpenDevice()
{
    PlatformRouteSoundLibraryMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Trace("InitAudio", E_FAIL, std::string("no audio: ") + SDL_GetError());
        PlatformReportNoSoundDevice();
        return E_FAIL;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    // The lambda captures nothing, so it converts to the function pointer SDL needs. The
    // performance arrives through `userdata`. Each frame is two floats, 8 bytes.
    want.callback = [](void* user, Uint8* stream, int bytes) {
        // A chunk that cannot be mixed for want of memory is silence: nothing may leave the
        // audio thread as an exception.
        RunOrRefuse(
            [&] {
                static_cast<PerformanceImpl*>(user)->Render(reinterpret_cast<float*>(stream),
                                                            size_t(bytes) / (2 * sizeof(float)));
                return true;
            },
            [&](const char*) {
                std::memset(stream, 0, size_t(bytes));
                return false;
            });
    };
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        Trace("InitAudio", E_FAIL, std::string("cannot open the audio device: ") + SDL_GetError());
        PlatformReportNoSoundDevice();
        // The audio subsystem is shut down to balance the successful `SDL_InitSubSystem`.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return E_FAIL;
    }
    // The device starts paused, and callbacks begin only after this unpause.
    SDL_PauseAudioDevice(device_, 0);
    return S_OK;
}

// Called with `mutex_` held, from `SendPMsg` and `RenderChunk`. The tempo drives MIDI segments
// whose tempo track is disabled, and `GetTime`.
void PerformanceImpl::SetTempo(double tempo)
{
    tempo_ = tempo;
    if (manual_) {
        dmusic_testing::Event e;
        e.frame = frame_;
        e.kind = dmusic_testing::EventKind::Tempo;
        e.value = tempo;
        events_.push_back(e);
    }
}

void PerformanceImpl::Record(dmusic_testing::EventKind kind, const PlayState& s, double value, int channel, int key)
{
    if (!manual_) return;
    dmusic_testing::Event e;
    e.frame = frame_;
    e.kind = kind;
    e.segment = s.object->Segment();
    e.secondary = s.secondary;
    e.channel = channel;
    e.key = key;
    e.value = value;
    events_.push_back(e);
}

void PerformanceImpl::Notify(PlayState& s, DWORD option)
{
    if (!notifySegments_) return;
    // Once the queue reaches its cap, new notifications are dropped. The trace is written only the
    // first time, because nothing shown resets `queueFullTraced_`.
    if (notifications_.size() >= kMaxNotifications) {
        if (!queueFullTraced_) Trace("segment notification", E_OUTOFMEMORY, "queue full, notifications dropped");
        queueFullTraced_ = true;
        return;
    }
    DMUS_PMSG* raw = nullptr;
    if (FAILED(AllocPMsg(sizeof(DMUS_NOTIFICATION_PMSG), &raw))) return;
    auto* m = reinterpret_cast<DMUS_NOTIFICATION_PMSG*>(raw);
    m->rtTime = REFERENCE_TIME(frame_ * 10000000 / kMixRate);
    m->dwFlags = DMUS_PMSGF_REFTIME;
    m->dwType = DMUS_PMSGT_NOTIFICATION;
    m->guidNotificationType = GUID_NOTIFICATION_SEGMENT;
    m->dwNotificationOption = option;
    // The notification holds its own reference to the state object, so the object outlives
    // `RemoveFinished`. `FreePMsg` drops that reference, including on the failure path below.
    s.object->AddRef();
    m->punkUser = s.object;
    // Without the memory to queue it, the notification is dropped, as a full queue drops it.
    if (!RunOrRefuse(
            [&] {
                notifications_.push_back(m);
                return true;
            },
            [](const char*) { return false; })) {
        FreePMsg(raw);
        return;
    }
    // The high-water mark is the figure `CloseDown` traces.
    notificationHighWater_ = std::max(notificationHighWater_, notifications_.size());
    if (event_) SetEvent(event_);
}

}  // namespace dmusic_detail
