// What the staging area's own files share and nothing else includes: its trace, its caption,
// an empty slot, the session's description and the dialog template. The stage is in files by
// topic: NetStage.cpp (the stage's life: start, run, end, sending), NetStageMessages.cpp (the
// stage messages checked and acted on, from DirectPlay's threads), NetStageHost.cpp (what only
// the host does: seating players, the slot table, start and cancel) and NetStageDialog.cpp (the
// dialog, its slots and its chat).
#pragma once

#include "fenwolt/Game/Network/NetStage.h"
#include "platform/dplay8/dplay8.h"
#include "platform/dplay8/dxerr8.h"

#include <cstring>
#include <vector>

namespace netstage {

inline const char* const SourceUnit = "Game\\NetStage";
inline const char* const StageCaption = "DirectPlay Multiplayer Stage";
constexpr int StageIcon = 101;

#define STAGE_TRACE(hr, what) DXTrace(netstage::SourceUnit, __LINE__, (hr), (what), TRUE)

inline void ClearSlot(StageSlot& slot)
{
    slot.status = SLOT_OPEN;
    std::memset(slot.name, 0, sizeof slot.name);
    slot.dpnid = SLOT_NO_PLAYER;
}

// The session's description as DirectPlay keeps it, into `buffer`.
HRESULT ReadApplicationDesc(IDirectPlay8Peer* peer, std::vector<BYTE>& buffer);

// The stage dialog's template, registered once (NetStageDialog.cpp).
void RegisterStageTemplate();

}  // namespace netstage
