// Saved games and teams: the stored layout, the round trip, what a slot shows, files that are
// short, long, damaged or hostile, which change nothing, and the slot lists as they are drawn.
#include "fenwolt/Game/FrontEnd/FileReplace.h"
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/ConfirmBox.h"
#include "fenwolt/Game/FrontEnd/League.h"
#include "fenwolt/Game/FrontEnd/Saves.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Match/MatchRecords.h"
#include "fenwolt/Game/Screens.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/tests/frontend/state_support.h"
#include "fenwolt/tests/frontend/record_fields_support.h"
#include "platform/win32/byte_order.h"
#include "platform/tests/support/file_contents.h"
#include "platform/tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// Reads the four bytes at `at` least significant first, as the file stores its words, and gives
// them as a signed word. The caller keeps at + 4 within the file; every offset here comes from the
// layout walk.
int32_t I32At(const Bytes& b, size_t at) { return (int32_t)LoadLe32(&b[at]); }
// The float is the same four bytes as I32At reads, with their bits copied unchanged. memcpy moves
// the bits without an aliasing cast, so the pattern 00 00 c0 7f reads back as a quiet NaN and not
// as a converted number.
float F32At(const Bytes& b, size_t at)
{
    const int32_t i = I32At(b, at);
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}
// Mirror of I32At: the least significant byte goes first, so -1 becomes ff ff ff ff and 0x1234567
// becomes 67 45 23 01. The shift works on the unsigned value, so negative words are split byte by
// byte as they stand.
void PutI32(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)((uint32_t)v >> (8 * i));
}
// The float's bit pattern is written unchanged through PutI32. NaN and infinity therefore reach
// the file exactly as the hostile-file test needs them.
void PutF32(Bytes& b, size_t at, float v)
{
    int32_t i;
    std::memcpy(&i, &v, 4);
    PutI32(b, at, i);
}

// A game in the middle of a cup match, with values that stand out in the file.
void SetUpCupGame()
{
    // The front end starts from a fresh state, and the kit list is set before the squads are made.
    // The kit-choice checks in the tests below rely on those four names.
    ResetFrontEndState(5);
    SetKitNames({"kita.tga", "kitb.tga", "kitc.tga", "kitd.tga"});
    MakeDefaultSquads();
    std::strcpy(TeamNames[0], "Larks");
    std::strcpy(TeamNames[1], "Corvale FC");
    // The league is set up only after the two team names are copied. The blocks test expects
    // league row 0 to read "Larks".
    InitLeague();
    League.rows[4].won = 3;
    League.rows[4].goalsFor = 7;
    // Team 4 is given three wins and seven goals, and the table is then sorted. The blocks test
    // expects that row at place 0 with 9 points, three for each win.
    SortLeagueTable();
    Competition.gameMode = MODE_CUP;
    Competition.cupRound = 2;
    Competition.pointsToSpend[0] = 135;
    Competition.pointsToSpend[1] = 40;
    Competition.leagueMatch = 0;
    Competition.matchInProgress = 1;
    // Manager 0 and difficulty 3 do not go into fields of their own. The blocks test finds them in
    // the reserved words as 1 and 4.
    Competition.currentManager = 0;
    MatchSetup.difficulty = 3;
    MatchSetup.minutesPerHalf = 7;
    MatchSetup.abilitySwapLocked = 1;
    MatchSetup.kitChoice[0] = 2;
    MatchSetup.kitChoice[1] = 3;
    HomeGoals = 2;
    AwayGoals = 1;
    Minute = 31;
    Second = 25;
    Half = 1;
    TurnPhase = PHASE_AWAY_PLANS;
    MatchStopState = STOP_CORNER;
    SelectedPlayer = 14;
    BallHolder = 8;
    CameraTarget = D3DVECTOR{59.47f, 0.f, 42.08f};
    CameraEye = D3DVECTOR{46.f, 2.7f, 42.f};
    // Every player gets instance 100 + i, marker 200 + i, energy 80 + i and a name such as
    // "Pitch5". Each value is therefore told apart in the file: player 3's energy must read 83,
    // and player 21's instance must read 121.
    for (int i = 0; i < PLAYER_COUNT; ++i) {
        MatchPlayers[i].model = 100 + i;
        MatchPlayers[i].numberMarkerModel = 200 + i;
        MatchPlayers[i].squadSlot = i % SIDE_SIZE;
        MatchPlayers[i].energy = 80.f + i;
        MatchPlayers[i].role = i % 4;
        std::snprintf(MatchPlayers[i].name, sizeof MatchPlayers[i].name, "Pitch%d", i);
    }
    // The ball's instance, 150, lies outside the players' range of 100 to 121. A ball index read
    // into a player's place, or the reverse, would show.
    TheBall.model = 150;
    TheBall.markerModel = 151;
    TheBall.destination = D3DVECTOR{10.f, 0.11907f, 20.f};
}

using StatePtr = std::unique_ptr<SavedGameState, void (*)(SavedGameState*)>;
// The state is made by NewSavedGameState and given back through DeleteSavedGameState, which the
// unique_ptr holds as its deleter. Each test owns the state without allocating it itself.
StatePtr NewState() { return StatePtr(NewSavedGameState(), DeleteSavedGameState); }

// Captures the globals into slot 6 with a fixed time text, so the header is known to the tests
// that read it. The record is built on the heap, and kSize bytes are copied out. A failed encode
// is recorded as a test failure, but the bytes are still returned.
Bytes Encode()
{
    StatePtr s = NewState();
    CaptureSavedGame(*s, 6, "Wed Mar  4 10:20:30 2026\n");
    auto file = std::make_unique<SavedGameFile>();
    EXPECT_TRUE(EncodeSavedGame(*s, *file));
    return Bytes(file->bytes, file->bytes + SavedGameFile::kSize);
}

// The saved game's record, every field a stamp of its own (from `base`), as a file of this run
// holds it: the values that capture always makes are made, and what apply checks against this run
// (the kits of its list, no points owed, the kept difficulty and manager) holds.
void StampForThisRun(SavedGameState& s, int32_t base)
{
    // WalkStamp fills every field from the running count at `base`. The lines after it undo what a
    // capture or an apply would not keep.
    WalkStamp stamp(base);
    VisitSavedGame(stamp, s);
    // The header's mode and the body's mode must agree, so the stamped body mode is copied into
    // the header.
    s.header.gameMode = s.gameMode;
    // The restricted range is put in order. The hostile-file test shows that a reader refuses a
    // reversed range.
    if (s.restrictedFirst > s.restrictedEnd) std::swap(s.restrictedFirst, s.restrictedEnd);
    // Each kit index is folded into the list the run has. With four kits, a stamp of 9 becomes 1.
    for (int32_t& kit : s.kitChoice) kit %= KitTable.count;
    // No points may be owed, so a negative stamp such as -37 becomes 37.
    for (int32_t& points : s.pointsToSpend) points = std::abs(points);
    // A zero in the difficulty or manager word is raised to 1. This matches the stored form that
    // the blocks test shows: difficulty 3 is kept as 4, and manager 0 is kept as 1.
    for (int32_t word : {RESERVED_DIFFICULTY, RESERVED_MANAGER})
        if (s.reserved[word] == 0) s.reserved[word] = 1;
    // These four steps set the words to the values the blocks test reads from every capture:
    // orders flag 0, reserved word -1, kick flag 1, and 0 in every reserved word after the
    // manager's. Without them, capture would give back other values, and those fields would count
    // as lost.
    s.ordersFlag = 0;
    s.reservedWord = -1;
    s.kickFlag = 1;
    for (int32_t word = RESERVED_MANAGER + 1; word < (int32_t)std::size(s.reserved); ++word) s.reserved[word] = 0;
    // The ball's instance keeps only its place and its turn.
    InstanceSnapshot& ball = s.instances[PLAYER_COUNT];
    // `ball` refers into `s`, so its place and turn are copied out before the snapshot is cleared
    // and then put back.
    const InstanceSnapshot kept = ball;
    ball = InstanceSnapshot{};
    ball.position = kept.position;
    ball.rotationY = kept.rotationY;
}

// Writes a given state, not the globals, so a stamped record can be turned into file bytes. An
// encode failure is recorded, but the buffer is still returned.
Bytes EncodeState(const SavedGameState& s)
{
    auto file = std::make_unique<SavedGameFile>();
    EXPECT_TRUE(EncodeSavedGame(s, *file));
    return Bytes(file->bytes, file->bytes + SavedGameFile::kSize);
}

// The game as it stands, written without its time text, to compare before and after a load.
Bytes GameImage()
{
    // The time text lies at the start of the file, before the slot at byte 260. Zeroing it lets
    // two captures made at different moments compare equal if the rest of the game is the same.
    Bytes b = Encode();
    std::fill(b.begin(), b.begin() + sizeof(SaveHeader::timeText), 0);
    return b;
}

// A relative name: slot 3 gives saves/sav3.sav.
std::filesystem::path SaveFile(int slot) { return "saves/sav" + std::to_string(slot) + ".sav"; }

// Where a field of the saved game's layout record lies in the file, by the file's own walk.
const SavedGameState& L = SavedGameLayout();
// `field` must point inside L. The offset is the one the file's walk gives for that address, not
// the one the struct's memory layout gives.
size_t At(const void* field) { return SavedGameOffset(field); }

// The saved game's blocks, each by the field it begins with, at the offsets of the file format;
// and a few fields inside the records, where the records' own layouts put them.
struct Block {
    const char* name;
    // An address inside L, passed to At. `offset` is where the file format puts that field.
    const void* field;
    size_t offset;
};
const std::vector<Block>& SavedGameBlocks()
{
    // The table is built once and read by both the layout test and BlockAt. The spacings show the
    // record sizes. MatchPlayer records lie 260 bytes apart (324 + 21 × 260 = 5784).
    // InstanceSnapshot records lie 300 bytes apart (6734 + 22 × 300 = 13334). Odd offsets such as
    // 6409 and 6565 show that no padding is put between blocks.
    static const std::vector<Block> blocks = {
        {"header: time text", &L.header.timeText, 0},
        {"header: slot", &L.header.slot, 260},
        {"header: match in progress", &L.header.matchInProgress, 264},
        {"header: game mode", &L.header.gameMode, 268},
        {"CameraTarget", &L.cameraTarget, 272},
        {"CameraEye", &L.cameraEye, 284},
        {"HomeGoals, AwayGoals", &L.goals, 296},
        {"LastScoringSide", &L.lastScoringSide, 304},
        {"goal-side table", &L.goalSideTable, 308},
        {"BallInBox", &L.ballInBox, 320},
        {"MatchPlayer records", &L.players, 324},
        {"MatchPlayer 0: energy", &L.players[0].energy, 452},
        {"MatchPlayer 0: name", &L.players[0].name, 505},
        {"MatchPlayer 0: squadSlot", &L.players[0].squadSlot, 520},
        {"MatchPlayer 0: energyCeiling", &L.players[0].energyCeiling, 532},
        {"MatchPlayer 1", &L.players[1], 584},
        {"MatchPlayer 21", &L.players[21], 5784},
        {"formation x", &L.formationX, 6044},
        {"formation z", &L.formationZ, 6132},
        {"formation role", &L.formationRole, 6220},
        {"formation wing flag", &L.formationWing, 6308},
        {"SelectedPlayer", &L.selectedPlayer, 6396},
        {"LastSelectedHome", &L.lastSelectedHome, 6400},
        {"LastSelectedAway", &L.lastSelectedAway, 6404},
        {"orders flag", &L.ordersFlag, 6408},
        {"ShowBallMarker", &L.showBallMarker, 6409},
        {"ticker lines in use", &L.tickerInUse, 6410},
        {"ticker scroll positions", &L.tickerX, 6420},
        {"MatchBall", &L.ball, 6460},
        {"MatchBall: destination", &L.ball.destination, 6492},
        {"BallHolder", &L.ballHolder, 6552},
        {"LastHolder", &L.lastHolder, 6556},
        {"LastTouchSide", &L.lastTouchSide, 6560},
        {"KickOffPending", &L.kickOffPending, 6564},
        {"KickOffPartner", &L.kickOffPartner, 6565},
        {"ball-flight word 1", &L.ballFlightWord[0], 6569},
        {"ball-flight word 2", &L.ballFlightWord[1], 6573},
        {"match camera vector 1", &L.wantedTarget, 6577},
        {"match camera vector 2", &L.wantedEye, 6589},
        {"picked pitch point", &L.pickedPoint, 6601},
        {"TurnPhase", &L.turnPhase, 6613},
        {"PhaseTimer", &L.phaseTimer, 6617},
        {"PhaseDuration", &L.phaseDuration, 6621},
        {"KickOffPhase", &L.kickOffPhase, 6637},
        {"Minute", &L.minute, 6641},
        {"Second", &L.second, 6645},
        {"Half", &L.half, 6649},
        {"FirstKickOffSide", &L.firstKickOffSide, 6653},
        {"event flags", &L.eventFlags, 6657},
        {"MatchStopState", &L.matchStopState, 6681},
        {"PenaltyEnd", &L.penaltyEnd, 6685},
        {"RestartSide", &L.restartSide, 6689},
        {"SetPieceTaker", &L.setPieceTaker, 6693},
        {"TakerHasBall", &L.takerHasBall, 6697},
        {"DeadBallKickPending", &L.deadBallKickPending, 6698},
        {"ThrowInPending", &L.throwInPending, 6699},
        {"RestartSpot", &L.restartSpot, 6700},
        {"RestrictedFirst", &L.restrictedFirst, 6712},
        {"RestrictedEnd", &L.restrictedEnd, 6716},
        {"KeepAwayDistance", &L.keepAwayDistance, 6720},
        {"RestartPending", &L.restartPending, 6724},
        {"info panel shown", &L.infoPanelShown, 6725},
        {"HUD panel value 1", &L.hudPanelX, 6726},
        {"HUD panel value 2", &L.hudPanelY, 6730},
        {"InstanceSnapshot records", &L.instances, 6734},
        {"InstanceSnapshot 0: animation slot", &L.instances[0].animationSlot, 6754},
        {"InstanceSnapshot 0: channels", &L.instances[0].currentFrame, 6758},
        {"InstanceSnapshot 1", &L.instances[1], 7034},
        {"InstanceSnapshot 22 (the ball)", &L.instances[22], 13334},
        {"game mode", &L.gameMode, 13634},
        {"team names", &L.teamNames, 13638},
        {"TeamSquad records", &L.squads, 13662},
        {"TeamSquad 0: player 0's name", &L.squads[0].players[0].name, 13758},
        {"TeamSquad 0: player 1", &L.squads[0].players[1], 13950},
        {"TeamSquad 1", &L.squads[1], 18270},
        {"kit choices", &L.kitChoice, 22878},
        {"StoppageTurns", &L.stoppageTurns, 22886},
        {"cup round", &L.cupRound, 22890},
        {"points to spend", &L.pointsToSpend, 22894},
        {"league match", &L.leagueMatch, 22902},
        {"LeagueTable", &L.league, 22906},
        {"LeagueTable: row 0's name", &L.league.rows[0].name, 22942},
        {"LeagueTable: row 1", &L.league.rows[1], 22954},
        {"number of managers", &L.managers, 23674},
        {"substitutions made", &L.substitutionsMade, 23678},
        {"substitution state", &L.benchSlotUsed, 23686},
        {"injury counts", &L.injuryCount, 23814},
        {"reserved word", &L.reservedWord, 23822},
        {"kick flag", &L.kickFlag, 23826},
        {"LastKicker", &L.lastKicker, 23827},
        {"DistanceOrder", &L.distanceOrder, 23831},
        {"SelectionCycleIndex", &L.selectionCycleIndex, 23875},
        {"minutes per half", &L.minutesPerHalf, 23879},
        {"ability swapping", &L.abilitySwapLocked, 23883},
        {"reserved words", &L.reserved, 23884},
    };
    return blocks;
}

// The block or record field that the file's byte `offset` lies in.
std::string BlockAt(size_t offset)
{
    // The entry chosen is the one with the largest offset not past `offset`, so the order of the
    // table does not matter. Offset 500 names "MatchPlayer 0: energy" (452), because the name
    // begins at 505. Offset 6000 names "MatchPlayer 21". The entry at 0 covers every file offset,
    // so "?" never comes from a real offset.
    const Block* in = nullptr;
    for (const Block& b : SavedGameBlocks())
        if (b.offset <= offset && (!in || b.offset >= in->offset)) in = &b;
    return in ? in->name : "?";
}
}  // namespace

// The walk of each file lays its fields one after the other, without padding between the blocks,
// at the offsets of the file format. Every other test finds a field's place through the walk.
TEST(SavedGameLayout, TheWalksLayEveryBlockWhereTheFileHoldsIt)
{
    // Each block's offset by the walk must equal the offset the format fixes.
    for (const Block& b : SavedGameBlocks()) EXPECT_EQ(At(b.field), b.offset) << b.name;
    // 23924 bytes is the whole file. The reserved words begin at 23884 and fill the last 40 bytes.
    EXPECT_EQ(SavedGameFile::kSize, 23924u);
    // The header is the time text, the slot, the match flag and the mode: 268 + 4 = 272 bytes.
    EXPECT_EQ(SAVE_HEADER_SIZE, 272u);

    // The team file starts with the same header layout, and the team name takes bytes 272 to 284.
    // The squad's players lie 288 bytes apart, and the kit choice is the last word: 4892 + 4 =
    // 4896.
    const TeamFile& T = TeamFileLayout();
    EXPECT_EQ(TeamFileOffset(&T.header.slot), 260u);
    EXPECT_EQ(TeamFileOffset(&T.header.gameMode), 268u);
    EXPECT_EQ(TeamFileOffset(&T.teamName), 272u);
    EXPECT_EQ(TeamFileOffset(&T.squad), 284u);
    EXPECT_EQ(TeamFileOffset(&T.squad.players[15]), 284u + 15u * 288u);
    EXPECT_EQ(TeamFileOffset(&T.kitChoice), 4892u);
    EXPECT_EQ(TeamFile::kSize, 4896u);
}

// A record that does not fill its file exactly fails its writer: given a byte too few the walk
// stops at the end, writing nothing past it, and given a byte too many it leaves the file unwhole.
TEST(SavedGameLayout, AWriterWithoutRoomForEveryFieldFails)
{
    // Each buffer is one byte longer than the room the writer is given, and every byte is filled
    // with 0xAB. The last byte is a guard that the walk must never reach.
    StatePtr s = NewState();
    // With kSize - 1 bytes, the walk runs out before its last field. With kSize + 1 bytes, it ends
    // with a byte left unwritten. In both cases Whole must be false.
    for (const size_t room : {SavedGameFile::kSize - 1, SavedGameFile::kSize + 1}) {
        Bytes out(room + 1, 0xAB);
        ByteWriter w(out.data(), room);
        FieldWriter fields(w);
        VisitSavedGame(fields, *s);
        EXPECT_FALSE(w.Whole()) << room << " bytes";
        EXPECT_EQ(out.back(), 0xAB) << room << " bytes";
    }
    // Only a buffer of exactly kSize bytes is filled whole.
    Bytes exact(SavedGameFile::kSize);
    ByteWriter w(exact.data(), exact.size());
    FieldWriter fields(w);
    VisitSavedGame(fields, *s);
    EXPECT_TRUE(w.Whole());
}

// A game in the middle of a cup match goes into its blocks as the globals hold it.
TEST(SavedGameLayout, TheBlocksHoldTheGameAsItStands)
{
    SetUpCupGame();
    const Bytes b = Encode();
    ASSERT_EQ(b.size(), SavedGameFile::kSize);
    // The time text is read as a C string from byte 0. Capture ends it with a terminator inside
    // the field.
    EXPECT_EQ(std::string((const char*)b.data()), "Wed Mar  4 10:20:30 2026\n");
    // The header's slot is the slot that Encode passes to the capture (6), not one taken from any
    // file name.
    EXPECT_EQ(I32At(b, At(&L.header.slot)), 6);
    EXPECT_EQ(b[At(&L.header.matchInProgress)], 1);
    EXPECT_EQ(I32At(b, At(&L.header.gameMode)), MODE_CUP);
    EXPECT_FLOAT_EQ(F32At(b, At(&L.cameraTarget.x)), 59.47f);
    EXPECT_FLOAT_EQ(F32At(b, At(&L.cameraEye.y)), 2.7f);
    EXPECT_EQ(I32At(b, At(&L.goals[0])), 2);
    EXPECT_EQ(I32At(b, At(&L.goals[1])), 1);
    EXPECT_EQ(I32At(b, At(&L.goalSideTable[2])), 1) << "goal-side table [2]";
    EXPECT_EQ(I32At(b, At(&L.players[0].model)), 100) << "player 0's instance";
    EXPECT_EQ(I32At(b, At(&L.players[21].model)), 121);
    EXPECT_FLOAT_EQ(F32At(b, At(&L.players[3].energy)), 83.f) << "player 3's energy";
    EXPECT_EQ(std::string((const char*)&b[At(&L.players[5].name)]), "Pitch5");
    EXPECT_FLOAT_EQ(F32At(b, At(&L.formationX[0])), 6.f) << "formation x of the keeper";
    EXPECT_FLOAT_EQ(F32At(b, At(&L.formationZ[1])), 23.f) << "formation z of player 1";
    EXPECT_EQ(I32At(b, At(&L.formationRole[9])), ROLE_ATT);
    EXPECT_EQ(I32At(b, At(&L.selectedPlayer)), 14);
    EXPECT_EQ(I32At(b, At(&L.lastSelectedHome)), 9);
    EXPECT_EQ(I32At(b, At(&L.lastSelectedAway)), 20);
    EXPECT_EQ(b[At(&L.showBallMarker)], 1) << "the ball marker is shown (a block at an odd offset)";
    EXPECT_EQ(I32At(b, At(&L.ball.model)), 150);
    EXPECT_FLOAT_EQ(F32At(b, At(&L.ball.destination.x)), 10.f);
    EXPECT_EQ(I32At(b, At(&L.ballHolder)), 8);
    EXPECT_EQ(I32At(b, At(&L.turnPhase)), PHASE_AWAY_PLANS);
    EXPECT_EQ(I32At(b, At(&L.minute)), 31);
    EXPECT_EQ(I32At(b, At(&L.second)), 25);
    EXPECT_EQ(I32At(b, At(&L.half)), 1);
    EXPECT_EQ(I32At(b, At(&L.matchStopState)), STOP_CORNER);
    EXPECT_FLOAT_EQ(F32At(b, At(&L.hudPanelX)), 10.f) << "HUD panel x";
    EXPECT_FLOAT_EQ(F32At(b, At(&L.hudPanelY)), 467.f) << "HUD panel y";
    EXPECT_EQ(I32At(b, At(&L.gameMode)), MODE_CUP);
    EXPECT_EQ(std::string((const char*)&b[At(&L.teamNames[0])]), "Larks");
    EXPECT_EQ(std::string((const char*)&b[At(&L.teamNames[1])]), "Corvale FC");
    EXPECT_EQ(std::string((const char*)&b[At(&L.squads[0].players[0].name)]),
              std::string(TeamSquads[0].players[0].name));
    EXPECT_FLOAT_EQ(F32At(b, At(&L.squads[1].players[2].attributes[ATTR_SPEED])),
                    TeamSquads[1].players[2].attributes[ATTR_SPEED]);
    EXPECT_EQ(I32At(b, At(&L.kitChoice[0])), 2);
    EXPECT_EQ(I32At(b, At(&L.kitChoice[1])), 3);
    EXPECT_EQ(I32At(b, At(&L.cupRound)), 2);
    EXPECT_EQ(I32At(b, At(&L.pointsToSpend[0])), 135);
    EXPECT_EQ(I32At(b, At(&L.pointsToSpend[1])), 40);
    EXPECT_EQ(I32At(b, At(&L.leagueMatch)), 0);
    // Team 4 tops the table after sorting: three wins at three points each give the 9 that the
    // next line expects.
    EXPECT_EQ(I32At(b, At(&L.league.rows[4].position)), 0) << "team 4 tops the table";
    EXPECT_EQ(I32At(b, At(&L.league.rows[4].points)), 9);
    EXPECT_EQ(std::string((const char*)&b[At(&L.league.rows[0].name)]), "Larks");
    EXPECT_EQ(I32At(b, At(&L.managers)), 1);
    EXPECT_EQ(I32At(b, At(&L.reservedWord)), -1);
    EXPECT_EQ(b[At(&L.kickFlag)], 1);
    EXPECT_EQ(I32At(b, At(&L.minutesPerHalf)), 7);
    EXPECT_EQ(b[At(&L.abilitySwapLocked)], 1);
    EXPECT_EQ(I32At(b, At(&L.reserved[RESERVED_DIFFICULTY])), 4) << "difficulty 3 kept in the first reserved word";
    EXPECT_EQ(I32At(b, At(&L.reserved[RESERVED_MANAGER])), 1) << "manager 0 kept in the second";
    // Every reserved word after the manager's is written as zero.
    for (int word = RESERVED_MANAGER + 1; word < (int)std::size(L.reserved); ++word)
        EXPECT_EQ(I32At(b, At(&L.reserved[word])), 0);
}

class SaveSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Placeholder files for the four kit names that SetUpCupGame gives the kit list.
        for (const char* kit : {"kit/kita.tga", "kit/kitb.tga", "kit/kitc.tga", "kit/kitd.tga"}) dir.Write(kit, "x");
        SetUpCupGame();
    }
    ScratchDirectory dir{"fe-saves"};
};

TEST_F(SaveSlots, SaveLoadAndSaveAgainGiveTheSameBytesButTheTime)
{
    ASSERT_TRUE(SaveGame(3));
    const Bytes first = FileBytes(SaveFile(3));
    ASSERT_EQ(first.size(), 23924u);
    // The new file is first written under its temporary name and then takes the slot's name. After
    // a successful save, nothing is left under the temporary name.
    EXPECT_FALSE(std::filesystem::exists(TemporaryNameOf("saves/sav3.sav")));
    const Bytes before = GameImage();

    // Everything the file holds is changed, then loaded back.
    ResetFrontEndState(99);
    SetKitNames({"kita.tga", "kitb.tga", "kitc.tga", "kitd.tga"});
    MatchSetup.difficulty = 9;
    Competition.currentManager = 1;
    ASSERT_NE(GameImage(), before);
    ASSERT_TRUE(LoadSavedGame(3));
    EXPECT_EQ(GameImage(), before);
    EXPECT_EQ(Competition.gameMode, MODE_CUP);
    EXPECT_EQ(Competition.cupRound, 2);
    EXPECT_EQ(Competition.pointsToSpend[0], 135);
    EXPECT_EQ(Competition.pointsToSpend[1], 40);
    EXPECT_EQ(League.rows[4].position, 0);
    EXPECT_EQ(MatchSetup.difficulty, 3) << "the difficulty comes back from the reserved words";
    EXPECT_EQ(Competition.currentManager, 0);
    EXPECT_STREQ(TeamNames[1], "Corvale FC");

    ASSERT_TRUE(SaveGame(3));
    const Bytes second = FileBytes(SaveFile(3));
    ASSERT_EQ(second.size(), first.size());
    // The bytes from 260 onward must match, which covers all but the time text. The time text
    // records the moment of each save.
    EXPECT_TRUE(std::equal(first.begin() + 260, first.end(), second.begin() + 260));
}

// Every field of every record a saved game or a team file holds, each with a value of its own, is
// saved, given another value, and loaded back: each must come back as it was saved, in its own
// place. The on/off fields take their turn over as many rounds as it takes to tell every two of
// them apart. The saved game's poses live in the application's instance table.
class SavedGameFields : public SaveSlots {
protected:
    // The app is built only if no app exists yet, and TearDown destroys only an app built here. An
    // app that was already running outlives the test.
    void SetUp() override
    {
        SaveSlots::SetUp();
        if (!TheAppConstructed()) {
            ConstructTheApp();
            constructedHere_ = true;
        }
    }
    void TearDown() override
    {
        if (constructedHere_) DestroyTheApp();
    }
    bool constructedHere_ = false;
};

TEST_F(SavedGameFields, EveryFieldComesBackAsItWasSavedAndInItsOwnPlace)
{
    // ScrubPoses is passed so that the poses count as changed between saving and loading; the
    // instance table does not keep them.
    const RoundTripResult r = RoundTripEveryField(
        WalkSavedGame, [] { return SaveGame(3); }, [] { return LoadSavedGame(3); }, ScrubPoses);
    EXPECT_EQ(r.faults, "");
    // A lower bound on the number of fields visited. It shows that the walk reached the large
    // records and not only the header.
    EXPECT_GT(r.fields, 5000);
}

TEST_F(SaveSlots, EveryFieldOfATeamComesBackAsItWasSavedAndInItsOwnPlace)
{
    // A team is walked through TeamStaging, the copy that SaveTeam writes and LoadTeam fills.
    const RoundTripResult r = RoundTripEveryField([](FieldVisitor& visit) { WalkTeam(visit, TeamStaging); },
                                                  [] { return SaveTeam(4); }, [] { return LoadTeam(4); });
    EXPECT_EQ(r.faults, "");
    EXPECT_GT(r.fields, 1000);
}

// Every field's bytes, page after page of a round trip, under its name.
class FieldPages : public FieldVisitor {
public:
    // Called once for every page, with the values that page saves.
    void Page(const std::function<void(FieldVisitor&)>& walk)
    {
        // The field index restarts on each page, so the n-th field visited on every page adds to
        // the same entry. Each page must walk the same fields in the same order, or bytes would be
        // put under another field's name.
        at_ = 0;
        walk(*this);
    }
    // The fields of one size that hold the same bytes as another on every page, at most eight
    // named; empty when every two fields differ on some page.
    std::string Alike() const
    {
        // The key is a field's whole byte history. The first field with a history keeps the map
        // entry, and every later field with the same history is reported against it.
        std::map<std::vector<uint8_t>, const std::string*> seen;
        std::string out;
        int found = 0;
        for (const auto& [name, bytes] : fields_) {
            const auto [it, added] = seen.emplace(bytes, &name);
            // `found` counts every alike pair, but only the first eight are named. With ten pairs,
            // eight are listed and " and 2 more" is added.
            if (!added && found++ < 8) out += (out.empty() ? "" : ", ") + *it->second + " and " + name;
        }
        return found > 8 ? out + " and " + std::to_string(found - 8) + " more" : out;
    }
    size_t Fields() const { return fields_.size(); }

    // Each visit records the field's current bytes. The ranges and choices are ignored, since only
    // the values written on each page matter.
    void Int(const std::string& n, int32_t& v, int32_t, int32_t) override { Add(n, &v, sizeof v); }
    void Choice(const std::string& n, int32_t& v, std::initializer_list<int32_t>) override { Add(n, &v, sizeof v); }
    void Instance(const std::string& n, int32_t& v, int32_t) override { Add(n, &v, sizeof v); }
    void Switch(const std::string& n, int32_t& v) override { Add(n, &v, sizeof v); }
    void Flag(const std::string& n, uint8_t& v) override { Add(n, &v, sizeof v); }
    void Float(const std::string& n, float& v) override { Add(n, &v, sizeof v); }
    void FloatIn(const std::string& n, float& v, float, float) override { Add(n, &v, sizeof v); }
    void Text(const std::string& n, char* v, size_t size, size_t) override { Add(n, v, size); }
    void Bytes(const std::string& n, uint8_t* v, size_t size) override { Add(n, v, size); }

private:
    // The size leads each field's bytes, so that only fields of one size can be alike.
    void Add(const std::string& name, const void* v, size_t size)
    {
        // On the first page each field's entry is created. Its size comes first, as two bytes with
        // the low byte first. A 4-byte word starts {4, 0} and a flag starts {1, 0}, so a word and
        // a flag never compare alike.
        if (at_ == fields_.size()) fields_.push_back({name, {(uint8_t)size, (uint8_t)(size >> 8)}});
        const auto* p = static_cast<const uint8_t*>(v);
        // Later pages add to the existing entry at at_ and then move at_ on.
        std::vector<uint8_t>& bytes = fields_[at_++].second;
        bytes.insert(bytes.end(), p, p + size);
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> fields_;
    size_t at_ = 0;
};

// A field read into another's place comes back with the other's value: the round trips above
// catch it only if the two were saved with different values. Over the pages of each round trip,
// every two fields of a saved game, and of a team file, do differ: no two can change places
// unseen, however few values either may take.
TEST_F(SavedGameFields, EveryTwoFieldsAreSavedWithDifferentValuesOnSomePage)
{
    FieldPages game;
    const RoundTripResult r = RoundTripEveryField(
        WalkSavedGame, [&] { return game.Page(WalkSavedGame), SaveGame(3); }, [] { return LoadSavedGame(3); },
        ScrubPoses);
    ASSERT_EQ(r.faults, "");
    // An empty result means that every two fields of the saved game were saved with different
    // bytes on at least one page.
    EXPECT_EQ(game.Alike(), "");

    FieldPages team;
    const auto walkTeam = [](FieldVisitor& visit) { WalkTeam(visit, TeamStaging); };
    const RoundTripResult t = RoundTripEveryField(
        walkTeam, [&] { return team.Page(walkTeam), SaveTeam(4); }, [] { return LoadTeam(4); });
    ASSERT_EQ(t.faults, "");
    EXPECT_EQ(team.Alike(), "");
}

// Every field the saved game's walk names is taken from the game on saving and given back to it
// on loading: a file's record put into the game and taken out again comes back field by field. A
// field that the file holds but that capture and apply leave out comes back empty; each field is
// stamped twice, one apart, so that none comes back right by chance.
TEST_F(SavedGameFields, EveryFieldOfTheFileIsTakenFromTheGameAndGivenBack)
{
    // Each field's offset, size and address in the file are listed from the layout record.
    FilePlaces places;
    VisitSavedGame(places, SavedGameLayout());
    // Two stamps, one apart, are used. A field that capture leaves at a fixed value can match one
    // stamp by chance, but it cannot match both.
    for (int32_t base : {1, 2}) {
        SCOPED_TRACE("stamp " + std::to_string(base));
        StatePtr file = NewState();
        StampForThisRun(*file, base);
        const Bytes image = EncodeState(*file);
        StatePtr read = NewState();
        ASSERT_TRUE(ParseSavedGame(image.data(), image.size(), *read)) << "the stamp is a file a reader takes";
        // Every player and the ball must name distinct instances. Otherwise two poses would be
        // applied to one instance, and one of them would come back wrong through no fault of the
        // walk.
        std::set<int32_t> instances{read->ball.model};
        for (const MatchPlayer& p : read->players) instances.insert(p.model);
        ASSERT_EQ(instances.size(), (size_t)PLAYER_COUNT + 1) << "every pose has an instance of its own";

        // The record is put into the game and taken out again. The same slot and time text are
        // used, so the header comes back unchanged.
        ApplySavedGame(*read);
        StatePtr taken = NewState();
        CaptureSavedGame(*taken, read->header.slot, read->header.timeText);
        const Bytes back = EncodeState(*taken);
        std::string lost;
        int32_t count = 0;
        for (const FieldPlace& f : places.Places()) {
            // Fields without an address are skipped, and so are those whose bytes match before and
            // after.
            if (!f.address ||
                std::equal(image.begin() + (ptrdiff_t)f.offset, image.begin() + (ptrdiff_t)(f.offset + f.size),
                           back.begin() + (ptrdiff_t)f.offset))
                continue;
            // Only the first eight lost fields are named, by the block that holds them and their
            // offset. `count` keeps the full number.
            if (count++ < 8) lost += (lost.empty() ? "" : ", ") + BlockAt(f.offset) + " at " + std::to_string(f.offset);
        }
        EXPECT_EQ(lost, "") << count << " fields not taken and given back";
    }
}

TEST_F(SaveSlots, SlotLabelsShowTheModeAndTheTimeAndFreeSlots)
{
    // Slot 0 is saved in cup mode, as SetUpCupGame leaves it, and slot 9 in league mode. The
    // labels must show the two prefixes.
    ASSERT_TRUE(SaveGame(0));
    Competition.gameMode = MODE_LEAGUE;
    ASSERT_TRUE(SaveGame(9));
    ReadSaveSlotNames();
    EXPECT_EQ(SlotUsed[0], 1);
    const std::string label = SlotLabels[0];
    EXPECT_EQ(label.rfind("CUP ", 0), 0u) << label;
    // The label is four characters of mode and a space, then the 24-character time text without
    // its line feed: 28 characters in all.
    EXPECT_EQ(label.size(), 4u + 24u) << "the ctime text without its line feed: " << label;
    EXPECT_EQ(std::string(SlotLabels[9]).rfind("LGE ", 0), 0u);
    for (int s = 1; s < 9; ++s) {
        EXPECT_EQ(SlotUsed[s], 0);
        EXPECT_EQ(SlotDamaged[s], 0) << "no file is no damaged file";
        // A slot with no file gets the free label and is marked neither used nor damaged.
        EXPECT_STREQ(SlotLabels[s], "--- ----------");
    }
}

TEST_F(SaveSlots, ShortLongAndHostileFilesChangeNothingAndShowAsDamaged)
{
    ASSERT_TRUE(SaveGame(2));
    const Bytes good = FileBytes(SaveFile(2));
    const Bytes state = GameImage();

    // Each refused file is written into slot 5 over the previous one. The load must fail and leave
    // the game image as it was, and the slot list must show slot 5 as damaged and not free.
    auto expectRefused = [&](const Bytes& bytes, const char* what) {
        dir.Write(SaveFile(5).string(), bytes);
        EXPECT_FALSE(LoadSavedGame(5)) << what;
        EXPECT_EQ(GameImage(), state) << what;
        ReadSaveSlotNames();
        EXPECT_EQ(SlotUsed[5], 0) << what;
        EXPECT_EQ(SlotDamaged[5], 1) << what;
        EXPECT_STREQ(SlotLabels[5], "--- Damaged file, cannot be loaded") << what;
    };
    // Only a file of exactly kSize bytes is taken. Empty, 271 bytes, the 272-byte header alone,
    // one byte short and one byte long are all refused.
    expectRefused(Bytes(), "empty");
    expectRefused(Bytes(good.begin(), good.begin() + SAVE_HEADER_SIZE - 1), "shorter than the header");
    expectRefused(Bytes(good.begin(), good.begin() + SAVE_HEADER_SIZE), "the header only");
    expectRefused(Bytes(good.begin(), good.end() - 1), "one byte short");
    Bytes longer = good;
    longer.push_back(0);
    expectRefused(longer, "one byte long");

    // Each mutation puts one out-of-range word into an otherwise good file. The name gives the
    // field and the value the reader must refuse.
    struct Mutation {
        const char* what;
        size_t at;
        int32_t value;
    } mutations[] = {
        {"slot 10", At(&L.header.slot), 10},
        {"mode 3 in the header", At(&L.header.gameMode), 3},
        {"player instance 2500", At(&L.players[0].model), 2500},
        {"negative player instance", At(&L.players[7].model), -1},
        {"number texture 16", At(&L.players[0].numberTexture), 16},
        {"player role 4", At(&L.players[0].role), 4},
        {"wing side 1", At(&L.players[0].wingSide), 1},
        {"squad slot 16", At(&L.players[0].squadSlot), 16},
        {"formation role 5", At(&L.formationRole[0]), 5},
        {"selected player 22", At(&L.selectedPlayer), 22},
        {"ball instance 2500", At(&L.ball.model), 2500},
        {"ball holder 23", At(&L.ballHolder), 23},
        {"kick-off partner -1", At(&L.kickOffPartner), -1},
        {"turn phase 4", At(&L.turnPhase), 4},
        {"kick-off phase 1", At(&L.kickOffPhase), 1},
        {"second 60", At(&L.second), 60},
        {"half 0", At(&L.half), 0},
        {"stop state 10", At(&L.matchStopState), 10},
        {"penalty end 212", At(&L.penaltyEnd), 212},
        {"set-piece taker 99", At(&L.setPieceTaker), 99},
        {"restricted range reversed", At(&L.restrictedFirst), 15},
        {"animation slot 17", At(&L.instances[0].animationSlot), 17},
        {"animation frame 100", At(&L.instances[0].currentFrame[0]), 100},
        {"game mode 7", At(&L.gameMode), 7},
        {"squad role 9", At(&L.squads[0].players[0].role), 9},
        {"home kit -1", At(&L.kitChoice[0]), -1},
        {"away kit 64", At(&L.kitChoice[1]), 64},
        {"cup round 5", At(&L.cupRound), 5},
        {"league match 31", At(&L.leagueMatch), 31},
        {"league place 16", At(&L.league.rows[0].position), 16},
        {"managers 3", At(&L.managers), 3},
        {"substitutions 4", At(&L.substitutionsMade[0]), 4},
        {"injuries -1", At(&L.injuryCount[0]), -1},
        {"last kicker 23", At(&L.lastKicker), 23},
        {"distance order 40", At(&L.distanceOrder[0]), 40},
        {"selection cycle 11", At(&L.selectionCycleIndex), 11},
        {"minutes 2", At(&L.minutesPerHalf), 2},
        {"minutes 46", At(&L.minutesPerHalf), 46},
        {"difficulty word 12", At(&L.reserved[RESERVED_DIFFICULTY]), 12},
        {"manager word 3", At(&L.reserved[RESERVED_MANAGER]), 3},
    };
    for (const Mutation& m : mutations) {
        // Each mutation starts from a fresh copy of the good file, so exactly one field is unsound
        // in each try.
        Bytes bad = good;
        PutI32(bad, m.at, m.value);
        expectRefused(bad, m.what);
    }
    // These one-byte flags are refused when they hold 2.
    for (const void* flag :
         {&L.header.matchInProgress, &L.showBallMarker, &L.kickOffPending, &L.takerHasBall, &L.abilitySwapLocked}) {
        Bytes bad = good;
        bad[At(flag)] = 2;
        expectRefused(bad, "a flag byte of 2");
    }
    for (const void* number :
         {(const void*)&L.cameraTarget.x, (const void*)&L.players[0].attributes[0], (const void*)&L.ball.destination.x,
          (const void*)&L.phaseDuration[0], (const void*)&L.squads[0].players[0].attributes[0]}) {
        // Each of these floats is refused as NaN and then as infinity. The second write lands on
        // the same four bytes, replacing the NaN, so each try has one bad value.
        const size_t at = At(number);
        Bytes bad = good;
        PutF32(bad, at, std::numeric_limits<float>::quiet_NaN());
        expectRefused(bad, "not a number");
        PutF32(bad, at, std::numeric_limits<float>::infinity());
        expectRefused(bad, "infinite");
    }
    Bytes wild = good;
    // A finite but huge ability value is refused too, so the check on abilities is more than a
    // test for NaN.
    PutF32(wild, At(&L.squads[0].players[0].attributes[ATTR_TACKLING]), 1e30f);
    expectRefused(wild, "an ability far beyond 100");

    // Text fields without their terminator are cut, never read past.
    Bytes unterminated = good;
    // Each text field is filled to its last byte with no terminator. The file is still taken, and
    // each text is cut to one character less than its field.
    std::memset(&unterminated[At(&L.header.timeText)], 'T', sizeof L.header.timeText);
    std::memset(&unterminated[At(&L.teamNames)], 'N', sizeof L.teamNames);
    std::memset(&unterminated[At(&L.squads[0].players[0].name)], 'S', sizeof L.squads[0].players[0].name);
    std::memset(&unterminated[At(&L.players[0].name)], 'P', sizeof L.players[0].name);
    std::memset(&unterminated[At(&L.league.rows[0].name)], 'L', sizeof L.league.rows[0].name);
    dir.Write(SaveFile(5).string(), unterminated);
    ReadSaveSlotNames();
    EXPECT_EQ(SlotUsed[5], 1);
    // The label built from a time text with no terminator stays shorter than the label buffer.
    EXPECT_LT(std::strlen(SlotLabels[5]), (size_t)SLOT_LABEL_SIZE);
    ASSERT_TRUE(LoadSavedGame(5));
    // The team names take 24 bytes from 13638, which is 12 each, so they are cut to 11. A match
    // player's name runs from 505 to 520, which is 15 bytes, so it is cut to 14.
    EXPECT_EQ(std::strlen(TeamNames[0]), 11u);
    EXPECT_EQ(std::strlen(TeamNames[1]), 11u);
    EXPECT_EQ(std::strlen(TeamSquads[0].players[0].name), 14u);
    EXPECT_EQ(std::strlen(MatchPlayers[0].name), 14u);
    EXPECT_EQ(std::strlen(League.rows[0].name), 11u);
}

TEST_F(SaveSlots, AFailedSaveLeavesTheOldFileAndSaysSo)
{
    ASSERT_TRUE(SaveGame(4));
    const Bytes old = FileBytes(SaveFile(4));
    // The goal count is changed, so any file written now would differ from the old one.
    HomeGoals = 9;
    // The new file cannot be written: a folder stands where it would go.
    std::filesystem::create_directories(TemporaryNameOf("saves/sav4.sav"));
    EXPECT_FALSE(SaveGame(4));
    EXPECT_EQ(FileBytes(SaveFile(4)), old);
    std::filesystem::remove(TemporaryNameOf("saves/sav4.sav"));
    // The new file cannot take the old one's place.
    std::filesystem::create_directories("saves/sav7.sav/inside");
    EXPECT_FALSE(SaveGame(7));
    EXPECT_FALSE(std::filesystem::exists(TemporaryNameOf("saves/sav7.sav")));
    EXPECT_TRUE(std::filesystem::is_directory("saves/sav7.sav"));
    // Only slots 0 to 9 exist. Slots -1 and 10 are refused for saving and loading.
    EXPECT_FALSE(SaveGame(-1));
    EXPECT_FALSE(SaveGame(10));
    EXPECT_FALSE(LoadSavedGame(10));
    // Without a saves folder one is made.
    std::filesystem::remove_all("saves");
    EXPECT_TRUE(SaveGame(1));
    EXPECT_EQ(std::filesystem::file_size(SaveFile(1)), SavedGameFile::kSize);
}

TEST_F(SaveSlots, AMissingFileLoadsNothing)
{
    const Bytes state = GameImage();
    EXPECT_FALSE(LoadSavedGame(8));
    EXPECT_EQ(GameImage(), state);
}

TEST_F(SaveSlots, LongTimeTextsAreCutToTheLabel)
{
    ASSERT_TRUE(SaveGame(1));
    Bytes b = FileBytes(SaveFile(1));
    // The time text is filled with 259 characters and its last byte is made the terminator, so the
    // text fills the field. The label is cut to SLOT_LABEL_SIZE - 1 characters.
    std::memset(&b[0], 'x', 259);
    b[259] = 0;
    dir.Write(SaveFile(1).string(), b);
    ReadSaveSlotNames();
    EXPECT_EQ(SlotUsed[1], 1);
    EXPECT_EQ(std::strlen(SlotLabels[1]), (size_t)SLOT_LABEL_SIZE - 1);
}

TEST_F(SaveSlots, TeamsRoundTripOverwriteAndCarryNoCompetition)
{
    // A league match is in progress. The team file must still carry mode 0 and no match flag.
    Competition.gameMode = MODE_LEAGUE;
    Competition.matchInProgress = 1;
    std::strcpy(TeamStaging.name, "Saved XI");
    TeamStaging.squad = TeamSquads[0];
    // A speed of 9.5 stands out from the squad's other values, so it must come back in its own
    // place.
    TeamStaging.squad.players[3].attributes[ATTR_SPEED] = 9.5f;
    TeamStaging.kitChoice = 3;
    ASSERT_TRUE(SaveTeam(6));
    const Bytes b = FileBytes("saves/sav6.tem");
    const TeamFile& T = TeamFileLayout();
    ASSERT_EQ(b.size(), TeamFile::kSize);
    EXPECT_EQ(I32At(b, TeamFileOffset(&T.header.slot)), 6);
    EXPECT_EQ(b[TeamFileOffset(&T.header.matchInProgress)], 0) << "no match in a team file";
    EXPECT_EQ(I32At(b, TeamFileOffset(&T.header.gameMode)), 0) << "the mode is 0 whatever is running";
    EXPECT_EQ(std::string((const char*)&b[TeamFileOffset(&T.teamName)]), "Saved XI");
    EXPECT_FLOAT_EQ(F32At(b, TeamFileOffset(&T.squad.players[3].attributes[ATTR_SPEED])), 9.5f);
    EXPECT_EQ(I32At(b, TeamFileOffset(&T.kitChoice)), 3);

    ReadTeamSlotNames();
    EXPECT_EQ(SlotUsed[6], 1);
    // A team label is the team name followed by a space. A free team slot shows dashes without the
    // "--- " prefix that game slots have.
    EXPECT_EQ(std::string(SlotLabels[6]).rfind("Saved XI ", 0), 0u) << SlotLabels[6];
    EXPECT_EQ(SlotUsed[5], 0);
    EXPECT_STREQ(SlotLabels[5], "----------");

    // Saving into slot 6 again replaces the file without any question, and the label follows the
    // new name.
    std::strcpy(TeamStaging.name, "Second");
    ASSERT_TRUE(SaveTeam(6));
    ReadTeamSlotNames();
    EXPECT_EQ(std::string(SlotLabels[6]).rfind("Second ", 0), 0u) << "overwritten without asking";

    // The staging copy is cleared, so everything checked afterwards must come from the file.
    TeamStaging = TeamStagingCopy{};
    ASSERT_TRUE(LoadTeam(6));
    EXPECT_STREQ(TeamStaging.name, "Second");
    EXPECT_FLOAT_EQ(TeamStaging.squad.players[3].attributes[ATTR_SPEED], 9.5f);
    EXPECT_EQ(TeamStaging.kitChoice, 3);
}

TEST_F(SaveSlots, DamagedTeamFilesLoadNothing)
{
    std::strcpy(TeamStaging.name, "Keepers");
    TeamStaging.squad = TeamSquads[1];
    ASSERT_TRUE(SaveTeam(2));
    const Bytes good = FileBytes("saves/sav2.tem");
    const TeamStagingCopy before = TeamStaging;
    auto expectRefused = [&](const Bytes& bytes, const char* what) {
        dir.Write("saves/sav2.tem", bytes);
        EXPECT_FALSE(LoadTeam(2)) << what;
        // The whole staging copy is compared byte by byte, so a refused file must not change even
        // part of it.
        EXPECT_EQ(std::memcmp(&before, &TeamStaging, sizeof before), 0) << what;
        ReadTeamSlotNames();
        EXPECT_EQ(SlotUsed[2], 0) << what;
        EXPECT_EQ(SlotDamaged[2], 1) << what;
        EXPECT_STREQ(SlotLabels[2], "Damaged file, cannot be loaded") << what;
    };
    const TeamFile& T = TeamFileLayout();
    // The file is cut at the squad's offset (284), leaving only the header and the team name.
    expectRefused(Bytes(good.begin(), good.begin() + (ptrdiff_t)TeamFileOffset(&T.squad)), "header and name only");
    // The last four bytes, the kit choice, are dropped.
    expectRefused(Bytes(good.begin(), good.end() - 4), "no kit");
    Bytes longer = good;
    // The file is padded with zeros to 9000 bytes, far past kSize.
    longer.resize(9000);
    expectRefused(longer, "too long");
    Bytes bad = good;
    PutI32(bad, TeamFileOffset(&T.kitChoice), 64);
    expectRefused(bad, "kit 64");
    bad = good;
    PutI32(bad, TeamFileOffset(&T.squad.players[0].role), 4);
    expectRefused(bad, "role 4");
    bad = good;
    PutF32(bad, TeamFileOffset(&T.squad.players[0].attributes[ATTR_SPEED]), -1.f);
    expectRefused(bad, "negative speed");
    // Slots outside 0 to 9 are refused for teams as well.
    EXPECT_FALSE(LoadTeam(-1));
    EXPECT_FALSE(SaveTeam(10));
}

TEST(SavedFilesOfThisBuild, TheStoredCorpusFilesStillLoad)
{
    // The front end is reset before the stored files are read, so the values checked can only come
    // from those files.
    ResetFrontEndState();
    const Bytes game =
        FileBytes(std::filesystem::path(SOURCE_ROOT) / "fenwolt/tests/frontend/corpus_savegame/league_match.sav");
    StatePtr s = NewState();
    // The stored files must parse and apply with this build's reader. The values checked are ones
    // that the files hold.
    ASSERT_TRUE(ParseSavedGame(game.data(), game.size(), *s));
    ApplySavedGame(*s);
    EXPECT_EQ(Competition.gameMode, MODE_LEAGUE);
    EXPECT_EQ(Competition.leagueMatch, 4);
    EXPECT_EQ(MatchSetup.difficulty, 6);
    EXPECT_EQ(Minute, 12);
    EXPECT_STREQ(MatchPlayers[21].name, "N21");
    const Bytes team =
        FileBytes(std::filesystem::path(SOURCE_ROOT) / "fenwolt/tests/frontend/corpus_teamfile/team.tem");
    TeamFile t{};
    ASSERT_TRUE(ParseTeamFile(team.data(), team.size(), t));
    EXPECT_STREQ(t.teamName, "Corpus XI");
    EXPECT_EQ(t.kitChoice, 3);
}

class SavedGameScene : public FrontEndAppTest {};

TEST_F(SavedGameScene, ThePosesGoOnThisScenesInstancesWhateverIndicesTheFileNames)
{
    SetUpCupGame();
    for (int i = 0; i < PLAYER_COUNT; ++i) {
        // Each player gets a pose on instances 300 to 321: in use, animating, and placed and
        // turned by its index.
        ModelInstance& m = TheApp.InstanceTable[300 + i];
        m.InUse = 1;
        m.Position = D3DVECTOR{(float)i, 0.f, 2.f * (float)i};
        m.Rotation.y = 0.1f * (float)i;
        m.AnimationSlot = i % 12;
        m.Animating = 1;
        MatchPlayers[i].model = 300 + i;
    }
    TheApp.InstanceTable[400].InUse = 1;
    TheApp.InstanceTable[400].Position = D3DVECTOR{33.f, 0.11907f, 44.f};
    TheBall.model = 400;
    // The capture takes these poses, and the file is then changed to name instances 100 + i and
    // 150.
    Bytes b = Encode();
    // The file names other instances: those of another run's scene.
    for (int i = 0; i < PLAYER_COUNT; ++i) PutI32(b, At(&L.players[i].model), 100 + i);
    PutI32(b, At(&L.ball.model), 150);
    // The scene's own instances are moved to the origin, so only the load can put them back.
    for (int i = 0; i < PLAYER_COUNT; ++i) TheApp.InstanceTable[300 + i].Position = D3DVECTOR{0.f, 0.f, 0.f};
    TheApp.InstanceTable[400].Position = D3DVECTOR{0.f, 0.f, 0.f};

    StatePtr s = NewState();
    ASSERT_TRUE(ParseSavedGame(b.data(), b.size(), *s));
    ApplySavedGame(*s);
    for (int i = 0; i < PLAYER_COUNT; ++i) {
        const ModelInstance& m = TheApp.InstanceTable[300 + i];
        // Each player keeps the scene's instance 300 + i, and the index the file names is not
        // used. The pose from the file lands on that instance.
        EXPECT_EQ(MatchPlayers[i].model, 300 + i);
        EXPECT_FLOAT_EQ(m.Position.x, (float)i);
        EXPECT_FLOAT_EQ(m.Position.z, 2.f * (float)i);
        EXPECT_FLOAT_EQ(m.Rotation.y, 0.1f * (float)i);
        EXPECT_EQ(m.AnimationSlot, i % 12);
        EXPECT_EQ(m.Animating, 0) << "a loaded pose stands until the match moves it";
        // The instances that the file names are not marked in use.
        EXPECT_FALSE(TheApp.InstanceTable[100 + i].InUse);
    }
    EXPECT_EQ(TheBall.model, 400);
    // The ball's place comes back on the scene's instance 400, not on 150.
    EXPECT_FLOAT_EQ(TheApp.InstanceTable[400].Position.x, 33.f);
    EXPECT_FLOAT_EQ(TheApp.InstanceTable[400].Position.z, 44.f);
}

// A slot whose file is there but does not load (cut short, damaged) is shown as damaged, not as
// free, on every list of the slots. Pressed on a load screen it says why it does not load and
// loads nothing; a save goes into it as into any slot that holds a file, without asking, and then
// it shows what was saved.
class DamagedSlots : public FrontEndAppTest {
protected:
    // Slot i's button is sprite 230 + i, and its label is sprite 1524 + i.
    static constexpr unsigned kSlotButtons = 230, kSlotLabels = 1524;
    void SetUp() override
    {
        FrontEndAppTest::SetUp();
        // A fatal failure in the base set-up leaves no screen to test, so nothing more is done.
        if (HasFatalFailure()) return;
        std::filesystem::create_directories("saves");
        MakeDefaultSquads();
    }
    static void WriteFile(const std::filesystem::path& name, const Bytes& bytes)
    {
        // The temporary stream writes and closes before the statement ends, so the file is
        // complete before the screen reads it.
        std::ofstream(name, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    void ExpectNotLoadedBox(const char* what, const char* kept)
    {
        // The box must show the question, the fixed reason and what is kept. It is closed by a
        // button release at the centre of its OK sprite, and after that it must be gone.
        ASSERT_TRUE(ConfirmBoxShown());
        EXPECT_EQ(SpriteText(CONFIRM_QUESTION), what);
        EXPECT_EQ(SpriteText(CONFIRM_REASON), "Its file is damaged.");
        EXPECT_EQ(SpriteText(CONFIRM_KEPT), kept);
        const RECT& r = SpriteAt(CONFIRM_OK)->ScreenRect;
        Send(WM_LBUTTONUP, (int)(r.left + r.right) / 2, (int)(r.top + r.bottom) / 2);
        EXPECT_FALSE(ConfirmBoxShown());
    }
};

TEST_F(DamagedSlots, AGameSlotSaysItIsDamagedRefusesToLoadAndTakesASave)
{
    ASSERT_TRUE(SaveGame(4));
    // Slot 4's file is one byte short. Slot 6's file has the full size but holds only 0xEE, so it
    // is refused for its contents.
    Bytes cut = FileBytes(SaveFile(4));
    cut.pop_back();
    WriteFile(SaveFile(4), cut);
    WriteFile(SaveFile(6), Bytes(SavedGameFile::kSize, 0xEE));

    SetScreen(ScreenId::LoadGame);
    EXPECT_EQ(SpriteText(kSlotLabels + 4), "--- Damaged file, cannot be loaded");
    EXPECT_EQ(SpriteText(kSlotLabels + 6), "--- Damaged file, cannot be loaded");
    EXPECT_EQ(SpriteText(kSlotLabels + 5), "--- ----------") << "no file: free";
    ClickSprite(kSlotButtons + 4);
    // Pressing the damaged slot requests no load and leaves the load screen in place.
    EXPECT_EQ(LoadRequested, 0);
    EXPECT_EQ(CurrentScreenId, (int32_t)ScreenId::LoadGame);
    ExpectNotLoadedBox("The game was not loaded.", "A game saved into the slot replaces it.");
    ClickSprite(kSlotButtons + 5);
    EXPECT_FALSE(ConfirmBoxShown()) << "a free slot takes no press";
    EXPECT_EQ(CurrentScreenId, (int32_t)ScreenId::LoadGame);

    // Saving into damaged slot 4 from the system menu asks nothing. The label then starts with the
    // mode prefix, and the file is full-sized again.
    SetScreen(ScreenId::StartMenu);
    OpenPopupScreen(ScreenId::SystemMenu);
    EXPECT_EQ(SpriteText(SYSMENU_FIRST_LABEL + 4), "--- Damaged file, cannot be loaded");
    ClickSprite(SYSMENU_FIRST_SLOT + 4);
    EXPECT_FALSE(ConfirmBoxShown());
    EXPECT_EQ(SpriteText(SYSMENU_FIRST_LABEL + 4).rfind("EXH ", 0), 0u) << SpriteText(SYSMENU_FIRST_LABEL + 4);
    EXPECT_EQ(FileBytes(SaveFile(4)).size(), SavedGameFile::kSize);
    ClosePopupScreen();
}

TEST_F(DamagedSlots, ATeamSlotSaysItIsDamagedRefusesToLoadAndTakesASave)
{
    // A 100-byte file is far short of a team file, so slot 3 shows as damaged.
    WriteFile("saves/sav3.tem", Bytes(100, 'x'));
    SetScreen(ScreenId::LoadTeam);
    EXPECT_EQ(SpriteText(kSlotLabels + 3), "Damaged file, cannot be loaded");
    EXPECT_EQ(SpriteText(kSlotLabels + 2), "----------");
    ClickSprite(kSlotButtons + 3);
    EXPECT_EQ(CurrentScreenId, (int32_t)ScreenId::LoadTeam);
    ExpectNotLoadedBox("The team was not loaded.", "A team saved into the slot replaces it.");

    // A team is put in staging and saved into the damaged slot with no box shown. The slot then
    // loads.
    std::snprintf(TeamStaging.name, sizeof TeamStaging.name, "Mended");
    TeamStaging.squad = TeamSquads[0];
    SetScreen(ScreenId::SaveTeam);
    EXPECT_EQ(SpriteText(kSlotLabels + 3), "Damaged file, cannot be loaded");
    ClickSprite(kSlotButtons + 3);
    EXPECT_FALSE(ConfirmBoxShown());
    EXPECT_EQ(SpriteText(kSlotLabels + 3).rfind("Mended ", 0), 0u) << SpriteText(kSlotLabels + 3);
    ASSERT_TRUE(LoadTeam(3));
}

// Drawn: on every list of the ten slots (loading a game, saving and loading a team, and the
// system menu's save list) each "Slot %d" ends two spaces of its font before its label at least,
// so that a slot and what it holds never read as one line ("Slot 10 --- ----").
class SlotLists : public FrontEndAppTest {};

TEST_F(SlotLists, EverySlotEndsWellBeforeItsLabel)
{
    // Every list shares the label sprites 1524 + i. The slot texts start at 230 on the three
    // screens and at 1514 on the system menu.
    constexpr unsigned kLabels = 1524;
    const struct {
        const char* name;
        ScreenId screen;
        bool popUp;
        unsigned firstSlot;
    } lists[] = {{"load game", ScreenId::LoadGame, false, 230},
                 {"save team", ScreenId::SaveTeam, false, 230},
                 {"load team", ScreenId::LoadTeam, false, 230},
                 {"system menu", ScreenId::SystemMenu, true, 1514}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        SetScreen(ScreenId::StartMenu);
        if (l.popUp)
            OpenPopupScreen(l.screen);
        else
            SetScreen(l.screen);
        // "Slot 10" is the widest slot text, so the tenth row is where a run-on would first show.
        ASSERT_EQ(SpriteText(l.firstSlot + 9), "Slot 10");
        const RgbImage frame = DrawScreen();
        for (unsigned i = 0; i < 10; ++i)
            EXPECT_EQ(InkBeforeNextText(frame, l.firstSlot + i, (int)SpriteAt(kLabels + i)->X, 2, IsGreenInk), 0)
                << SpriteText(l.firstSlot + i) << " runs up to its label " << SpriteText(kLabels + i);
        if (l.popUp) ClosePopupScreen();
    }
}

// A label longer than its row (a time text that fills its whole field, with no terminator) is
// cut at the edge of the screen, on every list of the slots; the file still loads.
TEST_F(SlotLists, ALabelLongerThanItsRowEndsInsideTheScreen)
{
    constexpr unsigned kLabels = 1524;
    std::filesystem::create_directories("saves");
    MakeDefaultSquads();
    ASSERT_TRUE(SaveGame(2));
    Bytes game = FileBytes(SaveFile(2));
    // The whole time text of the game file is filled with 'x'. The team file's header has the same
    // layout, so the same size is used there.
    std::memset(&game[At(&L.header.timeText)], 'x', sizeof L.header.timeText);
    std::ofstream(SaveFile(2), std::ios::binary).write((const char*)game.data(), (std::streamsize)game.size());
    std::snprintf(TeamStaging.name, sizeof TeamStaging.name, "Larks");
    ASSERT_TRUE(SaveTeam(2));
    Bytes team = FileBytes("saves/sav2.tem");
    std::memset(&team[TeamFileOffset(&TeamFileLayout().header.timeText)], 'x', sizeof L.header.timeText);
    std::ofstream("saves/sav2.tem", std::ios::binary).write((const char*)team.data(), (std::streamsize)team.size());

    const struct {
        const char* name;
        ScreenId screen;
        bool popUp;
        const char* begins;
    } lists[] = {{"load game", ScreenId::LoadGame, false, "EXH xxxx"},
                 {"save team", ScreenId::SaveTeam, false, "Larks xxxx"},
                 {"load team", ScreenId::LoadTeam, false, "Larks xxxx"},
                 {"system menu", ScreenId::SystemMenu, true, "EXH xxxx"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        SetScreen(ScreenId::StartMenu);
        if (l.popUp)
            OpenPopupScreen(l.screen);
        else
            SetScreen(l.screen);
        EXPECT_EQ(SlotUsed[2], 1);
        DrawScreen();
        const std::string label = SpriteText(kLabels + 2);
        EXPECT_EQ(label.rfind(l.begins, 0), 0u) << label;
        // The label's right edge must not pass 800, the screen edge this test takes.
        EXPECT_LE(SpriteAt(kLabels + 2)->ScreenRect.right, 800) << label;
        // Written again after a save into another slot, it is cut alike.
        if (l.screen == ScreenId::SaveTeam) ClickSprite(230 + 7);
        if (l.popUp) ClickSprite(SYSMENU_FIRST_SLOT + 7);
        DrawScreen();
        EXPECT_EQ(SpriteText(kLabels + 2), label);
        EXPECT_LE(SpriteAt(kLabels + 2)->ScreenRect.right, 800) << label;
        if (l.popUp) ClosePopupScreen();
    }
    // A game file whose time text has no terminator still loads.
    EXPECT_TRUE(LoadSavedGame(2));
}
