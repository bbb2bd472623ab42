/*
 * Shows the hiscore table and, when a game score has just been handed over, lets the player type a
 * name for its new row. OnDisplay loads the table and inserts the score. OnKey feeds typed
 * characters to the edited row and saves the table when Enter ends the entry. Process draws the
 * rows, blinks a cursor on the name being edited, and leaves for the first screen on a key or
 * click once no name is being edited. editedRow is -1 whenever no entry is open.
 */
#include <cerrno>
#include <cstdio>

#include "skerrow/Src/Graphics/Graphics.h"
#include "skerrow/Src/Input.h"
#include "skerrow/Src/Log.h"
#include "skerrow/Src/game/Resources.h"
#include "skerrow/Src/game/ScreenCommon.h"
#include "skerrow/Src/game/Screens.h"

HiscoreScreen g_hiscoreScreen;

namespace {
// The happy screen sets this before switching here; OnDisplay reads it once and clears it.
int32_t g_scorePending = 0;
// 0xRRGGBB, best rank first: white, cyans, yellows, oranges, reds.
const uint32_t kRowColours[kHiscoreRows] = {0xFFFFFF, 0xFFFF,   0x9FFF,   0xFFFF00, 0xFFFF00,
                                            0xFFCF00, 0xFFAF00, 0xFF003F, 0xFF003F, 0xFF003F};
const int kColumnGap = 8;
}  // namespace

void HiscoreScreen::SetScorePending(int pending) { g_scorePending = pending; }

void HiscoreScreen::OnDisplay(Screen*, int32_t)
{
    LoadHiscores(table);
    // Without a pending score, 0 is inserted, which InsertHiscore refuses with -1, so a plain
    // visit opens no name entry.
    editedRow = InsertHiscore(table, g_scorePending ? g_game.score : 0);
    // Clearing the flag keeps a later visit from inserting the same score again.
    g_scorePending = 0;
    swallowEnter = 0;
    notice = nullptr;
}

void HiscoreScreen::OnKey(uint8_t character)
{
    if (editedRow < 0 || editedRow >= kHiscoreRows) return;
    if (EditHiscoreName(table[editedRow], character)) {
        editedRow = -1;
        // Process ignores the Enter that closed the entry until the key is let go; otherwise the
        // same press would leave the screen at once.
        swallowEnter = 1;
        // The table on the screen holds the new name either way; the player is told when it
        // will not be there the next time.
        notice = nullptr;
        if (!WriteHiscores(table)) {
            notice = NotSavedNotice(errno);
            LogMessage("The hiscore table was not saved\n");
        }
    }
}

void HiscoreScreen::InitSurfaces()
{
    ReleaseSurfaces();
    if (LoadPicture("Nodes\\Node.tga", &background_)) CopyPictureOnto("Hiscore.tga", background_, 45, 122);
}

void HiscoreScreen::ReleaseSurfaces() { ReleasePicture(&background_); }

int32_t HiscoreScreen::Process()
{
    MoveCursor();
    DrawPicture(background_, 0, 0);
    DrawHeader("hiscores");
    DrawHeader("Ombrelit");
    int key = FirstKeyDown();
    // The Enter that ended the name entry is still seen as going down by the keyboard poll.
    if (swallowEnter) {
        if (key == DIK_RETURN || key == DIK_NUMPADENTER) key = 0;
        if (!IsKeyHeld(DIK_RETURN) && !IsKeyHeld(DIK_NUMPADENTER)) swallowEnter = 0;
    }
    // While no name is being edited, any key leaves the screen; during editing, typed keys reach
    // OnKey instead.
    if (key != 0 && editedRow < 0) {
        ResetToFirstScreen();
        return 0;
    }
    if (g_sprites) {
        TrueTypeFont& font = SmallFont();
        for (int i = 0; i < kHiscoreRows; ++i) {
            const uint16_t colour = MakePixelColorRgb(kRowColours[i]);
            const int y = 165 + 16 * i;
            char score[16];
            std::snprintf(score, sizeof score, "%d", table[i].score);
            char name[24];
            // The underscore cursor is shown for four counter values and hidden for the next four.
            if (i == editedRow && (frameCounter / 4) % 2 == 0)
                std::snprintf(name, sizeof name, "%s_", table[i].name);
            else
                std::snprintf(name, sizeof name, "%s", table[i].name);
            // The name keeps to its column, which ends a little before the score begins.
            char shown[24];
            // The name's width is the space from x 210 to the score's left edge, less the gap: a
            // score 40 pixels wide leaves 430 - 40 - 8 - 210 = 172 pixels.
            FitToColumn(font, 16, name, 430 - TextWidth(font, 16, score) - kColumnGap - 210, shown, sizeof shown);
            PrintText(font, 16, 210, y, colour, shown);
            PrintRight(font, 16, 430, y, colour, score);
        }
        DrawNotSavedNotice(notice, 165 + 16 * kHiscoreRows + 20);
        if (frameCounter > 80 && editedRow < 0)
            PrintCentred(TextFont(), 16, 320, 460, MakePixelColorRgb(0xFFFFFF), g_strings.Get("PressKey"));
    }
    const int32_t code = PopMouseCode();
    // Clicks play the menu sound even during name entry, but they only leave once the entry is
    // closed.
    if (code == MOUSE_LEFT_DOWN || code == MOUSE_RIGHT_DOWN || code == MOUSE_LEFT_DOUBLE ||
        code == MOUSE_RIGHT_DOUBLE) {
        PlayMenuSound();
        if (editedRow < 0) {
            ResetToFirstScreen();
            return 0;
        }
    }
    DrawCursor();
    return 1;
}
