// What the squad editor's own files share and nothing else includes: the START MATCH button as
// the two-computer hand-shake shows it, the way to the loading screen, and the hand-shake's side
// of the screen's presses. SquadEditor.cpp is the screen and its rules (abilities, formation,
// bench, team slots), SquadHandshake.cpp the two-computer start; the computer's squad is in
// ComputerSquad.cpp and the kits in Kits.cpp.
#pragma once

#include "fenwolt/Game/Screens.h"

#include <cstdint>

namespace squadeditor {

// --- The screen (SquadEditor.cpp) ---------------------------------------------------------------
// START MATCH reads "AWAITING PLAYER" and takes no press.
void ShowAwaiting();
// START MATCH is shown and takes presses again.
void ShowStartButton();
// START MATCH gives way to "OTHER PLAYER IS NO LONGER CONNECTED", which takes no press.
void ShowOtherPlayerLeft();
// Meshes and vertex animations released, the loading screen next.
void GoToLoadingScreen();

// --- The two-computer hand-shake (SquadHandshake.cpp) -------------------------------------------
// START MATCH in a network game: the squad (and the ready word) to the other computer.
void PressNetworkStart();
// A notification from the network thread while the editor is up.
void OnNetworkNotification(uint32_t code);
// The guest's squad went to the host with START MATCH: nothing may change it any more.
bool SquadSentToHost();
// SAVE TEAM or LOAD TEAM: in a network game the other computer's messages wait for the editor.
void LeaveForDetour(ScreenId screen);
// The editor has been built (again): what the hand-shake had come to is shown, and the messages
// held over a detour come through.
void ResumeHandshake();

}  // namespace squadeditor
