/*
 * Tests a DirectMusic-style performance, loader, segments and audio paths by writing small WAV and
 * MIDI files, loading and playing them, then checking the rendered samples, segment notifications
 * and recorded events. The PerformanceTest fixture switches on the manual clock, creates a
 * performance and a loader, and routes segment notifications to an event handle. It then
 * initialises audio, builds a dynamic stereo path, and points the loader at a scratch folder. Each
 * test writes bytes with the sound_builders helpers, calls Load and Play, and advances time only
 * through dmusic_testing::Render. Render returns interleaved two-channel floats, so frame i's
 * first channel is at index i*2. Drain and TakeEvents consume what has piled up, so each later
 * check sees only what happened after the last call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/dmusic_testing.h"
#include "platform/tests/dmusic/sound_builders_support.h"
#include "platform/tests/support/limited_child.h"
#include "platform/tests/support/scratch_directory.h"
#include "platform/tests/support/sound_device_absent.h"

using namespace sound_builders;
using dmusic_testing::EventKind;

namespace {

namespace fs = std::filesystem;

// A performance on the manual clock with a stereo path, files written to a scratch folder.
class PerformanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock is switched on before the performance exists, so time moves only when a
        // test calls Render.
        dmusic_testing::UseManualClock(true);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                                   reinterpret_cast<void**>(&perf_)),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                   reinterpret_cast<void**>(&loader_)),
                  S_OK);
        // An auto-reset event that starts unsignalled; one successful wait clears it, which the
        // tests rely on when they check it twice.
        event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_EQ(perf_->AddNotificationType(GUID_NOTIFICATION_SEGMENT), S_OK);
        ASSERT_EQ(perf_->SetNotificationHandle(event_, 0), S_OK);
        // The notification type and handle are set before InitAudio; the 64 passed here and to the
        // path below is the pchannel count.
        ASSERT_EQ(perf_->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, DMUS_AUDIOF_ALL,
                                   nullptr),
                  S_OK);
        ASSERT_EQ(perf_->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 64, TRUE, &path_), S_OK);
        // Each char is widened to one wchar_t, so the folder name reaches the loader unchanged as
        // long as it is ASCII.
        std::string dir = dir_.string();
        std::wstring wdir(dir.begin(), dir.end());
        ASSERT_EQ(loader_->SetSearchDirectory(GUID_DirectMusicAllTypes, wdir.c_str(), FALSE), S_OK);
    }

    // Also runs after a failed ASSERT in SetUp, so every pointer is checked for null before it is
    // released.
    void TearDown() override
    {
        // Segments are released first; Load only ever stores non-null pointers here.
        for (IDirectMusicSegment8* s : segments_) s->Release();
        // CloseDown comes before the final Release of the performance.
        if (perf_) {
            perf_->CloseDown();
            perf_->Release();
        }
        if (path_) path_->Release();
        if (loader_) loader_->Release();
        if (event_) CloseHandle(event_);
        // Resets the clock so tests outside this fixture start on the real clock.
        dmusic_testing::UseManualClock(false);
    }

    // Writes the bytes into the scratch folder and loads them by bare name through the search
    // directory; the result may be null, so callers assert on it. Non-null segments are kept in
    // segments_ so that TearDown releases them.
    IDirectMusicSegment8* Load(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(WriteFile((dir_ / name).string(), bytes));
        std::wstring wname(name.begin(), name.end());
        IDirectMusicSegment8* seg = nullptr;
        HRESULT hr = loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wname.c_str(),
                                                 reinterpret_cast<void**>(&seg));
        EXPECT_EQ(hr, S_OK) << name;
        if (seg) segments_.push_back(seg);
        return seg;
    }

    HRESULT Play(IDirectMusicSegment8* seg, bool secondary)
    {
        // A primary play (secondary false) replaces any playing primary, while secondaries add to
        // what is sounding; every play goes to path_.
        return perf_->PlaySegmentEx(seg, nullptr, nullptr, DMUS_SEGF_DEFAULT | (secondary ? DMUS_SEGF_SECONDARY : 0), 0,
                                    nullptr, nullptr, path_);
    }

    // Every notification waiting: (option, segment it names).
    std::vector<std::pair<DWORD, IDirectMusicSegment*>> Drain()
    {
        // Collects every waiting notification as (option, segment) and frees each message, which
        // leaves the queue empty.
        std::vector<std::pair<DWORD, IDirectMusicSegment*>> out;
        DMUS_NOTIFICATION_PMSG* m = nullptr;
        // The loop stops on the first result other than S_OK, which is how an empty queue shows.
        while (perf_->GetNotificationPMsg(&m) == S_OK) {
            EXPECT_TRUE(m->guidNotificationType == GUID_NOTIFICATION_SEGMENT);
            IDirectMusicSegmentState8* state = nullptr;
            IDirectMusicSegment* seg = nullptr;
            // punkUser carries the segment state, from which the segment is read.
            EXPECT_EQ(m->punkUser->QueryInterface(IID_IDirectMusicSegmentState8, reinterpret_cast<void**>(&state)),
                      S_OK);
            EXPECT_EQ(state->GetSegment(&seg), S_OK);
            out.push_back({m->dwNotificationOption, seg});
            // The reference from GetSegment is dropped at once; the pointer is kept only to
            // compare identities, and segments_ keeps the segment alive.
            seg->Release();
            state->Release();
            EXPECT_EQ(perf_->FreePMsg(reinterpret_cast<DMUS_PMSG*>(m)), S_OK);
        }
        return out;
    }

    // from and to are indices into the interleaved vector, not frame numbers; to is clamped to the
    // size, and an empty range gives 0.
    static double Peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
    {
        double peak = 0;
        for (size_t i = from; i < std::min(to, v.size()); ++i) peak = std::max(peak, double(std::fabs(v[i])));
        return peak;
    }

    // scratch_ is declared before dir_, so it is built first and dir_ can read its path.
    ScratchDirectory scratch_{"dmusic"};
    const fs::path dir_ = scratch_.Path();
    IDirectMusicPerformance8* perf_ = nullptr;
    IDirectMusicLoader8* loader_ = nullptr;
    IDirectMusicAudioPath8* path_ = nullptr;
    HANDLE event_ = nullptr;
    std::vector<IDirectMusicSegment8*> segments_;
};

// Uses a zero timeout, so it never blocks, and a true result also resets the auto-reset event.
bool Signalled(HANDLE e) { return WaitForSingleObject(e, 0) == WAIT_OBJECT_0; }

}  // namespace

TEST_F(PerformanceTest, WaveEndsWithStartAlmostEndAndEndInOrder)
{
    // Level 8192 of 32768 full scale gives a sample value of 0.25.
    IDirectMusicSegment8* seg = Load("tone.wav", MakeConstantWave(44100, 44100, 8192));  // one second
    ASSERT_TRUE(seg);
    EXPECT_FALSE(Signalled(event_));
    ASSERT_EQ(Play(seg, true), S_OK);
    // SEGSTART is raised by PlaySegmentEx itself, before any frames are rendered.
    EXPECT_TRUE(Signalled(event_));
    EXPECT_EQ(perf_->IsPlaying(seg, nullptr), S_OK);
    auto n = Drain();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].first, DWORD(DMUS_NOTIFICATION_SEGSTART));
    EXPECT_EQ(n[0].second, seg);

    // 22050 frames is half of the one-second wave, so no notification falls due here.
    auto out = dmusic_testing::Render(perf_, 22050);
    EXPECT_NEAR(out[0], 0.25f, 1e-3);
    // 22049*2+1 is the second channel of the last frame rendered.
    EXPECT_NEAR(out[22049 * 2 + 1], 0.25f, 1e-3);
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(Signalled(event_));

    // Brings the total to 66150 frames, so the wave's end at frame 44100 falls at frame 22050 of
    // this render.
    out = dmusic_testing::Render(perf_, 44100);
    EXPECT_TRUE(Signalled(event_));
    n = Drain();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].first, DWORD(DMUS_NOTIFICATION_SEGALMOSTEND));
    EXPECT_EQ(n[1].first, DWORD(DMUS_NOTIFICATION_SEGEND));
    EXPECT_EQ(perf_->IsPlaying(seg, nullptr), S_FALSE);
    // Sound stops exactly where the wave ends.
    EXPECT_NEAR(out[(22050 - 1) * 2], 0.25f, 1e-3);
    // Frame 22050 of this render is frame 44100 overall, the first frame past the end of the wave.
    EXPECT_EQ(out[22050 * 2], 0.0f);
}

TEST_F(PerformanceTest, SecondariesOverlapAndAPrimaryReplacesThePrimary)
{
    IDirectMusicSegment8* a = Load("a.wav", MakeConstantWave(44100, 44100, 4096));
    IDirectMusicSegment8* b = Load("b.wav", MakeConstantWave(44100, 44100, 8192));
    ASSERT_TRUE(a && b);
    // Two instances of one segment sound together.
    ASSERT_EQ(Play(a, true), S_OK);
    // Each 4096-level instance gives 0.125, so the two together give 0.25.
    ASSERT_EQ(Play(a, true), S_OK);
    auto out = dmusic_testing::Render(perf_, 100);
    EXPECT_NEAR(out[0], 0.25f, 1e-3);
    Drain();

    // A primary over the secondaries leaves them playing.
    ASSERT_EQ(Play(b, false), S_OK);
    out = dmusic_testing::Render(perf_, 100);
    // The two secondaries at 0.125 each plus primary b at 0.25 give 0.5.
    EXPECT_NEAR(out[0], 0.5f, 1e-3);
    // A second primary replaces the first: the first is aborted, then the new one starts.
    ASSERT_EQ(Play(a, false), S_OK);
    // b's SEGSTART is still queued because nothing was drained after it was played.
    auto n = Drain();
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0], std::make_pair(DWORD(DMUS_NOTIFICATION_SEGSTART), static_cast<IDirectMusicSegment*>(b)));
    EXPECT_EQ(n[1], std::make_pair(DWORD(DMUS_NOTIFICATION_SEGABORT), static_cast<IDirectMusicSegment*>(b)));
    EXPECT_EQ(n[2], std::make_pair(DWORD(DMUS_NOTIFICATION_SEGSTART), static_cast<IDirectMusicSegment*>(a)));
    EXPECT_EQ(perf_->IsPlaying(b, nullptr), S_FALSE);
    out = dmusic_testing::Render(perf_, 100);
    // The two secondary instances of a (0.25) plus a as the new primary (0.125) give 0.375.
    EXPECT_NEAR(out[0], 0.375f, 1e-3);

    // StopEx on a segment stops every instance of it.
    ASSERT_EQ(perf_->StopEx(a, 0, 0), S_OK);
    // The three aborts are a's two secondary instances and its primary instance.
    n = Drain();
    ASSERT_EQ(n.size(), 3u);
    for (auto& e : n) EXPECT_EQ(e.first, DWORD(DMUS_NOTIFICATION_SEGABORT));
    out = dmusic_testing::Render(perf_, 100);
    EXPECT_EQ(Peak(out), 0.0);
}

TEST_F(PerformanceTest, RepeatsLoopThenEnd)
{
    // 1000 frames, and two repeats make three passes of 3000 frames in all.
    IDirectMusicSegment8* seg = Load("short.wav", MakeConstantWave(44100, 1000, 8192));
    ASSERT_TRUE(seg);
    ASSERT_EQ(seg->SetRepeats(2), S_OK);
    ASSERT_EQ(Play(seg, true), S_OK);
    auto out = dmusic_testing::Render(perf_, 4000);
    EXPECT_NEAR(out[2999 * 2], 0.25f, 1e-3);  // three passes, seamless
    // Frame 3000 is the first frame after the third pass.
    EXPECT_EQ(out[3000 * 2], 0.0f);
    auto n = Drain();
    std::vector<DWORD> options;
    for (auto& e : n) options.push_back(e.first);
    EXPECT_EQ(options,
              (std::vector<DWORD>{DMUS_NOTIFICATION_SEGSTART, DMUS_NOTIFICATION_SEGLOOP, DMUS_NOTIFICATION_SEGLOOP,
                                  DMUS_NOTIFICATION_SEGALMOSTEND, DMUS_NOTIFICATION_SEGEND}));

    // Infinite repeats go on until stopped, and never announce an end.
    ASSERT_EQ(seg->SetRepeats(DMUS_SEG_REPEAT_INFINITE), S_OK);
    ASSERT_EQ(Play(seg, false), S_OK);
    // At 1000 frames a pass, a second of output holds about 44 passes, so at least 40 loop
    // notifications are expected.
    out = dmusic_testing::Render(perf_, 44100);
    EXPECT_NEAR(out[44099 * 2], 0.25f, 1e-3);
    n = Drain();
    for (auto& e : n) {
        EXPECT_NE(e.first, DWORD(DMUS_NOTIFICATION_SEGEND));
        EXPECT_NE(e.first, DWORD(DMUS_NOTIFICATION_SEGALMOSTEND));
    }
    EXPECT_GE(n.size(), 40u);
    // Passing nullptr stops everything playing; only the one infinite instance is left, so there
    // is a single abort.
    ASSERT_EQ(perf_->StopEx(nullptr, 0, 0), S_OK);
    n = Drain();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].first, DWORD(DMUS_NOTIFICATION_SEGABORT));
}

TEST_F(PerformanceTest, EmptySegmentsEndAtOnceEvenWhenLooped)
{
    // A WAVE with no sample bytes, next to a MIDI file with one track that holds only the
    // end-of-track event.
    IDirectMusicSegment8* wave = Load("empty.wav", MakeWaveRaw(1, 44100, 1, 16, {}));
    IDirectMusicSegment8* midi = Load("empty.mid", MakeMidi(0, 96, {{}}));
    ASSERT_TRUE(wave && midi);
    wave->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    midi->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    ASSERT_EQ(Play(wave, true), S_OK);
    ASSERT_EQ(Play(midi, true), S_OK);
    dmusic_testing::Render(perf_, 64);
    auto n = Drain();
    // Six notifications across the two segments, ending with SEGEND, show that neither infinite
    // repeat count made a zero-length segment loop.
    ASSERT_EQ(n.size(), 6u);
    EXPECT_EQ(n[5].first, DWORD(DMUS_NOTIFICATION_SEGEND));
    EXPECT_EQ(perf_->IsPlaying(wave, nullptr), S_FALSE);
    EXPECT_EQ(perf_->IsPlaying(midi, nullptr), S_FALSE);
}

TEST_F(PerformanceTest, VolumeIsInHundredthsOfADecibel)
{
    IDirectMusicSegment8* seg = Load("loud.wav", MakeConstantWave(44100, 44100, 16384));
    ASSERT_TRUE(seg);
    ASSERT_EQ(Play(seg, true), S_OK);
    ASSERT_EQ(path_->SetVolume(-2000, 0), S_OK);  // -20 dB: a tenth
    auto out = dmusic_testing::Render(perf_, 64);
    // 16384 is half of full scale, so 0.5 times a tenth gives 0.05.
    EXPECT_NEAR(out[0], 0.05f, 1e-4);
    ASSERT_EQ(path_->SetVolume(-600, 0), S_OK);
    out = dmusic_testing::Render(perf_, 64);
    // -600 is -6 dB, a factor of 10^-0.3, which gives about 0.2506.
    EXPECT_NEAR(out[0], 0.5 * std::pow(10.0, -0.3), 1e-4);
    ASSERT_EQ(path_->SetVolume(-20000, 0), S_OK);  // below the floor: silence
    out = dmusic_testing::Render(perf_, 64);
    EXPECT_EQ(Peak(out), 0.0);
    ASSERT_EQ(path_->SetVolume(0, 1000), S_OK);  // a one-second ramp up
    out = dmusic_testing::Render(perf_, 22050);
    EXPECT_LT(out[0], 0.01f);
    // At the ramp's midpoint the level is half of 0.5, so the gain moves linearly in amplitude and
    // not in decibels.
    EXPECT_NEAR(out[22049 * 2], 0.25f, 0.01f);
    auto events = dmusic_testing::TakeEvents(perf_);
    std::vector<double> volumes;
    for (auto& e : events)
        if (e.kind == EventKind::Volume) volumes.push_back(e.value);
    // The -20000 request is recorded as -9600, which is the floor it was clamped to.
    EXPECT_EQ(volumes, (std::vector<double>{-2000, -600, -9600, 0}));
}

TEST_F(PerformanceTest, ForcedTempoDrivesMidiTiming)
{
    // Notes at tick 0 and one quarter later; the file asks for 60 beats per minute.
    std::vector<uint8_t> track = TempoEvent(0, 60);
    // With division 480, the second note at tick 480 is one quarter later: one second at the
    // file's 60 beats per minute, which is 44100 frames.
    Append(track, TwoNoteTrack(480, 480));
    IDirectMusicSegment8* seg = Load("song.mid", MakeMidi(0, 480, {track}));
    ASSERT_TRUE(seg);
    // The same call on a WAVE segment returns DMUS_E_SET_UNSUPPORTED, as the loader test below
    // shows.
    ASSERT_EQ(seg->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr), S_OK);

    auto noteFrames = [&](std::vector<dmusic_testing::Event> events) {
        std::vector<uint64_t> frames;
        for (auto& e : events)
            if (e.kind == EventKind::NoteOn) frames.push_back(e.frame);
        return frames;
    };

    // Its own tempo: the second note a second after the first.
    dmusic_testing::TakeEvents(perf_);
    // The event log was emptied just before this, so TakeEvents below returns only this play's
    // notes.
    ASSERT_EQ(Play(seg, false), S_OK);
    uint64_t start = 0;
    dmusic_testing::Render(perf_, 44100 * 3);
    auto frames = noteFrames(dmusic_testing::TakeEvents(perf_));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NEAR(double(frames[1] - frames[0]), 44100, 64);
    // Clears the first play's notifications so the count at the end covers only the second play.
    Drain();

    // Tempo track off and 170 beats per minute sent to the performance.
    ASSERT_EQ(seg->SetParam(GUID_DisableTempo, 0xFFFF, 0, 0, nullptr), S_OK);
    DMUS_PMSG* msg = nullptr;
    // The message must come from AllocPMsg and be at least the size of a tempo message, or
    // SendPMsg refuses it.
    ASSERT_EQ(perf_->AllocPMsg(sizeof(DMUS_TEMPO_PMSG), &msg), S_OK);
    auto* tempo = reinterpret_cast<DMUS_TEMPO_PMSG*>(msg);
    tempo->dblTempo = 170;
    // DMUS_PMSGF_REFTIME with a zero time stamp asks for the tempo change at once.
    tempo->dwFlags = DMUS_PMSGF_REFTIME;
    tempo->dwType = DMUS_PMSGT_TEMPO;
    ASSERT_EQ(perf_->SendPMsg(msg), S_OK);
    ASSERT_EQ(Play(seg, false), S_OK);
    dmusic_testing::Render(perf_, 44100);
    auto events = dmusic_testing::TakeEvents(perf_);
    ASSERT_GE(events.size(), 2u);
    // The tempo change is logged before the segment starts, and the start event records the tempo
    // in force, 170.
    EXPECT_EQ(events[0].kind, EventKind::Tempo);
    EXPECT_EQ(events[0].value, 170);
    EXPECT_EQ(events[1].kind, EventKind::SegmentStart);
    EXPECT_EQ(events[1].value, 170);
    EXPECT_FALSE(events[1].secondary);
    start = events[1].frame;
    frames = noteFrames(events);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NEAR(double(frames[0] - start), 0, 64);
    // 60/170 s is about 15565 frames; both quarters end near 31129 frames, inside the 44100 frames
    // rendered.
    EXPECT_NEAR(double(frames[1] - frames[0]), 44100.0 * 60 / 170, 64);
    // The piece (two quarters) ends after 2 x 60/170 s.
    auto n = Drain();
    // Only the second play is queued, since the first play's notifications were drained earlier.
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[2].first, DWORD(DMUS_NOTIFICATION_SEGEND));
}

TEST_F(PerformanceTest, MessagesAreCheckedAndOwnedOnce)
{
    DMUS_PMSG* msg = nullptr;
    // Four bytes is smaller than a message header, so the request is refused.
    EXPECT_EQ(perf_->AllocPMsg(4, &msg), E_INVALIDARG);
    // A tempo message smaller than the structure is refused, not read past its end.
    ASSERT_EQ(perf_->AllocPMsg(sizeof(DMUS_PMSG), &msg), S_OK);
    msg->dwType = DMUS_PMSGT_TEMPO;
    EXPECT_EQ(perf_->SendPMsg(msg), E_INVALIDARG);
    // A refused SendPMsg leaves the message with the caller, who must still free it.
    EXPECT_EQ(perf_->FreePMsg(msg), S_OK);
    EXPECT_EQ(perf_->FreePMsg(msg), E_INVALIDARG);  // freed twice

    ASSERT_EQ(perf_->AllocPMsg(sizeof(DMUS_TEMPO_PMSG), &msg), S_OK);
    msg->dwType = DMUS_PMSGT_TEMPO;
    reinterpret_cast<DMUS_TEMPO_PMSG*>(msg)->dblTempo = 0;
    // A zero tempo and a NaN tempo are both rejected before the message is queued.
    EXPECT_EQ(perf_->SendPMsg(msg), E_INVALIDARG);
    reinterpret_cast<DMUS_TEMPO_PMSG*>(msg)->dblTempo = std::nan("");
    EXPECT_EQ(perf_->SendPMsg(msg), E_INVALIDARG);
    msg->dwType = 99;
    EXPECT_EQ(perf_->SendPMsg(msg), DMUS_E_TYPE_UNSUPPORTED);
    // After these refusals the message still belongs to the test and is freed once.
    EXPECT_EQ(perf_->FreePMsg(msg), S_OK);

    DMUS_TEMPO_PMSG onStack{};
    // A message not obtained from AllocPMsg is refused, even when its size and layout are right.
    EXPECT_EQ(perf_->SendPMsg(reinterpret_cast<DMUS_PMSG*>(&onStack)), E_INVALIDARG);
}

TEST_F(PerformanceTest, SegmentsOutliveTheirLastOutsideReference)
{
    IDirectMusicSegment8* seg = Load("keep.wav", MakeConstantWave(44100, 500, 8192));
    ASSERT_TRUE(seg);
    IDirectMusicSegmentState* state = nullptr;
    ASSERT_EQ(perf_->PlaySegmentEx(seg, nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, &state, nullptr, path_), S_OK);
    ASSERT_TRUE(state);
    // Removing the pointer from segments_ keeps TearDown from releasing it a second time after the
    // Release below.
    segments_.clear();
    EXPECT_GT(seg->Release(), 0u);  // the playing state still holds it
    auto out = dmusic_testing::Render(perf_, 1000);
    EXPECT_NEAR(out[0], 0.25f, 1e-3);
    IDirectMusicSegment* back = nullptr;
    ASSERT_EQ(state->GetSegment(&back), S_OK);
    EXPECT_EQ(back, seg);
    back->Release();
    auto n = Drain();
    // The 500-frame wave ends inside the 1000 frames rendered, so its notifications are all queued
    // by now.
    EXPECT_EQ(n.size(), 3u);
    EXPECT_EQ(state->Release(), 0u);  // the last reference, after the notifications were freed
}

TEST_F(PerformanceTest, LoaderRefusesMissingForeignAndDamagedFiles)
{
    IDirectMusicSegment8* seg = nullptr;
    // A missing file fails at open and leaves the out pointer null.
    EXPECT_EQ(loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, L"none.wav",
                                          reinterpret_cast<void**>(&seg)),
              DMUS_E_LOADER_FAILEDOPEN);
    EXPECT_EQ(seg, nullptr);
    ASSERT_TRUE(WriteFile((dir_ / "text.wav").string(), {'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, L"text.wav",
                                          reinterpret_cast<void**>(&seg)),
              DMUS_E_LOADER_FORMATNOTSUPPORTED);
    // Format tag 3 with 32-bit samples is refused as an invalid file, not as an unsupported
    // format.
    ASSERT_TRUE(WriteFile((dir_ / "float.wav").string(), MakeWaveRaw(3, 44100, 1, 32, {0, 0, 0, 0})));
    EXPECT_EQ(loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, L"float.wav",
                                          reinterpret_cast<void**>(&seg)),
              DMUS_E_INVALIDFILE);
    EXPECT_EQ(seg, nullptr);

    // A name with backslashes and another letter case is found all the same.
    fs::create_directories(dir_ / "Wav");
    ASSERT_TRUE(WriteFile((dir_ / "Wav" / "Kick.wav").string(), MakeConstantWave(44100, 10, 100)));
    // The file is stored as Wav/Kick.wav, but the lookup uses a backslash and different letter
    // case.
    EXPECT_EQ(loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, L"wav\\kick.WAV",
                                          reinterpret_cast<void**>(&seg)),
              S_OK);
    ASSERT_TRUE(seg);
    // This SetParam is refused on a WAVE segment but accepted on the MIDI segment further down.
    EXPECT_EQ(seg->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr), DMUS_E_SET_UNSUPPORTED);
    seg->Release();

    // A RIFF MIDI file carries a standard MIDI file in its data chunk; through the object
    // description as well as by name.
    std::vector<uint8_t> smf = MakeMidi(0, 96, {TwoNoteTrack(96, 192)});
    // The RIFF size field starts as zero and is patched once the whole buffer is built.
    std::vector<uint8_t> rmid = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    // PutLE appends a 4-byte little-endian value; its last argument is the byte width, not a
    // position. This writes the data chunk's size.
    PutLE(rmid, uint32_t(smf.size()), 4);
    Append(rmid, smf);
    // The RIFF size counts everything after the 8-byte RIFF header.
    uint32_t riff = uint32_t(rmid.size() - 8);
    for (int i = 0; i < 4; ++i) rmid[4 + i] = uint8_t(riff >> (8 * i));
    ASSERT_TRUE(WriteFile((dir_ / "song.rmi").string(), rmid));
    DMUS_OBJECTDESC desc{};
    desc.dwSize = sizeof desc;
    desc.guidClass = CLSID_DirectMusicSegment;
    std::wcscpy(desc.wszFileName, L"song.rmi");
    seg = nullptr;
    ASSERT_EQ(loader_->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&seg)), S_OK);
    MUSIC_TIME length = 0;
    EXPECT_EQ(seg->GetLength(&length), S_OK);
    // The track ends at tick 288, which is three quarters at division 96; at 768 music-time units
    // per quarter that gives a length of 2304.
    EXPECT_EQ(length, 288 * 768 / 96);
    EXPECT_EQ(seg->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr), S_OK);
    seg->Release();
    // The same wrapper cut short is refused.
    rmid.resize(rmid.size() - 10);
    // After cutting 10 bytes, the RIFF and data sizes promise more bytes than the file holds.
    ASSERT_TRUE(WriteFile((dir_ / "cut.rmi").string(), rmid));
    EXPECT_EQ(loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, L"cut.rmi",
                                          reinterpret_cast<void**>(&seg)),
              DMUS_E_INVALIDFILE);
}

// Memory the system refuses (a shell's `ulimit -v`) fails the load that needed it with
// E_OUTOFMEMORY (a short sound at a low rate is many megabytes at the mixing rate); a small
// sound still loads and plays.
TEST_F(PerformanceTest, MemoryRefusedFailsTheLoadAndTheRestPlaysOn)
{
    // 200 kB at 1,000 frames a second: 70 MB at the mixing rate.
    ASSERT_TRUE(WriteFile((dir_ / "long.wav").string(), MakeWaveRaw(1, 1000, 1, 8, std::vector<uint8_t>(200000, 200))));
    // A 100-frame sound, so loading it needs little memory.
    ASSERT_TRUE(WriteFile((dir_ / "short.wav").string(), MakeConstantWave(44100, 100, 8000)));
    // The lambda's return value comes back as result; the failure message below maps each code to
    // its meaning.
    const int result = RunWithAddressSpaceHeadroom(kSmallHeadroom, [&] {
        IDirectMusicSegment8* seg = nullptr;
        // The long load must fail with E_OUTOFMEMORY and also leave seg null.
        if (loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, L"long.wav",
                                        reinterpret_cast<void**>(&seg)) != E_OUTOFMEMORY ||
            seg)
            return 1;
        if (loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, L"short.wav",
                                        reinterpret_cast<void**>(&seg)) != S_OK)
            return 2;
        if (Play(seg, true) != S_OK) return 3;
        return Peak(dmusic_testing::Render(perf_, 50)) > 0.1 ? 0 : 4;
    });
    // 200,000 one-byte frames at 1,000 a second last 200 s, which is 8.82 million frames at 44,100
    // a second.
    EXPECT_EQ(result, 0) << "1: the long sound loaded; 2: the short one did not; 3: nor did it play; 4: silence; "
                            "-1: the refusal escaped as an exception";
}

TEST_F(PerformanceTest, MidiSoundsOnlyAfterItsInstrumentsAreDownloaded)
{
    // The second note is at tick 384 and ends at tick 480: five quarters at division 96.
    std::vector<uint8_t> track = TwoNoteTrack(96, 96 * 4);
    IDirectMusicSegment8* seg = Load("tune.mid", MakeMidi(1, 96, {track}));
    ASSERT_TRUE(seg);
    ASSERT_EQ(Play(seg, true), S_OK);
    // Until Download runs there are no instruments, so the played segment renders silence.
    auto quiet = dmusic_testing::Render(perf_, 22050);
    EXPECT_EQ(Peak(quiet), 0.0);
    // Stops the silent play so the next Play starts clean.
    perf_->StopEx(nullptr, 0, 0);

    ASSERT_EQ(seg->Download(path_), S_OK);
    ASSERT_EQ(Play(seg, true), S_OK);
    auto loud = dmusic_testing::Render(perf_, 22050);
    EXPECT_GT(Peak(loud), 0.02);

    // When the piece ends its last notes are released, not cut: the sound fades out.
    dmusic_testing::Render(perf_, 44100 * 5 / 2);
    // No tempo event is given, and the piece runs its five quarters within the 2.5 s just
    // rendered.
    EXPECT_EQ(perf_->IsPlaying(seg, nullptr), S_FALSE);
    ASSERT_EQ(Play(seg, true), S_OK);
    // The extra 64 frames take the render past the end of the five quarters.
    dmusic_testing::Render(perf_, 44100 * 5 / 2 + 64);  // five quarters at 120 beats per minute
    EXPECT_EQ(perf_->IsPlaying(seg, nullptr), S_FALSE);
    // Sound is still present in the 0.1 s after the segment ended, because the released notes are
    // fading out.
    auto tail = dmusic_testing::Render(perf_, 4410);
    EXPECT_GT(Peak(tail), 0.001);
    auto later = dmusic_testing::Render(perf_, 44100 * 5);
    // The start index counts interleaved samples, so only the last 2205 frames of the five seconds
    // are checked.
    EXPECT_LT(Peak(later, later.size() - 4410), 0.001);
}

TEST_F(PerformanceTest, DownloadFailsLoudlyWithoutTheSoundFont)
{
    IDirectMusicSegment8* seg = Load("x.mid", MakeMidi(0, 96, {TwoNoteTrack(96, 192)}));
    ASSERT_TRUE(seg);
    // Points the sound font at a file that is not there, so Download fails to open it.
    dmusic_testing::SetSoundFontPath((dir_ / "missing.sf2").string());
    // EXPECT and not ASSERT, so the path is restored on the next line even when this check fails.
    EXPECT_EQ(seg->Download(path_), DMUS_E_LOADER_FAILEDOPEN);
    dmusic_testing::SetSoundFontPath("/usr/share/sounds/sf2/default-GM.sf2");
}

TEST(PerformanceSetup, CallsBeforeInitAudioFail)
{
    dmusic_testing::UseManualClock(true);
    IDirectMusicPerformance8* perf = nullptr;
    ASSERT_EQ(DirectMusicCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                        IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&perf)),
              S_OK);
    IDirectMusicAudioPath8* path = nullptr;
    // Before InitAudio, creating a path fails and leaves the out pointer null.
    EXPECT_EQ(perf->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 64, TRUE, &path), DMUS_E_NOT_INIT);
    EXPECT_EQ(path, nullptr);
    IDirectMusicLoader8* wrong = nullptr;
    // The performance does not hand out the loader interface.
    EXPECT_EQ(perf->QueryInterface(IID_IDirectMusicLoader8, reinterpret_cast<void**>(&wrong)), E_NOINTERFACE);
    ASSERT_EQ(perf->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, 0, nullptr), S_OK);
    // A second InitAudio is refused.
    EXPECT_EQ(perf->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, 0, nullptr),
              DMUS_E_ALREADY_INITED);
    // The default path is held past the performance's CloseDown and Release, to check calls on it
    // afterwards.
    EXPECT_EQ(perf->GetDefaultAudioPath(&path), S_OK);
    perf->CloseDown();
    EXPECT_EQ(perf->Release(), 0u);
    // The default path outlives its performance safely.
    EXPECT_EQ(path->SetVolume(-100, 0), DMUS_E_NOT_INIT);
    // Once the performance is gone, calls on the path return DMUS_E_NOT_INIT and its own reference
    // is the last one.
    EXPECT_EQ(path->Release(), 0u);
    dmusic_testing::UseManualClock(false);
}

// The real output path: SDL's disk driver writes what the callback mixes to a file.
TEST(PerformanceOutput, DiskDriverReceivesTheMix)
{
    // Uses its own scratch folder, since this test runs outside the fixture.
    ScratchDirectory scratch("dmusic-disk");
    const fs::path file = scratch.Path() / "mix.raw";
    const fs::path wav = scratch.Path() / "tone.wav";
    // Two seconds of a 440 Hz sine at half amplitude, so the peak expected in the output is about
    // 0.5.
    ASSERT_TRUE(WriteFile(wav.string(), MakeSineWave(44100, 44100 * 2, 440, 0.5)));
    // Both variables are set before the performance opens the device, so SDL's disk driver writes
    // the mix to this file.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // The real clock is needed, since the audio callback mixes in real time.
    dmusic_testing::UseManualClock(false);

    IDirectMusicPerformance8* perf = nullptr;
    IDirectMusicLoader8* loader = nullptr;
    ASSERT_EQ(DirectMusicCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                        IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&perf)),
              S_OK);
    ASSERT_EQ(DirectMusicCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                        reinterpret_cast<void**>(&loader)),
              S_OK);
    ASSERT_EQ(perf->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, 0, nullptr), S_OK);
    IDirectMusicSegment8* seg = nullptr;
    std::string name = wav.string();
    std::wstring wname(name.begin(), name.end());
    ASSERT_EQ(loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wname.c_str(),
                                         reinterpret_cast<void**>(&seg)),
              S_OK);
    ASSERT_EQ(perf->PlaySegmentEx(seg, nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, nullptr, nullptr, nullptr), S_OK);
    // Lets the callback run for a while so the file holds enough mixed data.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    perf->CloseDown();
    seg->Release();
    loader->Release();
    perf->Release();
    // Switches the driver back once the performance is released.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // At least 1024 four-byte floats must have been written.
    ASSERT_GE(bytes.size(), 4096u);
    double peak = 0;
    // Reads the file as raw 32-bit floats in the machine's byte order.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        float v;
        std::memcpy(&v, bytes.data() + i, 4);
        peak = std::max(peak, double(std::fabs(v)));
    }
    // A peak between 0.3 and 1.0 shows the half-amplitude sine reached the file without being lost
    // or clipped.
    EXPECT_GT(peak, 0.3);
    EXPECT_LE(peak, 1.0);
}

// A program that never takes its notifications fills the queue; the notifications past the
// limit are dropped, which a debugger hears of and the terminal does not.
TEST_F(PerformanceTest, AFullNotificationQueueIsADebuggerTrace)
{
    // 16 frames a pass, so the 80000 frames rendered below make about 5000 loop notifications,
    // more than the 4096 the queue keeps.
    IDirectMusicSegment8* seg = Load("tick.wav", MakeConstantWave(44100, 16, 8192));
    ASSERT_TRUE(seg);
    ASSERT_EQ(seg->SetRepeats(DMUS_SEG_REPEAT_INFINITE), S_OK);
    ASSERT_EQ(Play(seg, true), S_OK);
    std::string terminal, debugger;
    {
        // The braces limit the ScopedEnvironment object's lifetime to the stderr capture.
        ScopedEnvironment quiet("PLATFORM_DEBUG_OUTPUT", "");
        testing::internal::CaptureStderr();
        dmusic_testing::Render(perf_, 16 * 5000);
        terminal = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(terminal, "");
    // The high-water mark stops at the queue limit; the notifications beyond it are dropped.
    EXPECT_EQ(dmusic_testing::NotificationHighWater(perf_), 4096u);
    // Draining takes exactly the 4096 that were kept.
    EXPECT_EQ(Drain().size(), 4096u);
    // Taken, the queue fills afresh; at close-down the debugger hears how far it ever filled.
    ASSERT_EQ(perf_->StopEx(nullptr, 0, 0), S_OK);
    {
        // With debug output on, CloseDown writes the high-water line to stderr, where the capture
        // collects it.
        ScopedEnvironment traced("PLATFORM_DEBUG_OUTPUT", "1");
        testing::internal::CaptureStderr();
        perf_->CloseDown();
        debugger = testing::internal::GetCapturedStderr();
    }
    // The line reports the highest number of notifications ever waiting at once, even though the
    // queue was emptied before close-down.
    EXPECT_NE(debugger.find("dmusic: segment notifications: at most 4096 of 4096 waited at once"), std::string::npos)
        << debugger;
}

// A machine without a sound device: InitAudio fails, every call after it fails as before, and
// the terminal gets one plain line for the whole run; the reasons are the debugger's.
TEST(PerformanceSetup, WithoutASoundDeviceTheTerminalGetsOneLine)
{
    dmusic_testing::UseManualClock(false);
    // Each call of start creates a performance, sees InitAudio fail with E_FAIL, and checks that a
    // later call fails with DMUS_E_NOT_INIT.
    auto start = [] {
        IDirectMusicPerformance8* perf = nullptr;
        EXPECT_EQ(DirectMusicCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                            IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&perf)),
                  S_OK);
        EXPECT_EQ(perf->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, 0, nullptr),
                  E_FAIL);
        IDirectMusicAudioPath8* path = nullptr;
        EXPECT_EQ(perf->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 64, TRUE, &path), DMUS_E_NOT_INIT);
        perf->CloseDown();
        perf->Release();
    };
    // The three strings are the terminal output of the first and second runs of start and the
    // debugger output.
    const auto [first, second, traced] = StartWithoutASoundDevice(start);
    // The terminal line is written once; the second run adds nothing.
    EXPECT_EQ(first, "No sound device could be opened: the game runs without sound.\n");
    EXPECT_EQ(second, "");
    // 0x80004005 is the value of E_FAIL, the code InitAudio returned above.
    EXPECT_NE(traced.find("dmusic: InitAudio failed (0x80004005): no audio: "), std::string::npos) << traced;
    EXPECT_NE(traced.find("dmusic: CreateStandardAudioPath failed"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("No sound device"), std::string::npos) << traced;
}
