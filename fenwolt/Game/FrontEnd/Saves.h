// Saved games and saved teams: ten slots of each in the "saves" folder, written whole through a
// temporary and read whole. Reading checks every field before anything is changed: a short, long
// or damaged file is refused and leaves the game as it was. The files' bytes are SaveFormat.h's,
// the copy of the game in and out SavedGameCapture.h's, the screens that list the slots
// SlotScreens.h's; this header brings them along for the callers that use saved files whole.
#pragma once

#include "fenwolt/Game/FrontEnd/FileReplace.h"
#include "fenwolt/Game/FrontEnd/SaveFormat.h"
#include "fenwolt/Game/FrontEnd/SavedGameCapture.h"
#include "fenwolt/Game/FrontEnd/SlotScreens.h"
#include "fenwolt/Game/Match/MatchRecords.h"

#include <cstdint>

constexpr int32_t SLOT_LABEL_SIZE = 260;

// One team on its way to or from a team slot: the squad editor fills it before saving and takes
// it after loading.
struct TeamStagingCopy {
    char name[TEAM_NAME_SIZE];
    TeamSquad squad;
    int32_t kitChoice;
};
extern TeamStagingCopy TeamStaging;

// The labels of the ten slots of the screen shown; whether each slot holds a file that loads
// (used), or a file that does not: damaged, cut short or unreadable. A damaged slot takes a save
// as a used one does, and refuses to load, saying why.
extern char SlotLabels[SAVE_SLOT_COUNT][SLOT_LABEL_SIZE];
extern int32_t SlotUsed[SAVE_SLOT_COUNT];
extern int32_t SlotDamaged[SAVE_SLOT_COUNT];
// The labels of a game slot and of a team slot that hold no file, or a file that does not load.
constexpr char FREE_GAME_SLOT_LABEL[] = "--- ----------";
constexpr char FREE_TEAM_SLOT_LABEL[] = "----------";
constexpr char DAMAGED_GAME_SLOT_LABEL[] = "--- Damaged file, cannot be loaded";
constexpr char DAMAGED_TEAM_SLOT_LABEL[] = "Damaged file, cannot be loaded";

// Set by the load-game screen; the match screen's builder loads LoadSlot when it is set.
extern uint8_t LoadRequested;
extern int32_t LoadSlot;

// Writes the game into a slot; false (and the slot's old file untouched) when it cannot, with
// what stopped it in `why` when given.
bool SaveGame(int32_t slot, WriteFault* why = nullptr);
// Reads a slot into the game; false, and nothing changed, when the file is missing or unusable.
bool LoadSavedGame(int32_t slot);
// Reads and checks a slot's game now, while the player can still choose another slot, and keeps
// it for LoadSavedGame of that slot: a file that changes or goes between the choice and the end
// of loading cannot fail the load. False when the file cannot be loaded.
bool KeepGameForLoading(int32_t slot);
// The team staging copy to and from a team slot; the same rules.
bool SaveTeam(int32_t slot, WriteFault* why = nullptr);
bool LoadTeam(int32_t slot);
void ReadSaveSlotNames();
void ReadTeamSlotNames();
// At start: the temporaries that writes stopped midway (the program killed, the machine off)
// left in the saves folder, those of the options and of every slot, are removed. A folder at
// such a name is left alone.
void ClearLeftoverTemporaries();
// One slot's label again, once that slot has been written or found unusable.
void ReadSaveSlotName(int32_t slot);
void ReadTeamSlotName(int32_t slot);

// The label of a game slot ("EXH ", "CUP " or "LGE " and the saving time) and of a team slot
// (the team name and the saving time), cut to the label size.
void FormatGameSlotLabel(char (&out)[SLOT_LABEL_SIZE], const SaveHeader& header);
void FormatTeamSlotLabel(char (&out)[SLOT_LABEL_SIZE], const TeamFile& team);
