// Time, synchronisation, named mutexes, COM basics, libraries, the registry and the C runtime's
// generator.
#include "platform/win32/detail.h"
#include "platform/win32/refusal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

using namespace platform_detail;

// Formats into a fixed buffer; vsnprintf cuts a longer message at 2047 characters and always ends
// it, so the prefixed line printed to stderr stays bounded.
void PlatformTrace(const char* format, ...)
{
    char buf[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    fprintf(stderr, "[platform] %s\n", buf);
}

// ---------------------------------------------------------------------------------------------
// Last error: per thread, as the callers read it right after the failing call.
namespace {
// Kept per thread, so a failure on one thread never overwrites the code another thread is about to
// read.
thread_local DWORD lastError = 0;
}
DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }
// Hashes the std::thread::id down to a DWORD, so one thread gets the same number on every call
// within a run.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(std::hash<std::thread::id>{}(std::this_thread::get_id())); }

// ---------------------------------------------------------------------------------------------
// Handles
//
// The tables here are made on first use and never destroyed: a program's own static objects may
// close handles, wait on events or free libraries while it exits, after any table of ours that
// static destruction took down would be gone. (The mutexes have no destructor to run.)
namespace {
std::mutex handleMutex;
// The set is only ever searched for a pointer, never dereferenced, which lets LookUpHandle and
// CloseHandle reject a closed or foreign handle before reading any of its fields.
std::set<KernelObject*>& LiveHandles()
{
    static auto* live = new std::set<KernelObject*>;
    return *live;
}
}  // namespace

HANDLE platform_detail::RegisterHandle(KernelObject* object)
{
    std::lock_guard<std::mutex> lock(handleMutex);
    LiveHandles().insert(object);
    return object;
}

KernelObject* platform_detail::LookUpHandle(HANDLE handle, KernelObject::Kind kind)
{
    std::lock_guard<std::mutex> lock(handleMutex);
    auto* object = static_cast<KernelObject*>(handle);
    // The membership test comes before object->kind is read, so a pointer that was never
    // registered, or was already closed, is not touched.
    if (!handle || handle == INVALID_HANDLE_VALUE || !LiveHandles().count(object) || object->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

namespace {
// Events and mutexes share one lock and one condition: waits on several objects then need no
// extra machinery, and the games wait rarely.
std::mutex syncMutex;
// Events and mutexes share this one condition, so every change wakes every waiter, and each waiter
// checks its own objects again.
std::condition_variable& SyncChanged()
{
    static auto* changed = new std::condition_variable;
    return *changed;
}

struct EventObject : KernelObject {
    EventObject() : KernelObject(Kind::Event) {}
    // An auto-reset event (false) is cleared by the wait that takes it; a manual-reset one stays
    // signalled until ResetEvent.
    bool manualReset = false;
    bool signalled = false;
};

struct MutexObject : KernelObject {
    MutexObject() : KernelObject(Kind::Mutex) {}
    int lockFd = -1;    // named: the lock file held with flock
    // The process-wide flock on the lock file; owner and recursion below settle which thread in
    // this process holds the mutex.
    bool held = false;  // this process holds it
    std::thread::id owner;
    // Zero means free; a thread that owns it may wait again and adds one, and each ReleaseMutex
    // takes one off.
    int recursion = 0;
    ~MutexObject() override
    {
        // Closing the descriptor drops the flock, so another process can then take the name.
        if (lockFd >= 0) close(lockFd);
    }
};
}  // namespace

BOOL CloseHandle(HANDLE handle)
{
    KernelObject* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(handleMutex);
        auto* candidate = static_cast<KernelObject*>(handle);
        if (!handle || handle == INVALID_HANDLE_VALUE || !LiveHandles().count(candidate)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Removed from the table while handleMutex is held, so from here on every lookup of this
        // handle fails before the object is deleted.
        LiveHandles().erase(candidate);
        object = candidate;
    }
    if (object->kind == KernelObject::Kind::File) {
        delete object;
    } else {
        // Events and mutexes are deleted under syncMutex, so the deletion never overlaps a
        // waiter's check of their state, which is made under that lock.
        std::lock_guard<std::mutex> lock(syncMutex);
        delete object;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Time
namespace {
// Non-zero switches every clock in this file to the fixed clock: fixedNowMs, which moves only on
// frames, idle polls and Sleep on the game's thread.
std::atomic<uint32_t> fixedStepMs{0};
std::atomic<uint64_t> fixedNowMs{0};
std::atomic<bool> lastPollIdle{false};

uint64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t NowNs()
{
    if (fixedStepMs.load() != 0) return fixedNowMs.load() * 1000000ull;
    return MonotonicNs();
}
}  // namespace

// Restarts the fixed clock at zero; with ms 16 each presented frame then adds 16, so timeGetTime
// reads 16, 32, 48 and so on.
void PlatformSetFixedStep(uint32_t ms)
{
    // The thread that turns the fixed step on is taken as the game's thread, if none was noted
    // before, so Sleep on it advances the fixed clock.
    if (ms) NoteMainThread();
    fixedStepMs = ms;
    fixedNowMs = 0;
    lastPollIdle = false;
}

bool platform_detail::FixedStepActive() { return fixedStepMs.load() != 0; }

bool PlatformFixedStepActive() { return FixedStepActive(); }

void platform_detail::NoteIdlePoll()
{
    // True only on the second idle poll in a row with no frame between them; the first empty poll
    // after a frame costs nothing.
    const bool again = lastPollIdle.exchange(true);
    if (FixedStepActive()) {
        // In a fixed-step run, a program polling while it waits for the clock would otherwise
        // never see it move; each repeated empty poll advances it by 1 ms.
        if (again) fixedNowMs += 1;
        return;
    }
    // A program that polls its empty queue in a loop, with no frame shown in between, is waiting
    // for its clock: on the desktop that loop costs a core. A short pause gives the processor
    // back while still looking at the clock more than once a millisecond, so a program pacing
    // its frames by timeGetTime keeps its rate to the millisecond.
    if (again) std::this_thread::sleep_for(std::chrono::microseconds(400));
}

void platform_detail::NoteFramePresented()
{
    lastPollIdle = false;
    if (FixedStepActive()) fixedNowMs += fixedStepMs.load();
}

// Milliseconds truncated to 32 bits, so the value wraps after about 49.7 days of the clock.
DWORD timeGetTime() { return static_cast<DWORD>(NowNs() / 1000000ull); }
DWORD GetTickCount() { return timeGetTime(); }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) return FALSE;
    // Nanoseconds, matching the counter NowNs gives, so count divided by frequency is seconds
    // under the real and the fixed clock alike.
    frequency->QuadPart = 1000000000ll;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count) return FALSE;
    count->QuadPart = static_cast<LONGLONG>(NowNs());
    return TRUE;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    // Only the plain structure's size is accepted; any other size, the extended structure's
    // included, fails.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // An empty service-pack string.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

void Sleep(DWORD ms)
{
    // A worker thread, or any thread when no fixed step is set, sleeps in real time below.
    if (FixedStepActive() && IsMainThread()) {
        // The fixed clock moves by the time asked for; the real pause stays short so that a
        // scripted run is not slowed, but other threads still get their turn. Only the game's
        // own thread moves it: worker threads sleep in real time, so their timing cannot
        // change what the game sees.
        fixedNowMs += ms;
        // Sleep(16) moves the fixed clock 16 ms but pauses only 2 ms; Sleep(1) pauses 1 ms, and
        // Sleep(0) moves nothing and does not pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<DWORD>(ms, 2)));
        return;
    }
    // Zero yields the rest of the time slice instead of sleeping.
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---------------------------------------------------------------------------------------------
// Events and mutexes
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (name && *name) {
        PlatformTrace("CreateEventA: named events are not supported (\"%s\")", name);
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    EventObject* event = nullptr;
    // RunOrRefuse runs the first lambda and turns to the second, with a reason, when that one is
    // refused; the second deletes the event if it was made and reports no memory.
    return RunOrRefuse(
        [&] {
            event = new EventObject;
            event->manualReset = manualReset != FALSE;
            event->signalled = initialState != FALSE;
            HANDLE handle = RegisterHandle(event);
            SetLastError(ERROR_SUCCESS);
            return handle;
        },
        [&](const char*) -> HANDLE {
            delete event;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        });
}

BOOL SetEvent(HANDLE handle)
{
    auto* event = static_cast<EventObject*>(LookUpHandle(handle, KernelObject::Kind::Event));
    if (!event) return FALSE;
    {
        std::lock_guard<std::mutex> lock(syncMutex);
        event->signalled = true;
    }
    // Notified after the lock is released, so waiters that wake can take syncMutex at once.
    SyncChanged().notify_all();
    return TRUE;
}

// No notification is needed: clearing an event cannot make any wait succeed.
BOOL ResetEvent(HANDLE handle)
{
    auto* event = static_cast<EventObject*>(LookUpHandle(handle, KernelObject::Kind::Event));
    if (!event) return FALSE;
    std::lock_guard<std::mutex> lock(syncMutex);
    event->signalled = false;
    return TRUE;
}

namespace {
// Under syncMutex.
bool IsSignalled(KernelObject* object)
{
    if (object->kind == KernelObject::Kind::Event) return static_cast<EventObject*>(object)->signalled;
    auto* mutex = static_cast<MutexObject*>(object);
    // A named mutex whose lock file another process holds is never signalled here, whatever the
    // count in this process says.
    if (mutex->lockFd >= 0 && !mutex->held) return false;  // another process holds the name
    // Free, or already owned by the calling thread, which may take it again recursively.
    return mutex->recursion == 0 || mutex->owner == std::this_thread::get_id();
}

void Acquire(KernelObject* object)
{
    if (object->kind == KernelObject::Kind::Event) {
        auto* event = static_cast<EventObject*>(object);
        // Taking an auto-reset event clears it, so one SetEvent lets exactly one wait through; a
        // manual-reset one is left signalled.
        if (!event->manualReset) event->signalled = false;
        return;
    }
    auto* mutex = static_cast<MutexObject*>(object);
    mutex->owner = std::this_thread::get_id();
    ++mutex->recursion;
}

// A non-blocking flock; an unnamed mutex, or one already held, counts as taken without a system
// call.
bool TryTakeNamedLock(MutexObject* mutex)
{
    if (mutex->lockFd < 0 || mutex->held) return true;
    if (flock(mutex->lockFd, LOCK_EX | LOCK_NB) == 0) mutex->held = true;
    return mutex->held;
}
}  // namespace

// A single lock and one condition serve every object, so waiting on several costs no more than
// waiting on one.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<KernelObject*> objects;
    for (DWORD i = 0; i < count; ++i) {
        // Each handle is tried as an event and then as a mutex; the last error is only left as
        // invalid when both lookups fail.
        KernelObject* object = LookUpHandle(handles[i], KernelObject::Kind::Event);
        if (!object) object = LookUpHandle(handles[i], KernelObject::Kind::Mutex);
        if (!object) {
            PlatformTrace("WaitForMultipleObjects: handle %u is not an event or a mutex", i);
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(object);
    }
    // Only read when ms is not INFINITE.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(syncMutex);
    for (;;) {
        // Set when a named lock file is still held elsewhere; such a wait must poll, as flock
        // gives no wake-up.
        bool anyNamed = false;
        for (auto* object : objects)
            if (object->kind == KernelObject::Kind::Mutex) {
                auto* mutex = static_cast<MutexObject*>(object);
                if (mutex->lockFd >= 0 && !mutex->held) {
                    anyNamed = true;
                    TryTakeNamedLock(mutex);
                }
            }
        // With waitAll nothing is taken until every object is signalled, and then all are taken in
        // one step under the lock.
        if (waitAll) {
            bool all = std::all_of(objects.begin(), objects.end(), IsSignalled);
            if (all) {
                for (auto* object : objects) Acquire(object);
                return WAIT_OBJECT_0;
            }
        } else {
            // The lowest index wins: if handles 0 and 2 are both signalled the result is
            // WAIT_OBJECT_0, and handle 2 is left untouched.
            for (DWORD i = 0; i < count; ++i)
                if (IsSignalled(objects[i])) {
                    Acquire(objects[i]);
                    return WAIT_OBJECT_0 + i;
                }
        }
        // A zero timeout is one check and no wait.
        if (ms == 0) return WAIT_TIMEOUT;
        // A lock file held by another process gives no notification: look again now and then.
        auto slice = anyNamed ? std::chrono::milliseconds(10) : std::chrono::milliseconds(1000);
        // Slices are 10 ms while a lock file must be polled and 1000 ms otherwise; the deadline
        // cuts the last slice short.
        auto until = std::chrono::steady_clock::now() + slice;
        if (ms != INFINITE && deadline < until) until = deadline;
        SyncChanged().wait_until(lock, until);
        // A notification that arrives just at the deadline is not lost: continue goes back to the
        // top, which checks again and takes the objects.
        if (ms != INFINITE && std::chrono::steady_clock::now() >= deadline) {
            // One last look before giving up.
            if (waitAll ? std::all_of(objects.begin(), objects.end(), IsSignalled)
                        : std::any_of(objects.begin(), objects.end(), IsSignalled))
                continue;
            return WAIT_TIMEOUT;
        }
    }
}

// The any-of path with one handle: WAIT_OBJECT_0 on success, otherwise a timeout or failure.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms) { return WaitForMultipleObjects(1, &handle, FALSE, ms); }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    // nothrow, so a failed allocation is answered with ERROR_NOT_ENOUGH_MEMORY rather than an
    // exception.
    auto* mutex = new (std::nothrow) MutexObject;
    if (!mutex) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool exists = false;
    if (name && *name) {
        std::string dir;
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        struct stat st;
        // XDG_RUNTIME_DIR is used only if it names an existing directory; otherwise /tmp.
        if (runtime && *runtime && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
            dir = runtime;
        else
            dir = "/tmp";
        // The user id keeps one user's names apart from another's.
        std::string file = dir + "/platform-mutex-" + std::to_string(getuid()) + "-";
        for (const char* p = name; *p; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            // Characters other than letters, digits, '.', '-' and '_' become '_': "Game Mutex\1"
            // gives the file platform-mutex-<uid>-Game_Mutex_1.lock.
            file += (isalnum(c) || c == '.' || c == '-' || c == '_') ? static_cast<char>(c) : '_';
        }
        file += ".lock";
        // Created if absent, readable and writable by the owner only.
        mutex->lockFd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (mutex->lockFd < 0) {
            PlatformTrace("CreateMutexA: cannot open the lock file %s: %s", file.c_str(), strerror(errno));
            delete mutex;
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Taken without blocking; if another open of the file holds the lock, the handle is still
        // made but not held, and waits on it poll the file.
        if (flock(mutex->lockFd, LOCK_EX | LOCK_NB) == 0) {
            mutex->held = true;
        } else {
            exists = true;
        }
    }
    // Initial ownership is only given when no other holder exists; a mutex already held elsewhere
    // starts out free in this process but unusable until its lock file is free.
    if (initialOwner && (!exists)) {
        mutex->owner = std::this_thread::get_id();
        mutex->recursion = 1;
    }
    HANDLE handle = RunOrRefuse([&] { return RegisterHandle(mutex); },
                                [&](const char*) -> HANDLE {
                                    delete mutex;  // a name it held is let go with its lock file
                                    return nullptr;
                                });
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // ERROR_ALREADY_EXISTS here means another holder had the lock file when it was opened.
    SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle)
{
    auto* mutex = static_cast<MutexObject*>(LookUpHandle(handle, KernelObject::Kind::Mutex));
    if (!mutex) return FALSE;
    {
        std::lock_guard<std::mutex> lock(syncMutex);
        // Only the owning thread, and only while it still holds a count, may release.
        if (mutex->recursion == 0 || mutex->owner != std::this_thread::get_id()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // At zero the mutex is free within the process; the lock file stays locked until the
        // handle is closed.
        --mutex->recursion;
    }
    SyncChanged().notify_all();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Critical sections
void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->impl = new std::recursive_mutex; }
// The recursive mutex lets one thread enter again, as the count in a critical section allows.
void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }
// impl is set to null after the delete.
void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

// ---------------------------------------------------------------------------------------------
// COM and libraries
namespace {
std::mutex comMutex;
// Counts every successful initialisation, across all threads; the threading model asked for is not
// recorded.
int comInitCount = 0;

// Never destroyed, as the handles' table: see there.
struct GuidLess {
    // A byte-wise order of the whole GUID; std::map only needs some strict ordering, not a
    // meaningful one.
    bool operator()(const GUID& a, const GUID& b) const { return memcmp(&a, &b, sizeof(GUID)) < 0; }
};
std::map<GUID, std::function<HRESULT(REFIID, void**)>, GuidLess>& ComClasses()
{
    static auto* classes = new std::map<GUID, std::function<HRESULT(REFIID, void**)>, GuidLess>;
    return *classes;
}

struct Library {
    std::string name;  // lower case, without ".dll"
    // Exported names with their functions; GetProcAddress compares names exactly, case included.
    std::vector<std::pair<std::string, FARPROC>> entries;
    // Counts LoadLibraryA calls not yet matched by a FreeLibrary; the entry itself is never
    // removed.
    int loads = 0;
};
// A deque, so push_back never moves the libraries already registered, and the addresses
// LoadLibraryA hands out as HMODULE stay valid.
std::deque<Library>& Libraries()
{
    static auto* libraries = new std::deque<Library>;
    return *libraries;
}

// Drops the path, lower-cases and strips ".dll": "..\\bin\\Sound.DLL" gives "sound"; a bare ".dll"
// is kept whole, as only names longer than four characters lose the ending.
std::string LibraryKey(const char* name)
{
    std::string key(name);
    size_t slash = key.find_last_of("\\/");
    if (slash != std::string::npos) key = key.substr(slash + 1);
    for (auto& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0) key.resize(key.size() - 4);
    return key;
}
}  // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
HRESULT CoInitializeEx(LPVOID, DWORD)
{
    std::lock_guard<std::mutex> lock(comMutex);
    // The first call answers S_OK and every later one S_FALSE, whichever thread makes it.
    return comInitCount++ == 0 ? S_OK : S_FALSE;
}
void CoUninitialize()
{
    std::lock_guard<std::mutex> lock(comMutex);
    // Never goes below zero, so a surplus CoUninitialize does nothing.
    if (comInitCount > 0) --comInitCount;
}

void PlatformRegisterComClass(const CLSID& clsid, std::function<HRESULT(REFIID, void**)> create)
{
    std::lock_guard<std::mutex> lock(comMutex);
    // Registering the same class again replaces its factory.
    ComClasses()[clsid] = std::move(create);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is not offered: any outer object is refused.
    if (outer) return CLASS_E_NOAGGREGATION;
    // The factory is copied out and called after comMutex is released, so it may itself create
    // instances or register classes without locking itself out.
    std::function<HRESULT(REFIID, void**)> create;
    {
        std::lock_guard<std::mutex> lock(comMutex);
        auto it = ComClasses().find(clsid);
        if (it != ComClasses().end()) create = it->second;
    }
    if (!create) {
        // Only the first three fields of the class id are printed.
        PlatformTrace("CoCreateInstance: class {%08X-%04X-%04X-...} is not provided", clsid.Data1, clsid.Data2,
                      clsid.Data3);
        return REGDB_E_CLASSNOTREG;
    }
    return create(iid, out);
}

void PlatformRegisterLibrary(const char* name, std::vector<std::pair<std::string, FARPROC>> entries)
{
    std::lock_guard<std::mutex> lock(comMutex);
    std::string key = LibraryKey(name);
    // A name already registered keeps its place and its load count, so an HMODULE handed out
    // earlier still finds the new entries.
    for (auto& library : Libraries())
        if (library.name == key) {
            library.entries = std::move(entries);
            return;
        }
    Libraries().push_back(Library{key, std::move(entries), 0});
}

HMODULE LoadLibraryA(LPCSTR name)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(comMutex);
    std::string key = LibraryKey(name);
    for (auto& library : Libraries())
        if (library.name == key) {
            ++library.loads;
            // The module handle is the library's own address in the table.
            return reinterpret_cast<HMODULE>(&library);
        }
    PlatformTrace("LoadLibraryA: no library \"%s\" here", name);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    std::lock_guard<std::mutex> lock(comMutex);
    for (auto& library : Libraries()) {
        if (reinterpret_cast<HMODULE>(&library) != module) continue;
        // A null name or an ordinal leaves the loop and is answered like an unknown module.
        if (!name || IS_INTRESOURCE(name)) break;
        for (auto& entry : library.entries)
            if (entry.first == name) return entry.second;
        PlatformTrace("GetProcAddress: %s has no entry \"%s\"", library.name.c_str(), name);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    std::lock_guard<std::mutex> lock(comMutex);
    // Fails once the count has reached zero; the library stays registered and LoadLibraryA can
    // hand it out again.
    for (auto& library : Libraries())
        if (reinterpret_cast<HMODULE>(&library) == module && library.loads > 0) {
            --library.loads;
            return TRUE;
        }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Registry: nothing is stored here.
LONG RegOpenKeyExA(HKEY, LPCSTR, DWORD, DWORD, HKEY* result)
{
    // No key is ever found, so callers fall back to their defaults.
    if (result) *result = nullptr;
    return ERROR_FILE_NOT_FOUND;
}
LONG RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_FILE_NOT_FOUND; }
// No key was ever opened, so there is nothing to close.
LONG RegCloseKey(HKEY) { return ERROR_INVALID_HANDLE; }

// ---------------------------------------------------------------------------------------------
// The C runtime's generator
namespace {
std::atomic<uint32_t> randState{1};
}
// A linear congruential step returning bits 16 to 30: from the starting state 1, next is 2745024,
// and 2745024 >> 16 gives 41.
int PlatformRand()
{
    // Load and store are separate, so two threads calling at once may both get the same number.
    uint32_t next = randState.load(std::memory_order_relaxed) * 214013u + 2531011u;
    randState.store(next, std::memory_order_relaxed);
    return static_cast<int>((next >> 16) & 0x7FFF);
}
// The state becomes the seed itself, so srand(1) starts the sequence again from its beginning.
void PlatformSrand(unsigned int seed) { randState.store(seed, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------------
// Memory: a block is its own handle (fixed and movable alike); the size sits in front.
namespace {
// Sits directly before the block the caller sees, which is also the block's handle.
struct BlockHeader {
    SIZE_T size;
    uint32_t magic;
    uint32_t locks;
};
constexpr uint32_t kBlockMagic = 0x474C4F42;
// Rounded up to a multiple of 16 so the caller's memory keeps 16-byte alignment: a 12-byte header
// takes 16, and a 16-byte one stays 16.
constexpr size_t kHeaderSize = (sizeof(BlockHeader) + 15) & ~size_t(15);
BlockHeader* HeaderOf(HGLOBAL mem)
{
    if (!mem) return nullptr;
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(mem) - kHeaderSize);
    // A pointer whose header lacks the magic value is answered as no block.
    if (header->magic != kBlockMagic) return nullptr;
    return header;
}
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // Sizes over 2^40 are refused before adding the header, so the addition cannot wrap a 64-bit
    // size.
    if (bytes > (SIZE_T(1) << 40)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (flags & GMEM_ZEROINIT) ? calloc(1, kHeaderSize + bytes) : malloc(kHeaderSize + bytes);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = bytes;
    header->magic = kBlockMagic;
    header->locks = 0;
    // The caller's handle points past the header; HeaderOf steps back by the same amount.
    return static_cast<uint8_t*>(raw) + kHeaderSize;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    BlockHeader* header = HeaderOf(mem);
    if (!header) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // GlobalLock only counts; the block never moves, so the pointer returned is the handle itself.
    ++header->locks;
    return mem;
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    BlockHeader* header = HeaderOf(mem);
    if (!header) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The count stops at zero; unlocking an unlocked block is not an error.
    if (header->locks > 0) --header->locks;
    SetLastError(NO_ERROR);
    // TRUE while other locks remain; FALSE with NO_ERROR once the count reaches zero, which
    // callers tell apart from a failure by the last error.
    return header->locks > 0;
}

// Returns null on success and the same pointer back on failure; a null pointer is accepted and
// does nothing.
HGLOBAL GlobalFree(HGLOBAL mem)
{
    if (!mem) return nullptr;
    BlockHeader* header = HeaderOf(mem);
    if (!header) {
        PlatformTrace("GlobalFree: %p is not a global memory block", mem);
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    // The magic is cleared before the memory is released.
    header->magic = 0;
    free(header);
    return nullptr;
}

// Zero both for an empty block and for a pointer that is not a block.
SIZE_T GlobalSize(HGLOBAL mem)
{
    BlockHeader* header = HeaderOf(mem);
    return header ? header->size : 0;
}
