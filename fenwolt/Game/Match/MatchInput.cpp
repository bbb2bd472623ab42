#include "fenwolt/Game/Match/MatchScreen.h"

#include "fenwolt/Game/Engine/Camera.h"
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/ConfirmBox.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/FrontEnd/TextEntry.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Engine/Sprites.h"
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
#include "fenwolt/common/Utilities.h"

using namespace matchgeo;
using namespace matchscreen;

bool matchscreen::ChatJustEnded = false;

namespace {
constexpr uint32_t WM_NETWORK_NOTIFY = WM_USER + 1;

// The HUD button whose caption and picture are the pair.
bool IsButton(SpriteHandle hit, uint32_t caption, uint32_t picture) { return hit == caption || hit == picture; }

bool SpriteClickable(unsigned handle)
{
    const Sprite* s = SpriteAt(handle);
    return s && s->IsActive() && s->IsVisible();
}

bool OrdersAllowed()
{
    // Once the other computer has gone, an order here would move a side nobody manages (or play
    // the survivor's side on alone).
    if (OtherComputerLeft) return false;
    return !TextEntryRunning && MatchStopState != STOP_KICK_OFF &&
        (MatchSetup.managers == 2 || TurnPhase == PHASE_HOME_PLANS);
}

// In a network game the other computer hears about the order of the side that plans here.
void SendOrderOfSelected()
{
    if (IsNetworkGame() && IsLocalSideToPlan(TurnPhase) && IsPlayerIndex(SelectedPlayer))
        SendGameMessageFor(GAME_MSGID_PLAYER_STATE, SelectedPlayer);
}

void SelectByKey(int32_t n)
{
    int32_t p = n;
    if (MatchSetup.managers == 2 && TurnPhase != PHASE_HOME_PLANS) p += SIDE_SIZE;
    if (!IsPlayerIndex(p)) return;
    SelectedPlayer = p;
    if (Options.PitchLevelView)
        FocusCamera(p);
    else
        CameraBehindPlayer(p);
    CyclePlayerSelection(0);
}

// The hovered sprite back to its own colours: the substitution panel's buttons are dark on
// white, the others white on black.
void UnhighlightHovered()
{
    if (HoveredSprite == SPRITE_NONE) return;
    if (HoveredSprite >= SPRITE_SUB_PREV_BENCH && HoveredSprite <= SPRITE_SUB_NEXT_PLAYER) {
        SetTextColours(0, 0, 0, 255, 255, 255);
        UnhighlightTextSprite(HoveredSprite);
        UseWhiteTextColours();
    } else {
        UnhighlightTextSprite(HoveredSprite);
    }
    HoveredSprite = SPRITE_NONE;
}

void HighlightHovered(SpriteHandle hit)
{
    if (hit == HoveredSprite) return;
    UnhighlightHovered();
    SetHighlightColours(127, 127, 0, 0, 0, 0);
    HighlightTextSprite(hit);
    HoveredSprite = hit;
}

void OnMouseMove()
{
    const SpriteHandle hit = HitTestSprites();
    const bool inButtons = hit >= 100 && hit <= 1003;
    const bool inSubPanel = SubstitutionMode && hit >= SPRITE_SUB_PREV_BENCH && hit <= SPRITE_SUB_NEXT_PLAYER;
    if (inButtons || inSubPanel) {
        HighlightHovered(hit);
    } else if (hit == SPRITE_NONE) {
        UnhighlightHovered();
        // A drag aims, bends or turns a player: no more of that once the other computer has gone.
        if (!OtherComputerLeft && HandlePitchDrag())
            SetHighlightCursor();
        else
            SetNormalCursor();
    }
    UpdateEdgeScroll();
}

void StepPitchPlayerForSubstitution(int32_t direction)
{
    const int32_t p = IsPlayerIndex(SelectedPlayer) ? SelectedPlayer : 0;
    const int32_t first = p < SIDE_SIZE ? 0 : SIDE_SIZE;
    SelectedPlayer = first + ((p - first + direction) % SIDE_SIZE + SIDE_SIZE) % SIDE_SIZE;
    PlaceSelectionMarker(SelectedPlayer);
    ShowSubstitutePanel();
}

void OnLeftButtonDown()
{
    if (OtherComputerLeft) {
        // What is left to do is in the system menu.
        if (IsButton(HitTestSprites(), SPRITE_CAPTION_SYSTEM, SPRITE_BUTTON_SYSTEM))
            OpenPopupScreen(ScreenId::SystemMenu);
        return;
    }
    if (!OrdersAllowed()) return;
    const SpriteHandle hit = HitTestSprites();
    if (hit == SPRITE_NONE) {
        HandlePitchClick(WM_LBUTTONDOWN);
        ShowMoveRange(false);
        SendOrderOfSelected();
        return;
    }
    const int32_t side = IsAwaySide(IsPlayerIndex(SelectedPlayer) ? SelectedPlayer : 0);
    if (IsButton(hit, SPRITE_CAPTION_END_TURN, SPRITE_BUTTON_END_TURN)) {
        if (SubstitutionMode || PopupOpen) return;
        if (IsNetworkGame())
            RequestEndTurn();
        else
            EndTurnIfAllowed();
    } else if (IsButton(hit, SPRITE_CAPTION_PASS, SPRITE_BUTTON_PASS)) {
        if (!KickOffPending) ToggleKickAim();
    } else if (IsButton(hit, SPRITE_CAPTION_SYSTEM, SPRITE_BUTTON_SYSTEM)) {
        OpenPopupScreen(ScreenId::SystemMenu);
        return;
    } else if (IsButton(hit, SPRITE_CAPTION_SUBSTITUTE, SPRITE_BUTTON_SUBSTITUTE)) {
        ToggleSubstitutionMode(!SubstitutionMode);
    } else if (!SubstitutionMode) {
        // The substitution panel's buttons act only while it is open.
    } else if (hit == SPRITE_SUB_PREV_BENCH || hit == SPRITE_SUB_NEXT_BENCH) {
        const int32_t next = NextUnusedBenchSlot(side, BenchSlot, hit == SPRITE_SUB_PREV_BENCH ? -1 : +1);
        if (next >= 0) BenchSlot = next;
        ShowSubstitutePanel();
    } else if (hit == SPRITE_SUB_CANCEL) {
        ToggleSubstitutionMode(false);
    } else if (hit == SPRITE_SUB_PERFORM) {
        PerformSubstitution();
        ToggleSubstitutionMode(false);
        // The turn banner names the selected player: now the one who came on.
        ShowTurnBanner();
    } else if (hit == SPRITE_SUB_PREV_PLAYER || hit == SPRITE_SUB_NEXT_PLAYER) {
        StepPitchPlayerForSubstitution(hit == SPRITE_SUB_PREV_PLAYER ? -1 : +1);
    }
}

void OnRightButtonDown()
{
    if (!OrdersAllowed() || !IsPlayerIndex(SelectedPlayer)) return;
    // A press during the other computer's planning would change a player here and not there.
    if (IsNetworkGame() && !IsLocalSideToPlan(TurnPhase)) return;
    const int32_t p = SelectedPlayer;
    MatchPlayer& m = MatchPlayers[p];
    ModelInstance* model = PlayerModel(p);
    if (BallInFlight && BallHolder == p + 1) {
        CancelKick();
    } else if (model) {
        if (Options.BeginnersCamera) {
            m.moveTarget.x = model->Position.x;
            m.moveTarget.z = model->Position.z;
        }
        CancelJump(p);
        if (PickPitchPoint() && IsMovingSidePlayer(p)) {
            if (GroundDistance(PickedPoint, model->Position) <= CLICK_PLAYER_RADIUS) {
                m.moveTarget.x = model->Position.x;
                m.moveTarget.z = model->Position.z;
                m.facePoint = PickedPoint;
                m.stance = 1;
                FacingMode = 1;
                FacingDrag = 1;
            }
        }
    }
    ShowMoveRange(false);
    SendOrderOfSelected();
}

void OnRightButtonUp()
{
    if (!OrdersAllowed()) return;
    if (FacingDrag) {
        FacingDrag = 0;
        FacingMode = 0;
    }
    if (!Options.BeginnersCamera) CyclePlayerSelection(+1);
    SendOrderOfSelected();
}

// The other computer left (it quit, failed or went silent): the match cannot go on with one of
// its two managers gone, so it stands, and this manager is left the system menu to save the
// game, restart or leave.
void StrandAfterDeparture()
{
    // Only a network match has another computer to lose, and it is lost once.
    if (OtherComputerLeft || !IsNetworkGame()) return;
    OtherComputerLeft = 1;
    DebugTrace("Net: the other computer has gone; the match stands still\n");
    // A chat line half typed goes nowhere now; the entry ends so that the keys act again.
    if (ChatEntryActive) {
        ChatEntryActive = 0;
        if (TextEntryRunning) EndTextEntry();
    }
    if (SubstitutionMode) ToggleSubstitutionMode(false);
    if (KickAimMode) ToggleKickAim();
    FacingDrag = 0;
    FacingMode = 0;
    UnhighlightHovered();
    SetNormalCursor();
    for (unsigned h : {SPRITE_CHAT_IN, SPRITE_CHAT_SEND, SPRITE_CHAT_LINE}) HideSprite(h);
    ShowSpriteInactive(SPRITE_DISCONNECTED);
    ShowTurnBanner();
    EnableButtonPair(SPRITE_CAPTION_END_TURN, false);
    EnableButtonPair(SPRITE_CAPTION_PASS, false);
    EnableButtonPair(SPRITE_CAPTION_SUBSTITUTE, false);
    EnableButtonPair(SPRITE_CAPTION_SYSTEM, true);
    if (Net.sessionSetUp) CleanupDirectPlay();
}

void OnNetworkNotification(uint32_t code)
{
    switch (code) {
    case NOTIFY_PLAYER_LEFT: StrandAfterDeparture(); break;
    case NOTIFY_PHASE_DONE: EndTurnIfAllowed(); break;
    case NOTIFY_END_TURN:
        if (IncomingEndTurnCode == END_TURN_REQUEST) {
            // Agreed only to end the other computer's planning phase as it stands here: not while
            // this computer still moves or walks in to a kick-off (it would end a phase that has
            // not begun here, and the two would plan for different sides).
            const bool ready = OtherComputerPlans() && !PopupOpen && !SubstitutionMode;
            OutgoingEndTurnCode = ready ? END_TURN_AGREE : END_TURN_NOT_READY;
            SendGameMessage(GAME_MSGID_END_TURN);
        } else if (IncomingEndTurnCode == END_TURN_NOT_READY) {
            LogMatchEvent(EVENT_NOT_READY, PLAYER_NONE, PLAYER_NONE);
        } else if (IncomingEndTurnCode == END_TURN_AGREE) {
            EndTurnBothAgreed();
        }
        break;
    default: break;
    }
}

// The keypad's camera keys; false for any other key.
bool OnCameraKey(uint32_t key)
{
    const D3DVECTOR oldEye = CameraEye, oldTarget = CameraTarget;
    switch (key) {
    case VK_NUMPAD0: ZoomCameraStep(1); break;
    case VK_DECIMAL: ZoomCameraStep(0); break;
    case VK_NUMPAD2:
    case VK_NUMPAD4:
    case VK_NUMPAD6:
    case VK_NUMPAD8:
        // A pan moves where the camera looks, not how: the chosen view goes along.
        PanCamera(int(key - VK_NUMPAD0));
        KeepCameraLookingWhereItIs();
        return true;
    // The eye-height keys go as far as the camera's floor or ceiling and no further.
    case VK_NUMPAD1:
    case VK_SUBTRACT: MoveCameraEyeHeight(-1.0f); break;
    case VK_NUMPAD3:
    case VK_ADD: MoveCameraEyeHeight(1.0f); break;
    case VK_NUMPAD7: OrbitEyeAroundTargetBy(0, MatchStepSeconds()); break;
    case VK_NUMPAD9: OrbitEyeAroundTargetBy(1, MatchStepSeconds()); break;
    case VK_DIVIDE: OrbitTargetAroundEyeBy(0, MatchStepSeconds()); break;
    case VK_MULTIPLY: OrbitTargetAroundEyeBy(1, MatchStepSeconds()); break;
    case VK_NUMPAD5: return true;
    default: return false;
    }
    // Every move keeps the camera within its bounds on its own; this brings back a camera that
    // was outside them before the press.
    SettleCameraMove(oldEye, oldTarget);
    KeepCameraWhereItIs();
    return true;
}

// Developer keys: only with the debug switch.
bool OnDeveloperKey(uint32_t key)
{
    if (!DebugMode)
        return key == VK_F4 || key == VK_F6 || key == VK_F8 || key == VK_F9 || key == VK_F11 || key == VK_F12;
    switch (key) {
    case VK_F4: EndMatch(); return true;
    case VK_F6:
        for (int i = 0; i < 60; ++i) {
            ClockStep();
            if (MatchStopState != STOP_IN_PLAY) break;
        }
        return true;
    case VK_F8:
        CheatControl = (CheatControl + 1) % 3;
        CheatPass = (CheatPass + 1) % 3;
        DebugPrintInt("Cheat Control", CheatControl);
        DebugPrintInt("Cheat Pass", CheatPass);
        return true;
    case VK_F9:
        if (IsPlayerIndex(SelectedPlayer)) {
            BallHolder = LastHolder = SelectedPlayer + 1;
            GiveBallToPlayer(SelectedPlayer);
            SettleBallOnItself();
        }
        return true;
    case VK_F11:
        if (IsPlayerIndex(SelectedPlayer)) {
            float& e = MatchPlayers[SelectedPlayer].energy;
            e = e > 10.f ? e - 10.f : 0.f;
        }
        return true;
    case VK_F12:
        ConstantTime = ConstantTime ? 0 : 1;
        DebugPrintInt("Constant Time", ConstantTime);
        return true;
    default: return false;
    }
}

void OnKeyDown(uint32_t key)
{
    if (TextEntryRunning) return;
    if (OnCameraKey(key) || OnDeveloperKey(key)) return;
    const bool orders = OrdersAllowed();
    switch (key) {
    case VK_BACK: FocusCamera(BALL_TARGET); return;
    case VK_RETURN: FocusCamera(SelectedPlayer); return;
    case VK_ESCAPE:
        // One key must not throw a match away: the question that "Restart game" asks comes first,
        // also for a manager left alone after the other computer went (his System button is there
        // for saving the game).
        ShowConfirmBox(CONFIRM_ABANDON_GAME);
        return;
    case VK_SPACE:
        if (!orders || PopupOpen || SubstitutionMode || MatchStopState == STOP_KICK_OFF) return;
        if (!SpriteClickable(SPRITE_CAPTION_END_TURN)) return;
        if (IsNetworkGame())
            RequestEndTurn();
        else
            EndTurnIfAllowed();
        return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: SetCameraHeading(SelectedPlayer, key); return;
    case 'G':
        if (orders) SelectByKey(0);
        return;
    case '0':
        if (orders) SelectByKey(9);
        return;
    case '1':
        if (orders) SelectByKey(10);
        return;
    case 'B':
        ShowBallMarker = ShowBallMarker ? 0 : 1;
        ShowBallArrow(ShowBallMarker != 0);
        return;
    case 'C':
        Options.ShowCrowd = Options.ShowCrowd ? 0 : 1;
        ApplyModelKindVisibility();
        return;
    case 'D': Options.FollowBallAtEndTurn = Options.FollowBallAtEndTurn ? 0 : 1; return;
    case 'F':
        Options.CentrePlayerWhenSelected = Options.CentrePlayerWhenSelected ? 0 : 1;
        if (Options.CentrePlayerWhenSelected) Options.PitchLevelView = 1;
        return;
    case 'I':
        Options.PlayerInfoPanel = (Options.PlayerInfoPanel + 1) % 4;
        if (Options.PlayerInfoPanel < 0) Options.PlayerInfoPanel = 0;
        ShowInfoPanelGroup(Options.PlayerInfoPanel);
        return;
    case 'M':
        if (orders) CyclePlayerSelection(-1);
        return;
    case 'N':
        if (orders) CyclePlayerSelection(+1);
        return;
    case 'P':
        if (orders && !KickOffPending && SpriteClickable(SPRITE_CAPTION_PASS)) ToggleKickAim();
        return;
    case 'S':
        Options.BeginnersCamera = Options.BeginnersCamera ? 0 : 1;
        SetOverviewCamera();
        ShowTurnBanner();
        return;
    case 'T':
        Options.PitchLevelView = (Options.PitchLevelView + 1) % 2;
        if (Options.PitchLevelView <= 0) {
            Options.PitchLevelView = 0;
            Options.CentrePlayerWhenSelected = 0;
        }
        return;
    case VK_F7:
        if (!IsNetworkGame()) return;
        if (ChatEntryActive && TextEntryRunning) {
            EndTextEntry();
        } else {
            ChatEntryActive = 1;
            TextEntry.editedSprite = SPRITE_CHAT_LINE;
            BeginTextEntry(CHAT_LINE_X, CHAT_SEND_Y, 1, nullptr, CHAT_LINE_SIZE - 1, Chat.outgoing);
            if (!TextEntryRunning) ChatEntryActive = 0;
        }
        return;
    case VK_OEM_4:
        if (IsNetworkGame()) ScrollChat(true);
        return;
    case VK_OEM_6:
        if (IsNetworkGame()) ScrollChat(false);
        return;
    default: break;
    }
    if (key >= '2' && key <= '9' && orders) SelectByKey((int32_t)(key - '2') + 1);
}
}  // namespace

void HandleMatchMessage(int32_t messageId)
{
    if (ChatJustEnded && messageId != (int32_t)WM_MATCH_CHAT_TYPED) {
        ChatJustEnded = false;
        if (messageId == WM_KEYDOWN) return;
    }
    switch (messageId) {
    case WM_MOUSEMOVE:
        if (!TextEntryRunning) OnMouseMove();
        return;
    case WM_LBUTTONDOWN: OnLeftButtonDown(); return;
    case WM_LBUTTONUP:
        if (OrdersAllowed()) {
            HandlePitchClick(WM_LBUTTONUP);
            ShowMoveRange(false);
            SendOrderOfSelected();
        }
        return;
    case WM_RBUTTONDOWN: OnRightButtonDown(); return;
    case WM_RBUTTONUP: OnRightButtonUp(); return;
    case WM_NETWORK_NOTIFY: OnNetworkNotification(LastMessageParam); return;
    case WM_MATCH_CHAT_TYPED:
        if (ChatEntryActive) {
            ChatEntryActive = 0;
            ChatJustEnded = true;
            const bool thrownAway = LastMessageId == WM_KEYDOWN && LastMessageParam == VK_ESCAPE;
            if (!thrownAway) SendGameMessage(GAME_MSGID_CHAT);
        }
        return;
    case WM_KEYDOWN: OnKeyDown(LastMessageParam); return;
    default: return;
    }
}

void RefreshSelectedPlayer()
{
    const int32_t p = SelectedPlayer;
    const ModelInstance* m = IsPlayerIndex(p) ? PlayerModel(p) : nullptr;
    if (m) {
        const MatchPlayer& mp = MatchPlayers[p];
        if (m->Position.x == mp.moveTarget.x && m->Position.z == mp.moveTarget.z)
            SetInstanceVisible(MoveTargetMarkerModels[p % SIDE_SIZE], false);
        else
            ShowMoveTargetMarker(p);
    }
    EnableButtonPair(SPRITE_CAPTION_PASS, PassButtonAvailable());
    ShowTurnBanner();
}

void CyclePlayerSelection(int32_t direction)
{
    if (direction != 0) {
        if (!Options.BeginnersCamera) {
            SelectionCycleIndex = ((SelectionCycleIndex + direction) % SIDE_SIZE + SIDE_SIZE) % SIDE_SIZE;
            const int32_t next = DistanceOrder[SelectionCycleIndex];
            if (IsPlayerIndex(next)) SelectedPlayer = next;
        } else if (IsPlayerIndex(SelectedPlayer)) {
            const int32_t first = SelectedPlayer < SIDE_SIZE ? 0 : SIDE_SIZE;
            SelectedPlayer = first + ((SelectedPlayer - first + direction) % SIDE_SIZE + SIDE_SIZE) % SIDE_SIZE;
        }
    }
    if (!IsPlayerIndex(SelectedPlayer)) SelectedPlayer = 9;
    PlaceSelectionMarker(SelectedPlayer);
    if (Options.CentrePlayerWhenSelected && CanGiveOrders()) FocusCamera(SelectedPlayer);
    RefreshSelectedPlayer();
}
