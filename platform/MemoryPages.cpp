#include "MemoryPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Tells the system something about the whole pages inside [begin, end).
void AdvisePages(char* begin, char* end, int advice) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    auto last = reinterpret_cast<std::uintptr_t>(end) / page * page;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, advice);
}

} // namespace

void ReleasePages(char* begin, char* end) {
    AdvisePages(begin, end, MADV_DONTNEED);
}

void PreparePages(char* begin, char* end) {
#ifdef MADV_POPULATE_WRITE
    AdvisePages(begin, end, MADV_POPULATE_WRITE); // a system without it just says no
#else
    (void)begin, (void)end;
#endif
}
