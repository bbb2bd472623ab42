/*
 * Keeps the save slots' files and the labels that list them. A game save captures the running game
 * into a SavedGameState, encodes it to a fixed-size image and replaces the slot's .sav file whole;
 * a team save builds a TeamFile from TeamStaging and does the same with the .tem file. A file is
 * read only when its size matches exactly, and it is used only when its parse succeeds, so a
 * refused file changes nothing. KeepGameForLoading reads a game and holds it in g_pendingLoad, and
 * LoadSavedGame of the same slot applies that copy instead of reading again. The slot-name readers
 * fill SlotLabels, SlotUsed and SlotDamaged for the slot screens.
 */
#include "fenwolt/Game/FrontEnd/Saves.h"

#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/FileReplace.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/FrontEnd/Kits.h"
#include "fenwolt/Game/Match/Banners.h"
#include "fenwolt/Game/Match/MatchScreen.h"
#include "fenwolt/Game/Match/Previews.h"
#include "fenwolt/Game/Match/Rules.h"
#include "fenwolt/Game/Match/TurnEngine.h"
#include "fenwolt/common/Utilities.h"
#include "platform/win32/win32.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

TeamStagingCopy TeamStaging;
char SlotLabels[SAVE_SLOT_COUNT][SLOT_LABEL_SIZE];
// Both kinds of slot share these arrays: whichever slot-name reader ran last decides whether the
// three arrays describe game files or team files.
int32_t SlotUsed[SAVE_SLOT_COUNT];
int32_t SlotDamaged[SAVE_SLOT_COUNT];
uint8_t LoadRequested = 0;
int32_t LoadSlot = 0;

namespace {
constexpr size_t kTimeTextSize = 260;

void SlotFileName(char (&out)[32], int32_t slot, const char* extension)
{
    // Slot 3 with "tem" gives saves\sav3.tem, relative to the working folder; the longest int32_t
    // slot still fits the 32 bytes.
    std::snprintf(out, sizeof out, "saves\\sav%d.%s", slot, extension);
}

// Something stands at the slot's name: a file that does not load there is a damaged one, not a
// free slot.
bool SlotFileExists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

// The whole file when it has exactly `expected` bytes; anything else is no usable file.
bool ReadExactFile(const char* name, uint8_t* out, size_t expected)
{
    HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // A high size word, the error value or any size but `expected` refuses the file before a byte
    // is read, so `out` is only ever filled from a file of exactly its size.
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size == expected;
    if (!ok) DebugOutPair("Saved file of the wrong size:", name);
    DWORD read = 0;
    // A short read fails too; `out` may then hold part of the file, which is why callers parse it
    // only after true.
    if (ok) ok = ReadFile(file, out, (DWORD)expected, &read, nullptr) && read == expected;
    CloseHandle(file);
    return ok;
}

void TimeTextNow(char (&out)[kTimeTextSize])
{
    // The whole array is zeroed first: the field goes into the file whole, so the bytes after the
    // text are zeros. std::ctime returns null for a time it cannot show, and the text then stays
    // empty.
    std::memset(out, 0, sizeof out);
    const std::time_t now = std::time(nullptr);
    const char* text = std::ctime(&now);
    std::snprintf(out, sizeof out, "%s", text ? text : "");
}

// The saving time as a label shows it: the line feed that ends the time text left out.
std::string TimeForLabel(const char* timeText)
{
    // strnlen stops within the array, so a field from a file with no terminator is read no further
    // than its own bytes.
    std::string s(timeText, strnlen(timeText, kTimeTextSize - 1));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// A record whose fields did not fill its file exactly is not written: the slot keeps what it held
// rather than a file that would never load.
bool RefuseUnwholeImage(const char* name, WriteFault* why)
{
    DebugOutPair("Saved file not written, its fields do not fill it:", name);
    // A reason is given though no file was touched, so the failed-save box has one to show.
    if (why) *why = WriteFault::Other;
    return false;
}

using StatePtr = std::unique_ptr<SavedGameState, void (*)(SavedGameState*)>;

StatePtr NewState() { return StatePtr(NewSavedGameState(), DeleteSavedGameState); }

// The game chosen on the load-game screen, read and checked there: the match applies this copy,
// so a file that changes or goes between the choice and the end of loading cannot fail the load.
StatePtr g_pendingLoad(nullptr, DeleteSavedGameState);
int32_t g_pendingSlot = -1;

bool ReadSlotFile(int32_t slot, SavedGameState& state)
{
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return false;
    char name[32];
    SlotFileName(name, slot, "sav");
    auto file = std::make_unique<SavedGameFile>();
    if (!ReadExactFile(name, file->bytes, SavedGameFile::kSize)) return false;
    // The parse checks the fields; on false every caller drops `state` without using it.
    if (ParseSavedGame(file->bytes, SavedGameFile::kSize, state)) return true;
    DebugOutPair("Saved game damaged:", name);
    return false;
}

bool ReadTeamSlotFile(int32_t slot, TeamFile& team)
{
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return false;
    char name[32];
    SlotFileName(name, slot, "tem");
    uint8_t bytes[TeamFile::kSize];
    if (!ReadExactFile(name, bytes, sizeof bytes)) return false;
    if (ParseTeamFile(bytes, sizeof bytes, team)) return true;
    DebugOutPair("Saved team damaged:", name);
    return false;
}
}  // namespace

void FormatGameSlotLabel(char (&out)[SLOT_LABEL_SIZE], const SaveHeader& header)
{
    // Any mode other than exhibition and cup is labelled "LGE"; a cup game's label reads "CUP "
    // and then the saving time without its line feed.
    const char* mode = header.gameMode == MODE_EXHIBITION ? "EXH" : header.gameMode == MODE_CUP ? "CUP" : "LGE";
    std::snprintf(out, sizeof out, "%s %s", mode, TimeForLabel(header.timeText).c_str());
}

void FormatTeamSlotLabel(char (&out)[SLOT_LABEL_SIZE], const TeamFile& team)
{
    std::snprintf(out, sizeof out, "%.11s %s", team.teamName, TimeForLabel(team.header.timeText).c_str());
}

bool SaveGame(int32_t slot, WriteFault* why)
{
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return false;
    char time[kTimeTextSize];
    TimeTextNow(time);
    StatePtr state = NewState();
    // The game is captured and encoded before anything is written, so a failed encode leaves the
    // slot's old file as it was.
    CaptureSavedGame(*state, slot, time);
    auto file = std::make_unique<SavedGameFile>();
    char name[32];
    SlotFileName(name, slot, "sav");
    if (!EncodeSavedGame(*state, *file)) return RefuseUnwholeImage(name, why);
    return ReplaceFileWhole(name, file->bytes, SavedGameFile::kSize, why);
}

bool LoadSavedGame(int32_t slot)
{
    ListKits();
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return false;
    StatePtr state(nullptr, DeleteSavedGameState);
    // The kept copy is used only when it was read for this same slot; any other load reads the
    // file now.
    if (g_pendingLoad && g_pendingSlot == slot) {
        state = std::move(g_pendingLoad);
    } else {
        state = NewState();
        if (!ReadSlotFile(slot, *state)) return false;
    }
    // Cleared once a state is in hand, so the kept game is applied at most once.
    g_pendingLoad.reset();
    g_pendingSlot = -1;
    ApplySavedGame(*state);
    PlaceBallMarker();
    ShowRefereeBanner();
    ShowScoreboard();
    ShowMatchClock();
    ShowMoveRange(true);
    ShowTurnBanner();
    PlaceSelectionMarker(SelectedPlayer);
    // The HUD buttons as the loaded turn gives them (the scene load set them for its kick-off).
    ShowTurnButtons();
    return true;
}

bool KeepGameForLoading(int32_t slot)
{
    StatePtr state = NewState();
    // A failed read leaves any game kept earlier, and its slot, as they were.
    if (!ReadSlotFile(slot, *state)) return false;
    g_pendingLoad = std::move(state);
    g_pendingSlot = slot;
    return true;
}

bool SaveTeam(int32_t slot, WriteFault* why)
{
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return false;
    TeamFile team{};
    TimeTextNow(team.header.timeText);
    team.header.slot = slot;
    // A team file always says exhibition and no match in progress, whatever game is running.
    team.header.matchInProgress = 0;
    team.header.gameMode = MODE_EXHIBITION;
    std::memcpy(team.teamName, TeamStaging.name, sizeof team.teamName);
    // The whole name array is copied and its last byte then forced to zero, so the saved name
    // always ends within the field.
    team.teamName[TEAM_NAME_SIZE - 1] = 0;
    team.squad = TeamStaging.squad;
    team.kitChoice = TeamStaging.kitChoice;
    uint8_t bytes[TeamFile::kSize];
    char name[32];
    SlotFileName(name, slot, "tem");
    if (!EncodeTeamFile(team, bytes)) return RefuseUnwholeImage(name, why);
    return ReplaceFileWhole(name, bytes, sizeof bytes, why);
}

bool LoadTeam(int32_t slot)
{
    TeamFile team{};
    if (!ReadTeamSlotFile(slot, team)) {
        DebugPrintInt("Saved team not usable in slot", slot);
        return false;
    }
    std::memcpy(TeamStaging.name, team.teamName, sizeof TeamStaging.name);
    TeamStaging.squad = team.squad;
    TeamStaging.kitChoice = team.kitChoice;
    return true;
}

void ClearLeftoverTemporaries()
{
    RemoveLeftoverTemporariesOf(OPTIONS_FILE);
    for (int32_t slot = 0; slot < SAVE_SLOT_COUNT; ++slot)
        for (const char* extension : {"sav", "tem"}) {
            char name[32];
            SlotFileName(name, slot, extension);
            RemoveLeftoverTemporariesOf(name);
        }
}

void ReadSaveSlotName(int32_t slot)
{
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return;
    // A slot shows a game only when that game can be loaded.
    StatePtr state = NewState();
    // The whole file is read and parsed, so a slot counts as used only when its game would load.
    SlotUsed[slot] = ReadSlotFile(slot, *state);
    char name[32];
    SlotFileName(name, slot, "sav");
    // GetFileAttributesA succeeds for a folder too, so a folder at the slot's name also marks the
    // slot damaged.
    SlotDamaged[slot] = !SlotUsed[slot] && SlotFileExists(name);
    if (SlotUsed[slot])
        FormatGameSlotLabel(SlotLabels[slot], state->header);
    else
        std::snprintf(SlotLabels[slot], sizeof SlotLabels[slot], "%s",
                      SlotDamaged[slot] ? DAMAGED_GAME_SLOT_LABEL : FREE_GAME_SLOT_LABEL);
}

void ReadTeamSlotName(int32_t slot)
{
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return;
    TeamFile team{};
    SlotUsed[slot] = ReadTeamSlotFile(slot, team);
    char name[32];
    SlotFileName(name, slot, "tem");
    SlotDamaged[slot] = !SlotUsed[slot] && SlotFileExists(name);
    if (SlotUsed[slot])
        FormatTeamSlotLabel(SlotLabels[slot], team);
    else
        std::snprintf(SlotLabels[slot], sizeof SlotLabels[slot], "%s",
                      SlotDamaged[slot] ? DAMAGED_TEAM_SLOT_LABEL : FREE_TEAM_SLOT_LABEL);
}

void ReadSaveSlotNames()
{
    // Each slot's file is read and parsed in full, so listing a screen reads every file that
    // exists.
    for (int32_t slot = 0; slot < SAVE_SLOT_COUNT; ++slot) ReadSaveSlotName(slot);
}

void ReadTeamSlotNames()
{
    for (int32_t slot = 0; slot < SAVE_SLOT_COUNT; ++slot) ReadTeamSlotName(slot);
}
