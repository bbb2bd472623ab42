// Fenwolt in a window on a desktop with a window manager (openbox on Xvfb), its pointer as a person
// meets it, moved with xdotool: over the picture the desktop's pointer shows (the arrow, and the
// hand over a button) in a window, maximised, back from full screen and in a match. Screenshots of
// the root window are kept in <build>/desktop-shots.
#include <gtest/gtest.h>

#include <string>

#include "openbox_desktop_support.h"

namespace fs = std::filesystem;
using namespace desktop;

namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;

// The middle of START's box on the start menu, in picture pixels.
constexpr double kStartX = 164, kButtonY = 308;

class FenwoltOnTheDesktop : public OpenboxTest {
protected:
    FenwoltOnTheDesktop() : OpenboxTest(kScreenW, kScreenH, "Fenwolt's pointer and clicks on the desktop") {}

    // Where the game's picture is now: its window as the manager placed it.
    ::testing::AssertionResult FindGamePicture()
    {
        const unsigned long id = WindowId(kFenwoltTitle);
        const WindowPlace place = PlaceOf(id);
        if (!id || !place.viewable) return ::testing::AssertionFailure() << "the game's window is not shown";
        picture = Picture(Rect{place.x, place.y, place.width, place.height}, 800, 600);
        return ::testing::AssertionSuccess();
    }
    void PointerTo(double px, double py)
    {
        Xdotool({"mousemove", std::to_string(picture.ScreenX(px)), std::to_string(picture.ScreenY(py))});
    }

    // The pointer as the X server shows it over the picture, once some of it can be seen.
    ::testing::AssertionResult PointerShown(const std::string& where, PointerImage& image)
    {
        if (WaitFor([&] { return CurrentPointerImage(display.Name(), image) && image.visible > 0; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << where << ": the pointer over the picture is " << image.width << " x "
                                             << image.height << " with " << image.visible << " pixels to be seen";
    }
    ::testing::AssertionResult PointerShownOver(double px, double py, const std::string& where, PointerImage& image)
    {
        PointerTo(px, py);
        return PointerShown(where, image);
    }

    void EndWithAltX()
    {
        Activate(WindowId(kFenwoltTitle));
        Press("alt+x");
        ASSERT_EQ(game.Wait(Patience), 0) << FileText(root / "game.out");
    }
};

}  // namespace

// Over the picture the X server shows the pointer the game chose: in the start menu the arrow
// and over START the hand, maximised, back in the window from full screen without a move, and in
// a match. The script takes the game to the start menu and, once told, on to a match.
TEST_F(FenwoltOnTheDesktop, PointerShowsOverThePictureInAWindowMaximisedAndInAMatch)
{
    StartFenwolt(true, false,
                 "5 click 400 300\n"
                 "10 click 400 300\n"
                 "60 screenshot menu.png\n"
                 "61 wait go-to-match\n"
                 "122 click 130 305\n"
                 "127 click 400 108\n"
                 "135 click 400 268\n"
                 "147 click 670 545\n"
                 "600 screenshot match.png\n");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FindGamePicture());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "menu.png"); })) << "the start menu was never drawn\n"
                                                                          << FileText(root / "game.out");
    PointerImage arrow, hand, image;
    ASSERT_TRUE(PointerShownOver(400, 450, "the start menu", arrow));
    PointerTo(kStartX, kButtonY);
    ASSERT_TRUE(WaitFor([&] {
        return CurrentPointerImage(display.Name(), hand) && hand.visible > 0 && !hand.SameAs(arrow);
    })) << "over START the pointer is "
        << hand.width << " x " << hand.height << ", as it is beside it";

    const unsigned long fenwolt = WindowId(kFenwoltTitle);
    AskToMaximise(display.Name(), fenwolt, true);
    ASSERT_TRUE(WaitFor([&] { return Maximised(display.Name(), fenwolt) && PlaceOf(fenwolt).height > 700; }))
        << "not maximised";
    ASSERT_TRUE(FindGamePicture());
    ASSERT_TRUE(PointerShownOver(400, 450, "maximised", image));
    AskToMaximise(display.Name(), fenwolt, false);
    ASSERT_TRUE(WaitFor([&] {
        const WindowPlace p = PlaceOf(fenwolt);
        return !Maximised(display.Name(), fenwolt) && p.width == 800 && p.height == 600;
    })) << "not restored";
    ASSERT_TRUE(FindGamePicture());

    // Full screen draws its own cursor and hides the pointer; the pointer is left resting where
    // the window's picture will be again.
    const Picture windowed = picture;
    Activate(fenwolt);
    Press("alt+Return");
    ASSERT_TRUE(WaitFor([&] { return PlaceOf(fenwolt).width == kScreenW && PlaceOf(fenwolt).height == kScreenH; }))
        << "Alt+Enter did not put the game in full screen";
    Xdotool({"mousemove", std::to_string(windowed.ScreenX(300)), std::to_string(windowed.ScreenY(450))});
    Xdotool({"mousemove", std::to_string(windowed.ScreenX(400)), std::to_string(windowed.ScreenY(450))});
    Press("alt+Return");
    ASSERT_TRUE(WaitFor([&] { return PlaceOf(fenwolt).width == 800 && PlaceOf(fenwolt).height == 600; }))
        << "Alt+Enter did not bring the window back";
    ASSERT_TRUE(PointerShown("back from full screen", image));

    WriteText(folder / "go-to-match", "");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "match.png"); })) << "the match was never drawn\n"
                                                                           << FileText(root / "game.out");
    ASSERT_TRUE(FindGamePicture());
    ASSERT_TRUE(PointerShownOver(400, 300, "the match", image));
    EndWithAltX();
}
