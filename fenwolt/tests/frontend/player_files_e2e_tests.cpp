// The program itself, headless, over the player's files and the data set as they can be found on
// a real disk: an options file holding values out of range, the window closed on the options
// screen, a FIFO where a saved game belongs, a data set with a file missing or cut, and a limit
// on the size of the files the program may write.
#include "platform/tests/support/file_contents.h"
#include "platform/tests/support/png_reading.h"
#include "platform/tests/support/program_folder.h"
#include "platform/tests/support/program_run.h"
#include "platform/tests/support/scratch_directory.h"
#include "platform/win32/byte_order.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

const fs::path kDataSet = fs::path(BUILD_ROOT) / "data" / "fenwolt";

// The options file's words, by their offsets / 4.
constexpr size_t kVolumeWord = 6, kShowCrowdWord = 10, kInfoPanelWord = 13;

class PlayerFilesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kDataSet / "interface" / "start.jpg")) << "build the fenwolt-data target first";
        scratch.emplace("fenwolt-files-e2e",
                        ScratchFolderOptions{.enter = false, .keepIf = ::testing::Test::HasFailure});
        dir = scratch->Path();
        FillProgramFolder(kDataSet, dir);
        fs::create_directories(dir / "saves");
        fs::create_directories(dir / "dat");
        std::ofstream(dir / "dat" / "window.dat");
    }
    void TearDown() override { scratch.reset(); }

    // Runs the program, over a script when one is given; its exit status, and what it wrote to
    // its standard streams in `log`.
    int Run(const std::string& script, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> variables = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
        variables.insert(variables.end(), more.begin(), more.end());
        int code;
        if (script.empty()) {
            // Without a script the program runs as a player's would, which these runs expect to
            // end at its start; the budget is a run's that has nothing to do.
            variables.push_back("PLATFORM_FIXED_STEP_MS=20");
            ProgramRun run;
            code = run.Start(FENWOLT_BINARY, dir, variables, CpuBudgetForFrames(0)) ? run.Wait() : -1;
        } else {
            code = RunScriptedProgram(FENWOLT_BINARY, dir, script, 20, variables);
        }
        log = FileText(dir / "run.log");
        return code;
    }

    // The folder of the data set given a copy of its own in the program's folder, so that a
    // file of it can be taken away or damaged.
    void OwnCopyOf(const char* folder)
    {
        fs::remove(dir / folder);
        fs::copy(kDataSet / folder, dir / folder, fs::copy_options::recursive);
    }

    std::vector<int32_t> OptionWords()
    {
        const std::string bytes = FileText(dir / "saves" / "fenwolt.opt");
        std::vector<int32_t> words;
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
            words.push_back((int32_t)LoadLe32(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
        return words;
    }

    std::optional<ScratchDirectory> scratch;
    fs::path dir;
    std::string log;
};

// The start menu after the intro and title have been passed with the space bar (20 ms a frame).
const char* const kToStartMenu = "560 key VK_SPACE\n600 key VK_SPACE\n";

// At 50 ms a frame: the intro and title clicked away, "Show Crowd" switched on the options screen
// and the options left, an exhibition set up to the squad editor, and its team saved into slot 1
// (the box of a save that failed answered, were there one). The editor is shown from frame 185.
std::string ToSquadEditorSavingTheTeam()
{
    return "5 click 400 300\n10 click 400 300\n"
           "120 click 500 308\n"  // OPTIONS
           "127 click 540 271\n"  // Show Crowd
           "130 click 670 558\n"  // back to the start menu: the options are written
           "142 click 130 305\n147 click 400 108\n150 click 430 198\n155 click 400 268\n"  // to the editor
           "162 click 470 468\n"                                                           // SAVE TEAM
           "170 click 60 198\n"                                                            // Slot 1
           "173 click 392 319\n"   // OK, when a box says it was not saved
           "178 click 670 558\n";  // Return to the editor
}

}  // namespace

// A volume of -1000 is the quietest a volume can be, not the loudest; a panel size of 77 the
// largest. Closing the window on the options screen keeps what was changed there.
TEST_F(PlayerFilesEndToEnd, OptionsOutOfRangeTakeTheNearerEndAndClosingTheWindowKeepsThem)
{
    // The record as the program writes it, with the volume and the panel size out of range.
    std::vector<uint8_t> image(56, 0);
    const int32_t words[14] = {1, 1, 1, 1, 0, 2, -1000, 0, 0, 1, 1, 0x00010101, 0, 77};
    for (int i = 0; i < 14; ++i)
        for (int b = 0; b < 4; ++b) image[4 * i + b] = (uint8_t)((uint32_t)words[i] >> (8 * b));
    std::ofstream(dir / "saves" / "fenwolt.opt", std::ios::binary).write((const char*)image.data(), 56);

    const int code = Run(std::string(kToStartMenu) +
                         "640 click 500 308\n"  // OPTIONS
                         "680 screenshot options.png\n"
                         "690 click 540 271\n"  // Show Crowd: Off
                         "700 quit\n");
    ASSERT_EQ(code, 0) << log;

    // The knob stands at the slider's left end.
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadRgbPng(dir / "options.png", rgb, width, height)) << log;
    auto knobInk = [&](int x0, int x1) {
        int n = 0;
        // Above the bar, where only the knob is drawn over the green background.
        for (int y = 196; y < 205; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
                if (p[0] > 60 && p[0] >= p[1] && p[0] > p[2] + 20) ++n;  // the knob's brass
            }
        return n;
    };
    EXPECT_GT(knobInk(396, 416), 20) << "the knob at volume 0";
    EXPECT_EQ(knobInk(550, 575), 0) << "no knob at volume 100";

    const std::vector<int32_t> saved = OptionWords();
    ASSERT_EQ(saved.size(), 14u);
    EXPECT_EQ(saved[kShowCrowdWord], 0) << "closing the window wrote the options as leaving does";
    EXPECT_EQ(saved[kVolumeWord], 0);
    EXPECT_EQ(saved[kInfoPanelWord], 3);
}

// A saved game's name taken by a FIFO: the load screen opens, with the slot free, and the
// program goes on.
TEST_F(PlayerFilesEndToEnd, AFifoInPlaceOfASavedGameIsAFreeSlot)
{
    ASSERT_EQ(mkfifo((dir / "saves" / "sav0.sav").c_str(), 0644), 0);
    const int code = Run(std::string(kToStartMenu) +
                         "640 click 330 308\n"  // LOAD
                         "680 screenshot load.png\n"
                         "690 click 160 198\n"  // Slot 1: free, nothing happens
                         "700 screenshot still_load.png\n"
                         "710 quit\n");
    EXPECT_EQ(code, 0) << log;
    EXPECT_TRUE(fs::exists(dir / "load.png")) << log;
    EXPECT_TRUE(fs::exists(dir / "still_load.png")) << log;
    EXPECT_EQ(fs::status(dir / "saves" / "sav0.sav").type(), fs::file_type::fifo) << "left as it was";
}

// Without a file it cannot be played with, the program says which one and how to mend the data
// set, and ends with a failure, before any window. A cut picture is as unusable as a missing one,
// and a mesh that either of its two readers rejects as unusable as a picture that does not decode.
TEST_F(PlayerFilesEndToEnd, AMissingOrCutFileOfTheDataSetIsNamedAndTheProgramFails)
{
    OwnCopyOf("interface");
    OwnCopyOf("textures");
    OwnCopyOf("level");
    OwnCopyOf("xdata");
    enum class Damage { Removed, Cut, CountTooLarge, Noise };
    const struct {
        const char* file;
        Damage damage;
    } cases[] = {
        {"interface/Font1E.tga", Damage::Removed},
        {"textures/pitch.jpg", Damage::Removed},
        {"interface/start.jpg", Damage::Cut},
        {"interface/Font1G.tga", Damage::Cut},
        {"textures/goal.tga", Damage::Cut},  // named by the match's resource list
        {"level/e_mesh.txt", Damage::Removed},
        // Meshes of the match's list: the file's header, then a mesh whose vertices could not
        // fit in it; half a file; random bytes.
        {"xdata/player.x", Damage::CountTooLarge},
        {"xdata/ball.x", Damage::Cut},
        {"xdata/goal.x", Damage::Noise},
        // The mesh every texture holder is made on, outside the lists.
        {"xdata/dummy.x", Damage::Cut},
    };
    uint32_t noise = 12345;
    auto noiseBytes = [&](size_t n) {
        std::string bytes(n, 0);
        for (char& c : bytes) {
            noise = noise * 1103515245u + 12345u;
            c = (char)(noise >> 16);
        }
        return bytes;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = dir / c.file;
        const fs::path kept = dir / "kept";
        fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
        switch (c.damage) {
        case Damage::Removed: fs::remove(file); break;
        case Damage::Cut: fs::resize_file(file, fs::file_size(file) / 2); break;
        case Damage::CountTooLarge:
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                << FileText(kept).substr(0, 17) << "Mesh {\n999999999;\n"
                << noiseBytes(4000);
            break;
        case Damage::Noise: std::ofstream(file, std::ios::binary | std::ios::trunc) << noiseBytes(3000); break;
        }

        EXPECT_EQ(Run(""), 1) << log;
        const std::string name = c.file;
        EXPECT_NE(log.find("[message box] Dorvanix: Quillane: A file the game needs is missing or damaged"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("\n" + name + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find("./run.sh fenwolt"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(dir / "saves" / "fenwolt.opt")) << "the game went no further";

        fs::rename(kept, file);
    }

    // The box is a real one that a player answers; the program then ends as before.
    fs::remove(dir / "interface" / "Font1F.tga");
    EXPECT_EQ(Run("0 dialog 1 click\n"), 1) << log;

    // A sound is not among the files the game needs: it plays on without it.
    fs::copy(kDataSet / "interface" / "Font1F.tga", dir / "interface" / "Font1F.tga");
    fs::remove(dir / "wav");
    fs::create_directories(dir / "wav");
    EXPECT_EQ(Run(std::string(kToStartMenu) + "640 screenshot start.png\n650 quit\n"), 0) << log;
    EXPECT_TRUE(fs::exists(dir / "start.png")) << log;
}

// Memory refused where the program cannot go on without it, as under `ulimit -v`: the program
// says so in its box and ends with a failure, instead of aborting on an exception nobody caught
// or telling of a damaged data set. The program's own allocations from a size up are refused once
// it has had some: in the check of the data set (its picture decoder), in making the device's
// textures, in the intro's pictures after the check, and with the message box itself refused
// the memory to be drawn.
TEST_F(PlayerFilesEndToEnd, MemoryRefusedEndsTheProgramWithItsBox)
{
    const struct {
        const char* from;
        const char* after;
    } cases[] = {{"65536", "0"},    {"65536", "15"},   {"65536", "40"},
                 {"1000000", "10"}, {"1000000", "25"}, {"1000000", "30"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("allocations of ") + c.from + " bytes and more refused after " + c.after);
        EXPECT_EQ(Run("",
                      {"LD_PRELOAD=" REFUSED_ALLOCATIONS_PRELOAD, std::string("REFUSED_ALLOCATIONS_FROM=") + c.from,
                       std::string("REFUSED_ALLOCATIONS_AFTER=") + c.after}),
                  1)
            << log;
        EXPECT_NE(log.find("[message box] Dorvanix: Quillane: Not enough memory."), std::string::npos) << log;
        EXPECT_EQ(log.find("terminate called"), std::string::npos) << log;
    }
}

// Under a file-size limit (a quota, a shell's `ulimit -f`) the program lives on. Above the
// options and a team, below a saved game: the options and the team are written; the game is not
// saved, the slot's old game stays whole and no temporary is left; the match is played on. Below
// even the options: the old options and the old team stay as they were.
TEST_F(PlayerFilesEndToEnd, AFileSizeLimitKeepsTheOldFilesWholeAndThePlayGoesOn)
{
    auto runUnderLimit = [&](rlim_t bytes, const std::string& script) {
        std::ofstream(dir / "limited.txt") << script;
        ProgramRun run;
        run.LimitResource(RLIMIT_FSIZE, bytes);
        const bool started = run.Start(FENWOLT_BINARY, dir,
                                       {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                        "PLATFORM_SCRIPT=limited.txt", "PLATFORM_FIXED_STEP_MS=50"},
                                       CpuBudgetForFrames(LastScriptFrame(script)));
        const int code = started ? run.Wait() : -1;
        log = FileText(dir / "run.log") + run.Why();
        return code;
    };
    auto savesFolder = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "saves")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    std::string oldGame(23924, '\0');
    for (size_t i = 0; i < oldGame.size(); ++i) oldGame[i] = (char)(i * 7 + 3);
    std::ofstream(dir / "saves" / "sav0.sav", std::ios::binary) << oldGame;

    // Room for 16 KiB a file: a team (4,896 bytes) but not a game (23,924 bytes).
    std::string script = ToSquadEditorSavingTheTeam() + "187 click 670 545\n";  // START MATCH
    for (int f = 450; f < 1000; f += 12) script += std::to_string(f) + " key VK_SPACE\n";
    for (int f = 1100; f < 1390; f += 40) script += std::to_string(f) + " click 760 485\n";  // System
    script += "1400 click 160 198\n"   // Slot 1: the game is not saved
              "1405 click 392 319\n"   // OK
              "1410 click 650 511\n";  // Return to the match
    for (int f = 1430; f < 1600; f += 12) script += std::to_string(f) + " key VK_SPACE\n";
    script += "1620 quit\n";
    ASSERT_EQ(runUnderLimit(16384, script), 0) << log;
    EXPECT_EQ(FileText(dir / "saves" / "sav0.sav"), oldGame) << "the slot keeps its old game";
    const std::vector<int32_t> options = OptionWords();
    ASSERT_EQ(options.size(), 14u) << log;
    EXPECT_EQ(options[kShowCrowdWord], 0);
    const std::string team = FileText(dir / "saves" / "sav0.tem");
    EXPECT_EQ(team.size(), 4896u) << log;
    EXPECT_EQ(savesFolder(), (std::vector<std::string>{"fenwolt.opt", "sav0.sav", "sav0.tem"}))
        << "no temporary left behind";

    // Room for no more than 32 bytes a file: neither the options nor the team are written.
    const std::string oldOptions = FileText(dir / "saves" / "fenwolt.opt");
    ASSERT_EQ(runUnderLimit(32, ToSquadEditorSavingTheTeam() + "185 quit\n"), 0) << log;
    EXPECT_EQ(FileText(dir / "saves" / "fenwolt.opt"), oldOptions) << "the options stay as they were";
    EXPECT_EQ(FileText(dir / "saves" / "sav0.tem"), team) << "the slot keeps its old team";
    EXPECT_EQ(savesFolder(), (std::vector<std::string>{"fenwolt.opt", "sav0.sav", "sav0.tem"}))
        << "no temporary left behind";
}
