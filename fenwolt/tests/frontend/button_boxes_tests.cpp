// What is drawn as a button takes its click, on every screen of the front end, its pop-ups and
// its boxes: each sprite that takes clicks is found by the hit test at every pixel of what it
// draws (where the frame changes when it alone is hidden), and a word that the screen's picture
// draws a box around is found anywhere in that box. Where another sprite that takes clicks draws
// too, the click may be that one's.
#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/Game/FrontEnd/ConfirmBox.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/FrontEnd/StartMenu.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Screens.h"
#include "fenwolt/tests/frontend/input_support.h"
#include "fenwolt/tests/frontend/state_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Pixels from left to right - 1 and top to bottom - 1.
struct Box {
    int left, top, right, bottom;
};

// The boxes the pictures draw around buttons' words, as measured in the pictures: the plates in
// the start menu's band (interface\start.jpg), and the confirm box's wells (interface\conf.tga,
// whose top left corner stands at (200, 184); the box that only tells moves one well to the
// middle). Each is checked against the frame before it is walked.
const Box kStartPlates[4] = {{105, 288, 225, 328}, {298, 288, 398, 328}, {426, 288, 590, 328}, {654, 288, 754, 328}};
const Box kYesWell{260, 294, 370, 332}, kNoWell{440, 294, 550, 332}, kOkWell{345, 300, 455, 338};

struct FrontEndScreen {
    const char* name;
    std::function<void()> show;
    // The buttons whose words the picture draws a box around, and the box.
    std::vector<std::pair<SpriteHandle, Box>> boxed;
};

class ButtonBoxes : public FrontEndInputTest {
protected:
    // How many pixels of `box` the hit test gives neither to `button` nor to another sprite that
    // draws there too (`shown`: what each sprite that takes clicks draws); the first of them.
    static int Misses(SpriteHandle button, const Box& box, const std::vector<Box>& shown, int& firstX, int& firstY,
                      SpriteHandle& firstHit)
    {
        int misses = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                MouseX = x;
                MouseY = y;
                const SpriteHandle hit = HitTestSprites();
                if (hit == button) continue;
                if (hit != SPRITE_NONE) {
                    const Box& other = shown[hit];
                    if (x >= other.left && x < other.right && y >= other.top && y < other.bottom) continue;
                }
                if (misses++ == 0) {
                    firstX = x;
                    firstY = y;
                    firstHit = hit;
                }
            }
        return misses;
    }

    static double Brightness(const RgbImage& f, int x0, int y0, int x1, int y1)
    {
        double sum = 0;
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(f.height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(f.width, x1); ++x, ++n) {
                const uint8_t* p = f.At(x, y);
                sum += p[0] + p[1] + p[2];
            }
        return n ? sum / (3.0 * n) : 0.0;
    }

    // Whether the frame shows the box: on each side its outermost pixels stand out from those
    // just outside it (an outline, or a box darker than what lies around it).
    static bool BoxDrawn(const RgbImage& f, const Box& b, std::string& why)
    {
        const Box edges[4] = {{b.left, b.top + 2, b.left + 1, b.bottom - 2},
                              {b.right - 1, b.top + 2, b.right, b.bottom - 2},
                              {b.left + 2, b.top, b.right - 2, b.top + 1},
                              {b.left + 2, b.bottom - 1, b.right - 2, b.bottom}};
        const Box outside[4] = {{b.left - 4, b.top + 2, b.left - 1, b.bottom - 2},
                                {b.right + 1, b.top + 2, b.right + 4, b.bottom - 2},
                                {b.left + 2, b.top - 4, b.right - 2, b.top - 1},
                                {b.left + 2, b.bottom + 1, b.right - 2, b.bottom + 4}};
        for (int side = 0; side < 4; ++side) {
            const Box& e = edges[side];
            const Box& o = outside[side];
            const double edge = Brightness(f, e.left, e.top, e.right, e.bottom);
            const double beside = Brightness(f, o.left, o.top, o.right, o.bottom);
            if (std::abs(edge - beside) < 8) {
                why = "side " + std::to_string(side) + ": " + std::to_string(edge) + " at the edge, " +
                    std::to_string(beside) + " outside";
                return false;
            }
        }
        return true;
    }

    // What a sprite draws, also where others lie over it: where the frame changes when it is
    // shown alone among those that take clicks (all hidden in `base`). False when nothing does.
    static bool DrawnPart(unsigned handle, const RgbImage& base, Box& part)
    {
        Sprite* s = SpriteAt(handle);
        s->SetVisible(true);
        const RgbImage alone = DrawScreen();
        s->SetVisible(false);
        part = Box{base.width, base.height, 0, 0};
        for (int y = 0; y < base.height; ++y)
            for (int x = 0; x < base.width; ++x) {
                const uint8_t *a = alone.At(x, y), *b = base.At(x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 60) continue;
                part.left = std::min(part.left, x);
                part.top = std::min(part.top, y);
                part.right = std::max(part.right, x + 1);
                part.bottom = std::max(part.bottom, y + 1);
            }
        return part.left < part.right;
    }

    static std::string Describe(const Box& b)
    {
        return std::to_string(b.left) + ".." + std::to_string(b.right - 1) + " x " + std::to_string(b.top) + ".." +
            std::to_string(b.bottom - 1);
    }

    void Walk(const FrontEndScreen& screen)
    {
        SCOPED_TRACE(screen.name);
        screen.show();
        // Every sprite that takes clicks is drawn alone on the screen without them all.
        std::vector<unsigned> takers;
        for (unsigned h = 0; h < (unsigned)SPRITE_COUNT; ++h) {
            Sprite* s = SpriteAt(h);
            if (!s || !s->Device || !s->IsActive() || !s->IsVisible()) continue;
            takers.push_back(h);
            s->SetVisible(false);
        }
        const RgbImage base = DrawScreen();
        std::vector<Box> shown(SPRITE_COUNT, Box{0, 0, 0, 0});
        std::vector<unsigned> buttons;
        for (unsigned h : takers)
            if (DrawnPart(h, base, shown[h])) buttons.push_back(h);
        for (unsigned h : takers) SpriteAt(h)->SetVisible(true);
        EXPECT_FALSE(buttons.empty()) << "no button";
        for (unsigned h : buttons) {
            std::vector<std::pair<Box, std::string>> walks{{shown[h], "what it draws"}};
            for (const auto& [button, box] : screen.boxed) {
                if (button != h) continue;
                std::string why;
                EXPECT_TRUE(BoxDrawn(base, box, why))
                    << "sprite " << h << ": no box drawn at " << Describe(box) << " (" << why << ")";
                walks.emplace_back(box, "the box drawn for it");
            }
            for (const auto& [box, what] : walks) {
                int x = 0, y = 0;
                SpriteHandle hit = SPRITE_NONE;
                const int misses = Misses((SpriteHandle)h, box, shown, x, y, hit);
                EXPECT_EQ(misses, 0) << "sprite " << h << " (\"" << SpriteAt(h)->Text << "\"): " << misses
                                     << " pixels of " << what << ", " << Describe(box)
                                     << ", are not its own; the first at (" << x << ", " << y << ") hits " << hit;
            }
        }
    }
};

void Screen(ScreenId id) { SetScreen(id); }

}  // namespace

TEST_F(ButtonBoxes, EveryButtonTakesClicksWhereverItIsDrawn)
{
    ResetFrontEndState();
    MakeDefaultSquads();
    const std::vector<FrontEndScreen> screens = {
        {"start menu",
         [] { Screen(ScreenId::StartMenu); },
         {{STARTMENU_START, kStartPlates[0]},
          {STARTMENU_LOAD, kStartPlates[1]},
          {STARTMENU_OPTIONS, kStartPlates[2]},
          {STARTMENU_EXIT, kStartPlates[3]}}},
        {"quit box",
         [] {
             Screen(ScreenId::StartMenu);
             ShowConfirmBox(CONFIRM_EXIT_PROGRAM);
         },
         {{CONFIRM_YES, kYesWell}, {CONFIRM_NO, kNoWell}}},
        {"abandon box",
         [] {
             Screen(ScreenId::StartMenu);
             ShowConfirmBox(CONFIRM_ABANDON_GAME);
         },
         {{CONFIRM_YES, kYesWell}, {CONFIRM_NO, kNoWell}}},
        {"box that tells a file was not written",
         [] {
             Screen(ScreenId::StartMenu);
             ShowWriteFailedBox("The game was not saved.", WriteFault::NoSpace, "The slot stays empty.");
         },
         {{CONFIRM_OK, kOkWell}}},
        {"game type", [] { Screen(ScreenId::GameType); }, {}},
        {"exhibition set-up", [] { Screen(ScreenId::ExhibitionSetup); }, {}},
        {"cup set-up", [] { Screen(ScreenId::CupSetup); }, {}},
        {"league set-up", [] { Screen(ScreenId::LeagueSetup); }, {}},
        {"squads", [] { Screen(ScreenId::TeamDetails); }, {}},
        {"options", [] { Screen(ScreenId::Options); }, {}},
        {"credits", [] { Screen(ScreenId::Credits); }, {}},
        {"information page 1", [] { Screen(ScreenId::InfoPage1); }, {}},
        {"information page 2", [] { Screen(ScreenId::InfoPage2); }, {}},
        {"load game", [] { Screen(ScreenId::LoadGame); }, {}},
        {"save team", [] { Screen(ScreenId::SaveTeam); }, {}},
        {"load team", [] { Screen(ScreenId::LoadTeam); }, {}},
        {"exhibition result", [] { Screen(ScreenId::ExhibitionResult); }, {}},
        {"cup result", [] { Screen(ScreenId::CupResult); }, {}},
        {"league result", [] { Screen(ScreenId::LeagueResult); }, {}},
        {"team statistics", [] { Screen(ScreenId::TeamStats); }, {}},
        {"system menu",
         [] {
             Screen(ScreenId::StartMenu);
             OpenPopupScreen(ScreenId::SystemMenu);
         },
         {}},
        {"in-match options",
         [] {
             Screen(ScreenId::StartMenu);
             OpenPopupScreen(ScreenId::GameOptions);
         },
         {}},
    };
    for (const FrontEndScreen& screen : screens) Walk(screen);
}

// The volume slider's knob (11 x 26) stands over its bar (168 x 8), on the options screen and in
// the match's: a press anywhere on the knob moves the knob there, as a press on the bar does.
TEST_F(ButtonBoxes, APressOnTheVolumeKnobMovesItAsOnTheBar)
{
    ResetFrontEndState();
    const struct {
        const char* name;
        void (*show)();
        int knobTop;
    } sliders[] = {
        {"options", [] { Screen(ScreenId::Options); }, 195},
        {"in-match options",
         [] {
             Screen(ScreenId::StartMenu);
             OpenPopupScreen(ScreenId::GameOptions);
         },
         145},
    };
    for (const auto& slider : sliders) {
        SCOPED_TRACE(slider.name);
        Options.volume = 50;
        slider.show();
        // Volume 50 puts the knob's left edge at x 480: its top row, then its bottom row a
        // little to the right (volume 51).
        Click(480, slider.knobTop);
        EXPECT_EQ(Options.volume, 50);
        Click(483, slider.knobTop + 25);
        EXPECT_EQ(Options.volume, 51);
        // Past the bar's right end, on the knob standing at full volume.
        Options.volume = 100;
        slider.show();
        Click(568, slider.knobTop + 2);
        EXPECT_EQ(Options.volume, 100);
        // The knob at silence, its bottom row.
        Options.volume = 0;
        slider.show();
        Click(405, slider.knobTop + 25);
        EXPECT_EQ(Options.volume, 3);
    }
}
