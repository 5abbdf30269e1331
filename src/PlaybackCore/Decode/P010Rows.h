#pragma once
// Row kernels for yuv420p10le → P010: 10-bit samples held in the low bits of 16-bit words are
// moved to the high bits (shifted left by 6; bits above the tenth are dropped, as a plain
// 16-bit shift drops them), and the two chroma planes are interleaved Cb,Cr.
//
// On x86-64 the rows are processed with AVX2 when the processor has it and SSE2 otherwise;
// elsewhere with a scalar loop. Every variant gives the same words for any input. Pointers need
// no alignment; rows of any length are handled (a scalar tail finishes what the vector loop
// leaves). Sources and targets must not overlap. Thread-safe: no state besides the one-time
// processor check.

#include <cstdint>

namespace orvanto::p010 {

// One implementation of the two row operations.
struct RowKernels {
    const char* name; // "avx2", "sse2" or "scalar"
    // target[i] = source[i] << 6 for i < count.
    void (*shift)(const std::uint16_t* source, std::uint16_t* target, int count);
    // target[2i] = cb[i] << 6, target[2i + 1] = cr[i] << 6 for i < pairs.
    void (*interleave)(const std::uint16_t* cb, const std::uint16_t* cr, std::uint16_t* target,
                       int pairs);
};

// The fastest implementation this processor runs; chosen on first use.
const RowKernels& rowKernels();

// Every implementation this processor runs, fastest first, the scalar one last. For tests,
// which hold each to the scalar one's output.
int supportedRowKernelCount();
const RowKernels& supportedRowKernel(int index);

} // namespace orvanto::p010
