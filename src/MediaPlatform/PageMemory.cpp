/*
 * Serves large blocks on Linux straight from mmap and everything else from the aligned heap. No
 * record of the choice is kept: the size alone tells the functions which kind a block is.
 */
#include "MediaPlatform/PageMemory.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvanto::PageMemory {

namespace {

constexpr std::align_val_t kHeapAlignment{64};

#if defined(__linux__)
// Below this a mapping is not worth its system calls.
constexpr std::size_t kMappedThreshold = 256 * 1024;
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14; older kernels refuse it harmlessly
#endif
#endif

} // namespace

void* allocate(std::size_t size, Mapping mapping) noexcept {
#if defined(__linux__)
    if (size >= kMappedThreshold) {
        const int flags =
            MAP_PRIVATE | MAP_ANONYMOUS | (mapping == Mapping::now ? MAP_POPULATE : 0);
        // Failure is reported as MAP_FAILED, not null, so it is translated for callers that test
        // for nullptr.
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
        return memory == MAP_FAILED ? nullptr : memory;
    }
#else
    (void)mapping;
#endif
    return ::operator new(size, kHeapAlignment, std::nothrow);
}

void mapPages(void* memory, std::size_t size) noexcept {
#if defined(__linux__)
    if (memory && size >= kMappedThreshold) {
        // The result is ignored because a refusal only leaves the pages to be mapped on first
        // touch.
        madvise(memory, size, MADV_POPULATE_WRITE);
    }
#else
    (void)memory;
    (void)size;
#endif
}

void release(void* memory, std::size_t size) noexcept {
    if (!memory) {
        return;
    }
#if defined(__linux__)
    // Must match the test in allocate(): a size from the other side of the threshold would pass
    // heap memory to munmap, or a mapping to operator delete.
    if (size >= kMappedThreshold) {
        munmap(memory, size);
        return;
    }
#endif
    ::operator delete(memory, kHeapAlignment);
}

} // namespace orvanto::PageMemory
