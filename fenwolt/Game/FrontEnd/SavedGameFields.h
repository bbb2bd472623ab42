// The fields of a saved game and of a team file, each named once, in the order of the file, with
// the range its reader takes: VisitSavedGame and VisitTeamFile walk a visitor over them. The
// writer and the reader below are two such visitors, so a field added here is written and read
// (and checked) alike; a third, StoredBytes, counts them, and the files' sizes are its count
// (SaveFormat.h). The ball's kick (VisitBallPath, VisitBallBend) is also what the ball-state
// network message carries; the message walks those same pieces.
//
// A visitor has, for a field `f` of the kind it names:
//   I32(f)  I32In(f, lowest, highest)  I32OneOf(f, {values})  U8(f)  Flag(f) (0 or 1)
//   F32(f) (finite)  F32In(f, lowest, highest)  Vec(f)  Bytes(p, n) (stored as they stand)
//   Text(p, size, maxLength) (a zero-terminated text in a field of `size` bytes)
//   Padding(n) (zeros written, anything read)
//   Check(condition) (a rule between fields read so far: false refuses the file)
// The squads are RecordBytes.h's VisitSquad, in the same terms. The walks take the record const
// or not, so a writer is given const records and a reader writable ones.
#pragma once

#include "fenwolt/Game/ByteStream.h"
#include "fenwolt/Game/Engine/EngineTables.h"
#include "fenwolt/Game/Engine/VertexAnimation.h"
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/League.h"
#include "fenwolt/Game/Match/Hud.h"
#include "fenwolt/Game/Match/MatchRecords.h"
#include "fenwolt/Game/Match/Rules.h"
#include "fenwolt/Game/RecordBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

constexpr int32_t SAVE_SLOT_COUNT = 10;
// What the reserved words at the end of a saved game keep: word 0 the difficulty + 1 and
// word 1 the current manager + 1 (0 = not kept, as in a file whose reserved words are all zero).
constexpr int32_t RESERVED_DIFFICULTY = 0;
constexpr int32_t RESERVED_MANAGER = 1;
// The characters of a squad player's name that the files keep: as many as the pitch's name field
// (char[15]) holds.
constexpr size_t STORED_NAME_LENGTH = sizeof(MatchPlayer::name) - 1;

namespace saved_fields {
// The widest values a saved game's counters may hold.
constexpr int32_t kMaxGoals = 999;
constexpr int32_t kMaxMinute = 200;
constexpr int32_t kMaxTurns = 100000;
constexpr int32_t kMaxPoints = 1000000;
constexpr int32_t kMaxLeagueCount = 10000;
}  // namespace saved_fields

template <class V, class Header>
constexpr void VisitSaveHeader(V& v, Header& h)
{
    v.Text(h.timeText, sizeof h.timeText, sizeof h.timeText - 1);
    v.I32In(h.slot, 0, SAVE_SLOT_COUNT - 1);
    v.Flag(h.matchInProgress);
    v.Padding(3);
    v.I32In(h.gameMode, MODE_EXHIBITION, MODE_LEAGUE);
}

template <class V, class Player>
constexpr void VisitMatchPlayer(V& v, Player& p)
{
    v.I32In(p.model, 0, INSTANCE_COUNT - 1);
    v.I32In(p.numberMarkerModel, 0, INSTANCE_NONE);
    v.I32In(p.numberTexture, 0, SQUAD_SIZE - 1);
    v.Vec(p.moveTarget);
    v.F32(p.heading);
    v.Vec(p.facePoint);
    v.F32(p.spare);
    v.F32(p.bodySize);
    v.F32(p.headHeight);
    for (auto& a : p.attributes) v.F32In(a, 0.f, 100.f);
    v.F32(p.energy);
    v.I32In(p.action, 0, ANIM_TURN);
    v.I32In(p.stance, 0, 2);
    v.I32(p.turnsDown);
    v.I32(p.contacts);
    v.I32(p.moveCounterA);
    v.I32(p.moveCounterB);
    v.I32(p.aiCounter);
    v.I32In(p.role, ROLE_KEEPER, ROLE_ATT);
    v.I32In(p.wingFlag, 0, 1);
    v.I32OneOf(p.wingSide, {0, 2, 3});
    v.F32(p.formationX);
    v.F32(p.formationZ);
    v.Flag(p.offside);
    v.Text(p.name, sizeof p.name, sizeof p.name - 1);
    v.I32In(p.squadSlot, 0, SQUAD_SIZE - 1);
    v.Bytes(p.reserved0, sizeof p.reserved0);
    v.U8(p.sceneFlag);
    v.Bytes(p.reserved1, sizeof p.reserved1);
    v.F32(p.energyCeiling);
    v.Bytes(p.reserved2, sizeof p.reserved2);
}

// The course of a kick: its bends, where it lands, where it started and where it meets the ground.
template <class V, class Ball>
constexpr void VisitBallPath(V& v, Ball& b)
{
    v.F32(b.bendX);
    v.F32(b.loft);
    v.F32(b.bendZ);
    v.Vec(b.destination);
    v.Vec(b.kickStart);
    v.Vec(b.groundPoint);
}

// The mouse positions a bend is measured from and to.
template <class V, class Ball>
constexpr void VisitBallBend(V& v, Ball& b)
{
    v.I32(b.bendRefMouseX);
    v.I32(b.bendRefMouseY);
    v.I32(b.bendMouseX);
    v.I32(b.bendMouseY);
}

template <class V, class Ball>
constexpr void VisitMatchBall(V& v, Ball& b)
{
    v.I32In(b.model, 0, INSTANCE_COUNT - 1);
    v.I32In(b.markerModel, 0, INSTANCE_COUNT - 1);
    v.Vec(b.aimPoint);
    VisitBallPath(v, b);
    v.F32(b.rotation);
    v.F32(b.radius);
    VisitBallBend(v, b);
}

template <class V, class Snapshot>
constexpr void VisitSnapshot(V& v, Snapshot& s)
{
    v.Vec(s.position);
    v.F32(s.rotationY);
    v.Padding(4);
    v.I32In(s.animationSlot, 0, ANIMATION_SLOT_COUNT - 1);
    for (auto& f : s.currentFrame) v.I32In(f, 0, MAX_ANIMATION_FRAMES - 1);
    for (auto& f : s.nextFrame) v.I32In(f, 0, MAX_ANIMATION_FRAMES - 1);
    for (auto& f : s.blend) v.F32(f);
    for (auto& f : s.timeInFrame) v.F32(f);
    v.Padding(4);
}

template <class V, class Table>
constexpr void VisitLeague(V& v, Table& league)
{
    using saved_fields::kMaxLeagueCount;
    for (auto& row : league.rows) {
        v.I32In(row.position, 0, LEAGUE_TEAMS - 1);
        v.I32In(row.played, 0, kMaxLeagueCount);
        v.I32In(row.won, 0, kMaxLeagueCount);
        v.I32In(row.drawn, 0, kMaxLeagueCount);
        v.I32In(row.lost, 0, kMaxLeagueCount);
        v.I32In(row.goalsFor, 0, kMaxLeagueCount * 100);
        v.I32In(row.goalsAgainst, 0, kMaxLeagueCount * 100);
        v.I32In(row.points, 0, kMaxLeagueCount * 3);
        v.I32In(row.goalDifference, -kMaxLeagueCount * 100, kMaxLeagueCount * 100);
        v.Text(row.name, sizeof row.name, sizeof row.name - 1);
    }
}

// Every field of a saved game, block after block.
template <class V, class State>
constexpr void VisitSavedGame(V& v, State& s)
{
    using namespace saved_fields;
    VisitSaveHeader(v, s.header);
    v.Vec(s.cameraTarget);
    v.Vec(s.cameraEye);
    for (auto& f : s.goals) v.I32In(f, 0, kMaxGoals);
    v.I32In(s.lastScoringSide, 0, 1);
    v.I32(s.goalSideTable[0]);
    v.I32In(s.goalSideTable[1], 0, 1);
    v.I32In(s.goalSideTable[2], 0, 1);
    v.I32OneOf(s.ballInBox, {BOX_NONE, BOX_LOW, BOX_HIGH});
    for (auto& p : s.players) VisitMatchPlayer(v, p);
    for (auto& f : s.formationX) v.F32(f);
    for (auto& f : s.formationZ) v.F32(f);
    for (auto& f : s.formationRole) v.I32In(f, ROLE_KEEPER, ROLE_ATT);
    for (auto& f : s.formationWing) v.I32In(f, 0, 1);
    v.I32In(s.selectedPlayer, 0, PLAYER_COUNT - 1);
    v.I32In(s.lastSelectedHome, 0, PLAYER_COUNT - 1);
    v.I32In(s.lastSelectedAway, 0, PLAYER_COUNT - 1);
    v.Flag(s.ordersFlag);
    v.Flag(s.showBallMarker);
    for (auto& f : s.tickerInUse) v.Flag(f);
    for (auto& f : s.tickerX) v.F32(f);
    VisitMatchBall(v, s.ball);
    v.I32In(s.ballHolder, 0, PLAYER_COUNT);
    v.I32In(s.lastHolder, 0, PLAYER_COUNT);
    v.I32In(s.lastTouchSide, 0, 2);
    v.Flag(s.kickOffPending);
    v.I32In(s.kickOffPartner, 0, PLAYER_COUNT);
    v.I32In(s.ballFlightWord[0], -1, 5);
    v.I32In(s.ballFlightWord[1], 0, 1);
    v.Vec(s.wantedTarget);
    v.Vec(s.wantedEye);
    v.Vec(s.pickedPoint);
    v.I32In(s.turnPhase, PHASE_HOME_PLANS, PHASE_AWAY_MOVES);
    v.F32(s.phaseTimer);
    for (auto& f : s.phaseDuration) v.F32(f);
    v.I32OneOf(s.kickOffPhase, {PHASE_HOME_PLANS, PHASE_AWAY_PLANS});
    v.I32In(s.minute, 0, kMaxMinute);
    v.I32In(s.second, 0, 59);
    v.I32In(s.half, 1, 3);
    v.I32In(s.firstKickOffSide, 0, 1);
    for (auto& f : s.eventFlags) v.Flag(f);
    v.I32In(s.matchStopState, STOP_IN_PLAY, STOP_FOUL);
    v.I32OneOf(s.penaltyEnd, {0, PENALTY_LOW_END, PENALTY_HIGH_END});
    v.I32In(s.restartSide, 0, 1);
    v.I32In(s.setPieceTaker, 0, PLAYER_COUNT);
    v.Flag(s.takerHasBall);
    v.Flag(s.deadBallKickPending);
    v.Flag(s.throwInPending);
    v.Vec(s.restartSpot);
    v.I32In(s.restrictedFirst, 0, PLAYER_COUNT);
    v.I32In(s.restrictedEnd, 0, PLAYER_COUNT);
    v.Check(s.restrictedFirst <= s.restrictedEnd);
    v.F32(s.keepAwayDistance);
    v.Flag(s.restartPending);
    v.Flag(s.infoPanelShown);
    v.F32(s.hudPanelX);
    v.F32(s.hudPanelY);
    for (auto& snap : s.instances) VisitSnapshot(v, snap);
    v.I32In(s.gameMode, MODE_EXHIBITION, MODE_LEAGUE);
    for (auto& name : s.teamNames) v.Text(name, sizeof name, sizeof name - 1);
    for (auto& squad : s.squads) VisitSquad(v, squad, STORED_NAME_LENGTH);
    for (auto& f : s.kitChoice) v.I32In(f, 0, KIT_TABLE_SIZE - 1);
    v.I32In(s.stoppageTurns, 0, kMaxTurns);
    v.I32In(s.cupRound, 0, 4);
    for (auto& f : s.pointsToSpend) v.I32In(f, -kMaxPoints, kMaxPoints);
    v.I32In(s.leagueMatch, 0, LEAGUE_MATCHES);
    VisitLeague(v, s.league);
    v.I32In(s.managers, 1, 2);
    for (auto& f : s.substitutionsMade) v.I32In(f, 0, MAX_SUBSTITUTIONS);
    for (auto& side : s.benchSlotUsed)
        for (auto& f : side) v.I32In(f, 0, MAX_SUBSTITUTIONS);
    for (auto& f : s.injuryCount) v.I32In(f, 0, MAX_INJURIES);
    v.I32(s.reservedWord);
    v.Flag(s.kickFlag);
    v.I32In(s.lastKicker, 0, PLAYER_COUNT);
    for (auto& f : s.distanceOrder) v.I32In(f, 0, PLAYER_COUNT);
    v.I32In(s.selectionCycleIndex, 0, SIDE_SIZE - 1);
    v.I32In(s.minutesPerHalf, MINUTES_PER_HALF_MIN, MINUTES_PER_HALF_MAX);
    v.Flag(s.abilitySwapLocked);
    v.I32In(s.reserved[RESERVED_DIFFICULTY], 0, DIFFICULTY_MAX + 1);
    v.I32In(s.reserved[RESERVED_MANAGER], 0, 2);
    for (int32_t word = RESERVED_MANAGER + 1; word < (int32_t)std::size(s.reserved); ++word) v.I32(s.reserved[word]);
}

template <class V, class Team>
constexpr void VisitTeamFile(V& v, Team& team)
{
    VisitSaveHeader(v, team.header);
    v.Text(team.teamName, sizeof team.teamName, sizeof team.teamName - 1);
    VisitSquad(v, team.squad, STORED_NAME_LENGTH);
    v.I32In(team.kitChoice, 0, KIT_TABLE_SIZE - 1);
}

// Counts the bytes of the fields a walk names: a file's size is the count of its walk.
class StoredBytes {
public:
    constexpr size_t Size() const { return size_; }
    constexpr void I32(const int32_t&) { size_ += 4; }
    constexpr void I32In(const int32_t&, int32_t, int32_t) { size_ += 4; }
    constexpr void I32OneOf(const int32_t&, std::initializer_list<int32_t>) { size_ += 4; }
    constexpr void U8(const uint8_t&) { size_ += 1; }
    constexpr void Flag(const uint8_t&) { size_ += 1; }
    constexpr void F32(const float&) { size_ += 4; }
    constexpr void F32In(const float&, float, float) { size_ += 4; }
    constexpr void Vec(const D3DVECTOR&) { size_ += 12; }
    constexpr void Bytes(const void*, size_t n) { size_ += n; }
    constexpr void Text(const char*, size_t size, size_t) { size_ += size; }
    constexpr void Padding(size_t n) { size_ += n; }
    constexpr void Check(bool) {}

private:
    size_t size_ = 0;
};

// Writes the fields a walk names, in its order. A text goes out as its bytes stand, what follows
// the terminator included, so that a file read and written again keeps every byte.
class FieldWriter {
public:
    explicit FieldWriter(ByteWriter& w) : w_(w) {}
    void I32(int32_t v) { w_.I32(v); }
    void I32In(int32_t v, int32_t, int32_t) { w_.I32(v); }
    void I32OneOf(int32_t v, std::initializer_list<int32_t>) { w_.I32(v); }
    void U8(uint8_t v) { w_.U8(v); }
    void Flag(uint8_t v) { w_.U8(v); }
    void F32(float v) { w_.F32(v); }
    void F32In(float v, float, float) { w_.F32(v); }
    void Vec(const D3DVECTOR& v) { w_.Vec(v); }
    void Bytes(const void* data, size_t n) { w_.Bytes(data, n); }
    void Text(const char* text, size_t size, size_t) { w_.Bytes(text, size); }
    void Padding(size_t n) { w_.Zeros(n); }
    void Check(bool) {}

private:
    ByteWriter& w_;
};

// Reads the fields a walk names, checking each against its range; the first field that fails
// fails the reader, and every later field reads as zeros.
class FieldReader {
public:
    explicit FieldReader(ByteReader& r) : r_(r) {}
    void I32(int32_t& v) { v = r_.I32(); }
    void I32In(int32_t& v, int32_t lowest, int32_t highest) { v = r_.I32In(lowest, highest); }
    void I32OneOf(int32_t& v, std::initializer_list<int32_t> values)
    {
        v = r_.I32();
        if (std::find(values.begin(), values.end(), v) == values.end()) r_.Fail();
    }
    void U8(uint8_t& v) { v = r_.U8(); }
    void Flag(uint8_t& v) { v = r_.Flag(); }
    void F32(float& v) { v = r_.F32(); }
    void F32In(float& v, float lowest, float highest) { v = r_.F32In(lowest, highest); }
    void Vec(D3DVECTOR& v) { v = r_.Vec(); }
    void Bytes(void* out, size_t n) { r_.Bytes(out, n); }
    void Text(char* out, size_t size, size_t maxLength) { r_.Text(out, size, maxLength); }
    void Padding(size_t n) { r_.Skip(n); }
    void Check(bool holds)
    {
        if (!holds) r_.Fail();
    }

private:
    ByteReader& r_;
};
