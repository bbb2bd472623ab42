/*
 * Moves the game's live globals into a saved game's record and back. Both directions share one
 * list of field-to-global pairs and differ only in which side is copied, so a pair added to the
 * list is both captured and applied. Capture also records each model's pose and some fixed words.
 * Apply first keeps the scene's own instance handles, overwrites the globals, then writes the
 * poses into whichever instances the players and ball end up naming.
 */
#include "fenwolt/Game/FrontEnd/SavedGameCapture.h"

#include "fenwolt/Game/Engine/Camera.h"
#include "fenwolt/Game/Engine/Instances.h"
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/League.h"
#include "fenwolt/Game/FrontEnd/Kits.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Match/BallFlight.h"
#include "fenwolt/Game/Match/Banners.h"
#include "fenwolt/Game/Match/Hud.h"
#include "fenwolt/Game/Match/MatchRecords.h"
#include "fenwolt/Game/Match/MatchScreen.h"
#include "fenwolt/Game/Match/Previews.h"
#include "fenwolt/Game/Match/Rules.h"
#include "fenwolt/Game/Match/TurnEngine.h"

#include <cstddef>
#include <cstdio>

namespace {

// Plain assignment. Both sides must be of the same type T, so a field whose type differs from its
// global cannot be linked and is copied by hand instead.
template <class T>
void CopyField(T& to, const T& from)
{
    to = from;
}

// Copies arrays element by element, recursing, so arrays of arrays and arrays of records copy
// through the same call.
template <class T, size_t N>
void CopyField(T (&to)[N], const T (&from)[N])
{
    for (size_t i = 0; i < N; ++i) CopyField(to[i], from[i]);
}

// The record's fields that are each a plain copy of one global, named with that global, in the
// order of the file: capture copies every global into its field, apply every field back. The
// fields left out are made or put back by hand below: the header's time and slot, the words a
// capture fixes, the poses, and what apply checks against this run (instances, kits, points).
template <class State, class Link>
void LinkSavedGame(State& s, Link link)
{
    link(s.header.matchInProgress, Competition.matchInProgress);
    link(s.cameraTarget, CameraTarget);
    link(s.cameraEye, CameraEye);
    link(s.goals[0], HomeGoals);
    link(s.goals[1], AwayGoals);
    link(s.lastScoringSide, LastScoringSide);
    link(s.goalSideTable, GoalSideTable);
    link(s.ballInBox, BallInBox);
    link(s.players, MatchPlayers);
    link(s.formationX, FormationTables.x);
    link(s.formationZ, FormationTables.z);
    link(s.formationRole, FormationTables.role);
    link(s.formationWing, FormationTables.wingFlag);
    link(s.selectedPlayer, SelectedPlayer);
    link(s.lastSelectedHome, LastSelectedHome);
    link(s.lastSelectedAway, LastSelectedAway);
    link(s.showBallMarker, ShowBallMarker);
    link(s.tickerInUse, TickerLineInUse);
    link(s.tickerX, TickerLineX);
    link(s.ball, TheBall);
    link(s.ballHolder, BallHolder);
    link(s.lastHolder, LastHolder);
    link(s.lastTouchSide, LastTouchSide);
    link(s.kickOffPending, KickOffPending);
    link(s.kickOffPartner, KickOffPartner);
    link(s.ballFlightWord[0], PendingKickKind);
    link(s.wantedTarget, WantedCameraTarget);
    link(s.wantedEye, WantedCameraEye);
    link(s.pickedPoint, PickedPoint);
    link(s.turnPhase, TurnPhase);
    link(s.phaseTimer, PhaseTimer);
    link(s.phaseDuration, PhaseDuration);
    link(s.kickOffPhase, KickOffPhase);
    link(s.minute, Minute);
    link(s.second, Second);
    link(s.half, Half);
    link(s.firstKickOffSide, FirstKickOffSide);
    link(s.eventFlags, EventFlags);
    link(s.matchStopState, MatchStopState);
    link(s.penaltyEnd, PenaltyEnd);
    link(s.restartSide, RestartSide);
    link(s.setPieceTaker, SetPieceTaker);
    link(s.takerHasBall, TakerHasBall);
    link(s.deadBallKickPending, DeadBallKickPending);
    link(s.throwInPending, ThrowInPending);
    link(s.restartSpot, RestartSpot);
    link(s.restrictedFirst, RestrictedFirst);
    link(s.restrictedEnd, RestrictedEnd);
    link(s.keepAwayDistance, KeepAwayDistance);
    link(s.restartPending, RestartPending);
    link(s.infoPanelShown, InfoPanelShown);
    link(s.hudPanelX, HudPanelX);
    link(s.hudPanelY, HudPanelY);
    link(s.gameMode, Competition.gameMode);
    link(s.teamNames, TeamNames);
    link(s.squads, TeamSquads);
    link(s.stoppageTurns, StoppageTurns);
    link(s.cupRound, Competition.cupRound);
    link(s.leagueMatch, Competition.leagueMatch);
    link(s.league, League);
    link(s.managers, MatchSetup.managers);
    link(s.substitutionsMade, SubstitutionsMade);
    link(s.benchSlotUsed, BenchSlotUsed);
    link(s.injuryCount, InjuryCount);
    link(s.lastKicker, LastKicker);
    link(s.distanceOrder, DistanceOrder);
    link(s.selectionCycleIndex, SelectionCycleIndex);
    link(s.minutesPerHalf, MatchSetup.minutesPerHalf);
    link(s.abilitySwapLocked, MatchSetup.abilitySwapLocked);
}

// Gives an all-zero snapshot when the handle names no instance. Each of the 17 animation channels
// is copied as its current frame, next frame, blend and time.
InstanceSnapshot TakeSnapshot(int32_t instance)
{
    InstanceSnapshot s{};
    const ModelInstance* m = InstanceAt(instance);
    if (!m) return s;
    s.position = m->Position;
    s.rotationY = m->Rotation.y;
    s.animationSlot = m->AnimationSlot;
    for (int c = 0; c < SNAPSHOT_CHANNELS; ++c) {
        s.currentFrame[c] = m->AnimCurrentFrame[c];
        s.nextFrame[c] = m->AnimNextFrame[c];
        s.blend[c] = m->AnimBlend[c];
        s.timeInFrame[c] = m->AnimTimeInFrame[c];
    }
    return s;
}

}  // namespace

void CaptureSavedGame(SavedGameState& s, int32_t slot, const char* timeText)
{
    // Resetting the whole record leaves every field not set below at zero, including reserved
    // words 2..9.
    s = SavedGameState{};
    // snprintf cuts the text to 259 characters and always ends it with a terminator. A null time
    // text is stored as empty.
    std::snprintf(s.header.timeText, sizeof s.header.timeText, "%s", timeText ? timeText : "");
    s.header.slot = slot;
    s.header.gameMode = Competition.gameMode;
    LinkSavedGame(s, [](auto& field, const auto& global) { CopyField(field, global); });
    s.ordersFlag = 0;
    // The second flight word is an int32_t in the file, but apply stores it back with a uint8_t
    // cast, so it is copied by hand rather than linked.
    s.ballFlightWord[1] = PendingKickGood;
    for (int32_t i = 0; i < PLAYER_COUNT; ++i) s.instances[i] = TakeSnapshot(MatchPlayers[i].model);
    {
        // For the ball only position and rotation are kept. The zeroed animation fields still fall
        // inside the ranges the reader checks.
        const InstanceSnapshot ball = TakeSnapshot(TheBall.model);
        s.instances[PLAYER_COUNT] = InstanceSnapshot{};
        s.instances[PLAYER_COUNT].position = ball.position;
        s.instances[PLAYER_COUNT].rotationY = ball.rotationY;
    }
    s.kitChoice[0] = MatchSetup.kitChoice[0];
    s.kitChoice[1] = MatchSetup.kitChoice[1];
    s.pointsToSpend[0] = Competition.pointsToSpend[0];
    s.pointsToSpend[1] = Competition.pointsToSpend[1];
    s.reservedWord = -1;
    s.kickFlag = 1;
    // Stored plus one, so that 0 means not kept. Difficulty 0 is written as 1, and apply turns 1
    // back into 0.
    s.reserved[RESERVED_DIFFICULTY] = MatchSetup.difficulty + 1;
    s.reserved[RESERVED_MANAGER] = Competition.currentManager + 1;
}

void ApplySavedGame(const SavedGameState& s)
{
    // Instance indices are handles into this run's scene: where the scene is loaded its own
    // players and ball keep their instances, whatever the file names.
    int32_t liveModel[PLAYER_COUNT], liveMarker[PLAYER_COUNT];
    // These handles must be taken before the link below, because the link replaces the whole
    // MatchPlayers and TheBall records with the file's, handles included.
    for (int32_t i = 0; i < PLAYER_COUNT; ++i) {
        liveModel[i] = MatchPlayers[i].model;
        liveMarker[i] = MatchPlayers[i].numberMarkerModel;
    }
    const int32_t liveBall = TheBall.model, liveBallMarker = TheBall.markerModel;

    LinkSavedGame(s, [](const auto& field, auto& global) { CopyField(global, field); });

    // A live handle is restored only if its instance is in use. Otherwise the handle from the file
    // stays, and the pose below goes to that instance.
    for (int32_t i = 0; i < PLAYER_COUNT; ++i) {
        const ModelInstance* m = InstanceAt(liveModel[i]);
        if (m && m->InUse) {
            MatchPlayers[i].model = liveModel[i];
            MatchPlayers[i].numberMarkerModel = liveMarker[i];
        }
    }
    if (const ModelInstance* m = InstanceAt(liveBall); m && m->InUse) {
        TheBall.model = liveBall;
        TheBall.markerModel = liveBallMarker;
    }
    PendingKickGood = (uint8_t)s.ballFlightWord[1];

    // The pose of every player's model and of the ball, into the instances the records name.
    for (int32_t i = 0; i < PLAYER_COUNT; ++i) {
        // The handle used here is the one left after the restore above. A handle with no instance
        // behind it is skipped.
        ModelInstance* m = InstanceAt(MatchPlayers[i].model);
        if (!m) continue;
        const InstanceSnapshot& snap = s.instances[i];
        m->Position = snap.position;
        m->Rotation.y = snap.rotationY;
        m->AnimationSlot = snap.animationSlot;
        for (int c = 0; c < SNAPSHOT_CHANNELS; ++c) {
            m->AnimCurrentFrame[c] = snap.currentFrame[c];
            m->AnimNextFrame[c] = snap.nextFrame[c];
            m->AnimBlend[c] = snap.blend[c];
            m->AnimTimeInFrame[c] = snap.timeInFrame[c];
        }
        // Animation stops and the instance is marked as moved with an invalid matrix, so the
        // restored position and rotation take effect.
        m->Animating = 0;
        m->MatrixValid = 0;
        m->Moved = 1;
    }
    // The ball gets back only what capture kept: its position and Y rotation.
    if (ModelInstance* ball = InstanceAt(TheBall.model)) {
        ball->Position = s.instances[PLAYER_COUNT].position;
        ball->Rotation.y = s.instances[PLAYER_COUNT].rotationY;
        ball->MatrixValid = 0;
        ball->Moved = 1;
    }

    // A kit list that has changed since the save (fewer files) falls back to the default kits.
    if (s.kitChoice[0] < KitTable.count && s.kitChoice[1] < KitTable.count) {
        MatchSetup.kitChoice[0] = s.kitChoice[0];
        MatchSetup.kitChoice[1] = s.kitChoice[1];
    } else {
        SetDefaultKits();
    }
    // The reader allows negative points, but a negative count is applied as 0; for example, -5
    // becomes 0.
    Competition.pointsToSpend[0] = s.pointsToSpend[0] < 0 ? 0 : s.pointsToSpend[0];
    Competition.pointsToSpend[1] = s.pointsToSpend[1] < 0 ? 0 : s.pointsToSpend[1];
    // A word of 0 leaves the current difficulty or manager as it is. A stored 3 gives 2.
    if (s.reserved[RESERVED_DIFFICULTY] > 0) MatchSetup.difficulty = s.reserved[RESERVED_DIFFICULTY] - 1;
    if (s.reserved[RESERVED_MANAGER] > 0) Competition.currentManager = s.reserved[RESERVED_MANAGER] - 1;
}
