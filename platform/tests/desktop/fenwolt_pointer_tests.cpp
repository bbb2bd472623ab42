// Fenwolt in a window on a desktop with a window manager (openbox on Xvfb), its pointer and clicks
// as a person meets them, driven with xdotool: over the picture the desktop's pointer shows (the
// arrow, and the hand over a button) in a window, maximised, back from full screen and in a match;
// a double-click whose first click leaves the title stops at the start menu, wherever its second
// click falls; START takes a click anywhere in the box its picture draws for it, in a window and
// maximised. Screenshots of the root window are kept in <build>/desktop-shots.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "openbox_desktop_support.h"

namespace fs = std::filesystem;
using namespace desktop;

namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;

// The start menu's buttons as the player finds them, in picture pixels: the middle of START's
// and EXIT's boxes, where their words are written, and the lower left and upper right corners of
// START's box (105..224 x 288..327 as its picture draws it), away from the word.
struct Area {
    int left, top, right, bottom;
};
constexpr double kStartX = 164, kExitX = 704, kButtonY = 308;
constexpr Area kStartWord{119, 297, 231, 321}, kExitWord{668, 297, 740, 321};
constexpr double kStartBoxLowerLeftX = 107, kStartBoxLowerLeftY = 325;
constexpr double kStartBoxUpperRightX = 222, kStartBoxUpperRightY = 290;
// The game-type menu's Return.
constexpr double kReturnX = 707, kReturnY = 578;

class FenwoltOnTheDesktop : public OpenboxTest {
protected:
    FenwoltOnTheDesktop() : OpenboxTest(kScreenW, kScreenH, "Fenwolt's pointer and clicks on the desktop") {}

    bool Screenshot(const std::string& name, Shot& shot) const
    {
        return XvfbTest::Screenshot("fenwolt-pointer-" + name, shot);
    }

    // Where the game's picture is: its window once the manager has framed it and it has stayed in
    // one place between two looks (the game moves it back where it asked to be once framed).
    ::testing::AssertionResult FindGamePicture()
    {
        const unsigned long id = WindowId(kFenwoltTitle);
        WindowPlace before, now;
        const bool settled = id && WaitFor([&] {
                                 before = now;
                                 now = PlaceOf(id);
                                 return now.viewable && now.frameTop > 0 && now.x == before.x && now.y == before.y &&
                                     now.width == before.width && now.height == before.height;
                             });
        if (!settled) return ::testing::AssertionFailure() << "the game's window never settled on the screen";
        picture = Picture(Rect{now.x, now.y, now.width, now.height}, 800, 600);
        return ::testing::AssertionSuccess();
    }
    const uint8_t* At(const Shot& s, double px, double py) const
    {
        return s.At(picture.ScreenX(px), picture.ScreenY(py));
    }
    void PointerTo(double px, double py)
    {
        Xdotool({"mousemove", std::to_string(picture.ScreenX(px)), std::to_string(picture.ScreenY(py))});
    }

    // The start menu: the gold rule along the top of its band of buttons, across the picture.
    bool StartMenuShown(const Shot& s) const
    {
        int gold = 0;
        for (int x = 20; x < 780; x += 20) {
            const uint8_t* p = At(s, x, 279);
            gold += p[0] > 150 && p[1] > 120 && p[0] > p[2] + 80;
        }
        return gold >= 30;
    }
    // The intro: its falling blocks of wood, brown where the rest of the picture is black.
    bool IntroShown(const Shot& s) const
    {
        int wood = 0;
        for (int y = 4; y < 600; y += 8)
            for (int x = 4; x < 800; x += 8) {
                const uint8_t* p = At(s, x, y);
                wood += p[0] > 90 && p[0] > p[1] + 15 && p[1] > p[2] + 15;
            }
        return wood >= 5;
    }
    // The title: the pitch under its stadium, green once it has faded in half way, and no band.
    bool TitleShown(const Shot& s) const
    {
        const uint8_t* p = At(s, 250, 409);
        return p[1] > p[0] + 12 && p[1] > p[2] + 12 && !StartMenuShown(s);
    }
    // The game-type menu: its plain green picture, also where the start menu has its band.
    bool GameTypeShown(const Shot& s) const
    {
        for (const auto& [x, y] : {std::pair{380, 279}, {20, 20}, {780, 580}}) {
            const uint8_t* p = At(s, x, y);
            if (p[1] <= p[0] + 10 || p[1] <= p[2] + 10) return false;
        }
        return true;
    }
    // The box that asks whether to quit: a dark blue where it stands.
    bool QuitBoxShown(const Shot& s) const
    {
        const uint8_t* p = At(s, 250, 380);
        return p[2] > p[1] + 10 && p[2] > p[0] + 20;
    }
    // Whether a word looks otherwise than in `before`: lit up under the pointer, or no longer.
    bool LooksOtherwise(const Shot& s, const Shot& before, const Area& word) const
    {
        int changed = 0;
        for (int y = word.top; y < word.bottom; ++y)
            for (int x = word.left; x < word.right; ++x)
                changed += Shot::Difference(At(s, x, y), At(before, x, y)) > 150;
        return changed > 100;
    }

    // Screenshots until one shows what `shown` looks for; the last one in `shot`.
    template <class Shown>
    ::testing::AssertionResult WaitUntilShown(const std::string& name, Shown shown, Shot& shot)
    {
        if (WaitFor([&] { return Screenshot(name, shot) && shown(shot); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the game never showed " << name << " (see " << shots << ")";
    }
    template <class Shown>
    ::testing::AssertionResult WaitUntilShown(const std::string& name, Shown shown)
    {
        Shot shot;
        return WaitUntilShown(name, shown, shot);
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

    // Looks at the game until it shows `name`, holding it still (stopped) while each look is taken
    // and judged, and leaves it held once it was seen, until `GoOn`. The intro and the title each
    // give way to the next screen by themselves after some seconds of the game's clock: on a busy
    // machine, where looks come seconds apart, either could otherwise pass between two looks, or
    // while the test moves the pointer to act on it.
    template <class Shown>
    ::testing::AssertionResult SeenAndHeld(const std::string& name, Shown shown)
    {
        Shot shot;
        if (WaitFor([&] {
                game.Signal(SIGSTOP);
                if (Screenshot(name, shot) && shown(shot)) return true;
                game.Signal(SIGCONT);
                return false;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the game never showed " << name << " (see " << shots << ")";
    }
    void GoOn() { game.Signal(SIGCONT); }

    // The game up to its intro, drawn (a click made before it was drawn is no screen's), and one
    // click on its falling blocks, made while the game is held and taken once it goes on.
    void ClickTheIntro()
    {
        StartFenwolt();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(FindGamePicture());
        ASSERT_TRUE(SeenAndHeld("intro", [&](const Shot& s) { return IntroShown(s); }));
        ClickAt(400, 300);
        GoOn();
    }

    // The game up to its title, held there.
    void ToTheTitleHeld()
    {
        ClickTheIntro();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(SeenAndHeld("title", [&](const Shot& s) { return TitleShown(s); }));
    }

    // Two clicks 90 ms apart on the title, where the start menu will show a button: the first
    // leaves the title, the start menu follows, and the second was made before the person could
    // have seen it.
    void DoubleClickOnTheTitle(double px, double py)
    {
        ToTheTitleHeld();
        if (HasFatalFailure()) return;
        PointerTo(px, py);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The game goes on just before the clicks, with most of the title's time still before it,
        // so that it may draw the start menu between them as a quick machine does.
        GoOn();
        Xdotool({"click", "--repeat", "2", "--delay", "90", "1"});
        ASSERT_TRUE(WaitUntilShown("start-menu-after-double-click", [&](const Shot& s) { return StartMenuShown(s); }))
            << "the double-click on the title did more than open the start menu";
    }

    // The pointer moved onto a button of the start menu until it lights up: the start menu has
    // taken everything the player did before the move. The picture that shows it in `lit`.
    ::testing::AssertionResult LightsUp(double px, const Area& word, const std::string& name, Shot& lit)
    {
        Shot before;
        if (!Screenshot(name + "-before", before)) return ::testing::AssertionFailure() << "no screenshot";
        PointerTo(px, kButtonY);
        return WaitUntilShown(
            name, [&](const Shot& s) { return LooksOtherwise(s, before, word); }, lit);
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
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "menu.png"); })) << "the start menu was never drawn\n"
                                                                          << FileText(root / "game.out");
    ASSERT_TRUE(FindGamePicture());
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

// At the middle of where EXIT will stand: no box asks whether to quit. START lights up under the
// pointer afterwards, which it cannot do under the box; the start menu's next click on EXIT asks.
TEST_F(FenwoltOnTheDesktop, ADoubleClickOnTheTitleWhereExitWillStandAsksNothing)
{
    DoubleClickOnTheTitle(kExitX, kButtonY);
    if (HasFatalFailure()) return;
    Shot lit;
    ASSERT_TRUE(LightsUp(kStartX, kStartWord, "start-lit", lit)) << "START never lit up under the pointer";
    EXPECT_FALSE(QuitBoxShown(lit)) << "the double-click on the title asked whether to quit";
    ClickAt(kExitX, kButtonY);
    ASSERT_TRUE(WaitUntilShown("quit-box", [&](const Shot& s) { return QuitBoxShown(s); }))
        << "EXIT clicked on the start menu did not ask";
    EndWithAltX();
}

// At the middle of where START will stand: the start menu stays (EXIT lights up under the pointer
// afterwards), and its next click on START goes on to the game-type menu.
TEST_F(FenwoltOnTheDesktop, ADoubleClickOnTheTitleWhereStartWillStandStaysOnTheStartMenu)
{
    DoubleClickOnTheTitle(kStartX, kButtonY);
    if (HasFatalFailure()) return;
    Shot lit;
    ASSERT_TRUE(LightsUp(kExitX, kExitWord, "exit-lit", lit))
        << "EXIT never lit up under the pointer: the double-click went on from the start menu";
    EXPECT_TRUE(StartMenuShown(lit));
    ClickAt(kStartX, kButtonY);
    ASSERT_TRUE(WaitUntilShown("game-type", [&](const Shot& s) { return GameTypeShown(s); }))
        << "START clicked on the start menu did not go on";
    EndWithAltX();
}

// START's box as the start menu's picture draws it takes the click, also where the word is not:
// in its lower left corner in the window, in its upper right one maximised.
TEST_F(FenwoltOnTheDesktop, StartTakesAClickAnywhereInItsBoxInAWindowAndMaximised)
{
    // Past the intro and the title (clicked away, unless it went by itself first).
    ClickTheIntro();
    if (HasFatalFailure()) return;
    Shot shot;
    ASSERT_TRUE(WaitFor([&] {
        if (!Screenshot("start-menu", shot)) return false;
        if (TitleShown(shot)) ClickAt(400, 450);
        return StartMenuShown(shot);
    })) << "the start menu never came";
    ClickAt(kStartBoxLowerLeftX, kStartBoxLowerLeftY);
    ASSERT_TRUE(WaitUntilShown("game-type-from-box", [&](const Shot& s) { return GameTypeShown(s); }))
        << "a click in START's box, left of and below the word, did not reach START";
    ClickAt(kReturnX, kReturnY);
    ASSERT_TRUE(WaitUntilShown("start-menu-again", [&](const Shot& s) { return StartMenuShown(s); }));

    const unsigned long fenwolt = WindowId(kFenwoltTitle);
    AskToMaximise(display.Name(), fenwolt, true);
    ASSERT_TRUE(WaitFor([&] { return Maximised(display.Name(), fenwolt) && PlaceOf(fenwolt).height > 700; }))
        << "not maximised";
    ASSERT_TRUE(FindGamePicture());
    ClickAt(kStartBoxUpperRightX, kStartBoxUpperRightY);
    ASSERT_TRUE(WaitUntilShown("game-type-from-box-maximised", [&](const Shot& s) { return GameTypeShown(s); }))
        << "a click in START's box, above the word, did not reach START in the maximised window";
    EndWithAltX();
}
