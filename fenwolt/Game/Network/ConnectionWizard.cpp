/*
 * Walks the player through DirectPlay 8 multiplayer setup with modal dialogs. A connection dialog
 * takes a player name and a service provider, and a games dialog follows. DoConnectWizard runs the
 * two steps in a loop: it moves forward on NEXT, moves back on BACK, and stops on QUIT, on a
 * failure or on a lobby connection. The static dialog procedures forward to the wizard held in
 * TheConnectionWizard, which the constructor sets. Choosing the lobby entry shows a wait dialog
 * that polls an event set by LobbyMessageHandler, and ConnectUsingLobbySettings then hosts or
 * joins. MessageHandler runs on DirectPlay's threads and shares the host list (under
 * hostListLock_), the connect-complete event and the searching flag with the dialogs on the main
 * thread.
 */
#include "fenwolt/Game/Network/ConnectionWizard.h"

#include "fenwolt/Game/Network/ConnectionWizardInternal.h"
#include "fenwolt/common/Utilities.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dplay8/dplay8.h"
#include "platform/dplay8/dxerr8.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

using namespace connectionwizard;

// Each constructor sets this, and the destructor clears it only while it still points at that
// object. The static dialog procedures return FALSE while it is null.
ConnectionWizard* TheConnectionWizard = nullptr;

namespace {

// Templates of the four dialogs, in dialog pixels.
void RegisterTemplates()
{
    // Runs once per process, however many wizards are constructed, so the templates are registered
    // only once.
    static bool done = false;
    if (done) return;
    done = true;
    using K = DialogControlKind;
    // Each item gives kind, control id, text, x, y, width and height. The id -1 marks labels that
    // no code ever addresses.
    DialogTemplate connect{"Multiplayer Connect", 380, 262, {}};
    connect.Items = {
        {K::Static, -1, "Player Name:", 12, 12, 356, 16},     {K::Edit, IDC_PLAYER_NAME_EDIT, "", 12, 30, 356, 22},
        {K::Static, -1, "Connection Type:", 12, 64, 356, 16}, {K::ListBox, IDC_CONNECTION_LIST, "", 12, 82, 356, 132},
        {K::DefButton, IDOK, "OK", 210, 226, 75, 24},         {K::Button, IDCANCEL, "Cancel", 293, 226, 75, 24},
    };
    RegisterDialogTemplate(MAKEINTRESOURCEA(IDD_MULTIPLAYER_CONNECT), connect);

    DialogTemplate games{"Multiplayer Games", 520, 300, {}};
    games.Items = {
        {K::Static, -1, "Select Game To Join:", 12, 16, 200, 16},
        {K::CheckBox, IDC_SEARCH_CHECK, "Start Search", 398, 10, 110, 26, false, BS_PUSHLIKE},
        {K::ListBox, IDC_GAMES_LIST, "", 12, 44, 496, 204},
        {K::Button, IDC_JOIN, "Join", 12, 262, 90, 26},
        {K::Button, IDC_CREATE, "Create", 110, 262, 90, 26},
        {K::Button, IDC_BACK, "Cancel", 418, 262, 90, 26},
    };
    RegisterDialogTemplate(MAKEINTRESOURCEA(IDD_MULTIPLAYER_GAMES), games);

    DialogTemplate create{"Create Game", 300, 110, {}};
    create.Items = {
        {K::Static, -1, "Game Name:", 12, 12, 276, 16},
        {K::Edit, IDC_EDIT_SESSION_NAME, "", 12, 30, 276, 22},
        {K::DefButton, IDOK, "OK", 130, 72, 75, 24},
        {K::Button, IDCANCEL, "Cancel", 213, 72, 75, 24},
    };
    RegisterDialogTemplate(MAKEINTRESOURCEA(IDD_MULTIPLAYER_CREATE), create);

    DialogTemplate lobby{"Lobby Connection Status", 280, 96, {}};
    lobby.Items = {
        {K::Static, IDC_WAIT_TEXT, "Finding Game...", 12, 16, 256, 16},
        {K::Button, IDCANCEL, "&Cancel", 102, 56, 75, 24},
    };
    // The dialog's WM_INITDIALOG replaces this text before the player sees it.
    RegisterDialogTemplate(MAKEINTRESOURCEA(IDD_LOBBY_WAIT_STATUS), lobby);
}

// Asks for the length first and allocates one extra byte for the terminator, then trims to strlen
// so no trailing NUL stays in the string. For example, "TCP/IP" has length 6, the buffer gets 7
// bytes and the string is resized to 6. An error length (negative) gives an empty string.
std::string ListText(HWND dialog, int id, int index)
{
    LRESULT length = SendDlgItemMessageA(dialog, id, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendDlgItemMessageA(dialog, id, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
ConnectionWizard::ConnectionWizard(HINSTANCE instance, const char* applicationName, const GUID* applicationGuid)
{
    instance_ = instance;
    // A null GUID leaves applicationGuid_ at its default value.
    if (applicationGuid) applicationGuid_ = *applicationGuid;
    CopyName(applicationName_, applicationName);
    CopyName(providerName_, DefaultProvider);
    InitializeCriticalSection(&hostListLock_);
    // Both events are auto-reset and start unsignaled, so each successful wait consumes the
    // signal.
    connectCompleteEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    lobbyConnectEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The list is circular around this sentinel: an empty list is the sentinel pointing at itself,
    // and walks stop when they come back to hostList_.
    hostList_ = new HostEnumEntry{};
    hostList_->next = hostList_;
    RegisterTemplates();
    TheConnectionWizard = this;
}

ConnectionWizard::~ConnectionWizard()
{
    // The entries are freed under the lock because MessageHandler may touch the list from
    // DirectPlay threads. The sentinel is deleted only afterwards.
    EnterCriticalSection(&hostListLock_);
    SessionsDlgEnumListCleanup();
    LeaveCriticalSection(&hostListLock_);
    delete hostList_;
    hostList_ = nullptr;
    Shutdown();
    DeleteCriticalSection(&hostListLock_);
    if (connectCompleteEvent_) CloseHandle(connectCompleteEvent_);
    if (lobbyConnectEvent_) CloseHandle(lobbyConnectEvent_);
    if (TheConnectionWizard == this) TheConnectionWizard = nullptr;
}

// Only stores the pointers, with no AddRef. It must come before DoConnectWizard, which returns
// E_INVALIDARG while peer_ is null.
HRESULT ConnectionWizard::Init(IDirectPlay8Peer* peer, IDirectPlay8LobbiedApplication* lobbiedApplication)
{
    peer_ = peer;
    lobbiedApplication_ = lobbiedApplication;
    // Clears lobby state so an earlier lobby connection is not reused.
    haveLobbySettings_ = FALSE;
    lobbyConnection_ = 0;
    return S_OK;
}

void ConnectionWizard::Shutdown()
{
    Release(deviceAddress_);
    Release(hostAddress_);
}

void ConnectionWizard::SetPlayerName(const char* name) { CopyName(playerName_, name); }
void ConnectionWizard::SetSessionName(const char* name) { CopyName(sessionName_, name); }
void ConnectionWizard::SetPreferredProvider(const char* name) { CopyName(providerName_, name); }

// Counts only entries flagged valid, walking from the sentinel's next entry back to the sentinel.
int ConnectionWizard::ValidHostCount()
{
    EnterCriticalSection(&hostListLock_);
    int n = 0;
    for (HostEnumEntry* e = hostList_->next; e != hostList_; e = e->next)
        if (e->valid) ++n;
    LeaveCriticalSection(&hostListLock_);
    return n;
}

// Step 0 is the connection dialog, step 1 the games dialog, and step 2 ends the loop. For example,
// OK at step 0 goes to step 1, Back there returns to 0, and Back at step 0 stays at 0.
WizardResult ConnectionWizard::DoConnectWizard(BOOL startAtGames)
{
    if (!peer_) return E_INVALIDARG;
    int step = startAtGames ? 1 : 0;
    while (step != 2) {
        // Reset so a dialog that closes without setting result_ can be told apart from one that
        // made a choice.
        result_ = 0;
        int id = step == 0 ? IDD_MULTIPLAYER_CONNECT : IDD_MULTIPLAYER_GAMES;
        DLGPROC proc = step == 0 ? StaticConnectionsDlgProc : StaticSessionsDlgProc;
        INT_PTR shown = DialogBoxParamA(instance_, MAKEINTRESOURCEA(id), nullptr, proc, 0);
        // DialogBoxParam returns -1 when the dialog could not be created.
        if (shown == -1 && result_ == 0) {
            result_ = WIZARD_TRACE(E_FAIL, "DialogBoxParam");
        } else if (result_ == 0) {
            // The dialog went without a choice (the program is closing): nothing was chosen.
            result_ = WIZARD_RESULT_QUIT;
        }
        if (FAILED(result_) || result_ == WIZARD_RESULT_QUIT || result_ == WIZARD_RESULT_LOBBYCONNECTED) break;
        if (result_ == WIZARD_RESULT_BACK)
            step = step > 0 ? step - 1 : 0;
        else
            ++step;
    }
    // Cleared on every return after the loop, so another run needs Init again.
    peer_ = nullptr;
    return result_;
}

// ---------------------------------------------------------------------------------------------
// Connection dialog
INT_PTR CALLBACK ConnectionWizard::StaticConnectionsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A dialog procedure cannot carry this, so the call goes through the global wizard.
    return TheConnectionWizard ? TheConnectionWizard->ConnectionsDlgProc(dialog, msg, wParam, lParam) : FALSE;
}

INT_PTR ConnectionWizard::ConnectionsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetDlgItemTextA(dialog, IDC_PLAYER_NAME_EDIT, playerName_);
        // Limited to MAX_PATH - 1 so the text and its terminator fit the MAX_PATH read in
        // ConnectionsDlgOnOK.
        SendDlgItemMessageA(dialog, IDC_PLAYER_NAME_EDIT, EM_LIMITTEXT, MAX_PATH - 1, 0);
        char title[MAX_PATH + 32];
        std::snprintf(title, sizeof title, "%s - Multiplayer Connect", applicationName_);
        SetWindowTextA(dialog, title);
        // On failure, result_ holds the error before the dialog ends, so DoConnectWizard reports
        // it instead of QUIT.
        HRESULT hr = ConnectionsDlgFillListBox(dialog);
        if (FAILED(hr)) {
            WIZARD_TRACE(hr, "ConnectionsDlgFillListBox");
            result_ = hr;
            EndDialog(dialog, 0);
        }
        // FALSE because focus was already moved to the list with WM_NEXTDLGCTL, and the system
        // would otherwise set default focus.
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        // A double-click on a list entry acts like OK.
        if (id == IDOK || (id == IDC_CONNECTION_LIST && code == LBN_DBLCLK)) {
            HRESULT hr = ConnectionsDlgOnOK(dialog);
            result_ = hr;
            // Any other success leaves the dialog to ConnectionsDlgOnOK: it has already ended it
            // for NEXT, or returned S_OK to keep it open.
            if (FAILED(hr)) {
                WIZARD_TRACE(hr, "ConnectionsDlgOnOK");
                EndDialog(dialog, 0);
            } else if (hr == WIZARD_RESULT_LOBBYCONNECTED) {
                EndDialog(dialog, 0);
            }
            return TRUE;
        }
        if (id == IDCANCEL) {
            result_ = WIZARD_RESULT_QUIT;
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
    // Runs however the dialog closes, so the GUID copies are always freed.
    case WM_DESTROY: ConnectionsDlgCleanup(dialog); return FALSE;
    default: return FALSE;
    }
}

HRESULT ConnectionWizard::ConnectionsDlgFillListBox(HWND dialog)
{
    DWORD size = 0, count = 0;
    // Called first with no buffer to learn the size. Any result other than BUFFERTOOSMALL is an
    // error, and a success code there becomes E_FAIL.
    HRESULT hr = peer_->EnumServiceProviders(nullptr, nullptr, nullptr, &size, &count, 0);
    if (hr != DPNERR_BUFFERTOOSMALL) {
        WIZARD_TRACE(hr, "EnumServiceProviders");
        return FAILED(hr) ? hr : E_FAIL;
    }
    BYTE* buffer = new (std::nothrow) BYTE[size];
    if (!buffer) return E_OUTOFMEMORY;
    auto* info = reinterpret_cast<DPN_SERVICE_PROVIDER_INFO*>(buffer);
    hr = peer_->EnumServiceProviders(nullptr, nullptr, info, &size, &count, 0);
    if (FAILED(hr)) {
        WIZARD_TRACE(hr, "EnumServiceProviders");
        delete[] buffer;
        return hr;
    }
    // Each provider's GUID is copied to the heap and attached as item data because buffer is freed
    // below. ConnectionsDlgCleanup deletes the copies.
    for (DWORD i = 0; i < count; ++i) {
        char name[MAX_PATH];
        WideToGeneric(name, info[i].pwszName, MAX_PATH);
        LRESULT index =
            SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // GUIDs already attached stay on their entries and are freed at WM_DESTROY.
        if (index < 0) {
            delete[] buffer;
            return E_FAIL;
        }
        GUID* copy = new GUID(info[i].guid);
        SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_SETITEMDATA, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(copy));
    }
    delete[] buffer;
    // The lobby-wait entry carries null item data, which ConnectionsDlgOnOK uses to tell it apart
    // from a provider.
    LRESULT index =
        SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WaitForLobbyText));
    SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_CONNECTION_LIST)), TRUE);

    // Preselects the entry whose text equals providerName_ exactly, found by text rather than by
    // index. Without a match, the first entry is selected.
    LRESULT entries = SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_GETCOUNT, 0, 0);
    int chosen = 0;
    for (int i = 0; i < entries; ++i)
        if (ListText(dialog, IDC_CONNECTION_LIST, i) == providerName_) {
            chosen = i;
            break;
        }
    SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    return S_OK;
}

void ConnectionWizard::ConnectionsDlgCleanup(HWND dialog)
{
    LRESULT entries = SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < entries; ++i) {
        auto* guid = reinterpret_cast<GUID*>(SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_GETITEMDATA, i, 0));
        delete guid;
        // Zeroed after delete so a second pass cannot delete the same GUID twice.
        SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_SETITEMDATA, i, 0);
    }
}

HRESULT ConnectionWizard::ConnectionsDlgOnOK(HWND dialog)
{
    GetDlgItemTextA(dialog, IDC_PLAYER_NAME_EDIT, playerName_, MAX_PATH);
    if (!playerName_[0]) {
        MessageBoxA(dialog, "You must enter a valid player name.", SampleCaption, MB_OK);
        // S_OK keeps the dialog open, because ConnectionsDlgProc ends it only on a failure or a
        // lobby connection.
        return S_OK;
    }
    LRESULT chosen = SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_GETCURSEL, 0, 0);
    if (chosen < 0) return S_OK;
    // Remembered so the same entry is preselected the next time the list is filled.
    CopyName(providerName_, ListText(dialog, IDC_CONNECTION_LIST, static_cast<int>(chosen)).c_str());
    auto* provider = reinterpret_cast<const GUID*>(
        SendDlgItemMessageA(dialog, IDC_CONNECTION_LIST, LB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));

    // Null item data means the player chose to wait for a lobby.
    if (!provider) {
        if (!lobbiedApplication_) return WIZARD_TRACE(E_POINTER, "SetAppAvailable");
        // Marks the application as available to a lobby. The wait dialog then blocks until
        // LobbyMessageHandler signals or the player cancels.
        HRESULT hr = lobbiedApplication_->SetAppAvailable(TRUE, 0);
        if (FAILED(hr)) return WIZARD_TRACE(hr, "SetAppAvailable");
        DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_LOBBY_WAIT_STATUS), dialog, StaticLobbyWaitDlgProc, 0);
        // Still false after a cancel, or after a lobby connect that arrived without settings. In
        // both cases the connection dialog stays open.
        if (!haveLobbySettings_) return S_OK;
        hr = ConnectUsingLobbySettings();
        if (FAILED(hr)) return WIZARD_TRACE(hr, "ConnectUsingLobbySettings");
        return WIZARD_RESULT_LOBBYCONNECTED;
    }

    DPN_SP_CAPS caps{};
    caps.dwSize = sizeof caps;
    HRESULT hr = peer_->GetSPCaps(provider, &caps, 0);
    if (FAILED(hr)) return WIZARD_TRACE(hr, "GetSPCaps");
    // For example, a default retry interval of 1500 gives 4500.
    expiryTime_ = caps.dwDefaultEnumRetryInterval * 3;

    // Both addresses are released and created again for the chosen provider. If a step fails
    // partway, any address already made stays held until Shutdown.
    IDirectPlay8Address** addresses[2] = {&deviceAddress_, &hostAddress_};
    for (IDirectPlay8Address** address : addresses) {
        Release(*address);
        hr = CoCreateInstance(CLSID_DirectPlay8Address, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlay8Address,
                              reinterpret_cast<void**>(address));
        if (FAILED(hr)) return WIZARD_TRACE(hr, "CoCreateInstance");
        hr = (*address)->SetSP(provider);
        if (FAILED(hr)) return WIZARD_TRACE(hr, "SetSP");
    }
    // Set here as well as by the caller, so DoConnectWizard moves on to the games dialog.
    result_ = WIZARD_RESULT_NEXT;
    EndDialog(dialog, 0);
    return WIZARD_RESULT_NEXT;
}

// ---------------------------------------------------------------------------------------------
// Create and lobby wait dialogs
INT_PTR CALLBACK ConnectionWizard::StaticCreateSessionDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return TheConnectionWizard ? TheConnectionWizard->CreateSessionDlgProc(dialog, msg, wParam, lParam) : FALSE;
}

INT_PTR ConnectionWizard::CreateSessionDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        // Pre-filled with the last session name.
        SetDlgItemTextA(dialog, IDC_EDIT_SESSION_NAME, sessionName_);
        SendDlgItemMessageA(dialog, IDC_EDIT_SESSION_NAME, EM_LIMITTEXT, MAX_PATH - 1, 0);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        char name[MAX_PATH];
        GetDlgItemTextA(dialog, IDC_EDIT_SESSION_NAME, name, MAX_PATH);
        // An empty name keeps the dialog open.
        if (!name[0]) return TRUE;
        CopyName(sessionName_, name);
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK ConnectionWizard::StaticLobbyWaitDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return TheConnectionWizard ? TheConnectionWizard->LobbyWaitDlgProc(dialog, msg, wParam, lParam) : FALSE;
}

INT_PTR ConnectionWizard::LobbyWaitDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Polls the lobby event every 100 ms.
        SetTimer(dialog, TIMER_WIZARD_CONNECT, 100, nullptr);
        SetDlgItemTextA(dialog, IDC_WAIT_TEXT, "Waiting for lobby connection...");
        return TRUE;
    case WM_TIMER:
        // Looked at without waiting: the dialog keeps answering its Cancel button.
        if (wParam == TIMER_WIZARD_CONNECT && WaitForSingleObject(lobbyConnectEvent_, 0) == WAIT_OBJECT_0) {
            KillTimer(dialog, TIMER_WIZARD_CONNECT);
            // The auto-reset event was consumed by the wait above.
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // A cancel leaves the lobby settings flag as it was, and ConnectionsDlgOnOK checks
            // that flag next.
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    // Also stops the timer when the dialog closes through Cancel.
    case WM_DESTROY: KillTimer(dialog, TIMER_WIZARD_CONNECT); return FALSE;
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------------------------
// DirectPlay's and the lobby's messages
HRESULT ConnectionWizard::MessageHandler(void*, DWORD messageId, void* message)
{
    switch (messageId) {
    case DPN_MSGID_ASYNC_OP_COMPLETE: {
        auto* done = static_cast<DPNMSG_ASYNC_OP_COMPLETE*>(message);
        bool ended = false;
        EnterCriticalSection(&hostListLock_);
        // Only the completion of the current host search counts. Its entries are emptied and the
        // handle is cleared under the lock, so the dialog never sees entries from an ended search.
        if (done && enumHandle_ && done->hAsyncOp == enumHandle_) {
            SessionsDlgEnumListCleanup();
            enumHandle_ = 0;
            ended = true;
        }
        LeaveCriticalSection(&hostListLock_);
        if (ended) {
            // Told to the dialog by a posted message: waiting here for the main thread could
            // deadlock with a main thread that waits for this thread (cancelling the search).
            bool wasSearching = searching_.exchange(FALSE);
            HWND dialog = sessionsDialog_;
            if (wasSearching && dialog) PostMessageA(dialog, WM_WIZARD_SEARCH_ENDED, 0, 0);
        }
        break;
    }
    case DPN_MSGID_CONNECT_COMPLETE: {
        auto* done = static_cast<DPNMSG_CONNECT_COMPLETE*>(message);
        if (!done) break;
        // Stored before SetEvent so the thread waiting in ConnectUsingLobbySettings reads the
        // final code once it wakes.
        connectResult_ = done->hResultCode;
        SetEvent(connectCompleteEvent_);
        break;
    }
    case DPN_MSGID_ENUM_HOSTS_RESPONSE: SessionsDlgNoteEnumResponse(message); break;
    default: break;
    }
    // Every message is acknowledged with S_OK.
    return S_OK;
}

HRESULT ConnectionWizard::LobbyMessageHandler(void*, DWORD messageId, void* message)
{
    // Only DPL_MSGID_CONNECT is handled, and other lobby messages are acknowledged.
    if (messageId != DPL_MSGID_CONNECT) return S_OK;
    auto* connect = static_cast<DPL_MESSAGE_CONNECT*>(message);
    if (!connect) return E_INVALIDARG;
    // Stored before registration, so it stays set even when RegisterLobby fails.
    lobbyConnection_ = connect->hConnectId;
    if (!peer_) return WIZARD_TRACE(E_POINTER, "RegisterLobby");
    HRESULT hr = peer_->RegisterLobby(connect->hConnectId, lobbiedApplication_, DPNLOBBY_REGISTER);
    if (FAILED(hr)) return WIZARD_TRACE(hr, "RegisterLobby");
    // Without settings the event is still set, so the wait dialog closes, and ConnectionsDlgOnOK
    // then keeps the connection dialog open.
    if (!connect->pdplConnectionSettings) {
        haveLobbySettings_ = FALSE;
    } else {
        if (connect->pdplConnectionSettings->pwszPlayerName)
            WideToGeneric(playerName_, connect->pdplConnectionSettings->pwszPlayerName, MAX_PATH);
        else
            CopyName(playerName_, "Unknown player name");
        haveLobbySettings_ = TRUE;
    }
    SetEvent(lobbyConnectEvent_);
    return S_OK;
}

HRESULT ConnectionWizard::ConnectUsingLobbySettings()
{
    // Needs a lobby connection recorded by LobbyMessageHandler.
    if (!lobbyConnection_) return E_INVALIDARG;
    if (!peer_ || !lobbiedApplication_) return WIZARD_TRACE(E_POINTER, "GetConnectionSettings");
    DWORD size = 0;
    HRESULT hr = lobbiedApplication_->GetConnectionSettings(lobbyConnection_, nullptr, &size, 0);
    // Same two-call size query as with the service providers.
    if (hr != DPNERR_BUFFERTOOSMALL) return WIZARD_TRACE(FAILED(hr) ? hr : E_FAIL, "GetConnectionSettings");
    BYTE* buffer = new (std::nothrow) BYTE[size];
    if (!buffer) return E_OUTOFMEMORY;
    auto* settings = reinterpret_cast<DPL_CONNECTION_SETTINGS*>(buffer);
    hr = lobbiedApplication_->GetConnectionSettings(lobbyConnection_, settings, &size, 0);
    if (FAILED(hr)) {
        delete[] buffer;
        return WIZARD_TRACE(hr, "GetConnectionSettings");
    }
    // The lobby's host flag chooses between Host and Connect.
    isHost_ = (settings->dwFlags & DPLCONNECTSETTINGS_HOST) != 0;
    // If this fails, neither Connect nor Host runs, but the addresses below are still released.
    hr = SetLocalPeerInfo();
    if (FAILED(hr)) {
        WIZARD_TRACE(hr, "SetPeerInfo");
    } else if (!isHost_) {
        // Reset so a signal left over from an earlier connect is not taken as this one.
        ResetEvent(connectCompleteEvent_);
        // Only the first device address is passed, or null when there is none.
        IDirectPlay8Address* device = settings->cNumDeviceAddresses && settings->ppdp8DeviceAddresses
            ? settings->ppdp8DeviceAddresses[0]
            : nullptr;
        hr = peer_->Connect(&settings->dpnAppDesc, settings->pdp8HostAddress, device, nullptr, nullptr, nullptr, 0,
                            nullptr, nullptr, &connectHandle_, 0);
        // DPNSUCCESS_PENDING means the connect is under way. The wait then lasts until
        // MessageHandler reports CONNECT_COMPLETE.
        if (FAILED(hr) && hr != DPNSUCCESS_PENDING) {
            WIZARD_TRACE(hr, "Connect");
        } else {
            WaitForSingleObject(connectCompleteEvent_, INFINITE);
            hr = connectResult_;
            if (FAILED(hr)) {
                WIZARD_TRACE(hr, "DPN_MSGID_CONNECT_COMPLETE");
                MessageBoxA(nullptr, "Unable to join game.", SampleCaption, MB_OK | MB_ICONERROR);
            }
        }
    } else {
        // Enables host migration on the hosted session.
        settings->dpnAppDesc.dwFlags |= DPNSESSION_MIGRATE_HOST;
        hr = peer_->Host(&settings->dpnAppDesc, settings->ppdp8DeviceAddresses, settings->cNumDeviceAddresses, nullptr,
                         nullptr, nullptr, 0);
        if (FAILED(hr)) WIZARD_TRACE(hr, "Host");
    }
    // The settings hold address references that are released on every path, failures included,
    // before the buffer is freed.
    if (settings->pdp8HostAddress) settings->pdp8HostAddress->Release();
    for (DWORD i = 0; settings->ppdp8DeviceAddresses && i < settings->cNumDeviceAddresses; ++i)
        if (settings->ppdp8DeviceAddresses[i]) settings->ppdp8DeviceAddresses[i]->Release();
    delete[] buffer;
    // Returns Connect's completion code, Host's result, or the peer-info failure.
    return hr;
}
