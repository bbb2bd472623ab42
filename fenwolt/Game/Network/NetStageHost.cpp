/*
 * Keeps the host's slot table, m_Slots, guarded by m_csStageLock, and sends the whole table to
 * every player after each change through SendSlotDataToPlayers. AddPlayerToStage seats players. It
 * is called from the create-player handler once m_bSlotsReady is set, and from SeatWaitingPlayers
 * for those who joined earlier. RemovePlayerToStage reopens a slot when its player leaves. Opening
 * and closing slots moves m_lMaxPlayers, which UpdateSessionDesc writes into DirectPlay's session
 * description. Where both locks are held, Net.playerListLock is taken before m_csStageLock, and
 * most entry points return E_FAIL on a guest.
 */
#include "fenwolt/Game/Network/NetStage.h"

#include "fenwolt/Game/Network/NetStageInternal.h"
#include "fenwolt/Game/Network/GameMessages.h"
#include "fenwolt/Game/Network/NetState.h"
#include "fenwolt/common/Utilities.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dplay8/dplay8.h"
#include "platform/dplay8/dxerr8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace netstage;

// ---------------------------------------------------------------------------------------------
// Host operations
HRESULT NetStage::FindFreeSlot(int32_t* slot)
{
    // Returns S_OK with the lowest open slot, or S_FALSE when none is open; slot may be null. E.g.
    // {PLAYER, OPEN} yields slot 1, and {PLAYER, CLOSED} yields S_FALSE. AddPlayerToStage calls it
    // with m_csStageLock held.
    if (!m_bHostPlayer) return E_FAIL;
    for (int32_t i = 0; i < STAGE_SLOTS; ++i)
        if ((m_Slots[i].status & SLOT_STATE_MASK) == SLOT_OPEN) {
            if (slot) *slot = i;
            return S_OK;
        }
    return S_FALSE;
}

HRESULT NetStage::AddPlayerToStage(HWND dialog, PlayerRecord* player)
{
    if (!m_bHostPlayer) return E_FAIL;
    DPNID id;
    char name[PLAYER_RECORD_NAME_SIZE];
    // Id and name are copied under the player-list lock, and that lock is dropped before the stage
    // lock is taken.
    EnterCriticalSection(&Net.playerListLock);
    id = player->id;
    std::memcpy(name, player->name, sizeof name);
    name[sizeof name - 1] = 0;
    LeaveCriticalSection(&Net.playerListLock);

    EnterCriticalSection(&m_csStageLock);
    // A player offered twice, by his own create message and by SeatWaitingPlayers, keeps the one
    // seat he already has.
    for (const StageSlot& s : m_Slots)
        if ((s.status & SLOT_STATE_MASK) == SLOT_PLAYER && s.dpnid == id) {
            LeaveCriticalSection(&m_csStageLock);
            return S_OK;  // seated already
        }
    int32_t slot = -1;
    HRESULT found = FindFreeSlot(&slot);
    if (found == S_OK) {
        m_Slots[slot].status = SLOT_PLAYER;
        // Zeroed first so the bytes after the name carry nothing from the slot's previous holder.
        // %.14s caps the copy, so a 20-character name keeps its first 14.
        std::memset(m_Slots[slot].name, 0, sizeof m_Slots[slot].name);
        std::snprintf(m_Slots[slot].name, sizeof m_Slots[slot].name, "%.14s", name);
        m_Slots[slot].dpnid = id;
    }
    LeaveCriticalSection(&m_csStageLock);
    // With no open slot the player is told he is rejected, and the call still succeeds.
    if (found != S_OK) {
        StageMsgHeader reject{STAGE_MSGID_REJECTPLAYER};
        SendStageMessage(id, &reject, sizeof reject, 0);
        return S_OK;
    }
    EnterCriticalSection(&Net.playerListLock);
    // The record keeps its slot number, written under the lock that guards player records.
    player->slot = slot;
    LeaveCriticalSection(&Net.playerListLock);
    // The player learns his slot number first, and then everyone gets the table with him in it. A
    // guest's dialog needs both before it shows.
    StageMsgSlot message{STAGE_MSGID_SETSLOTID, slot};
    SendStageMessage(id, &message, sizeof message, 0);
    DebugTrace("NetStage: sending new player (dpid=%08x) a STAGE_MSGID_SETSLOTID message\n", static_cast<unsigned>(id));
    HRESULT hr = SendSlotDataToPlayers(dialog);
    if (FAILED(hr)) STAGE_TRACE(hr, "SendSlotDataToPlayers");
    return hr;
}

HRESULT NetStage::RemovePlayerToStage(HWND dialog, PlayerRecord* player)
{
    if (!m_bHostPlayer) return E_FAIL;
    bool opened = false;
    EnterCriticalSection(&m_csStageLock);
    // The slot is the player's only while it holds his id: a player who was never seated (his
    // record says slot 0) or whose slot went to someone else leaves the table as it is.
    for (StageSlot& s : m_Slots)
        if ((s.status & SLOT_STATE_MASK) == SLOT_PLAYER && s.dpnid == player->id && s.dpnid != 0) {
            // ClearSlot also resets name and dpnid, so the freed slot cannot match this id again.
            ClearSlot(s);
            opened = true;
        }
    LeaveCriticalSection(&m_csStageLock);
    // No slot freed means nothing to broadcast.
    if (!opened) return S_OK;
    HRESULT hr = SendSlotDataToPlayers(dialog);
    if (FAILED(hr)) STAGE_TRACE(hr, "SendSlotDataToPlayers");
    return hr;
}

void NetStage::SeatWaitingPlayers(HWND dialog)
{
    if (!Net.playerListLockMade) return;
    std::vector<PlayerRecord*> waiting;
    EnterCriticalSection(&Net.playerListLock);
    EnterCriticalSection(&m_csStageLock);
    // Set under both locks, the same ones the create-player handler holds when it reads the flag.
    // A player joining now is therefore either in this snapshot or seated by his own create
    // message, and AddPlayerToStage ignores the second offer.
    m_bSlotsReady = TRUE;
    for (PlayerRecord* record : m_players)
        if (!(record->flags & DPNPLAYER_LOCAL)) {
            AddPlayerRecordRef(record);  // alive while seated, even if he leaves meanwhile
            waiting.push_back(record);
        }
    LeaveCriticalSection(&m_csStageLock);
    LeaveCriticalSection(&Net.playerListLock);
    // Each player is seated with no lock held, since AddPlayerToStage takes the locks itself and
    // sends messages.
    for (PlayerRecord* record : waiting) {
        HRESULT hr = AddPlayerToStage(dialog, record);
        if (FAILED(hr)) STAGE_TRACE(hr, "AddPlayerToStage");
        // Gone while being seated: his departure found no slot yet, so it is freed here.
        EnterCriticalSection(&Net.playerListLock);
        EnterCriticalSection(&m_csStageLock);
        bool stillHere = std::find(m_players.begin(), m_players.end(), record) != m_players.end();
        LeaveCriticalSection(&m_csStageLock);
        LeaveCriticalSection(&Net.playerListLock);
        if (!stillHere) RemovePlayerToStage(dialog, record);
        EnterCriticalSection(&Net.playerListLock);
        // Drops the reference taken for the snapshot.
        ReleasePlayerRecord(record);
        LeaveCriticalSection(&Net.playerListLock);
    }
}

HRESULT NetStage::SendSlotDataToPlayers(HWND)
{
    if (!m_bHostPlayer) return E_FAIL;
    // The table is copied under the lock so the broadcast is one consistent snapshot, and it is
    // sent after the lock is released. The window argument is unused and the result is always
    // S_OK.
    StageData data{};
    data.id = STAGE_MSGID_SETSTAGEDATA;
    EnterCriticalSection(&m_csStageLock);
    std::memcpy(data.slots, m_Slots, sizeof m_Slots);
    LeaveCriticalSection(&m_csStageLock);
    DebugTrace("NetStage: sending STAGE_MSGID_SETSTAGEDATA to all players\n");
    SendStageMessage(DPNID_ALL_PLAYERS_GROUP, &data, sizeof data, 0);
    return S_OK;
}

HRESULT NetStage::UpdateSessionDesc()
{
    if (!m_bHostPlayer) return E_FAIL;
    IDirectPlay8Peer* peer = m_pDP;
    if (!peer) return STAGE_NOT_INITIALIZED;
    std::vector<BYTE> buffer;
    // The description is read into a byte buffer, only dwMaxPlayers is changed, and the whole
    // description is written back.
    HRESULT hr = ReadApplicationDesc(peer, buffer);
    if (FAILED(hr)) return STAGE_TRACE(hr, "GetApplicationDesc");
    auto* desc = reinterpret_cast<DPN_APPLICATION_DESC*>(buffer.data());
    EnterCriticalSection(&m_csStageLock);
    // A negative count is clamped to 0.
    desc->dwMaxPlayers = static_cast<DWORD>(std::max(0, m_lMaxPlayers));
    LeaveCriticalSection(&m_csStageLock);
    hr = peer->SetApplicationDesc(desc, 0);
    if (FAILED(hr)) return STAGE_TRACE(hr, "SetApplicationDesc");
    return S_OK;
}

HRESULT NetStage::ChangePlayerReadyStatus(HWND dialog, BOOL ready)
{
    // The local flag changes at once on either side.
    m_bLocalReady = ready;
    if (!m_bHostPlayer) {
        int32_t slot = m_lLocalSlotNumber;
        DWORD hostId = m_dpnidHost;
        // Until the slot number and the host's id are known, the flag stays local only.
        if (!IsValidStageSlot(slot) || hostId == 0) {
            DebugTrace("NetStage: no slot or host known yet; ready flag not sent\n");
            return S_OK;
        }
        // The display follows when the host sends the table back.
        StageMsgSlot message{ready ? STAGE_MSGID_SETREADY : STAGE_MSGID_CLEARREADY, slot};
        SendStageMessage(hostId, &message, sizeof message, 0);
        return S_OK;
    }
    // The host's own ready flag lives in slot 0 of the table.
    EnterCriticalSection(&m_csStageLock);
    if (ready)
        m_Slots[0].status |= SLOT_READY;
    else
        m_Slots[0].status &= ~SLOT_READY;
    LeaveCriticalSection(&m_csStageLock);
    HRESULT hr = SendSlotDataToPlayers(dialog);
    if (FAILED(hr)) STAGE_TRACE(hr, "SendSlotDataToPlayers");
    return hr;
}

HRESULT NetStage::ChangePlayerSlotStatus(HWND dialog, int32_t slot)
{
    if (!m_bHostPlayer) return E_FAIL;
    // Out-of-range slots and the host's own slot are left alone.
    if (!IsValidStageSlot(slot) || slot == m_lLocalSlotNumber) return S_OK;
    EnterCriticalSection(&m_csStageLock);
    StageSlot before = m_Slots[slot];
    LeaveCriticalSection(&m_csStageLock);

    // A seated slot asks before rejecting its player. An open slot closes and a closed one opens,
    // each time moving m_lMaxPlayers by one. E.g. with m_lMaxPlayers at 4, closing slot 1 leaves
    // 3, which UpdateSessionDesc writes to the session.
    const int32_t state = before.status & SLOT_STATE_MASK;
    if (state == SLOT_PLAYER) {
        // Asked with no lock held: the network keeps running while the host makes up his mind.
        char question[64];
        std::snprintf(question, sizeof question, "Do you want to reject %s?", before.name);
        if (MessageBoxA(dialog, question, StageCaption, MB_YESNO) != IDYES) return S_OK;
        bool rejected = false;
        EnterCriticalSection(&m_csStageLock);
        // Only if the same player still holds the slot.
        if ((m_Slots[slot].status & SLOT_STATE_MASK) == SLOT_PLAYER && m_Slots[slot].dpnid == before.dpnid) {
            m_Slots[slot].status = SLOT_OPEN;
            rejected = true;
        }
        LeaveCriticalSection(&m_csStageLock);
        if (!rejected) return S_OK;
        StageMsgHeader reject{STAGE_MSGID_REJECTPLAYER};
        SendStageMessage(before.dpnid, &reject, sizeof reject, 0);
    } else {
        EnterCriticalSection(&m_csStageLock);
        int32_t now = m_Slots[slot].status & SLOT_STATE_MASK;
        if (now == SLOT_OPEN) {
            m_Slots[slot].status = SLOT_CLOSED;
            --m_lMaxPlayers;
        } else if (now == SLOT_CLOSED) {
            m_Slots[slot].status = SLOT_OPEN;
            ++m_lMaxPlayers;
        }
        LeaveCriticalSection(&m_csStageLock);
        HRESULT hr = UpdateSessionDesc();
        // If the session update fails, the table is not broadcast.
        if (FAILED(hr)) return STAGE_TRACE(hr, "UpdateSessionDesc");
    }
    HRESULT hr = SendSlotDataToPlayers(dialog);
    if (FAILED(hr)) STAGE_TRACE(hr, "SendSlotDataToPlayers");
    return hr;
}

HRESULT NetStage::StartGame(HWND)
{
    if (!m_bHostPlayer) return E_FAIL;
    EnterCriticalSection(&m_csStageLock);
    // The session is capped at the players counted at the last redraw, so no one else can join the
    // started game.
    m_lMaxPlayers = m_lPlayerCount;
    LeaveCriticalSection(&m_csStageLock);
    HRESULT hr = UpdateSessionDesc();
    // A failed update leaves the stage open and sends no start.
    if (FAILED(hr)) return hr;
    StageMsgHeader start{STAGE_MSGID_STARTGAME};
    SendStageMessage(DPNID_ALL_PLAYERS_GROUP, &start, sizeof start, 0);
    // The host ends its own stage once the start is sent; guests end theirs when the message
    // arrives.
    EndStage(WIZARD_RESULT_NEXT);
    NotifyMainWindow();
    return S_OK;
}

HRESULT NetStage::CancelGame()
{
    if (!m_bHostPlayer) return E_FAIL;
    StageMsgHeader cancel{STAGE_MSGID_CANCELGAME};
    // DPNSEND_NOLOOPBACK keeps the host from receiving its own cancel; the host's stage ends in
    // the dialog procedure instead.
    SendStageMessage(DPNID_ALL_PLAYERS_GROUP, &cancel, sizeof cancel, DPNSEND_NOLOOPBACK);
    return S_OK;
}
