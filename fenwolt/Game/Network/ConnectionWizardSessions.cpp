/*
 * Runs the games dialog: the user searches for sessions of this game, joins one or creates one.
 * The search check box starts a DirectPlay host enumeration that runs until cancelled; answers are
 * recorded in hostList_, a circular list with a sentinel that DirectPlay's thread and the dialog
 * share under hostListLock_. A 250 ms refresh timer expires silent sessions and redraws the list
 * box only when listChanged_ is set. Each list item's data is a raw entry pointer, so it is
 * checked against the live list before use. A join is asynchronous: a 100 ms connect timer polls
 * connectCompleteEvent_ and ends the dialog with WIZARD_RESULT_NEXT on success, as hosting does at
 * once.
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

// ---------------------------------------------------------------------------------------------
// Games dialog
INT_PTR CALLBACK ConnectionWizard::StaticSessionsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Before the wizard exists this returns FALSE, so Windows handles the message by default.
    return TheConnectionWizard ? TheConnectionWizard->SessionsDlgProc(dialog, msg, wParam, lParam) : FALSE;
}

INT_PTR ConnectionWizard::SessionsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        // Stored through the atomic so that SessionsDialog() can see the open dialog from other
        // threads; WM_DESTROY clears it again.
        sessionsDialog_ = dialog;
        char title[MAX_PATH + 32];
        std::snprintf(title, sizeof title, "%s - Multiplayer Games", applicationName_);
        SetWindowTextA(dialog, title);
        // The dialog always opens idle, even when the chain comes back to it; only the check box
        // starts a search.
        searching_ = FALSE;
        SetDlgItemTextA(dialog, IDC_SEARCH_CHECK, "Start Search");
        CheckDlgButton(dialog, IDC_SEARCH_CHECK, BST_UNCHECKED);
        SessionsDlgInitListbox(dialog);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == TIMER_WIZARD_REFRESH) {
            // A tick that comes after the search stopped leaves the idle text alone.
            if (!searching_) return TRUE;
            SessionsDlgExpireOldHostEnums();
            HRESULT hr = SessionsDlgDisplayEnumList(dialog);
            if (FAILED(hr)) {
                WIZARD_TRACE(hr, "SessionsDlgDisplayEnumList");
                KillTimer(dialog, TIMER_WIZARD_REFRESH);
                MessageBoxA(dialog, "Error enumerating DirectPlay games.", SampleCaption, MB_OK | MB_ICONERROR);
            }
            return TRUE;
        }
        if (wParam == TIMER_WIZARD_CONNECT) {
            // A zero wait makes this a poll that returns at once on every 100 ms tick until the
            // join has completed; SessionsDlgJoinGame resets the event before it calls Connect.
            if (WaitForSingleObject(connectCompleteEvent_, 0) != WAIT_OBJECT_0) return TRUE;
            KillTimer(dialog, TIMER_WIZARD_CONNECT);
            connecting_ = FALSE;
            EnableWindow(GetDlgItem(dialog, IDC_CREATE), TRUE);
            HRESULT hr = connectResult_;
            if (FAILED(hr)) {
                WIZARD_TRACE(hr, "DPN_MSGID_CONNECT_COMPLETE");
                MessageBoxA(dialog, "Unable to join game.", SampleCaption, MB_OK | MB_ICONERROR);
                // The list is drawn again at the next refresh, with "Join" enabled.
                EnterCriticalSection(&hostListLock_);
                listChanged_ = TRUE;
                LeaveCriticalSection(&hostListLock_);
            } else {
                // WM_DESTROY compares result_ with WIZARD_RESULT_NEXT, so a join that succeeded is
                // not cancelled when the dialog goes.
                result_ = WIZARD_RESULT_NEXT;
                EndDialog(dialog, 0);
            }
            return TRUE;
        }
        return FALSE;
    case WM_WIZARD_SEARCH_ENDED:
        // Acts only while the box is still checked: if the user unchecked it first, the stop has
        // already run. No cancel is passed because the enumeration has already ended.
        if (IsDlgButtonChecked(dialog, IDC_SEARCH_CHECK) == BST_CHECKED) SessionsDlgStopSearch(dialog, false);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_SEARCH_CHECK:
            // The box's state after the click decides: checked starts a search, unchecked stops
            // the search and cancels the enumeration.
            if (IsDlgButtonChecked(dialog, IDC_SEARCH_CHECK) == BST_CHECKED) {
                // searching_ is set before SessionsDlgInitListbox so that the list shows "Looking
                // for games..." and not the idle text.
                searching_ = TRUE;
                SetDlgItemTextA(dialog, IDC_SEARCH_CHECK, "Searching...");
                SetTimer(dialog, TIMER_WIZARD_REFRESH, 250, nullptr);
                SessionsDlgInitListbox(dialog);
                HRESULT hr = SessionsDlgEnumHosts(dialog);
                if (FAILED(hr)) {
                    WIZARD_TRACE(hr, "SessionsDlgEnumHosts");
                    KillTimer(dialog, TIMER_WIZARD_REFRESH);
                    MessageBoxA(dialog, "Error enumerating DirectPlay games.", SampleCaption, MB_OK | MB_ICONERROR);
                    // Nothing searches: the button says so again.
                    SessionsDlgStopSearch(dialog, false);
                }
            } else {
                SessionsDlgStopSearch(dialog, true);
            }
            return TRUE;
        case IDC_GAMES_LIST:
            // Only a double click in the list joins; selection changes get default handling.
            if (code != LBN_DBLCLK) return FALSE;
            [[fallthrough]];
        case IDC_JOIN: {
            // A join under way is not started twice (a double click while "Join" is disabled).
            if (connecting_) return TRUE;
            HRESULT hr = SessionsDlgJoinGame(dialog);
            if (FAILED(hr)) {
                WIZARD_TRACE(hr, "SessionsDlgJoinGame");
                MessageBoxA(dialog, "Unable to join game.", SampleCaption, MB_OK | MB_ICONERROR);
            }
            return TRUE;
        }
        case IDC_CREATE: {
            HRESULT hr = SessionsDlgCreateGame(dialog);
            if (FAILED(hr)) {
                WIZARD_TRACE(hr, "SessionsDlgCreateGame");
                MessageBoxA(dialog, "Unable to create game.", SampleCaption, MB_OK | MB_ICONERROR);
            }
            return TRUE;
        }
        case IDC_BACK:
            result_ = WIZARD_RESULT_BACK;
            EndDialog(dialog, 0);
            return TRUE;
        case IDCANCEL:
            result_ = WIZARD_RESULT_QUIT;
            EndDialog(dialog, 0);
            return TRUE;
        default: return FALSE;
        }
    }
    case WM_DESTROY: {
        KillTimer(dialog, TIMER_WIZARD_REFRESH);
        KillTimer(dialog, TIMER_WIZARD_CONNECT);
        // As in SessionsDlgStopSearch, the handle is read under the lock and cancelled outside it,
        // and only while a search runs.
        DPNHANDLE running = 0;
        EnterCriticalSection(&hostListLock_);
        if (searching_) running = enumHandle_;
        LeaveCriticalSection(&hostListLock_);
        if (running && peer_) peer_->CancelAsyncOperation(running, 0);
        searching_ = FALSE;
        // Leaving while a join is under way: the join must not complete behind the user's back.
        if (connecting_ && result_ != WIZARD_RESULT_NEXT && peer_) {
            peer_->CancelAsyncOperation(connectHandle_, 0);
            connecting_ = FALSE;
        }
        sessionsDialog_ = nullptr;
        // FALSE lets the default handling of WM_DESTROY run as well.
        return FALSE;
    }
    default: return FALSE;
    }
}

void ConnectionWizard::SessionsDlgStopSearch(HWND dialog, bool cancel)
{
    // Cleared first, so that a refresh tick still queued leaves the list alone.
    searching_ = FALSE;
    CheckDlgButton(dialog, IDC_SEARCH_CHECK, BST_UNCHECKED);
    SetDlgItemTextA(dialog, IDC_SEARCH_CHECK, "Start Search");
    KillTimer(dialog, TIMER_WIZARD_REFRESH);
    if (cancel) {
        DPNHANDLE running;
        EnterCriticalSection(&hostListLock_);
        running = enumHandle_;
        LeaveCriticalSection(&hostListLock_);
        // Outside the lock: the enumeration's end is handled on DirectPlay's thread, which takes it.
        if (running && peer_) peer_->CancelAsyncOperation(running, 0);
    }
    // Only the list box is reset; entries stay in hostList_ until SessionsDlgEnumListCleanup frees
    // them.
    SessionsDlgInitListbox(dialog);
}

void ConnectionWizard::SessionsDlgInitListbox(HWND dialog)
{
    SendDlgItemMessageA(dialog, IDC_GAMES_LIST, LB_RESETCONTENT, 0, 0);
    const char* line = searching_ ? "Looking for games..." : IdleListText;
    LRESULT index = SendDlgItemMessageA(dialog, IDC_GAMES_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    // The one placeholder line has item data 0, which InHostList rejects, so Join or a double
    // click on it reports that there are no games.
    SendDlgItemMessageA(dialog, IDC_GAMES_LIST, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
    SendDlgItemMessageA(dialog, IDC_GAMES_LIST, LB_SETCURSEL, 0, 0);
    EnableWindow(GetDlgItem(dialog, IDC_JOIN), FALSE);
}

HRESULT ConnectionWizard::SessionsDlgEnumHosts(HWND)
{
    EnterCriticalSection(&hostListLock_);
    // Makes the first refresh of the new search redraw even when nothing has answered yet.
    listChanged_ = TRUE;
    LeaveCriticalSection(&hostListLock_);
    DPN_APPLICATION_DESC desc{};
    desc.dwSize = sizeof desc;
    desc.guidApplication = applicationGuid_;
    DPNHANDLE handle = 0;
    // An enumeration count and a timeout of INFINITE, with the default retry interval, keep the
    // search running until it is cancelled; DPNSUCCESS_PENDING is its usual success.
    HRESULT hr = peer_->EnumHosts(&desc, hostAddress_, deviceAddress_, nullptr, 0, INFINITE, 0, INFINITE, nullptr,
                                  &handle, DPNENUMHOSTS_OKTOQUERYFORADDRESSING);
    if (FAILED(hr) && hr != DPNSUCCESS_PENDING) return WIZARD_TRACE(hr, "EnumHosts");
    EnterCriticalSection(&hostListLock_);
    // Written under the lock because the enumeration's end, on DirectPlay's thread, takes it too.
    enumHandle_ = handle;
    LeaveCriticalSection(&hostListLock_);
    return S_OK;
}

bool ConnectionWizard::InHostList(const HostEnumEntry* entry) const
{
    // Null is the placeholder line. Other pointers come from list box item data and may be stale,
    // so they are compared by address with the live entries before anyone dereferences them.
    if (!entry) return false;
    for (HostEnumEntry* e = hostList_->next; e != hostList_; e = e->next)
        if (e == entry) return true;
    return false;
}

HRESULT ConnectionWizard::SessionsDlgNoteEnumResponse(void* message)
{
    // Runs with the answer from DirectPlay; an answer without a description or a sender address is
    // refused before the lock is taken.
    auto* response = static_cast<DPNMSG_ENUM_HOSTS_RESPONSE*>(message);
    if (!response || !response->pApplicationDescription || !response->pAddressSender) return E_INVALIDARG;
    const DPN_APPLICATION_DESC* offered = response->pApplicationDescription;
    HRESULT hr = S_OK;
    EnterCriticalSection(&hostListLock_);
    HostEnumEntry* entry = nullptr;
    // One entry per session instance: a known guidInstance refreshes its entry in place, whatever
    // its place in the list.
    for (HostEnumEntry* e = hostList_->next; e != hostList_; e = e->next)
        if (e->desc.guidInstance == offered->guidInstance) {
            entry = e;
            break;
        }
    if (!entry) {
        listChanged_ = TRUE;
        int kept = 0;
        HostEnumEntry *stalest = nullptr, *beforeStalest = nullptr;
        const DWORD now = timeGetTime();
        // A new session takes the first expired entry. Otherwise the loop counts every valid entry
        // and remembers the stalest, which is reused once 64 are kept.
        for (HostEnumEntry *before = hostList_, *e = hostList_->next; e != hostList_; before = e, e = e->next) {
            if (!e->valid) {
                entry = e;
                break;
            }
            // Newest first: of equally old entries the one further back came first.
            if (!stalest || now - e->lastResponse >= now - stalest->lastResponse) {
                stalest = e;
                beforeStalest = before;
            }
            ++kept;
        }
        if (!entry && kept >= MaxListedSessions) {
            entry = stalest;
            // The stalest is unlinked and put at the front; when it is already first,
            // beforeStalest is the sentinel and this still holds.
            beforeStalest->next = stalest->next;
            entry->next = hostList_->next;
            hostList_->next = entry;
        }
        if (!entry) {
            entry = new (std::nothrow) HostEnumEntry{};
            if (!entry) {
                LeaveCriticalSection(&hostListLock_);
                return E_OUTOFMEMORY;
            }
            entry->next = hostList_->next;
            hostList_->next = entry;
        }
    }
    // Read before the old data is dropped, so an entry that comes back to life always asks for a
    // redraw.
    bool wasValid = entry->valid != FALSE;
    delete[] entry->desc.pwszSessionName;
    entry->desc.pwszSessionName = nullptr;
    Release(entry->hostAddress);
    Release(entry->deviceAddress);
    // The addresses are duplicated because the message owns the ones it carries.
    hr = response->pAddressSender->Duplicate(&entry->hostAddress);
    if (SUCCEEDED(hr) && response->pAddressDevice) hr = response->pAddressDevice->Duplicate(&entry->deviceAddress);
    // The entry stays in the list but is invalid, so the next new session can reuse it.
    if (FAILED(hr)) {
        entry->valid = FALSE;
        Release(entry->hostAddress);
        Release(entry->deviceAddress);
        LeaveCriticalSection(&hostListLock_);
        return WIZARD_TRACE(hr, "Duplicate");
    }
    entry->desc = *offered;
    // Only the session name is kept; the other pointers belong to the message.
    entry->desc.pwszSessionName = CopyWide(offered->pwszSessionName, MAX_PATH - 1);
    entry->desc.pwszPassword = nullptr;
    entry->desc.pvReservedData = nullptr;
    entry->desc.dwReservedDataSize = 0;
    entry->desc.pvApplicationReservedData = nullptr;
    entry->desc.dwApplicationReservedDataSize = 0;
    entry->lastResponse = timeGetTime();

    char name[MAX_PATH];
    WideToGeneric(name, entry->desc.pwszSessionName, MAX_PATH);
    char text[MAX_PATH];
    // A maximum of 0 shows only the count: "Arena (2) (35ms)" against "Arena (2/4) (35ms)".
    if (offered->dwMaxPlayers)
        std::snprintf(text, sizeof text, "%s (%u/%u) (%ums)", name, static_cast<unsigned>(offered->dwCurrentPlayers),
                      static_cast<unsigned>(offered->dwMaxPlayers),
                      static_cast<unsigned>(response->dwRoundTripLatencyMS));
    else
        std::snprintf(text, sizeof text, "%s (%u) (%ums)", name, static_cast<unsigned>(offered->dwCurrentPlayers),
                      static_cast<unsigned>(response->dwRoundTripLatencyMS));
    // The latency is part of the text, so a changed round trip time also redraws the list.
    if (!wasValid || std::strcmp(text, entry->text) != 0) listChanged_ = TRUE;
    std::memcpy(entry->text, text, sizeof text);
    entry->valid = TRUE;
    LeaveCriticalSection(&hostListLock_);
    return S_OK;
}

void ConnectionWizard::SessionsDlgExpireOldHostEnums()
{
    DWORD now = timeGetTime();
    EnterCriticalSection(&hostListLock_);
    for (HostEnumEntry* e = hostList_->next; e != hostList_; e = e->next) {
        // Measured as time since the answer, so that a clock near its start or its wrap does not
        // expire everything at once.
        if (e->valid && now - e->lastResponse > expiryTime_) {
            e->valid = FALSE;
            listChanged_ = TRUE;
        }
    }
    LeaveCriticalSection(&hostListLock_);
}

HRESULT ConnectionWizard::SessionsDlgDisplayEnumList(HWND dialog)
{
    EnterCriticalSection(&hostListLock_);
    // Nothing changed since the last draw, so the list box and its selection stay as they are.
    if (!listChanged_) {
        LeaveCriticalSection(&hostListLock_);
        return S_OK;
    }
    listChanged_ = FALSE;
    // The selection is remembered by guidInstance, so the same session stays chosen after the list
    // is rebuilt; if it has gone, the first line is selected.
    GUID remembered{};
    bool haveRemembered = false;
    LRESULT chosen = SendDlgItemMessageA(dialog, IDC_GAMES_LIST, LB_GETCURSEL, 0, 0);
    if (chosen >= 0) {
        auto* e = reinterpret_cast<HostEnumEntry*>(
            SendDlgItemMessageA(dialog, IDC_GAMES_LIST, LB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
        if (InHostList(e) && e->valid) {
            remembered = e->desc.guidInstance;
            haveRemembered = true;
        }
    }
    // The lock is held while drawing, so no entry whose pointer goes into item data can change
    // meanwhile.
    HWND list = GetDlgItem(dialog, IDC_GAMES_LIST);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    bool any = false;
    for (HostEnumEntry* e = hostList_->next; e != hostList_; e = e->next)
        if (e->valid) any = true;
    if (!any) {
        SessionsDlgInitListbox(dialog);
    } else {
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        // Join stays disabled while a join is under way.
        if (!connecting_) EnableWindow(GetDlgItem(dialog, IDC_JOIN), TRUE);
        int select = 0;
        for (HostEnumEntry* e = hostList_->next; e != hostList_; e = e->next) {
            if (!e->valid) continue;
            LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->text));
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(e));
            if (haveRemembered && e->desc.guidInstance == remembered) select = static_cast<int>(index);
        }
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, FALSE);
    LeaveCriticalSection(&hostListLock_);
    return S_OK;
}

void ConnectionWizard::SessionsDlgEnumListCleanup()
{
    // Each entry's name copy and addresses are freed with it; the sentinel stays, linked to itself
    // as the empty list.
    HostEnumEntry* e = hostList_->next;
    while (e != hostList_) {
        HostEnumEntry* next = e->next;
        delete[] e->desc.pwszSessionName;
        Release(e->hostAddress);
        Release(e->deviceAddress);
        delete e;
        e = next;
    }
    hostList_->next = hostList_;
}

HRESULT ConnectionWizard::SetLocalPeerInfo()
{
    WCHAR name[MAX_PATH];
    // The name is cut to MAX_PATH wide characters.
    ConvertGenericStringToWide(name, playerName_, MAX_PATH);
    DPN_PLAYER_INFO info{};
    info.dwSize = sizeof info;
    info.dwInfoFlags = DPNINFO_NAME;
    info.pwszName = name;
    // Synchronous, so the name is set before Connect or Host is called.
    return peer_->SetPeerInfo(&info, nullptr, nullptr, DPNSETPEERINFO_SYNC);
}

HRESULT ConnectionWizard::SessionsDlgJoinGame(HWND dialog)
{
    isHost_ = FALSE;
    // What the join needs is copied under the lock; DirectPlay is called outside it, since its
    // own thread takes the lock for every answer to the search.
    DPN_APPLICATION_DESC desc{};
    WCHAR* sessionName = nullptr;
    IDirectPlay8Address* host = nullptr;
    IDirectPlay8Address* device = nullptr;
    EnterCriticalSection(&hostListLock_);
    LRESULT chosen = SendDlgItemMessageA(dialog, IDC_GAMES_LIST, LB_GETCURSEL, 0, 0);
    auto* entry = chosen >= 0 ? reinterpret_cast<HostEnumEntry*>(SendDlgItemMessageA(
                                    dialog, IDC_GAMES_LIST, LB_GETITEMDATA, static_cast<WPARAM>(chosen), 0))
                              : nullptr;
    // The placeholder, a stale selection, or a session that has expired. S_OK keeps the caller
    // from showing a second error box.
    if (!InHostList(entry) || !entry->valid || !entry->hostAddress) {
        LeaveCriticalSection(&hostListLock_);
        MessageBoxA(dialog, "There are no games to join.", SampleCaption, MB_OK);
        return S_OK;
    }
    desc = entry->desc;
    // The name is copied and the addresses AddRef'd because a new answer may free or replace them
    // once the lock is released; all three are released at the end.
    sessionName = CopyWide(entry->desc.pwszSessionName, MAX_PATH - 1);
    desc.pwszSessionName = sessionName;
    host = entry->hostAddress;
    host->AddRef();
    device = entry->deviceAddress;
    if (device) device->AddRef();
    LeaveCriticalSection(&hostListLock_);

    // Set before Connect, so a double click during the call does nothing.
    connecting_ = TRUE;
    HRESULT hr = SetLocalPeerInfo();
    if (FAILED(hr)) {
        WIZARD_TRACE(hr, "SetPeerInfo");
    } else {
        // Reset here so that a signal left from an earlier attempt does not end this one at once.
        ResetEvent(connectCompleteEvent_);
        hr = peer_->Connect(&desc, host, device, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &connectHandle_,
                            DPNCONNECT_OKTOQUERYFORADDRESSING);
        // The join is asynchronous: the connect timer takes over, and Join and Create stay
        // disabled until it sees the result.
        if (hr == DPNSUCCESS_PENDING || SUCCEEDED(hr)) {
            SetTimer(dialog, TIMER_WIZARD_CONNECT, 100, nullptr);
            EnableWindow(GetDlgItem(dialog, IDC_JOIN), FALSE);
            EnableWindow(GetDlgItem(dialog, IDC_CREATE), FALSE);
            hr = S_OK;
        } else {
            WIZARD_TRACE(hr, "Connect");
        }
    }
    // On failure nothing polls, so the flag is cleared and Join can be tried again.
    if (FAILED(hr)) connecting_ = FALSE;
    delete[] sessionName;
    host->Release();
    if (device) device->Release();
    return hr;
}

HRESULT ConnectionWizard::SessionsDlgCreateGame(HWND dialog)
{
    // The games dialog takes no input while the create dialog is up.
    EnableWindow(dialog, FALSE);
    INT_PTR answer =
        DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_MULTIPLAYER_CREATE), dialog, StaticCreateSessionDlgProc, 0);
    EnableWindow(dialog, TRUE);
    // Cancelling the create dialog keeps the games dialog open and shows no error.
    if (answer != IDOK) return S_OK;
    // The search is stopped and its enumeration cancelled before this computer hosts.
    if (searching_) SessionsDlgStopSearch(dialog, true);

    isHost_ = TRUE;
    HRESULT hr = SetLocalPeerInfo();
    if (FAILED(hr)) {
        isHost_ = FALSE;
        return WIZARD_TRACE(hr, "SetPeerInfo");
    }
    WCHAR name[MAX_PATH];
    ConvertGenericStringToWide(name, sessionName_, MAX_PATH);
    DPN_APPLICATION_DESC desc{};
    desc.dwSize = sizeof desc;
    // DPNSESSION_MIGRATE_HOST is set only when migrateHost_ is on.
    desc.dwFlags = migrateHost_ ? DPNSESSION_MIGRATE_HOST : 0;
    desc.guidApplication = applicationGuid_;
    desc.dwMaxPlayers = static_cast<DWORD>(maxPlayers_);
    desc.pwszSessionName = name;
    // Hosts on the one device address held in deviceAddress_.
    hr = peer_->Host(&desc, &deviceAddress_, 1, nullptr, nullptr, nullptr, DPNHOST_OKTOQUERYFORADDRESSING);
    if (FAILED(hr)) {
        isHost_ = FALSE;
        return WIZARD_TRACE(hr, "Host");
    }
    result_ = WIZARD_RESULT_NEXT;
    EndDialog(dialog, 0);
    return S_OK;
}
