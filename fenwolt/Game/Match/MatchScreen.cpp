#include "fenwolt/Game/Match/MatchScreen.h"

#include "fenwolt/Game/Engine/Camera.h"
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/FrontEnd/Saves.h"
#include "fenwolt/Game/FrontEnd/TextEntry.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Engine/Instances.h"
#include "fenwolt/Game/Match/BallFlight.h"
#include "fenwolt/Game/Match/Banners.h"
#include "fenwolt/Game/Match/Hud.h"
#include "fenwolt/Game/Match/MatchScreenInternal.h"
#include "fenwolt/Game/Match/Previews.h"
#include "fenwolt/Game/Match/Rules.h"
#include "fenwolt/Game/Match/Squads.h"
#include "fenwolt/Game/Match/TurnEngine.h"
#include "fenwolt/Game/Network/GameMessages.h"
#include "fenwolt/Game/Network/NetState.h"
#include "fenwolt/Game/Screens.h"
#include "fenwolt/Game/Engine/Sound.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/Game/Engine/VertexAnimation.h"
#include "fenwolt/common/SharedRandom.h"
#include "fenwolt/common/Utilities.h"

#include <cmath>
#include <cstring>

using namespace matchgeo;
using namespace matchscreen;

SpriteHandle HoveredSprite = SPRITE_NONE;
uint8_t ChatEntryActive = 0;
uint8_t OtherComputerLeft = 0;
uint8_t WalkInAfterGoal = 0;

namespace {
constexpr float KICK_OFF_PARTNER_Z = 40.08f;
}  // namespace

void matchscreen::SettleBallOnItself()
{
    const ModelInstance* ball = BallModel();
    if (!ball) return;
    const D3DVECTOR at = ball->Position;
    TheBall.aimPoint = at;
    TheBall.destination = at;
    TheBall.kickStart = at;
    TheBall.groundPoint = at;
    TheBall.loft = TheBall.bendX = TheBall.bendZ = 0.f;
}

namespace {
const ScreenId kResultScreens[3] = {ScreenId::ExhibitionResult, ScreenId::CupResult, ScreenId::LeagueResult};

// The step's last part: the camera, the animations and the HUD; the turn's phases run on except
// during the full-time pause.
void FinishStep(float step, bool runPhases)
{
    ApplyEdgeScroll();
    if (MatchStopState == STOP_IN_PLAY && Options.FollowBallAtEndTurn &&
        (TurnPhase == PHASE_HOME_MOVES || TurnPhase == PHASE_AWAY_MOVES))
        FocusCamera(BALL_TARGET);
    UpdateCamera();
    StepInstanceAnimations(step);
    PlaceNumberMarkers(false);
    SpinModel();
    if (runPhases && !GoalInProgress) UpdatePhaseTimers();
    ShowPlayerInfoPanel();
}

// The step of a match that stands after the other computer left: nothing on the pitch moves and
// no phase ends, while the camera, the ticker and the panel still answer.
void StandStill()
{
    ScrollEventTicker();
    ApplyEdgeScroll();
    UpdateCamera();
    PlaceNumberMarkers(false);
    SpinModel();
    ShowPlayerInfoPanel();
}

void WalkIn()
{
    if (!Options.BeginnersCamera) {
        Options.CentrePlayerWhenSelected = 0;
        Options.FollowBallAtEndTurn = 1;
    }
    // Both sides walk to their spots; the phase is borrowed for the movement code and given back,
    // so that nothing else takes the walk-in for a moving phase.
    const int32_t phase = TurnPhase;
    TurnPhase = PHASE_HOME_MOVES;
    SetSideAnimating(false);
    MovePlayers(false);
    TurnPhase = PHASE_AWAY_MOVES;
    SetSideAnimating(false);
    MovePlayers(false);
    TurnPhase = phase;
    SetSideAnimating(true);
    if (PhaseTimer > WALK_IN_SECONDS) {
        HideRefereeBanner();
        StartHalfKickOff();
        if (!Options.BeginnersCamera) {
            Options.CentrePlayerWhenSelected = 1;
            Options.FollowBallAtEndTurn = 1;
        }
    }
}

void RestartStep()
{
    PositionForSetPiece();
    if (BallHolder > 0 && IsPlayerOfSide(RestartSide, BallHolder - 1)) TakerHasBall = 1;
    MovePlayers(true);
    if (!TakerHasBall) {
        if (const ModelInstance* ball = BallModel()) TheBall.destination = ball->Position;
    } else if ((TurnPhase == PHASE_HOME_MOVES || TurnPhase == PHASE_AWAY_MOVES) && BallInFlight) {
        UpdateBall();
    }
    RetakeThrowInOffThePitch();
    // A restart kick that went straight in is a goal, given by the flight: nothing to resume.
    if (!DeadBallKickPending && MatchStopState != STOP_IN_PLAY && !GoalInProgress) {
        const ModelInstance* ball = BallModel();
        if (ball && ClassifyBallPosition(ball->Position) == BALL_IN_PLAY) HideRefereeBanner();
    }
}
}  // namespace

void BuildMatchScreen()
{
    for (SoundId s : {SOUND_CROWD, SOUND_CHEER, SOUND_WHISTLE_LONG, SOUND_MATCH_MUSIC_1, SOUND_MATCH_MUSIC_2})
        StopSound(s);
    SetScreenMessageHandler(HandleMatchMessage);
    SetScreenUpdateHandler(OnMatchScreenFrame);
    UseWhiteTextColours();
    HoveredSprite = SPRITE_NONE;

    CreateTextSprite(SPRITE_HOME_NAME, 330.f, 10.f, 0, TeamNames[0], 32);
    CreateTextSprite(SPRITE_HOME_GOALS, 340.f, 10.f, 0, "0", 0);
    CreateTextSprite(SPRITE_AWAY_GOALS, 400.f, 10.f, 0, "0", 0);
    CreateTextSprite(SPRITE_AWAY_NAME, 450.f, 10.f, 0, TeamNames[1], 0);
    for (unsigned h : {SPRITE_HOME_NAME, SPRITE_HOME_GOALS, SPRITE_AWAY_GOALS, SPRITE_AWAY_NAME}) ShowSpriteInactive(h);
    if (!LoadRequested) TeamGoals[0] = TeamGoals[1] = 0;

    CreateTextSprite(SPRITE_CLOCK, 691.f, 58.f, 1, "00:00", 0);
    CreateTextSprite(SPRITE_TURN_BANNER, 328.f, 30.f, 1, " ", 0);
    CreateTextSprite(SPRITE_TURN_DETAIL, 319.f, 47.f, 1, " ", 0);
    CreateTextSprite(SPRITE_REFEREE_BANNER, 400.f, 67.f, 1, " ", 0);
    for (unsigned h : {SPRITE_CLOCK, SPRITE_TURN_BANNER, SPRITE_TURN_DETAIL, SPRITE_REFEREE_BANNER})
        ShowSpriteInactive(h);

    ResetEventTicker();
    for (int32_t line = 0; line < TICKER_LINE_COUNT; ++line) {
        CreateTextSprite(SPRITE_TICKER_FIRST + (unsigned)line, 400.f, 89.f, 1, " ", 0);
        ShowSpriteInactive(SPRITE_TICKER_FIRST + (unsigned)line);
    }

    SpriteImageWidth = 160;
    SpriteImageHeight = 56;
    CreateImageSprite(SPRITE_LOGO, 637.f, 7.f, 160.f, 56.f, "textures\\slogo.tga", MakeRect(0.f, 0.f, 160.f, 56.f), 0);

    struct Button {
        unsigned picture, caption;
        const char* file;
        float height, y, captionX, captionY;
        const char* text;
    };
    static const Button buttons[] = {
        {SPRITE_BUTTON_END_TURN, SPRITE_CAPTION_END_TURN, "textures\\endturn.tga", 36.f, 529.f, 700.f, 564.f,
         "End Turn"},
        {SPRITE_BUTTON_PASS, SPRITE_CAPTION_PASS, "textures\\pass.tga", 37.f, 409.f, 721.f, 444.f, "Pass"},
        {SPRITE_BUTTON_SYSTEM, SPRITE_CAPTION_SYSTEM, "textures\\options.tga", 37.f, 469.f, 711.f, 504.f, "System"},
        {SPRITE_BUTTON_SUBSTITUTE, SPRITE_CAPTION_SUBSTITUTE, "textures\\sub.tga", 37.f, 349.f, 687.f, 384.f,
         "Substitute"}};
    for (const Button& b : buttons) {
        SpriteImageWidth = 128;
        SpriteImageHeight = (int32_t)b.height;
        CreateImageSprite(b.picture, 700.f, b.y, 128.f, b.height, b.file, MakeRect(0.f, 0.f, 128.f, b.height), 0);
        CreateTextSprite(b.caption, b.captionX, b.captionY, 1, b.text, 0);
    }
    EnableButtonPair(SPRITE_CAPTION_SUBSTITUTE, false);

    std::memset(&Chat, 0, sizeof Chat);
    ChatEntryActive = 0;
    OtherComputerLeft = 0;
    ChatJustEnded = false;
    CreateTextSprite(SPRITE_CHAT_IN, CHAT_LABEL_X, CHAT_IN_Y, 1, "In>", 0);
    CreateTextSprite(SPRITE_CHAT_SEND, CHAT_LABEL_X, CHAT_SEND_Y, 1, "Send>", 0);
    CreateTextSprite(SPRITE_CHAT_LINE, CHAT_LINE_X, CHAT_SEND_Y, 1, " ", 0);
    for (unsigned h : {SPRITE_CHAT_IN, SPRITE_CHAT_SEND, SPRITE_CHAT_LINE}) {
        if (IsNetworkGame())
            ShowSpriteInactive(h);
        else
            HideSprite(h);
    }

    // Random draws of a network game come from the table both computers share, and the scene load
    // already draws (the automatic kick-off pass plays at once): the table is in use and filled
    // before it, so that no draw comes from this computer's own generator and every match from
    // the same seed plays alike, the first of a session as much as any later one.
    if (IsNetworkGame()) {
        UseSharedRandom = true;
        // Filling also sends the table to the other computer (the random-table message) through the
        // session's sender.
        if (IsNetworkHost()) FillSharedRandomTable();
    } else {
        UseSharedRandom = false;
    }

    BuildMatchPanels();
    // The edge the pointer last rested on in a match may be long gone: the match takes where the
    // pointer is now.
    UpdateEdgeScroll();
    LoadMatchScene();
    InitPhaseDurations();

    if (LoadRequested) {
        LoadSavedGame(LoadSlot);
        LoadRequested = 0;
        LoadKitTexture();
        RefreshShirtNumbers();
    }
    ShowScoreboard();
    CreateTextSprite(SPRITE_DISCONNECTED, 400.f, DISCONNECTED_Y, 1, "OTHER PLAYER IS NO LONGER CONNECTED", 1);
    HideSprite(SPRITE_DISCONNECTED);

    if (IsNetworkGuest()) {
        HideSprite(SPRITE_CAPTION_SYSTEM);
        HideSprite(SPRITE_CAPTION_END_TURN);
        DeactivateSprite(SPRITE_BUTTON_SYSTEM);
        DeactivateSprite(SPRITE_BUTTON_END_TURN);
        EnableButtonPair(SPRITE_CAPTION_PASS, false);
    }
    Competition.matchInProgress = 1;
    MatchScreenActive = 1;
    PlayPrimarySound(SOUND_CROWD, true);
}

void SetUpKickOff(int32_t scoringSide)
{
    TurnPhase = scoringSide == 1 ? PHASE_HOME_PLANS : PHASE_AWAY_PLANS;
    KickOffPhase = TurnPhase;
    for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
        MatchPlayer& m = MatchPlayers[p];
        m.moveTarget = D3DVECTOR{FormationX(p), 0.f, FormationZ(p)};
        m.action = 0;
        if (const ModelInstance* model = PlayerModel(p)) m.heading = model->Rotation.y;
    }
    if (ModelInstance* ball = BallModel()) {
        ball->Position = D3DVECTOR{CENTRE_X, BALL_REST_HEIGHT, CENTRE_Z};
        ball->Rotation.y = 0.f;
        ball->MatrixValid = 0;
        ball->Moved = 1;
        SetInstanceVisible(TheBall.model, true);
    }
    TheBall.rotation = 0.f;
    SettleBallOnItself();
    BallInFlight = 0;
    BallHolder = 0;
    LastTouchSide = 0;
    const int32_t striker = KickOffPhase == PHASE_HOME_PLANS ? 9 : 20;
    MatchPlayers[striker].moveTarget = D3DVECTOR{CENTRE_X, 0.f, CENTRE_Z};
    MatchPlayers[striker + 1].moveTarget = D3DVECTOR{CENTRE_X, 0.f, KICK_OFF_PARTNER_Z};
    LastHolder = BallHolder;
    LastSelectedHome = 9;
    LastSelectedAway = 20;
    SelectedPlayer = 9;
    RefreshPreviews();
    GoalInProgress = 0;
    HideSprite(SPRITE_REFEREE_BANNER);
    KickOffPending = 1;
    KickOffPartner = SelectedPlayer + 2;
    ShowRefereeBanner();
    // Through the walk-in the ball lies on the spot with nobody on it.
    ShowTurnBanner();
    PlaceNumberMarkers(true);
    PhaseTimer = 0.f;
    SetWantedKickOffCamera();
}

void StartHalfKickOff()
{
    BallInFlight = 0;
    WaitingForBall = 0;
    KickAimMode = 0;
    const bool secondHalf = Half == 2;
    for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
        MatchPlayer& m = MatchPlayers[p];
        const bool home = p < SIDE_SIZE;
        const float facing = (home != secondHalf) ? 3.f * HALF_PI : HALF_PI;
        m.moveTarget = D3DVECTOR{FormationX(p), 0.f, FormationZ(p)};
        m.heading = facing;
        m.action = 0;
        if (ModelInstance* model = PlayerModel(p)) {
            model->Position = D3DVECTOR{m.moveTarget.x, 0.f, m.moveTarget.z};
            model->Rotation.y = facing;
            model->MatrixValid = 0;
            model->Moved = 1;
        }
        SetPlayerAnimation(p, ANIM_STAND);
    }
    int32_t striker;
    if (KickOffPhase != PHASE_HOME_PLANS) {
        TurnPhase = PHASE_AWAY_PLANS;
        BallHolder = 21;
        LastTouchSide = 2;
        striker = 20;
    } else {
        TurnPhase = PHASE_HOME_PLANS;
        BallHolder = 10;
        LastTouchSide = 1;
        striker = 9;
    }
    const D3DVECTOR spots[2] = {{CENTRE_X, 0.f, CENTRE_Z}, {CENTRE_X, 0.f, KICK_OFF_PARTNER_Z}};
    for (int k = 0; k < 2; ++k) {
        MatchPlayers[striker + k].moveTarget = spots[k];
        PlaceModel(MatchPlayers[striker + k].model, spots[k].x, 0.f, spots[k].z);
    }
    // The side that kicks off plans now: after a walk-in its System and End Turn buttons must come
    // back (the moving phase before the goal took them away); the computer's side has none.
    const bool planner = IsLocalSideToPlan(TurnPhase) && (MatchSetup.managers == 2 || TurnPhase == PHASE_HOME_PLANS);
    EnableButtonPair(SPRITE_CAPTION_SYSTEM, planner);
    EnableButtonPair(SPRITE_CAPTION_END_TURN, planner);
    SortByDistanceToBall();
    LastHolder = BallHolder;
    GiveBallToPlayer(striker);
    SettleBallOnItself();
    PhaseTimer = 0.f;
    SelectedPlayer = striker;
    PlaceSelectionMarker(SelectedPlayer);
    KickOffPending = 1;
    KickOffPartner = SelectedPlayer + 2;
    RefreshPreviews();
    PlaceNumberMarkers(true);
    ShowRefereeBanner();
    ShowTurnBanner();
    PlaySecondarySound(SOUND_WHISTLE_LONG, false);
}

void OnMatchScreenFrame(float frameTime)
{
    if (!MatchScreenActive || !TheAppConstructed()) return;
    if (!std::isfinite(frameTime) || frameTime < 0.f) frameTime = 0.f;
    TheApp.ElapsedTime = frameTime;
    // A match that was over when the other computer left still goes on to its result.
    if (OtherComputerLeft && MatchStopState != STOP_FULL_TIME) {
        StandStill();
        return;
    }
    if (IsNetworkGame() && (TurnPhase == PHASE_HOME_MOVES || TurnPhase == PHASE_AWAY_MOVES)) {
        // Both computers simulate the moving phase in the same fixed steps.
        NetStepAccumulator += frameTime;
        if (NetStepAccumulator < NET_FIXED_STEP) return;
        TheApp.ElapsedTime = NET_FIXED_STEP;
        NetStepAccumulator = 0.f;
    }
    UpdateMatch();
}

void UpdateMatch()
{
    if (!TheAppConstructed()) return;
    // The developer's constant step never replaces the network's fixed step of a moving phase,
    // which both computers must take alike.
    const bool networkMoving = IsNetworkGame() && (TurnPhase == PHASE_HOME_MOVES || TurnPhase == PHASE_AWAY_MOVES);
    if (ConstantTime && !networkMoving) TheApp.ElapsedTime = CONSTANT_TIME_STEP;
    const float step = MatchStepSeconds();
    ScrollEventTicker();

    if (MatchStopState == STOP_FULL_TIME) {
        PhaseTimer += step;
        if (PhaseTimer <= FULL_TIME_SECONDS) {
            FinishStep(step, false);
            return;
        }
        // The totals are added once, however often the step is called afterwards.
        if (!MatchScreenActive) return;
        MatchScreenActive = 0;
        AccumulateSeasonStats();
        const int32_t mode = Competition.gameMode;
        SetScreen(kResultScreens[mode >= 0 && mode < 3 ? mode : 0]);
        return;
    }

    if (GoalInProgress) {
        PhaseTimer += step;
        if (PhaseTimer > GOAL_PAUSE_SECONDS) {
            GoalInProgress = 0;
            AddClockSteps(30);
            SetUpKickOff(LastScoringSide);
            MatchStopState = STOP_KICK_OFF;
            WalkInAfterGoal = 1;
            PhaseTimer = 0.f;
            ShowRefereeBanner();
        }
    } else if (MatchStopState == STOP_KICK_OFF) {
        WalkIn();
    } else if (MatchStopState == STOP_IN_PLAY || MatchStopState == STOP_GOAL || MatchStopState == STOP_UNUSED_5) {
        MovePlayers(true);
        if ((TurnPhase == PHASE_HOME_MOVES || TurnPhase == PHASE_AWAY_MOVES) && BallInFlight) UpdateBall();
        if (MatchStopState == STOP_IN_PLAY) {
            CheckGoal(0);
            if (!GoalInProgress) CheckBallOut();
        }
    } else {
        RestartStep();
    }
    if (MatchStopState == STOP_FULL_TIME) return;
    FinishStep(step, true);
}

void CancelKick()
{
    SettleBallOnItself();
    BallInFlight = 0;
    ShotClass = 0;
    BendAiming = 0;
    TheBall.bendMouseX = TheBall.bendRefMouseX;
    TheBall.bendMouseY = TheBall.bendRefMouseY;
    if (BallHolder > 0 && IsPlayerIndex(BallHolder - 1)) {
        MatchPlayer& kicker = MatchPlayers[BallHolder - 1];
        if (kicker.action == ANIM_PASS || kicker.action == ANIM_SHOOT || kicker.action == ANIM_THROW_IN)
            kicker.action = 0;
    }
    Hide(AimMarkerModel);
    ShowKickPreview(true);
}
