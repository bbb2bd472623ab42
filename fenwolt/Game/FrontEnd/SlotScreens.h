// The screens that list the ten slots: load a game, save a team, load a team, and the list of
// slots with their labels that these screens and the system menu's save list show.
#pragma once

#include <cstdint>

// The list of the ten slots: the "Slot %d" buttons from `firstButton` on at `buttonX`, and the
// labels (sprites 1524..1533, plain text that takes no press) at `labelX`, one row of 20 pixels
// a slot from y 190, in green.
void CreateSlotList(unsigned firstButton, float buttonX, float labelX);
// The labels written again after a slot's file changed. A label longer than its row has room for
// (on any of these screens) is cut at the edge of the screen.
void RedrawSlotLabels();
// What a slot holds after a save into it failed, as the box says it: `oldFileKept` for a file
// that loads, else a damaged file or nothing.
const char* SlotKeptAfterFailedSave(int32_t slot, const char* oldFileKept);

void BuildLoadGameScreen();
void OnLoadGameMessage(int32_t message);
void BuildSaveTeamScreen();
void OnSaveTeamMessage(int32_t message);
void BuildLoadTeamScreen();
void OnLoadTeamMessage(int32_t message);
