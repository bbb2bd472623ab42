/*
 * Tests the DirectSound layer without real playback by switching on manual mixing and pulling
 * mixed frames through DirectSoundMixFrames. Each fixture test gets a device at priority level
 * whose primary buffer is 44100 Hz stereo 16-bit. It fills secondary buffers with known PCM and
 * compares the mixed samples with values worked out by hand. The tests cover decibel volume and
 * pan, saturation, 8-bit conversion, resampling, cursors and locks, duplicates, lost buffers,
 * refused requests and memory refusal in a limited child. Two standalone tests cover how the
 * primary format and a missing device change the device.
 */
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dsound/dsound_testing.h"
#include "platform/tests/support/limited_child.h"
#include "platform/tests/support/sound_device_absent.h"

namespace {

// No test needs a sound card: without one, the dummy driver still runs the mixer.
[[maybe_unused]] const bool kDummyAudio = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

// One DirectSound object per test with a paused device: every frame the test sees is one it
// asked the mixer for.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Turned on before DirectSoundCreate and turned off only in TearDown, after every object
        // has been released.
        DirectSoundSetManualMixing(true);
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
        // Priority level is what lets the primary's SetFormat succeed; at DSSCL_NORMAL it returns
        // DSERR_PRIOLEVELNEEDED, as the last device test shows.
        ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
        // With the device stereo, Mix reads two int16 values per frame: left, then right.
        WAVEFORMATEX f = Format(44100, 2, 16);
        ASSERT_EQ(primary->SetFormat(&f), DS_OK);
    }
    void TearDown() override
    {
        // Secondary buffers and the primary are released first, so the device's own Release is the
        // one expected to bring the count to zero.
        for (auto* b : buffers) b->Release();
        if (primary) primary->Release();
        if (ds) {
            EXPECT_EQ(ds->Release(), 0u);
        }
        // Runs even after a failed EXPECT, so the next test starts with automatic mixing off until
        // its own SetUp.
        DirectSoundSetManualMixing(false);
    }
    static WAVEFORMATEX Format(DWORD rate, WORD channels, WORD bits)
    {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = channels;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = bits;
        // Bytes per frame: 2 channels of 16 bits give 4, so nAvgBytesPerSec is 4 * 44100 = 176400;
        // mono 8-bit gives 1.
        f.nBlockAlign = WORD(channels * bits / 8);
        f.nAvgBytesPerSec = f.nBlockAlign * rate;
        return f;
    }
    // A buffer filled with `bytes`.
    LPDIRECTSOUNDBUFFER Make(const std::vector<uint8_t>& bytes, WAVEFORMATEX f,
                             DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN)
    {
        // The buffer is exactly as long as `bytes`, so Mono16(1000, ...) makes a 2000-byte buffer.
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, DWORD(bytes.size()), 0, &f};
        LPDIRECTSOUNDBUFFER b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        // A failed create returns null without adding anything to `buffers`.
        if (!b) return nullptr;
        void *p1, *p2;
        DWORD n1, n2;
        EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        // Copies only the first locked piece, relying on a whole-buffer lock of a fresh buffer to
        // return it in one region.
        std::memcpy(p1, bytes.data(), n1);
        EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
        // Tracked so TearDown releases it; buffers made any other way must be pushed by the test
        // itself.
        buffers.push_back(b);
        return b;
    }
    static std::vector<uint8_t> Mono16(int frames, int16_t value)
    {
        std::vector<uint8_t> v;
        for (int i = 0; i < frames; ++i) {
            // Little-endian, low byte first: 10000 is 0x2710 and is stored as 0x10, 0x27.
            v.push_back(uint8_t(value & 0xff));
            v.push_back(uint8_t((value >> 8) & 0xff));
        }
        return v;
    }
    std::vector<int16_t> Mix(int frames)
    {
        // Interleaved stereo, so out[2 * i] is the left sample of frame i.
        std::vector<int16_t> out(size_t(frames) * 2);
        // EXPECT rather than ASSERT: a failed mix still returns the zero-filled vector.
        EXPECT_TRUE(DirectSoundMixFrames(out.data(), frames));
        return out;
    }

    LPDIRECTSOUND ds = nullptr;
    LPDIRECTSOUNDBUFFER primary = nullptr;
    std::vector<LPDIRECTSOUNDBUFFER> buffers;
};

}  // namespace

TEST_F(DirectSoundTest, VolumeAndPanFollowTheDecibelScale)
{
    auto* b = Make(Mono16(1000, 10000), Format(44100, 1, 16));
    ASSERT_EQ(b->SetVolume(-600), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    auto out = Mix(10);
    // Volume is in hundredths of a decibel: -600 is -6 dB, an amplitude factor of 10^(-0.3) ≈
    // 0.5012.
    int expected = int(std::lround(10000 * std::pow(10.0, -600 / 2000.0)));  // 5012
    EXPECT_EQ(out[0], expected);
    EXPECT_EQ(out[1], expected);
    ASSERT_EQ(b->SetVolume(0), DS_OK);
    ASSERT_EQ(b->SetPan(-2000), DS_OK);  // towards the left: the right is attenuated 20 dB
    out = Mix(10);
    EXPECT_EQ(out[0], 10000);
    // The left keeps 10000; -20 dB scales the right to 10000 * 0.1 = 1000.
    EXPECT_EQ(out[1], 1000);
    ASSERT_EQ(b->SetPan(DSBPAN_RIGHT), DS_OK);
    out = Mix(10);
    // A full right pan silences the left entirely instead of merely attenuating it.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 10000);
    ASSERT_EQ(b->SetVolume(DSBVOLUME_MIN), DS_OK);
    out = Mix(10);
    EXPECT_EQ(out[1], 0);
    LONG v = 0, p = 0;
    EXPECT_EQ(b->GetVolume(&v), DS_OK);
    EXPECT_EQ(b->GetPan(&p), DS_OK);
    EXPECT_EQ(v, DSBVOLUME_MIN);
    EXPECT_EQ(p, DSBPAN_RIGHT);
    // Volume above 0 and pan beyond 10000 are both rejected as out of range.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, MixSaturatesAndConvertsEightBit)
{
    auto* a = Make(Mono16(100, 30000), Format(44100, 1, 16));
    auto* b = Make(Mono16(100, 30000), Format(44100, 1, 16));
    // 200 bytes of stereo 8-bit make 100 frames; unsigned 0x00 is 0 - 128 = -128, which scaled by
    // 256 gives -32768.
    auto* c = Make(std::vector<uint8_t>(200, 0x00), Format(44100, 2, 8));  // stereo 8-bit, -128
    a->Play(0, 0, 0);
    b->Play(0, 0, 0);
    auto out = Mix(4);
    // A mono source feeds both channels; 30000 + 30000 = 60000 is clamped to 32767.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
    a->Stop();
    b->Stop();
    c->Play(0, 0, 0);
    auto d = Make(Mono16(100, -30000), Format(44100, 1, 16));
    d->Play(0, 0, 0);
    out = Mix(4);
    EXPECT_EQ(out[0], -32768);  // -32768 - 30000 would wrap to a loud positive value
    d->Stop();
    out = Mix(4);
    EXPECT_EQ(out[0], -32768);
    auto* e = Make(std::vector<uint8_t>(100, 0xC0), Format(44100, 1, 8));
    // c is stopped first so that e is heard alone.
    c->Stop();
    e->Play(0, 0, 0);
    out = Mix(2);
    // 0xC0 is 192, and 192 - 128 = 64, scaled by 256 to 16384.
    EXPECT_EQ(out[0], 64 * 256);
}

TEST_F(DirectSoundTest, OtherRatesAreResampled)
{
    // A ramp at half the device rate: every other output frame lies halfway between two.
    std::vector<uint8_t> bytes;
    // Source frame i holds i * 100: 0, 100, 200 and so on.
    for (int i = 0; i < 100; ++i) {
        int16_t v = int16_t(i * 100);
        bytes.push_back(uint8_t(v & 0xff));
        bytes.push_back(uint8_t(v >> 8));
    }
    auto* b = Make(bytes, Format(22050, 1, 16));
    b->Play(0, 0, 0);
    auto out = Mix(8);
    // Output frame i sits at source position i / 2, so frame 3 lies halfway between 100 and 200
    // and gives 150 = 3 * 50; only left samples are checked.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[size_t(2 * i)], i * 50) << i;
    DWORD play = 0;
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 8u);  // 4 source frames of 2 bytes
}

TEST_F(DirectSoundTest, FinishedBufferStopsAtPositionZero)
{
    auto* b = Make(Mono16(10, 1000), Format(44100, 1, 16));
    b->Play(0, 0, 0);
    auto out = Mix(16);
    // Frames 0 to 9 carry the buffer's ten frames; from frame 10 on a non-looping buffer adds
    // silence.
    EXPECT_EQ(out[2 * 9], 1000);
    EXPECT_EQ(out[2 * 10], 0);
    DWORD status = 0, play = 1;
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
    b->GetCurrentPosition(&play, nullptr);
    // play starts at 1 so that the 0 read back is written by GetCurrentPosition.
    EXPECT_EQ(play, 0u);
}

TEST_F(DirectSoundTest, DuplicatesShareDataButNotVolumeOrPosition)
{
    auto* a = Make(Mono16(100, 1000), Format(44100, 1, 16));
    LPDIRECTSOUNDBUFFER dup = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(a, &dup), DS_OK);
    // A duplicate is not made through Make, so it is pushed here to be released in TearDown.
    buffers.push_back(dup);
    a->SetVolume(-2000);  // a tenth
    a->Play(0, 0, 0);
    // The original alone plays 50 of its 100 frames, leaving 50.
    Mix(50);
    dup->Play(0, 0, 0);
    auto out = Mix(60);
    // The original at a tenth gives 100 and the duplicate 1000, summing to 1100.
    EXPECT_EQ(out[0], 1100);
    EXPECT_EQ(out[2 * 55], 1000);  // the original has finished, the duplicate plays on
    // Data written through one is heard through the other.
    void *p1, *p2;
    DWORD n1, n2;
    // Zeroes the first 4 bytes, that is two mono frames, through the original only.
    ASSERT_EQ(a->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memset(p1, 0, n1);
    ASSERT_EQ(a->Unlock(p1, n1, p2, n2), DS_OK);
    dup->Stop();
    dup->SetCurrentPosition(0);
    dup->Play(0, 0, 0);
    out = Mix(3);
    EXPECT_EQ(out[0], 0);
    // Frames 0 and 1 were zeroed, while frame 2 still holds 1000.
    EXPECT_EQ(out[2 * 2], 1000);
}

TEST_F(DirectSoundTest, LoopingStreamCursorsAndWrappingLocks)
{
    auto* s = Make(Mono16(1000, 0), Format(44100, 1, 16));
    s->Play(0, 0, DSBPLAY_LOOPING);
    // 900 frames of 2 bytes move the play cursor to 1800 in the 2000-byte ring.
    Mix(900);
    DWORD play = 0, write = 0, status = 0;
    s->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 1800u);
    // 15 ms at 44100 Hz is 661.5 frames, truncated to 661, so (1800 + 1322) % 2000 = 1122.
    EXPECT_EQ(write, (1800u + 661 * 2) % 2000u);  // 15 ms ahead, in whole frames
    Mix(300);
    s->GetCurrentPosition(&play, nullptr);
    // 1800 + 600 bytes = 2400 wraps to 400.
    EXPECT_EQ(play, 400u);
    s->GetStatus(&status);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    // A region across the end comes in two pieces.
    void *p1, *p2;
    DWORD n1, n2;
    // 200 bytes from 1900 in a 2000-byte buffer run 100 bytes to the end, then 100 from the start.
    ASSERT_EQ(s->Lock(1900, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(s->Lock(0, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDCALL);  // already locked
    // Sizes that do not match what Lock handed out are refused.
    EXPECT_EQ(s->Unlock(p1, n1, p2, n2 + 1), DSERR_INVALIDPARAM);
    // An offset equal to the buffer size is out of range.
    EXPECT_EQ(s->Lock(2000, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, LostBuffersRefuseUntilRestored)
{
    auto* s = Make(Mono16(100, 500), Format(44100, 1, 16));
    DirectSoundLoseBuffers();
    void *p1, *p2;
    DWORD n1, n2, status = 0;
    EXPECT_EQ(s->Lock(0, 2, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(s->Play(0, 0, 0), DSERR_BUFFERLOST);
    s->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(s->Restore(), DS_OK);
    EXPECT_EQ(s->Play(0, 0, 0), DS_OK);
    // After Restore the buffer's 500-valued samples play without being written again.
    EXPECT_EQ(Mix(1)[0], 500);
}

TEST_F(DirectSoundTest, RefusesWhatItCannotDo)
{
    WAVEFORMATEX bad = Format(44100, 1, 16);
    // Only WAVE_FORMAT_PCM is accepted.
    bad.wFormatTag = 2;  // compressed
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, 100, 0, &bad};
    LPDIRECTSOUNDBUFFER b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DSERR_BADFORMAT);
    WAVEFORMATEX none = Format(44100, 1, 16);
    none.nChannels = 0;
    desc.lpwfxFormat = &none;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DSERR_BADFORMAT);
    // After a failed create the out pointer stays null.
    EXPECT_EQ(b, nullptr);
    // Flags 0 request no volume control, so SetVolume is unavailable.
    auto* plain = Make(Mono16(10, 0), Format(44100, 1, 16), 0);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    void *p1, *p2;
    DWORD n1, n2;
    EXPECT_EQ(primary->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDCALL);
    EXPECT_EQ(primary->SetFormat(&bad), DSERR_BADFORMAT);
    WAVEFORMATEX got{};
    EXPECT_EQ(primary->GetFormat(&got, sizeof got, nullptr), DS_OK);
    // The refused SetFormat left the primary at 44100 Hz.
    EXPECT_EQ(got.nSamplesPerSec, 44100u);
    GUID other{};
    LPDIRECTSOUND second = nullptr;
    EXPECT_EQ(DirectSoundCreate(&other, &second, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(second, nullptr);
}

// Memory the system refuses (a shell's `ulimit -v`) fails the call that needed it with
// DSERR_OUTOFMEMORY, and the buffers already there go on working.
TEST_F(DirectSoundTest, MemoryRefusedIsOutOfMemory)
{
    WAVEFORMATEX f = Format(44100, 2, 16);
    // A 72 MiB buffer is made before the limit so that it exists inside the limited child.
    DSBUFFERDESC largeDesc{sizeof(DSBUFFERDESC), 0, 72u << 20, 0, &f};
    LPDIRECTSOUNDBUFFER large = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&largeDesc, &large, nullptr), DS_OK);
    buffers.push_back(large);
    const int result = RunWithAddressSpaceHeadroom(kSmallHeadroom, [&] {
        WAVEFORMATEX format = f;
        // 128 MiB must be refused with DSERR_OUTOFMEMORY, leaving `b` null.
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 128u << 20, 0, &format};
        LPDIRECTSOUNDBUFFER b = nullptr;
        if (ds->CreateSoundBuffer(&desc, &b, nullptr) != DSERR_OUTOFMEMORY || b) return 1;
        void *p1, *p2;
        DWORD n1, n2;
        if (large->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER) != DSERR_OUTOFMEMORY) return 2;
        // With little headroom left, a 1024-byte lock and its Unlock must still succeed.
        if (large->Lock(0, 1024, &p1, &n1, &p2, &n2, 0) != DS_OK || large->Unlock(p1, n1, p2, n2) != DS_OK) return 3;
        return 0;
    });
    // Each nonzero code names the step that failed in the child.
    EXPECT_EQ(result, 0) << "1: a buffer made; 2: a lock of more than there is memory for; 3: a small lock "
                            "refused; -1: the refusal escaped as an exception";
}

TEST(DirectSoundDevice, PrimaryFormatChangesTheDeviceRate)
{
    DirectSoundSetManualMixing(true);
    LPDIRECTSOUND ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    // Normal level first, so the SetFormat below is refused for lack of priority.
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    DSBUFFERDESC pd{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    LPDIRECTSOUNDBUFFER primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
    // The device becomes 22050 Hz mono 16-bit.
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    ASSERT_EQ(primary->SetFormat(&f), DS_OK);
    // A 44100 Hz buffer now advances two frames per device frame; the device is mono.
    std::vector<uint8_t> bytes(400, 0);
    WAVEFORMATEX bf{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    DSBUFFERDESC bd{sizeof(DSBUFFERDESC), 0, 400, 0, &bf};
    LPDIRECTSOUNDBUFFER b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&bd, &b, nullptr), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // With the device mono, ten frames need only ten samples.
    std::vector<int16_t> out(10);
    ASSERT_TRUE(DirectSoundMixFrames(out.data(), 10));
    DWORD play = 0;
    b->GetCurrentPosition(&play, nullptr);
    // Ten device frames at a 2:1 rate ratio advance 20 source frames of 2 bytes each, that is 40
    // bytes.
    EXPECT_EQ(play, 40u);
    b->Release();
    primary->Release();
    EXPECT_EQ(ds->Release(), 0u);
    // Once the last device is released, mixing reports false.
    EXPECT_FALSE(DirectSoundMixFrames(out.data(), 10));
    DirectSoundSetManualMixing(false);
}

// A machine without a sound device: DirectSoundCreate says there is no driver, and the terminal
// gets one plain line for the whole run; the reasons are the debugger's.
TEST(DirectSoundDevice, WithoutADeviceTheTerminalGetsOneLine)
{
    auto create = [] {
        // A non-null placeholder, so that the test sees DirectSoundCreate clear it.
        LPDIRECTSOUND ds = reinterpret_cast<LPDIRECTSOUND>(1);
        EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
        EXPECT_EQ(ds, nullptr);
    };
    // `first` must hold the one terminal line and `second` nothing, while the details turn up only
    // in `traced`.
    const auto [first, second, traced] = StartWithoutASoundDevice(create);
    EXPECT_EQ(first, "No sound device could be opened: the game runs without sound.\n");
    EXPECT_EQ(second, "");
    EXPECT_NE(traced.find("dsound: SDL audio: "), std::string::npos) << traced;
    EXPECT_NE(traced.find("dsound: DirectSoundCreate: no audio device (0x88780078)"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("No sound device"), std::string::npos) << traced;
}
