/*
 * Replaces the program's global operator new and delete, in their plain, array, nothrow, sized and
 * aligned forms, so that allocations can be counted while a switch is on. The new forms go through
 * one of two helpers, which note the call and then take memory from malloc or posix_memalign; the
 * delete forms give it back with free, which accepts memory from both. The switch and the total
 * are shared by the whole process, and the total is never reset, so a span is measured by reading
 * it before and after.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace orvanto::bench {
namespace {

// Constant-initialized, so allocations made by other files' static constructors already find valid
// values here.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> calls{0};

// Runs before the memory is requested, so a request that then fails is counted too.
void note() {
    if (counting.load(std::memory_order_relaxed)) {
        calls.fetch_add(1, std::memory_order_relaxed);
    }
}

void* allocate(std::size_t size) {
    note();
    // malloc(0) may return null, which would look like a failure below.
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    note();
    void* p = nullptr;
    // posix_memalign rejects alignments smaller than a pointer: with 8-byte pointers, a request
    // for 4 becomes 8.
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, align, size ? size : 1) != 0) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void setAllocationCounting(bool on) {
    counting.store(on, std::memory_order_relaxed);
}
std::int64_t allocationCount() {
    return calls.load(std::memory_order_relaxed);
}

} // namespace orvanto::bench

using orvanto::bench::allocate;
using orvanto::bench::allocateAligned;

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so failure becomes null
    // here.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept {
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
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
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
