/*
 * Replaces the global allocation functions so that one thread can be made to run out of memory.
 * Each FailedAllocations lowers the thread's threshold while it lives and restores the earlier one
 * when destroyed, so the objects nest and the tightest limit wins. Allocate counts and refuses any
 * request at or above the threshold, and the nothrow forms turn that refusal into null.
 */
#include "allocation_failure_support.h"

#include <cstdlib>
#include <new>

namespace {
// The smallest allocation refused on this thread; none while it is the largest size there is.
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
thread_local std::size_t t_refuseFrom = kNoLimit;
thread_local long t_refused = 0;

void* Allocate(std::size_t size)
{
    if (size >= t_refuseFrom) {
        ++t_refused;
        throw std::bad_alloc();
    }
    // A zero-size request is given one byte, so even it gets a non-null pointer.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
}  // namespace

// With atLeast 0 every request is refused, since every size is at least 0.
FailedAllocations::FailedAllocations(std::size_t atLeast) : refusedBefore_(t_refused), outerLimit_(t_refuseFrom)
{
    // A looser nested limit never raises an outer one.
    if (atLeast < t_refuseFrom) t_refuseFrom = atLeast;
}
FailedAllocations::~FailedAllocations() { t_refuseFrom = outerLimit_; }
long FailedAllocations::Refused() const { return t_refused - refusedBefore_; }

// Every form the library offers comes here; the deletes pair with these.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
// Every form frees with std::free because Allocate gets its memory from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
