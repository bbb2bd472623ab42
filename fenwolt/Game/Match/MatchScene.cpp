#include "fenwolt/Game/Match/MatchScreen.h"

#include "fenwolt/Game/Engine/Camera.h"
#include "fenwolt/Game/Engine/Instances.h"
#include "fenwolt/Game/Engine/Lighting.h"
#include "fenwolt/Game/Engine/PlacementLists.h"
#include "fenwolt/Game/Engine/Scene.h"
#include "fenwolt/Game/Engine/Shadows.h"
#include "fenwolt/Game/Engine/VertexAnimation.h"
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Match/BallFlight.h"
#include "fenwolt/Game/Match/Banners.h"
#include "fenwolt/Game/Match/Hud.h"
#include "fenwolt/Game/Match/MatchScreenInternal.h"
#include "fenwolt/Game/Match/Previews.h"
#include "fenwolt/Game/Match/Rules.h"
#include "fenwolt/Game/Match/Squads.h"
#include "fenwolt/Game/Match/TurnEngine.h"
#include "fenwolt/common/SharedRandom.h"
#include "fenwolt/common/Utilities.h"

#include <cstdio>

using namespace matchgeo;
using namespace matchscreen;

int32_t SelectionMarkerModel = INSTANCE_NONE;
int32_t MoveTargetMarkerModels[SIDE_SIZE];
int32_t AimMarkerModel = INSTANCE_NONE;
int32_t JumpMarkerModels[PLAYER_COUNT];
int32_t FacingArrowModels[PLAYER_COUNT];
int32_t GoalFrameModels[8];
int32_t SkyDomeModel = INSTANCE_NONE;

void ForgetMatchInstances()
{
    SelectionMarkerModel = AimMarkerModel = SkyDomeModel = INSTANCE_NONE;
    for (int32_t& m : MoveTargetMarkerModels) m = INSTANCE_NONE;
    for (int32_t& m : JumpMarkerModels) m = INSTANCE_NONE;
    for (int32_t& m : FacingArrowModels) m = INSTANCE_NONE;
    for (int32_t& m : GoalFrameModels) m = INSTANCE_NONE;
    for (auto& slot : PathDotModels)
        for (int32_t& m : slot) m = INSTANCE_NONE;
    for (int32_t& m : KickArrowModels) m = INSTANCE_NONE;
    for (int32_t& t : NumberTextures) t = MESH_NONE;
}

namespace {
// Until a scene load makes them, the match's own instances and number textures are none: an index
// of 0 would be whatever instance 0 of the present screen is. (The player and ball records keep
// their blank stored image, all zero, as saved games expect it.)
struct MatchInstancesStartAsNone {
    MatchInstancesStartAsNone() { ForgetMatchInstances(); }
} matchInstancesStartAsNone;
}  // namespace

namespace {
constexpr float PLAYER_SCALE = 0.027f;
constexpr float BALL_SCALE = 0.027f;

// A model instance of the match. When the mesh is not in the mesh table (no device, or a data set
// without it) the instance is still made, without geometry, so that the match keeps its
// positions and runs; it is simply never drawn.
int32_t MakeInstance(const char* mesh, const char* texture, float x, float y, float z, float ry, float scale)
{
    const int32_t made = CreateModelInstance(mesh, texture, x, y, z, 0.f, ry, 0.f, scale);
    if (made != INSTANCE_NONE || !TheAppConstructed()) return made;
    int32_t slot = 0;
    while (slot < INSTANCE_COUNT && TheApp.InstanceTable[slot].InUse) ++slot;
    if (slot >= INSTANCE_COUNT) return INSTANCE_NONE;
    InitInstanceTransformByIndex(slot, MESH_NONE, mesh);
    ModelInstance& m = TheApp.InstanceTable[slot];
    SetInstanceSkinByIndex(slot, texture);
    m.Position = D3DVECTOR{x, y, z};
    m.Rotation = D3DVECTOR{0.f, ry, 0.f};
    m.Scale = D3DVECTOR{scale, scale, scale};
    m.Id = slot;
    m.RenderKind = 0;
    m.InScene = 1;
    m.Moved = 1;
    m.MatrixValid = 0;
    return slot;
}

// The mesh slot holding a texture, loading it into a free slot when the table does not have it.
int32_t FindOrLoadTexture(const char* file)
{
    if (!TheAppConstructed()) return MESH_NONE;
    const int found = TheApp.FindMeshByName(file);
    if (found < MESH_COUNT) return found;
    if (!TheApp.Device || TheApp.MeshCount >= MESH_COUNT) return MESH_NONE;
    const int slot = TheApp.MeshCount;
    if (TheApp.MeshTable[slot]->CreatePlaceholder(TheApp.Device, file) != 0) return MESH_NONE;
    TheApp.MeshTable[slot]->RestoreVideoResources(TheApp.Device);
    ++TheApp.MeshCount;
    return slot;
}
}  // namespace

void matchscreen::Hide(int32_t model) { SetInstanceVisible(model, false); }

namespace {
// Markers, dots and arrows are cut out of their textures by alpha.
int32_t Translucent(int32_t model)
{
    if (ModelInstance* m = InstanceAt(model)) m->Translucent = 1;
    return model;
}

// Path dots and kick arrows show no larger near the eye than a little way off (Scene.h).
int32_t NoLargerNearEye(int32_t model)
{
    if (ModelInstance* m = InstanceAt(model)) m->Flags |= INSTANCE_FLAG_NO_LARGER_NEAR_EYE;
    return model;
}

// The pieces that stand up on the pitch and move (the footballers, their number boards, the
// arrows over them and the ball) give way to the camera's eye: close in front of it, between it
// and what it looks at, one of them would fill the picture.
int32_t GivesWayToEye(int32_t model)
{
    if (ModelInstance* m = InstanceAt(model)) m->Flags |= INSTANCE_FLAG_GIVES_WAY_TO_EYE;
    return model;
}
}  // namespace

void LoadMatchScene()
{
    // A new match: nothing of the last one carries over (a loaded game overwrites afterwards).
    ResetMatchGlobals();
    WalkInAfterGoal = 0;
    ResetEventTicker();
    ResetSubstitutions();
    ResetMovementState();
    PendingKickKind = -1;

    if (TheAppConstructed()) {
        TheApp.SetSceneViewport(0);
        if (TheApp.Device) InitLights(TheApp.Device);
    }
    ClearColour = 0xFF519557;
    FieldCamera.ZoomStep = 1.0f;
    SetPitchCameraBounds();
    // Nearer than this, a footballer fills a twentieth of the picture or more.
    EyeClearance = 4.5f;
    // The nearest the match's own views stand from the player they look at (behind him, 10 back):
    // a path dot or a kick arrow nearer the eye than that looks no larger than one beside him.
    MarkFullSizeDistance = 10.0f;
    Options.textureQuality = 0;
    TextureQuality = 0;
    FieldOfView = PI / 4.f;

    CameraTarget = CENTRE_SPOT;
    CameraUp = D3DVECTOR{0.f, 1.f, 0.f};
    if (!Options.BeginnersCamera) {
        CameraEye = Add(CENTRE_SPOT, EYE_OFFSET);
        Options.CentrePlayerWhenSelected = 1;
    } else {
        CameraEye = Add(CENTRE_SPOT, BEGINNERS_EYE_OFFSET);
        Options.CentrePlayerWhenSelected = 0;
    }
    Options.FollowBallAtEndTurn = 1;
    KeepCameraWhereItIs();
    FarPlane = 2000.f;
    DrawDistance = 2000.f;

    LoadModelList("level\\football.obj");
    FitEyeBoundsToScenery();

    CopySquadToPitch(0, 0);
    CopySquadToPitch(1, 1);
    const int playerMesh = TheAppConstructed() ? TheApp.FindMeshByName("xdata\\player.x") : MESH_NONE;
    static const char* const animations[12] = {"xdata\\stand.anx",  "xdata\\prun.anx",   "xdata\\pass.anx",
                                               "xdata\\jump.anx",   "xdata\\tackle.anx", "xdata\\shoot.anx",
                                               "xdata\\volley.anx", "xdata\\celeb.anx",  "xdata\\throwin.anx",
                                               "xdata\\gjumpr.anx", "xdata\\gjumpl.anx", "xdata\\pturn.anx"};
    // The frames and their timings load with or without a device: a one-shot animation that has
    // played to its end ends its player's order, so a match run without a screen must play them
    // as the game does. With a device the frames also need their buffers.
    if (playerMesh < MESH_COUNT)
        for (int slot = 0; slot < 12; ++slot) {
            const bool missing = AnimationStore[slot].StoredFrames() == 0;
            const bool withoutBuffers = TheApp.Device && !AnimationFrameBuffer(slot, 0);
            if (missing || withoutBuffers) LoadAnimationFile(animations[slot], playerMesh, slot);
        }

    for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
        MatchPlayer& m = MatchPlayers[p];
        const bool home = p < SIDE_SIZE;
        const bool keeper = p == HOME_KEEPER || p == AWAY_KEEPER;
        const char* texture =
            keeper ? "textures\\goaly.tga" : (home ? "textures\\rplayer.tga" : "textures\\yplayer.tga");
        const float x = home ? m.formationX : FORMATION_MIRROR_X - m.formationX;
        const float facing = home ? 3.f * HALF_PI : HALF_PI;
        m.model = MakeInstance("xdata\\player.x", texture, x, 0.f, m.formationZ, facing, PLAYER_SCALE);
        GivesWayToEye(m.model);
        if (ModelInstance* body = InstanceAt(m.model)) {
            ResetInstanceAnimations(*body);
            body->AnimationSlot = ANIM_STAND;
            body->CastsShadow = 1;
            body->ShadowDirty = 1;
        }
        m.moveTarget = D3DVECTOR{x, 0.f, m.formationZ};
        m.heading = facing;
        m.facePoint = m.moveTarget;
        m.action = m.stance = m.turnsDown = m.contacts = 0;
        m.moveCounterA = m.moveCounterB = m.aiCounter = 0;
        m.offside = 0;
        m.energyCeiling = 100.f;
        m.squadSlot = p % SIDE_SIZE;
        m.numberTexture = m.squadSlot;
        m.sceneFlag = 1;
        m.bodySize = 30.f * PLAYER_SCALE;
        m.headHeight = 61.f * PLAYER_SCALE;
        char number[32];
        std::snprintf(number, sizeof number, "textures\\no%c.tga", 'a' + m.squadSlot);
        m.numberMarkerModel =
            GivesWayToEye(MakeInstance("xdata\\number.x", number, x, 1.27f, m.formationZ, facing + PI, 0.2f));
        if (keeper) Hide(m.numberMarkerModel);
        JumpMarkerModels[p] =
            MakeInstance("xdata\\arrowup.x", "textures\\markeru.tga", x, m.headHeight + 0.5f, m.formationZ, 0.f, 0.37f);
        GivesWayToEye(Translucent(JumpMarkerModels[p]));
        Hide(JumpMarkerModels[p]);
        FacingArrowModels[p] =
            MakeInstance("xdata\\arrow.x", "textures\\markeru.tga", x, m.headHeight + 0.2f, m.formationZ, 0.f, 0.37f);
        GivesWayToEye(Translucent(FacingArrowModels[p]));
        Hide(FacingArrowModels[p]);
    }

    for (TeamSquad& team : TeamSquads)
        for (SquadPlayer& s : team.players) s.lastMatch = SquadStats{};
    for (int32_t slot = 0; slot < SQUAD_SIZE; ++slot) {
        char name[32];
        std::snprintf(name, sizeof name, "textures\\no%c.tga", 'a' + slot);
        NumberTextures[slot] = FindOrLoadTexture(name);
    }

    TheBall = MatchBall{};
    TheBall.model =
        MakeInstance("xdata\\ball.x", "textures\\ball.tga", CENTRE_X, BALL_REST_HEIGHT, CENTRE_Z, 0.f, BALL_SCALE);
    if (ModelInstance* ball = BallModel()) {
        ball->CastsShadow = 1;
        ball->ShadowDirty = 1;
        TheBall.rotation = ball->Rotation.y;
    }
    SettleBallOnItself();
    TheBall.radius = 4.9f * BALL_SCALE;
    TheBall.markerModel = MakeInstance("xdata\\arrowd.x", "textures\\markeru.tga", CENTRE_X, BALL_REST_HEIGHT + 2.5f,
                                       CENTRE_Z, 0.f, 0.5f);
    GivesWayToEye(Translucent(TheBall.markerModel));
    GivesWayToEye(TheBall.model);
    SelectionMarkerModel = Translucent(
        MakeInstance("xdata\\squarecf.x", "textures\\marker.tga", CENTRE_X, MARKER_HEIGHT, CENTRE_Z, 0.f, 1.0f));
    for (int32_t i = 0; i < SIDE_SIZE; ++i) {
        MoveTargetMarkerModels[i] =
            MakeInstance("xdata\\squarecf.x", "textures\\markerx.tga", CENTRE_X, MARKER_HEIGHT, CENTRE_Z, 0.f, 1.0f);
        Translucent(MoveTargetMarkerModels[i]);
        Hide(MoveTargetMarkerModels[i]);
    }
    AimMarkerModel =
        MakeInstance("xdata\\squarecf.x", "textures\\markerxr.tga", CENTRE_X, MARKER_HEIGHT, CENTRE_Z, 0.f, 1.0f);
    Translucent(AimMarkerModel);
    Hide(AimMarkerModel);
    for (int32_t slot = 0; slot < SIDE_SIZE; ++slot)
        for (int32_t i = 0; i < PATH_DOTS; ++i) {
            PathDotModels[slot][i] = MakeInstance("xdata\\squarecf.x", "textures\\markerm.tga", CENTRE_X, MARKER_HEIGHT,
                                                  CENTRE_Z, 0.f, 0.5f);
            NoLargerNearEye(Translucent(PathDotModels[slot][i]));
            Hide(PathDotModels[slot][i]);
        }
    for (int32_t i = 0; i < KICK_ARROWS; ++i) {
        KickArrowModels[i] =
            MakeInstance("xdata\\arrowh.x", "textures\\markermp.tga", CENTRE_X, BALL_REST_HEIGHT, CENTRE_Z, 0.f, 0.25f);
        NoLargerNearEye(Translucent(KickArrowModels[i]));
        Hide(KickArrowModels[i]);
    }
    DotTextures[0] = FindOrLoadTexture("textures\\shadow.tga");
    // Shadows take a picture of their own: the flattened meshes reach every corner of it, so it is
    // even all over, where the dots are round.
    ShadowTextureMesh = FindOrLoadTexture("textures\\shade.tga");
    DotTextures[1] = FindOrLoadTexture("textures\\markerm.tga");
    ArrowTextures[0] = FindOrLoadTexture("textures\\markermp.tga");
    ArrowTextures[1] = FindOrLoadTexture("textures\\markermq.tga");
    ArrowTextures[2] = FindOrLoadTexture("textures\\markermr.tga");
    SkyDomeModel = MakeInstance("xdata\\skydome.x", "textures\\sky.jpg", CENTRE_X, 0.f, CENTRE_Z, 0.f, 1.0f);
    if (ModelInstance* sky = InstanceAt(SkyDomeModel)) sky->NeverCull = 1;
    static const char* const frames[4] = {"xdata\\goalbox.x", "xdata\\postl.x", "xdata\\postr.x", "xdata\\crossbar.x"};
    // Box order: the two interiors first, then the low-x goal's posts and bar, then the high-x ones.
    static const int order[2][4] = {{0, 2, 3, 4}, {1, 5, 6, 7}};
    for (int end = 0; end < 2; ++end)
        for (int k = 0; k < 4; ++k) {
            const int32_t model = MakeInstance(frames[k], "textures\\goal.tga", end ? 119.05f : 0.f, 0.f,
                                               end ? 85.38f : 0.f, end ? PI : 0.f, 1.0f);
            GoalFrameModels[order[end][k]] = model;
            Hide(model);
        }
    SetUpGoalMouthTriangles();
    BuildGoalFrames();

    const bool awayKicksOff =
        (Competition.gameMode == MODE_CUP || Competition.gameMode == MODE_LEAGUE) && RandomBelow(2) == 1;
    if (awayKicksOff) {
        SetUpKickOff(0);
        KickOffPhase = PHASE_AWAY_PLANS;
        FirstKickOffSide = 1;
    } else {
        SetUpKickOff(1);
        KickOffPhase = PHASE_HOME_PLANS;
        FirstKickOffSide = 0;
    }
    StartHalfKickOff();

    // Against the computer the manager's own player is the one selected; two managers keep the
    // striker of the side that kicks off.
    if (MatchSetup.managers != 2 || TurnPhase == PHASE_HOME_PLANS) SelectedPlayer = 9;
    PlaceSelectionMarker(SelectedPlayer);
    PlaceNumberMarkers(true);
    LoadKitTexture();
    ApplyModelKindVisibility();
    RefreshSelectedPlayer();
    ShowTurnBanner();
    SceneVisible = true;
}

void PlaceSelectionMarker(int32_t player)
{
    const ModelInstance* m = PlayerModel(player);
    if (!m) return;
    PlaceModel(SelectionMarkerModel, m->Position.x, MARKER_HEIGHT, m->Position.z);
    SetInstanceVisible(SelectionMarkerModel, true);
}

void ShowAimMarker()
{
    PlaceModel(AimMarkerModel, TheBall.aimPoint.x, MARKER_HEIGHT, TheBall.aimPoint.z);
    SetInstanceVisible(AimMarkerModel, true);
}

void ShowMoveTargetMarker(int32_t player)
{
    if (!IsPlayerIndex(player)) return;
    const int32_t marker = MoveTargetMarkerModels[player % SIDE_SIZE];
    PlaceModel(marker, MatchPlayers[player].moveTarget.x, MARKER_HEIGHT, MatchPlayers[player].moveTarget.z);
    SetInstanceVisible(marker, true);
}
