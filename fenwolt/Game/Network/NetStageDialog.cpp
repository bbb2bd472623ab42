/*
 * Builds and runs the staging dialog. It registers the template once and forwards the dialog's
 * messages from a static callback to the single NetStage in TheNetStage. It turns the slot table
 * and incoming chat into control states. WM_INITDIALOG sets up controls one way for the host and
 * another for a guest, and leaves the window hidden. WM_STAGE_REFRESH is posted at the end of init
 * and by the receive handlers; it redraws the slots under m_csStageLock and shows the window once
 * a slot id and a table are known. WM_STAGE_CHAT brings a received chat whose DirectPlay buffer
 * was kept in m_keptChats, and gives that buffer back after display, while button clicks go to the
 * host operations in NetStageHost.cpp.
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

void netstage::RegisterStageTemplate()
{
    // A function-local flag makes registration happen once; every later call returns at once.
    static bool done = false;
    if (done) return;
    done = true;
    using K = DialogControlKind;
    // Only slots 0 and 1 get controls. Slot 1 has a name label and an "Open" button over the same
    // spot, and init shows one of the two. Slot 0 has a label but no button, since the host's own
    // seat cannot be clicked.
    DialogTemplate t{"Multiplayer Staging Area", 420, 382, {}};
    t.Visible = false;
    t.Items = {
        {K::GroupBox, -1, "Players", 10, 8, 400, 94},
        {K::Static, -1, "Ready?", 350, 26, 52, 16},
        {K::Static, IDC_STAGE_NAME0, "Static", 24, 46, 300, 20},
        {K::CheckBox, IDC_STAGE_READY0, "", 364, 46, 20, 20},
        {K::Static, IDC_STAGE_NAME0 + 1, "Static", 24, 72, 300, 20},
        {K::Button, IDC_STAGE_SLOTBTN0 + 1, "Open", 20, 70, 304, 24},
        {K::CheckBox, IDC_STAGE_READY0 + 1, "", 364, 72, 20, 20},
        {K::GroupBox, -1, "Chat", 10, 108, 400, 196},
        {K::ListBox, IDC_STAGE_CHAT_LIST, "", 20, 128, 380, 134},
        {K::Edit, IDC_STAGE_CHAT_EDIT, "", 20, 270, 300, 24},
        {K::Button, IDC_STAGE_SEND, "Send", 328, 270, 72, 24},
        {K::Static, IDC_STAGE_STATUS, "The game status is displayed here.", 12, 314, 396, 18},
        {K::Button, IDC_STAGE_START, "Start Game", 222, 344, 92, 26},
        {K::Button, IDC_STAGE_CANCEL, "Cancel", 320, 344, 90, 26},
    };
    RegisterDialogTemplate(MAKEINTRESOURCEA(IDD_MULTIPLAYER_STAGE), t);
}

// ---------------------------------------------------------------------------------------------
// The dialog
INT_PTR CALLBACK NetStage::StaticStageDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The callback has no object of its own. With no TheNetStage it returns FALSE, which leaves
    // the message to default dialog handling.
    return TheNetStage ? TheNetStage->StageDlgProc(dialog, msg, wParam, lParam) : FALSE;
}

INT_PTR NetStage::StageDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        // Set before init so that UpdateStageDlg, which returns while m_bDlgCreated is false, can
        // redraw from the first refresh on.
        m_hDlg = dialog;
        m_bDlgCreated = TRUE;
        DebugTrace("NetStage: initing dialog m_hDlg=%08x\n",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(dialog)));
        HRESULT hr = StageDlgInit(dialog);
        if (FAILED(hr)) Fail(hr, "StageDlgInit");
        // TRUE asks the system to set the default focus; it is returned even when init failed and
        // Fail was called.
        return TRUE;
    }
    case WM_STAGE_REFRESH:
        // The receive thread swaps m_pStageDataMsg under this lock; without it the table could be
        // given back to DirectPlay while it is being drawn.
        EnterCriticalSection(&m_csStageLock);
        UpdateStageDlg(dialog);
        LeaveCriticalSection(&m_csStageLock);
        return TRUE;
    // wParam is the sender's DPNID and lParam points to the kept chat message.
    case WM_STAGE_CHAT: ShowChatLine(dialog, static_cast<DWORD>(wParam), lParam); return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id == IDC_STAGE_SEND) {
            HRESULT hr = SendChatMessage(dialog);
            if (FAILED(hr)) Fail(hr, "SendChatMessage");
            return TRUE;
        }
        // Any ready box toggles the local flag, whichever slot it belongs to; only the local
        // slot's box is ever enabled.
        if (id >= IDC_STAGE_READY0 && id < IDC_STAGE_READY0 + STAGE_SLOTS) {
            HRESULT hr = ChangePlayerReadyStatus(dialog, !m_bLocalReady);
            if (FAILED(hr)) Fail(hr, "ChangePlayerReadyStatus");
            return TRUE;
        }
        // The strict > skips slot 0, the host's seat. The slot number is the offset from the base,
        // e.g. IDC_STAGE_SLOTBTN0 + 1 gives slot 1. Guests ignore the click.
        if (id > IDC_STAGE_SLOTBTN0 && id < IDC_STAGE_SLOTBTN0 + STAGE_SLOTS) {
            if (m_bHostPlayer) {
                HRESULT hr = ChangePlayerSlotStatus(dialog, id - IDC_STAGE_SLOTBTN0);
                if (FAILED(hr)) Fail(hr, "ChangePlayerSlotStatus");
            }
            return TRUE;
        }
        if (id == IDC_STAGE_START) {
            HRESULT hr = StartGame(dialog);
            if (FAILED(hr)) Fail(hr, "StartGame");
            return TRUE;
        }
        // The Cancel button ends with WIZARD_RESULT_BACK, while IDCANCEL (Esc or the close box)
        // ends with WIZARD_RESULT_QUIT. A host first tells the guests, and if that send fails the
        // stage stays open.
        if (id == IDC_STAGE_CANCEL || id == IDCANCEL) {
            if (m_bHostPlayer) {
                HRESULT hr = CancelGame();
                if (FAILED(hr)) {
                    Fail(hr, "CancelGame");
                    return TRUE;
                }
            }
            EndStage(id == IDC_STAGE_CANCEL ? WIZARD_RESULT_BACK : WIZARD_RESULT_QUIT);
            return TRUE;
        }
        // FALSE leaves other commands to default dialog processing.
        return FALSE;
    }
    default: return FALSE;
    }
}

HRESULT NetStage::StageDlgInit(HWND dialog)
{
    if (HICON icon = LoadIconA(m_hInst, MAKEINTRESOURCEA(StageIcon))) {
        SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    // Room for the application name plus the suffix; snprintf cuts a longer name instead of
    // running past the buffer.
    char title[MAX_PATH + 32];
    std::snprintf(title, sizeof title, "%s - Multiplayer Stage", m_strAppName);
    SetWindowTextA(dialog, title);
    m_bLocalReady = FALSE;
    // Both ready boxes start disabled. The host enables slot 0 below, and a guest enables its own
    // box in UpdateStageDlg once its slot number arrives.
    EnableWindow(GetDlgItem(dialog, IDC_STAGE_READY0), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_STAGE_READY0 + 1), FALSE);
    // One less than the message's text size, so the typed text and its terminator fit
    // StageMsgChat.text.
    SendDlgItemMessageA(dialog, IDC_STAGE_CHAT_EDIT, EM_LIMITTEXT, STAGE_CHAT_TEXT_SIZE - 1, 0);
    // Hidden until UpdateStageDlg has a slot id and a table to show.
    ShowWindow(dialog, SW_HIDE);
    if (!m_bHostPlayer) {
        ShowWindow(GetDlgItem(dialog, IDC_STAGE_START), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDC_STAGE_SLOTBTN0 + 1), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDC_STAGE_NAME0), SW_SHOW);
        ShowWindow(GetDlgItem(dialog, IDC_STAGE_NAME0 + 1), SW_SHOW);
        EnterCriticalSection(&m_csStageLock);
        // A table may have arrived before the dialog existed; if so it is drawn now.
        if (m_pStageDataMsg) UpdateStageSlotText(dialog, m_pStageDataMsg);
        LeaveCriticalSection(&m_csStageLock);
    } else {
        EnableWindow(GetDlgItem(dialog, IDC_STAGE_READY0), TRUE);
        // Start stays disabled until UpdateStageSlotText finds every seated player ready.
        EnableWindow(GetDlgItem(dialog, IDC_STAGE_START), FALSE);
        SetDlgItemTextA(dialog, IDC_STAGE_NAME0, m_strLocalPlayerName);
        ShowWindow(GetDlgItem(dialog, IDC_STAGE_SLOTBTN0 + 1), SW_SHOW);
        ShowWindow(GetDlgItem(dialog, IDC_STAGE_NAME0 + 1), SW_HIDE);
        HRESULT hr = SendSlotDataToPlayers(dialog);
        if (FAILED(hr)) return STAGE_TRACE(hr, "SendSlotDataToPlayers");
    }
    // Posted rather than sent, so the first refresh runs after WM_INITDIALOG has returned.
    PostMessageA(dialog, WM_STAGE_REFRESH, 0, 0);
    return S_OK;
}

void NetStage::UpdateStageDlg(HWND dialog)
{
    // All three must hold: a local slot number, a table and a created dialog. Until then the
    // dialog stays hidden.
    if (!m_bGotSlotId || !m_pStageDataMsg || !m_bDlgCreated) return;
    int32_t slot = m_lLocalSlotNumber;
    DebugTrace("NetStage: updating stage (m_hDlg=%08x m_lLocalSlotNumber=%d m_pStageDataMsg=%08x\n)",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(dialog)), static_cast<int>(slot),
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pStageDataMsg)));
    UpdateStageSlotText(dialog, m_pStageDataMsg);
    // Only the local slot's box is enabled, so the player can tick nothing but his own ready flag.
    if (IsValidStageSlot(slot)) EnableWindow(GetDlgItem(dialog, IDC_STAGE_READY0 + slot), TRUE);
    ShowWindow(dialog, SW_SHOW);
}

// Redraws every slot from the table and recounts seated players into m_lPlayerCount, which
// StartGame uses as the session's new limit. It then picks the status line. E.g. with two seated
// players, slot 0 ready and slot 1 not, allReady ends false, the count is 2 and start stays
// disabled.
void NetStage::UpdateStageSlotText(HWND dialog, const StageData* data)
{
    bool allReady = true;
    m_lPlayerCount = 0;
    for (int i = 0; i < STAGE_SLOTS; ++i) {
        const StageSlot& s = data->slots[i];
        // The mask leaves out the ready bit, so a ready player still matches SLOT_PLAYER.
        switch (s.status & SLOT_STATE_MASK) {
        case SLOT_OPEN:
            SetDlgItemTextA(dialog, IDC_STAGE_SLOTBTN0 + i, "Open");
            SetDlgItemTextA(dialog, IDC_STAGE_NAME0 + i, "Open");
            CheckDlgButton(dialog, IDC_STAGE_READY0 + i, BST_UNCHECKED);
            break;
        case SLOT_CLOSED:
            SetDlgItemTextA(dialog, IDC_STAGE_SLOTBTN0 + i, "Closed");
            SetDlgItemTextA(dialog, IDC_STAGE_NAME0 + i, "Closed");
            CheckDlgButton(dialog, IDC_STAGE_READY0 + i, BST_UNCHECKED);
            break;
        case SLOT_PLAYER: {
            char name[STAGE_NAME_SIZE];
            // Copied and terminated, so a name that fills the whole field still ends inside the
            // buffer.
            std::memcpy(name, s.name, sizeof name);
            name[sizeof name - 1] = 0;
            // Slot 0 has no button to label.
            if (i != 0) SetDlgItemTextA(dialog, IDC_STAGE_SLOTBTN0 + i, name);
            SetDlgItemTextA(dialog, IDC_STAGE_NAME0 + i, name);
            bool ready = IsSlotReady(s.status);
            CheckDlgButton(dialog, IDC_STAGE_READY0 + i, ready ? BST_CHECKED : BST_UNCHECKED);
            if (!ready) allReady = false;
            ++m_lPlayerCount;
            break;
        }
        default: break;
        }
    }
    HWND start = GetDlgItem(dialog, IDC_STAGE_START);
    // Disabled first and enabled only in the last branch, so start is live only for a host with
    // everyone ready and at least two players.
    EnableWindow(start, FALSE);
    const char* status;
    // E.g. a host alone in slot 0 with his flag set: allReady is true but the count is 1, so he is
    // told to wait for more players.
    if (!allReady)
        status = m_bLocalReady ? "Waiting until all players check the Ready flag."
                               : "Ready?  Flag the checkbox next to your name.";
    else if (!m_bHostPlayer)
        status = "All are ready! Waiting for host to start the game.";
    else if (m_lPlayerCount == 1)
        status = "Waiting for more players to join.";
    else {
        status = "All are ready! Waiting for you to start the game.";
        EnableWindow(start, TRUE);
    }
    SetDlgItemTextA(dialog, IDC_STAGE_STATUS, status);
}

HRESULT NetStage::SendChatMessage(HWND dialog)
{
    // Zeroed so the unused bytes of the text travel as zeros.
    StageMsgChat message{};
    message.id = STAGE_MSGID_CHAT;
    GetDlgItemTextA(dialog, IDC_STAGE_CHAT_EDIT, message.text, STAGE_CHAT_TEXT_SIZE);
    // Empty text sends nothing and leaves the edit box as it is.
    if (!message.text[0]) return S_OK;
    // Sent without DPNSEND_NOLOOPBACK, so the sender's own line comes back through the receive
    // path and is shown like any other.
    SendStageMessage(DPNID_ALL_PLAYERS_GROUP, &message, sizeof message, 0);
    SetDlgItemTextA(dialog, IDC_STAGE_CHAT_EDIT, "");
    return S_OK;
}

void NetStage::ShowChatLine(HWND dialog, DWORD sender, LPARAM message)
{
    // The pointer serves only as a key until it is found in m_keptChats; the text is read only
    // after that, while its buffer is still held.
    const auto* chat = reinterpret_cast<const StageMsgChat*>(message);
    DWORD buffer = 0;
    bool kept = false;
    EnterCriticalSection(&m_csStageLock);
    for (auto it = m_keptChats.begin(); it != m_keptChats.end(); ++it)
        if (it->message == chat) {
            buffer = it->buffer;
            m_keptChats.erase(it);
            kept = true;
            break;
        }
    LeaveCriticalSection(&m_csStageLock);
    if (!kept) return;  // given back already

    char name[PLAYER_RECORD_NAME_SIZE] = "";
    bool known = false;
    // The sender's name comes from his DirectPlay player context. An unknown sender's line is not
    // shown, but its buffer is still given back.
    if (m_pDP && Net.playerListLockMade) {
        EnterCriticalSection(&Net.playerListLock);
        void* context = nullptr;
        if (SUCCEEDED(m_pDP->GetPlayerContext(sender, &context, 0)) && context) {
            std::memcpy(name, static_cast<PlayerRecord*>(context)->name, sizeof name);
            name[sizeof name - 1] = 0;
            known = true;
        }
        LeaveCriticalSection(&Net.playerListLock);
    }
    if (known) {
        HWND list = GetDlgItem(dialog, IDC_STAGE_CHAT_LIST);
        // Keeps at most STAGE_CHAT_MAX_LINES lines by first dropping the oldest one at index 0.
        if (SendMessageA(list, LB_GETCOUNT, 0, 0) > STAGE_CHAT_MAX_LINES - 1) SendMessageA(list, LB_DELETESTRING, 0, 0);
        // Room for the name, the text, the "<> " decoration and the terminator.
        char line[STAGE_CHAT_TEXT_SIZE + PLAYER_RECORD_NAME_SIZE + 8];
        std::snprintf(line, sizeof line, "<%s> %s", name, chat->text);
        LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        // LB_ADDSTRING gives a negative value on failure; otherwise the list scrolls to the new
        // line.
        if (index >= 0) SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    }
    // The buffer taken out of m_keptChats is returned here; the chat pointer is not valid
    // afterwards.
    if (m_pDP) m_pDP->ReturnBuffer(buffer, 0);
}
