/*
 * Runs the title menu. InitSurfaces builds the background from two pictures. It places six buttons
 * from the "_up" frames of the menu sheet and hides any button whose frame is missing. Process
 * runs once a frame: it draws the background, passes the mouse code to each button, draws pressed
 * or hovered frames, and acts on the single button id clicked that frame. Button ids are the frame
 * index plus one, so the switch in Process follows the order of kMenuFrames.
 */
#include <cstdio>

#include "skerrow/Src/Graphics/Graphics.h"
#include "skerrow/Src/Input.h"
#include "skerrow/Src/Log.h"
#include "skerrow/Src/game/App.h"
#include "skerrow/Src/game/Gameplay.h"
#include "skerrow/Src/game/Resources.h"
#include "skerrow/Src/game/ScreenCommon.h"
#include "skerrow/Src/game/Screens.h"

MenuScreen g_menuScreenInstance;

namespace {
// Frame i belongs to button id i+1: 1 new game, 2 load, 3 hiscores, 4 options, 5 help, 6 quit.
const char* const kMenuFrames[6] = {"newgame", "loadgame", "hiscores", "options", "instruction", "quit"};
const int kMenuX = 316, kMenuY = 179;
const int kVersionSize = 14, kVersionBaseline = 475;
}  // namespace

void MenuScreen::InitSurfaces()
{
    LogMessage("Call MenuScreen::InitSurfaces()\n");
    ReleaseSurfaces();
    if (!LoadPicture("Logo2.tga", &background_)) {
        LogMessage("Can't load logo.tga\n");
        return;
    }
    CopyPictureOnto("OmbrelitQRN.tga", background_, 17, 7);
    sheet_.LoadWithFrames("menu.tga", "menu.frm");
    for (int i = 0; i < 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s_up", kMenuFrames[i]);
        SpriteFrame f{};
        if (sheet_.GetFrame(name, &f)) {
            // The frame's offset counts from the menu origin, so a frame at offset (10, 20) gives
            // a button at (326, 199), sized by the frame's rectangle.
            buttons_[i].Set(f.offsetX + kMenuX, f.offsetY + kMenuY, f.right - f.left, f.bottom - f.top, i + 1);
            buttons_[i].SetShown(1);
        } else {
            buttons_[i].SetShown(0);
        }
    }
}

void MenuScreen::ReleaseSurfaces()
{
    ReleasePicture(&background_);
    sheet_.Destroy();
}

int32_t MenuScreen::Process()
{
    MoveCursor();
    // Escape backs out of every screen; at the root that means leaving the game.
    if (WasKeyPressed(DIK_ESCAPE)) {
        QuitApplication();
        return 0;
    }
    DrawPicture(background_, 0, 0);
    int32_t code = PopMouseCode();
    // Cleared before the buttons run, so the value read after the loop can only be a click from
    // this frame.
    g_clickedButtonId = 0;
    for (int i = 0; i < 6; ++i) {
        Button& b = buttons_[i];
        b.Update(&code);
        char name[32];
        if (b.pressed) {
            std::snprintf(name, sizeof name, "%s_down", kMenuFrames[i]);
            sheet_.DrawFrame(name, kMenuX, kMenuY, ALIGN_LEFT | ALIGN_TOP);
        } else if (b.hovered) {
            std::snprintf(name, sizeof name, "%s_up", kMenuFrames[i]);
            sheet_.DrawFrame(name, kMenuX, kMenuY, ALIGN_LEFT | ALIGN_TOP);
        }
    }
    const int clicked = g_clickedButtonId;
    // Cleared again so that the screen switched to next does not see this click.
    g_clickedButtonId = 0;
    switch (clicked) {
    // Every action returns before DrawCursor, which leaves the drawing of the next frame to the
    // screen that is now current; quit returns 0, as Escape does.
    case 1: LoadLevelList(1); return 1;
    case 2: g_loadScreen.SwitchScreen(0); return 1;
    case 3:
        HiscoreScreen::SetScorePending(0);
        g_hiscoreScreen.SwitchScreen(0);
        return 1;
    case 4: g_optionsScreenInstance.SwitchScreen(0); return 1;
    case 5: g_helpScreen.SwitchScreen(0); return 1;
    case 6: QuitApplication(); return 0;
    default: break;
    }
    DrawCursor();
    // In the corner under the QUIT button (which ends at y 459), clear of it.
    if (g_sprites)
        PrintRight(TextFont(), kVersionSize, 635, kVersionBaseline, PackPixelRgb(0xFFFFFF), g_strings.Get("Version"));
    return 1;
}
