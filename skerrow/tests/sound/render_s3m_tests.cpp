/*
 * Calls the render-s3m command in-process with a built argument vector: it writes a one-note
 * module into a scratch directory and reads back the WAV that the command produces. The checks
 * cover the RIFF and fmt header fields, the data size for the whole song and for a length given in
 * seconds, and the exit codes for an unreadable path, a length that is not a number, a missing
 * output argument and a file that is not a module.
 */
#include "skerrow/tools/render_s3m.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/tests/support/file_contents.h"
#include "platform/tests/support/scratch_directory.h"
#include "skerrow/tests/sound/s3m_writer_support.h"

namespace {

int RunTool(std::vector<std::string> args)
{
    std::vector<char*> argv;
    // argv points into the strings of args, the by-value parameter, so every pointer stays valid
    // until RenderS3mCommand returns.
    for (auto& a : args) argv.push_back(a.data());
    return RenderS3mCommand(int(argv.size()), argv.data());
}

// Little-endian 32-bit read; offset 24 is the sample rate and offset 40 the data chunk size in a
// 44-byte header.
uint32_t U32(const std::vector<uint8_t>& v, size_t at)
{
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

}  // namespace

TEST(RenderS3mTool, WritesAWavOfTheSongOrTheAskedLength)
{
    ScratchDirectory scratch("render-s3m");
    const std::filesystem::path dir = scratch.Path();
    s3mtest::Module m;
    m.samples.push_back(s3mtest::SineSample());
    m.patterns[0].push_back({0, 0, s3mtest::Note(5, 0), 1, -1, 0, 0});
    auto image = s3mtest::Write(m);
    std::ofstream((dir / "in.s3m").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));

    ASSERT_EQ(RunTool({"render-s3m", (dir / "in.s3m").string(), (dir / "whole.wav").string()}), 0);
    auto wav = FileBytes(dir / "whole.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(U32(wav, 24), 44100u);
    // Tempo 125 gives 44100 * 2.5 / 125 = 882 frames a tick; 64 rows of 6 ticks, 4 bytes per
    // 16-bit stereo frame.
    EXPECT_EQ(U32(wav, 40), 64u * 6 * 882 * 4);  // one pattern, then the song ends
    EXPECT_EQ(wav.size(), 44 + size_t(U32(wav, 40)));

    ASSERT_EQ(RunTool({"render-s3m", (dir / "in.s3m").string(), (dir / "half.wav").string(), "0.5"}), 0);
    // An asked length of 0.5 s is 22050 frames of 4 bytes each.
    EXPECT_EQ(U32(FileBytes(dir / "half.wav"), 40), 22050u * 4);

    // Exit code 1 means the input could not be loaded; 2 means the arguments were wrong.
    EXPECT_EQ(RunTool({"render-s3m", (dir / "missing.s3m").string(), (dir / "x.wav").string()}), 1);
    EXPECT_EQ(RunTool({"render-s3m", (dir / "in.s3m").string(), (dir / "x.wav").string(), "ten"}), 2);
    EXPECT_EQ(RunTool({"render-s3m", (dir / "in.s3m").string()}), 2);
    std::ofstream((dir / "junk.s3m").string()) << "not a module";
    EXPECT_EQ(RunTool({"render-s3m", (dir / "junk.s3m").string(), (dir / "x.wav").string()}), 1);
}
