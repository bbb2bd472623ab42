// Loaded into a program under test with LD_PRELOAD: the program's own C++ allocations of
// REFUSED_ALLOCATIONS_FROM bytes or more are refused once REFUSED_ALLOCATIONS_AFTER of them (0
// unless given) have been made. So a shell's `ulimit -v` refuses them, the large ones first and
// once the program has taken what there was, but at the same place every run (the limit itself
// lands wherever the threads of the GL driver and the allocator's arenas happen to leave the
// address space). Allocations made by the libraries (the GL driver's compiler among them) are
// left alone, so that what is tested is the program's own handling.
#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::size_t Setting(const char* name, std::size_t unset)
{
    const char* value = std::getenv(name);
    return value ? static_cast<std::size_t>(std::strtoull(value, nullptr, 10)) : unset;
}

// Where the program's own code lies: the first object the loader lists is the program.
struct CodeRange {
    std::uintptr_t begin = 0, end = 0;
};

CodeRange ProgramCode()
{
    CodeRange range;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            auto& r = *static_cast<CodeRange*>(out);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& h = info->dlpi_phdr[i];
                if (h.p_type != PT_LOAD || !(h.p_flags & PF_X)) continue;
                r.begin = info->dlpi_addr + h.p_vaddr;
                r.end = r.begin + h.p_memsz;
            }
            return 1;  // the program alone
        },
        &range);
    return range;
}

std::atomic<std::size_t> g_largeMade{0};

void* AllocateOrNull(std::size_t size, const void* caller) noexcept
{
    static const std::size_t from = Setting("REFUSED_ALLOCATIONS_FROM", static_cast<std::size_t>(-1));
    static const std::size_t after = Setting("REFUSED_ALLOCATIONS_AFTER", 0);
    static const CodeRange program = ProgramCode();
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    if (size >= from && at >= program.begin && at < program.end && g_largeMade.fetch_add(1) >= after) return nullptr;
    return std::malloc(size ? size : 1);
}

void* Allocate(std::size_t size, const void* caller)
{
    if (void* p = AllocateOrNull(size, caller)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, __builtin_return_address(0));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
