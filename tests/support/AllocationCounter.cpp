/*
 * Replaces the global operator new and delete of the program it is linked into so that allocations
 * can be counted. The forms of new end in allocate, which raises a total for the calling thread
 * and, while counting is switched on, one shared by all threads. The forms of delete end in
 * std::free, which accepts memory from both std::malloc and std::aligned_alloc. Neither total is
 * ever reset, so a caller measures by the difference between two readings.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// These three have constant initial values, so they are ready even for allocations made while
// other static objects are being constructed.
thread_local std::size_t allocationCount = 0;
std::atomic<bool> counting{false};
std::atomic<std::int64_t> counted{0};

// Returns null on failure and leaves it to the caller to throw or not. It must not use operator
// new itself, or it would call itself without end.
void* allocate(std::size_t size, std::size_t alignment) {
    ++allocationCount;
    // Relaxed order is enough because the switch and the total guard no other data.
    if (counting.load(std::memory_order_relaxed)) {
        counted.fetch_add(1, std::memory_order_relaxed);
    }
    // std::malloc(0) may return null, which the throwing forms would take for a lack of memory.
    if (size == 0) {
        size = 1;
    }
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    // std::aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become 163 / 64 *
    // 64 = 128.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded);
}
} // namespace

std::size_t orvanto::test::allocationsOnThisThread() {
    return allocationCount;
}

void orvanto::test::setAllocationCounting(bool on) {
    counting.store(on, std::memory_order_relaxed);
}

std::int64_t orvanto::test::countedAllocations() {
    return counted.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
    if (void* p = allocate(size, alignof(std::max_align_t))) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Forwarding reaches allocate once, so an array counts as one allocation.
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = allocate(size, static_cast<std::size_t>(alignment))) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept {
    // std::free ignores null, as a delete must.
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

// ALSA, tried while looking for a working audio driver on a machine without sound, keeps a
// small allocation for its error output for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its exact name, hence the C linkage.
    return "leak:libasound.so\n";
}
