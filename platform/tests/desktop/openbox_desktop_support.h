// An X server of a test's own with a window manager on it (openbox; the test is skipped, saying
// what did not run, without it), and what a person does there: windows found, placed and
// activated, clicks on a game's picture wherever its window shows it.
#pragma once

#include "window_manager_support.h"
#include "xvfb_display_support.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace desktop {

class OpenboxTest : public XvfbTest {
protected:
    OpenboxTest(int width, int height, const char* what) : XvfbTest(width, height, what) {}

    void SetUp() override
    {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string openbox = FindProgram("openbox");
        if (openbox.empty())
            SKIP_WITHOUT("openbox")
                << "needs openbox on PATH (tools/install-deps.sh installs it); the desktop with a window "
                   "manager did not run";
        hold = std::make_unique<DisplayHold>(display.Name());
        ASSERT_TRUE(hold->Held()) << "no connection to " << display.Name();
        std::filesystem::create_directories(root / "config");
        windowManager = Start({openbox},
                              Environment({{"DISPLAY", display.Name()},
                                           {"XDG_CONFIG_HOME", (root / "config").string()},
                                           {"XDG_CACHE_HOME", (root / "config").string()}}),
                              {}, (root / "openbox.log").string());
        ASSERT_TRUE(WaitFor([&] { return WindowManagerRunning(display.Name()); })) << FileText(root / "openbox.log");
    }
    void TearDown() override
    {
        game.Kill();
        windowManager.Kill();
        hold.reset();
        XvfbTest::TearDown();
    }

    // The visible window of that title (an anchored pattern), 0 when there is none.
    unsigned long WindowId(const std::string& title) const
    {
        return std::strtoul(WindowNamed(title).c_str(), nullptr, 10);
    }
    WindowPlace PlaceOf(unsigned long window) const
    {
        WindowPlace place;
        FindWindowPlace(display.Name(), window, place);
        return place;
    }
    void Activate(unsigned long window) { Xdotool({"windowactivate", "--sync", std::to_string(window)}); }
    void MoveWindow(unsigned long window, int x, int y)
    {
        Xdotool({"windowmove", "--sync", std::to_string(window), std::to_string(x), std::to_string(y)});
    }

    // The pointer to a pixel of the game's picture (`picture`), and a click there (down and up at
    // once).
    void ClickAt(double px, double py)
    {
        Xdotool({"mousemove", std::to_string(picture.ScreenX(px)), std::to_string(picture.ScreenY(py))});
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Xdotool({"click", "1"});
    }

    // A person's click: the pointer there, a moment's rest, the button held for a tenth of a second.
    void PressAndRelease(int x, int y)
    {
        Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Xdotool({"mousedown", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Xdotool({"mouseup", "1"});
    }

    std::unique_ptr<DisplayHold> hold;
    Child windowManager;
    // Where the game's picture is on the screen, as the test last found it.
    Picture picture;
};

}  // namespace desktop
