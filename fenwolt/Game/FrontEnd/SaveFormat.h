// The bytes of a saved game and of a team file: the program's records written one after the
// other, little-endian, field by field in the stored layout (no magic, no version, no checksum).
// The records as the files hold them, and their writers and readers. A reader checks every field
// and reads nothing of the game: a short, long or damaged image is refused whole. The files'
// fields, and so their sizes, are SavedGameFields.h's.
#pragma once

#include "fenwolt/Game/FrontEnd/League.h"
#include "fenwolt/Game/FrontEnd/SavedGameFields.h"
#include "fenwolt/Game/Match/Banners.h"
#include "fenwolt/Game/Match/MatchRecords.h"

#include <cstddef>
#include <cstdint>

// The bytes that a walk of a record names.
template <class Record, class Walk>
constexpr size_t StoredSize(Walk walk)
{
    StoredBytes count;
    Record record{};
    walk(count, record);
    return count.Size();
}

// First in both files.
struct SaveHeader {
    char timeText[260];  // ctime of the moment of saving, zero-terminated
    int32_t slot;        // 0..9
    uint8_t matchInProgress;
    int32_t gameMode;  // 0 exhibition, 1 cup, 2 league (0 in a team file)
};
constexpr size_t SAVE_HEADER_SIZE = StoredSize<SaveHeader>([](auto& v, auto& h) { VisitSaveHeader(v, h); });

// "saves\sav%d.tem": one team.
struct TeamFile {
    static const size_t kSize;
    SaveHeader header;
    char teamName[TEAM_NAME_SIZE];
    TeamSquad squad;
    int32_t kitChoice;
};
inline constexpr size_t TeamFile::kSize = StoredSize<TeamFile>([](auto& v, auto& t) { VisitTeamFile(v, t); });

// One model instance's pose as a saved game keeps it (300 bytes in the file): records 0..21 the
// players' instances in MatchPlayer order, record 22 the ball's (position and rotation only).
constexpr int32_t INSTANCE_SNAPSHOT_COUNT = 23;
constexpr int32_t SNAPSHOT_CHANNELS = 17;
struct InstanceSnapshot {
    D3DVECTOR position;
    float rotationY;
    int32_t animationSlot;
    int32_t currentFrame[SNAPSHOT_CHANNELS];
    int32_t nextFrame[SNAPSHOT_CHANNELS];
    float blend[SNAPSHOT_CHANNELS];
    float timeInFrame[SNAPSHOT_CHANNELS];
};

// Everything a saved game holds, in the order of its blocks (SavedGameFields.h names them for
// the writer and the reader). Capture fills it from the game, Apply puts it back
// (SavedGameCapture.h); Encode and Parse turn it into the file's bytes and back.
struct SavedGameState {
    SaveHeader header;
    D3DVECTOR cameraTarget, cameraEye;
    int32_t goals[2];
    int32_t lastScoringSide;
    int32_t goalSideTable[3];
    int32_t ballInBox;
    MatchPlayer players[PLAYER_COUNT];
    float formationX[PLAYER_COUNT], formationZ[PLAYER_COUNT];
    int32_t formationRole[PLAYER_COUNT], formationWing[PLAYER_COUNT];
    int32_t selectedPlayer, lastSelectedHome, lastSelectedAway;
    uint8_t ordersFlag;
    uint8_t showBallMarker;
    uint8_t tickerInUse[TICKER_LINE_COUNT];
    float tickerX[TICKER_LINE_COUNT];
    MatchBall ball;
    int32_t ballHolder, lastHolder, lastTouchSide;
    uint8_t kickOffPending;
    int32_t kickOffPartner;
    int32_t ballFlightWord[2];
    D3DVECTOR wantedTarget, wantedEye, pickedPoint;
    int32_t turnPhase;
    float phaseTimer;
    float phaseDuration[4];
    int32_t kickOffPhase, minute, second, half, firstKickOffSide;
    uint8_t eventFlags[EVENT_FLAG_COUNT];
    int32_t matchStopState, penaltyEnd, restartSide, setPieceTaker;
    uint8_t takerHasBall, deadBallKickPending, throwInPending;
    D3DVECTOR restartSpot;
    int32_t restrictedFirst, restrictedEnd;
    float keepAwayDistance;
    uint8_t restartPending;
    uint8_t infoPanelShown;
    float hudPanelX, hudPanelY;
    InstanceSnapshot instances[INSTANCE_SNAPSHOT_COUNT];
    int32_t gameMode;
    char teamNames[2][TEAM_NAME_SIZE];
    TeamSquad squads[2];
    int32_t kitChoice[2];
    int32_t stoppageTurns;
    int32_t cupRound;
    int32_t pointsToSpend[2];
    int32_t leagueMatch;
    LeagueTable league;
    int32_t managers;
    int32_t substitutionsMade[2];
    int32_t benchSlotUsed[2][SQUAD_SIZE];
    int32_t injuryCount[2];
    int32_t reservedWord;
    uint8_t kickFlag;
    int32_t lastKicker;
    int32_t distanceOrder[SIDE_SIZE];
    int32_t selectionCycleIndex;
    int32_t minutesPerHalf;
    uint8_t abilitySwapLocked;
    int32_t reserved[10];  // RESERVED_DIFFICULTY, RESERVED_MANAGER, then spare
};

// "saves\sav%d.sav": the saved game's walk, 84 blocks.
struct SavedGameFile {
    static constexpr size_t kSize = StoredSize<SavedGameState>([](auto& v, auto& state) { VisitSavedGame(v, state); });
    uint8_t bytes[kSize];
};

// The state is large (some 24 kB): callers keep it on the heap.
SavedGameState* NewSavedGameState();
void DeleteSavedGameState(SavedGameState* state);

// False when the walk did not fill the file exactly (then the bytes are not to be written).
[[nodiscard]] bool EncodeSavedGame(const SavedGameState& state, SavedGameFile& file);
// Checks every field; false (and `state` not to be used) for a file that is short, long or
// damaged. Reads nothing of the game.
bool ParseSavedGame(const uint8_t* data, size_t size, SavedGameState& state);
// The header of a saved game or team file image.
bool ParseSaveHeader(const uint8_t* data, size_t size, SaveHeader& out);

[[nodiscard]] bool EncodeTeamFile(const TeamFile& team, uint8_t (&out)[TeamFile::kSize]);
bool ParseTeamFile(const uint8_t* data, size_t size, TeamFile& out);
