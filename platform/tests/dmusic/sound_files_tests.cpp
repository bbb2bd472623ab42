/*
 * Tests the WAVE and MIDI readers on byte images made by the builder helpers, some of them patched
 * by hand afterwards. The two wrappers hand a vector's data pointer and size to the parsers, and
 * on failure the parser fills `error`. The wave tests check three things: PCM of 8, 16 and 24 bits
 * comes out as interleaved stereo float frames at the mix rate, an odd-sized chunk's pad byte is
 * skipped, and anything not plain PCM or damaged is refused. The MIDI tests check running status,
 * tempo lookup, merging of format 1 tracks by tick, skipping of unknown chunks, and refusal of
 * unsupported or malformed files.
 */
#include <gtest/gtest.h>

#include "platform/dmusic/sound_files.h"
#include "platform/tests/dmusic/sound_builders_support.h"

using namespace dmusic_files;
using namespace sound_builders;

namespace {

// Lets a test pass any vector, the empty one included, to the pointer-and-length parser.
bool Wave(const std::vector<uint8_t>& bytes, WaveSound& out, std::string& error)
{
    return ParseWave(bytes.data(), bytes.size(), out, error);
}

bool Midi(const std::vector<uint8_t>& bytes, MidiSong& out, std::string& error)
{
    return ParseMidi(bytes.data(), bytes.size(), out, error);
}

}  // namespace

TEST(WaveReader, ConvertsPcmFormatsToStereoAtTheMixRate)
{
    WaveSound w;
    std::string error;
    // 16-bit mono at half the mix rate: twice as many frames, level kept, both sides equal.
    ASSERT_TRUE(Wave(MakeConstantWave(22050, 1000, 16384), w, error)) << error;
    // 1000 source frames at 22050 Hz double to 2000, which points to a mix rate of 44100 Hz, where
    // the next case keeps its frame count unchanged.
    EXPECT_EQ(w.FrameCount(), 2000u);
    // 16384 / 32768 = 0.5; frames are interleaved left/right, so 1999 * 2 + 1 is the right sample
    // of the last frame.
    EXPECT_NEAR(w.frames[0], 0.5f, 1e-4);
    EXPECT_NEAR(w.frames[1999 * 2 + 1], 0.5f, 1e-4);

    // 8-bit stereo at the mix rate: unsigned samples, channels kept apart.
    std::vector<uint8_t> s = {255, 0, 128, 64};
    // Arguments: format tag 1 (PCM), 44100 Hz, two channels, 8 bits, then the raw sample bytes.
    ASSERT_TRUE(Wave(MakeWaveRaw(1, 44100, 2, 8, s), w, error)) << error;
    ASSERT_EQ(w.FrameCount(), 2u);
    // 8-bit samples are unsigned around 128, so (255 - 128) / 128 = 127/128, (0 - 128) / 128 = -1,
    // 128 gives 0 and 64 gives -0.5.
    EXPECT_NEAR(w.frames[0], 127 / 128.0f, 1e-4);
    EXPECT_NEAR(w.frames[1], -1.0f, 1e-4);
    EXPECT_NEAR(w.frames[2], 0.0f, 1e-4);
    EXPECT_NEAR(w.frames[3], -0.5f, 1e-4);

    // 24-bit mono, negative value.
    std::vector<uint8_t> s24 = {0x00, 0x00, 0xC0};
    ASSERT_TRUE(Wave(MakeWaveRaw(1, 44100, 1, 24, s24), w, error)) << error;
    // Little-endian 00 00 C0 is 0xC00000, which as signed 24-bit is -4194304; divided by 8388608
    // that is -0.5.
    EXPECT_NEAR(w.frames[0], -0.5f, 1e-6);
}

TEST(WaveReader, AcceptsExtensiblePcmAndSkipsPaddedChunks)
{
    // The RIFF size is left zero here and patched once every chunk has been appended.
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // An odd-sized chunk before the format: its pad byte must be skipped.
    Append(b, {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    // 40 bytes of format: the 16 basic bytes, the 2-byte extension size and 22 bytes of extension.
    Append(b, {'f', 'm', 't', ' ', 40, 0, 0, 0});
    // 0xFFFE is the extensible tag; the fields after it are mono, 44100 Hz, 88200 bytes per
    // second, 2-byte blocks and 16 bits.
    PutLE(b, 0xFFFE, 2);
    PutLE(b, 1, 2);
    PutLE(b, 44100, 4);
    PutLE(b, 88200, 4);
    PutLE(b, 2, 2);
    PutLE(b, 16, 2);
    PutLE(b, 22, 2);  // extension size
    PutLE(b, 16, 2);  // valid bits
    PutLE(b, 4, 4);   // channel mask
    PutLE(b, 1, 2);   // sub-format: PCM
    // Completes the 16-byte sub-format field: the 2-byte code above, then 14 zero bytes.
    for (int i = 0; i < 14; ++i) b.push_back(0);
    // Two 16-bit mono samples: 0x4000 is 0.5 and 0xC000 is -0.5.
    Append(b, {'d', 'a', 't', 'a', 4, 0, 0, 0, 0x00, 0x40, 0x00, 0xC0});
    // The RIFF size counts everything after its own 8-byte header and is written little-endian at
    // offset 4.
    uint32_t riff = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(riff >> (8 * i));

    WaveSound w;
    std::string error;
    ASSERT_TRUE(Wave(b, w, error)) << error;
    ASSERT_EQ(w.FrameCount(), 2u);
    EXPECT_NEAR(w.frames[0], 0.5f, 1e-4);
    // Index 2 is the left sample of the second frame, because mono is copied to both sides.
    EXPECT_NEAR(w.frames[2], -0.5f, 1e-4);
}

TEST(WaveReader, RefusesWhatIsNotPlainPcmOrIsDamaged)
{
    WaveSound w;
    std::string error;
    std::vector<uint8_t> pcm = {0, 0, 0, 0};
    EXPECT_FALSE(Wave(MakeWaveRaw(3, 44100, 1, 32, pcm), w, error));  // float
    EXPECT_NE(error.find("not PCM"), std::string::npos);
    EXPECT_FALSE(Wave(MakeWaveRaw(2, 44100, 1, 4, pcm), w, error));  // ADPCM
    // Six channels, twelve bits and a zero sample rate are each refused.
    EXPECT_FALSE(Wave(MakeWaveRaw(1, 44100, 6, 16, std::vector<uint8_t>(12)), w, error));
    EXPECT_FALSE(Wave(MakeWaveRaw(1, 44100, 1, 12, pcm), w, error));
    EXPECT_FALSE(Wave(MakeWaveRaw(1, 0, 1, 16, pcm), w, error));
    // The trailing 2 declares a block alignment of 2, while two 16-bit channels need 4.
    EXPECT_FALSE(Wave(MakeWaveRaw(1, 44100, 2, 16, pcm, 2), w, error));  // block alignment lies

    std::vector<uint8_t> good = MakeConstantWave(44100, 100, 1000);
    // Dropping 20 bytes leaves the data chunk claiming more bytes than remain.
    std::vector<uint8_t> cut(good.begin(), good.end() - 20);
    EXPECT_FALSE(Wave(cut, w, error));
    EXPECT_NE(error.find("past the end"), std::string::npos);

    // 36 bytes hold only the 12-byte RIFF header and the 24-byte fmt chunk, so no data chunk is
    // present.
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    EXPECT_FALSE(Wave(noData, w, error));
    EXPECT_FALSE(Wave({}, w, error));
    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';
    EXPECT_FALSE(Wave(notRiff, w, error));

    // A data chunk that claims four gigabytes.
    std::vector<uint8_t> huge = good;
    // Offset 40 is the data chunk's size field, just after its 'data' id at 36; 0xFFFFFFFF claims
    // about 4 GiB.
    for (int i = 0; i < 4; ++i) huge[40 + i] = 0xFF;
    EXPECT_FALSE(Wave(huge, w, error));
}

TEST(MidiReader, ReadsFormatZeroWithRunningStatusAndTempo)
{
    std::vector<uint8_t> t = TempoEvent(0, 90);
    // Note on, then running status note on with velocity 0 (a note off), then a sysex.
    Append(t, {0x00, 0x91, 60, 100});
    Append(t, Vlq(240));
    // No status byte here, so running status reuses 0x91; velocity 0 makes this a note-off at tick
    // 240.
    Append(t, {60, 0});
    // A sysex of declared length 3 whose bytes end with F7; it is read past, not kept as an event.
    Append(t, {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7});
    // Delta 240 puts this tempo change at tick 480.
    Append(t, TempoEvent(240, 150));
    // Delta 0x10 = 16 puts this pitch bend at tick 496.
    Append(t, {0x10, 0xE1, 0x00, 0x40});
    MidiSong song;
    std::string error;
    ASSERT_TRUE(Midi(MakeMidi(0, 480, {t}), song, error)) << error;
    EXPECT_EQ(song.division, 480);
    // Only the three channel events are kept: note-on, velocity-0 note-on and pitch bend; tempo
    // and sysex are not among them.
    ASSERT_EQ(song.events.size(), 3u);
    EXPECT_EQ(song.events[1].tick, 240u);
    EXPECT_EQ(song.events[1].status, 0x91);
    EXPECT_EQ(song.events[1].data2, 0);
    EXPECT_EQ(song.events[2].tick, 496u);
    EXPECT_EQ(song.events[2].status, 0xE1);
    EXPECT_EQ(song.lengthTicks, 496u);
    EXPECT_NEAR(song.TempoAt(0), 90.0, 0.01);
    // Tick 479 still falls under the first tempo, and the second one starts exactly at 480.
    EXPECT_NEAR(song.TempoAt(479), 90.0, 0.01);
    EXPECT_NEAR(song.TempoAt(480), 150.0, 0.01);
}

TEST(MidiReader, MergesFormatOneTracksInTimeOrder)
{
    std::vector<uint8_t> a = {0x00, 0x90, 60, 100};
    Append(a, Vlq(100));
    Append(a, {0x80, 60, 0});
    // Delta 0x32 = 50, so channel 5's note-on sorts between track a's two events.
    std::vector<uint8_t> b = {0x32, 0x95, 40, 90};  // tick 50
    Append(b, Vlq(950));                            // tick 1000
    Append(b, {0x85, 40, 0});
    // An unknown chunk between the tracks is skipped.
    std::vector<uint8_t> file = MakeMidi(1, 96, {a});
    // An unknown chunk with big-endian length 2 followed by its two bytes.
    Append(file, {'X', 'T', 'R', 'A', 0, 0, 0, 2, 1, 2});
    std::vector<uint8_t> second = MakeMidi(1, 96, {b});
    // Skips the second file's 14-byte header (MThd, length, six bytes of fields) and appends only
    // its track chunk.
    file.insert(file.end(), second.begin() + 14, second.end());
    // Byte 11 is the low byte of the header's big-endian track count.
    file[11] = 2;  // two tracks

    MidiSong song;
    std::string error;
    ASSERT_TRUE(Midi(file, song, error)) << error;
    EXPECT_EQ(song.trackCount, 2);
    ASSERT_EQ(song.events.size(), 4u);
    EXPECT_EQ(song.events[0].tick, 0u);
    EXPECT_EQ(song.events[1].tick, 50u);
    EXPECT_EQ(song.events[1].status, 0x95);
    EXPECT_EQ(song.events[2].tick, 100u);
    EXPECT_EQ(song.events[3].tick, 1000u);
    EXPECT_EQ(song.lengthTicks, 1000u);
    // Neither track holds a tempo event, so the default of 120 applies everywhere.
    EXPECT_NEAR(song.TempoAt(500), 120.0, 0.01);
}

TEST(MidiReader, RefusesUnsupportedAndDamagedFiles)
{
    MidiSong song;
    std::string error;
    std::vector<uint8_t> note = {0x00, 0x90, 60, 100};
    EXPECT_FALSE(Midi(MakeMidi(2, 96, {note}), song, error));
    EXPECT_NE(error.find("format 2"), std::string::npos);
    // The division's top bit is set, which marks SMPTE timing.
    EXPECT_FALSE(Midi(MakeMidi(0, 0xE728, {note}), song, error));  // SMPTE
    EXPECT_FALSE(Midi(MakeMidi(0, 0, {note}), song, error));

    std::vector<uint8_t> good = MakeMidi(0, 96, {note});
    // Removing 3 bytes leaves the track shorter than its declared length.
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);
    EXPECT_FALSE(Midi(cut, song, error));

    // A delta time of five bytes.
    EXPECT_FALSE(Midi(MakeMidi(0, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}}), song, error));
    // A data byte with no status before it.
    EXPECT_FALSE(Midi(MakeMidi(0, 96, {{0x00, 60, 100}}), song, error));
    // A meta event whose length runs past the track.
    EXPECT_FALSE(Midi(MakeMidi(0, 96, {{0x00, 0xFF, 0x01, 0x7F, 'a'}}), song, error));
    // A status byte inside a channel event.
    EXPECT_FALSE(Midi(MakeMidi(0, 96, {{0x00, 0x90, 0x90, 100}}), song, error));
    // A system real-time byte does not belong in a file.
    EXPECT_FALSE(Midi(MakeMidi(0, 96, {{0x00, 0xF8}}), song, error));
    // No track at all.
    std::vector<uint8_t> header(good.begin(), good.begin() + 14);
    // Both a header with no track chunk and a bare chunk id are refused.
    EXPECT_FALSE(Midi(header, song, error));
    EXPECT_FALSE(Midi({'M', 'T', 'h', 'd'}, song, error));
}

TEST(MidiReader, RefusesTicksThatWouldOverflow)
{
    std::vector<uint8_t> t;
    // Each delta FF FF FF 7F is 268435455 ticks; twenty of them add to 5368709100, which is past
    // 4294967295.
    for (int i = 0; i < 20; ++i) Append(t, {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1});
    MidiSong song;
    std::string error;
    EXPECT_FALSE(Midi(MakeMidi(0, 96, {t}), song, error));
    EXPECT_NE(error.find("too long"), std::string::npos);
}
