#pragma once
// Counts calls of the global operator new, every form (AllocationCounter.cpp replaces it; a
// program links that file to use this). FFmpeg allocates with av_malloc, never operator new,
// so only the program's own C++ allocations are seen. Tests use it to show that steady-state
// paths allocate nothing; the decode benchmark counts allocations per frame with it.

#include <cstddef>
#include <cstdint>

namespace orvanto::test {

// Every call made by the calling thread so far.
std::size_t allocationsOnThisThread();

class AllocationScope {
public:
    AllocationScope() : start_(allocationsOnThisThread()) {}
    std::size_t count() const { return allocationsOnThisThread() - start_; }

private:
    std::size_t start_;
};

// Calls made by any thread while counting is switched on.
void setAllocationCounting(bool on);
std::int64_t countedAllocations();

} // namespace orvanto::test
