/*
 * Runs the staging area's life: the constructor registers the dialog and publishes itself through
 * TheNetStage, Init binds a peer and clears anything left from an earlier session, and DoStage
 * pumps messages around a modeless dialog until a WM_QUIT aimed at that dialog arrives. EndStage,
 * callable from DirectPlay's threads, records the first result and posts that quit. Slot table,
 * dialog handle and kept buffers are shared with those threads under m_csStageLock. After the
 * loop, DoStage hides the dialog from them, destroys it, returns kept buffers and player records,
 * and turns rejection or cancellation into a step back.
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

NetStage* TheNetStage = nullptr;

HRESULT netstage::ReadApplicationDesc(IDirectPlay8Peer* peer, std::vector<BYTE>& buffer)
{
    DWORD size = 0;
    // The first call only asks for the size, so DPNERR_BUFFERTOOSMALL is the expected answer; a
    // failure is passed on, and a success becomes E_FAIL because nothing could have been filled.
    HRESULT hr = peer->GetApplicationDesc(nullptr, &size, 0);
    if (hr != DPNERR_BUFFERTOOSMALL) return FAILED(hr) ? hr : E_FAIL;
    // At least one whole descriptor, so that dwSize can be written even when the reported size is
    // smaller.
    buffer.assign(std::max<DWORD>(size, sizeof(DPN_APPLICATION_DESC)), 0);
    auto* desc = reinterpret_cast<DPN_APPLICATION_DESC*>(buffer.data());
    desc->dwSize = sizeof(DPN_APPLICATION_DESC);
    return peer->GetApplicationDesc(desc, &size, 0);
}

// ---------------------------------------------------------------------------------------------
NetStage::NetStage(HINSTANCE instance, const char* applicationName)
{
    m_hInst = instance;
    std::snprintf(m_strAppName, sizeof m_strAppName, "%s", applicationName ? applicationName : "");
    InitializeCriticalSection(&m_csStageLock);
    for (StageSlot& slot : m_Slots) ClearSlot(slot);
    RegisterStageTemplate();
    TheNetStage = this;
}

NetStage::~NetStage()
{
    m_bActive = FALSE;
    ReturnKeptBuffers();
    ForgetPlayers();
    DeleteCriticalSection(&m_csStageLock);
    if (TheNetStage == this) TheNetStage = nullptr;
}

HRESULT NetStage::Init(IDirectPlay8Peer* peer)
{
    if (!peer) return STAGE_NOT_INITIALIZED;
    // A new session: nothing of an earlier one may linger (slot number, stage data, host id).
    m_bActive = FALSE;
    // Buffers go back before m_pDP is replaced, so each returns to the peer that lent it.
    ReturnKeptBuffers();
    ForgetPlayers();
    EnterCriticalSection(&m_csStageLock);
    m_pDP = peer;
    m_bHostPlayer = FALSE;
    m_bGotSlotId = FALSE;
    m_lLocalSlotNumber = -1;
    m_dpnidHost = 0;
    m_dpnidOpponent = 0;
    m_bSlotsReady = FALSE;
    m_bDlgCreated = FALSE;
    m_hDlg = nullptr;
    m_bEnding = FALSE;
    m_hrResult = 0;
    m_bLocalReady = FALSE;
    m_lPlayerCount = 0;
    for (StageSlot& slot : m_Slots) ClearSlot(slot);
    m_bActive = TRUE;
    LeaveCriticalSection(&m_csStageLock);
    return S_OK;
}

void NetStage::CopySlots(StageSlot out[STAGE_SLOTS])
{
    EnterCriticalSection(&m_csStageLock);
    // Copying under the lock gives a table that no DirectPlay thread is halfway through changing.
    std::memcpy(out, m_Slots, sizeof m_Slots);
    LeaveCriticalSection(&m_csStageLock);
}

DWORD NetStage::SeatedOpponent()
{
    // A guest's opponent is the host, read from the atomic without the lock.
    if (!m_bHostPlayer) return m_dpnidHost.load();
    DWORD found = 0;
    EnterCriticalSection(&m_csStageLock);
    for (int i = 0; i < STAGE_SLOTS && !found; ++i) {
        const StageSlot& s = m_Slots[i];
        // Only the state bits are compared, so a ready player counts: status 0x12 & 0x0F is
        // SLOT_PLAYER; slot 0 (the host, dpnid 0) is skipped as the local slot.
        if (i != m_lLocalSlotNumber && (s.status & SLOT_STATE_MASK) == SLOT_PLAYER && s.dpnid != 0 &&
            s.dpnid != SLOT_NO_PLAYER)
            found = s.dpnid;
    }
    LeaveCriticalSection(&m_csStageLock);
    return found;
}

// ---------------------------------------------------------------------------------------------
WizardResult NetStage::DoStage(const char* localPlayerName, BOOL host)
{
    if (!m_pDP) return STAGE_NOT_INITIALIZED;
    DebugTrace("\n\nNetStage: starting stage\n");
    // At most 14 characters, so the name fits a slot's 16-byte name with its terminator.
    std::snprintf(m_strLocalPlayerName, sizeof m_strLocalPlayerName, "%.14s", localPlayerName ? localPlayerName : "");
    m_bHostPlayer = host;
    m_bActive = TRUE;
    m_bQuitProgram = false;
    if (host) {
        // As many slots as the session takes (at most ten); the others are closed, so that
        // opening and closing a slot publishes a maximum within the session's own.
        int32_t usable = STAGE_SLOTS;
        std::vector<BYTE> buffer;
        if (SUCCEEDED(ReadApplicationDesc(m_pDP, buffer))) {
            const DWORD max = reinterpret_cast<const DPN_APPLICATION_DESC*>(buffer.data())->dwMaxPlayers;
            // For example, dwMaxPlayers 2 leaves slots 0 and 1 usable and closes 2 to 9; 0, or 10
            // and above, keeps all ten.
            if (max > 0 && max < static_cast<DWORD>(STAGE_SLOTS)) usable = static_cast<int32_t>(max);
        }
        EnterCriticalSection(&m_csStageLock);
        m_lMaxPlayers = usable;
        for (int i = 0; i < STAGE_SLOTS; ++i) {
            ClearSlot(m_Slots[i]);
            if (i >= usable) m_Slots[i].status = SLOT_CLOSED;
        }
        m_lLocalSlotNumber = 0;
        m_Slots[0].status = SLOT_PLAYER;
        m_Slots[0].dpnid = 0;
        std::memcpy(m_Slots[0].name, m_strLocalPlayerName, sizeof m_Slots[0].name);
        m_bGotSlotId = TRUE;
        LeaveCriticalSection(&m_csStageLock);
    }
    // A result set by an EndStage that came before the dialog existed is kept.
    if (!m_bEnding) m_hrResult = 0;

    HWND dialog = CreateDialogParamA(m_hInst, MAKEINTRESOURCEA(IDD_MULTIPLAYER_STAGE), nullptr, StaticStageDlgProc, 0);
    if (!dialog) {
        m_bActive = FALSE;
        m_pDP = nullptr;
        return STAGE_TRACE(E_FAIL, "CreateDialog");
    }
    if (host) SeatWaitingPlayers(dialog);
    // Ended before the dialog was there (rejected, cancelled or the session gone meanwhile).
    if (m_bEnding) PostMessageA(dialog, WM_QUIT, 0, 0);

    std::vector<MSG> otherQuits;
    int quitCode = 0;
    for (;;) {
        MSG msg{};
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == -1) {
            EndStage(STAGE_TRACE(E_FAIL, "GetMessage"));
            break;
        }
        // GetMessage returns 0 for WM_QUIT; only a quit addressed to the dialog ends the loop
        // normally.
        if (!got || msg.message == WM_QUIT) {
            if (msg.hwnd == dialog) break;
            if (!msg.hwnd) {
                // The program is closing: the stage ends as a quit and the program's own loop
                // gets the quit back.
                EndStage(WIZARD_RESULT_QUIT);
                m_bQuitProgram = true;
                quitCode = static_cast<int>(msg.wParam);
                break;
            }
            // Quits for windows that no longer exist are dropped; the others are posted again
            // after the loop.
            if (IsWindow(msg.hwnd)) otherQuits.push_back(msg);  // another loop's, kept for it
            continue;
        }
        // Enter is taken for the chat line wherever the focus is and is never dispatched.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
            HRESULT hr = SendChatMessage(dialog);
            if (FAILED(hr)) Fail(hr, "SendChatMessage");
            continue;
        }
        // The game's window keeps its painting and notifications but takes no keys or clicks:
        // its screen would act on them while the set-up that opened the stage is under way.
        const bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
            (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
        if (input && msg.hwnd != dialog) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    // No more messages for the dialog from DirectPlay's threads, then the dialog goes (with
    // what was still queued for it), then the buffers it kept go back.
    EnterCriticalSection(&m_csStageLock);
    // Clearing m_hDlg under the lock means no DirectPlay thread posts to the dialog after
    // DestroyWindow.
    m_bActive = FALSE;
    m_bSlotsReady = FALSE;
    m_hDlg = nullptr;
    LeaveCriticalSection(&m_csStageLock);
    DestroyWindow(dialog);
    m_bDlgCreated = FALSE;
    ReturnKeptBuffers();
    ForgetPlayers();
    // Cleared only after ReturnKeptBuffers and ForgetPlayers, which still use the peer.
    m_pDP = nullptr;
    for (const MSG& m : otherQuits)
        if (IsWindow(m.hwnd)) PostMessageA(m.hwnd, WM_QUIT, m.wParam, m.lParam);
    if (m_bQuitProgram) PostQuitMessage(quitCode);

    HRESULT result = m_hrResult;
    // Both results become WIZARD_RESULT_BACK after a message box, so the caller's set-up goes back
    // to the wizard.
    if (result == WIZARD_RESULT_REJECTED) {
        MessageBoxA(nullptr, "You were dropped from the game.", StageCaption, MB_OK);
        result = WIZARD_RESULT_BACK;
    } else if (result == WIZARD_RESULT_CANCELLED) {
        MessageBoxA(nullptr, "The game was canceled.", StageCaption, MB_OK);
        result = WIZARD_RESULT_BACK;
    }
    m_hrResult = result;
    // The opponent is read before the stage's ids are cleared below, and only for a stage that
    // ended with NEXT.
    m_dpnidOpponent = result == WIZARD_RESULT_NEXT ? SeatedOpponent() : 0;
    // Guest state of this session is spent; a later session starts from nothing.
    m_bGotSlotId = FALSE;
    m_lLocalSlotNumber = -1;
    m_dpnidHost = 0;
    m_bEnding = FALSE;
    return result;
}

void NetStage::EndStage(HRESULT result)
{
    // exchange lets exactly one caller set the result and post the quit; later reasons are
    // ignored.
    if (m_bEnding.exchange(TRUE)) return;
    m_hrResult = result;
    HWND dialog = m_hDlg;
    if (dialog) PostMessageA(dialog, WM_QUIT, 0, 0);
}

void NetStage::Fail(HRESULT hr, const char* what)
{
    STAGE_TRACE(hr, what);
    EndStage(hr);
}

HRESULT NetStage::SendStageMessage(DWORD to, const void* data, DWORD size, DWORD flags)
{
    // One read of m_pDP, so the check and the send use the same pointer.
    IDirectPlay8Peer* peer = m_pDP;
    if (!peer) return STAGE_NOT_INITIALIZED;
    DPN_BUFFER_DESC buffer{size, static_cast<BYTE*>(const_cast<void*>(data))};
    DPNHANDLE handle = 0;
    HRESULT hr = peer->SendTo(to, &buffer, 1, 0, nullptr, &handle, flags);
    // A send DirectPlay completes later counts as success here.
    return hr == DPNSUCCESS_PENDING ? S_OK : hr;
}

void NetStage::ReturnKeptBuffers()
{
    EnterCriticalSection(&m_csStageLock);
    IDirectPlay8Peer* peer = m_pDP;
    // Held receive buffers go back to DirectPlay; with no peer the pointers are only forgotten.
    if (m_pStageDataMsg && peer) peer->ReturnBuffer(m_hStageDataBuffer, 0);
    m_pStageDataMsg = nullptr;
    m_hStageDataBuffer = 0;
    for (const KeptChat& kept : m_keptChats)
        if (peer) peer->ReturnBuffer(kept.buffer, 0);
    m_keptChats.clear();
    LeaveCriticalSection(&m_csStageLock);
}

void NetStage::ForgetPlayers()
{
    if (!Net.playerListLockMade) {
        m_players.clear();
        return;
    }
    // Lock order as the header states: player-list lock first, then m_csStageLock. The list is
    // swapped out under both, and the records are released after the stage lock is dropped.
    EnterCriticalSection(&Net.playerListLock);
    EnterCriticalSection(&m_csStageLock);
    std::vector<PlayerRecord*> held;
    held.swap(m_players);
    LeaveCriticalSection(&m_csStageLock);
    for (PlayerRecord* record : held) ReleasePlayerRecord(record);
    LeaveCriticalSection(&Net.playerListLock);
}

bool NetStage::ReceivedFromHost(DWORD sender) const
{
    // While the host's id is still 0 (not yet known), a message from any sender is taken as the
    // host's.
    DWORD hostId = m_dpnidHost;
    return hostId == 0 || sender == hostId;
}
