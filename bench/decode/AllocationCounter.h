#pragma once
// Counts calls of the global operator new (every form) while counting is switched on.
// FFmpeg allocates with av_malloc, never operator new, so only this program's own C++
// allocations are seen.

#include <cstdint>

namespace orvanto::bench {

void setAllocationCounting(bool on);
// Calls of operator new since the program started, made while counting was on.
std::int64_t allocationCount();

} // namespace orvanto::bench
