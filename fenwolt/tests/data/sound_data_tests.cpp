// Sound effects and music of the generated data set.
#include <gtest/gtest.h>

#include <cmath>

#include "data_readers_support.h"

using namespace fwcheck;

namespace {
// Returns the root mean square of samples [from, to). Squares are summed as doubles so 16-bit
// values cannot overflow, and an empty range returns 0 instead of dividing by zero. For example,
// 3000 and -4000 give sqrt((9e6 + 16e6) / 2), about 3536.
double Rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}
}  // namespace

TEST(FenwoltSoundData, EffectsArePlayablePcm)
{
    struct Expect {
        const char* file;
        double minSec, maxSec;
    };
    // Sets each effect's allowed duration in seconds, inclusive at both ends.
    const Expect effects[] = {
        {"wav\\gasp.wav", 0.5, 2.5}, {"wav\\whistle.wav", 0.2, 1.0}, {"wav\\shoot.wav", 0.1, 1.0},
        {"wav\\kick.wav", 0.1, 1.0}, {"wav\\head.wav", 0.1, 1.0},    {"wav\\crowd.wav", 3.0, 20.0},
        {"wav\\boo.wav", 1.0, 4.0},  {"wav\\cheer.wav", 1.5, 5.0},   {"wav\\whistlel.wav", 0.8, 3.0},
        {"wav\\post.wav", 0.3, 2.0}, {"wav\\foul.wav", 0.3, 2.0}};
    for (const auto& e : effects) {
        SCOPED_TRACE(e.file);
        Wav w = ParseWav(ReadBytes(Resolve(DataRoot(), e.file)));
        ASSERT_EQ(w.error, "");
        // Plain PCM, mono, 16-bit at 22050 Hz is the layout the later checks assume when they read
        // the duration as sample count over rate.
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, 22050);
        // For example, 11025 samples at 22050 Hz is 0.5 s.
        double sec = double(w.samples.size()) / w.rate;
        EXPECT_GE(sec, e.minSec);
        EXPECT_LE(sec, e.maxSec);
        EXPECT_GT(Rms(w.samples, 0, w.samples.size()), 1000.0);  // audible
        int clipped = 0;
        // Counts samples at either 16-bit extreme; up to 9 are tolerated.
        for (int16_t s : w.samples) clipped += (s == 32767 || s == -32768);
        EXPECT_LT(clipped, 10);
    }
}

// The crowd plays looped under the whole match: its end must lead into its start without a
// click, and it must not fade at either end.
TEST(FenwoltSoundData, CrowdLoopsWithoutASeam)
{
    Wav w = ParseWav(ReadBytes(Resolve(DataRoot(), "wav\\crowd.wav")));
    ASSERT_EQ(w.error, "");
    const auto& s = w.samples;
    // 2205 samples is a tenth of a second at 22050 Hz, the window used for the head and tail
    // levels below.
    ASSERT_GT(s.size(), 2205u);
    double typicalStep = 0;
    // typicalStep is the mean absolute difference between neighbouring samples. The jump from the
    // last sample back to the first may be at most four of those plus 200.
    for (size_t i = 1; i < s.size(); ++i) typicalStep += std::fabs(double(s[i]) - s[i - 1]);
    typicalStep /= double(s.size() - 1);
    EXPECT_LT(std::fabs(double(s.front()) - s.back()), 4 * typicalStep + 200);
    double head = Rms(s, 0, 2205), tail = Rms(s, s.size() - 2205, s.size()), whole = Rms(s, 0, s.size());
    // Each end's level must stay above half that of the whole file, so neither end fades.
    EXPECT_GT(head, 0.5 * whole);
    EXPECT_GT(tail, 0.5 * whole);
}

TEST(FenwoltSoundData, WhistleSoundsLikeAWhistle)
{
    // most of the energy near 3 kHz: count zero crossings
    Wav w = ParseWav(ReadBytes(Resolve(DataRoot(), "wav\\whistle.wav")));
    ASSERT_EQ(w.error, "");
    size_t crossings = 0;
    // Counts sign changes between neighbouring samples. A tone has two per cycle, so halving and
    // dividing by the duration gives its frequency: 6000 crossings in 1 s is 3000 Hz.
    for (size_t i = 1; i < w.samples.size(); ++i) crossings += (w.samples[i - 1] < 0) != (w.samples[i] < 0);
    double freq = crossings / 2.0 / (double(w.samples.size()) / w.rate);
    EXPECT_GT(freq, 2000.0);
    EXPECT_LT(freq, 4500.0);
}

TEST(FenwoltSoundData, MusicIsGeneralMidiWithBandAndDrums)
{
    for (const char* f : {"wav\\dvxtitle.mid", "wav\\qn002.mid", "wav\\qn003.mid"}) {
        SCOPED_TRACE(f);
        Midi m = ParseMidi(ReadBytes(Resolve(DataRoot(), f)));
        ASSERT_EQ(m.error, "");
        EXPECT_EQ(m.format, 1);
        EXPECT_GE(m.tracks, 4);
        EXPECT_EQ(m.noteOns, m.noteOffs);
        // notesPerChannel is zero-based, so index 9 is channel 10.
        EXPECT_GT(m.notesPerChannel[9], 50);  // drums on channel 10
        int melodic = 0;
        // A melodic channel needs more than 16 notes; index 9 is skipped as the drums.
        for (int ch = 0; ch < 16; ++ch)
            if (ch != 9 && m.notesPerChannel[size_t(ch)] > 16) ++melodic;
        EXPECT_GE(melodic, 3);  // melody, harmony and bass
        EXPECT_GE(m.programs.size(), 3u);
        // lastTick / division is beats; multiplying by tempo (microseconds per beat) and dividing
        // by 1e6 gives seconds. For example, 9600 ticks at division 480 and tempo 500000 is 20
        // beats, or 10 s, which fails the lower bound.
        double seconds = double(m.lastTick) / m.division * m.tempo / 1e6;
        EXPECT_GT(seconds, 20.0);
        EXPECT_LT(seconds, 120.0);
    }
}

// Every melodic note belongs to one major key: no stray semitones in melody, chords or bass.
TEST(FenwoltSoundData, MusicStaysInItsKey)
{
    // Semitone offsets of the major scale from its tonic.
    const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    for (const char* f : {"wav\\dvxtitle.mid", "wav\\qn002.mid", "wav\\qn003.mid"}) {
        SCOPED_TRACE(f);
        Midi m = ParseMidi(ReadBytes(Resolve(DataRoot(), f)));
        ASSERT_EQ(m.error, "");
        bool someKey = false;
        // Tries each of the 12 tonics and stops at the first where no counted note lies outside
        // the scale. For tonic 2 the scale is pitch classes 2, 4, 6, 7, 9, 11 and 1, so any note
        // counted at 0, 3, 5, 8 or 10 rules that key out.
        for (int tonic = 0; tonic < 12 && !someKey; ++tonic) {
            int outside = 0;
            for (int pc = 0; pc < 12; ++pc) {
                bool in = false;
                for (int d : major) in = in || (tonic + d) % 12 == pc;
                if (!in) outside += m.pitchClasses[size_t(pc)];
            }
            someKey = outside == 0;
        }
        EXPECT_TRUE(someKey);
    }
}
