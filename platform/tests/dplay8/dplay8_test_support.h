// A peer under test: records every message its handler sees, with waits, and the few steps every
// session test takes (host, find, join).
#pragma once

#include "platform/tests/support/test_ports.h"
#include "platform/dplay8/dplay8.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawn so the child inherits the environment, including the port variable set by
// UseOwnPortRange.
extern char** environ;

namespace dplay8_test {

// One record per handler call. Only the fields the message kind fills are set, and the rest keep
// these defaults.
struct Seen {
    DWORD id = 0;
    DPNID player = 0;
    void* context = nullptr;
    std::vector<uint8_t> data;
    HRESULT hr = S_OK;
    // For CREATE_PLAYER this holds the player flags; for DESTROY_PLAYER it holds the reason.
    DWORD reason = 0;
    DPNHANDLE handle = 0;
    GUID instance{}, application{};
    DWORD maxPlayers = 0, currentPlayers = 0;
    std::wstring name;
    std::wstring hostName;
    DWORD port = 0;
    // The thread that delivered the message, so tests can compare delivery threads.
    std::thread::id thread;
};

// A random GUID per call, so a test's application cannot match sessions hosted by other tests
// running beside it.
inline GUID NewGuid()
{
    std::random_device rd;
    GUID g;
    g.Data1 = rd();
    g.Data2 = (uint16_t)rd();
    g.Data3 = (uint16_t)rd();
    for (auto& b : g.Data4) b = (uint8_t)rd();
    return g;
}

// Each test runs in a process of its own (CTest), possibly beside others: a port range per process.
inline void UseOwnPortRange()
{
    char text[16];
    snprintf(text, sizeof text, "%d", OwnPortBase());
    // Overwrites any inherited value so this process searches and hosts only in its own range.
    setenv("PLATFORM_DPLAY8_PORT", text, 1);
    unsetenv("PLATFORM_DPLAY8_LAN");
}

// A fresh address on the TCP/IP provider; the caller owns the reference and must Release it.
inline IDirectPlay8Address* NewAddress()
{
    IDirectPlay8Address* a = nullptr;
    EXPECT_EQ(S_OK,
              CoCreateInstance(CLSID_DirectPlay8Address, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlay8Address,
                               reinterpret_cast<void**>(&a)));
    EXPECT_EQ(S_OK, a->SetSP(&CLSID_DP8SP_TCPIP));
    return a;
}

// Wraps one DirectPlay8 peer whose handler records every message into seen_ and counts_. Waiters
// block on cv_ until the handler bumps generation_. Copying is deleted because the peer holds
// `this` as its handler context.
class TestPeer {
public:
    // Runs inside the handler before it records; its result is the handler's (S_OK when unset).
    std::function<HRESULT(DWORD id, void* message)> hook;
    IDirectPlay8Peer* peer = nullptr;
    void* contextForPlayers = nullptr;  // what CREATE_PLAYER hands back as the player context

    TestPeer()
    {
        EXPECT_EQ(S_OK,
                  CoCreateInstance(CLSID_DirectPlay8Peer, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlay8Peer,
                                   reinterpret_cast<void**>(&peer)));
        // Passing `this` as context is how the static Handler finds the object.
        EXPECT_EQ(S_OK, peer->Initialize(this, &TestPeer::Handler, 0));
    }
    ~TestPeer()
    {
        if (peer) {
            // Closes the session before dropping the reference.
            peer->Close(0);
            peer->Release();
        }
    }
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    void SetName(const wchar_t* name)
    {
        DPN_PLAYER_INFO info{};
        info.dwSize = sizeof info;
        info.dwInfoFlags = DPNINFO_NAME;
        info.pwszName = const_cast<wchar_t*>(name);
        // The SYNC flag makes the call finish before it returns, so no completion message follows.
        EXPECT_EQ(S_OK, peer->SetPeerInfo(&info, nullptr, nullptr, DPNSETPEERINFO_SYNC));
    }

    HRESULT Host(const GUID& application, DWORD maxPlayers, const wchar_t* session = L"Session")
    {
        IDirectPlay8Address* device = NewAddress();
        DPN_APPLICATION_DESC desc{};
        desc.dwSize = sizeof desc;
        desc.guidApplication = application;
        desc.dwMaxPlayers = maxPlayers;
        desc.pwszSessionName = const_cast<wchar_t*>(session);
        // One device address; it is released whatever the result.
        HRESULT hr = peer->Host(&desc, &device, 1, nullptr, nullptr, nullptr, 0);
        device->Release();
        return hr;
    }

    // Starts a search; the responses and the completion are recorded.
    DPNHANDLE Search(const GUID& application, DWORD count = INFINITE, DWORD retry = 100, DWORD timeOut = 300)
    {
        // The host address carries no components; the call has to return DPNSUCCESS_PENDING, and
        // the caller cancels through the returned handle.
        IDirectPlay8Address* device = NewAddress();
        IDirectPlay8Address* host = NewAddress();
        DPN_APPLICATION_DESC desc{};
        desc.dwSize = sizeof desc;
        desc.guidApplication = application;
        DPNHANDLE handle = 0;
        EXPECT_EQ(DPNSUCCESS_PENDING,
                  peer->EnumHosts(&desc, host, device, nullptr, 0, count, retry, timeOut, nullptr, &handle,
                                  DPNENUMHOSTS_OKTOQUERYFORADDRESSING));
        device->Release();
        host->Release();
        return handle;
    }

    // Finds the session of that application and joins it; the connect result.
    HRESULT Join(const GUID& application, const GUID* instance = nullptr)
    {
        // Searches, waits up to WaitFor's 5000 ms for a response of that application (and
        // instance, if given), then cancels and connects to the last response recorded.
        DPNHANDLE search = Search(application);
        bool found = WaitFor([&](const Seen& s) {
            return s.id == DPN_MSGID_ENUM_HOSTS_RESPONSE && (!instance || s.instance == *instance);
        });
        peer->CancelAsyncOperation(search, 0);
        // Returned when nothing matched before the wait ran out.
        if (!found) return DPNERR_NORESPONSE;
        Seen answer = Last(DPN_MSGID_ENUM_HOSTS_RESPONSE);
        return ConnectTo(answer.application, answer.instance, answer.port);
    }

    HRESULT ConnectTo(const GUID& application, const GUID& instance, DWORD port)
    {
        IDirectPlay8Address* device = NewAddress();
        IDirectPlay8Address* host = NewAddress();
        const wchar_t* loopback = L"127.0.0.1";
        // The length is in bytes and includes the terminating null.
        host->AddComponent(DPNA_KEY_HOSTNAME, loopback, (DWORD)((wcslen(loopback) + 1) * sizeof(wchar_t)),
                           DPNA_DATATYPE_STRING);
        host->AddComponent(DPNA_KEY_PORT, &port, sizeof port, DPNA_DATATYPE_DWORD);
        DPN_APPLICATION_DESC desc{};
        desc.dwSize = sizeof desc;
        desc.guidApplication = application;
        desc.guidInstance = instance;
        DPNHANDLE handle = 0;
        // Counts the completions already recorded, so an earlier connect's completion is not taken
        // for this one.
        const size_t before = Count(DPN_MSGID_CONNECT_COMPLETE);
        HRESULT hr = peer->Connect(&desc, host, device, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &handle, 0);
        device->Release();
        host->Release();
        // A synchronous failure is returned as it is; only pending connects are waited on.
        if (hr != DPNSUCCESS_PENDING) return hr;
        // DPNERR_TIMEDOUT when no new completion arrives within 5000 ms.
        if (!WaitUntil([&] { return Count(DPN_MSGID_CONNECT_COMPLETE) > before; })) return DPNERR_TIMEDOUT;
        return Last(DPN_MSGID_CONNECT_COMPLETE).hr;
    }

    HRESULT Send(DPNID to, const std::vector<uint8_t>& bytes, DWORD flags = DPNSEND_NOLOOPBACK)
    {
        DPN_BUFFER_DESC b{(DWORD)bytes.size(), const_cast<uint8_t*>(bytes.data())};
        DPNHANDLE h = 0;
        return peer->SendTo(to, &b, 1, 0, nullptr, &h, flags);
    }

    // The local player is the CREATE_PLAYER whose context the handler set to the marker; 0 until
    // that message has arrived.
    DPNID LocalId()
    {
        std::lock_guard<std::mutex> lock(mu_);
        for (auto& s : seen_)
            if (s.id == DPN_MSGID_CREATE_PLAYER && s.context == &localMarker_) return s.player;
        return 0;
    }

    std::vector<Seen> All()
    {
        std::lock_guard<std::mutex> lock(mu_);
        // Returns a copy, so callers iterate without holding mu_ while the handler keeps
        // appending.
        return seen_;
    }
    std::vector<Seen> Of(DWORD id)
    {
        std::vector<Seen> out;
        for (auto& s : All())
            if (s.id == id) out.push_back(s);
        return out;
    }
    size_t Count(DWORD id)
    {
        std::lock_guard<std::mutex> lock(mu_);
        // operator[] inserts a zero for an id never seen, so unseen ids count 0.
        return counts_[id];
    }
    Seen Last(DWORD id)
    {
        auto v = Of(id);
        // A default Seen when there is no such message, for example id 0 and port 0.
        return v.empty() ? Seen() : v.back();
    }
    void Forget()
    {
        // generation_ is left as it is, so waiters started before the clear still see later
        // messages as new.
        std::lock_guard<std::mutex> lock(mu_);
        seen_.clear();
        counts_.clear();
    }

    // Returns true as soon as `done` holds. It re-checks after each recorded message and once more
    // when `ms` runs out. A condition that does not depend on messages is therefore only
    // re-checked at those moments.
    bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            uint64_t generation;
            {
                std::lock_guard<std::mutex> lock(mu_);
                generation = generation_;
            }
            // Called without mu_ held: predicates use All and Count, which lock mu_ themselves.
            if (done()) return true;
            std::unique_lock<std::mutex> lock(mu_);
            // Waits only if no message arrived since the generation was read; otherwise it loops
            // and re-tests at once, so a notify sent between the check and the wait is not lost.
            if (generation_ == generation && cv_.wait_until(lock, until) == std::cv_status::timeout &&
                generation_ == generation) {
                lock.unlock();
                return done();
            }
        }
    }
    // Scans a copy of every record each time it wakes.
    bool WaitFor(const std::function<bool(const Seen&)>& match, int ms = 5000)
    {
        return WaitUntil(
            [&] {
                for (auto& s : All())
                    if (match(s)) return true;
                return false;
            },
            ms);
    }
    // The marker that the local player's CREATE_PLAYER carries (Host and Connect pass none, so
    // the handler tells the local player apart through GetPeerInfo).
    void* LocalMarker() { return &localMarker_; }

private:
    // Fills a Seen for the message kinds it knows, runs the hook, then records under mu_ and wakes
    // waiters. Because the hook runs first, a blocking hook also holds back the record.
    static HRESULT Handler(void* context, DWORD id, void* message)
    {
        auto* self = static_cast<TestPeer*>(context);
        Seen s;
        s.id = id;
        s.thread = std::this_thread::get_id();
        switch (id) {
        case DPN_MSGID_CREATE_PLAYER: {
            auto* m = static_cast<DPNMSG_CREATE_PLAYER*>(message);
            s.player = m->dpnidPlayer;
            DWORD size = 0;
            // The first call with no buffer only reports the size needed; the second fills the
            // buffer.
            self->peer->GetPeerInfo(m->dpnidPlayer, nullptr, &size, 0);
            std::vector<uint8_t> buffer(size);
            auto* info = reinterpret_cast<DPN_PLAYER_INFO*>(buffer.data());
            info->dwSize = sizeof(DPN_PLAYER_INFO);
            if (self->peer->GetPeerInfo(m->dpnidPlayer, info, &size, 0) == S_OK) {
                s.name = info->pwszName ? info->pwszName : L"";
                s.reason = info->dwPlayerFlags;
                // Giving the local player the marker lets LocalId find it; others get
                // contextForPlayers, which later messages for that player carry back.
                m->pvPlayerContext =
                    (info->dwPlayerFlags & DPNPLAYER_LOCAL) ? self->LocalMarker() : self->contextForPlayers;
            }
            // Read after the assignment above, so the record shows the context the player will
            // carry.
            s.context = m->pvPlayerContext;
            break;
        }
        case DPN_MSGID_DESTROY_PLAYER: {
            auto* m = static_cast<DPNMSG_DESTROY_PLAYER*>(message);
            s.player = m->dpnidPlayer;
            s.context = m->pvPlayerContext;
            s.reason = m->dwReason;
            break;
        }
        case DPN_MSGID_RECEIVE: {
            auto* m = static_cast<DPNMSG_RECEIVE*>(message);
            s.player = m->dpnidSender;
            s.context = m->pvPlayerContext;
            // Copies the payload, so the record stays valid after the handler returns.
            s.data.assign(m->pReceiveData, m->pReceiveData + m->dwReceiveDataSize);
            s.handle = m->hBufferHandle;
            break;
        }
        case DPN_MSGID_TERMINATE_SESSION: s.hr = static_cast<DPNMSG_TERMINATE_SESSION*>(message)->hResultCode; break;
        case DPN_MSGID_CONNECT_COMPLETE:
            s.hr = static_cast<DPNMSG_CONNECT_COMPLETE*>(message)->hResultCode;
            s.handle = static_cast<DPNMSG_CONNECT_COMPLETE*>(message)->hAsyncOp;
            break;
        case DPN_MSGID_ASYNC_OP_COMPLETE:
            s.hr = static_cast<DPNMSG_ASYNC_OP_COMPLETE*>(message)->hResultCode;
            s.handle = static_cast<DPNMSG_ASYNC_OP_COMPLETE*>(message)->hAsyncOp;
            break;
        case DPN_MSGID_ENUM_HOSTS_RESPONSE: {
            auto* m = static_cast<DPNMSG_ENUM_HOSTS_RESPONSE*>(message);
            s.instance = m->pApplicationDescription->guidInstance;
            s.application = m->pApplicationDescription->guidApplication;
            s.maxPlayers = m->pApplicationDescription->dwMaxPlayers;
            s.currentPlayers = m->pApplicationDescription->dwCurrentPlayers;
            s.name = m->pApplicationDescription->pwszSessionName ? m->pApplicationDescription->pwszSessionName : L"";
            // Zeroed first, so hostName is empty when nothing is written; sizes are in bytes.
            wchar_t host[64] = {};
            DWORD size = sizeof host, type = 0;
            m->pAddressSender->GetComponentByName(DPNA_KEY_HOSTNAME, host, &size, &type);
            s.hostName = host;
            size = sizeof s.port;
            m->pAddressSender->GetComponentByName(DPNA_KEY_PORT, &s.port, &size, &type);
            break;
        }
        default: break;
        }
        HRESULT result = self->hook ? self->hook(id, message) : S_OK;
        {
            std::lock_guard<std::mutex> lock(self->mu_);
            ++self->counts_[id];
            ++self->generation_;
            self->seen_.push_back(std::move(s));
        }
        // Notifies after the lock is released, so woken waiters can take mu_ at once.
        self->cv_.notify_all();
        return result;
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Seen> seen_;
    std::map<DWORD, size_t> counts_;
    // Counts records ever made; WaitUntil compares it to tell whether anything arrived.
    uint64_t generation_ = 0;
    // Only its address is used, as the local player's marker.
    int localMarker_ = 0;
};

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

#ifdef DPLAY8_PROBE
// A child process running dplay8_probe; on cue, it waits for Cue() before it hosts or joins.
class Probe {
public:
    // Starts the probe program with the application GUID as 32 hex digits of its bytes in memory
    // order. Without `onCue` the null ends the argument list after the GUID.
    Probe(const char* mode, const GUID& application, bool onCue = false)
    {
        char guid[33];
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&application);
        // Each write takes 3 bytes (two digits and a null); the last one ends at index 32, inside
        // the 33-byte buffer.
        for (int i = 0; i < 16; ++i) snprintf(guid + 2 * i, 3, "%02x", b[i]);
        char cue[] = "on-cue";
        Spawn({mode, guid, onCue ? cue : nullptr});
    }
    // dplay8_probe churn: silent connections to that port, opened and closed.
    explicit Probe(DWORD churnPort)
    {
        const std::string port = std::to_string(churnPort);
        // Churn mode takes only the port.
        Spawn({"churn", port.c_str(), nullptr});
    }
    ~Probe()
    {
        // Kills, then waits, so the child is reaped before the pipes are closed.
        kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
        if (out_) fclose(out_);
        close(cue_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The child waits for this newline on its standard input.
    void Cue() { EXPECT_EQ(1, write(cue_, "\n", 1)); }
    // Whether it is under way: hosted, joined, or flooding (false when it gave up).
    bool Ready()
    {
        // Blocks until the child writes a line; returns false when it closes its output without
        // writing "READY".
        char line[64] = {};
        return fgets(line, sizeof line, out_) && strncmp(line, "READY", 5) == 0;
    }
    void Signal(int sig) { kill(pid_, sig); }

private:
    // Connects two pipes to the child's standard input and output and runs DPLAY8_PROBE with its
    // own path as the first argument.
    void Spawn(std::vector<const char*> args)
    {
        int fromChild[2], toChild[2];
        EXPECT_EQ(0, pipe(fromChild));
        EXPECT_EQ(0, pipe(toChild));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        // The child closes the parent's ends, so only the parent holds them.
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        args.insert(args.begin(), DPLAY8_PROBE);
        args.push_back(nullptr);  // the list ends at the first null
        EXPECT_EQ(0,
                  posix_spawn(&pid_, DPLAY8_PROBE, &actions, nullptr, const_cast<char* const*>(args.data()), environ));
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends, so fgets sees end of file once the child exits.
        close(fromChild[1]);
        close(toChild[0]);
        out_ = fdopen(fromChild[0], "r");
        cue_ = toChild[1];
    }

    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    // The write end of the child's standard input, used by Cue.
    int cue_ = -1;
};
#endif

}  // namespace dplay8_test
