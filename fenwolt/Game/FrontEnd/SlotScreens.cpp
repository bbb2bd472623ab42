#include "fenwolt/Game/FrontEnd/SlotScreens.h"

#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/ConfirmBox.h"
#include "fenwolt/Game/FrontEnd/GameType.h"
#include "fenwolt/Game/FrontEnd/Saves.h"
#include "fenwolt/Game/FrontEnd/SquadEditor.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Screens.h"

#include <cstdio>
#include <string>

namespace {
enum : unsigned {
    SLOT_TITLE = 220,
    SLOT_PROMPT = 221,
    SLOT_BUTTONS = 230,  // 230..239
    SLOT_RETURN = 240,
    SLOT_LABELS = 1524,  // 1524..1533
};

// The medium font: its cells, with the shadow, fit the 20-pixel rows, and "Slot 10" ends well
// before its label also where the label stands only 100 pixels to the right.
constexpr int SLOT_LIST_FONT = 1;
// Where a label must end: a glyph cell's width before the right edge of the 800-pixel screen.
constexpr float LABEL_RIGHT_EDGE = 800.f - 24.f;

// The label as it fits in its row: whatever a file's texts hold (a time text that fills its whole
// field), it is cut where its next character would run past the edge of the screen.
std::string LabelThatFits(const char* label, float x)
{
    size_t n = 0;
    for (float right = x; label[n]; ++n) {
        right += (float)GetGlyphWidth(SLOT_LIST_FONT, (unsigned char)label[n]);
        if (right > LABEL_RIGHT_EDGE) break;
    }
    return std::string(label, n);
}

void BuildSlotScreen(const char* title, const char* prompt, float buttonX, float labelX, void (*handler)(int32_t))
{
    BeginMenuScreen(handler, "interface\\plain.jpg");
    CreateLabel(SLOT_TITLE, 40, 120, title, 0);
    CreateLabel(SLOT_PROMPT, 40, 150, prompt, 0);
    UseGreenTextColours();
    CreateTextSprite(SLOT_RETURN, 650, 550, 0, "Return", 0);
    CreateSlotList(SLOT_BUTTONS, buttonX, labelX);
}

int32_t SlotOfSprite(unsigned hit)
{
    return hit >= SLOT_BUTTONS && hit < SLOT_BUTTONS + SAVE_SLOT_COUNT ? (int32_t)(hit - SLOT_BUTTONS) : -1;
}

// Loading takes only a slot that holds a file; saving takes any.
enum class SlotsPressed { Used, All };

// A slot screen's mouse message: the pointer lights Return and the slots that take a press,
// Return goes back to `back`. The slot pressed, or -1.
int32_t PressedSlot(int32_t message, SlotsPressed pressed, ScreenId back)
{
    const SpriteHandle hit = TheApp.HitTestSprites();
    const int32_t slot = SlotOfSprite(hit);
    // A damaged slot takes a press to load it too: the player is told why it does not load.
    const bool takesPress = slot >= 0 && (pressed == SlotsPressed::All || SlotUsed[slot] || SlotDamaged[slot]);
    if (message == MSG_MOUSE_MOVE) {
        HoverSprite(hit, hit == SLOT_RETURN || takesPress);
        return -1;
    }
    if (message != MSG_LEFT_DOWN) return -1;
    if (hit == SLOT_RETURN) {
        SetScreen(back);
        return -1;
    }
    return takesPress ? slot : -1;
}
}  // namespace

void CreateSlotList(unsigned firstButton, float buttonX, float labelX)
{
    UseGreenTextColours();
    for (int32_t i = 0; i < SAVE_SLOT_COUNT; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "Slot %d", i + 1);
        const float y = 190.f + 20.f * (float)i;
        CreateTextSprite(firstButton + (unsigned)i, buttonX, y, SLOT_LIST_FONT, text, 0);
        CreatePlainTextSprite(SLOT_LABELS + (unsigned)i, labelX, y, SLOT_LIST_FONT,
                              LabelThatFits(SlotLabels[i], labelX).c_str(), 0);
        DeactivateSprite(SLOT_LABELS + (unsigned)i);
    }
}

const char* SlotKeptAfterFailedSave(int32_t slot, const char* oldFileKept)
{
    if (SlotUsed[slot]) return oldFileKept;
    return SlotDamaged[slot] ? "The slot keeps its damaged file." : "The slot stays empty.";
}

void RedrawSlotLabels()
{
    UseGreenTextColours();
    for (int32_t i = 0; i < SAVE_SLOT_COUNT; ++i) {
        const Sprite* label = SpriteAt(SLOT_LABELS + (unsigned)i);
        if (label) SetSpriteText(SLOT_LABELS + (unsigned)i, LabelThatFits(SlotLabels[i], label->X).c_str());
    }
}

void BuildLoadGameScreen()
{
    ReadSaveSlotNames();
    BuildSlotScreen("LOAD SAVED GAME", "Select Slot to Load Game From...", 140, 240, OnLoadGameMessage);
}

void OnLoadGameMessage(int32_t message)
{
    const int32_t slot = PressedSlot(message, SlotsPressed::Used, ScreenId::StartMenu);
    if (slot < 0) return;
    // The file is read and checked now, while the player can still choose another slot; the
    // match applies this copy once the loading is over.
    if (!KeepGameForLoading(slot)) {
        ReadSaveSlotName(slot);
        RedrawSlotLabels();
        if (SlotDamaged[slot])
            ShowNoticeBox("The game was not loaded.", "Its file is damaged.",
                          "A game saved into the slot replaces it.");
        return;
    }
    LoadRequested = 1;
    LoadSlot = slot;
    SetScreen(ScreenId::Loading);
}

void BuildSaveTeamScreen()
{
    ReadTeamSlotNames();
    BuildSlotScreen("SAVE TEAM", "Select Slot to Save Team to...", 43, 143, OnSaveTeamMessage);
}

void OnSaveTeamMessage(int32_t message)
{
    const int32_t slot = PressedSlot(message, SlotsPressed::All, ScreenId::TeamDetails);
    if (slot < 0) return;
    WriteFault why = WriteFault::None;
    const bool saved = SaveTeam(slot, &why);
    ReadTeamSlotName(slot);
    RedrawSlotLabels();
    // The slot as it is read now, after the failed save: a team it held is still there.
    if (!saved)
        ShowWriteFailedBox("The team was not saved.", why,
                           SlotKeptAfterFailedSave(slot, "The slot keeps its old team."));
}

void BuildLoadTeamScreen()
{
    ReadTeamSlotNames();
    BuildSlotScreen("LOAD TEAM", "Select Team to Load...", 43, 143, OnLoadTeamMessage);
}

void OnLoadTeamMessage(int32_t message)
{
    const int32_t slot = PressedSlot(message, SlotsPressed::Used, ScreenId::TeamDetails);
    if (slot < 0) return;
    if (!LoadTeam(slot)) {
        ReadTeamSlotName(slot);
        RedrawSlotLabels();
        if (SlotDamaged[slot])
            ShowNoticeBox("The team was not loaded.", "Its file is damaged.",
                          "A team saved into the slot replaces it.");
        return;
    }
    CopyStagingToTeam(Competition.currentManager == 1 ? 1 : 0);
    SetScreen(ScreenId::TeamDetails);
}
