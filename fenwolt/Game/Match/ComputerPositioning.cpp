/*
 * Moves and turns the computer side's players by writing their move targets, face points and model
 * rotations. AIPosition sets one player's target by mode and reads the shared AIOffset, which
 * callers set just before. Several modes change only one coordinate, so a call often builds on the
 * target left by the call before. AISidestep, AIStayOnside and ClampComputerTargets correct
 * targets afterwards. moveTarget.y carries a header jump height: AIPrepareHeaders sets it, and
 * AIPosition and LandAllPlayers take players back to the ground.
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

void AISidestep()
{
    const int32_t holder = Holder();
    for (int32_t p = FIRST_COMPUTER; p < PLAYER_COUNT; ++p) {
        MatchPlayer& m = MatchPlayers[p];
        if (IsOutOfPlay(p) || m.moveCounterA <= 0) continue;
        const D3DVECTOR pos = PlayerPosition(p);
        int32_t other = PLAYER_NONE;
        // Only the first such player found is used; who he is changes only the step length.
        for (int32_t q = 0; q < PLAYER_COUNT && other == PLAYER_NONE; ++q)
            if (q != p && IsMoving(q) && SpaceDistance(PlayerPosition(q), pos) <= 3.0f) other = q;
        if (other == PLAYER_NONE) continue;
        float ux = 0.f, uz = 0.f;
        // Nowhere to go round to: a player without a way to walk keeps his target.
        if (!GroundDirection(pos, m.moveTarget, ux, uz)) continue;
        const float step = (other == holder && other < SIDE_SIZE) ? 2.5f : 5.0f;
        const ModelInstance* model = PlayerModel(p);
        const float facing = model ? model->Rotation.y : 0.f;
        // The detour step turns the way to the target by its own angle.
        const float turn = TurnAngleFor(facing, m.moveCounterB) - facing;
        const float c = std::cos(turn), s = std::sin(turn);
        const float rx = ux * c + uz * s, rz = -ux * s + uz * c;
        if (!std::isfinite(rx) || !std::isfinite(rz)) continue;
        SetTarget(p, pos.x + rx * step, pos.z + rz * step);
    }
}

void AIStayOnside()
{
    if (MatchStopState != STOP_IN_PLAY && MatchStopState != STOP_FOUL) return;
    // Team-mates other than the holder whose targets lie past the offside line are put 0.2 units
    // on the onside of it. Example: attacking low with the line at x 20, a target at x 15 becomes
    // 20.2.
    const float line = OffsideLine(0, BallPosition().x);
    const bool low = AttacksLow();
    const int32_t holder = Holder();
    for (int32_t p = FIRST_COMPUTER; p < PLAYER_COUNT; ++p) {
        if (IsOutOfPlay(p) || p == holder) continue;
        MatchPlayer& m = MatchPlayers[p];
        if (low && m.moveTarget.x < line)
            m.moveTarget.x = line + 0.2f;
        else if (!low && m.moveTarget.x > line)
            m.moveTarget.x = line - 0.2f;
    }
}

// Most modes set both coordinates from the formation spot, the ball or the player's position.
// Modes 5, 11, 13, 14 and 16 change one coordinate and keep the other from the old target, and
// mode 18 reads the old z. In every mode the jump height in y is cleared.
void AIPosition(int32_t player, int32_t mode)
{
    if (!IsPlayerIndex(player)) return;
    MatchPlayer& m = MatchPlayers[player];
    const D3DVECTOR before = m.moveTarget;
    m.moveTarget.y = 0.f;
    const D3DVECTOR ball = BallPosition();
    const D3DVECTOR pos = PlayerPosition(player);
    const float fx = FormationX(player), fz = FormationZ(player);
    const float O = AIOffset;
    const bool low = AttacksLow();
    const float towardAttack = LowGoalScorerSide() == 1 ? -1.f : 1.f;
    D3DVECTOR& t = m.moveTarget;

    switch (mode) {
    case 0: t.x = fx, t.z = fz; break;
    case 1: t.x = ball.x, t.z = ball.z; break;
    case 2:
        t.x = fx, t.z = fz;
        if (std::fabs(ball.z - fz) > 2.0f) t.z += ball.z > fz ? 1.5f : -1.5f;
        break;
    case 3: t.x = std::clamp(ball.x, 6.5f, 112.55f), t.z = fz; break;
    case 4: t.x = ball.x, t.z = fz; break;
    case 5: {
        const float shift = m.wingFlag == 1 ? 12.0f : 5.0f;
        // Towards the centre line, never across it.
        t.z = fz < CENTRE_Z ? std::min(fz + shift, CENTRE_Z) : std::max(fz - shift, CENTRE_Z);
        break;
    }
    case 6:
    case 7: {
        const float shift = mode == 6 ? 7.0f : 10.0f;
        t.x = fx, t.z = fz;
        if (ball.z < PENALTY_AREA_LOW_Z)
            t.z -= shift;
        else if (ball.z > PENALTY_AREA_HIGH_Z)
            t.z += shift;
        if (mode == 7) {
            // Mode 7 also reacts when the ball is more than 7 units past the formation x on the
            // ball's own half: the target goes 7 units the other way from the formation spot.
            if (ball.x <= CENTRE_X && ball.x < fx - 7.0f)
                t.x = fx + 7.0f;
            else if (ball.x > CENTRE_X && ball.x > fx + 7.0f)
                t.x = fx - 7.0f;
        }
        break;
    }
    case 8: t.x = fx, t.z = ball.z; break;
    case 9: t.x = fx >= CENTRE_X ? fx + 19.0f : fx - 19.0f, t.z = fz; break;
    case 10: t.x = fx <= CENTRE_X ? fx + 35.0f : fx - 35.0f, t.z = fz; break;
    case 11:
        // The target is the ball's x moved O toward the high goal line but held O short of it, or
        // the same toward the low line.
        if (LowGoalScorerSide() == 1)
            t.x = std::min(ball.x + O, GOAL_LINE_HIGH_X - O);
        else
            t.x = std::max(ball.x - O, GOAL_LINE_LOW_X + O);
        break;
    case 12:
        t.z = pos.z <= CENTRE_Z ? 33.47f + O : 50.73f - O;
        t.x = pos.x <= CENTRE_X ? 9.63f : 109.36f;
        break;
    case 13: t.z = pos.z <= CENTRE_Z ? 33.47f + O : 50.73f - O; break;
    case 14: t.x += towardAttack * O; break;
    case 15:
        // Carrying the ball starts from where he stands.
        t.x = pos.x + towardAttack * O, t.z = pos.z;
        break;
    case 16: t.z += ball.z >= CENTRE_Z ? -O : O; break;
    case 17: {
        // IndexOffset takes perIndex off for each index below PLAYER_COUNT. Example: the last
        // player as a defender runs 35 - 0.25 = 34.75 units from his formation x toward the
        // centre.
        float d = IndexOffset(player, 35.f, 0.25f);
        if (m.role == ROLE_MID) d = IndexOffset(player, 55.f, 0.5f);
        if (m.role == ROLE_ATT) d = IndexOffset(player, 65.f, 1.5f);
        t.x = fx <= CENTRE_X ? fx + d : fx - d, t.z = fz;
        break;
    }
    case 18:
        // The half of the old target decides whether he goes 5 units above or below the ball's z.
        t.z = t.z <= CENTRE_Z ? ball.z + 5.0f : ball.z - 5.0f;
        t.x = ball.x + O;
        break;
    case 19: {
        const D3DVECTOR own{low ? GOAL_LINE_HIGH_X : GOAL_LINE_LOW_X, 0.f, CENTRE_Z};
        // The target is 11 units from the ball toward the centre of the computer's own goal; dx
        // and dz start on the x axis pointing that way.
        float dx = low ? 1.f : -1.f, dz = 0.f;
        GroundDirection(ball, own, dx, dz);
        t.x = ball.x + dx * 11.0f, t.z = ball.z + dz * 11.0f;
        break;
    }
    case 20: t.x = pos.x, t.z = pos.z; break;
    case 21: {
        // He marks the player with the same index on the other side, 2 units to the high-x side
        // when the ball is in the low-x half and to the low-x side otherwise.
        const int32_t opposite = player >= SIDE_SIZE ? player - SIDE_SIZE : player + SIDE_SIZE;
        const D3DVECTOR o = PlayerPosition(opposite);
        t.x = ball.x <= CENTRE_X ? o.x + 2.0f : o.x - 2.0f, t.z = o.z;
        break;
    }
    default: break;
    }
    // A target from damaged records is no order at all.
    if (!IsFinite(t))
        t = D3DVECTOR{std::isfinite(before.x) ? before.x : pos.x, 0.f, std::isfinite(before.z) ? before.z : pos.z};
    // If the old target and the position are both non-finite, the centre spot is used.
    if (!IsFinite(t)) t = D3DVECTOR{CENTRE_X, 0.f, CENTRE_Z};
}

// Steps 1 to 11 turn the angle by 45, 67.5, 90, 112.5, 135 or 180 degrees one way or the other;
// any other step returns it unchanged.
float TurnAngleFor(float angle, int32_t detourStep)
{
    switch (detourStep) {
    case 1: return angle + PI / 4;
    case 2: return angle - PI / 4;
    case 3: return angle - 3 * PI / 4;
    case 4: return angle + 3 * PI / 4;
    case 5: return angle + 5 * PI / 8;
    case 6: return angle - 5 * PI / 8;
    case 7: return angle + PI;
    case 8: return angle + PI / 2;
    case 9: return angle - PI / 2;
    case 10: return angle - 3 * PI / 8;
    case 11: return angle + 3 * PI / 8;
    default: return angle;
    }
}

// A non-finite target becomes the player's position, or the centre where that is not finite. A
// target on or past a goal line moves 5 units inside it, and one on or past a touchline moves 3
// units inside it.
void ClampTargetToPitch(int32_t player)
{
    if (!IsPlayerIndex(player)) return;
    D3DVECTOR& t = MatchPlayers[player].moveTarget;
    if (!std::isfinite(t.x) || !std::isfinite(t.z)) {
        const D3DVECTOR pos = PlayerPosition(player);
        t.x = std::isfinite(pos.x) ? pos.x : CENTRE_X;
        t.z = std::isfinite(pos.z) ? pos.z : CENTRE_Z;
    }
    if (t.x >= GOAL_LINE_HIGH_X) t.x = GOAL_LINE_HIGH_X - 5.0f;
    if (t.x <= GOAL_LINE_LOW_X) t.x = GOAL_LINE_LOW_X + 5.0f;
    if (t.z >= TOUCHLINE_HIGH_Z) t.z = TOUCHLINE_HIGH_Z - 3.0f;
    if (t.z <= TOUCHLINE_LOW_Z) t.z = TOUCHLINE_LOW_Z + 3.0f;
}

void ClampComputerTargets()
{
    // The loop starts at FIRST_OUTFIELD, so the computer keeper's target is never clamped, and
    // nothing is clamped outside open play.
    if (MatchStopState != STOP_IN_PLAY) return;
    for (int32_t p = FIRST_OUTFIELD; p < PLAYER_COUNT; ++p) ClampTargetToPitch(p);
}

// Each standing, non-holding computer player is turned to look along x toward the ball, at bearing
// PI/2 or 3PI/2, and his facing arrow follows. A player already within 0.001 of that bearing is
// left as he is.
void AIFaceUpfield()
{
    const D3DVECTOR ball = BallPosition();
    const bool low = AttacksLow();
    const int32_t holder = Holder();
    for (int32_t p = FIRST_COMPUTER; p < PLAYER_COUNT; ++p) {
        if (IsOutOfPlay(p) || p == holder || !StandingStill(p)) continue;
        ModelInstance* model = PlayerModel(p);
        if (!model) continue;
        model->Rotation.y = ReduceAngle(model->Rotation.y);
        const D3DVECTOR pos = model->Position;
        // The wanted facing is the bearing he is to look along; he turns his back to it.
        float wanted;
        if (low)
            wanted = pos.x < ball.x ? PI / 2 : 3 * PI / 2;
        else
            wanted = ball.x < pos.x ? 3 * PI / 2 : PI / 2;
        if (AngleGap(model->Rotation.y + PI, wanted) <= 0.001f) continue;
        MatchPlayer& m = MatchPlayers[p];
        // The face point lies one unit along the bearing, with sin giving x and cos giving z, so
        // PI/2 is +x.
        m.facePoint = D3DVECTOR{pos.x + std::sin(wanted), 0.f, pos.z + std::cos(wanted)};
        if (ModelInstance* arrow = InstanceAt(FacingArrowModels[p])) {
            arrow->Rotation.y = wanted;
            arrow->MatrixValid = 0;
        }
        m.stance = 1;
        model->MatrixValid = 0;
    }
}

// Every outfield computer player's jump height is cleared first. Then each one standing still
// inside either penalty area, not holding the ball, gets heading times JUMP_HEIGHT_PER_HEADING and
// faces one unit along x toward the attacked goal.
void AIPrepareHeaders()
{
    const int32_t holder = Holder();
    const float towardAttack = LowGoalScorerSide() == 0 ? 1.f : -1.f;
    for (int32_t p = FIRST_OUTFIELD; p < PLAYER_COUNT; ++p) {
        MatchPlayer& m = MatchPlayers[p];
        m.moveTarget.y = 0.f;
        if (IsOutOfPlay(p) || p == holder || !StandingStill(p)) continue;
        const D3DVECTOR pos = PlayerPosition(p);
        const int32_t area = PenaltyAreaAt(pos);
        if (area != BOX_LOW && area != BOX_HIGH) continue;
        m.moveTarget.y = m.attributes[ATTR_HEADING] * JUMP_HEIGHT_PER_HEADING;
        m.facePoint = D3DVECTOR{pos.x + towardAttack, 0.f, pos.z};
    }
}

void LandAllPlayers()
{
    for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
        ModelInstance* model = PlayerModel(p);
        // Written as !(y > 0), the test also skips a NaN height.
        if (!model || !(model->Position.y > 0.f)) continue;
        model->Position.y = 0.f;
        SetPlayerAnimation(p, ANIM_STAND);
        model->MatrixValid = 0;
    }
}
