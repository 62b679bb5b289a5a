#include "platform/StartUpHeap.h"

#include <cstdint>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HARVELLE_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define HARVELLE_OWN_ALLOCATOR 1
#endif
#endif

namespace harvelle::memory {

bool ReserveStartUpHeap(std::size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(HARVELLE_OWN_ALLOCATOR)
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    // One heap for every thread: the diary parsed on a thread of its own
    // while the toolkit starts lands here too, not in a fresh arena of 4 KB
    // pages.
    mallopt(M_ARENA_MAX, 1);
    // Freed memory stays in the heap instead of going back at once, and
    // blocks up to 32 MB (the most glibc would come to by itself) are taken
    // from the heap too: the diary's save buffers land in the same pages.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The next growth of the heap is by `bytes`; small blocks until it grows.
    mallopt(M_TOP_PAD, static_cast<int>(bytes));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::vector<void*> blocks;
    blocks.reserve(64);
    std::uintptr_t after = before;
    while (after == before && blocks.size() < 64) {
        blocks.push_back(malloc(64 << 10));
        after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    }
    for (void* b : blocks) {
        free(b);
    }
    mallopt(M_TOP_PAD, 128 << 10);  // glibc's own step again
    const std::uintptr_t from = (before + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = after & ~(kHuge - 1);
    if (after == before || to <= from) {
        return false;
    }
    return madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
#else
    (void)bytes;
    return false;
#endif
}

void GiveBackStartUpHeap() {
#if defined(__linux__) && defined(__GLIBC__) && !defined(HARVELLE_OWN_ALLOCATOR)
    // glibc's own thresholds again (128 KB each).
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    malloc_trim(0);
#endif
}

}  // namespace harvelle::memory
