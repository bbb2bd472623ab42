// Memory running out, on demand: while a FailedAllocations object lives, the allocations of the
// thread that made it fail as they do when the process has no memory left (operator new throws
// std::bad_alloc, its nothrow form gives null): all of them, or those of at least a given size,
// as when only small blocks can still be had. Other threads allocate as ever. A test program
// that uses it links allocation_failure_support.cpp, which replaces operator new.
#pragma once

#include <cstddef>

class FailedAllocations {
public:
    explicit FailedAllocations(std::size_t atLeast = 0);
    ~FailedAllocations();
    FailedAllocations(const FailedAllocations&) = delete;
    FailedAllocations& operator=(const FailedAllocations&) = delete;

    // Allocations refused on this thread since the object was made.
    long Refused() const;

private:
    long refusedBefore_;
    std::size_t outerLimit_;
};

// Runs `action` with no memory to be had on this thread (or none in blocks of `atLeast` bytes
// or more): true when nothing was thrown out of it, and in `refused` how many allocations it was
// refused. The test's own checks belong after it, where they may allocate.
template <typename Action>
bool RunsWithoutMemory(Action&& action, long* refused = nullptr, std::size_t atLeast = 0)
{
    bool threw = false;
    FailedAllocations noMemory(atLeast);
    try {
        action();
    } catch (...) {
        threw = true;
    }
    if (refused) *refused = noMemory.Refused();
    return !threw;
}
