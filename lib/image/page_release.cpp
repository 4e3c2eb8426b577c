#include "lib/image/page_release.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReleasePages(int* cells, std::size_t count) {
#if defined(__linux__)
    // Linux gives a private anonymous page back with MADV_DONTNEED and
    // fills it with zeros at its next use: heap memory is such a mapping.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || count == 0) return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto begin = reinterpret_cast<std::uintptr_t>(cells);
    const std::uintptr_t end = begin + count * sizeof(int);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
    (void)cells;
    (void)count;
#endif
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
