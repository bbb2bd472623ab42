/*
 * Builds a repeatable match state for rules tests without running the match screen. ResetMatch
 * rebuilds the application object, the match globals, the squads, the players and the ball from
 * their defaults, and seeds the random generator with the test's seed as its last step. After a
 * reset, PlacePlayer and ParkEveryone move players, and SetGoalFrameBoxes installs goal frame
 * boxes, each with a model instance of its own. A test can call MatchStateFinite after stepping
 * the match to check that no position, target or ball-flight value has become infinite or not a
 * number.
 */
#include "match_rules_support.h"

#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Match/BallFlight.h"
#include "fenwolt/Game/Match/Banners.h"
#include "fenwolt/Game/Match/Hud.h"
#include "fenwolt/Game/Match/MatchHelpers.h"
#include "fenwolt/Game/Match/MatchScreen.h"
#include "fenwolt/Game/Match/Rules.h"
#include "fenwolt/Game/Match/Squads.h"
#include "fenwolt/common/SharedRandom.h"
#include "fenwolt/common/Utilities.h"

#include <cmath>

namespace rulestest {

void PlacePlayer(int32_t player, float x, float z)
{
    ModelInstance& m = Model(player);
    m.Position = D3DVECTOR{x, 0.f, z};
    // The move target is set to the new position as well, so the player stays where he is put and
    // does not walk back toward an older target.
    MatchPlayers[player].moveTarget = m.Position;
}

void ParkEveryone()
{
    // Along the middle of the pitch, a player every 2.5 units of z on two lines either side of
    // the halfway line: far from both penalty areas and from each other.
    for (int32_t i = 0; i < PLAYER_COUNT; ++i) {
        const float x = i < SIDE_SIZE ? 50.0f : 69.0f;
        // Home players (index below SIDE_SIZE) stand at x 50 and away players at x 69. z grows by
        // 6 per squad slot, so slot 3 stands at z 10 + 18 = 28.
        PlacePlayer(i, x, 10.0f + 6.0f * (float)(i % SIDE_SIZE));
    }
}

namespace {
void Frame(int32_t box, float x0, float y0, float z0, float x1, float y1, float z1)
{
    // Each box runs from its low corner to its high corner and is marked in use. The instance in
    // slot FIRST_FRAME_INSTANCE + box is cleared and then placed at the ground-level centre of the
    // box.
    GoalFrameBoxes[box] = GoalFrameBox{{x0, y0, z0}, {x1, y1, z1}, true};
    const int32_t index = FIRST_FRAME_INSTANCE + box;
    ModelInstance& m = TheApp.InstanceTable[index];
    m = ModelInstance{};
    m.InUse = 1;
    m.Position = D3DVECTOR{(x0 + x1) * 0.5f, 0.f, (z0 + z1) * 0.5f};
    GoalFrameModels[box] = index;
}
}  // namespace

void SetGoalFrameBoxes()
{
    // Boxes 0 and 1 fill each goal mouth from the goal line outward, up to crossbar height. At
    // each end, boxes 2 to 4 and 5 to 7 are two thin uprights at the mouth's edges and a bar
    // across their tops.
    Frame(0, 2.0f, 0.f, GOAL_MOUTH_LOW_Z, GOAL_LINE_LOW_X, CROSSBAR_HEIGHT, GOAL_MOUTH_HIGH_Z);
    Frame(1, GOAL_LINE_HIGH_X, 0.f, GOAL_MOUTH_LOW_Z, 117.0f, CROSSBAR_HEIGHT, GOAL_MOUTH_HIGH_Z);
    Frame(2, 4.3f, 0.f, 38.0f, 4.7f, 2.76f, 38.29f);
    Frame(3, 4.3f, 0.f, 47.09f, 4.7f, 2.76f, 47.4f);
    Frame(4, 4.3f, 2.56f, 38.0f, 4.7f, 2.76f, 47.4f);
    Frame(5, 114.35f, 0.f, 38.0f, 114.75f, 2.76f, 38.29f);
    Frame(6, 114.35f, 0.f, 47.09f, 114.75f, 2.76f, 47.4f);
    Frame(7, 114.35f, 2.56f, 38.0f, 114.75f, 2.76f, 47.4f);
}

bool MatchStateFinite()
{
    using matchgeo::IsFinite;
    // Returns false at the first player value or ball value that is infinite or not a number.
    for (int32_t i = 0; i < PLAYER_COUNT; ++i) {
        const MatchPlayer& p = MatchPlayers[i];
        if (!IsFinite(Model(i).Position) || !IsFinite(Model(i).Rotation) || !IsFinite(p.moveTarget) ||
            !IsFinite(p.facePoint) || !IsFinite(p.energy))
            return false;
    }
    return IsFinite(Ball().Position) && IsFinite(TheBall.destination) && IsFinite(TheBall.aimPoint) &&
        IsFinite(TheBall.kickStart) && IsFinite(TheBall.groundPoint) && IsFinite(TheBall.loft) &&
        IsFinite(TheBall.bendX) && IsFinite(TheBall.bendZ) && IsFinite(RestartSpot);
}

void ResetMatch(uint32_t seed)
{
    // The application and its instance table come first. After that, every match global, option
    // and setting goes back to its default before anything is placed.
    ConstructTheApp();
    for (ModelInstance& m : TheApp.InstanceTable) m = ModelInstance{};
    ResetMatchGlobals();
    ResetFormationTables();
    ResetEventTicker();
    ResetSubstitutions();
    Options = OptionsRecord{};
    Options.BeginnersCamera = 1;
    Competition = CompetitionState{};
    MatchSetup = MatchSettings{};
    MatchSetup.managers = 1;
    MatchSetup.minutesPerHalf = 45;
    UseSharedRandom = false;
    CheatControl = CheatPass = 0;
    PendingKickKind = -1;

    ForgetMatchInstances();
    for (GoalFrameBox& b : GoalFrameBoxes) b = GoalFrameBox{};

    // The generator is seeded with 0 for squad creation, so the default squads are the same for
    // every test seed. The test's own seed is applied only at the end.
    Seed(0);
    CreateDefaultSquads();
    CopySquadToPitch(0, 0);
    CopySquadToPitch(1, 1);
    for (int32_t i = 0; i < PLAYER_COUNT; ++i) {
        ModelInstance& m = TheApp.InstanceTable[i];
        m.InUse = 1;
        m.Scale = D3DVECTOR{SCALE, SCALE, SCALE};
        m.Rotation.y = i < SIDE_SIZE ? 4.712389f : 1.570796f;
        MatchPlayer& p = MatchPlayers[i];
        p.model = i;
        p.numberMarkerModel = INSTANCE_NONE;
        p.bodySize = 30.0f * SCALE;
        p.headHeight = 61.0f * SCALE;
        p.energyCeiling = 100.0f;
        p.squadSlot = i % SIDE_SIZE;
        p.action = p.stance = p.turnsDown = p.contacts = p.moveCounterA = p.moveCounterB = p.aiCounter = 0;
        p.offside = 0;
        // Away players are mirrored: their x is FORMATION_MIRROR_X minus the formation x, and z is
        // unchanged. Each player's face point starts at his own position.
        PlacePlayer(i, i < SIDE_SIZE ? p.formationX : FORMATION_MIRROR_X - p.formationX, p.formationZ);
        p.facePoint = m.Position;
    }
    TheBall = MatchBall{};
    TheBall.model = BALL_INSTANCE;
    TheBall.markerModel = INSTANCE_NONE;
    TheBall.radius = RADIUS;
    ModelInstance& ball = TheApp.InstanceTable[BALL_INSTANCE];
    ball.InUse = 1;
    ball.Scale = D3DVECTOR{SCALE, SCALE, SCALE};
    PlaceBall(CENTRE_X, BALL_REST_HEIGHT, CENTRE_Z);
    // The last-match stats of both squads are cleared, so a test reads only what its own match
    // records.
    for (SquadPlayer& s : TeamSquads[0].players) s.lastMatch = SquadStats{};
    for (SquadPlayer& s : TeamSquads[1].players) s.lastMatch = SquadStats{};
    Seed(seed);
}

}  // namespace rulestest
