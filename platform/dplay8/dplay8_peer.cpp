// The peer's calls and its worker thread. The socket side (the I/O thread, frames, host search)
// is in dplay8_session.cpp.
#include "platform/dplay8/dplay8_internal.h"
#include "platform/win32/refusal.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cwchar>
#include <future>
#include <random>

namespace dplay8_detail {

namespace {

// Builds a GUID from four random 32-bit draws, then sets the version nibble of Data3 to 4 and the
// top two bits of Data4[0] to binary 10, the layout of a random (version-4) UUID. Host uses it as
// the instance GUID of each new session.
GUID RandomGuid()
{
    std::random_device rd;
    GUID g;
    g.Data1 = rd();
    uint32_t v = rd();
    g.Data2 = (uint16_t)v;
    g.Data3 = (uint16_t)((v >> 16 & 0x0FFF) | 0x4000);
    uint32_t a = rd(), b = rd();
    memcpy(g.Data4, &a, 4);
    memcpy(g.Data4 + 4, &b, 4);
    g.Data4[0] = (uint8_t)((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

// Logs the failing call, its code and a detail through Trace, then hands the code back, so callers
// can write "return Fail(...)" in one step.
HRESULT Fail(const char* call, HRESULT hr, const char* detail)
{
    Trace(call, hr, detail);
    return hr;
}

}  // namespace

PeerImpl::PeerImpl() = default;

// Reads the state under mu_ and only then calls Close, outside the lock: Close takes mu_ itself,
// and std::mutex is not recursive. Close(0) is not immediate, so it may wait up to a second for
// queued frames to go out.
PeerImpl::~PeerImpl()
{
    bool open;
    {
        std::lock_guard<std::mutex> lock(mu_);
        open = state_ != State::Uninitialized;
    }
    if (open) Close(0);
}

// *out is cleared before the check, so a caller sees null on E_NOINTERFACE. Only IDirectPlay8Peer
// and IUnknown are answered, and each success adds a reference that the caller must release.
HRESULT PeerImpl::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IDirectPlay8Peer || iid == kIidUnknown) {
        AddRef();
        *out = static_cast<IDirectPlay8Peer*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

// The count is copied into a local before any delete, so the return never reads a member of a
// freed object.
ULONG PeerImpl::Release()
{
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// --- The worker thread ---------------------------------------------------------------------------

void PeerImpl::Post(std::function<void()> event)
{
    {
        // The event is appended under qmu_, but the worker is woken after the lock is released, so
        // it doesn't wake only to block on the mutex.
        std::lock_guard<std::mutex> lock(qmu_);
        queue_.push_back(std::move(event));
    }
    qcv_.notify_one();
}

// Runs every callback to the application, one at a time and in the order posted. The test is on
// the queue and not on stopDispatch_, so a stop request still lets all queued events run before
// the loop returns. Each event runs with qmu_ released, so it may Post further events.
void PeerImpl::DispatchLoop()
{
    for (;;) {
        std::function<void()> event;
        {
            std::unique_lock<std::mutex> lock(qmu_);
            qcv_.wait(lock, [&] { return !queue_.empty() || stopDispatch_; });
            if (queue_.empty()) return;  // stopping, and everything queued has been delivered
            event = std::move(queue_.front());
            queue_.pop_front();
        }
        event();
    }
}

// dispatchId_ is reset to an empty id whenever the worker isn't running, and no live thread has
// that id, so this is false then.
bool PeerImpl::OnDispatchThread() const { return std::this_thread::get_id() == dispatchId_; }

// The handler's HRESULT is dropped here. Only receives use it, and they call handler_ directly.
void PeerImpl::Deliver(DWORD id, void* message) { handler_(userContext_, id, message); }

// The caller holds mu_. The event tells the application about the player, and the handler may set
// pvPlayerContext. That value is written back to the player entry, and the entry is marked
// created, which is what lets GetPlayerContext answer. If the player was removed before the event
// ran, the context is dropped. The after hook runs last. Host uses it to learn that its own player
// has been announced.
void PeerImpl::QueueCreatePlayerLocked(DPNID id, void* initialContext, std::function<void()> after)
{
    Post([this, id, initialContext, after] {
        DPNMSG_CREATE_PLAYER m{sizeof(DPNMSG_CREATE_PLAYER), id, initialContext};
        Deliver(DPN_MSGID_CREATE_PLAYER, &m);
        {
            std::lock_guard<std::mutex> lock(mu_);
            auto it = players_.find(id);
            if (it != players_.end()) {
                it->second.context = m.pvPlayerContext;
                it->second.created = true;
            }
        }
        if (after) after();
    });
}

// The caller holds mu_. The leaving flag makes a second call for the same player a no-op, so the
// application gets at most one destroy message per player. The entry stays in players_ until that
// message is delivered, so its context can still be read. The event then removes the entry from
// players_ and from joinOrder_.
void PeerImpl::QueueDestroyPlayerLocked(DPNID id, DWORD reason)
{
    auto it = players_.find(id);
    if (it == players_.end() || it->second.leaving) return;
    it->second.leaving = true;
    Post([this, id, reason] {
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> lock(mu_);
            auto p = players_.find(id);
            if (p != players_.end()) context = p->second.context;
        }
        DPNMSG_DESTROY_PLAYER m{sizeof(DPNMSG_DESTROY_PLAYER), id, context, reason};
        Deliver(DPN_MSGID_DESTROY_PLAYER, &m);
        std::lock_guard<std::mutex> lock(mu_);
        players_.erase(id);
        for (size_t i = 0; i < joinOrder_.size(); ++i)
            if (joinOrder_[i] == id) {
                joinOrder_.erase(joinOrder_.begin() + (ptrdiff_t)i);
                break;
            }
    });
}

// The caller holds mu_. The bytes are copied now because the caller's buffer need not outlive this
// call. The copy is held in a shared_ptr because std::function needs a copyable lambda.
void PeerImpl::QueueReceiveLocked(DPNID from, const uint8_t* data, size_t size)
{
    auto copy = std::make_shared<std::vector<uint8_t>>();
    copy->reserve(size ? size : 1);  // a non-null pointer even for an empty message
    copy->assign(data, data + size);
    Post([this, from, copy] {
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> lock(mu_);
            auto p = players_.find(from);
            if (p != players_.end()) context = p->second.context;
        }
        DPNHANDLE handle;
        uint8_t* bytes;
        const DWORD size = (DWORD)copy->size();
        {
            std::lock_guard<std::mutex> lock(bufMu_);
            // Handles count up and skip 0 when they wrap, so 0 never names a held buffer.
            handle = nextBuffer_++;
            if (nextBuffer_ == 0) nextBuffer_ = 1;
            // The bytes move into held_ before the handler runs, so they stay valid while the
            // application holds the buffer by handle.
            HeldBuffer& held = held_[handle];
            held.data = std::move(*copy);
            bytes = held.data.data();
        }
        DPNMSG_RECEIVE m{sizeof(DPNMSG_RECEIVE), from, context, bytes, size, handle};
        // Calls handler_ directly, unlike Deliver, because its result decides who frees the
        // buffer.
        HRESULT result = handler_(userContext_, DPN_MSGID_RECEIVE, &m);
        std::lock_guard<std::mutex> lock(bufMu_);
        auto it = held_.find(handle);
        // If the entry is already gone, there is nothing left to free.
        if (it == held_.end()) return;
        // DPNSUCCESS_PENDING means the application keeps the buffer until ReturnBuffer. If it
        // already returned it during the callback, or answered anything else, the buffer is freed
        // now. Otherwise callbackDone lets ReturnBuffer free it later.
        if (result == DPNSUCCESS_PENDING && !it->second.returned)
            it->second.callbackDone = true;
        else
            held_.erase(it);
    });
}

// --- Set-up and tear-down --------------------------------------------------------------------------

HRESULT PeerImpl::Initialize(PVOID context, PFNDPNMESSAGEHANDLER handler, DWORD flags)
{
    // Argument checks come before the lock, so a bad call never touches shared state.
    if (!handler) return Fail("IDirectPlay8Peer::Initialize", DPNERR_INVALIDPARAM, "no message handler");
    if (flags != 0) return Fail("IDirectPlay8Peer::Initialize", DPNERR_INVALIDFLAGS, "no flags are provided");
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ != State::Uninitialized) return DPNERR_ALREADYINITIALIZED;
    // The pipe is the I/O thread's wake-up channel for WakeIo. Both ends are non-blocking and
    // close on exec.
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0)
        return Fail("IDirectPlay8Peer::Initialize", DPNERR_OUTOFMEMORY, "no pipe for the I/O thread");
    handler_ = handler;
    userContext_ = context;
    state_ = State::Idle;
    stopIo_ = false;
    {
        std::lock_guard<std::mutex> q(qmu_);
        stopDispatch_ = false;
    }
    // The peer runs on two threads of its own: refused either (the system has no memory for a
    // thread's stack), nothing is started and the peer stays uninitialised.
    const HRESULT started = RunOrRefuse(
        [this] {
            // dispatchId_ is recorded right after the thread starts, so later OnDispatchThread
            // checks can spot calls made from inside callbacks.
            dispatch_ = std::thread([this] { DispatchLoop(); });
            dispatchId_ = dispatch_.get_id();
            io_ = std::thread([this] { IoLoop(); });
            return S_OK;
        },
        [](const char* why) { return Fail("IDirectPlay8Peer::Initialize", DPNERR_OUTOFMEMORY, why); });
    // If the I/O thread was refused after the worker started, the worker is stopped and joined
    // here. The pipe and handler are then cleared, so a later Initialize starts from scratch.
    if (FAILED(started)) {
        if (dispatch_.joinable()) {
            {
                std::lock_guard<std::mutex> q(qmu_);
                stopDispatch_ = true;
            }
            qcv_.notify_one();
            dispatch_.join();
        }
        dispatchId_ = std::thread::id();
        close(wake_[0]);
        close(wake_[1]);
        wake_[0] = wake_[1] = -1;
        handler_ = nullptr;
        userContext_ = nullptr;
        state_ = State::Uninitialized;
    }
    return started;
}

HRESULT PeerImpl::Close(DWORD flags)
{
    // DPNCLOSE_IMMEDIATE is the only flag accepted.
    if (flags & ~(DWORD)DPNCLOSE_IMMEDIATE) return Fail("IDirectPlay8Peer::Close", DPNERR_INVALIDFLAGS, "");
    // Close joins the worker thread, and a thread cannot join itself, so a Close from inside a
    // callback is refused.
    if (OnDispatchThread())
        return Fail("IDirectPlay8Peer::Close", DPNERR_NOTALLOWED, "called from inside a message callback");
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
        // closing_ makes a second, concurrent Close fail with DPNERR_ALREADYCLOSING rather than
        // join the same threads twice.
        if (closing_) return DPNERR_ALREADYCLOSING;
        closing_ = true;
        stopIo_ = true;
    }
    // The I/O thread is woken and joined first. From then on only this thread touches conns_ and
    // enums_.
    WakeIo();
    io_.join();
    {
        std::lock_guard<std::mutex> lock(mu_);
        while (!enums_.empty()) CompleteEnumLocked(enums_.size() - 1, DPNERR_USERCANCEL);
        if (connectPending_) FinishConnectLocked(DPNERR_USERCANCEL);
        // Tell the others, so that they see a departure rather than a lost connection.
        if (isHost_ && state_ == State::Hosting) {
            for (auto& [id, c] : conns_)
                if (c.player) QueueFrameLocked(id, FRAME_TERMINATE, {});
        } else if (!isHost_ && state_ == State::Connected && hostConn_ >= 0) {
            QueueFrameLocked(hostConn_, FRAME_LEAVE, {});
        }
        // Unless DPNCLOSE_IMMEDIATE is set, queued frames, including the goodbyes above, get up to
        // 1000 ms to be written before the sockets close.
        if (!(flags & DPNCLOSE_IMMEDIATE)) FlushAllBeforeClose(NowMs() + 1000);
        for (auto& [id, c] : conns_) {
            shutdown(c.fd, SHUT_RDWR);
            close(c.fd);
        }
        conns_.clear();
        hostConn_ = -1;
        // Remote players are destroyed in the order they joined. The local player goes last, and
        // only if a session set localId_.
        for (DPNID id : std::vector<DPNID>(joinOrder_))
            if (id != localId_) QueueDestroyPlayerLocked(id, DPNDESTROYPLAYERREASON_NORMAL);
        if (localId_) QueueDestroyPlayerLocked(localId_, DPNDESTROYPLAYERREASON_NORMAL);
    }
    {
        std::lock_guard<std::mutex> q(qmu_);
        // Setting stopDispatch_ after the destroy events are queued means the worker delivers all
        // of them before DispatchLoop returns and the join completes.
        stopDispatch_ = true;
    }
    qcv_.notify_one();
    dispatch_.join();
    // The session is cleared only after both threads have stopped, so no event can see a
    // half-reset peer.
    std::lock_guard<std::mutex> lock(mu_);
    ResetSessionLocked();
    state_ = State::Uninitialized;
    handler_ = nullptr;
    userContext_ = nullptr;
    dispatchId_ = std::thread::id();
    close(wake_[0]);
    close(wake_[1]);
    wake_[0] = wake_[1] = -1;
    closing_ = false;
    return S_OK;
}

// The caller holds mu_. Puts every session field back to its idle value: sockets closed, search
// devices released (the reference taken by Duplicate in EnumHosts), players and description
// cleared. The state ends as Idle, and Close overwrites that with Uninitialized.
void PeerImpl::ResetSessionLocked()
{
    for (auto& [id, c] : conns_) close(c.fd);
    conns_.clear();
    for (auto& op : enums_) {
        close(op.fd);
        if (op.device) op.device->Release();
    }
    enums_.clear();
    if (listenFd_ >= 0) close(listenFd_);
    if (udpFd_ >= 0) close(udpFd_);
    listenFd_ = udpFd_ = -1;
    acceptPausedUntil_ = queryRestUntil_ = 0;
    answeredLately_ = AnsweredLately();
    port_ = 0;
    players_.clear();
    joinOrder_.clear();
    desc_ = Desc();
    isHost_ = false;
    localId_ = hostId_ = 0;
    hostConn_ = -1;
    connectPending_ = false;
    connect_ = ConnectOp();
    state_ = State::Idle;
}

// --- Providers, capabilities, addresses -------------------------------------------------------------

HRESULT PeerImpl::EnumServiceProviders(const GUID* sp, const GUID*, DPN_SERVICE_PROVIDER_INFO* buffer, DWORD* size,
                                       DWORD* returned, DWORD flags)
{
    // Only the TCP/IP provider exists, so listing providers needs no provider GUID and listing one
    // provider's devices is refused.
    if (!size || !returned) return DPNERR_INVALIDPOINTER;
    if (sp) return Fail("IDirectPlay8Peer::EnumServiceProviders", DPNERR_UNSUPPORTED, "listing a provider's devices");
    if (flags) return Fail("IDirectPlay8Peer::EnumServiceProviders", DPNERR_INVALIDFLAGS, "");
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
    }
    const WCHAR* name = DPLAY8_TCPIP_PROVIDER_NAME;
    // The name is stored right after the struct, in the caller's buffer. The size needed is the
    // struct plus the name's characters and its terminator.
    const DWORD need = (DWORD)(sizeof(DPN_SERVICE_PROVIDER_INFO) + (wcslen(name) + 1) * sizeof(WCHAR));
    // A null or short buffer gets the size needed and a count of one, so the caller can allocate
    // and call again.
    if (!buffer || *size < need) {
        *size = need;
        *returned = 1;
        return DPNERR_BUFFERTOOSMALL;
    }
    WCHAR* text = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(buffer) + sizeof(DPN_SERVICE_PROVIDER_INFO));
    wcscpy(text, name);
    buffer->dwFlags = 0;
    buffer->guid = CLSID_DP8SP_TCPIP;
    buffer->pwszName = text;
    buffer->pvReserved = nullptr;
    buffer->dwReserved = 0;
    *size = need;
    *returned = 1;
    return S_OK;
}

// Only CLSID_DP8SP_TCPIP is known. Any other GUID fails, and its text goes to the trace.
HRESULT PeerImpl::GetSPCaps(const GUID* sp, DPN_SP_CAPS* caps, DWORD flags)
{
    if (!sp || !caps) return DPNERR_INVALIDPOINTER;
    if (*sp != CLSID_DP8SP_TCPIP)
        return Fail("IDirectPlay8Peer::GetSPCaps", DPNERR_DOESNOTEXIST, GuidText(*sp).c_str());
    if (caps->dwSize != sizeof(DPN_SP_CAPS)) return Fail("IDirectPlay8Peer::GetSPCaps", DPNERR_INVALIDPARAM, "dwSize");
    if (flags) return Fail("IDirectPlay8Peer::GetSPCaps", DPNERR_INVALIDFLAGS, "");
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
    }
    caps->dwFlags = 0;
    // The two threads are the I/O thread and the dispatch worker started by Initialize.
    caps->dwNumThreads = 2;
    caps->dwDefaultEnumCount = DEFAULT_ENUM_COUNT;
    caps->dwDefaultEnumRetryInterval = DEFAULT_ENUM_RETRY_MS;
    caps->dwDefaultEnumTimeout = DEFAULT_ENUM_TIMEOUT_MS;
    caps->dwMaxEnumPayloadSize = 0;  // no user data travels with a search here
    caps->dwBuffersPerThread = 0;
    caps->dwSystemBufferSize = 0;
    return S_OK;
}

// Dotted IPv4 text is tried first, so no lookup is made for a literal address. Other names go
// through getaddrinfo limited to AF_INET, and the first result is used.
bool PeerImpl::ResolveIPv4(const std::string& host, in_addr& out) const
{
    if (inet_pton(AF_INET, host.c_str(), &out) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// 0 is never returned, because it means "no handle" to CancelAsyncOperation and is what SendTo and
// SetPeerInfo report.
DPNHANDLE PeerImpl::NewHandleLocked()
{
    DPNHANDLE h = nextHandle_++;
    if (nextHandle_ == 0) nextHandle_ = 1;
    return h;
}

// Ids count up from the base Host sets. Once the next id would be 0xFFFFFFFF, the counter restarts
// at 0x00200001, so neither 0xFFFFFFFF nor 0 is handed out.
DPNID PeerImpl::NewPlayerIdLocked()
{
    DPNID id = nextId_++;
    if (nextId_ == 0xFFFFFFFF) nextId_ = 0x00200001;
    return id;
}

// --- Hosting and joining -------------------------------------------------------------------------

HRESULT PeerImpl::Host(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address** devices, DWORD deviceCount,
                       const DPN_SECURITY_DESC* security, const DPN_SECURITY_CREDENTIALS* credentials,
                       void* playerContext, DWORD flags)
{
    const char* call = "IDirectPlay8Peer::Host";
    if (!desc || !devices) return DPNERR_INVALIDPOINTER;
    if (desc->dwSize != sizeof(DPN_APPLICATION_DESC)) return Fail(call, DPNERR_INVALIDPARAM, "dwSize");
    // Only the first device address is used. Any further ones are ignored.
    if (deviceCount < 1 || !devices[0]) return Fail(call, DPNERR_INVALIDDEVICEADDRESS, "no device address");
    if (security || credentials) return Fail(call, DPNERR_UNSUPPORTED, "secure sessions");
    if (flags & ~(DWORD)DPNHOST_OKTOQUERYFORADDRESSING) return Fail(call, DPNERR_INVALIDFLAGS, "");
    if (desc->dwFlags & DPNSESSION_CLIENT_SERVER) return Fail(call, DPNERR_INVALIDFLAGS, "a client/server session");
    if ((desc->dwFlags & DPNSESSION_REQUIREPASSWORD) || desc->pwszPassword)
        return Fail(call, DPNERR_UNSUPPORTED, "session passwords");
    if (desc->pvApplicationReservedData) return Fail(call, DPNERR_UNSUPPORTED, "application reserved data");
    AddressImpl* device = AsAddressImpl(devices[0]);
    if (!device || !device->HasSP()) return Fail(call, DPNERR_INVALIDDEVICEADDRESS, "no service provider");

    in_addr bindAddr{};
    std::string hostName;
    // A device host name becomes the bind address. Without one, the peer binds to every interface
    // when LanEnabled() is true and to loopback otherwise.
    if (device->HostName(hostName)) {
        if (!ResolveIPv4(hostName, bindAddr)) return Fail(call, DPNERR_INVALIDDEVICEADDRESS, hostName.c_str());
    } else {
        bindAddr.s_addr = htonl(LanEnabled() ? INADDR_ANY : INADDR_LOOPBACK);
    }
    uint16_t fixedPort = 0;
    const bool hasPort = device->Port(fixedPort);
    const uint16_t base = PortBase();

    // Shared so that the queued lambda keeps the promise alive even after this call returns.
    auto created = std::make_shared<std::promise<void>>();
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
        if (state_ == State::Connecting) return DPNERR_CONNECTING;
        if (state_ != State::Idle) return DPNERR_ALREADYCONNECTED;
        int tcp = -1, udp = -1;
        uint16_t port = 0;
        // With a fixed port only that port is tried. Otherwise ports base, base+1, and so on up to
        // base+PORT_RANGE-1 are tried, and the first one where both TCP listen and UDP bind
        // succeed wins.
        for (int i = 0; i < (hasPort ? 1 : PORT_RANGE); ++i) {
            port = hasPort ? fixedPort : (uint16_t)(base + i);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr = bindAddr;
            sa.sin_port = htons(port);
            tcp = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (tcp < 0) break;
            // A port left in TIME_WAIT by an earlier session may be listened on again.
            int one = 1;
            setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (bind(tcp, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(tcp, LISTEN_BACKLOG) == 0) {
                udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                // TCP and UDP share the port number. If the UDP bind fails, both sockets are
                // closed and the next port is tried.
                if (udp >= 0 && bind(udp, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) break;
                if (udp >= 0) close(udp);
                udp = -1;
            }
            close(tcp);
            tcp = -1;
        }
        // tcp is -1 both when every port failed and when no socket could be made at all.
        if (tcp < 0) {
            char detail[96];
            if (hasPort)
                snprintf(detail, sizeof detail, "port %u is taken", fixedPort);
            else
                snprintf(detail, sizeof detail, "no free port from %u to %u", base, base + PORT_RANGE - 1);
            return Fail(call, DPNERR_ADDRESSING, detail);
        }
        KeepOnlyQueries(udp);
        listenFd_ = tcp;
        udpFd_ = udp;
        port_ = port;
        desc_.flags = desc->dwFlags;
        desc_.instance = RandomGuid();
        desc_.application = desc->guidApplication;
        desc_.maxPlayers = desc->dwMaxPlayers;
        desc_.name = desc->pwszSessionName ? desc->pwszSessionName : L"";
        isHost_ = true;
        std::random_device rd;
        // Seeds player ids at a random multiple of 0x100 above 0x00200001. For example, if the low
        // 16 random bits are 2, ids start at 0x00200201. The highest seed is 0x011FFF01. The host
        // takes the first id.
        nextId_ = 0x00200001 + (rd() & 0xFFFF) * 0x100;
        localId_ = hostId_ = NewPlayerIdLocked();
        Player me;
        me.id = localId_;
        me.name = localName_;
        me.flags = DPNPLAYER_LOCAL | DPNPLAYER_HOST;
        AddPlayerLocked(me);
        state_ = State::Hosting;
        // The local player is announced through the worker, like any other player.
        QueueCreatePlayerLocked(localId_, playerContext, [created] { created->set_value(); });
    }
    WakeIo();
    // Waits until the application has seen its own CREATE_PLAYER. On the worker thread that event
    // cannot run until this call returns, so waiting there would never end.
    if (!OnDispatchThread()) created->get_future().wait();
    return S_OK;
}

HRESULT PeerImpl::Connect(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* host, IDirectPlay8Address* device,
                          const DPN_SECURITY_DESC* security, const DPN_SECURITY_CREDENTIALS* credentials,
                          const void* userData, DWORD userDataSize, void* playerContext, void* asyncContext,
                          DPNHANDLE* handle, DWORD flags)
{
    const char* call = "IDirectPlay8Peer::Connect";
    if (!desc || !host) return DPNERR_INVALIDPOINTER;
    if (desc->dwSize != sizeof(DPN_APPLICATION_DESC)) return Fail(call, DPNERR_INVALIDPARAM, "dwSize");
    if (security || credentials) return Fail(call, DPNERR_UNSUPPORTED, "secure sessions");
    if (userData || userDataSize) return Fail(call, DPNERR_UNSUPPORTED, "user connect data");
    if (desc->pwszPassword) return Fail(call, DPNERR_UNSUPPORTED, "session passwords");
    if (flags & DPNCONNECT_SYNC) return Fail(call, DPNERR_UNSUPPORTED, "synchronous connection");
    if (flags & ~(DWORD)DPNCONNECT_OKTOQUERYFORADDRESSING) return Fail(call, DPNERR_INVALIDFLAGS, "");
    AddressImpl* hostAddr = AsAddressImpl(host);
    if (!hostAddr || !hostAddr->HasSP()) return Fail(call, DPNERR_INVALIDHOSTADDRESS, "no service provider");
    if (device) {
        AddressImpl* dev = AsAddressImpl(device);
        if (!dev || !dev->HasSP()) return Fail(call, DPNERR_INVALIDDEVICEADDRESS, "no service provider");
    }
    // These start as defaults: loopback and PortBase(). The host address may overwrite them.
    std::string hostName = "127.0.0.1";
    hostAddr->HostName(hostName);
    uint16_t port = PortBase();
    hostAddr->Port(port);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (!ResolveIPv4(hostName, sa.sin_addr)) return Fail(call, DPNERR_INVALIDHOSTADDRESS, hostName.c_str());

    {
        std::lock_guard<std::mutex> lock(mu_);
        if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
        if (state_ == State::Connecting) return DPNERR_CONNECTING;
        if (state_ != State::Idle) return DPNERR_ALREADYCONNECTED;
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return Fail(call, DPNERR_OUTOFMEMORY, "no socket");
        int one = 1;
        // TCP_NODELAY stops small game messages from being held back to be merged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The socket is non-blocking, so connect usually has not finished yet.
        int r = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        // A refusal shows as a failed connection on the I/O thread, as any other outcome.
        (void)r;
        // The connection is registered as the host link before the state changes. The I/O thread
        // finishes the handshake and reports through FinishConnectLocked.
        hostConn_ = AddConnLocked(fd, true);
        connect_ = ConnectOp();
        connect_.handle = NewHandleLocked();
        connect_.asyncContext = asyncContext;
        connect_.playerContext = playerContext;
        connect_.conn = hostConn_;
        connect_.application = desc->guidApplication;
        connect_.instance = desc->guidInstance;
        connectPending_ = true;
        isHost_ = false;
        state_ = State::Connecting;
        if (handle) *handle = connect_.handle;
    }
    WakeIo();
    // The result always arrives later. DPNCONNECT_SYNC was refused above.
    return DPNSUCCESS_PENDING;
}

HRESULT PeerImpl::EnumHosts(PDPN_APPLICATION_DESC desc, IDirectPlay8Address* host, IDirectPlay8Address* device,
                            PVOID userData, DWORD userDataSize, DWORD count, DWORD retryInterval, DWORD timeOut,
                            PVOID userContext, DPNHANDLE* handle, DWORD flags)
{
    const char* call = "IDirectPlay8Peer::EnumHosts";
    if (!desc || !handle) return DPNERR_INVALIDPOINTER;
    if (desc->dwSize != sizeof(DPN_APPLICATION_DESC)) return Fail(call, DPNERR_INVALIDPARAM, "dwSize");
    if (userData || userDataSize) return Fail(call, DPNERR_UNSUPPORTED, "user data with a search");
    if (flags & DPNENUMHOSTS_SYNC) return Fail(call, DPNERR_UNSUPPORTED, "synchronous search");
    if (flags & ~(DWORD)(DPNENUMHOSTS_OKTOQUERYFORADDRESSING | DPNENUMHOSTS_NOBROADCASTFALLBACK))
        return Fail(call, DPNERR_INVALIDFLAGS, "");
    // A device address is required. A host address is optional, and without one the search goes to
    // loopback and, if allowed, broadcast.
    AddressImpl* dev = device ? AsAddressImpl(device) : nullptr;
    if (!dev || !dev->HasSP()) return Fail(call, DPNERR_INVALIDDEVICEADDRESS, "no service provider");
    AddressImpl* hostAddr = host ? AsAddressImpl(host) : nullptr;
    if (host && (!hostAddr || !hostAddr->HasSP())) return Fail(call, DPNERR_INVALIDHOSTADDRESS, "no service provider");

    std::vector<in_addr> hosts;
    std::string hostName;
    const bool lan = LanEnabled();
    if (hostAddr && hostAddr->HostName(hostName)) {
        in_addr a;
        if (!ResolveIPv4(hostName, a)) return Fail(call, DPNERR_INVALIDHOSTADDRESS, hostName.c_str());
        hosts.push_back(a);
    } else {
        in_addr a;
        a.s_addr = htonl(INADDR_LOOPBACK);
        hosts.push_back(a);
        // Broadcast is added only on a LAN build and only if the caller didn't ask for no
        // broadcast fallback.
        if (lan && !(flags & DPNENUMHOSTS_NOBROADCASTFALLBACK)) {
            a.s_addr = htonl(INADDR_BROADCAST);
            hosts.push_back(a);
        }
    }
    std::vector<uint16_t> ports;
    uint16_t port;
    // One port if the host address gives one, else all PORT_RANGE ports from PortBase(). Every
    // host is paired with every port, so loopback plus broadcast over the whole range gives 2 ×
    // PORT_RANGE targets.
    if (hostAddr && hostAddr->Port(port)) {
        ports.push_back(port);
    } else {
        const uint16_t base = PortBase();
        for (int i = 0; i < PORT_RANGE; ++i) ports.push_back((uint16_t)(base + i));
    }

    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail(call, DPNERR_OUTOFMEMORY, "no socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Port 0 lets the system pick a free local port for the replies. SO_BROADCAST is needed before
    // sending to INADDR_BROADCAST.
    local.sin_addr.s_addr = htonl(lan ? INADDR_ANY : INADDR_LOOPBACK);
    if (lan) {
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return Fail(call, DPNERR_ADDRESSING, "cannot bind the search socket");
    }

    // The socket is made before the lock, so a failure there touches no shared state. Searches are
    // allowed in any initialized state, even while hosting or connected.
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Uninitialized) {
        close(fd);
        return DPNERR_UNINITIALIZED;
    }
    EnumOp op;
    op.handle = NewHandleLocked();
    op.fd = fd;
    op.application = desc->guidApplication;
    for (const in_addr& a : hosts) {
        if (a.s_addr == htonl(INADDR_BROADCAST)) op.anyAddress = true;
        for (uint16_t p : ports) {
            sockaddr_in t{};
            t.sin_family = AF_INET;
            t.sin_addr = a;
            t.sin_port = htons(p);
            op.targets.push_back(t);
        }
    }
    // Zero for count, retry or timeout selects the provider default reported by GetSPCaps.
    op.count = count ? count : DEFAULT_ENUM_COUNT;
    op.retry = retryInterval ? retryInterval : DEFAULT_ENUM_RETRY_MS;
    op.timeOut = timeOut ? timeOut : DEFAULT_ENUM_TIMEOUT_MS;
    // nextSend is now, so the I/O thread sends the first round as soon as WakeIo reaches it.
    op.nextSend = NowMs();
    op.userContext = userContext;
    // Keeps its own reference to the device, released by ResetSessionLocked.
    device->Duplicate(&op.device);
    *handle = op.handle;
    enums_.push_back(std::move(op));
    WakeIo();
    return DPNSUCCESS_PENDING;
}

HRESULT PeerImpl::CancelAsyncOperation(DPNHANDLE handle, DWORD flags)
{
    const char* call = "IDirectPlay8Peer::CancelAsyncOperation";
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
    // A nonzero handle is matched first against running searches, then against the pending
    // connect. The flags are ignored on this path.
    if (handle) {
        for (size_t i = 0; i < enums_.size(); ++i)
            if (enums_[i].handle == handle) {
                CompleteEnumLocked(i, DPNERR_USERCANCEL);
                return S_OK;
            }
        if (connectPending_ && connect_.handle == handle) {
            FinishConnectLocked(DPNERR_USERCANCEL);
            return S_OK;
        }
        char detail[48];
        snprintf(detail, sizeof detail, "no operation %u is running", (unsigned)handle);
        return Fail(call, DPNERR_INVALIDHANDLE, detail);
    }
    if (!(flags & (DPNCANCEL_ENUM | DPNCANCEL_CONNECT | DPNCANCEL_SEND | DPNCANCEL_ALL_OPERATIONS)))
        return Fail(call, DPNERR_INVALIDFLAGS, "no handle and nothing to cancel");
    // With handle 0 the flags choose what to cancel. DPNCANCEL_SEND is accepted but finds nothing.
    if (flags & (DPNCANCEL_ENUM | DPNCANCEL_ALL_OPERATIONS))
        while (!enums_.empty()) CompleteEnumLocked(enums_.size() - 1, DPNERR_USERCANCEL);
    if ((flags & (DPNCANCEL_CONNECT | DPNCANCEL_ALL_OPERATIONS)) && connectPending_)
        FinishConnectLocked(DPNERR_USERCANCEL);
    // Sends complete as they are made: none is ever left to cancel.
    return S_OK;
}

// --- Sending and receiving -------------------------------------------------------------------------

std::vector<uint8_t> PeerImpl::DataPayload(DPNID from, DPNID to, const uint8_t* data, size_t size) const
{
    Writer w;
    w.U32(from);
    w.U32(to);
    w.Raw(data, size);
    return std::move(w.bytes);
}

HRESULT PeerImpl::SendTo(DPNID to, const DPN_BUFFER_DESC* buffers, DWORD count, DWORD, void*, DPNHANDLE* handle,
                         DWORD flags)
{
    const char* call = "IDirectPlay8Peer::SendTo";
    // Every documented send flag is accepted, but only DPNSEND_NOLOOPBACK changes what happens
    // below.
    const DWORD known = DPNSEND_SYNC | DPNSEND_NOCOPY | DPNSEND_NOCOMPLETE | DPNSEND_COMPLETEONPROCESS |
        DPNSEND_GUARANTEED | DPNSEND_NONSEQUENTIAL | DPNSEND_NOLOOPBACK | DPNSEND_PRIORITY_LOW | DPNSEND_PRIORITY_HIGH;
    if (flags & ~known) return Fail(call, DPNERR_INVALIDFLAGS, "");
    if (!buffers || count == 0) return DPNERR_INVALIDPOINTER;
    std::vector<uint8_t> message;
    // The buffers are joined into one message. The running total is checked before each append, so
    // a total over MAX_FRAME_PAYLOAD is refused without copying past the limit.
    for (DWORD i = 0; i < count; ++i) {
        if (!buffers[i].pBufferData && buffers[i].dwBufferSize) return DPNERR_INVALIDPOINTER;
        if (message.size() + buffers[i].dwBufferSize > MAX_FRAME_PAYLOAD)
            return Fail(call, DPNERR_INVALIDPARAM, "message larger than 1 MiB");
        message.insert(message.end(), buffers[i].pBufferData, buffers[i].pBufferData + buffers[i].dwBufferSize);
    }
    if (message.empty()) return Fail(call, DPNERR_INVALIDPARAM, "empty message");
    // Sends are queued at once and never complete later, so there is no handle to return.
    if (handle) *handle = 0;

    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
    if (state_ != State::Hosting && state_ != State::Connected) return DPNERR_NOCONNECTION;
    // To all players: the host sends to every guest, and a guest sends only to the host. The
    // sender gets its own copy as a receive unless DPNSEND_NOLOOPBACK is set.
    if (to == DPNID_ALL_PLAYERS_GROUP) {
        std::vector<uint8_t> payload = DataPayload(localId_, to, message.data(), message.size());
        if (isHost_)
            BroadcastToGuestsLocked(FRAME_DATA, payload, -1);
        else
            QueueFrameLocked(hostConn_, FRAME_DATA, payload);
        if (!(flags & DPNSEND_NOLOOPBACK)) QueueReceiveLocked(localId_, message.data(), message.size());
        return S_OK;
    }
    // A send to oneself never touches the network, and here DPNSEND_NOLOOPBACK has no effect.
    if (to == localId_) {
        QueueReceiveLocked(localId_, message.data(), message.size());
        return S_OK;
    }
    auto it = players_.find(to);
    // Players already being destroyed count as gone.
    if (it == players_.end() || it->second.leaving) return DPNERR_INVALIDPLAYER;
    std::vector<uint8_t> payload = DataPayload(localId_, to, message.data(), message.size());
    if (isHost_) {
        // A host reaches a guest over that guest's own connection. A guest sends every message
        // through the host connection, whoever the target is.
        if (it->second.conn < 0) return DPNERR_INVALIDPLAYER;
        QueueFrameLocked(it->second.conn, FRAME_DATA, payload);
    } else {
        QueueFrameLocked(hostConn_, FRAME_DATA, payload);
    }
    return S_OK;
}

HRESULT PeerImpl::ReturnBuffer(DPNHANDLE handle, DWORD flags)
{
    if (flags) return Fail("IDirectPlay8Peer::ReturnBuffer", DPNERR_INVALIDFLAGS, "");
    std::lock_guard<std::mutex> lock(bufMu_);
    auto it = held_.find(handle);
    // A handle returned twice, or never issued, fails here.
    if (it == held_.end() || it->second.returned) {
        char detail[48];
        snprintf(detail, sizeof detail, "buffer %u is not held", (unsigned)handle);
        return Fail("IDirectPlay8Peer::ReturnBuffer", DPNERR_INVALIDHANDLE, detail);
    }
    // If the receive callback has finished, the buffer is freed now. If not, it is only marked,
    // and the receive event frees it when the callback returns.
    if (it->second.callbackDone)
        held_.erase(it);
    else
        it->second.returned = true;  // the callback is still running; freed when it returns
    return S_OK;
}

// --- Players and the session description ----------------------------------------------------------

HRESULT PeerImpl::SetPeerInfo(const DPN_PLAYER_INFO* info, PVOID, DPNHANDLE* handle, DWORD flags)
{
    const char* call = "IDirectPlay8Peer::SetPeerInfo";
    if (!info) return DPNERR_INVALIDPOINTER;
    if (info->dwSize != sizeof(DPN_PLAYER_INFO)) return Fail(call, DPNERR_INVALIDPARAM, "dwSize");
    if (flags & ~(DWORD)DPNSETPEERINFO_SYNC) return Fail(call, DPNERR_INVALIDFLAGS, "");
    if (info->dwInfoFlags & DPNINFO_DATA) return Fail(call, DPNERR_UNSUPPORTED, "player data");
    if (handle) *handle = 0;
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
    // Only the name is stored. With DPNINFO_NAME unset the call succeeds and changes nothing.
    if (!(info->dwInfoFlags & DPNINFO_NAME)) return S_OK;
    // The name is kept even before any session, so a later Host gives it to the local player.
    localName_ = info->pwszName ? info->pwszName : L"";
    auto me = players_.find(localId_);
    if (localId_ && me != players_.end()) {
        me->second.name = localName_;
        Writer w;
        w.U32(localId_);
        w.Text(localName_);
        // The change is sent as the local id followed by the name: to every guest when hosting, or
        // to the host when connected. While connecting it is only stored.
        if (isHost_ && state_ == State::Hosting)
            BroadcastToGuestsLocked(FRAME_INFO, w.bytes, -1);
        else if (!isHost_ && state_ == State::Connected)
            QueueFrameLocked(hostConn_, FRAME_INFO, w.bytes);
    }
    return S_OK;
}

HRESULT PeerImpl::GetPeerInfo(DPNID id, DPN_PLAYER_INFO* info, DWORD* size, DWORD flags)
{
    if (!size) return DPNERR_INVALIDPOINTER;
    if (flags) return Fail("IDirectPlay8Peer::GetPeerInfo", DPNERR_INVALIDFLAGS, "");
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
    auto it = players_.find(id);
    if (it == players_.end()) return DPNERR_INVALIDPLAYER;
    const Player& p = it->second;
    // The name goes right after the struct. For a three-character name, need is
    // sizeof(DPN_PLAYER_INFO) plus four WCHARs.
    const DWORD need = (DWORD)(sizeof(DPN_PLAYER_INFO) + (p.name.size() + 1) * sizeof(WCHAR));
    if (!info || *size < need) {
        *size = need;
        return DPNERR_BUFFERTOOSMALL;
    }
    // dwSize is only checked once the buffer is big enough, so a size query works with a null or
    // uninitialised buffer.
    if (info->dwSize != sizeof(DPN_PLAYER_INFO))
        return Fail("IDirectPlay8Peer::GetPeerInfo", DPNERR_INVALIDPARAM, "dwSize");
    WCHAR* text = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(info) + sizeof(DPN_PLAYER_INFO));
    memcpy(text, p.name.c_str(), (p.name.size() + 1) * sizeof(WCHAR));
    // DPNINFO_DATA is reported set, but pvData is null and dwDataSize is 0.
    info->dwInfoFlags = DPNINFO_NAME | DPNINFO_DATA;
    info->pwszName = text;
    info->pvData = nullptr;
    info->dwDataSize = 0;
    info->dwPlayerFlags = p.flags;
    *size = need;
    return S_OK;
}

HRESULT PeerImpl::GetPlayerContext(DPNID id, PVOID* context, DWORD flags)
{
    if (!context) return DPNERR_INVALIDPOINTER;
    if (flags) return Fail("IDirectPlay8Peer::GetPlayerContext", DPNERR_INVALIDFLAGS, "");
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
    auto it = players_.find(id);
    if (it == players_.end()) return DPNERR_INVALIDPLAYER;
    // The context is only available once CREATE_PLAYER has been delivered and the handler has had
    // the chance to set it.
    if (!it->second.created) return DPNERR_NOTREADY;
    *context = it->second.context;
    return S_OK;
}

HRESULT PeerImpl::GetApplicationDesc(DPN_APPLICATION_DESC* buffer, DWORD* size, DWORD flags)
{
    if (!size) return DPNERR_INVALIDPOINTER;
    if (flags) return Fail("IDirectPlay8Peer::GetApplicationDesc", DPNERR_INVALIDFLAGS, "");
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
    if (state_ != State::Hosting && state_ != State::Connected) return DPNERR_NOCONNECTION;
    // Sized and laid out like GetPeerInfo: the struct, then the session name with its terminator.
    const DWORD need = (DWORD)(sizeof(DPN_APPLICATION_DESC) + (desc_.name.size() + 1) * sizeof(WCHAR));
    if (!buffer || *size < need) {
        *size = need;
        return DPNERR_BUFFERTOOSMALL;
    }
    if (buffer->dwSize != sizeof(DPN_APPLICATION_DESC))
        return Fail("IDirectPlay8Peer::GetApplicationDesc", DPNERR_INVALIDPARAM, "dwSize");
    WCHAR* text = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(buffer) + sizeof(DPN_APPLICATION_DESC));
    // The name is copied before the struct is zeroed. It lies past the struct, so the zeroing
    // doesn't touch it.
    memcpy(text, desc_.name.c_str(), (desc_.name.size() + 1) * sizeof(WCHAR));
    *buffer = DPN_APPLICATION_DESC{};
    buffer->dwSize = sizeof(DPN_APPLICATION_DESC);
    buffer->dwFlags = desc_.flags;
    buffer->guidInstance = desc_.instance;
    buffer->guidApplication = desc_.application;
    buffer->dwMaxPlayers = desc_.maxPlayers;
    buffer->dwCurrentPlayers = CurrentPlayersLocked();
    buffer->pwszSessionName = text;
    *size = need;
    return S_OK;
}

HRESULT PeerImpl::SetApplicationDesc(const DPN_APPLICATION_DESC* desc, DWORD flags)
{
    const char* call = "IDirectPlay8Peer::SetApplicationDesc";
    if (!desc) return DPNERR_INVALIDPOINTER;
    if (desc->dwSize != sizeof(DPN_APPLICATION_DESC)) return Fail(call, DPNERR_INVALIDPARAM, "dwSize");
    if (flags) return Fail(call, DPNERR_INVALIDFLAGS, "");
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Uninitialized) return DPNERR_UNINITIALIZED;
    // Only the host can change the description, and only its player limit and name. Other changes
    // are refused, and the new description is sent to every guest.
    if (state_ == State::Connected) return DPNERR_NOTHOST;
    if (state_ != State::Hosting) return DPNERR_NOCONNECTION;
    if (desc->guidApplication != desc_.application) return Fail(call, DPNERR_INVALIDAPPLICATION, "");
    if (desc->dwFlags != desc_.flags) return Fail(call, DPNERR_UNSUPPORTED, "changing the session flags");
    if (desc->pwszPassword || desc->pvApplicationReservedData)
        return Fail(call, DPNERR_UNSUPPORTED, "passwords and reserved data");
    desc_.maxPlayers = desc->dwMaxPlayers;
    desc_.name = desc->pwszSessionName ? desc->pwszSessionName : L"";
    BroadcastToGuestsLocked(FRAME_APPDESC, DescPayloadLocked(), -1);
    return S_OK;
}

// The field order here must match ReadDesc exactly, because the reader has no tags to go by.
std::vector<uint8_t> PeerImpl::DescPayloadLocked() const
{
    Writer w;
    w.U32(desc_.flags);
    w.Guid(desc_.instance);
    w.Guid(desc_.application);
    w.U32(desc_.maxPlayers);
    w.Text(desc_.name);
    return std::move(w.bytes);
}

PeerImpl::Desc PeerImpl::ReadDesc(Reader& r)
{
    Desc d;
    d.flags = r.U32();
    d.instance = r.Guid();
    d.application = r.Guid();
    d.maxPlayers = r.U32();
    d.name = r.Text();
    return d;
}

// Only the host flag travels. DPNPLAYER_LOCAL depends on which peer is looking, so the reader sets
// it, if at all.
void PeerImpl::WritePlayerEntry(Writer& w, const Player& p)
{
    w.U32(p.id);
    w.U32(p.flags & DPNPLAYER_HOST);
    w.Text(p.name);
}

// Mirrors WritePlayerEntry field for field, and masks the flags to the host bit again.
PeerImpl::Player PeerImpl::ReadPlayerEntry(Reader& r)
{
    Player p;
    p.id = r.U32();
    p.flags = r.U32() & DPNPLAYER_HOST;
    p.name = r.Text();
    return p;
}

// Players marked leaving are still in players_ until their destroy event runs, but they are not
// counted.
DWORD PeerImpl::CurrentPlayersLocked() const
{
    DWORD current = 0;
    for (const auto& [id, p] : players_)
        if (!p.leaving) ++current;
    return current;
}

// joinOrder_ records arrival order, and Close destroys remote players in that order.
void PeerImpl::AddPlayerLocked(const Player& p)
{
    players_[p.id] = p;
    joinOrder_.push_back(p.id);
}

// There is no lobby support, so every handle is reported as unknown.
HRESULT PeerImpl::RegisterLobby(DPNHANDLE handle, IDirectPlay8LobbiedApplication*, DWORD)
{
    char detail[80];
    snprintf(detail, sizeof detail, "no lobby connection %u exists", (unsigned)handle);
    return Fail("IDirectPlay8Peer::RegisterLobby", DPNERR_INVALIDHANDLE, detail);
}

}  // namespace dplay8_detail
