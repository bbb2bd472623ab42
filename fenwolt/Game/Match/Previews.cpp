/*
 * Draws the planning previews of a match turn: a dotted ground path from each planning player to
 * his move target, coloured by how far he can get this turn, and a row of arrows from the ball to
 * the kick aim that rises with loft and curves with bend. Both previews use PathOnGround to turn a
 * ground segment into a direction and evenly spaced marks. Each keeps a fixed pool of model
 * instances, places the marks it needs and hides the rest. ShowKickPreview also writes loft and
 * bend into TheBall from the mouse drag. The remaining functions place the goal-line triangles and
 * test a kick against them, keep the ball marker on the ball, show HUD buttons in caption and
 * picture pairs, and turn the sky dome.
 */
#include "fenwolt/Game/Match/Previews.h"

#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Engine/Instances.h"
#include "fenwolt/Game/Match/MatchScreen.h"
#include "fenwolt/Game/Match/Movement.h"
#include "fenwolt/Game/Match/TurnEngine.h"
#include "fenwolt/Game/Network/NetState.h"
#include "fenwolt/Game/Engine/Scene.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/common/Utilities.h"

#include <cmath>

// One dot pool per slot of a side: ShowMoveRange maps slot s to player s of the planning side,
// counted from player 0 or from player SIDE_SIZE.
int32_t PathDotModels[SIDE_SIZE][PATH_DOTS];
int32_t KickArrowModels[KICK_ARROWS];
// Index 1 marks dots within the distance the player can cover this turn, index 0 those beyond it.
int32_t DotTextures[2] = {MESH_NONE, MESH_NONE};
// Chosen by distance along the kick: 10 or less gives 0, over 10 gives 1, over 30 gives 2.
int32_t ArrowTextures[3] = {MESH_NONE, MESH_NONE, MESH_NONE};
// One triangle per goal line, [0] at GOAL_LINE_LOW_X and [1] at GOAL_LINE_HIGH_X, filled by
// SetUpGoalMouthTriangles.
D3DVECTOR GoalMouthTriangles[2][3];
// Written only when KickCrossesGoalMouth finds a crossing; a miss leaves the previous value in
// place.
D3DVECTOR GoalMouthCrossing{0, 0, 0};

using namespace matchgeo;

namespace {
// Shorter than this, a path or a kick has no direction.
constexpr float NO_LENGTH = 0.0001f;
// Height of the ball marker above the ball's position.
constexpr float BALL_MARKER_LIFT = 2.5f;
// Sky dome turn in radians per second of match time.
constexpr float SKY_TURN_RATE = 0.0125f;

// Marks sit at i * step from the start for each i below count, so the last one lies a step short
// of the target; a zero length gives one mark at the start.
struct Path {
    float length;
    D3DVECTOR direction;  // unit, or zero when the path has no length
    int32_t count;        // dots or arrows
    float step;
};

// 20 marks 1.5 apart on a path of 30; below 15 one mark every 0.75 (at least one).
Path PathOnGround(const D3DVECTOR& from, const D3DVECTOR& to, int32_t most)
{
    Path p{};
    // The path is measured on the ground: the y of both ends is ignored.
    const float dx = to.x - from.x, dz = to.z - from.z;
    p.length = std::sqrt(dx * dx + dz * dz);
    if (p.length > NO_LENGTH)
        p.direction = D3DVECTOR{dx / p.length, 0.f, dz / p.length};
    else
        p.direction = D3DVECTOR{0.f, 0.f, 0.f};
    // Below 15 the count is length / 0.75, truncated: length 6 gives 8 marks 0.75 apart, and
    // length 0.3 gives 1 mark with a step of 0.3.
    float n = p.length >= 15.0f ? (float)most : p.length / 0.75f;
    if (n < 1.0f) n = 1.0f;
    p.count = (int32_t)n;
    if (p.count > most) p.count = most;
    p.step = p.length / (float)p.count;
    return p;
}

// Does nothing when the model index has no instance.
void SetTexture(int32_t model, int32_t textureMesh)
{
    if (ModelInstance* m = InstanceAt(model)) m->TextureMeshIndex = textureMesh;
}

void HideSlot(int32_t slot)
{
    for (int32_t i = 0; i < PATH_DOTS; ++i) SetInstanceVisible(PathDotModels[slot][i], false);
    SetInstanceVisible(MoveTargetMarkerModels[slot], false);
}

// Exact float comparison of x and z; height is not compared.
bool StandsOnTarget(const MatchPlayer& p, const ModelInstance& m)
{
    return m.Position.x == p.moveTarget.x && m.Position.z == p.moveTarget.z;
}
}  // namespace

// Ground distance the player can cover in the home-moves phase: the phase time, less the time
// needed to turn to face the target, times speed (or 0.7 of dribble when he holds the ball, as
// BallHolder counts players from 1), scaled by tiredness. Example: a phase of 2, a turn of 0.5 at
// rate 1, speed 4 and factor 1 give 1.5 * 4 = 6.
float ReachThisTurn(int32_t player)
{
    if (!IsPlayerIndex(player)) return 0.f;
    const MatchPlayer& p = MatchPlayers[player];
    const ModelInstance* m = PlayerModel(player);
    if (!m) return 0.f;
    // No reach when the player is already on the target or the target lies above the ground.
    if (StandsOnTarget(p, *m) || p.moveTarget.y > 0.f) return 0.f;
    float t = PhaseDuration[PHASE_HOME_MOVES];
    const Path path = PathOnGround(m->Position, p.moveTarget, PATH_DOTS);
    const bool holder = BallHolder == player + 1;
    if (path.length > NO_LENGTH) {
        const float turn = AngleGap(HeadingAlong(path.direction.x, path.direction.z), m->Rotation.y);
        if (turn > 0.001f) {
            const float rate = TurnRate(player);
            // Written as !(rate > 0) so that a NaN rate also yields no reach.
            if (!(rate > 0.f)) return 0.f;
            // A turn that takes longer than the phase leaves no time to move.
            if (turn / rate > t) return 0.f;
            t -= turn / rate;
        }
    }
    const float distance =
        (holder ? p.attributes[ATTR_DRIBBLE] * t * 0.7f : p.attributes[ATTR_SPEED] * t) * TirednessFactor(player);
    // Any non-finite or non-positive result collapses to 0.
    return std::isfinite(distance) && distance > 0.f ? distance : 0.f;
}

// Each planning phase shows only its own side. The away side is hidden unless two managers play
// and this machine is not the network host. The home side is hidden on a network guest. Every
// other phase hides everything.
void ShowMoveRange(bool hide)
{
    int32_t first = -1;
    if (TurnPhase == PHASE_AWAY_PLANS) {
        if (MatchSetup.managers != 2 || IsNetworkHost()) hide = true;
        first = SIDE_SIZE;
    } else if (TurnPhase == PHASE_HOME_PLANS) {
        if (IsNetworkGuest()) hide = true;
        first = 0;
    } else {
        hide = true;
    }
    // Nobody plans during a goal, the walk-in to a kick-off or after full time: the players
    // walk to spots they were never ordered to.
    if (GoalInProgress || MatchStopState == STOP_GOAL || MatchStopState == STOP_KICK_OFF ||
        MatchStopState == STOP_FULL_TIME)
        hide = true;
    if (hide || first < 0) {
        for (int32_t slot = 0; slot < SIDE_SIZE; ++slot) HideSlot(slot);
        return;
    }
    for (int32_t slot = 0; slot < SIDE_SIZE; ++slot) {
        const int32_t player = first + slot;
        const MatchPlayer& p = MatchPlayers[player];
        const ModelInstance* m = PlayerModel(player);
        if (!m) {
            HideSlot(slot);
            continue;
        }
        const bool standing = StandsOnTarget(p, *m);
        // A selected player already on his target shows nothing. Another player on his target
        // loses only the target marker and keeps the single dot at his feet that a zero-length
        // path yields.
        if (standing && player == SelectedPlayer) {
            HideSlot(slot);
            continue;
        }
        const Path path = PathOnGround(m->Position, p.moveTarget, PATH_DOTS);
        float reach = 0.f;
        if (standing) {
            SetInstanceVisible(MoveTargetMarkerModels[slot], false);
        } else {
            reach = ReachThisTurn(player);
            PlaceModel(MoveTargetMarkerModels[slot], p.moveTarget.x, MARKER_HEIGHT, p.moveTarget.z);
            SetInstanceVisible(MoveTargetMarkerModels[slot], true);
        }
        for (int32_t i = 0; i < PATH_DOTS; ++i) {
            const int32_t dot = PathDotModels[slot][i];
            if (i >= path.count) {
                SetInstanceVisible(dot, false);
                continue;
            }
            const float along = (float)i * path.step;
            PlaceModel(dot, m->Position.x + path.direction.x * along, MARKER_HEIGHT,
                       m->Position.z + path.direction.z * along);
            // Dots up to the reach take texture 1; a standing player's single dot, at along 0 with
            // reach 0, does as well.
            SetTexture(dot, DotTextures[along <= reach ? 1 : 0]);
            SetInstanceVisible(dot, true);
        }
    }
}

void RefreshPreviews()
{
    ShowMoveRange(false);
    // The kick arrows show only while aiming a kick and with no ball in flight.
    ShowKickPreview(!(KickAimMode || BallInFlight));
}

void ShowKickPreview(bool hide)
{
    if (hide) {
        for (int32_t i = 0; i < KICK_ARROWS; ++i) SetInstanceVisible(KickArrowModels[i], false);
        return;
    }
    const ModelInstance* ball = BallModel();
    if (!ball) return;
    const D3DVECTOR from = ball->Position;
    const D3DVECTOR aim = TheBall.aimPoint;
    const Path path = PathOnGround(from, aim, KICK_ARROWS);

    // The mouse drag of the manager sets loft and bend; the bend mouse x has already been kept
    // in its window and scaled by the kicker's Bend (ClampBend), so what is shown here is what
    // the flight will use.
    if (BendAiming) {
        // A reference y 40 above the current mouse y gives loft 10; a drag the other way gives 0.
        const int32_t up = TheBall.bendRefMouseY - TheBall.bendMouseY;
        TheBall.loft = up > 0 ? (float)up * 0.25f : 0.f;
    }
    D3DVECTOR normal{0.f, 0.f, 0.f};
    float bend = 0.f;
    if (path.length > NO_LENGTH) {
        // The vertical plane through the ball and the aim: its normal is the sideways direction.
        const D3DVECTOR up{from.x, from.y + 10.f, from.z};
        // The cross product of the kick direction and the vertical is horizontal and at right
        // angles to the kick; for a kick along +x it points along +z.
        const D3DVECTOR n = CrossProduct(D3DVECTOR{aim.x - from.x, aim.y - from.y, aim.z - from.z},
                                         D3DVECTOR{up.x - from.x, up.y - from.y, up.z - from.z});
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len > NO_LENGTH) normal = D3DVECTOR{n.x / len, n.y / len, n.z / len};
    }
    if (TheBall.bendMouseX != TheBall.bendRefMouseX) {
        bend = (float)(TheBall.bendRefMouseX - TheBall.bendMouseX) * 0.5f;
        // A mouse x 20 below the reference gives bend 10 along the normal, or -10 when the aim
        // lies at greater z than the ball.
        if (from.z < aim.z) bend = -bend;
        TheBall.bendX = normal.x * bend;
        TheBall.bendZ = normal.z * bend;
    } else if (BendAiming) {
        TheBall.bendX = TheBall.bendZ = 0.f;
    }
    // The stored bend projected back onto the normal, so a kept bend is drawn even when the mouse
    // has not moved.
    const float sideways = normal.x * TheBall.bendX + normal.z * TheBall.bendZ;
    const float facing = path.length > NO_LENGTH ? HeadingAlong(path.direction.x, path.direction.z) + PI : 0.f;
    // With a ShotClass of 0 or below, height arches up to the loft at the midpoint and back down.
    // Above 0 the peak moves to the end, so height only climbs. Example with peak 0.5: f0 of 0.75
    // folds to 0.25, giving loft * sin(pi/8), about 0.38 of the loft.
    const float peak = ShotClass > 0 ? 1.0f : 0.5f;
    for (int32_t i = 0; i < KICK_ARROWS; ++i) {
        const int32_t arrow = KickArrowModels[i];
        if (i >= path.count) {
            SetInstanceVisible(arrow, false);
            continue;
        }
        const float along = (float)i * path.step;
        const float f0 = path.length > NO_LENGTH ? along / path.length : 0.f;
        const float f = f0 > peak ? 1.f - f0 : f0;
        float height = TheBall.loft * std::sin(HALF_PI * f);
        if (MatchStopState == STOP_THROW_IN && path.length > NO_LENGTH)
            height += 2.f * (float)(path.count - i) * path.step / path.length;
        // The sideways swing always peaks at the middle of the path, whatever the loft peak.
        const float g = f0 > 0.5f ? 1.f - f0 : f0;
        const float swing = sideways * std::sin(HALF_PI * g);
        PlaceModel(arrow, from.x + path.direction.x * along - normal.x * swing, from.y + height,
                   from.z + path.direction.z * along - normal.z * swing);
        // Pitched by a quarter turn and turned half a turn from the path heading.
        if (ModelInstance* a = InstanceAt(arrow)) a->Rotation = D3DVECTOR{HALF_PI, facing, 0.f};
        SetTexture(arrow, ArrowTextures[along > 30.0f ? 2 : (along > 10.0f ? 1 : 0)]);
        SetInstanceVisible(arrow, true);
    }
}

void SetUpGoalMouthTriangles()
{
    // Each triangle spans the whole vertical plane of its goal line around the pitch: a kick
    // crosses it wherever it passes the line.
    const float xs[2] = {GOAL_LINE_LOW_X, GOAL_LINE_HIGH_X};
    for (int g = 0; g < 2; ++g) {
        GoalMouthTriangles[g][0] = D3DVECTOR{xs[g], -100.f, -1000.f};
        GoalMouthTriangles[g][1] = D3DVECTOR{xs[g], -100.f, 1000.f};
        GoalMouthTriangles[g][2] = D3DVECTOR{xs[g], 1000.f, CENTRE_Z};
    }
}

bool KickCrossesGoalMouth()
{
    const ModelInstance* ball = BallModel();
    if (!ball) return false;
    const D3DVECTOR from = ball->Position;
    const D3DVECTOR to = TheBall.aimPoint;
    // A kick aimed toward lower or equal x is tested against the low-x goal line, any other
    // against the high-x one.
    const int g = to.x <= from.x ? 0 : 1;
    D3DVECTOR crossing;
    if (!IntersectSegmentTriangle(from, to, GoalMouthTriangles[g][0], GoalMouthTriangles[g][1],
                                  GoalMouthTriangles[g][2], crossing))
        return false;
    GoalMouthCrossing = crossing;
    return true;
}

void PlaceBallMarker()
{
    const ModelInstance* ball = BallModel();
    if (!ball) return;
    PlaceModel(TheBall.markerModel, ball->Position.x, ball->Position.y + BALL_MARKER_LIFT, ball->Position.z);
}

void ShowBallArrow(bool visible)
{
    // Placed before being shown so it never appears where the ball used to be; hiding leaves it
    // where it was.
    if (visible) PlaceBallMarker();
    SetInstanceVisible(TheBall.markerModel, visible);
}

// Moves LastSortTarget 10 along x from the camera target, so it no longer equals CameraTarget.
void ForceSceneResort() { LastSortTarget = D3DVECTOR{CameraTarget.x + 10.f, CameraTarget.y, CameraTarget.z}; }

// The id may name either the caption or the picture of a button; both are shown or hidden
// together, and an id found in no pair is ignored.
void EnableButtonPair(int32_t id, bool enabled)
{
    // The caption and picture of each HUD button as the match screen's builder makes them.
    static const int32_t pairs[4][2] = {{SPRITE_CAPTION_END_TURN, SPRITE_BUTTON_END_TURN},
                                        {SPRITE_CAPTION_PASS, SPRITE_BUTTON_PASS},
                                        {SPRITE_CAPTION_SYSTEM, SPRITE_BUTTON_SYSTEM},
                                        {SPRITE_CAPTION_SUBSTITUTE, SPRITE_BUTTON_SUBSTITUTE}};
    const int32_t* pair = nullptr;
    for (const auto& p : pairs)
        if (p[0] == id || p[1] == id) pair = p;
    if (!pair) return;
    if (enabled && pair[0] == (int32_t)SPRITE_CAPTION_PASS && IsNetworkGame()) {
        // A computer passes only in its own side's turn.
        if ((IsNetworkHost() && TurnPhase == PHASE_AWAY_PLANS) || (IsNetworkGuest() && TurnPhase == PHASE_HOME_PLANS))
            enabled = false;
    }
    for (int k = 0; k < 2; ++k) {
        if (enabled)
            ShowSprite((unsigned)pair[k]);
        else
            HideSprite((unsigned)pair[k]);
    }
}

void SpinModel()
{
    ModelInstance* sky = InstanceAt(SkyDomeModel);
    if (!sky || !sky->InUse) return;
    // fmod keeps a growing angle below two pi; clearing MatrixValid stops the stored matrix from
    // standing in for the new angle.
    sky->Rotation.y = std::fmod(sky->Rotation.y + SKY_TURN_RATE * MatchStepSeconds(), TWO_PI);
    sky->MatrixValid = 0;
}
