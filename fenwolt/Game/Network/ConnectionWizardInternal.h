// What the connection wizard's own files share and nothing else includes: its trace and
// captions, the record of a session found by the host search, and small copies of names and
// addresses. The wizard is in files by topic: ConnectionWizard.cpp (the chain of dialogs, the
// name and service provider dialog, the create and lobby wait dialogs, DirectPlay's and the
// lobby's messages) and ConnectionWizardSessions.cpp (the games dialog: the host search, the
// list of sessions found, join and create).
#pragma once

#include "fenwolt/Game/Network/ConnectionWizard.h"
#include "fenwolt/common/Utilities.h"
#include "platform/dplay8/dplay8.h"
#include "platform/dplay8/dxerr8.h"

#include <cstdio>
#include <cwchar>
#include <new>

// A session the host search found: one entry of the games list.
struct HostEnumEntry {
    DPN_APPLICATION_DESC desc;  // its own copy of the session name; no other pointers kept
    IDirectPlay8Address* hostAddress;
    IDirectPlay8Address* deviceAddress;
    char text[MAX_PATH];
    DWORD lastResponse;  // timeGetTime
    BOOL valid;
    HostEnumEntry* next;
};

namespace connectionwizard {

inline const char* const SourceUnit = "Game\\ConnectionWizard";
inline const char* const SampleCaption = "DirectPlay Sample";
inline const char* const DefaultProvider = "DirectPlay8 TCP/IP Service Provider";
inline const char* const WaitForLobbyText = "Wait for Lobby Connection";
inline const char* const IdleListText = "Click Start Search to see a list of games.  Click Create to start a new game.";
// Sessions kept at once: a flood of made-up answers replaces the stalest instead of growing the list.
constexpr int MaxListedSessions = 64;

#define WIZARD_TRACE(hr, what) DXTrace(connectionwizard::SourceUnit, __LINE__, (hr), (what), TRUE)

inline void CopyName(char* out, const char* in) { std::snprintf(out, MAX_PATH, "%s", in ? in : ""); }

// A wide text of unknown length from the network, cut to `room` characters with terminator.
inline void WideToGeneric(char* out, const WCHAR* in, int room)
{
    out[0] = 0;
    if (!in) return;
    ConvertWideStringToGeneric(out, in, room);
}

inline WCHAR* CopyWide(const WCHAR* in, size_t maxChars)
{
    if (!in) return nullptr;
    size_t n = 0;
    while (n < maxChars && in[n]) ++n;
    WCHAR* out = new (std::nothrow) WCHAR[n + 1];
    if (!out) return nullptr;
    std::wmemcpy(out, in, n);
    out[n] = 0;
    return out;
}

inline void Release(IDirectPlay8Address*& address)
{
    if (address) address->Release();
    address = nullptr;
}

}  // namespace connectionwizard
