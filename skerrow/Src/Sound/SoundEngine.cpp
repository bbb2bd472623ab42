/*
 * Drives sound output through DirectSound from one process-wide Engine. Effects live in up to 100
 * static buffers, and each can gain up to 99 duplicates on demand so a sample can overlap itself.
 * Music is a ModulePlayer streamed into a looping half-second buffer of five segments. PlayModule
 * loads the module, prefills four segments and starts a 100 ms periodic timer whose callback runs
 * StreamFill. Each fill renders the segments the play cursor has left, under fillLock, so the
 * caller's thread can stop or change options between fills. Failures return codes and leave a
 * message for GetSoundError.
 */
#include "skerrow/Src/Sound/SoundEngine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/winmm/mmsystem.h"
#include "skerrow/Src/Sound/ModulePlayer.h"

namespace {

constexpr int kMaxSamples = 100;
constexpr int kMaxVoices = 100;  // the base buffer and 99 duplicates
constexpr int kSegments = 5;

// voices[0] is the buffer LoadSample made, and voices[1..duplicates] are copies still playing.
// With noDuplicates, a call while the only voice sounds plays nothing.
struct SampleSlot {
    LPDIRECTSOUNDBUFFER voices[kMaxVoices] = {};
    int duplicates = 0;
    bool noDuplicates = false;
};

struct Engine {
    LPDIRECTSOUND ds = nullptr;
    LPDIRECTSOUNDBUFFER primary = nullptr;
    bool activated = false;
    // The last failure's message; success does not clear it.
    const char* error = "";
    int rate = 44100, bits16 = 1, stereo = 1, interpolation = 1;
    int sampleVolume = 100, musicVolume = 100;
    int reverse = 0;
    SampleSlot samples[kMaxSamples];
    int sampleCount = 0;

    // Music. The timer thread works on these only inside StreamFill, under fillLock.
    std::mutex fillLock;
    std::unique_ptr<ModulePlayer> player;
    LPDIRECTSOUNDBUFFER stream = nullptr;
    DWORD streamSize = 0;
    // Byte offset of each segment's start; the last segment runs to streamSize.
    DWORD segmentStart[kSegments] = {};
    std::vector<std::vector<uint8_t>> levels;
    std::vector<uint8_t*> levelPointers;
    std::vector<uint8_t> scratch;
    // nextSegment is the next one to refill. endSegment holds the song's last frames, and is -1
    // until then.
    int nextSegment = 0;
    int endSegment = -1;
    std::atomic<bool> playing{false}, starting{false}, stopping{false}, songEnded{false};
    UINT timerResolution = 0;
    UINT timerId = 0;
};

Engine& E()
{
    static Engine* engine = new Engine;  // the timer thread may outlive static destruction
    return *engine;
}

// Stores the message for GetSoundError and returns code, so callers write return Fail(...).
int Fail(int code, const char* text)
{
    E().error = text;
    return code;
}

int BytesPerFrame() { return (E().stereo ? 2 : 1) * (E().bits16 ? 2 : 1); }

WAVEFORMATEX OutputFormat()
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(E().stereo ? 2 : 1);
    f.nSamplesPerSec = DWORD(E().rate);
    f.wBitsPerSample = WORD(E().bits16 ? 16 : 8);
    f.nBlockAlign = WORD(BytesPerFrame());
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    return f;
}

// Runs on the timer thread every 100 ms. It fills only while playing is set, so callbacks before
// PlayModule finishes or after StopModule clears the flag do nothing.
void CALLBACK TimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (E().playing) StreamFill();
}

void StopTimer()
{
    Engine& e = E();
    if (e.timerId) timeKillEvent(e.timerId);  // waits for a running StreamFill
    e.timerId = 0;
    if (e.timerResolution) timeEndPeriod(e.timerResolution);
    e.timerResolution = 0;
}

int StartTimer()
{
    Engine& e = E();
    StopTimer();
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return Fail(3, "Error setting timer");
    // 10 ms, raised to the device minimum and capped at its maximum. For example, a range of
    // 1..1000 gives 10.
    UINT res = std::min(std::max(caps.wPeriodMin, 10u), caps.wPeriodMax);
    if (timeBeginPeriod(res) != TIMERR_NOERROR) return Fail(3, "Error setting timer");
    e.timerResolution = res;
    // The period matches one segment of the half-second stream, so a callback normally has one
    // segment to fill.
    e.timerId = timeSetEvent(100, res, TimerCallback, 0, TIME_PERIODIC);
    if (!e.timerId) {
        StopTimer();
        return Fail(3, "Error setting timer");
    }
    return 0;
}

// Drops the stream, the levels and the player; fillLock held or the timer stopped.
void FreeMusic()
{
    Engine& e = E();
    if (e.stream) {
        e.stream->Stop();
        e.stream->Release();
        e.stream = nullptr;
    }
    e.levels.clear();
    e.levelPointers.clear();
    if (e.player) e.player->Unload();
    e.player.reset();
}

// Writes one segment of the stream: music, or silence after the song's end. fillLock held.
void FillSegment(int segment)
{
    Engine& e = E();
    DWORD start = e.segmentStart[segment];
    DWORD bytes = (segment + 1 < kSegments ? e.segmentStart[segment + 1] : e.streamSize) - start;
    // Within what LoadModule reserved: this runs on the timer thread, which must not allocate.
    e.scratch.resize(bytes);
    const uint8_t silence = e.bits16 ? 0 : 0x80;
    // After the end only silence is written, so the tail plays out quietly until StreamFill stops
    // the buffer.
    if (e.songEnded) {
        std::memset(e.scratch.data(), silence, bytes);
    } else {
        int frames =
            e.player->Render(e.scratch.data(), int(bytes), e.levelPointers.empty() ? nullptr : e.levelPointers.data());
        size_t written = size_t(frames) * size_t(BytesPerFrame());
        // Fewer frames than asked means the song ended inside this segment. The rest is silence,
        // and the segment is recorded as the end.
        if (written < bytes) {
            std::memset(e.scratch.data() + written, silence, bytes - written);
            e.songEnded = true;
            e.endSegment = segment;
        }
    }
    void *p1 = nullptr, *p2 = nullptr;
    DWORD b1 = 0, b2 = 0;
    HRESULT hr = e.stream->Lock(start, bytes, &p1, &b1, &p2, &b2, 0);
    // A lost buffer is restored and locked once more. If that fails too, the segment keeps its old
    // contents.
    if (hr == DSERR_BUFFERLOST) {
        e.stream->Restore();
        hr = e.stream->Lock(start, bytes, &p1, &b1, &p2, &b2, 0);
    }
    if (FAILED(hr)) return;
    std::memcpy(p1, e.scratch.data(), b1);
    // The locked range can come back in two parts; the second takes the rest of the scratch data.
    if (p2 && b2) std::memcpy(p2, e.scratch.data() + b1, b2);
    e.stream->Unlock(p1, b1, p2, b2);
}

int LoadModule(const void* image, size_t size)
{
    Engine& e = E();
    // Without memory for it the module is one that does not load: the game plays without music.
    e.player.reset(new (std::nothrow) ModulePlayer(image, size, e.rate, e.bits16, e.stereo, e.interpolation));
    if (!e.player || e.player->state < ModulePlayer::StateLoaded) {
        e.player.reset();
        return Fail(1, "Error loading module");
    }
    WAVEFORMATEX f = OutputFormat();
    // Half a second, cut to whole frames in every segment.
    DWORD unit = DWORD(kSegments) * f.nBlockAlign;
    // For example, 44100 Hz 16-bit stereo is 176400 bytes/s; half of that is 88200, a multiple of
    // 5 x 4, giving five 17640-byte segments of 0.1 s each.
    e.streamSize = (f.nAvgBytesPerSec * 5 / 10) / unit * unit;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;
    desc.dwBufferBytes = e.streamSize;
    desc.lpwfxFormat = &f;
    if (FAILED(e.ds->CreateSoundBuffer(&desc, &e.stream, nullptr))) {
        e.stream = nullptr;
        e.player.reset();
        return Fail(1, "Error creating sound buffer");
    }
    e.stream->SetCurrentPosition(0);
    e.stream->SetVolume(VolumeToAttenuation(e.musicVolume));
    // streamSize is a multiple of five frames, so the five segments come out equal and
    // frame-aligned.
    for (int k = 0; k < kSegments; ++k) e.segmentStart[k] = DWORD(k) * (e.streamSize / kSegments);
    try {
        // One meter buffer of rate bytes per module channel, the size Render expects for levels.
        e.levels.assign(size_t(e.player->channelCount), std::vector<uint8_t>(size_t(e.rate)));
        for (auto& l : e.levels) e.levelPointers.push_back(l.data());
        // The largest segment, so that the fills on the timer thread never allocate.
        e.scratch.reserve(e.streamSize - e.segmentStart[kSegments - 1]);
    } catch (const std::bad_alloc&) {
        FreeMusic();
        return Fail(4, "Not enougth memory for VU-meters");
    }
    return 0;
}

// Releases every voice, the base included, and leaves the slot empty.
void ReleaseVoices(SampleSlot& slot)
{
    for (auto& v : slot.voices) {
        if (v) v->Release();
        v = nullptr;
    }
    slot.duplicates = 0;
}

}  // namespace

// Maps 0..100 percent logarithmically to DirectSound attenuation in hundredths of a decibel. 100
// gives 0. 50 gives 8499 x 3 / 10 - 3000 = -451. 1 gives -3000, and 0 the minimum.
int VolumeToAttenuation(int volume)
{
    volume = std::clamp(volume, 0, 100);
    if (volume == 0) return DSBVOLUME_MIN;
    int c = int(1506.0240963855422 * std::log2(double(volume)));
    return std::min(0, c * 3 / 10 - 3000);
}

const char* GetSoundError() { return E().error; }

// Opens the default device at priority level and sets the primary buffer to the given format, or
// to the engine's format when format is null. Any failure releases what was made and leaves ds and
// primary null.
int CreateDirectSound(HWND window, const WAVEFORMATEX* format)
{
    Engine& e = E();
    auto drop = [&](const char* text) {
        if (e.primary) e.primary->Release();
        if (e.ds) e.ds->Release();
        e.primary = nullptr;
        e.ds = nullptr;
        return Fail(1, text);
    };
    if (FAILED(DirectSoundCreate(nullptr, &e.ds, nullptr))) {
        e.ds = nullptr;
        return drop("Error creating Directsound");
    }
    if (FAILED(e.ds->SetCooperativeLevel(window, DSSCL_PRIORITY))) return drop("Error setting cooperative mode");
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (FAILED(e.ds->CreateSoundBuffer(&desc, &e.primary, nullptr))) {
        e.primary = nullptr;
        return drop("Error creating primary buffer");
    }
    WAVEFORMATEX f = format ? *format : OutputFormat();
    if (FAILED(e.primary->SetFormat(&f))) return drop("Error setting primary buffer format");
    e.primary->Play(0, 0, DSBPLAY_LOOPING);
    return 0;
}

int InitSoundEngine()
{
    Engine& e = E();
    // A second call while activated does nothing.
    if (e.activated) return 0;
    // The DirectSound stand-in needs no window; the foreground window is only a formality.
    if (CreateDirectSound(nullptr, nullptr) != 0) return 1;
    e.activated = true;
    return 0;
}

void ReleaseSoundEngine()
{
    Engine& e = E();
    // Music goes first, while the device still exists: the timer is killed before the stream and
    // player are freed.
    if (e.playing || e.starting) {
        e.playing = false;
        StopTimer();
        FreeMusic();
    }
    e.starting = e.stopping = e.songEnded = false;
    for (auto& s : e.samples) ReleaseVoices(s);
    e.sampleCount = 0;
    if (e.primary) e.primary->Release();
    if (e.ds) e.ds->Release();
    e.primary = nullptr;
    e.ds = nullptr;
    e.activated = false;
}

SampleHandle LoadSample(const void* image, size_t size, int noDuplicates)
{
    Engine& e = E();
    if (e.sampleCount >= kMaxSamples) return Fail(-1, "Not enougth handles for sample");
    // Without an active device no buffer is made; only the count advances, and PlaySample ignores
    // the handle.
    if (!e.activated) return ++e.sampleCount;
    const uint8_t* p = static_cast<const uint8_t*>(image);
    auto u16 = [&](size_t at) { return uint32_t(p[at] | (p[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // Only RIFF, then WAVE, then a fmt chunk at offset 12 is accepted. The data chunk must follow
    // the fmt chunk directly.
    if (!p || size < 36 || std::memcmp(p, "RIFF", 4) || std::memcmp(p + 8, "WAVE", 4) || std::memcmp(p + 12, "fmt ", 4))
        return Fail(-1, "Not a WAV file");
    uint32_t fmtSize = u32(16);
    WAVEFORMATEX f{};
    f.wFormatTag = WORD(u16(20));
    f.nChannels = WORD(u16(22));
    f.nSamplesPerSec = u32(24);
    f.nAvgBytesPerSec = u32(28);
    f.nBlockAlign = WORD(u16(32));
    size_t dataAt = 20 + size_t(fmtSize);
    // Only plain PCM plays: other formats would sound as noise, and no channels or a block
    // that does not hold whole samples would divide by zero.
    if (fmtSize < 16 || f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels < 1 || f.nChannels > 2 || f.nBlockAlign == 0 ||
        f.nBlockAlign % f.nChannels != 0 || dataAt > size - 8 || std::memcmp(p + dataAt, "data", 4))
        return Fail(-1, "Not a WAV file");
    // Bits come from the block. For example, a 4-byte block of 2 channels gives 16.
    f.wBitsPerSample = WORD(f.nBlockAlign * 8 / f.nChannels);
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return Fail(-1, "Not a WAV file");
    // A data size beyond the file's end is cut to what the file holds.
    size_t dataSize = std::min<size_t>(u32(dataAt + 4), size - dataAt - 8);
    // Trimmed to whole frames: 1001 bytes of 4-byte frames keep 1000.
    dataSize -= dataSize % f.nBlockAlign;
    if (dataSize > DSBSIZE_MAX - 16) return Fail(-1, "Error create sound buffer");

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_STATIC;
    // 16 bytes past the data, set to silence with the rest before the data is copied in.
    desc.dwBufferBytes = DWORD(dataSize + 16);
    desc.lpwfxFormat = &f;
    SampleSlot& slot = e.samples[e.sampleCount];
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    if (FAILED(e.ds->CreateSoundBuffer(&desc, &buffer, nullptr))) return Fail(-1, "Error create sound buffer");
    void *p1 = nullptr, *p2 = nullptr;
    DWORD b1 = 0, b2 = 0;
    if (FAILED(buffer->Lock(0, desc.dwBufferBytes, &p1, &b1, &p2, &b2, 0))) {
        buffer->Release();
        return Fail(-1, "Error create sound buffer");
    }
    std::memset(p1, f.wBitsPerSample == 8 ? 0x80 : 0, b1);
    std::memcpy(p1, p + dataAt + 8, dataSize);
    buffer->Unlock(p1, b1, p2, b2);
    // Any buffers the slot still holds are released before the new one takes voices[0].
    ReleaseVoices(slot);
    slot.voices[0] = buffer;
    slot.noDuplicates = noDuplicates != 0;
    // Handles are slot indices from 0, in load order.
    return e.sampleCount++;
}

int PlaySample(SampleHandle handle, int volume, int pan)
{
    Engine& e = E();
    if (!e.activated) return 0;
    if (handle < 0 || handle >= e.sampleCount || !e.samples[handle].voices[0]) return Fail(4, "Invalid handle");
    SampleSlot& slot = e.samples[handle];
    pan = std::clamp(pan, 0, 100);
    volume = std::clamp(volume, 0, 100);
    // Pan 0..100 maps to -10000..10000, full left to full right, with 50 centred. Reverse stereo
    // mirrors it first: pan 20 gives -6000, or 6000 reversed.
    LONG panValue = ((e.reverse ? 100 - pan : pan) * 5 - 250) * 40;
    // The volume is a percent of the sample volume: 50 at a sample volume of 80 plays at 40.
    LONG level = VolumeToAttenuation(int(volume * 0.01 * e.sampleVolume));
    auto start = [&](LPDIRECTSOUNDBUFFER v) {
        v->SetVolume(level);
        v->SetPan(panValue);
        v->Play(0, 0, 0);
    };
    int result = 0;
    bool started = false;
    // The first idle voice, base or duplicate, is reused. A lost buffer is restored before it
    // plays.
    for (int i = 0; i <= slot.duplicates && !started; ++i) {
        DWORD status = 0;
        LPDIRECTSOUNDBUFFER v = slot.voices[i];
        if (v && SUCCEEDED(v->GetStatus(&status)) && !(status & DSBSTATUS_PLAYING)) {
            if (status & DSBSTATUS_BUFFERLOST) v->Restore();
            start(v);
            started = true;
        }
    }
    if (!started && !slot.noDuplicates) {
        // At 99 duplicates no voice is added and the call returns 1, though idle duplicates are
        // still released below.
        if (slot.duplicates >= kMaxVoices - 1) {
            result = Fail(1, "Not enougth handles to play sample");
        } else {
            LPDIRECTSOUNDBUFFER dup = nullptr;
            if (SUCCEEDED(e.ds->DuplicateSoundBuffer(slot.voices[0], &dup))) {
                slot.voices[++slot.duplicates] = dup;
                start(dup);
            }
        }
    }
    // Finished duplicates go; the ones still sounding move down to keep the list packed.
    int kept = 0;
    // Starts at 1, so the base voice stays. For example, voices 1 idle, 2 playing and 3 idle leave
    // the old 2 alone, now at 1.
    for (int i = 1; i <= slot.duplicates; ++i) {
        DWORD status = 0;
        LPDIRECTSOUNDBUFFER v = slot.voices[i];
        slot.voices[i] = nullptr;
        if (SUCCEEDED(v->GetStatus(&status)) && (status & DSBSTATUS_PLAYING))
            slot.voices[++kept] = v;
        else
            v->Release();
    }
    slot.duplicates = kept;
    return result;
}

void SetSampleVolume(int percent) { E().sampleVolume = std::clamp(percent, 0, 100); }
int GetSampleVolume() { return E().sampleVolume; }

void SetMusicVolume(int percent)
{
    Engine& e = E();
    e.musicVolume = std::clamp(percent, 0, 100);
    if (e.activated && e.stream) e.stream->SetVolume(VolumeToAttenuation(e.musicVolume));
}
int GetMusicVolume() { return E().musicVolume; }

void SetReverseStereo(int reverse) { E().reverse = reverse ? 1 : 0; }
int GetReverseStereo() { return E().reverse; }

int SetOutputFormat(int rate, int bits16, int stereo, int interpolation)
{
    Engine& e = E();
    // The format cannot change while music starts or plays, since the stream and player were made
    // for the current one.
    if (e.playing || e.starting) return 1;
    // An out-of-range rate fails only with an active device. Before activation it returns 0 and
    // the old format stays.
    if (rate < 8000 || rate > 192000) return e.activated ? Fail(1, "Error setting primary buffer format") : 0;
    // Kept even before the engine is activated: InitSoundEngine then opens the device with it.
    e.rate = rate;
    e.bits16 = bits16 ? 1 : 0;
    e.stereo = stereo ? 1 : 0;
    e.interpolation = interpolation ? 1 : 0;
    if (e.primary) {
        // Every sample voice is stopped before the primary format changes.
        for (auto& s : e.samples)
            for (int i = 0; i <= s.duplicates; ++i)
                if (s.voices[i]) s.voices[i]->Stop();
        WAVEFORMATEX f = OutputFormat();
        if (FAILED(e.primary->SetFormat(&f))) return Fail(1, "Error setting primary buffer format");
    }
    return 0;
}

int PlayModule(const void* image, size_t size)
{
    Engine& e = E();
    if (!e.activated) return 0;
    if (e.playing || e.starting) return Fail(2, "Module already playing");
    // starting marks the load window, so a second PlayModule, SetOutputFormat or
    // ReleaseSoundEngine sees music in progress.
    e.starting = true;
    int code;
    {
        std::lock_guard<std::mutex> hold(e.fillLock);
        e.songEnded = false;
        e.endSegment = -1;
        code = LoadModule(image, size);
        if (code == 0) {
            // Segments 0..3 are filled ahead. The first StreamFill fills segment 4 and then
            // whatever the cursor has already left.
            for (int k = 0; k < kSegments - 1; ++k) FillSegment(k);
            e.nextSegment = kSegments - 1;
            e.stream->Play(0, 0, DSBPLAY_LOOPING);
        }
    }
    if (code == 0) code = StartTimer();
    if (code != 0) {
        // A failed start leaves nothing behind, so the next module can play.
        std::lock_guard<std::mutex> hold(e.fillLock);
        FreeMusic();
        e.starting = false;
        return code;
    }
    // The timer runs but fills nothing until playing is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    e.playing = true;
    e.starting = false;
    return 0;
}

int StopModule()
{
    Engine& e = E();
    if (!e.activated) return 0;
    if (!e.playing || e.stopping) return Fail(2, "Module already stopped");
    // playing is cleared before the timer is killed, so no new callback starts a fill.
    e.stopping = true;
    e.playing = false;
    StopTimer();
    {
        std::lock_guard<std::mutex> hold(e.fillLock);
        FreeMusic();
    }
    e.stopping = false;
    return 0;
}

int SetModuleOption(int value)
{
    Engine& e = E();
    if (!e.activated) return 0;
    std::lock_guard<std::mutex> hold(e.fillLock);
    // Under fillLock because Render reads option on the timer thread. A value of 0 leaves the
    // divisor as it was, and the uint8_t cast keeps only the low byte of larger values.
    if (!e.player) return Fail(2, "Module not loaded");
    if (value) e.player->option = uint8_t(value);
    return 0;
}

// Runs on the timer thread. It finds the segment holding the play cursor and refills every segment
// from nextSegment up to, but not including, that one.
void StreamFill()
{
    Engine& e = E();
    std::lock_guard<std::mutex> hold(e.fillLock);
    if (!e.stream || !e.player) return;
    DWORD play = 0;
    if (FAILED(e.stream->GetCurrentPosition(&play, nullptr))) return;
    int cursor = 0;
    while (cursor + 1 < kSegments && play >= e.segmentStart[cursor + 1]) ++cursor;
    // Every segment the cursor has left is filled, the oldest first, so a late timer catches up
    // instead of letting the cursor run into old music.
    while (e.nextSegment != cursor) {
        // Reaching endSegment again means the cursor has left it and the song's last frames have
        // played, so the stream stops and fills end.
        if (e.songEnded && e.nextSegment == e.endSegment) {
            e.stream->Stop();
            return;
        }
        FillSegment(e.nextSegment);
        e.nextSegment = (e.nextSegment + 1) % kSegments;
    }
}
