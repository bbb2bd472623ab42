/*
 * Tests the game's sound player against the dmusic layer. Each fixture test writes wave and MIDI
 * files into a scratch working directory, binds option pointers and a command poster, starts the
 * player on the manual clock and loads the sounds. It then plays, stops or renders, and inspects
 * the events the performance recorded. Rendering decides how much time passes, and PollSoundEvents
 * turns starts, ends, loops and aborts into commands that RecordCommand collects in Commands.
 * Three standalone tests cover the built data set, real output through SDL's disk driver and a
 * failed audio device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "fenwolt/Game/Engine/Sound.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/dmusic_testing.h"
#include "platform/tests/dmusic/sound_builders_support.h"
#include "platform/tests/support/scratch_directory.h"
#include "platform/tests/support/test_requirements.h"

using namespace sound_builders;
using dmusic_testing::EventKind;
namespace fs = std::filesystem;

namespace {

// Every (command, parameter) pair the player posts, in order. RecordCommand is bound by address as
// a free function and captures nothing, so the log lives at namespace scope and tests clear it
// before they read it.
std::vector<std::pair<int32_t, uint32_t>> Commands;
void RecordCommand(int32_t command, uint32_t parameter) { Commands.push_back({command, parameter}); }

// A working directory holding the game's sound files (all but "wav\post.wav"), and the
// sound player started in it on the manual clock.
class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_.emplace("fenwolt-sound");
        const fs::path& dir = scratch_->Path();
        fs::create_directories(dir / "wav");
        // The effect at index i gets the constant level 1000 * (i + 1): gasp, at 0, is 1000 and
        // whistle, at 1, is 2000. These are the levels the restart and volume tests divide by
        // 32768 to predict samples.
        const char* effects[] = {"gasp", "whistle", "shoot",    "kick",  "head", "crowd",
                                 "boo",  "cheer",   "whistlel", nullptr, "foul"};
        // The null slot writes no file, so its sound is left without a segment.
        for (int i = 0; i < 11; ++i) {
            if (!effects[i]) continue;
            ASSERT_TRUE(WriteFile((dir / "wav" / (std::string(effects[i]) + ".wav")).string(),
                                  MakeConstantWave(22050, 2205, int16_t(1000 * (i + 1)))));
        }
        // Music: two quarters at 480 ticks per quarter (the file says 60 beats per minute).
        std::vector<uint8_t> track = TempoEvent(0, 60);
        // Two quarters of 480 ticks: at a forced tempo T the piece lasts 2 * 60 / T seconds, which
        // is one second at 120 and half a second at 240.
        Append(track, TwoNoteTrack(480, 480));
        // All three music files hold the same piece.
        for (const char* name : {"dvxtitle.mid", "qn002.mid", "qn003.mid"})
            ASSERT_TRUE(WriteFile((dir / "wav" / name).string(), MakeMidi(1, 480, {track})));

        musicOn_ = 1;
        effectsOn_ = 1;
        volume_ = 100;
        // The player reads the options through these pointers, so a test switches music, effects
        // or volume just by assigning the members below.
        BindSoundOptions({&musicOn_, &effectsOn_, &volume_});
        BindSoundCommandPoster(&RecordCommand);
        Commands.clear();
        // Both are globals that tests change, so they are reset here to tempo 100 and no notified
        // sound.
        MusicTempo = 100;
        LastNotifiedSound = SOUND_NONE;
        // The manual clock is set before InitSoundPlayer so that time moves only when a test
        // renders.
        dmusic_testing::UseManualClock(true);
        InitSoundPlayer();
        LoadSounds();
        ASSERT_NE(GetSoundPerformance(), nullptr);
        // Drains what init and loading recorded, so each test sees only events caused by its own
        // calls.
        dmusic_testing::TakeEvents(GetSoundPerformance());
    }

    void TearDown() override
    {
        // The player is shut down before unbinding. The options must be unbound because they point
        // at this fixture's members, which die with it.
        ShutdownSoundPlayer();
        dmusic_testing::UseManualClock(false);
        BindSoundOptions({});
        BindSoundCommandPoster(nullptr);
        scratch_.reset();
    }

    // Mixes that many frames and advances the manual clock by them; a 16-bit level L comes out as
    // L / 32768.
    std::vector<float> Render(size_t frames) { return dmusic_testing::Render(GetSoundPerformance(), frames); }
    // Returns and clears the pending events, so no event is seen twice.
    std::vector<dmusic_testing::Event> Events() { return dmusic_testing::TakeEvents(GetSoundPerformance()); }

    // The segments started since the last look, as sound ids, with how they were started.
    std::vector<std::pair<SoundId, bool>> Starts()
    {
        // Consumes every pending event but keeps only segment starts. The bool is true for
        // PlaySecondarySound and false for PlayPrimarySound, as the tests below show.
        std::vector<std::pair<SoundId, bool>> out;
        for (auto& e : Events())
            if (e.kind == EventKind::SegmentStart) out.push_back({FindSoundBySegment(e.segment), e.secondary});
        return out;
    }

    // The working directory: the sound files and nothing else.
    std::optional<ScratchDirectory> scratch_;
    // 1 turns music or effects on and 0 off; volume 100 is full level.
    int32_t musicOn_ = 1;
    int32_t effectsOn_ = 1;
    int32_t volume_ = 100;
};

using Start = std::pair<SoundId, bool>;

}  // namespace

TEST_F(SoundPlayerTest, LoadsEveryFileThatExistsAndIgnoresTheMissingOne)
{
    // SOUND_POST is the one id whose file SetUp leaves out.
    for (SoundId id = 0; id < SOUND_COUNT; ++id) {
        if (id == SOUND_POST)
            EXPECT_EQ(GetSoundSegment(id), nullptr);
        else
            EXPECT_NE(GetSoundSegment(id), nullptr) << SoundTable[id];
    }
    EXPECT_EQ(FindSoundBySegment(GetSoundSegment(SOUND_CHEER)), SOUND_CHEER);
    EXPECT_EQ(FindSoundBySegment(nullptr), SOUND_NONE);
    // Every operation on the missing sound does nothing.
    PlaySecondarySound(SOUND_POST, true);
    PlayPrimarySound(SOUND_POST, false);
    EXPECT_EQ(StopSound(SOUND_POST), 0);
    EXPECT_FALSE(IsSoundPlaying(SOUND_POST));
    EXPECT_TRUE(Starts().empty());
    // Ids outside the table, negative ones included, are refused.
    PlaySecondarySound(-1, true);
    PlaySecondarySound(SOUND_NONE, true);
    PlayPrimarySound(-3, true);
    EXPECT_EQ(StopSound(-1), 0);
    EXPECT_EQ(StopSound(SOUND_NONE), 0);
    EXPECT_TRUE(Starts().empty());
}

TEST_F(SoundPlayerTest, MusicSwitchGatesMusicButNotEffects)
{
    musicOn_ = 0;
    // With music off, music ids are refused whether played as primary or secondary, while the kick
    // still starts.
    PlayPrimarySound(SOUND_TITLE_MUSIC, true);
    PlaySecondarySound(SOUND_MATCH_MUSIC_1, true);
    PlaySecondarySound(SOUND_KICK, false);
    EXPECT_EQ(Starts(), (std::vector<Start>{{SOUND_KICK, true}}));
    EXPECT_FALSE(IsSoundPlaying(SOUND_TITLE_MUSIC));
    EXPECT_FALSE(IsSoundPlaying(SOUND_MATCH_MUSIC_1));
    EXPECT_TRUE(IsSoundPlaying(SOUND_KICK));

    musicOn_ = 1;
    effectsOn_ = 0;
    // With effects off the cheer is refused, while match music played as a secondary still starts,
    // flagged secondary.
    PlaySecondarySound(SOUND_CHEER, true);
    PlaySecondarySound(SOUND_MATCH_MUSIC_1, false);
    PlayPrimarySound(SOUND_TITLE_MUSIC, false);
    EXPECT_EQ(Starts(), (std::vector<Start>{{SOUND_MATCH_MUSIC_1, true}, {SOUND_TITLE_MUSIC, false}}));
}

TEST_F(SoundPlayerTest, RestartDecidesWhetherAPlayingEffectStartsAgain)
{
    PlaySecondarySound(SOUND_WHISTLE, false);
    // Restart false leaves the playing whistle alone. Restart true adds a second instance beside
    // it instead of replacing it, so the mix is 2 * 2000 / 32768, about 0.122.
    PlaySecondarySound(SOUND_WHISTLE, false);
    EXPECT_EQ(Starts().size(), 1u);
    PlaySecondarySound(SOUND_WHISTLE, true);
    EXPECT_EQ(Starts().size(), 1u);
    // Both instances sound: the whistle's level (2000 / 32768) twice.
    auto out = Render(64);
    EXPECT_NEAR(out[0], 2 * 2000 / 32768.0, 1e-3);
    // A playing primary is not started again either.
    PlayPrimarySound(SOUND_TITLE_MUSIC, false);
    PlayPrimarySound(SOUND_TITLE_MUSIC, false);
    EXPECT_EQ(Starts().size(), 1u);
}

TEST_F(SoundPlayerTest, VolumeMapsToHundredthsOfADecibelAndIsClamped)
{
    auto volumes = [&] {
        std::vector<double> v;
        for (auto& e : Events())
            if (e.kind == EventKind::Volume) v.push_back(e.value);
        return v;
    };
    // Each value is clamped to 0..100 and then mapped to (v - 100) * 25. So 50 gives -1250, 0
    // gives -2500, 150 clamps to 100 and gives 0, and -5 clamps to 0 and gives -2500.
    SetSoundVolume(50);
    SetSoundVolume(100);
    SetSoundVolume(0);
    SetSoundVolume(150);
    SetSoundVolume(-5);
    EXPECT_EQ(volumes(), (std::vector<double>{-1250, 0, -2500, 0, -2500}));
    // Playing applies the options volume first.
    volume_ = 80;
    PlaySecondarySound(SOUND_GASP, false);
    auto events = Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::Volume);
    EXPECT_EQ(events[0].value, -500);
    EXPECT_EQ(events[1].kind, EventKind::SegmentStart);
    auto out = Render(64);
    // Volume 80 gives -500 hundredths of a decibel, which is -5 dB. That is an amplitude factor of
    // 10^(-5/20), about 0.562, so gasp's 1000 / 32768 becomes about 0.0172.
    EXPECT_NEAR(out[0], 1000 / 32768.0 * std::pow(10.0, -500 / 2000.0), 1e-4);
}

TEST_F(SoundPlayerTest, MusicPlaysAtTheForcedTempo)
{
    MusicTempo = 170;
    PlayPrimarySound(SOUND_TITLE_MUSIC, false);
    auto events = Events();
    std::vector<EventKind> kinds;
    for (auto& e : events) kinds.push_back(e.kind);
    // Volume, then tempo, then start; the start event carries the tempo as well.
    ASSERT_EQ(kinds, (std::vector<EventKind>{EventKind::Volume, EventKind::Tempo, EventKind::SegmentStart}));
    EXPECT_EQ(events[1].value, 170);
    EXPECT_EQ(events[2].value, 170);  // the file's own 60 is ignored
    Render(44100);
    std::vector<uint64_t> notes;
    for (auto& e : Events())
        if (e.kind == EventKind::NoteOn) notes.push_back(e.frame);
    ASSERT_EQ(notes.size(), 2u);
    // At 170 beats per minute a quarter is 60 / 170 s, about 15565 frames at 44100 Hz, checked to
    // within 64 frames.
    EXPECT_NEAR(double(notes[1] - notes[0]), 44100.0 * 60 / 170, 64);

    // Every play of a music id sends the tempo again, an effect never does.
    MusicTempo = 100;
    // A music id sends its tempo even as a secondary, while the head effect sends none, so exactly
    // one tempo is seen.
    PlaySecondarySound(SOUND_MATCH_MUSIC_2, false);
    PlaySecondarySound(SOUND_HEAD, false);
    std::vector<double> tempos;
    for (auto& e : Events())
        if (e.kind == EventKind::Tempo) tempos.push_back(e.value);
    EXPECT_EQ(tempos, (std::vector<double>{100}));
}

TEST_F(SoundPlayerTest, EndOfAPieceReachesTheScreenAndClearsItsFlag)
{
    MusicTempo = 120;  // the piece lasts one second
    PlayPrimarySound(SOUND_MATCH_MUSIC_1, false);
    EXPECT_EQ(Starts().size(), 1u);
    EXPECT_TRUE(IsSoundPlaying(SOUND_MATCH_MUSIC_1));
    // The start itself is posted: one notify command with parameter 0.
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_EQ(Commands, (std::vector<std::pair<int32_t, uint32_t>>{{SOUND_NOTIFY_COMMAND, 0}}));
    // The start names its sound too.
    EXPECT_EQ(LastNotifiedSound, SOUND_MATCH_MUSIC_1);
    Commands.clear();
    LastNotifiedSound = SOUND_NONE;
    // A notification that has been read is not reported again.
    EXPECT_FALSE(PollSoundEvents());

    Render(22050);
    EXPECT_FALSE(PollSoundEvents());
    EXPECT_TRUE(IsSoundPlaying(SOUND_MATCH_MUSIC_1));
    // 52050 frames in all, past the 44100 that the piece lasts. The end posts parameter 2 and then
    // 1, and clears the playing flag.
    Render(30000);
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_EQ(Commands,
              (std::vector<std::pair<int32_t, uint32_t>>{{SOUND_NOTIFY_COMMAND, 2}, {SOUND_NOTIFY_COMMAND, 1}}));
    EXPECT_EQ(LastNotifiedSound, SOUND_MATCH_MUSIC_1);
    EXPECT_FALSE(IsSoundPlaying(SOUND_MATCH_MUSIC_1));
    EXPECT_FALSE(PollSoundEvents());
    // Finished, it may play again.
    PlayPrimarySound(SOUND_MATCH_MUSIC_1, false);
    EXPECT_EQ(Starts().size(), 1u);
}

TEST_F(SoundPlayerTest, LoopedPrimaryKeepsPlayingUntilStopped)
{
    MusicTempo = 240;  // half a second a pass
    PlayPrimarySound(SOUND_TITLE_MUSIC, true);
    // Three seconds at half a second a pass gives six passes, hence at least six commands. None of
    // them carries 1 or 2, which are the parameters an ending piece posts.
    Render(44100 * 3);
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_TRUE(IsSoundPlaying(SOUND_TITLE_MUSIC));
    for (auto& c : Commands) {
        EXPECT_NE(c.second, 1u);
        EXPECT_NE(c.second, 2u);
    }
    EXPECT_GE(Commands.size(), 6u);  // the start and the loops
    Commands.clear();
    // Stopping a playing sound returns 1 and posts parameter 4, the same value the aborted primary
    // posts in the next test.
    EXPECT_EQ(StopSound(SOUND_TITLE_MUSIC), 1);
    EXPECT_FALSE(IsSoundPlaying(SOUND_TITLE_MUSIC));
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_EQ(Commands, (std::vector<std::pair<int32_t, uint32_t>>{{SOUND_NOTIFY_COMMAND, 4}}));
    EXPECT_EQ(LastNotifiedSound, SOUND_TITLE_MUSIC);
}

TEST_F(SoundPlayerTest, NewPrimaryAbortsTheOldOneAndSecondariesCarryOn)
{
    PlayPrimarySound(SOUND_TITLE_MUSIC, true);
    PlaySecondarySound(SOUND_CROWD, false);
    // The new primary aborts the title music and leaves the crowd secondary playing.
    PlayPrimarySound(SOUND_MATCH_MUSIC_2, true);
    EXPECT_EQ(Starts(),
              (std::vector<Start>{{SOUND_TITLE_MUSIC, false}, {SOUND_CROWD, true}, {SOUND_MATCH_MUSIC_2, false}}));
    EXPECT_TRUE(PollSoundEvents());
    EXPECT_FALSE(IsSoundPlaying(SOUND_TITLE_MUSIC));
    EXPECT_TRUE(IsSoundPlaying(SOUND_CROWD));
    EXPECT_TRUE(IsSoundPlaying(SOUND_MATCH_MUSIC_2));
    ASSERT_EQ(Commands.size(), 4u);
    EXPECT_EQ(Commands[2].second, 4u);  // the title music's abort comes before the new start

    StopAllSounds();
    for (SoundId id = 0; id < SOUND_COUNT; ++id) EXPECT_FALSE(IsSoundPlaying(id));
    // After StopAllSounds every mixed sample must be exactly zero, not merely quiet.
    auto out = Render(4096);
    double peak = 0;
    for (float v : out) peak = std::max(peak, double(std::fabs(v)));
    EXPECT_EQ(peak, 0.0);
}

// The game's generated data set, when it has been built: every sound loads.
TEST(SoundPlayerData, LoadsTheGeneratedDataSet)
{
    // The data set counts as built when either spelling of the wav folder exists.
    fs::path data = fs::path(BUILD_ROOT) / "data" / "fenwolt";
    if (!fs::exists(data / "wav") && !fs::exists(data / "WAV"))
        SKIP_WITHOUT("the generated data set") << "build the fenwolt-data target";
    fs::path old = fs::current_path();
    // Sounds load from the working directory, so the test moves into the data set and moves back
    // at the end. It has no fixture, so it starts and shuts down the player itself.
    fs::current_path(data);
    dmusic_testing::UseManualClock(true);
    InitSoundPlayer();
    LoadSounds();
    for (SoundId id = 0; id < SOUND_COUNT; ++id) EXPECT_NE(GetSoundSegment(id), nullptr) << SoundTable[id];
    ShutdownSoundPlayer();
    dmusic_testing::UseManualClock(false);
    fs::current_path(old);
}

// Through SDL's disk driver: title music really comes out of the audio device.
TEST(SoundPlayerOutput, TitleMusicIsAudible)
{
    ScratchDirectory scratch("fenwolt-sound-disk");
    const fs::path& dir = scratch.Path();
    fs::create_directories(dir / "wav");
    // A one-track piece: a program change, then eight notes rising from pitch 60, each held 240
    // ticks, an eighth of a 480-tick quarter.
    std::vector<uint8_t> track = {0x00, 0xC0, 0x00};
    for (int i = 0; i < 8; ++i) {
        Append(track, {0x00, 0x90, uint8_t(60 + i), 110});
        Append(track, Vlq(240));
        Append(track, {0x80, uint8_t(60 + i), 0});
    }
    ASSERT_TRUE(WriteFile((dir / "wav" / "dvxtitle.mid").string(), MakeMidi(0, 480, {track})));
    fs::path raw = dir / "out.raw";
    // The disk driver writes the mix to the named file. With no manual clock here, the player runs
    // in real time.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    BindSoundOptions({});
    InitSoundPlayer();
    LoadSounds();
    ASSERT_NE(GetSoundSegment(SOUND_TITLE_MUSIC), nullptr);
    MusicTempo = 170;
    PlayPrimarySound(SOUND_TITLE_MUSIC, true);
    // The driver writes in real time: 700 ms of it, and on a loaded machine as long as it takes
    // for the file to hold a few tenths of a second of sound (a minute at most).
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // At most 600 further waits of 100 ms, stopping once the file holds 65536 bytes.
    for (int i = 0; i < 600 && (!fs::exists(raw) || fs::file_size(raw) < 65536); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ShutdownSoundPlayer();
    // Shutdown ends the writing; the dummy driver is put back for the tests that follow in this
    // process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 8192u);
    double sumSquares = 0;
    // The file is read as 4-byte floats, and an RMS above 0.005 counts as audible, where silence
    // gives 0.
    size_t count = bytes.size() / 4;
    for (size_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, bytes.data() + i * 4, 4);
        sumSquares += double(v) * v;
    }
    EXPECT_GT(std::sqrt(sumSquares / double(count)), 0.005);
}

// Without a working audio device the set-up fails part way; the game goes on, silent.
TEST(SoundPlayerFailure, NoAudioDeviceLeavesTheGameRunningSilently)
{
    ScratchDirectory scratch("fenwolt-sound-none");
    fs::create_directories(scratch.Path() / "wav");
    ASSERT_TRUE(WriteFile((scratch.Path() / "wav" / "kick.wav").string(), MakeConstantWave(44100, 100, 1000)));
    // An unknown driver name makes opening the audio device fail.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    BindSoundOptions({});
    BindSoundCommandPoster(&RecordCommand);
    Commands.clear();
    InitSoundPlayer();
    LoadSounds();
    EXPECT_NE(GetSoundSegment(SOUND_KICK), nullptr);
    PlaySecondarySound(SOUND_KICK, true);
    PlayPrimarySound(SOUND_TITLE_MUSIC, true);
    SetSoundVolume(40);
    EXPECT_FALSE(PollSoundEvents());
    // With no device, nothing is posted, yet StopSound still reports the loaded kick as stopped.
    EXPECT_EQ(StopSound(SOUND_KICK), 1);
    StopAllSounds();
    ShutdownSoundPlayer();
    EXPECT_TRUE(Commands.empty());
    BindSoundCommandPoster(nullptr);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
