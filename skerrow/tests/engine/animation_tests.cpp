/*
 * Tests AnimationSet, which parses a text script of named frame rectangles and named animations
 * made of FRAME, PAUSE and LOOP commands, then plays one animation a tick at a time. Animate(name,
 * ...) selects the animation, Animate(nullptr, ...) or the same name again advances it, and
 * CurrentFrame, GetOffsetX/Y and IsFinished report the state after each call. The tests check the
 * commands each FRAME line expands into, how many ticks a PAUSE holds, how offsets carry over and
 * when the end is reported. They also check loading through the resource locator and the caps on
 * frame names, frames, scripts and commands.
 */
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "skerrow/Src/Animation.h"
#include "skerrow/Src/ResourceLocator.h"

namespace {

// Keywords appear in mixed case, and arguments are split by commas or spaces. Frames are looked up
// by name without regard to case, so "ball1" finds Ball1. "nothere" matches no frame, so that line
// yields only offset commands.
const char kScript[] = "*ALL_FRAMES {\n"
                       "  *f a, 0, 0, 8, 8\n"
                       "  *f b 8 0 8 8\n"
                       "  *f Ball1, 16, 0, 4, 4\n"
                       "}\n"
                       "*animation Idle {\n"
                       "  *FRAME a\n"
                       "  *pause 2\n"
                       "  *frame b\n"
                       "  *LOOP\n"
                       "}\n"
                       "*ANIMATION Once { *FRAME 5, ball1, 3\n *FRAME -2, 4, b\n *FRAME nothere, 7\n}\n";

// Passes the same name on every tick. The Idle expectations show this advances the running
// animation rather than restarting it. The frame is recorded after each call, so element i is the
// frame shown on tick i+1.
std::vector<int> FramesOver(AnimationSet& set, const char* name, int ticks)
{
    std::vector<int> frames;
    for (int i = 0; i < ticks; ++i) {
        set.Animate(name, 0);
        frames.push_back(set.CurrentFrame());
    }
    return frames;
}

TEST(AnimationSet, ParsesFramesAndCommands)
{
    AnimationSet set;
    set.Parse(kScript);
    ASSERT_EQ(set.FrameCount(), 3);
    EXPECT_STREQ(set.Frames()[2].name, "Ball1");
    // A frame line gives left, top, width and height. Frame b "8 0 8 8" therefore gets right = 8 +
    // 8 = 16, and Ball1 "16, 0, 4, 4" gets bottom = 0 + 4.
    EXPECT_EQ(set.Frames()[1].left, 8);
    EXPECT_EQ(set.Frames()[1].right, 16);
    EXPECT_EQ(set.Frames()[2].bottom, 4);
    ASSERT_EQ(set.ScriptCount(), 2);
    // Animation names are matched without regard to case. The index is the order in which the
    // script defines them.
    EXPECT_EQ(set.FindAnimation("IDLE"), 0);
    EXPECT_EQ(set.FindAnimation("once"), 1);
    AnimationScript* once = set.Script(1);
    // Each FRAME line expands to OFFSET_X, OFFSET_Y and FRAME, plus PAUSE when a third number
    // follows. Line one gives 4 commands, "-2, 4, b" gives 3, and "nothere, 7" keeps only its two
    // offsets, both zero.
    ASSERT_EQ(once->commandCount, 4 + 3 + 2);
    const AnimationCommand expected[] = {{ANIM_OFFSET_X, 5}, {ANIM_OFFSET_Y, 0},  {ANIM_FRAME, 2},
                                         {ANIM_PAUSE, 3},    {ANIM_OFFSET_X, -2}, {ANIM_OFFSET_Y, 4},
                                         {ANIM_FRAME, 1},    {ANIM_OFFSET_X, 0},  {ANIM_OFFSET_Y, 0}};
    for (int i = 0; i < once->commandCount; ++i) {
        EXPECT_EQ(once->commands[i].type, expected[i].type) << i;
        EXPECT_EQ(once->commands[i].value, expected[i].value) << i;
    }
}

TEST(AnimationSet, PauseHoldsNPlusOneTicksAndLoopRestarts)
{
    AnimationSet set;
    set.Parse(kScript);
    // a for 4 ticks (its FRAME tick and the 3 ticks of PAUSE 2), b for 2 (FRAME and LOOP).
    EXPECT_EQ(FramesOver(set, "Idle", 8), (std::vector<int>{0, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_FALSE(set.IsFinished());
}

TEST(AnimationSet, OffsetsChainAndTheEndIsReported)
{
    AnimationSet set;
    set.Parse(kScript);
    // The first tick runs OFFSET_X 5, OFFSET_Y 0 and FRAME 2 together, so all three are visible at
    // once.
    set.Animate("Once", 0);
    EXPECT_EQ(set.GetOffsetX(), 5);
    EXPECT_EQ(set.GetOffsetY(), 0);
    EXPECT_EQ(set.CurrentFrame(), 2);
    for (int i = 0; i < 4; ++i) set.Animate("Once", 0);  // PAUSE 3: 4 ticks
    EXPECT_EQ(set.CurrentFrame(), 2);
    // A null name continues the current animation. This tick runs the second line's offsets and
    // its frame b.
    set.Animate(nullptr, 0);
    EXPECT_EQ(set.CurrentFrame(), 1);
    EXPECT_EQ(set.GetOffsetX(), -2);
    EXPECT_EQ(set.GetOffsetY(), 4);
    EXPECT_FALSE(set.IsFinished());
    set.Animate(nullptr, 0);  // the trailing offsets run; nothing else is left
    set.Animate(nullptr, 0);
    EXPECT_TRUE(set.IsFinished());
    EXPECT_EQ(set.CurrentFrame(), 1);
    // Once the animation has finished, the rect is still that of the last frame shown, frame b
    // with left 8.
    RECT r;
    set.GetFrameRect(&r);
    EXPECT_EQ(r.left, 8);
    // Naming another animation starts it from its first command.
    set.Animate("Idle", 0);
    EXPECT_EQ(set.CurrentFrame(), 0);
}

// A name that matches no animation makes Animate return 0 and clears the selection to index -1. It
// also zeroes both offsets, and the animation does not count as finished.
TEST(AnimationSet, UnknownNameClearsTheCurrentAnimation)
{
    AnimationSet set;
    set.Parse(kScript);
    set.Animate("Once", 0);
    EXPECT_EQ(set.Animate("NoSuch", 0), 0);
    EXPECT_EQ(set.CurrentIndex(), -1);
    EXPECT_EQ(set.GetOffsetX(), 0);
    EXPECT_EQ(set.GetOffsetY(), 0);
    EXPECT_FALSE(set.IsFinished());
}

// Builds one script that exceeds every limit: 200 frames whose names are longer than 31
// characters, 70 animations of 300 PAUSE lines each, and a last animation whose brace never
// closes. The loaded set must clamp to kMaxFrames, kMaxScripts and kMaxCommands and cut names to
// 31 characters, rather than failing.
TEST(AnimationSet, LoadFromLocatorAndLimits)
{
    ScratchDir dir;
    EXPECT_EQ(AnimationSet().Load("missing.anm"), 0);
    std::string text = "*ALL_FRAMES {\n";
    for (int i = 0; i < 200; ++i)
        text += "*f frame" + std::to_string(i) + "_with_a_name_longer_than_31_chars 0 0 1 1\n";
    text += "}\n";
    for (int i = 0; i < 70; ++i) {
        text += "*ANIMATION A" + std::to_string(i) + " {\n";
        for (int k = 0; k < 300; ++k) text += "*PAUSE 1\n";
        text += "}\n";
    }
    text += "*ANIMATION Unclosed { *LOOP";
    WriteFileText("big.anm", text);
    AnimationSet set;
    // Scripts are looked up with the search-only flag: a plain file needs a directory entry.
    EXPECT_EQ(set.Load("big.anm"), 0);
    // Registers a search path with flag 3 and an empty directory. After that, the same file name
    // loads from disk.
    g_resourceLocator.AddSearchPath("NoPack.dat", "", 3);
    ASSERT_EQ(set.Load("big.anm"), 1);
    // A path far longer than the set's name field loads too.
    std::string longDir(200, 'd');
    WriteFileText(longDir + "/" + std::string(40, 'n') + ".anm", "*ANIMATION A { *LOOP }\n");
    AnimationSet other;
    // The file is written with a forward slash but requested with a backslash. Loading succeeds,
    // so the locator maps the backslash onto the written path.
    EXPECT_EQ(other.Load((longDir + "\\" + std::string(40, 'n') + ".anm").c_str()), 1);
    EXPECT_EQ(other.ScriptCount(), 1);
    g_resourceLocator.Clear();
    // Clearing the locator afterwards leaves the set that was already loaded intact.
    EXPECT_TRUE(set.IsLoaded());
    EXPECT_EQ(set.FrameCount(), AnimationSet::kMaxFrames);
    EXPECT_EQ(std::strlen(set.Frames()[0].name), 31u);
    EXPECT_EQ(set.ScriptCount(), AnimationSet::kMaxScripts);
    EXPECT_EQ(set.Script(0)->commandCount, AnimationScript::kMaxCommands);
}

}  // namespace
