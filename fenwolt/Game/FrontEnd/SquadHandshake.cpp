#include "fenwolt/Game/FrontEnd/SquadHandshake.h"

#include "fenwolt/Game/FrontEnd/SquadEditorInternal.h"
#include "fenwolt/Game/FrontEnd/Saves.h"
#include "fenwolt/Game/Match/Squads.h"
#include "fenwolt/Game/Network/GameMessages.h"
#include "fenwolt/Game/Network/NetState.h"

namespace {

// The hand-shake outlives the editor's rebuilding after a SAVE TEAM or LOAD TEAM detour: what was
// sent and heard before the detour still stands after it.
bool g_awaitingPeer = false;  // START MATCH pressed, waiting for the other computer
bool g_peerReady = false;     // the host heard that the guest's squad is there
// The detour screens have no use for the other computer's news: it waits until the editor is back.
bool g_heldForDetour = false;

// Both squads are already set (the other computer's arrived by message): onto the pitch and away.
void StartNetworkMatch()
{
    LoadRequested = 0;
    CopySquadToPitch(0, 0);
    CopySquadToPitch(1, 1);
    g_awaitingPeer = false;
    squadeditor::GoToLoadingScreen();
}

}  // namespace

void ResetSquadHandshake()
{
    g_awaitingPeer = false;
    g_peerReady = false;
}

namespace squadeditor {

bool SquadSentToHost() { return IsNetworkGuest() && g_awaitingPeer; }

void LeaveForDetour(ScreenId screen)
{
    if (IsNetworkGame() && Net.sessionSetUp && !g_heldForDetour) {
        HoldNetworkMessages(true);
        g_heldForDetour = true;
    }
    SetScreen(screen);
}

void ResumeHandshake()
{
    if (IsNetworkGame() && g_awaitingPeer) ShowAwaiting();
    if (g_heldForDetour) {
        g_heldForDetour = false;
        HoldNetworkMessages(false);
    }
}

void PressNetworkStart()
{
    if (!Net.sessionSetUp) return;
    SendGameMessage(GAME_MSGID_TEAM_SQUAD);
    // The host's ready word starts the guest; sent before the guest is ready it would be
    // followed by a second one that the guest's loading screen takes for "loaded".
    if (!IsNetworkHost() || g_peerReady) SendGameMessage(GAME_MSGID_READY);
    if (IsNetworkHost() && g_peerReady) {
        StartNetworkMatch();
        return;
    }
    g_awaitingPeer = true;
    ShowAwaiting();
}

void OnNetworkNotification(uint32_t code)
{
    if (!IsNetworkGame() && code != NOTIFY_PLAYER_LEFT) return;
    if (code == NOTIFY_PLAYER_LEFT) {
        g_awaitingPeer = false;
        g_peerReady = false;
        ShowOtherPlayerLeft();
        if (Net.sessionSetUp) CleanupDirectPlay();
        return;
    }
    if (code != NOTIFY_READY) return;
    if (IsNetworkHost()) {
        g_peerReady = true;
        if (g_awaitingPeer) {
            g_awaitingPeer = false;
            ShowStartButton();
        }
    } else if (g_awaitingPeer) {
        StartNetworkMatch();
    }
}

}  // namespace squadeditor
