/*
 * Checks and acts on the stage's messages on DirectPlay's threads. CheckStageMessage vets each
 * payload by id, exact size and content before OnStageMessage reads any field, and lets anything
 * without a stage id pass untouched. MessageHandler keeps m_players, holding one record reference
 * per listed player from create to destroy. On the host it also seats and unseats players, and it
 * forwards received data. A guest acts on host-only messages only when ReceivedFromHost accepts
 * the sender, and table and chat payloads outlive the callback by returning DPNSUCCESS_PENDING,
 * with their buffer handles stored for a later ReturnBuffer.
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

namespace {
// True when a zero byte lies within the first size bytes, so a string read from there stops inside
// the buffer.
bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

}  // namespace

// The exact size a stage message of each id must have; 0 marks an id that is not the stage's.
size_t StageMessageSize(int32_t id)
{
    switch (id) {
    case STAGE_MSGID_SETSLOTID:
    case STAGE_MSGID_SETREADY:
    case STAGE_MSGID_CLEARREADY: return sizeof(StageMsgSlot);
    case STAGE_MSGID_SETSTAGEDATA: return sizeof(StageData);
    case STAGE_MSGID_REJECTPLAYER:
    case STAGE_MSGID_STARTGAME:
    case STAGE_MSGID_CANCELGAME: return sizeof(StageMsgHeader);
    case STAGE_MSGID_CHAT: return sizeof(StageMsgChat);
    default: return 0;
    }
}

bool CheckStageMessage(const void* data, size_t size, StageMessageCheck& check)
{
    // Reset first, so a payload that is not a stage message leaves check.id at 0, which
    // OnStageMessage treats as not its own.
    check = StageMessageCheck{};
    // E.g. a 3-byte payload is too short for a header and gives true with id 0.
    if (!data || size < sizeof(StageMsgHeader)) return true;  // nothing of the stage's
    int32_t id;
    // Read through memcpy, so the payload need not be aligned for an int32_t.
    std::memcpy(&id, data, sizeof id);
    size_t expected = StageMessageSize(id);
    if (expected == 0) return true;
    check.id = id;
    // E.g. a SETSLOTID payload of sizeof(StageData) bytes is refused here, before any field is
    // read.
    if (size != expected) {
        check.why = "wrong size";
        return false;
    }
    switch (id) {
    case STAGE_MSGID_SETSLOTID:
    case STAGE_MSGID_SETREADY:
    case STAGE_MSGID_CLEARREADY: {
        StageMsgSlot m;
        std::memcpy(&m, data, sizeof m);
        check.slot = m.slot;
        // The slot is range-checked here, so every later use indexes within the table.
        if (!IsValidStageSlot(m.slot)) {
            check.why = "slot number outside the table";
            return false;
        }
        return true;
    }
    case STAGE_MSGID_SETSTAGEDATA: {
        const auto* table = static_cast<const StageData*>(data);
        for (const StageSlot& slot : table->slots) {
            // Any state above SLOT_PLAYER is refused.
            if ((slot.status & SLOT_STATE_MASK) > SLOT_PLAYER) {
                check.why = "a slot in no known state";
                return false;
            }
            // Each name must end inside its field, since guests copy and display them.
            if (!Terminated(slot.name, sizeof slot.name)) {
                check.why = "a name without its end";
                return false;
            }
        }
        return true;
    }
    case STAGE_MSGID_CHAT:
        // The text must end inside the message, since ShowChatLine prints it with %s.
        if (!Terminated(static_cast<const StageMsgChat*>(data)->text, STAGE_CHAT_TEXT_SIZE)) {
            check.why = "a chat text without its end";
            return false;
        }
        return true;
    default: return true;
    }
}

// ---------------------------------------------------------------------------------------------
// DirectPlay's threads
HRESULT NetStage::MessageHandler(void*, DWORD messageId, void* message)
{
    // Without a DirectPlay object the handler fails, and while the stage is inactive every message
    // is ignored.
    if (!m_pDP) return STAGE_NOT_INITIALIZED;
    if (!m_bActive) return S_OK;
    switch (messageId) {
    case DPN_MSGID_CREATE_PLAYER: {
        auto* created = static_cast<DPNMSG_CREATE_PLAYER*>(message);
        auto* record = created ? static_cast<PlayerRecord*>(created->pvPlayerContext) : nullptr;
        if (!record || !Net.playerListLockMade) return S_OK;
        EnterCriticalSection(&Net.playerListLock);
        // One reference per listed record, taken under the player-list lock and released when the
        // destroy message removes the record.
        AddPlayerRecordRef(record);
        EnterCriticalSection(&m_csStageLock);
        m_players.push_back(record);
        // Decided under the stage lock, in step with SeatWaitingPlayers setting m_bSlotsReady.
        // Before that flag is set, a remote player is only listed.
        bool seat = m_bHostPlayer && m_bSlotsReady && !(record->flags & DPNPLAYER_LOCAL);
        LeaveCriticalSection(&m_csStageLock);
        // Id, flags and name are copied before the player-list lock is dropped.
        DPNID id = record->id;
        DWORD flags = record->flags;
        char name[PLAYER_RECORD_NAME_SIZE];
        std::memcpy(name, record->name, sizeof name);
        name[sizeof name - 1] = 0;
        LeaveCriticalSection(&Net.playerListLock);
        // The host's id is kept here, and guests send their ready changes to it.
        if (flags & DPNPLAYER_HOST) {
            m_dpnidHost = id;
            DebugTrace("NetStage: Host ID query: Host set to %08x\n", static_cast<unsigned>(id));
        }
        if (seat) {
            DebugTrace("NetStage: adding player (name=%s, dpid=%08x, context=%08x)\n", name, static_cast<unsigned>(id),
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(record)));
            // Seating runs with no lock held.
            HRESULT hr = AddPlayerToStage(m_hDlg, record);
            if (FAILED(hr)) {
                STAGE_TRACE(hr, "AddPlayerToStage");
                return hr;
            }
        }
        return S_OK;
    }
    case DPN_MSGID_DESTROY_PLAYER: {
        auto* destroyed = static_cast<DPNMSG_DESTROY_PLAYER*>(message);
        auto* record = destroyed ? static_cast<PlayerRecord*>(destroyed->pvPlayerContext) : nullptr;
        if (!record || !Net.playerListLockMade) return S_OK;
        HRESULT hr = S_OK;
        EnterCriticalSection(&Net.playerListLock);
        EnterCriticalSection(&m_csStageLock);
        // Only a record this handler listed is released, so a destroy without a matching create
        // releases nothing.
        auto it = std::find(m_players.begin(), m_players.end(), record);
        bool held = it != m_players.end();
        if (held) m_players.erase(it);
        LeaveCriticalSection(&m_csStageLock);
        LeaveCriticalSection(&Net.playerListLock);
        // The reference still held keeps the record readable until it is released below.
        if (held && m_bHostPlayer && !(record->flags & DPNPLAYER_LOCAL)) {
            DebugTrace("NetStage: removing player (name=%s, dpid=%08x, context=%08x)\n", record->name,
                       static_cast<unsigned>(record->id), static_cast<unsigned>(reinterpret_cast<uintptr_t>(record)));
            hr = RemovePlayerToStage(m_hDlg, record);
            if (FAILED(hr)) STAGE_TRACE(hr, "RemovePlayerToStage");
        }
        if (held) {
            EnterCriticalSection(&Net.playerListLock);
            ReleasePlayerRecord(record);
            LeaveCriticalSection(&Net.playerListLock);
        }
        return hr;
    }
    case DPN_MSGID_RECEIVE: {
        auto* received = static_cast<DPNMSG_RECEIVE*>(message);
        if (!received) return S_OK;
        // OnStageMessage's result goes back to DirectPlay, including DPNSUCCESS_PENDING when the
        // buffer is kept.
        return OnStageMessage(m_hDlg, received->pReceiveData, received->dwReceiveDataSize, received);
    }
    case DPN_MSGID_TERMINATE_SESSION: EndStage(STAGE_SESSION_TERMINATED); return S_OK;
    default: return S_OK;
    }
}

HRESULT NetStage::OnStageMessage(HWND dialog, const void* data, DWORD size, void* receive)
{
    StageMessageCheck check;
    // A malformed stage message is traced and dropped with S_OK.
    if (!CheckStageMessage(data, size, check)) {
        DebugTrace("NetStage: stage message 0x%x of %u bytes dropped: %s\n", static_cast<unsigned>(check.id),
                   static_cast<unsigned>(size), check.why);
        return S_OK;
    }
    const int32_t id = check.id;
    if (id == 0) return S_OK;  // a game message or another id: not the stage's
    auto* received = static_cast<DPNMSG_RECEIVE*>(receive);
    // 0 when no receive structure was passed.
    const DWORD sender = received ? received->dpnidSender : 0;
    const bool host = m_bHostPlayer;
    switch (id) {
    case STAGE_MSGID_SETSLOTID: {
        // Messages meant for guests get E_FAIL at the host, and ready changes get E_FAIL at a
        // guest.
        if (host) return E_FAIL;
        StageMsgSlot m;
        std::memcpy(&m, data, sizeof m);
        if (!ReceivedFromHost(sender)) {
            DebugTrace("NetStage: STAGE_MSGID_SETSLOTID from a guest dropped\n");
            return S_OK;
        }
        m_lLocalSlotNumber = m.slot;
        m_bGotSlotId = TRUE;
        if (dialog) PostMessageA(dialog, WM_STAGE_REFRESH, 0, 0);
        return S_OK;
    }
    case STAGE_MSGID_SETSTAGEDATA: {
        const auto* stage = static_cast<const StageData*>(data);
        if (!ReceivedFromHost(sender)) {
            DebugTrace("NetStage: STAGE_MSGID_SETSTAGEDATA from a guest dropped\n");
            return S_OK;
        }
        // The receive structure's buffer handle is needed to keep the payload.
        if (!received) return S_OK;
        EnterCriticalSection(&m_csStageLock);
        // Checked under the lock, so a stage that has ended keeps no new buffer.
        if (!m_bActive) {
            LeaveCriticalSection(&m_csStageLock);
            return S_OK;
        }
        // The previous table's buffer is returned first, so at most one table is held.
        // UpdateStageDlg reads the kept one under the same lock.
        if (m_pStageDataMsg && m_pDP) m_pDP->ReturnBuffer(m_hStageDataBuffer, 0);
        m_pStageDataMsg = const_cast<StageData*>(stage);
        m_hStageDataBuffer = received->hBufferHandle;
        LeaveCriticalSection(&m_csStageLock);
        if (dialog) PostMessageA(dialog, WM_STAGE_REFRESH, 0, 0);
        // Tells DirectPlay the buffer stays with the application until ReturnBuffer is called.
        return DPNSUCCESS_PENDING;
    }
    case STAGE_MSGID_REJECTPLAYER:
        if (host) return E_FAIL;
        if (!ReceivedFromHost(sender)) return S_OK;
        EndStage(WIZARD_RESULT_REJECTED);
        return S_OK;
    case STAGE_MSGID_SETREADY:
    case STAGE_MSGID_CLEARREADY: {
        if (!host) return E_FAIL;
        // Copied out; m.slot was range-checked by CheckStageMessage, so it indexes within m_Slots.
        StageMsgSlot m;
        std::memcpy(&m, data, sizeof m);
        bool changed = false;
        EnterCriticalSection(&m_csStageLock);
        // Only the player in the slot may say whether he is ready.
        if ((m_Slots[m.slot].status & SLOT_STATE_MASK) == SLOT_PLAYER && m_Slots[m.slot].dpnid == sender) {
            if (id == STAGE_MSGID_SETREADY)
                m_Slots[m.slot].status |= SLOT_READY;
            else
                m_Slots[m.slot].status &= ~SLOT_READY;
            changed = true;
        }
        LeaveCriticalSection(&m_csStageLock);
        if (!changed) {
            DebugTrace("NetStage: ready change for slot %d from %08x dropped\n", static_cast<int>(m.slot),
                       static_cast<unsigned>(sender));
            return S_OK;
        }
        // Guests see the changed flag only through this rebroadcast.
        HRESULT hr = SendSlotDataToPlayers(dialog);
        if (FAILED(hr)) STAGE_TRACE(hr, "SendSlotDataToPlayers");
        return hr;
    }
    case STAGE_MSGID_STARTGAME:
        if (host) return E_FAIL;
        if (!ReceivedFromHost(sender)) return S_OK;
        DebugTrace("NetStage: Got STAGE_MSGID_STARTGAME\n");
        // A start that arrives while the stage is already ending does not end it a second time.
        if (!m_bEnding) {
            EndStage(WIZARD_RESULT_NEXT);
            NotifyMainWindow();
        }
        return S_OK;
    case STAGE_MSGID_CANCELGAME:
        // Accepted on either side, though the host sends it without loopback.
        if (!ReceivedFromHost(sender)) return S_OK;
        EndStage(WIZARD_RESULT_CANCELLED);
        return S_OK;
    case STAGE_MSGID_CHAT: {
        const auto* chat = static_cast<const StageMsgChat*>(data);
        if (!received) return S_OK;
        EnterCriticalSection(&m_csStageLock);
        if (!m_bActive || !dialog) {
            LeaveCriticalSection(&m_csStageLock);
            return S_OK;
        }
        // Listed before posting, so ShowChatLine finds the entry however soon the dialog handles
        // the message.
        m_keptChats.push_back(KeptChat{chat, received->hBufferHandle});
        LeaveCriticalSection(&m_csStageLock);
        // If posting fails, the entry is withdrawn and S_OK hands the buffer back to DirectPlay.
        if (!PostMessageA(dialog, WM_STAGE_CHAT, sender, reinterpret_cast<LPARAM>(chat))) {
            EnterCriticalSection(&m_csStageLock);
            m_keptChats.pop_back();
            LeaveCriticalSection(&m_csStageLock);
            return S_OK;
        }
        // ShowChatLine returns this buffer once the line has been handled.
        return DPNSUCCESS_PENDING;
    }
    default: return S_OK;
    }
}
