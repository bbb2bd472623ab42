// What the computer opponent's own files share and nothing else includes: which of the 22 players
// are the computer's, the ball holder, which goal a side attacks, and the small orders every part
// of its turn gives. The opponent is in files by topic: Computer.cpp (the turn, defending and
// attacking by role, the zone tests), ComputerBallPlay.cpp (what the ball holder does: pass,
// cross, shot or dribble) and ComputerPositioning.cpp (where the others go and face, sidesteps,
// the offside line, headers, landing).
#pragma once

#include "fenwolt/Game/Match/Computer.h"
#include "fenwolt/Game/Match/MatchHelpers.h"
#include "fenwolt/Game/Match/Rules.h"

#include <cstdint>

namespace computer {

using namespace matchgeo;

constexpr int32_t FIRST_COMPUTER = SIDE_SIZE;
constexpr int32_t FIRST_OUTFIELD = SIDE_SIZE + 1;

// The computer attacks the low-x goal when it is the side that scores there.
inline bool AttacksLow() { return LowGoalScorerSide() == COMPUTER_SIDE; }
inline bool SideAttacksLow(int32_t side) { return LowGoalScorerSide() == side; }
inline bool SideAttacksHigh(int32_t side) { return GoalSideTable[1] == side; }

inline int32_t Holder() { return (BallHolder >= 1 && BallHolder <= PLAYER_COUNT) ? BallHolder - 1 : PLAYER_NONE; }

inline bool IsComputerPlayer(int32_t p) { return p >= FIRST_COMPUTER && p < PLAYER_COUNT; }

inline bool KeeperHoldsBall()
{
    const int32_t h = Holder();
    return IsPlayerIndex(h) && MatchPlayers[h].role == ROLE_KEEPER;
}

inline bool StandingStill(int32_t p) { return Vec3Equal(PlayerPosition(p), MatchPlayers[p].moveTarget); }

inline bool IsMoving(int32_t p) { return !Vec3EqualXZ(PlayerPosition(p), MatchPlayers[p].moveTarget); }

inline void SetTarget(int32_t p, float x, float z)
{
    MatchPlayer& m = MatchPlayers[p];
    m.moveTarget.x = x;
    m.moveTarget.z = z;
}

// The player stands where he is.
inline void StandStill(int32_t p)
{
    const D3DVECTOR pos = PlayerPosition(p);
    MatchPlayers[p].moveTarget = D3DVECTOR{pos.x, 0.f, pos.z};
}

inline float IndexOffset(int32_t p, float base, float perIndex) { return base - (float)(PLAYER_COUNT - p) * perIndex; }

}  // namespace computer
