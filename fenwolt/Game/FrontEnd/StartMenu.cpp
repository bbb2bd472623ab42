/*
 * Builds the start menu and answers its mouse messages. BuildStartMenuScreen ends any open network
 * session, switches the sounds, draws the background picture with four green words and gives each
 * word a click box. StartMenuMessageHandler highlights only those four words under the mouse. A
 * left press on START, OPTIONS or LOAD goes to that word's screen, while EXIT acts on release and
 * asks for confirmation first.
 */
#include "fenwolt/Game/FrontEnd/StartMenu.h"

#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/ConfirmBox.h"
#include "fenwolt/Game/FrontEnd/GameType.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Network/NetState.h"
#include "fenwolt/Game/Screens.h"
#include "fenwolt/Game/Engine/Sound.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/common/SharedRandom.h"

namespace {
// The boxes its picture (interface\start.jpg) draws around the four words, from left to right - 1
// and top to bottom - 1: a click anywhere in one is its button's.
constexpr int kBoxTop = 288, kBoxBottom = 328;
// One word's button: its sprite and the left and right edges of its box; all four boxes share
// kBoxTop and kBoxBottom.
struct BoxedButton {
    SpriteHandle button;
    int left, right;
};
constexpr BoxedButton kBoxes[4] = {
    {STARTMENU_START, 105, 225}, {STARTMENU_LOAD, 298, 398}, {STARTMENU_OPTIONS, 426, 590}, {STARTMENU_EXIT, 654, 754}};

// Keeps the hover highlight to the four words, so the background sprite (0) never lights up.
bool IsMenuItem(SpriteHandle h)
{
    return h == STARTMENU_START || h == STARTMENU_OPTIONS || h == STARTMENU_LOAD || h == STARTMENU_EXIT;
}
}  // namespace

void BuildStartMenuScreen()
{
    // A session left from an earlier network game is torn down before the menu shows.
    if (Net.sessionSetUp) CleanupDirectPlay();
    StopSound(SOUND_CROWD);
    PlaySecondarySound(SOUND_WHISTLE_LONG, false);
    PlayPrimarySound(SOUND_MATCH_MUSIC_2, true);
    ResetHover();
    SetScreenMessageHandler(StartMenuMessageHandler);
    CreateFullScreenSprite(0, "interface\\start.jpg");
    UseGreenTextColours();
    CreateTextSprite(STARTMENU_START, 119.f, 297.f, 0, "START", 0);
    CreateTextSprite(STARTMENU_OPTIONS, 440.f, 297.f, 0, "OPTIONS", 0);
    CreateTextSprite(STARTMENU_LOAD, 312.f, 297.f, 0, "LOAD", 0);
    CreateTextSprite(STARTMENU_EXIT, 668.f, 297.f, 0, "EXIT", 0);
    // A click anywhere in the drawn box counts, not only on the letters: START's text starts at x
    // 119, but its box runs from 105 to 225.
    for (const BoxedButton& b : kBoxes) SetButtonBox(b.button, b.left, kBoxTop, b.right, kBoxBottom);
    Competition.matchInProgress = 0;
}

void StartMenuMessageHandler(int32_t message)
{
    if (message == WM_MOUSEMOVE) {
        const SpriteHandle hit = TheApp.HitTestSprites();
        HoverSprite(hit, IsMenuItem(hit));
        return;
    }
    if (message == WM_LBUTTONDOWN) {
        switch (TheApp.HitTestSprites()) {
        case STARTMENU_START:
            // START always leads to a game that is not a network one until the game-type screen
            // says so.
            NetworkGameActive = false;
            SetScreen(ScreenId::GameType);
            PlaySecondarySound(SOUND_CHEER, false);
            return;
        case STARTMENU_OPTIONS:
            OptionsOpenedFromStartMenu = 1;
            StopSound(SOUND_MATCH_MUSIC_2);
            SetScreen(ScreenId::Options);
            return;
        case STARTMENU_LOAD: SetScreen(ScreenId::LoadGame); return;
        default: return;
        }
    }
    // EXIT acts on release, not on press; a press on EXIT falls to the default case and does
    // nothing.
    if (message == WM_LBUTTONUP && TheApp.HitTestSprites() == STARTMENU_EXIT) ShowConfirmBox(CONFIRM_EXIT_PROGRAM);
}
