#pragma once
// Resource use of this process so far.

namespace orvanto::play {

// User + system CPU time of every thread of the process, seconds.
double processCpuSeconds();
// Peak resident set size of the process, MB (2^20 bytes).
double peakResidentMegabytes();

} // namespace orvanto::play
