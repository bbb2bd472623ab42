// The two-computer start in the squad editor: both squads cross before the match, the host
// starting only once the guest's squad is there.
#pragma once

// The hand-shake starts afresh (the set-up screen hands over to the editor, or the session ends).
// Rebuilding the editor after SAVE TEAM or LOAD TEAM keeps it.
void ResetSquadHandshake();
