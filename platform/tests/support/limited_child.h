// A test's body run in a child process that the system refuses memory and threads, as a shell's
// `ulimit -v` does to a program: its address space may grow by a little past what it uses when
// it starts, enough for small allocations, too little for a thread's stack or a large buffer.
// A call that lets the refusal escape as an exception ends the child with SIGABRT.
#pragma once

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>

// Room for small allocations, not for a thread's stack. A buffer of more than 64 MiB is always
// refused; a smaller one may still come out of address space the allocator holds already (an
// arena's reserve), so a test asks for more than that.
constexpr size_t kSmallHeadroom = size_t(1) << 20;

// The address space the calling process has in use, in bytes (0 when it cannot be read).
inline size_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    if (!(statm >> pages)) return 0;
    return pages * size_t(sysconf(_SC_PAGESIZE));
}

// The stacks of threads that ended stay cached for the next threads, which then need no new
// memory: threads that wait for good take them all, so that a thread the body starts has to have
// a stack of its own. False when threads could still be started past any cache.
inline bool TakeCachedThreadStacks()
{
    for (int i = 0; i < 64; ++i) {
        pthread_t thread;
        auto waitForever = [](void*) -> void* {
            for (;;) pause();
        };
        if (pthread_create(&thread, nullptr, waitForever, nullptr) != 0) return true;
    }
    return false;
}

// Runs `body` in a child whose address space may grow by `headroom` bytes; the child's exit
// status (what `body` returned, 0..255), 254 when the child could not be limited, or -1 when the
// child ended by a signal (an exception nobody caught). Call it while the test runs no threads
// of its own that could hold a lock the body needs.
inline int RunWithAddressSpaceHeadroom(size_t headroom, const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        rlimit limit{};
        const size_t inUse = AddressSpaceInUse();
        if (inUse == 0 || getrlimit(RLIMIT_AS, &limit) != 0) _exit(254);
        limit.rlim_cur = inUse + headroom;
        if (setrlimit(RLIMIT_AS, &limit) != 0 || !TakeCachedThreadStacks()) _exit(254);
        // An exception ends the child here, never in the test framework's hands in the child.
        const int result = [&]() noexcept { return body(); }();
        std::fflush(nullptr);
        _exit(result);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
