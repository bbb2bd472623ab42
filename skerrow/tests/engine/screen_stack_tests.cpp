/*
 * Tests for the screen stack, the input layer and frame pacing. The screens' own callbacks append
 * to g_calls, so each test can compare the exact order of OnDisplay, Init and Release calls, and
 * can compare Log.txt with the lines each switch writes. The fixture clears g_currentScreen and
 * g_screenDepth on both sides of every test because those globals outlive the fixture's screens.
 * The input tests feed timestamped mouse and keyboard states through ProcessInputStates and then
 * drain the mouse event ring. The pacing tests check FrameDue and FrameMark, including when the
 * millisecond counter wraps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "skerrow/Src/Input.h"
#include "skerrow/Src/game/App.h"
#include "skerrow/Src/game/Screen.h"

namespace {

// Shared call log. SetUp clears it, and tests compare it whole, so the order of entries is what is
// checked.
std::vector<std::string> g_calls;

class TestScreen : public Screen {
public:
    explicit TestScreen(const char* name) : name_(name) {}
    const char* GetName() override { return name_; }
    void InitSurfaces() override { g_calls.push_back(std::string(name_) + ".Init"); }
    void ReleaseSurfaces() override { g_calls.push_back(std::string(name_) + ".Release"); }
    // Logs the previous screen's name, or "none", together with the argument, so tests can see
    // both what the stack passed on and what it displayed before.
    void OnDisplay(Screen* previous, int32_t argument) override
    {
        g_calls.push_back(std::string(name_) + ".OnDisplay(" + (previous ? previous->GetName() : "none") + "," +
                          std::to_string(argument) + ")");
    }
    // Returns 7 so that ProcessCurrentScreen's result can be told apart from the 0 it gives when
    // there is no current screen.
    int32_t Process() override { return 7; }
    // Collects every key delivered, so a filtered key shows up as a missing character.
    void OnKey(uint8_t c) override { keys += static_cast<char>(c); }
    std::string keys;

private:
    // Points at the literal passed in and does not own it.
    const char* name_;
};

// Reads the whole Log.txt from the working directory so a test can compare its exact text,
// newlines included.
std::string LogText()
{
    std::vector<uint8_t> b = ReadFileBytes("Log.txt");
    return std::string(b.begin(), b.end());
}

class ScreenStack : public ::testing::Test {
protected:
    // The stack globals keep pointers across tests, and the fixture's screens are new each time,
    // so the stack must start empty.
    void SetUp() override
    {
        g_calls.clear();
        g_currentScreen = nullptr;
        g_screenDepth = 0;
    }
    // Stops later code from reaching the screens of a fixture that is about to be destroyed.
    void TearDown() override
    {
        g_currentScreen = nullptr;
        g_screenDepth = 0;
    }
    // Declared before the screens, so it is destroyed after them.
    ScratchDir dir_;
    // The names matter because they appear in both g_calls and the log text that the tests
    // compare.
    TestScreen menu_{"MenuScreen"}, map_{"NodeScreen"}, game_{"GameScreen"}, options_{"OptionsScreen"};
};

TEST_F(ScreenStack, FirstSwitchPushesNothingToRelease)
{
    // On an empty stack, OnDisplay runs before Init, gets "none" as the previous screen, and the
    // depth becomes 1.
    SwitchScreenIfOther(&menu_, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"MenuScreen.OnDisplay(none,0)", "MenuScreen.Init"}));
    EXPECT_EQ(g_screenDepth, 1);
    EXPECT_EQ(GetCurrentScreen(), &menu_);
    g_calls.clear();
    menu_.frameCounter = 5;
    // Switching to the screen already current does nothing: no callbacks run and frameCounter
    // keeps its value.
    SwitchScreenIfOther(&menu_, 3);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(menu_.frameCounter, 5);
}

TEST_F(ScreenStack, SwitchLogsItsThreeLinesInOrder)
{
    SwitchScreenIfOther(&menu_, 0);
    // Empties the log so that only this switch's lines are compared.
    WriteFileText("Log.txt", "");
    map_.SwitchScreen(4);
    // A push logs "Call" lines for OnDisplay and then InitSurface, then the switch line and a
    // blank line.
    EXPECT_EQ(LogText(),
              "Call NodeScreen::OnDisplay()\nCall NodeScreen::InitSurface()\nScreen switched to NodeScreen\n\n");
    EXPECT_EQ(g_calls.back(), "NodeScreen.Init");
    EXPECT_EQ(g_calls[g_calls.size() - 2], "NodeScreen.OnDisplay(MenuScreen,4)");
    // The outgoing screen is released before the incoming one is displayed.
    EXPECT_EQ(g_calls[g_calls.size() - 3], "MenuScreen.Release");
}

TEST_F(ScreenStack, ReturnAndResetWalkTheStack)
{
    SwitchScreenIfOther(&menu_, 0);
    map_.SwitchScreen(0);
    map_.frameCounter = 40;
    // The stack now holds menu, map and game, so the depth is 3.
    game_.SwitchScreen(1);
    EXPECT_EQ(g_screenDepth, 3);
    WriteFileText("Log.txt", "");
    g_calls.clear();
    // A return pops the game screen. It releases that screen, then displays the map with the game
    // screen as previous and the argument 9, then inits the map. Its log lines have no "Call "
    // prefix and no blank line.
    game_.ReturnToPreviousScreen(9);
    EXPECT_EQ(GetCurrentScreen(), &map_);
    EXPECT_EQ(g_screenDepth, 2);
    EXPECT_EQ(map_.frameCounter, 40);  // the screen returned to keeps counting
    EXPECT_EQ(
        g_calls,
        (std::vector<std::string>{"GameScreen.Release", "NodeScreen.OnDisplay(GameScreen,9)", "NodeScreen.Init"}));
    EXPECT_EQ(LogText(), "NodeScreen::OnDisplay()\nNodeScreen::InitSurface()\nScreen switched to NodeScreen\n");
    game_.SwitchScreen(0);
    options_.SwitchScreen(0);
    WriteFileText("Log.txt", "");
    g_calls.clear();
    // A reset releases only the current screen and the root in these calls, then inits the root
    // before displaying it, which is the reverse of a push. Its log follows the same order.
    ResetToFirstScreen();
    EXPECT_EQ(GetCurrentScreen(), &menu_);
    EXPECT_EQ(g_screenDepth, 1);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"OptionsScreen.Release", "MenuScreen.Release", "MenuScreen.Init",
                                        "MenuScreen.OnDisplay(OptionsScreen,0)"}));
    EXPECT_EQ(LogText(), "MenuScreen::InitSurface()\nMenuScreen::OnDisplay()\nScreen switched to MenuScreen\n");
    // Returning from the root has nowhere to go and leaves the stack alone.
    EXPECT_EQ(menu_.ReturnToPreviousScreen(0), 0);
    EXPECT_EQ(GetCurrentScreen(), &menu_);
}

TEST_F(ScreenStack, DeepPushesStayInsideTheStack)
{
    SwitchScreenIfOther(&menu_, 0);
    // Odd values of i push the map screen, so the last push (i = 39) leaves it current. The depth
    // never passes kScreenStackSize, however many pushes are made.
    for (int i = 0; i < 40; ++i) (i % 2 ? map_ : game_).SwitchScreen(0);
    EXPECT_LE(g_screenDepth, kScreenStackSize);
    EXPECT_EQ(GetCurrentScreen(), &map_);
}

TEST_F(ScreenStack, KeysProcessAndPingPong)
{
    SwitchScreenIfOther(&menu_, 0);
    SendKeyToScreen('a', 0);
    SendKeyToScreen('b', static_cast<LPARAM>(0x80000000u));  // key-up character: ignored
    EXPECT_EQ(menu_.keys, "a");
    // The value comes from Process, and the screen's frameCounter goes from 0 to 1.
    EXPECT_EQ(ProcessCurrentScreen(), 7);
    EXPECT_EQ(menu_.frameCounter, 1);
    menu_.frameCounter = 0;
    // The four checked points match |4 - frameCounter mod 8|: 0 gives 4, 4 gives 0, 6 gives 2 and
    // 8 gives 4.
    EXPECT_EQ(menu_.PingPong(4), 4);
    menu_.frameCounter = 4;
    EXPECT_EQ(menu_.PingPong(4), 0);
    menu_.frameCounter = 6;
    EXPECT_EQ(menu_.PingPong(4), 2);
    menu_.frameCounter = 8;
    EXPECT_EQ(menu_.PingPong(4), 4);
    g_currentScreen = nullptr;
    // With no current screen, ProcessCurrentScreen returns 0.
    EXPECT_EQ(ProcessCurrentScreen(), 0);
}

TEST_F(ScreenStack, DestroyingTheCurrentScreenForgetsItSafely)
{
    // Made on the heap so that it can be deleted while it is the current screen.
    auto* temporary = new TestScreen("Temporary");
    SwitchScreenIfOther(&menu_, 0);
    temporary->SwitchScreen(0);
    g_calls.clear();
    delete temporary;  // its derived part is gone before the base destructor runs
    // Destroying the current screen clears the current-screen pointer without calling
    // ReleaseSurfaces.
    EXPECT_EQ(GetCurrentScreen(), nullptr);
    EXPECT_TRUE(g_calls.empty());
    SwitchScreenIfOther(&map_, 0);
    g_calls.clear();
    {
        TestScreen other("Other");
    }  // any other screen's end releases the current screen's surfaces
    EXPECT_EQ(g_calls, (std::vector<std::string>{"NodeScreen.Release"}));
}

// Every test starts from a default-built InputState.
class InputEvents : public ::testing::Test {
protected:
    void SetUp() override { g_input = InputState{}; }
    // A button counts as down when its byte has the 0x80 bit set. The keyboard pointer is null, so
    // only the mouse is processed.
    void Mouse(bool left, bool right, uint32_t t, int dx = 0)
    {
        DIMOUSESTATE m{};
        m.lX = dx;
        m.rgbButtons[0] = left ? 0x80 : 0;
        m.rgbButtons[1] = right ? 0x80 : 0;
        ProcessInputStates(nullptr, &m, t);
    }
    std::vector<int> Drain()
    {
        std::vector<int> codes;
        // A popped code of 0 marks the ring as empty and ends the loop.
        for (MouseEvent e; PopMouseEvent(&e), e.code;) codes.push_back(e.code);
        return codes;
    }
};

TEST_F(InputEvents, DoublePressTiming)
{
    Mouse(true, false, 1000);
    Mouse(false, false, 1100);
    Mouse(true, false, 1250);
    Mouse(false, false, 1300);
    // A second left press 250 ms after the first gives 3 instead of 1, and each release gives 2.
    EXPECT_EQ(Drain(), (std::vector<int>{1, 2, 3, 2}));
    Mouse(true, false, 5000);
    Mouse(false, false, 5100);
    Mouse(true, false, 5350);
    Mouse(false, false, 5400);
    // The same pattern with 350 ms between presses gives 1 again.
    EXPECT_EQ(Drain(), (std::vector<int>{1, 2, 1, 2}));
    Mouse(false, true, 9000);
    Mouse(false, false, 9050);
    Mouse(false, true, 9200);
    Mouse(false, false, 9250);
    // Right-button presses 200 ms apart stay plain (11 and 12).
    EXPECT_EQ(Drain(), (std::vector<int>{11, 12, 11, 12}));
    Mouse(false, true, 9300);
    // A right press 100 ms after the last one gives 13.
    EXPECT_EQ(Drain(), (std::vector<int>{13}));
}

TEST_F(InputEvents, RingHoldsNineteenAndMotionAccumulates)
{
    // Of 25 pushes, 19 are kept.
    for (int i = 0; i < 25; ++i) PushMouseEvent(1);
    MouseEvent e;
    int n = 0;
    for (PopMouseEvent(&e); e.code; PopMouseEvent(&e)) ++n;
    EXPECT_EQ(n, 19);
    for (int i = 0; i < 19; ++i) PushMouseEvent(2);
    PushMouseEvent(11);  // lost
    PopMouseEvent(&e);
    PushMouseEvent(12);  // accepted again
    std::vector<int> rest = Drain();
    // After one pop, the 18 remaining code-2 events plus the 12 make 19.
    EXPECT_EQ(rest.size(), 19u);
    EXPECT_EQ(rest.back(), 12);
    // Horizontal motion adds up across states, so 5 and 7 give 12.
    Mouse(false, false, 0, 5);
    Mouse(false, false, 0, 7);
    int32_t x = 0, y = 0, w = 0;
    ReadMouseDelta(&x, &y, &w);
    EXPECT_EQ(x, 12);
    // Reading resets the total to 0, and y and w may be null.
    ReadMouseDelta(&x, nullptr, nullptr);
    EXPECT_EQ(x, 0);
}

TEST_F(InputEvents, KeysArePressedOnlyInTheirFirstFrame)
{
    // Keys follow the same 0x80 convention as the mouse buttons.
    uint8_t keys[256] = {};
    keys[DIK_SPACE] = 0x80;
    keys[255] = 0x80;
    ProcessInputStates(keys, nullptr, 0);
    // A key is reported pressed only in the first state where it is down. It stays held after
    // that.
    EXPECT_EQ(WasKeyPressed(DIK_SPACE), 1);
    EXPECT_NE(IsKeyHeld(DIK_SPACE), 0);
    // Space is returned while key 255 is also down.
    EXPECT_EQ(FirstKeyDown(), DIK_SPACE);
    ProcessInputStates(keys, nullptr, 13);
    EXPECT_EQ(WasKeyPressed(DIK_SPACE), 0);
    EXPECT_NE(IsKeyHeld(DIK_SPACE), 0);
    uint8_t only255[256] = {};
    ProcessInputStates(only255, nullptr, 26);
    only255[255] = 0x80;
    ProcessInputStates(only255, nullptr, 39);
    EXPECT_EQ(WasKeyPressed(255), 1);
    // Key 255 alone gives 0, so FirstKeyDown does not report that index even though WasKeyPressed
    // does.
    EXPECT_EQ(FirstKeyDown(), 0);
    // An index past 255 reads as not held.
    EXPECT_EQ(IsKeyHeld(300), 0);
}

TEST(AppPacing, FramesRunAfterTwelveMillisecondsAcrossTheWrap)
{
    // The unsigned difference 0x5 - 0xFFFFFFF0 is 21, so a frame is due across the wrap.
    EXPECT_EQ(FrameDue(0x00000005u, 0xFFFFFFF0u), 1);
    EXPECT_EQ(FrameDue(112, 100), 0);
    // A frame is due once 13 ms have passed: a gap of 12 is not enough.
    EXPECT_EQ(FrameDue(113, 100), 1);
    EXPECT_EQ(FrameDue(100, 100), 0);
}

// Frames start on 13 ms marks however late the loop looks: looks up to a frame late, as the
// rests between looks and the presents make them, lose nothing over a second of frames; a stall
// of a whole frame starts the marks again from the look, with no burst after it.
TEST(AppPacing, LateLooksKeepTheMarksAndAStallStartsThemAgain)
{
    const uint32_t first = 0xFFFFFF00u;  // across the wrap of the millisecond counter
    uint32_t last = first, now = first;
    int frames = 0;
    for (int look = 0; frames < 77; ++look) {
        // look * 7 % 13 cycles through 0 to 12, so every lateness up to a frame is tried.
        now = last + 13 + static_cast<uint32_t>(look * 7 % 13);  // 0 to 12 ms late
        if (!FrameDue(now, last)) continue;
        // Moves the mark forward by 13 from the previous mark, not from now, which is why lateness
        // does not add up.
        last = FrameMark(now, last);
        ++frames;
    }
    // 77 frames of 13 ms make 1001 ms, counted across the wrap.
    EXPECT_EQ(last, first + 77u * 13u);
    EXPECT_EQ(FrameMark(last + 40, last), last + 40) << "a stall of three frames";
    EXPECT_EQ(FrameMark(last + 26, last), last + 26);
    // 26 ms late resets the mark to now, while 25 ms only advances it by 13.
    EXPECT_EQ(FrameMark(last + 25, last), last + 13);
}

}  // namespace
