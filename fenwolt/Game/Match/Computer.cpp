/*
 * Plans the computer side's whole turn. RunComputerTurn first fills the shared nearest-player and
 * ball-zone globals, resets the decision counter of every computer player but the holder, and then
 * chooses AIDefend or AIAttack from who holds the ball and whose restart is pending. It clamps all
 * targets at the end. Both planners give each player orders as AIPosition modes, sometimes two in
 * a row, and set AIOffset just before a mode that reads it. They then run the shared facing,
 * sidestep and header steps, and AIAttack lets the holder decide on his kick last. The zone tests
 * read the ball and player positions against the direction each side attacks.
 */
#include "fenwolt/Game/Match/Computer.h"

#include "fenwolt/Game/Engine/Instances.h"
#include "fenwolt/Game/Match/BallFlight.h"
#include "fenwolt/Game/Match/ComputerInternal.h"
#include "fenwolt/Game/Match/Hud.h"
#include "fenwolt/Game/Match/MatchScreen.h"
#include "fenwolt/Game/Match/Rules.h"
#include "fenwolt/Game/Match/TurnEngine.h"
#include "fenwolt/common/Utilities.h"

#include <algorithm>
#include <cmath>

using namespace matchgeo;
using namespace computer;

// Nearest-player results are refreshed at the start of every computer turn and read by the
// defending and attacking orders.
int32_t NearestToBall = 0;
int32_t NearestComputerToBall = AWAY_KEEPER;
int32_t NearestGoalSideComputer = PLAYER_NONE;
int32_t BallClass = 0;
// Set immediately before the AIPosition calls that read it; otherwise it keeps the last value set.
float AIOffset = 0.f;
PassCandidate PassCandidates[PASS_CANDIDATE_COUNT];
const float ShotTargets[SHOT_TARGET_COUNT] = {39.08f, 40.08f, 41.08f, 42.08f, 43.08f, 44.08f, 45.08f};

namespace {

// An outfield player within this distance of the ball counts as near it in DefendByRole.
constexpr float CHASE_DISTANCE = 5.0f;

// The rest of the computer's side leaves the area before its penalty is taken.
void KeepOutOfPenaltyArea(int32_t p)
{
    // Applies only during a foul stop restarted by the computer's side. PenaltyEnd picks which
    // area is cleared.
    if (MatchStopState != STOP_FOUL || RestartSide != COMPUTER_SIDE) return;
    MatchPlayer& m = MatchPlayers[p];
    // A target within 1 unit of the area line, or inside it, is moved 3 units outside. For
    // example, at the low end a target at PENALTY_AREA_LOW_X + 0.5 becomes PENALTY_AREA_LOW_X + 3.
    if (PenaltyEnd == PENALTY_LOW_END && m.moveTarget.x < PENALTY_AREA_LOW_X + 1.0f)
        m.moveTarget.x = PENALTY_AREA_LOW_X + 3.0f;
    else if (PenaltyEnd == PENALTY_HIGH_END && m.moveTarget.x >= PENALTY_AREA_HIGH_X - 1.0f)
        m.moveTarget.x = PENALTY_AREA_HIGH_X - 3.0f;
}

// Orders for one outfield player by his role while defending.
void DefendByRole(int32_t p, int32_t attackersSoFar, bool inOwnHalf, bool homeKeeperHolds, const D3DVECTOR& ball)
{
    // attackersSoFar counts the attackers up to and including p. The first attacker sees 1 and the
    // second 2, so in the other half the first chases (unless the home keeper holds) and the
    // second takes mode 8.
    const MatchPlayer& m = MatchPlayers[p];
    const bool nearBall = SpaceDistance(PlayerPosition(p), ball) <= CHASE_DISTANCE;
    switch (m.role) {
    case ROLE_DEF:
        if (!inOwnHalf) {
            AIPosition(p, 0);
        } else if (nearBall) {
            AIPosition(p, 1);
        } else if (IsBallInOwnBoxZone(COMPUTER_SIDE)) {
            // With the ball in its own box zone a defender gets two orders in a row: mode 4 or 3
            // by where the ball is, then mode 5.
            AIPosition(p, IsBallAheadOfPlayer(COMPUTER_SIDE, p) ? 4 : 3);
            AIPosition(p, 5);
        } else {
            AIPosition(p, IsBallAheadOfPlayer(COMPUTER_SIDE, p) ? 0 : 3);
        }
        break;
    case ROLE_MID:
        if (!inOwnHalf)
            AIPosition(p, 0);
        else if (nearBall && !homeKeeperHolds)
            AIPosition(p, 1);
        else if (m.wingFlag == 0)
            AIPosition(p, IsBallAheadOfPlayer(COMPUTER_SIDE, p) ? 6 : 7);
        else
            AIPosition(p, IsBallWideOnFlank(p) ? 1 : 7);
        break;
    case ROLE_ATT:
        // A tired attacker takes mode 20 whatever the ball does.
        if (!IsPlayerFresh(p))
            AIPosition(p, 20);
        else if (nearBall && !homeKeeperHolds)
            AIPosition(p, 1);
        else if (!inOwnHalf)
            AIPosition(p, attackersSoFar == 1 && !homeKeeperHolds ? 1 : attackersSoFar == 2 ? 8 : 0);
        else
            AIPosition(p, attackersSoFar >= 2 && IsBallInOwnBoxZone(COMPUTER_SIDE) ? 9 : 0);
        break;
    default: AIPosition(p, 0); break;
    }
}

void AttackCorner(int32_t p)
{
    const MatchPlayer& m = MatchPlayers[p];
    // Every player starts from corner mode 17. Only the four role, wing and flank combinations
    // below refine it, each with its own AIOffset.
    AIPosition(p, 17);
    const bool sameFlank = IsBallOnSameFlank(p);
    const bool wide = m.wingFlag == 1;
    if (m.role == ROLE_MID && wide && !sameFlank) {
        AIOffset = IndexOffset(p, 10.f, 0.25f);
        AIPosition(p, 14);
        AIOffset = -IndexOffset(p, 10.f, 0.25f);
        AIPosition(p, 13);
    } else if (m.role == ROLE_DEF && wide && sameFlank) {
        AIOffset = IndexOffset(p, 20.f, 0.25f);
        AIPosition(p, 14);
    } else if (m.role == ROLE_DEF && !wide && !sameFlank) {
        AIOffset = IndexOffset(p, 30.f, 0.25f);
        AIPosition(p, 14);
    } else if (m.role == ROLE_DEF && wide && !sameFlank) {
        AIOffset = IndexOffset(p, 15.f, 0.25f);
        AIPosition(p, 13);
    }
    // Refined corner targets can leave the pitch, so every corner target is clamped.
    ClampTargetToPitch(p);
}

void AttackOpenPlay(int32_t p, bool inOwnHalf, bool keeperHolds)
{
    const MatchPlayer& m = MatchPlayers[p];
    const bool fresh = IsPlayerFresh(p);
    const bool wide = m.wingFlag == 1;
    switch (m.role) {
    // The keeper keeps mode 0 while fresh or while the ball is in his half, and otherwise takes
    // mode 20.
    case ROLE_KEEPER: AIPosition(p, fresh || inOwnHalf ? 0 : 20); break;
    case ROLE_DEF:
        // Outfield players start from mode 10 and are refined by ball position; mode 20 is taken
        // by tired players in the cases below.
        AIPosition(p, 10);
        if (fresh || inOwnHalf) {
            if (inOwnHalf) {
                if (!keeperHolds) {
                    AIOffset = IndexOffset(p, 10.f, 0.25f);
                    AIPosition(p, 11);
                }
            } else if (wide) {
                AIOffset = IndexOffset(p, 15.f, 0.25f);
                AIPosition(p, 11);
            }
        } else {
            AIPosition(p, 20);
        }
        break;
    case ROLE_MID:
        AIPosition(p, 10);
        if (fresh || !wide || IsBallWideOnFlank(p)) {
            if (inOwnHalf) {
                // While the keeper holds, a midfielder in his own half stays on mode 10.
                if (keeperHolds) break;
                if (!wide) {
                    if (!fresh) {
                        AIPosition(p, 20);
                    } else {
                        AIOffset = 2.0f;
                        AIPosition(p, 11);
                    }
                } else {
                    AIOffset = IsBallOnSameFlank(p) ? -7.0f : -17.0f;
                    AIPosition(p, 11);
                }
            } else if (wide) {
                if (IsBallWideOnFlank(p)) {
                    AIOffset = 2.0f;
                    AIPosition(p, 11);
                } else if (IsBallInAttackBoxZone(COMPUTER_SIDE)) {
                    AIOffset = 2.0f;
                    AIPosition(p, 12);
                } else if (!IsBallOnSameFlank(p)) {
                    AIOffset = -5.0f;
                    AIPosition(p, 11);
                    AIPosition(p, 13);
                } else {
                    AIOffset = 1.0f;
                    AIPosition(p, 11);
                }
            } else if (!IsBallOnSameFlank(p)) {
                AIOffset = IndexOffset(p, 10.f, 0.25f);
                AIPosition(p, 14);
            }
        } else {
            AIPosition(p, 20);
        }
        break;
    case ROLE_ATT:
        AIPosition(p, 10);
        if (fresh || !inOwnHalf) {
            if (inOwnHalf) {
                if (!keeperHolds) {
                    AIOffset = -25.0f;
                    AIPosition(p, 11);
                }
            } else if (IsBallInAttackBoxZone(COMPUTER_SIDE)) {
                AIOffset = IsBallOnSameFlank(p) ? IndexOffset(p, 17.f, 0.25f) : IndexOffset(p, 21.f, 0.25f);
                AIPosition(p, 14);
            } else if (!IsBallOnSameFlank(p)) {
                AIOffset = -5.0f;
                AIPosition(p, 11);
            } else if (IsBallAheadOfPlayer(COMPUTER_SIDE, p)) {
                AIOffset = IndexOffset(p, 7.f, 0.25f);
                AIPosition(p, 14);
            }
        } else {
            AIPosition(p, 20);
        }
        break;
    default: AIPosition(p, 10); break;
    }
}
}  // namespace

// --- Zone tests ---------------------------------------------------------------------------------------
bool IsBallNearGoalLine(int32_t side)
{
    const float x = BallPosition().x;
    // True when the ball lies within the strip before the goal line the side attacks towards.
    return SideAttacksLow(side) ? x < 10.94f : x > 108.07f;
}

int32_t ShootingZone(int32_t player, int32_t side)
{
    // BALL_TARGET asks about the ball, a player index about that player, and anything else about
    // the centre point.
    const D3DVECTOR at = player == BALL_TARGET ? BallPosition()
        : IsPlayerIndex(player)                ? PlayerPosition(player)
                                               : D3DVECTOR{CENTRE_X, 0, CENTRE_Z};
    // Outside the z band every point is zone 0; nearer the attacked goal the zone rises to 3. For
    // example, a side attacking low with the point at x 20 gets zone 2.
    if (!(at.z >= 27.63f && at.z <= 55.18f)) return 0;
    if (SideAttacksLow(side)) {
        if (at.x < 15.06f) return 3;
        if (at.x < 25.06f) return 2;
        if (at.x < 35.06f) return 1;
        return 0;
    }
    if (at.x > 107.44f) return 3;
    if (at.x > 97.44f) return 2;
    if (at.x > 87.44f) return 1;
    return 0;
}

bool IsBallAheadOfPlayer(int32_t side, int32_t player)
{
    if (!IsPlayerIndex(player)) return false;
    // A ball at lower x than the player is ahead for a side attacking low; at equal or higher x it
    // is ahead for a side attacking high.
    if (BallPosition().x < PlayerPosition(player).x) return SideAttacksLow(side);
    return SideAttacksHigh(side);
}

bool IsBallInOwnBoxZone(int32_t side)
{
    const float x = BallPosition().x;
    // The ball is past a penalty-area line at the end the side does not attack towards.
    return (x < PENALTY_AREA_LOW_X && !SideAttacksLow(side)) || (x >= PENALTY_AREA_HIGH_X && !SideAttacksHigh(side));
}

bool IsBallInAttackBoxZone(int32_t side)
{
    const float x = BallPosition().x;
    return (x < PENALTY_AREA_LOW_X && SideAttacksLow(side)) || (x >= PENALTY_AREA_HIGH_X && SideAttacksHigh(side));
}

bool IsBallWideOnFlank(int32_t player)
{
    if (!IsPlayerIndex(player)) return false;
    const float bz = BallPosition().z, pz = PlayerPosition(player).z;
    // The ball is beyond the penalty area's z edge on the same half of the pitch, by z, as the
    // player.
    return (bz < PENALTY_AREA_LOW_Z && pz < CENTRE_Z) || (bz > PENALTY_AREA_HIGH_Z && pz > CENTRE_Z);
}

bool IsBallOnSameFlank(int32_t player)
{
    if (!IsPlayerIndex(player)) return false;
    const float bz = BallPosition().z, pz = PlayerPosition(player).z;
    // A ball exactly at CENTRE_Z counts with players above the centre; a player exactly at
    // CENTRE_Z is never on the ball's flank.
    return (bz >= CENTRE_Z && pz > CENTRE_Z) || (bz < CENTRE_Z && pz < CENTRE_Z);
}

bool IsPlayerFresh(int32_t player) { return IsPlayerIndex(player) && !IsTired(MatchPlayers[player]); }

bool IsOutOfPlay(int32_t player) { return IsPlayerIndex(player) && MatchPlayers[player].turnsDown > 0; }

// --- Turn -------------------------------------------------------------------------------------------------
void RunComputerTurn()
{
    const D3DVECTOR ball = BallPosition();
    NearestToBall = FindNearestPlayer(ball);
    NearestComputerToBall = FindNearestInRange(ball, FIRST_COMPUTER, PLAYER_COUNT);
    NearestGoalSideComputer = FindNearestNotAhead(ball, FIRST_COMPUTER, PLAYER_COUNT, COMPUTER_SIDE, 1.0f);
    // If the goal-side pick is the keeper while the ball is outside the z band, the search is
    // repeated from FIRST_OUTFIELD so that an outfield player is picked instead.
    if (NearestGoalSideComputer == AWAY_KEEPER && (ball.z < 27.94f || ball.z > 56.14f))
        NearestGoalSideComputer = FindNearestNotAhead(ball, FIRST_OUTFIELD, PLAYER_COUNT, COMPUTER_SIDE, 1.0f);

    // The ball is looked at, never refereed, from here: a goal is given by the match step.
    BallClass = ClassifyPosition(ball);
    // Both values are shared for the positioning modes to read.
    BallInBox = PenaltyAreaAt(ball);

    // The decision counter counts one holder's turns: whoever does not hold the ball starts
    // again from 0, so a new taker always waits his full number of turns.
    const int32_t holder = Holder();
    for (int32_t p = FIRST_COMPUTER; p < PLAYER_COUNT; ++p)
        if (p != holder) MatchPlayers[p].aiCounter = 0;

    if (holder == PLAYER_NONE) {
        // Every restart of the computer's own is attacked (and so taken), goal kicks included.
        if (RestartSide == COMPUTER_SIDE && IsRestartState(MatchStopState))
            AIAttack();
        else if (NearestToBall <= 12)
            AIDefend();
        else
            AIAttack();
    } else if (holder < SIDE_SIZE) {
        AIDefend();
    } else {
        AIAttack();
    }
    // Runs after either planner, so no order leaves a target unclamped.
    ClampComputerTargets();
}

void AIDefend()
{
    const D3DVECTOR ball = BallPosition();
    const bool inOwnHalf = IsBallInYourHalf(COMPUTER_SIDE);

    if (!IsOutOfPlay(AWAY_KEEPER)) {
        const int32_t k = AWAY_KEEPER;
        // The keeper chases the ball only while the stop state is before STOP_GOAL or the restart
        // belongs to side 1.
        const bool mayChase = MatchStopState < STOP_GOAL || RestartSide != 0;
        if (!inOwnHalf) {
            AIPosition(k, 0);
        } else if (NearestToBall == k || NearestComputerToBall == k) {
            AIPosition(k, mayChase ? 1 : 0);
        } else if (NearestGoalSideComputer == k) {
            if (mayChase) AIPosition(k, 1);
        } else if (BallInBox == BOX_LOW || BallInBox == BOX_HIGH) {
            // With the ball in a box, a keeper more than 7 units away takes mode 2, and a nearer
            // one mode 1.
            AIPosition(k, SpaceDistance(PlayerPosition(k), ball) > 7.0f ? 2 : 1);
        } else {
            AIPosition(k, ball.z > PENALTY_AREA_HIGH_Z || ball.z < PENALTY_AREA_LOW_Z ? 2 : 0);
        }
    }

    const bool homeKeeperHolds = BallHolder == HOME_KEEPER + 1;
    // The chaser is the goal-side pick when there is one, else the nearest computer player.
    const int32_t chaser = NearestGoalSideComputer != PLAYER_NONE ? NearestGoalSideComputer : NearestComputerToBall;
    int32_t attackers = 0;
    for (int32_t p = FIRST_OUTFIELD; p < PLAYER_COUNT; ++p) {
        const MatchPlayer& m = MatchPlayers[p];
        // Attackers are counted before out-of-play players are skipped, so a downed attacker still
        // moves the later ones down the order.
        if (m.role == ROLE_ATT) ++attackers;
        if (IsOutOfPlay(p)) continue;
        if (MatchStopState == STOP_GOAL_KICK) {
            AIPosition(p, 10);
        } else if (MatchStopState == STOP_OFFSIDE) {
            AIPosition(p, 0);
        } else if (MatchStopState == STOP_FOUL) {
            // A foul outside the shooting zone sends everyone to mode 0, with attackers in their
            // own half also taking mode 21. Inside the zone, players with roles from ROLE_DEF to
            // ROLE_ATT take mode 19.
            if (ShootingZone(BALL_TARGET, 0) == 0) {
                AIPosition(p, 0);
                if (m.role == ROLE_ATT && inOwnHalf) AIPosition(p, 21);
            } else if (m.role >= ROLE_DEF && m.role <= ROLE_ATT) {
                AIPosition(p, 19);
            }
        } else if (!homeKeeperHolds && p == chaser) {
            AIPosition(p, 1);
        } else {
            DefendByRole(p, attackers, inOwnHalf, homeKeeperHolds, ball);
        }
    }

    AIFaceUpfield();
    AISidestep();
    AIPrepareHeaders();
}

void AIAttack()
{
    const int32_t holder = Holder();
    // Only a computer player counts as the holder whose kick is decided at the end.
    const int32_t holderAtStart = IsComputerPlayer(holder) ? holder : PLAYER_NONE;
    const bool inOwnHalf = IsBallInYourHalf(COMPUTER_SIDE);
    const bool keeperHolds = KeeperHoldsBall();

    // One order per player, the first case that applies.
    for (int32_t p = FIRST_COMPUTER; p < PLAYER_COUNT; ++p) {
        if (IsOutOfPlay(p) || p == holder) continue;
        const MatchPlayer& m = MatchPlayers[p];
        // The nearest computer player chases a loose ball, except during a goal kick.
        if (holder == PLAYER_NONE && MatchStopState != STOP_GOAL_KICK && p == NearestComputerToBall) {
            AIPosition(p, 1);
        } else if (MatchStopState == STOP_CORNER) {
            AttackCorner(p);
        } else if (MatchStopState == STOP_THROW_IN) {
            AIPosition(p, 10);
            if (m.role == ROLE_MID && IsBallOnSameFlank(p)) {
                AIOffset = m.wingFlag == 1 ? -3.0f : 3.0f;
                AIPosition(p, 18);
            }
        } else if (MatchStopState == STOP_GOAL_KICK) {
            AIPosition(p, m.role == ROLE_KEEPER ? 1 : 0);
        } else if (MatchStopState == STOP_OFFSIDE || MatchStopState == STOP_FOUL) {
            AIPosition(p, m.role == ROLE_KEEPER ? 0 : 10);
            KeepOutOfPenaltyArea(p);
        } else {
            // During a pending kick-off the taker and his partner, both stored as index plus one,
            // get no new order here.
            if (KickOffPending && (p == BallHolder - 1 || p == KickOffPartner - 1)) continue;
            AttackOpenPlay(p, inOwnHalf, keeperHolds);
        }
    }

    AIStayOnside();
    AIFaceUpfield();
    AISidestep();
    // The holder decides on his pass or shot only if he still holds the ball after the team's
    // orders have run.
    if (holderAtStart != PLAYER_NONE && Holder() == holderAtStart) AIBallHolderDecision(holderAtStart);
    AIPrepareHeaders();
}
