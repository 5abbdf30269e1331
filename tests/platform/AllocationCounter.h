#pragma once
// Counts heap allocations made by the calling thread (global operator new is replaced in
// AllocationCounter.cpp). Used to prove that steady-state paths allocate nothing.

#include <cstddef>

namespace orvanto::test {

std::size_t allocationsOnThisThread();

class AllocationScope {
public:
    AllocationScope() : start_(allocationsOnThisThread()) {}
    std::size_t count() const { return allocationsOnThisThread() - start_; }

private:
    std::size_t start_;
};

} // namespace orvanto::test
