/*
 * Decides and carries out what a computer-side player holding the ball does on each call: take a
 * restart, pass, cross, shoot or carry the ball on. AIBallHolderDecision chooses from the stoppage
 * state, the player's role, the shooting zone and the distance to the nearest opponent ahead. To
 * carry the ball it sets AIOffset just before each AIPosition call. Passes go through
 * AICleverPass, which ranks team-mates in PassCandidates and tests paths with IsPassBlocked, and
 * end in AIPass; shots use AIShoot. Both fill TheBall's aim, loft and bend, call ExecuteKick and
 * mark the ball in flight.
 */
#include "fenwolt/Game/Match/Computer.h"

#include "fenwolt/Game/Engine/Instances.h"
#include "fenwolt/Game/Match/BallFlight.h"
#include "fenwolt/Game/Match/ComputerInternal.h"
#include "fenwolt/Game/Match/Hud.h"
#include "fenwolt/Game/Match/MatchScreen.h"
#include "fenwolt/Game/Match/Rules.h"
#include "fenwolt/Game/Match/TurnEngine.h"
#include "fenwolt/common/SharedRandom.h"
#include "fenwolt/common/Utilities.h"

#include <algorithm>
#include <cmath>

using namespace matchgeo;
using namespace computer;

namespace {

// A pass candidate loses 5 points for each opponent within NEAR_OPPONENT and 2 for each within
// MARKING_OPPONENT; a near opponent falls inside both radii, so he costs 7.
constexpr float NEAR_OPPONENT = 5.0f, MARKING_OPPONENT = 10.0f;
// The passer gets this distance in both rankings, so he sinks to the bottom of each sort.
constexpr float PASSER_DISTANCE = 9999.0f;
constexpr float SHOT_AIM_LOW_X = 3.7f, SHOT_AIM_HIGH_X = 115.57f;
// A corner cross aims at the ball's own end in x and at the far side in z: a ball at z >= CENTRE_Z
// aims at the low z, and the other way round.
constexpr float CORNER_AIM_LOW_X = 17.5f, CORNER_AIM_HIGH_X = 101.55f;
constexpr float CORNER_AIM_LOW_Z = 22.08f, CORNER_AIM_HIGH_Z = 62.08f;
// Shorter than this, a pass would leave the ball where it lies.
constexpr float MIN_PASS_LENGTH = 0.5f;

// Points are added by rank after each distance sort, nearest first; the passer, at
// PASSER_DISTANCE, takes the bottom entries.
const int32_t kGoalRankPoints[PASS_CANDIDATE_COUNT] = {25, 15, 10, 8, 7, 6, 5, 4, 3, 2, 0};
const int32_t kPasserRankPoints[PASS_CANDIDATE_COUNT] = {10, 7, 5, 4, 3, 2, 1, 1, 1, 0, 0};

// Another computer player to give the ball to: the most advanced one, or the nearest to the
// ball when that finds nobody else.
int32_t ForwardTarget(int32_t h, const D3DVECTOR& ball)
{
    // The search may return the holder or a player off the computer side; player 20 is then used,
    // and if that is h himself, the nearest computer player other than h.
    int32_t t = FindMostAdvanced(ball, FIRST_COMPUTER, PLAYER_COUNT, COMPUTER_SIDE, h);
    if (!IsComputerPlayer(t) || t == h) t = 20;
    if (t == h) t = FindNearestInRangeExcept(ball, FIRST_COMPUTER, PLAYER_COUNT, h);
    return t;
}

// Only pairs where the right element is strictly before the left one swap, so equal keys keep
// their order. A later sort therefore leaves ties in the order of the one before.
// PASS_CANDIDATE_COUNT - 1 passes always finish the sort.
void BubbleSort(PassCandidate (&c)[PASS_CANDIDATE_COUNT], bool (*before)(const PassCandidate&, const PassCandidate&))
{
    for (int pass = 0; pass < PASS_CANDIDATE_COUNT - 1; ++pass)
        for (int i = 0; i + 1 < PASS_CANDIDATE_COUNT; ++i)
            if (before(c[i + 1], c[i])) std::swap(c[i], c[i + 1]);
}

// Shot odds outside the zone nearest the goal: one in n by role (0: never).
int32_t ShotOddsFor(int32_t role, int32_t zone)
{
    // Any role other than the three named, the keeper included, gets 0 and never takes a chance
    // shot. Example: a midfielder in zone 1 gets 7 and shoots when RandomBelow(7) returns 0.
    if (zone == 2) return role == ROLE_ATT ? 2 : role == ROLE_MID ? 3 : role == ROLE_DEF ? 5 : 0;
    if (zone == 1) return role == ROLE_ATT ? 3 : role == ROLE_MID ? 7 : role == ROLE_DEF ? 11 : 0;
    return 0;
}

}  // namespace

// --- The ball holder ------------------------------------------------------------------------------
void AIBallHolderDecision(int32_t h)
{
    // BallHolder is one-based, so h holds the ball when it equals h + 1. Nothing happens while a
    // kick-off is pending.
    if (!IsComputerPlayer(h) || IsOutOfPlay(h) || BallHolder != h + 1 || KickOffPending) return;
    MatchPlayer& m = MatchPlayers[h];
    // aiCounter counts calls while the holder waits. Each restart is taken when the counter passes
    // its threshold, and the counter is reset to 0 then.
    int32_t& counter = m.aiCounter;
    const D3DVECTOR ball = BallPosition();

    switch (MatchStopState) {
    case STOP_CORNER:
        // The cross goes on the fourth call; with kind 3 the aim is a fixed spot in the box, not
        // player 20's position.
        if (++counter > 3) {
            counter = 0;
            AIPass(h, 20, 3);
        }
        return;
    case STOP_GOAL_KICK:
    case STOP_OFFSIDE:
        // Goal kicks and offside free kicks go on the fourth call, as a lead pass up the pitch.
        if (++counter > 3) {
            counter = 0;
            AIPass(h, ForwardTarget(h, ball), 1);
        }
        return;
    case STOP_FOUL:
        // Free kicks wait for the sixth call. From zone 0, which has no shooting chance, the kick
        // is passed.
        if (++counter > 5) {
            // A penalty waits until the area is clear of the taker's team-mates, who are sent out.
            if (PenaltyEnd > 0 && PenaltyAreaCrowded()) return;
            counter = 0;
            if (ShootingZone(BALL_TARGET, COMPUTER_SIDE) == 0)
                AIPass(h, ForwardTarget(h, ball), 1);
            else
                AIShoot(h);
        }
        return;
    case STOP_THROW_IN:
        // On calls one and two the taker is only turned, by the half of the pitch he stands in,
        // and his number marker is set. The third call throws to the nearest team-mate.
        if (++counter < 3) {
            if (ModelInstance* model = PlayerModel(h)) {
                model->Rotation.y = PlayerPosition(h).z <= CENTRE_Z ? PI : 0.f;
                model->MatrixValid = 0;
            }
            PlaceNumberMarker(h, true);
        } else {
            counter = 0;
            AIPass(h, FindNearestInRangeExcept(ball, FIRST_COMPUTER, PLAYER_COUNT, h), 1);
            m.action = ANIM_THROW_IN;
        }
        return;
    default: break;
    }

    // A keeper in play distributes on the third call. Before that he drops through to the shooting
    // and passing tests below.
    if (m.role == ROLE_KEEPER && MatchStopState == STOP_IN_PLAY) {
        if (++counter > 2) {
            counter = 0;
            AIPass(h, ForwardTarget(h, ball), 1);
            return;
        }
    }

    // Zone 3 always shoots. Zones 1 and 2 shoot by chance before any pass or dribble is tried.
    const int32_t zone = ShootingZone(BALL_TARGET, COMPUTER_SIDE);
    if (zone == 3) {
        AIShoot(h);
        return;
    }
    const int32_t odds = ShotOddsFor(m.role, zone);
    if (odds > 0 && RandomBelow(odds) == 0) {
        AIShoot(h);
        return;
    }

    // Near the goal line the ball goes to the most advanced team-mate. It is lofted beyond him
    // (kind 2) when he stands in zone 2 or 3, and is a lead pass otherwise.
    if (IsBallNearGoalLine(COMPUTER_SIDE)) {
        int32_t t = FindMostAdvanced(ball, FIRST_COMPUTER, PLAYER_COUNT, COMPUTER_SIDE, h);
        if (t == h || t >= PLAYER_NONE || t < 0) t = FindNearestInRangeExcept(ball, FIRST_COMPUTER, PLAYER_COUNT, h);
        AIPass(h, t, ShootingZone(t, COMPUTER_SIDE) >= 2 ? 2 : 1);
        return;
    }

    float d = NO_DISTANCE;
    // d is filled by the search. opponent may not be a player index, which the check further down
    // allows for.
    const int32_t opponent = FindNearestAhead(ball, 0, SIDE_SIZE, COMPUTER_SIDE, 0.0f, true, &d);
    // A defender in his own half passes when an opponent ahead is within 15 units, and otherwise
    // steps 10 units forward with the ball.
    if (m.role == ROLE_DEF && IsBallInYourHalf(COMPUTER_SIDE)) {
        if (d <= 15.0f) {
            AICleverPass(h);
        } else {
            AIOffset = 10.0f;
            AIPosition(h, 15);
        }
    } else if (d > 15.0f) {
        // With space ahead he carries the ball forward with mode 15. Mode 16 then shifts the
        // target 5 units across, by wingFlag and whether the ball is wide on his flank. Example:
        // AIOffset -5 with the ball at z >= CENTRE_Z adds 5 to the target z.
        AIOffset = m.role == ROLE_ATT ? 10.0f : 7.0f;
        AIPosition(h, 15);
        if (m.wingFlag == 1 && !IsBallWideOnFlank(h)) {
            AIOffset = -5.0f;
            AIPosition(h, 16);
        } else if (m.wingFlag == 0 && IsBallWideOnFlank(h)) {
            AIOffset = 5.0f;
            AIPosition(h, 16);
        }
    } else if (d >= 7.0f) {
        // Pressed from 7 to 15 units away, he dribbles forward and sidesteps 5 units for three
        // calls. The side is set by his z against the opponent's, or the ball's when no opponent
        // was found. The fourth call passes from zone 0 and shoots otherwise.
        if (++counter < 4) {
            AIOffset = 10.0f;
            AIPosition(h, 15);
            const float opponentZ = IsPlayerIndex(opponent) ? PlayerPosition(opponent).z : ball.z;
            AIOffset = PlayerPosition(h).z <= opponentZ ? 5.0f : -5.0f;
            AIPosition(h, 16);
        } else {
            counter = 0;
            if (zone == 0)
                AICleverPass(h);
            else
                AIShoot(h);
        }
    } else if (zone < 2) {
        // Closer than 7 units, zones 0 and 1 pass and zone 2 shoots.
        AICleverPass(h);
    } else {
        AIShoot(h);
    }
}

// Each computer player is scored as a receiver: points for rank by distance to the attacked goal
// and to the passer, less penalties. A player behind the ball loses 5, an offside one loses 10,
// and nearby opponents cost too. Example: nearest to goal (25), third nearest the passer (5),
// behind the ball (-5), one opponent within 5 units (-7) gives 18. The leaders are then tried in
// score order for a clear path.
void AICleverPass(int32_t passer)
{
    if (!IsComputerPlayer(passer)) return;
    const D3DVECTOR ball = BallPosition();
    const bool low = AttacksLow();
    const D3DVECTOR goal{low ? GOAL_LINE_LOW_X : GOAL_LINE_HIGH_X, 0.f, CENTRE_Z};
    const D3DVECTOR from = PlayerPosition(passer);

    for (int32_t i = 0; i < PASS_CANDIDATE_COUNT; ++i) {
        PassCandidate& c = PassCandidates[i];
        const int32_t p = FIRST_COMPUTER + i;
        const D3DVECTOR at = PlayerPosition(p);
        c.player = p;
        c.score = 0;
        // The passer stays in the list with far distances and no "ahead", so he sinks in every
        // sort; the choice loop skips him.
        if (p == passer) {
            c.distanceToGoal = c.distanceToPasser = PASSER_DISTANCE;
            c.ahead = 0;
        } else {
            c.distanceToGoal = SpaceDistance(at, goal);
            c.distanceToPasser = SpaceDistance(at, from);
            // Ahead means level with or beyond the ball toward the attacked goal: lower x when the
            // computer attacks the low goal.
            c.ahead = low ? at.x <= ball.x : at.x >= ball.x;
        }
        c.opponentsWithin5 = c.opponentsWithin10 = 0;
        // Indices below SIDE_SIZE are the other side's players.
        for (int32_t q = 0; q < SIDE_SIZE; ++q) {
            const float d = SpaceDistance(PlayerPosition(q), at);
            if (d <= NEAR_OPPONENT) ++c.opponentsWithin5;
            if (d <= MARKING_OPPONENT) ++c.opponentsWithin10;
        }
    }

    BubbleSort(PassCandidates,
               [](const PassCandidate& a, const PassCandidate& b) { return a.distanceToGoal < b.distanceToGoal; });
    for (int32_t i = 0; i < PASS_CANDIDATE_COUNT; ++i) PassCandidates[i].score += kGoalRankPoints[i];
    BubbleSort(PassCandidates,
               [](const PassCandidate& a, const PassCandidate& b) { return a.distanceToPasser < b.distanceToPasser; });
    for (int32_t i = 0; i < PASS_CANDIDATE_COUNT; ++i) PassCandidates[i].score += kPasserRankPoints[i];

    // This runs before the offside flags are read in the penalty loop below.
    MarkOffsidePlayers();
    for (PassCandidate& c : PassCandidates) {
        if (!c.ahead) c.score -= 5;
        c.score -= 5 * c.opponentsWithin5 + 2 * c.opponentsWithin10;
        if (MatchPlayers[c.player].offside) c.score -= 10;
    }
    // The final order is by score, highest first. Equal scores keep their order from the
    // distance-to-passer sort.
    BubbleSort(PassCandidates, [](const PassCandidate& a, const PassCandidate& b) { return a.score > b.score; });

    // The passer is never his own target, however low the others scored.
    int32_t best = PLAYER_NONE;
    int32_t tried = 0;
    for (const PassCandidate& c : PassCandidates) {
        if (c.player == passer) continue;
        if (best == PLAYER_NONE) best = c.player;
        // The sixth candidate ends the loop, so at most five paths are tested. best is always the
        // top scorer other than the passer, who gets the pass when all five paths are blocked.
        if (tried++ >= 5) break;
        if (!IsPassBlocked(passer, c.player, true)) {
            AIPass(passer, c.player, 1);
            return;
        }
    }
    if (best != PLAYER_NONE) AIPass(passer, best, 1);
}

// The path is sampled at five points, 0.5 to 2.5 units from the ball toward the aim. It counts as
// blocked when any player other than passer and target is within the ball's radius plus his
// bodySize of a point. With useTarget the aim is the target's move target, otherwise where he
// stands. An invalid target, or a ball already at the aim, gives false.
bool IsPassBlocked(int32_t passer, int32_t target, bool useTarget)
{
    if (!IsPlayerIndex(target)) return false;
    const D3DVECTOR ball = BallPosition();
    const D3DVECTOR aim = useTarget ? MatchPlayers[target].moveTarget : PlayerPosition(target);
    float ux = 0.f, uz = 0.f;
    if (!GroundDirection(ball, aim, ux, uz)) return false;
    const float r = TheBall.radius;
    for (int32_t step = 1; step <= 5; ++step) {
        const float s = 0.5f * (float)step;
        const D3DVECTOR point{ball.x + ux * s, ball.y, ball.z + uz * s};
        for (int32_t q = 0; q < PLAYER_COUNT; ++q) {
            if (q == passer || q == target) continue;
            if (SpaceDistance(PlayerPosition(q), point) <= r + MatchPlayers[q].bodySize) return true;
        }
    }
    return false;
}

// kind picks the aim: 0 goes straight at where the target stands, 1 is a lead pass toward his move
// target, 2 a lofted ball beyond him and 3 a corner cross. Any other kind aims at where he stands.
// The ball's loft and bend are cleared first, so nothing from the last kick carries over.
void AIPass(int32_t passer, int32_t target, int32_t kind)
{
    if (!IsPlayerIndex(passer) || !IsPlayerIndex(target)) return;
    const D3DVECTOR ball = BallPosition();
    TheBall.loft = TheBall.bendX = TheBall.bendZ = 0.f;
    TheBall.kickStart = ball;
    TheBall.groundPoint = ball;
    CancelJump(passer);

    const MatchPlayer& t = MatchPlayers[target];
    const D3DVECTOR tpos = PlayerPosition(target);
    D3DVECTOR aim{tpos.x, 0.f, tpos.z};
    switch (kind) {
    case 1: {
        aim = D3DVECTOR{t.moveTarget.x, 0.f, t.moveTarget.z};
        // The lead is capped by how far the target runs in one plan phase. Example: target at x 50
        // running to x 60 (d 10) with reach 4 is served at x 54, same z.
        const float reach = t.attributes[ATTR_SPEED] * PhaseDuration[PHASE_AWAY_PLANS];
        const float d = GroundDistance(tpos, aim);
        if (d > reach && reach >= 0.f) {
            aim.x = tpos.x + (aim.x - tpos.x) / d * reach;
            aim.z = tpos.z + (aim.z - tpos.z) / d * reach;
        }
        break;
    }
    case 2: {
        float ux = 0.f, uz = 0.f;
        if (GroundDirection(ball, tpos, ux, uz)) {
            // The aim is twice the ball-to-target distance along the same line, so the ball flies
            // past him. With ball and target on one spot the aim stays on him.
            const float far = 2.0f * SpaceDistance(ball, tpos);
            aim = D3DVECTOR{ball.x + ux * far, 0.f, ball.z + uz * far};
        }
        TheBall.loft = 1.57f;
        break;
    }
    case 3:
        aim.x = ball.x >= CENTRE_X ? CORNER_AIM_HIGH_X : CORNER_AIM_LOW_X;
        aim.z = ball.z >= CENTRE_Z ? CORNER_AIM_LOW_Z : CORNER_AIM_HIGH_Z;
        TheBall.loft = 5.0f;
        break;
    default: break;
    }
    // A non-finite aim falls back to the target's own spot.
    if (!IsFinite(aim)) aim = D3DVECTOR{tpos.x, 0.f, tpos.z};
    // A team-mate running onto the ball's own spot (two players may share a formation spot) would
    // be passed a ball that never leaves it: a restart taken that way is never taken. The pass
    // goes to where he stands instead.
    if (GroundDistance(ball, aim) < MIN_PASS_LENGTH) aim = D3DVECTOR{tpos.x, 0.f, tpos.z};
    // Kinds 0 and 1 get loft by length; kinds 2 and 3 keep the loft set above. Example: a 20-unit
    // pass gets 7, a 35-unit pass gets 15.
    if (kind == 0 || kind == 1) {
        const float d = SpaceDistance(ball, aim);
        TheBall.loft = d > 30.0f ? 15.0f : d > 10.0f ? 7.0f : 0.f;
    }
    TheBall.aimPoint = aim;

    MatchPlayer& p = MatchPlayers[passer];
    p.action = ANIM_PASS;
    // A throw-in always flies with loft 7, whatever the kind. Its taker is stored one-based in
    // SetPieceTaker, as for other restarts.
    if (MatchStopState == STOP_THROW_IN) {
        p.action = ANIM_THROW_IN;
        SetPieceTaker = passer + 1;
        TheBall.loft = 7.0f;
    } else if (IsRestartState(MatchStopState)) {
        SetPieceTaker = passer + 1;
    }

    ShotClass = 0;
    const bool good = ExecuteKick(passer);
    BallInFlight = 1;
    LastTouchSide = passer < SIDE_SIZE ? 1 : 2;
    // Only a lead pass that ExecuteKick reports good sends the receiver to the aim, so he runs
    // onto the ball; after a failed kick he keeps his own run.
    if (kind == 1 && good) {
        MatchPlayer& receiver = MatchPlayers[target];
        receiver.moveTarget = D3DVECTOR{aim.x, 0.f, aim.z};
    }
    // The kicker's target becomes his own spot, so he stops after the kick.
    StandStill(passer);
}

// Aims on the attacked goal line at a z picked at random from ShotTargets. Loft grows with
// distance: 1.5 past 30 units, 0.7 past 10. A shooter with any bend curves the ball by sign: bendZ
// +1 from the low-z half and -1 from the high-z half.
void AIShoot(int32_t shooter)
{
    if (!IsPlayerIndex(shooter)) return;
    const int32_t pick = RandomBelow(SHOT_TARGET_COUNT);
    const D3DVECTOR ball = BallPosition();
    ShotClass = 2;
    TheBall.loft = TheBall.bendX = TheBall.bendZ = 0.f;
    TheBall.kickStart = ball;
    TheBall.groundPoint = ball;
    CancelJump(shooter);

    const D3DVECTOR aim{AttacksLow() ? SHOT_AIM_LOW_X : SHOT_AIM_HIGH_X, 0.f, ShotTargets[pick]};
    TheBall.aimPoint = aim;
    const float d = SpaceDistance(ball, aim);
    TheBall.loft = d > 30.0f ? 1.5f : d > 10.0f ? 0.7f : 0.f;
    MatchPlayer& p = MatchPlayers[shooter];
    if (p.attributes[ATTR_BEND] > 0.f) TheBall.bendZ = ball.z <= CENTRE_Z ? 1.0f : -1.0f;
    p.action = ANIM_SHOOT;
    // A shot from a restart is its taker's kick like a pass: he may not play the ball again at once.
    if (IsRestartState(MatchStopState)) SetPieceTaker = shooter + 1;

    ExecuteKick(shooter);
    BallInFlight = 1;
    LastTouchSide = shooter < SIDE_SIZE ? 1 : 2;
    StandStill(shooter);
}

// Both values are one-based; either one outside 1..PLAYER_COUNT means no kick-off pass. Kind 0
// aims straight at where the partner stands.
void PlayKickOffPass()
{
    if (BallHolder < 1 || BallHolder > PLAYER_COUNT || KickOffPartner < 1 || KickOffPartner > PLAYER_COUNT) return;
    AIPass(BallHolder - 1, KickOffPartner - 1, 0);
}
