// Events, mutexes (also between processes), critical sections, memory blocks, COM classes,
// libraries, the registry and the clocks.
#include "test_support.h"

#include "platform/tests/support/limited_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace {
// Joins the base, the process id and the running test's name, for example "crash
// holder-4242-NamedMutexIsReleasedWhenTheHolderDies", so that concurrent runs of the binary and
// different tests never share a named mutex. A forked child uses the string its parent built.
std::string UniqueName(const char* base)
{
    return std::string(base) + "-" + std::to_string(getpid()) + "-" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Named mutexes keep their lock files in XDG_RUNTIME_DIR (else in /tmp): a test that makes them
// points it at a folder of its own, which goes with the lock files when the test ends.
class LockFileFolder {
public:
    // folder_ is declared first, so it is built before the body reads XDG_RUNTIME_DIR; the old
    // value is saved before setenv overwrites it.
    LockFileFolder() : folder_("platform-mutex-test")
    {
        if (const char* old = getenv("XDG_RUNTIME_DIR")) old_ = old;
        setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
    }
    // The body runs before folder_ is destroyed, so the variable stops pointing at the folder
    // before the folder goes away.
    ~LockFileFolder()
    {
        if (old_)
            setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    // A copy would restore the environment a second time when it was destroyed.
    LockFileFolder(const LockFileFolder&) = delete;
    LockFileFolder& operator=(const LockFileFolder&) = delete;
    // Lets a test check that a lock file landed in this folder rather than in the caller's runtime
    // folder.
    bool Empty() const { return std::filesystem::is_empty(folder_.Path()); }

private:
    ScratchDirectory folder_;
    // Empty when the variable was unset, so the destructor unsets it instead of setting it to a
    // blank value.
    std::optional<std::string> old_;
};
}  // namespace

TEST(Sync, AutoResetEventsReleaseOneWaiterEach)
{
    // Auto-reset (second argument FALSE) and created unsignalled.
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    // A zero timeout only polls the state and never blocks.
    EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // reset by the wait

    // The 30 ms sleep means the main thread is normally already waiting when the event is set.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        SetEvent(e);
    });
    // The set event ends the wait, not the time-out, however late a busy machine runs the setter.
    EXPECT_EQ(WaitForSingleObject(e, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    // Joined before CloseHandle, so the setter never touches a handle that has been closed.
    setter.join();
    EXPECT_TRUE(CloseHandle(e));
    // A closed handle is stale, and SetEvent refuses it instead of reaching a freed object.
    EXPECT_FALSE(SetEvent(e));
}

TEST(Sync, ManualResetEventsStaySignalled)
{
    // Manual-reset and created signalled.
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // A second wait still succeeds, because waiting does not reset a manual-reset event.
    EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ResetEvent(e);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(e, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    // The 50 ms timed-out wait must take at least 45 ms, which leaves 5 ms for clock granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
    CloseHandle(e);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "named"), nullptr);  // not provided: says so
}

TEST(Sync, WaitForMultipleObjectsAnyAndAll)
{
    // e[0] and e[1] are manual-reset; e[2] is auto-reset.
    HANDLE e[3] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                   CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(e[2]);
    // Wait-any returns WAIT_OBJECT_0 plus the index of the signalled handle, here 2, and this wait
    // also resets e[2].
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 2));
    SetEvent(e[0]);
    // Wait-all times out: e[1] was never set and e[2] was reset by the wait above.
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(e[1]);
        SetEvent(e[2]);
    });
    // Wait-all succeeds once the setter has set both e[1] and e[2] while e[0] stays set.
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    HANDLE bad[2] = {e[0], reinterpret_cast<HANDLE>(0x42)};
    // e[0] is still set, so WAIT_FAILED comes from the handle that names no object: one bad handle
    // fails the whole wait, even in wait-any mode.
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), static_cast<DWORD>(WAIT_FAILED));
    // A count of zero fails as well.
    EXPECT_EQ(WaitForMultipleObjects(0, e, FALSE, 0), static_cast<DWORD>(WAIT_FAILED));
    for (HANDLE h : e) CloseHandle(h);
}

TEST(Sync, NamedMutexReportsASecondInstance)
{
    LockFileFolder locks;
    std::string name = UniqueName("Ombrelit.exe running");
    // Cleared first, so an error left over from earlier calls cannot fail the ERROR_SUCCESS check
    // below.
    SetLastError(0);
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The lock file must be created under the XDG_RUNTIME_DIR that LockFileFolder set.
    EXPECT_FALSE(locks.Empty()) << "the lock file is in the test's own folder";
    // A second create in the same process still returns a handle; only the last error shows that
    // the mutex already existed.
    HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the second handle is closed; `first` still holds the mutex for the child to find.
    CloseHandle(second);

    // Another process sees it held...
    pid_t child = fork();
    if (child == 0) {
        HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
        // _exit ends the child without running the test framework's or the parent's exit handlers;
        // its exit code carries the child's result.
        _exit(h && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // ...and free once the holder is gone.
    CloseHandle(first);
    // Once `first` is closed, a new create finds no holder and reports success.
    HANDLE third = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(third);
}

TEST(Sync, NamedMutexIsReleasedWhenTheHolderDies)
{
    LockFileFolder locks;
    std::string name = UniqueName("crash holder");
    int ready[2];
    // The pipe lets the parent wait until the child really holds the mutex.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        CreateMutexA(nullptr, TRUE, name.c_str());
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(2);
        pause();  // killed below, as by a crash
        _exit(0);
    }
    char c;
    // Blocks until the child has written its byte, which it does only after creating the mutex.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    HANDLE held = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The holder is alive: waiting times out; when it dies the lock can be had.
    EXPECT_EQ(WaitForSingleObject(held, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    // SIGKILL lets no code run in the child, so the release must come from the process's death
    // itself.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The 5 s limit is only a ceiling for a slow machine; the wait ends as soon as the dead
    // holder's lock is free.
    EXPECT_EQ(WaitForSingleObject(held, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(held);
    // Success here shows that closing `held` released the mutex it had acquired.
    HANDLE fresh = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(fresh);
    close(ready[0]);
    close(ready[1]);
}

TEST(Sync, CriticalSectionsAreReentrantAndExclusive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // Entering again on the owning thread must not deadlock; each entry needs its own Leave.
    EnterCriticalSection(&cs);  // the same thread again
    std::atomic<bool> other{false};
    // TryEnter from another thread must fail while this thread holds the section; the thread is
    // joined before the two Leaves.
    std::thread t([&] { other = TryEnterCriticalSection(&cs) != FALSE; });
    t.join();
    EXPECT_FALSE(other);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    long counter = 0;
    std::vector<std::thread> threads;
    // Four threads each add 10000 under the section, giving 40000; any lost update would make the
    // total smaller.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 10000; ++k) {
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 40000);
    // Deleted only after every thread has been joined.
    DeleteCriticalSection(&cs);

    volatile LONG value = 0;
    threads.clear();
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 10000; ++k) InterlockedIncrement(&value);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(value, 40000);
    // InterlockedDecrement returns the new value: 40000 becomes 39999.
    EXPECT_EQ(InterlockedDecrement(&value), 39999);
    // InterlockedExchange returns the old value, 39999, and stores 5.
    EXPECT_EQ(InterlockedExchange(&value, 5), 39999);
    EXPECT_EQ(value, 5);
}

TEST(Memory, GlobalBlocks)
{
    // GHND asks for a movable block that is zero-filled.
    HGLOBAL block = GlobalAlloc(GHND, 1000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 1000u);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(bytes[i], 0) << i;  // zero-filled as asked
    bytes[999] = 7;
    // The single lock is undone, so GlobalUnlock reports that no lock is left.
    EXPECT_FALSE(GlobalUnlock(block));  // no lock left
    // GlobalFree returns null when it frees the block.
    EXPECT_EQ(GlobalFree(block), nullptr);
    // A pointer that is not a block is refused, not freed.
    int local = 0;
    // Stderr is captured so the refusal's message stays out of the output; the text is discarded
    // below.
    testing::internal::CaptureStderr();
    char fake[64] = {};
    // A pointer into the middle of a stack buffer is returned unchanged, which means it was
    // refused.
    EXPECT_EQ(GlobalFree(fake + 32), static_cast<HGLOBAL>(fake + 32));
    testing::internal::GetCapturedStderr();
    (void)local;
    // A request of 2^50 bytes is refused with null.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T(1) << 50), nullptr);
    // Freeing null does nothing and returns null.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(Com, ClassesAndLibrariesComeFromRegistration)
{
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A second CoInitialize on the thread returns S_FALSE, and the two CoUninitialize calls match
    // the two calls.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    // The same value serves as both class id and interface id; the factory registered below
    // ignores the interface.
    const CLSID clsid = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Preset to a non-null value, so the check below proves the failed create clears it.
    void* out = reinterpret_cast<void*>(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    // Nothing has registered this library yet, so loading it fails.
    EXPECT_EQ(LoadLibraryA("DDRAW.DLL"), nullptr);
    testing::internal::GetCapturedStderr();

    struct Thing : RefCounted<IUnknown> {};
    PlatformRegisterComClass(clsid, [](REFIID, void** o) {
        *o = new Thing;
        return S_OK;
    });
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, &out), S_OK);
    auto* thing = static_cast<Thing*>(out);
    // The object starts with a count of 1, so AddRef returns 2 and the two Releases bring it down
    // to 0.
    EXPECT_EQ(thing->AddRef(), 2u);
    EXPECT_EQ(thing->Release(), 1u);
    EXPECT_EQ(thing->Release(), 0u);

    // Static, so the local struct's static function can use it without a capture.
    static int calls = 0;
    struct Entry {
        static void Run() { ++calls; }
    };
    PlatformRegisterLibrary("ddraw.dll", {{"DirectDrawCreate", reinterpret_cast<FARPROC>(&Entry::Run)}});
    // Loaded as "DDraw" although it was registered as "ddraw.dll": the lookup ignores case and
    // finds the name without the suffix.
    HMODULE lib = LoadLibraryA("DDraw");
    ASSERT_NE(lib, nullptr);
    FARPROC proc = GetProcAddress(lib, "DirectDrawCreate");
    ASSERT_NE(proc, nullptr);
    // The pointer is the registered function itself, so calling it runs Entry::Run and counts the
    // call.
    proc();
    EXPECT_EQ(calls, 1);
    testing::internal::CaptureStderr();
    // An export that was never registered gives null.
    EXPECT_EQ(GetProcAddress(lib, "DirectDrawCreateEx"), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(FreeLibrary(lib));
    // The first FreeLibrary released the handle, so a second one fails.
    EXPECT_FALSE(FreeLibrary(lib));
}

TEST(Registry, EveryLookUpIsNotFound)
{
    // Preset to a non-null value, so the check below proves the failed open clears it.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key, nullptr);
    char value[64];
    DWORD size = sizeof value;
    // Querying through the null key fails with the same not-found error.
    EXPECT_EQ(RegQueryValueExA(key, "DX8SDK Samples Path", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST(Clock, RealClocksAgreeAndMoveForward)
{
    // A step of 0 leaves the clocks on real time.
    PlatformSetFixedStep(0);
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f.QuadPart, 0);
    QueryPerformanceCounter(&a);
    DWORD t0 = timeGetTime();
    Sleep(20);
    QueryPerformanceCounter(&b);
    DWORD t1 = timeGetTime();
    // Elapsed counter ticks divided by ticks per second gives seconds; the 20 ms sleep must show
    // as at least 0.019.
    double seconds = static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
    EXPECT_GE(seconds, 0.019);
    // Unsigned subtraction gives the right difference even if the millisecond count wrapped in
    // between.
    EXPECT_GE(t1 - t0, 19u);
    // GetTickCount, read after t1, lies within a second of timeGetTime.
    EXPECT_LE(GetTickCount() - t1, 1000u);
}

TEST(Clock, FixedStepMovesOnlyWithFramesSleepsAndIdlePolls)
{
    // With a 16 ms step the clocks move only when frames are presented or Sleep is called, not
    // with real time.
    PlatformSetFixedStep(16);
    DWORD t0 = timeGetTime();
    LARGE_INTEGER f, c0, c1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(timeGetTime(), t0);  // real time does not count
    PlatformFramePresented();
    PlatformFramePresented();
    // Two presented frames advance the clock by 2 × 16 = 32 ms.
    EXPECT_EQ(timeGetTime() - t0, 32u);
    QueryPerformanceCounter(&c1);
    // The performance counter follows the same fixed clock: ticks × 1000 / frequency gives 32 ms.
    EXPECT_EQ((c1.QuadPart - c0.QuadPart) * 1000 / f.QuadPart, 32);
    // A Sleep on this thread adds its 5 ms, 32 + 5 = 37.
    Sleep(5);
    EXPECT_EQ(timeGetTime() - t0, 37u);
    // A worker thread's sleep is its own business: the game's clock does not move.
    std::thread worker([] { Sleep(50); });
    worker.join();
    EXPECT_EQ(timeGetTime() - t0, 37u);
    // Under the fixed step, GetTickCount reads the same clock as timeGetTime.
    EXPECT_EQ(GetTickCount(), timeGetTime());
    // Puts the real clocks back for the tests that follow.
    PlatformSetFixedStep(0);
}

// The signals' watchdog is a thread of its own: when the system refuses it (a shell's
// `ulimit -v`), the first look at the queue still sets the signals up, without the watchdog.
TEST(Signals, AWatchdogRefusedLeavesTheQueueWorking)
{
    // The lambda returns 0 whenever PeekMessageA comes back normally, so only an escaped exception
    // changes the result.
    const int result = RunWithAddressSpaceHeadroom(kSmallHeadroom, [] {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        return 0;
    });
    EXPECT_EQ(result, 0) << "-1: the refusal escaped as an exception";
}
