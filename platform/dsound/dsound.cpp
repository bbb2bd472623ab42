/*
 * Emulates DirectSound on one SDL audio device. DirectSoundCreate makes an object; the first live
 * object initialises SDL audio and opens the device, and later ones share it. After
 * SetCooperativeLevel an object creates a primary buffer or secondary buffers. The primary buffer
 * sets the device format and the master volume and pan. Each secondary buffer registers with the
 * single Mixer and holds sound data that its duplicates share. Callers fill secondary buffers
 * through Lock and Unlock and start them with Play; the SDL callback then takes the mixer's one
 * mutex, resamples every playing buffer to the device rate and sums them with saturation into
 * 16-bit output.
 */
#include "platform/dsound/dsound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dsound/dsound_testing.h"
#include "platform/win32/refusal.h"
#include "platform/win32/sound_notice.h"

namespace {

class SecondaryBuffer;

// Sound data shared by a buffer and its duplicates.
struct SoundData {
    // Raw PCM in the buffer's own format, its length fixed at creation. Unlock writes into it in
    // place, so every duplicate hears the change.
    std::vector<uint8_t> bytes;
    WAVEFORMATEX format{};
    // Counts whole frames only: a 1001-byte buffer with 4-byte frames holds 250, and the trailing
    // byte is never mixed.
    DWORD frames() const { return DWORD(bytes.size() / format.nBlockAlign); }
};

// Traces the failing call and returns hr unchanged, so error paths read as a single return
// statement.
HRESULT Fail(HRESULT hr, const char* what)
{
    PlatformSoundTrace("dsound", "%s (0x%08x)", what, unsigned(hr));
    return hr;
}

// The call's work, or DSERR_OUTOFMEMORY when the system refuses it the memory.
template <class Body>
HRESULT OutOfMemoryUnless(const char* call, Body&& body)
{
    return RunOrRefuse(std::forward<Body>(body), [call](const char* why) {
        PlatformSoundTrace("dsound", "%s: %s", call, why);
        return DSERR_OUTOFMEMORY;
    });
}

// Attenuation in hundredths of a decibel to a linear gain; the floor is silence.
float Gain(LONG hundredths)
{
    // Worked: -2000 gives 10^-1 = 0.1, and -600 gives about 0.5. Anything at or below -10000 is
    // exact silence, and positive values are held at unity rather than amplifying.
    if (hundredths <= DSBVOLUME_MIN) return 0.0f;
    if (hundredths >= 0) return 1.0f;
    return float(std::pow(10.0, double(hundredths) / 2000.0));
}

bool ValidPcm(const WAVEFORMATEX& f)
{
    // Passes only 8- or 16-bit mono or stereo PCM with a consistent block size; 16-bit stereo, for
    // example, needs nBlockAlign 4. This also keeps nBlockAlign nonzero, which frames() and the
    // cursor math divide by.
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
        (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= 100 && f.nSamplesPerSec <= 200000 &&
        f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// The one mixer behind every DirectSound object: the device, its format and the buffers.
struct Mixer {
    std::mutex lock;  // guards everything below and every buffer's playing state
    // 0 means no open device. PrimaryBuffer::SetFormat and the last object's destructor reset it
    // to 0 after closing.
    SDL_AudioDeviceID device = 0;
    // The format OpenDevice requests and Mix assumes for interleaving. Only
    // PrimaryBuffer::SetFormat changes it.
    int rate = 44100;
    int channels = 2;
    // When set, the device is paused, so output comes only from explicit DirectSoundMixFrames
    // calls.
    bool manual = false;
    int objects = 0;  // live DirectSound objects (buffers keep theirs alive)
    // Primary buffer volume and pan, on the same hundredths-of-a-decibel scale as buffers. They
    // are applied after all buffers are summed.
    LONG masterVolume = 0;
    LONG masterPan = 0;
    // Every live secondary buffer, playing or not. The constructor adds it and the destructor
    // removes it, both under the lock.
    std::vector<SecondaryBuffer*> buffers;
    // Float sum of one chunk, interleaved by device channel, so buffers may exceed 16 bits before
    // Mix clamps.
    std::vector<float> accum;

    void Mix(int16_t* out, int frames);  // lock held
};

Mixer& TheMixer()
{
    // Allocated on first use and never deleted. Every object, buffer and the audio callback share
    // this instance.
    static Mixer* mixer = new Mixer;
    return *mixer;
}

void AudioCallback(void*, Uint8* stream, int len)
{
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    // SDL hands over bytes. With 16-bit samples, a 2048-byte stereo chunk is 2048 / (2*2) = 512
    // frames.
    m.Mix(reinterpret_cast<int16_t*>(stream), len / int(sizeof(int16_t) * m.channels));
}

// Opens the device at the mixer's format; lock not held (the callback takes it).
bool OpenDevice(Mixer& m)
{
    SDL_AudioSpec want{}, have{};
    want.freq = m.rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(m.channels);
    want.samples = 512;
    want.callback = AudioCallback;
    // With no allowed changes, SDL converts to the requested format, so Mix can rely on m.rate and
    // m.channels.
    m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m.device == 0) {
        PlatformSoundTrace("dsound", "cannot open the audio device: %s", SDL_GetError());
        PlatformReportNoSoundDevice();
        return false;
    }
    // In manual mode the device starts paused. Otherwise callbacks begin at once and may take the
    // lock straight away.
    SDL_PauseAudioDevice(m.device, m.manual ? 1 : 0);
    return true;
}

class DirectSoundObject;

// A playable buffer that shares SoundData with its duplicates. It keeps its own cursor, volume,
// pan and play state, all read by the audio thread under the mixer's lock.
class SecondaryBuffer : public RefCounted<IDirectSoundBuffer> {
public:
    SecondaryBuffer(DirectSoundObject* owner, std::shared_ptr<SoundData> data, DWORD flags);
    ~SecondaryBuffer() override;

    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) override;
    HRESULT Restore() override;

    // Adds this buffer's next `frames` frames into acc (device channels); lock held.
    void MixInto(float* acc, int frames, int deviceRate, int deviceChannels);
    const std::shared_ptr<SoundData>& Data() const { return data_; }
    DWORD Flags() const { return flags_; }

    // DirectSoundLoseBuffers sets this for every buffer and Restore clears it. While it is set,
    // Play and Lock fail and MixInto skips the buffer.
    bool lost = false;

private:
    void Cursors(DWORD* play, DWORD* write) const;  // lock held
    float SampleAt(DWORD frame, int channel) const;

    DirectSoundObject* owner_;
    std::shared_ptr<SoundData> data_;
    DWORD flags_;
    LONG volume_ = 0;
    LONG pan_ = 0;
    // Example: 2.5 frames is (2 << 32) | 0x80000000.
    uint64_t position_ = 0;  // frames, 32.32 fixed point
    bool playing_ = false;
    bool looping_ = false;
    // Only one Lock may be outstanding; lockOffset_ and lockBytes_ remember its region for Unlock.
    bool locked_ = false;
    DWORD lockOffset_ = 0, lockBytes_ = 0;
    // The copy the caller writes into between Lock and Unlock. Its data pointer is what Unlock
    // checks ptr1 against.
    std::vector<uint8_t> staging_;
};

// Stands for the device output. It holds no samples, its volume and pan are the mixer's master
// settings, and changing its format reopens the device.
class PrimaryBuffer : public RefCounted<IDirectSoundBuffer> {
public:
    explicit PrimaryBuffer(DirectSoundObject* owner);
    ~PrimaryBuffer() override;

    HRESULT GetCurrentPosition(DWORD*, DWORD*) override { return Unsupported("GetCurrentPosition"); }
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return Unsupported("Lock"); }
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD) override { return Unsupported("SetCurrentPosition"); }
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT Stop() override;
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return Unsupported("Unlock"); }
    HRESULT Restore() override { return DS_OK; }

private:
    static HRESULT Unsupported(const char* what)
    {
        PlatformSoundTrace("dsound", "primary buffer %s needs write-primary access, which is not provided", what);
        return DSERR_INVALIDCALL;
    }
    DirectSoundObject* owner_;
    WAVEFORMATEX format_{};
    // Only GetStatus reads this; mixing does not depend on it.
    bool playing_ = false;
};

// Each started instance counts toward Mixer::objects. Every buffer holds a reference to the object
// that made it.
class DirectSoundObject : public RefCounted<IDirectSound> {
public:
    DirectSoundObject() = default;
    ~DirectSoundObject() override;
    bool Start();

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) override;
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;

    // 0 until SetCooperativeLevel succeeds. CreateSoundBuffer refuses to run before that, and
    // primary SetFormat needs at least DSSCL_PRIORITY.
    DWORD level = 0;
    // Copied into each new primary buffer. Start fills it from the mixer, and a successful primary
    // SetFormat updates it.
    WAVEFORMATEX primaryFormat{};

private:
    // Keeps the destructor from decrementing the object count when Start failed.
    bool started_ = false;
};

// ---- mixing ----

void Mixer::Mix(int16_t* out, int frames)
{
    // n counts samples, not frames: 512 stereo frames is 1024 samples.
    const int n = frames * channels;
    // The accumulator grows once, to the device's chunk; without the memory for it the chunk
    // is silence rather than an exception on the audio thread.
    const bool room = RunOrRefuse(
        [&] {
            accum.assign(size_t(n), 0.0f);
            return true;
        },
        [](const char*) { return false; });
    if (!room) {
        std::memset(out, 0, size_t(n) * sizeof(int16_t));
        return;
    }
    // Each buffer adds into the zeroed accumulator. A one-shot buffer that runs out stops itself
    // inside MixInto.
    for (SecondaryBuffer* b : buffers) b->MixInto(accum.data(), frames, rate, channels);
    // Positive master pan attenuates the left channel by that amount, and negative pan the right.
    // At full volume, pan 1000 gives gl = Gain(-1000) ≈ 0.32 and gr = 1.
    float gl = Gain(masterVolume) * Gain(masterPan > 0 ? -masterPan : 0);
    float gr = Gain(masterVolume) * Gain(masterPan < 0 ? masterPan : 0);
    for (int i = 0; i < n; ++i) {
        // Interleaved stereo puts left at even indexes and right at odd ones. A mono device
        // ignores the master pan.
        float g = channels == 2 ? ((i & 1) ? gr : gl) : Gain(masterVolume);
        float v = std::nearbyint(accum[size_t(i)] * g);
        // Rounding then clamping saturates: two full-scale buffers summing to 65534 come out as
        // 32767 rather than wrapping.
        out[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
}

float SecondaryBuffer::SampleAt(DWORD frame, int channel) const
{
    const WAVEFORMATEX& f = data_->format;
    const uint8_t* p = data_->bytes.data() + size_t(frame) * f.nBlockAlign;
    // Asking for channel 1 of a mono buffer reads channel 0, so mono sources play equally on both
    // sides.
    if (channel >= f.nChannels) channel = f.nChannels - 1;
    // 8-bit PCM is unsigned around 128, and scaling by 256 puts it on the 16-bit range. So 0xFF
    // becomes 127*256 = 32512, and 0x80 becomes 0.
    if (f.wBitsPerSample == 8) return float((int(p[channel]) - 128) * 256);
    p += channel * 2;
    // 16-bit samples are assembled little-endian, whatever the host byte order.
    return float(int16_t(uint16_t(p[0] | (p[1] << 8))));
}

void SecondaryBuffer::MixInto(float* acc, int frames, int deviceRate, int deviceChannels)
{
    if (!playing_ || lost) return;
    const DWORD total = data_->frames();
    // With no whole frame to read the position could never advance, so the buffer is stopped
    // instead.
    if (total == 0) {
        playing_ = false;
        return;
    }
    // Source frames per device frame, in 32.32. 22050 Hz into 44100 gives 0x80000000, half a
    // source frame per output frame; 44100 into 22050 gives 2 << 32, skipping every other frame.
    const uint64_t step = (uint64_t(data_->format.nSamplesPerSec) << 32) / uint64_t(deviceRate);
    const float g = Gain(volume_);
    const float gl = g * Gain(pan_ > 0 ? -pan_ : 0);
    const float gr = g * Gain(pan_ < 0 ? pan_ : 0);
    const int srcChannels = data_->format.nChannels;
    for (int i = 0; i < frames; ++i) {
        DWORD idx = DWORD(position_ >> 32);
        if (idx >= total) {
            if (looping_) {
                // Subtracting the length, rather than zeroing, carries the fractional part across
                // the loop seam.
                position_ -= uint64_t(total) << 32;
                idx = DWORD(position_ >> 32);
            } else {
                // A finished buffer rewinds, as the games expect when they play it again.
                playing_ = false;
                position_ = 0;
                return;
            }
        }
        DWORD next = idx + 1;
        // The last frame blends toward frame 0 only when looping. A one-shot buffer holds its last
        // sample instead of pulling in the start.
        bool haveNext = next < total || looping_;
        if (next >= total) next = 0;
        // The low 32 bits are the fraction: 0x40000000 is 0.25, a quarter of the way to the next
        // frame.
        float frac = float(double(position_ & 0xffffffffu) / 4294967296.0);
        float l = SampleAt(idx, 0), r = SampleAt(idx, 1);
        if (haveNext && frac > 0.0f) {
            l += (SampleAt(next, 0) - l) * frac;
            r += (SampleAt(next, 1) - r) * frac;
        }
        if (deviceChannels == 2) {
            acc[2 * i] += l * gl;
            acc[2 * i + 1] += r * gr;
        } else {
            // A mono device gets the average of a stereo source's panned left and right, or the
            // volume-only gain for a mono source.
            acc[i] += srcChannels == 2 ? (l * gl + r * gr) * 0.5f : l * g;
        }
        position_ += step;
    }
    // Checked again after the chunk, so a one-shot buffer that ran out exactly at the chunk's end
    // stops and rewinds now. GetStatus then reports it finished before the next callback.
    if (DWORD(position_ >> 32) >= total && !looping_) {
        playing_ = false;
        position_ = 0;
    }
}

// ---- secondary buffers ----

SecondaryBuffer::SecondaryBuffer(DirectSoundObject* owner, std::shared_ptr<SoundData> data, DWORD flags)
    : owner_(owner), data_(std::move(data)), flags_(flags)
{
    {
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> hold(m.lock);
        m.buffers.push_back(this);
    }
    // Only once the buffer is registered: a registration refused leaves the owner as it was.
    owner_->AddRef();
}

SecondaryBuffer::~SecondaryBuffer()
{
    {
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> hold(m.lock);
        // Removed under the lock, so the audio thread is never inside this buffer's MixInto while
        // it is being destroyed.
        m.buffers.erase(std::remove(m.buffers.begin(), m.buffers.end(), this), m.buffers.end());
    }
    // This reference, taken in the constructor, keeps the owning object, and with it the device,
    // alive as long as any of its buffers.
    owner_->Release();
}

void SecondaryBuffer::Cursors(DWORD* play, DWORD* write) const
{
    const DWORD size = DWORD(data_->bytes.size());
    const DWORD align = data_->format.nBlockAlign;
    // position_ is in frames. The byte cursor is its whole frame times the block size, and a
    // cursor that has reached the end reads as 0.
    DWORD p = DWORD(position_ >> 32) * align;
    if (p >= size) p = 0;
    // The write cursor leads the play cursor by what the mixer may already have taken: about
    // 15 ms, whole frames.
    DWORD lead = playing_ ? (data_->format.nAvgBytesPerSec * 15 / 1000) / align * align : 0;
    if (play) *play = p;
    // The write cursor wraps: with size 1000, play 900 and lead 200 it is 100.
    if (write) *write = size ? (p + lead) % size : 0;
}

HRESULT SecondaryBuffer::GetCurrentPosition(DWORD* play, DWORD* write)
{
    if (!play && !write) return Fail(DSERR_INVALIDPARAM, "GetCurrentPosition: no output");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    Cursors(play, write);
    return DS_OK;
}

HRESULT SecondaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written)
{
    if (!format || size < sizeof(WAVEFORMATEX)) return Fail(DSERR_INVALIDPARAM, "GetFormat: small structure");
    *format = data_->format;
    if (written) *written = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT SecondaryBuffer::GetVolume(LONG* volume)
{
    if (!volume) return Fail(DSERR_INVALIDPARAM, "GetVolume: no output");
    // A control the buffer was not created with is refused even for reading, as the setters refuse
    // it.
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return Fail(DSERR_CONTROLUNAVAIL, "GetVolume without DSBCAPS_CTRLVOLUME");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    *volume = volume_;
    return DS_OK;
}

HRESULT SecondaryBuffer::GetPan(LONG* pan)
{
    if (!pan) return Fail(DSERR_INVALIDPARAM, "GetPan: no output");
    if (!(flags_ & DSBCAPS_CTRLPAN)) return Fail(DSERR_CONTROLUNAVAIL, "GetPan without DSBCAPS_CTRLPAN");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    *pan = pan_;
    return DS_OK;
}

HRESULT SecondaryBuffer::GetStatus(DWORD* status)
{
    if (!status) return Fail(DSERR_INVALIDPARAM, "GetStatus: no output");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0) |
        (lost ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
}

HRESULT SecondaryBuffer::Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                              DWORD flags)
{
    if (!ptr1 || !bytes1) return Fail(DSERR_INVALIDPARAM, "Lock: no output");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    // A lost buffer refuses Lock before any other check, so the caller must Restore first.
    if (lost) return DSERR_BUFFERLOST;
    if (locked_) return Fail(DSERR_INVALIDCALL, "Lock: the buffer is already locked");
    const DWORD size = DWORD(data_->bytes.size());
    // ENTIREBUFFER overrides both offset and bytes. FROMWRITECURSOR replaces only the offset,
    // taking it from Cursors under the same lock.
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    } else if (flags & DSBLOCK_FROMWRITECURSOR) {
        Cursors(nullptr, &offset);
    }
    // bytes may exceed what lies after offset; the rest wraps to the start of the buffer.
    if (offset >= size || bytes == 0 || bytes > size)
        return Fail(DSERR_INVALIDPARAM, "Lock: region outside the buffer");
    // The caller writes into a copy that Unlock moves in under the mixer's lock, so the audio
    // thread never reads half-written data.
    if (FAILED(OutOfMemoryUnless("Lock", [&] {
            staging_.resize(bytes);
            return DS_OK;
        })))
        return DSERR_OUTOFMEMORY;
    // Worked: size 1000, offset 900 and bytes 300 give first = 100 from offset 900, then 200 more
    // from byte 0, both in one contiguous staging copy.
    DWORD first = std::min(bytes, size - offset);
    // The staging copy starts with the current contents, so a caller that writes only part of the
    // region leaves the rest as it was.
    std::memcpy(staging_.data(), data_->bytes.data() + offset, first);
    if (bytes > first) std::memcpy(staging_.data() + first, data_->bytes.data(), bytes - first);
    locked_ = true;
    lockOffset_ = offset;
    lockBytes_ = bytes;
    *ptr1 = staging_.data();
    *bytes1 = first;
    if (ptr2) *ptr2 = bytes > first ? staging_.data() + first : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    // A wrapping region needs both second outputs. Without them the lock is dropped again and
    // nothing stays outstanding.
    if (bytes > first && (!ptr2 || !bytes2)) {
        locked_ = false;
        return Fail(DSERR_INVALIDPARAM, "Lock: region wraps but no second pointer was given");
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2)
{
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    // Only the pointer Lock handed out is accepted, and only while that lock is outstanding.
    if (!locked_ || ptr1 != staging_.data()) return Fail(DSERR_INVALIDPARAM, "Unlock: not the locked region");
    const DWORD size = DWORD(data_->bytes.size());
    // Recomputes the split Lock used, so ptr2 must point exactly first bytes into staging.
    const DWORD first = std::min(lockBytes_, size - lockOffset_);
    // A caller may commit fewer bytes than it locked but never more. On a mismatch the lock is
    // dropped and nothing is written.
    if (bytes1 > first || (ptr2 && ptr2 != staging_.data() + first) || bytes2 > lockBytes_ - first) {
        locked_ = false;
        return Fail(DSERR_INVALIDPARAM, "Unlock: more bytes than were locked");
    }
    // The copy happens under the mixer's lock, so the audio thread sees either the old bytes or
    // the new ones, and every duplicate sharing this data hears them too.
    std::memcpy(data_->bytes.data() + lockOffset_, staging_.data(), bytes1);
    if (ptr2 && bytes2) std::memcpy(data_->bytes.data(), staging_.data() + first, bytes2);
    locked_ = false;
    return DS_OK;
}

HRESULT SecondaryBuffer::Play(DWORD, DWORD, DWORD flags)
{
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    if (lost) return DSERR_BUFFERLOST;
    // Play resumes from the current position, since Stop keeps it and only a finished one-shot
    // buffer is rewound. Calling Play on a playing buffer just updates the looping flag.
    playing_ = true;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetCurrentPosition(DWORD position)
{
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    if (position >= data_->bytes.size()) return Fail(DSERR_INVALIDPARAM, "SetCurrentPosition: past the end");
    // Byte positions round down to a whole frame: 1001 with 4-byte frames lands on frame 250, with
    // the fraction cleared.
    position_ = uint64_t(position / data_->format.nBlockAlign) << 32;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetFormat(LPCWAVEFORMATEX)
{
    // A secondary buffer keeps the format it was created with.
    return Fail(DSERR_INVALIDCALL, "SetFormat on a secondary buffer");
}

HRESULT SecondaryBuffer::SetVolume(LONG volume)
{
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return Fail(DSERR_CONTROLUNAVAIL, "SetVolume without DSBCAPS_CTRLVOLUME");
    // Checked before the lock. The value is stored as is, and MixInto turns it into a gain on each
    // chunk.
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return Fail(DSERR_INVALIDPARAM, "SetVolume: out of range");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    volume_ = volume;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetPan(LONG pan)
{
    if (!(flags_ & DSBCAPS_CTRLPAN)) return Fail(DSERR_CONTROLUNAVAIL, "SetPan without DSBCAPS_CTRLPAN");
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return Fail(DSERR_INVALIDPARAM, "SetPan: out of range");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    pan_ = pan;
    return DS_OK;
}

HRESULT SecondaryBuffer::Stop()
{
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    // Stop pauses: position_ is kept, so the next Play continues from here.
    playing_ = false;
    return DS_OK;
}

HRESULT SecondaryBuffer::Restore()
{
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    // Only the flag is cleared; the sound data stays as it was.
    lost = false;
    return DS_OK;
}

// ---- primary buffer ----

PrimaryBuffer::PrimaryBuffer(DirectSoundObject* owner) : owner_(owner)
{
    // The primary buffer also holds a reference to its owner, and copies the owner's format at
    // creation.
    owner_->AddRef();
    format_ = owner_->primaryFormat;
}

PrimaryBuffer::~PrimaryBuffer() { owner_->Release(); }

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written)
{
    if (!format || size < sizeof(WAVEFORMATEX)) return Fail(DSERR_INVALIDPARAM, "GetFormat: small structure");
    *format = format_;
    if (written) *written = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT PrimaryBuffer::GetVolume(LONG* volume)
{
    if (!volume) return Fail(DSERR_INVALIDPARAM, "GetVolume: no output");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    *volume = TheMixer().masterVolume;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetPan(LONG* pan)
{
    if (!pan) return Fail(DSERR_INVALIDPARAM, "GetPan: no output");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    *pan = TheMixer().masterPan;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetStatus(DWORD* status)
{
    if (!status) return Fail(DSERR_INVALIDPARAM, "GetStatus: no output");
    *status = playing_ ? (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) : 0;
    return DS_OK;
}

HRESULT PrimaryBuffer::Play(DWORD, DWORD, DWORD flags)
{
    if (!(flags & DSBPLAY_LOOPING)) return Fail(DSERR_INVALIDPARAM, "primary buffer Play without DSBPLAY_LOOPING");
    playing_ = true;
    return DS_OK;
}

HRESULT PrimaryBuffer::Stop()
{
    playing_ = false;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetVolume(LONG volume)
{
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return Fail(DSERR_INVALIDPARAM, "SetVolume: out of range");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    // Takes effect at the next mixed chunk, scaling the summed buffers.
    TheMixer().masterVolume = volume;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetPan(LONG pan)
{
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return Fail(DSERR_INVALIDPARAM, "SetPan: out of range");
    std::lock_guard<std::mutex> hold(TheMixer().lock);
    TheMixer().masterPan = pan;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format)
{
    // The format is validated before the cooperative level, so a bad format reports
    // DSERR_BADFORMAT even at normal level.
    if (!format || !ValidPcm(*format)) return Fail(DSERR_BADFORMAT, "primary SetFormat: not a PCM format we can play");
    if (owner_->level < DSSCL_PRIORITY) return Fail(DSERR_PRIOLEVELNEEDED, "primary SetFormat below DSSCL_PRIORITY");
    Mixer& m = TheMixer();
    // The callback takes the mixer's lock, so the device is closed and reopened outside it.
    if (m.device) SDL_CloseAudioDevice(m.device);
    m.device = 0;
    {
        std::lock_guard<std::mutex> hold(m.lock);
        // Rate and channels change under the lock, so a manual DirectSoundMixFrames call never
        // sees half of the new format.
        m.rate = int(format->nSamplesPerSec);
        m.channels = format->nChannels;
    }
    // On failure, format_ and the owner's primaryFormat stay unchanged.
    if (!OpenDevice(m)) return Fail(DSERR_GENERIC, "primary SetFormat: the device refused the format");
    format_ = *format;
    owner_->primaryFormat = *format;
    return DS_OK;
}

// ---- the DirectSound object ----

bool DirectSoundObject::Start()
{
    Mixer& m = TheMixer();
    // Objects are made and dropped on one thread; the count is locked only for the test mixer.
    if (m.objects == 0) {
        PlatformRouteSoundLibraryMessages();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            PlatformSoundTrace("dsound", "SDL audio: %s", SDL_GetError());
            PlatformReportNoSoundDevice();
            return false;
        }
        // If the device will not open, the audio subsystem is shut down again, so the next Start
        // begins from scratch.
        if (!OpenDevice(m)) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> hold(m.lock);
        // Counted only after the device is open. A failed Start leaves the count alone, and the
        // destructor, seeing started_ false, does not decrement it.
        ++m.objects;
    }
    started_ = true;
    primaryFormat.wFormatTag = WAVE_FORMAT_PCM;
    primaryFormat.nChannels = WORD(m.channels);
    primaryFormat.nSamplesPerSec = DWORD(m.rate);
    primaryFormat.wBitsPerSample = 16;
    // The primary format mirrors the device: 16-bit stereo at 44100 Hz gives nBlockAlign 4 and
    // 176400 bytes a second.
    primaryFormat.nBlockAlign = WORD(2 * m.channels);
    primaryFormat.nAvgBytesPerSec = primaryFormat.nBlockAlign * primaryFormat.nSamplesPerSec;
    return true;
}

DirectSoundObject::~DirectSoundObject()
{
    if (!started_) return;
    Mixer& m = TheMixer();
    int left;
    {
        std::lock_guard<std::mutex> hold(m.lock);
        left = --m.objects;
    }
    // The last object closes the device after the lock is released, as SetFormat does, and quits
    // SDL audio. The next Start opens both again.
    if (left == 0) {
        if (m.device) SDL_CloseAudioDevice(m.device);
        m.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

HRESULT DirectSoundObject::SetCooperativeLevel(HWND, DWORD lvl)
{
    // Accepted levels are NORMAL, PRIORITY and EXCLUSIVE, 1 to 3; the window is not used.
    // WRITEPRIMARY gets its own error because the primary buffer cannot be written.
    if (lvl < DSSCL_NORMAL || lvl > DSSCL_EXCLUSIVE) {
        if (lvl == DSSCL_WRITEPRIMARY) return Fail(DSERR_UNSUPPORTED, "DSSCL_WRITEPRIMARY is not provided");
        return Fail(DSERR_INVALIDPARAM, "SetCooperativeLevel: unknown level");
    }
    level = lvl;
    return DS_OK;
}

HRESULT DirectSoundObject::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer)
{
    if (!buffer) return Fail(DSERR_INVALIDPARAM, "CreateSoundBuffer: no output");
    *buffer = nullptr;
    // Aggregation is refused, and dwSize must cover the whole description.
    if (!desc || desc->dwSize < sizeof(DSBUFFERDESC) || outer)
        return Fail(DSERR_INVALIDPARAM, "CreateSoundBuffer: bad description");
    if (level == 0) return Fail(DSERR_PRIOLEVELNEEDED, "CreateSoundBuffer before SetCooperativeLevel");
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // A primary buffer takes its format from the object, so a size or format in the
        // description is an error.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
            return Fail(DSERR_INVALIDPARAM, "primary buffer with a size or format");
        return OutOfMemoryUnless("CreateSoundBuffer", [&] {
            *buffer = new PrimaryBuffer(this);
            return DS_OK;
        });
    }
    if (!desc->lpwfxFormat || !ValidPcm(*desc->lpwfxFormat))
        return Fail(DSERR_BADFORMAT, "CreateSoundBuffer: not a PCM format we can play");
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
        return Fail(DSERR_INVALIDPARAM, "CreateSoundBuffer: bad size");
    return OutOfMemoryUnless("CreateSoundBuffer", [&] {
        auto data = std::make_shared<SoundData>();
        data->format = *desc->lpwfxFormat;
        data->format.cbSize = 0;
        // cbSize and nAvgBytesPerSec are rebuilt from the validated fields. The 15 ms write lead
        // in Cursors is therefore right even if the caller passed a wrong byte rate.
        data->format.nAvgBytesPerSec = data->format.nBlockAlign * data->format.nSamplesPerSec;
        // New buffers hold silence.
        data->bytes.assign(desc->dwBufferBytes, data->format.wBitsPerSample == 8 ? 0x80 : 0);
        *buffer = new SecondaryBuffer(this, std::move(data), desc->dwFlags);
        return DS_OK;
    });
}

HRESULT DirectSoundObject::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate)
{
    if (!duplicate) return Fail(DSERR_INVALIDPARAM, "DuplicateSoundBuffer: no output");
    *duplicate = nullptr;
    // Only this implementation's secondary buffers can be duplicated; a primary buffer fails the
    // cast.
    auto* src = dynamic_cast<SecondaryBuffer*>(original);
    if (!src) return Fail(DSERR_INVALIDCALL, "DuplicateSoundBuffer: not a secondary buffer");
    return OutOfMemoryUnless("DuplicateSoundBuffer", [&] {
        *duplicate = new SecondaryBuffer(this, src->Data(), src->Flags());
        return DS_OK;
    });
}

}  // namespace

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* out, IUnknown* outer)
{
    if (!out) return Fail(DSERR_INVALIDPARAM, "DirectSoundCreate: no output");
    *out = nullptr;
    if (device || outer) return Fail(DSERR_NODRIVER, "DirectSoundCreate: only the default device exists");
    DirectSoundObject* ds = nullptr;
    if (FAILED(OutOfMemoryUnless("DirectSoundCreate", [&] {
            ds = new DirectSoundObject;
            return DS_OK;
        })))
        return DSERR_OUTOFMEMORY;
    // Start opens the device for the first object. If it fails, the new object is released rather
    // than returned.
    if (!ds->Start()) {
        ds->Release();
        return Fail(DSERR_NODRIVER, "DirectSoundCreate: no audio device");
    }
    *out = ds;
    return DS_OK;
}

void DirectSoundSetManualMixing(bool manual)
{
    Mixer& m = TheMixer();
    {
        std::lock_guard<std::mutex> hold(m.lock);
        // Set under the lock so OpenDevice and Mix agree on the mode. The pause itself is issued
        // after the lock is released.
        m.manual = manual;
    }
    if (m.device) SDL_PauseAudioDevice(m.device, manual ? 1 : 0);
}

bool DirectSoundMixFrames(int16_t* out, int frames)
{
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    // Returns false when no DirectSound object exists, leaving out untouched.
    if (m.objects == 0) return false;
    // Runs the same Mix the audio callback runs, advancing every playing buffer by frames.
    m.Mix(out, frames);
    return true;
}

void DirectSoundLoseBuffers()
{
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    // Only secondary buffers are marked, and each stays lost until its own Restore.
    for (SecondaryBuffer* b : m.buffers) b->lost = true;
}
