/*
 * Moves 10-bit samples to the top of their 16-bit words and weaves two chroma rows into one, with
 * scalar, SSE2 and AVX2 versions of both steps. Each vector version works through whole blocks and
 * passes the rest of the row to its scalar counterpart. The versions that can run here are listed
 * once, on first use, as tables of function pointers; callers get the head of that list or pick an
 * entry by index.
 */
#include "PlaybackCore/Decode/P010Rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvanto::p010 {

namespace {

// The compiler's -O2 cost model keeps these scalar (it would need a runtime-count epilogue),
// so the vector variants below do the work on x86-64 and these finish their tails.
void shiftScalar(const std::uint16_t* __restrict source, std::uint16_t* __restrict target,
                 int count) {
    for (int i = 0; i < count; ++i) {
        // The sample is widened to int for the shift and the cast cuts the result back to 16 bits:
        // 1023 becomes 65472, while 1024 would give 65536 and is stored as 0.
        target[i] = static_cast<std::uint16_t>(source[i] << 6);
    }
}

void interleaveScalar(const std::uint16_t* __restrict cb, const std::uint16_t* __restrict cr,
                      std::uint16_t* __restrict target, int pairs) {
    for (int i = 0; i < pairs; ++i) {
        target[2 * i] = static_cast<std::uint16_t>(cb[i] << 6);
        target[2 * i + 1] = static_cast<std::uint16_t>(cr[i] << 6);
    }
}

#if defined(__x86_64__)

// SSE2 is part of x86-64 itself, so this variant needs no processor check.
void shiftSse2(const std::uint16_t* source, std::uint16_t* target, int count) {
    int i = 0;
    // Testing i + 16 keeps the loads inside the row: with a count of 37 the loop stops at i = 32
    // and leaves five words to the scalar tail.
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_slli_epi16(a, 6));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i + 8), _mm_slli_epi16(b, 6));
    }
    shiftScalar(source + i, target + i, count - i);
}

void interleaveSse2(const std::uint16_t* cb, const std::uint16_t* cr, std::uint16_t* target,
                    int pairs) {
    int i = 0;
    for (; i + 8 <= pairs; i += 8) {
        const __m128i u =
            _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i)), 6);
        const __m128i v =
            _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i)), 6);
        // The low unpack gives pairs 0-3 and the high one pairs 4-7, already in order. Each pair
        // fills two words, hence the doubled target index.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * i), _mm_unpacklo_epi16(u, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * i + 8), _mm_unpackhi_epi16(u, v));
    }
    interleaveScalar(cb + i, cr + i, target + 2 * i, pairs - i);
}

// The attribute enables AVX2 for this function alone, so it must be reached only after hasAvx2()
// has returned true; other processors would fault on its instructions.
__attribute__((target("avx2"))) void shiftAvx2(const std::uint16_t* source, std::uint16_t* target,
                                               int count) {
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_slli_epi16(a, 6));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i + 16), _mm256_slli_epi16(b, 6));
    }
    shiftScalar(source + i, target + i, count - i);
}

__attribute__((target("avx2"))) void
interleaveAvx2(const std::uint16_t* cb, const std::uint16_t* cr, std::uint16_t* target, int pairs) {
    int i = 0;
    for (; i + 16 <= pairs; i += 16) {
        const __m256i u =
            _mm256_slli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cb + i)), 6);
        const __m256i v =
            _mm256_slli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cr + i)), 6);
        // Unpacking works within each 128-bit lane: `low` holds pairs 0-3 and 8-11, `high`
        // pairs 4-7 and 12-15; the lane permutes put them back in order.
        const __m256i low = _mm256_unpacklo_epi16(u, v);
        const __m256i high = _mm256_unpackhi_epi16(u, v);
        // 0x20 joins the lower lanes of both registers, pairs 0-3 and 4-7; 0x31 below joins the
        // upper lanes, pairs 8-11 and 12-15.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + 2 * i),
                            _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + 2 * i + 16),
                            _mm256_permute2x128_si256(low, high, 0x31));
    }
    // With 45 pairs the loop covers 32, and the tail writes the other 13 from target + 64 on.
    interleaveScalar(cb + i, cr + i, target + 2 * i, pairs - i);
}

bool hasAvx2() {
    // Fills in the processor data the next builtin reads, in case this runs before the start-up
    // code has done so.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif

constexpr RowKernels kScalar{"scalar", shiftScalar, interleaveScalar};
#if defined(__x86_64__)
constexpr RowKernels kSse2{"sse2", shiftSse2, interleaveSse2};
constexpr RowKernels kAvx2{"avx2", shiftAvx2, interleaveAvx2};
#endif

// The order of the additions is the order of preference. Three slots fit the longest case, and the
// scalar entry is added on every platform, so kernels[0] is always set.
struct Supported {
    const RowKernels* kernels[3] = {};
    int count = 0;

    Supported() {
#if defined(__x86_64__)
        if (hasAvx2()) {
            kernels[count++] = &kAvx2;
        }
        kernels[count++] = &kSse2;
#endif
        kernels[count++] = &kScalar;
    }
};

const Supported& supported() {
    // A function-local static is built once even if several threads arrive together, and it is
    // const afterwards.
    static const Supported instance;
    return instance;
}

} // namespace

const RowKernels& rowKernels() {
    static const RowKernels& chosen = *supported().kernels[0];
    return chosen;
}

int supportedRowKernelCount() {
    return supported().count;
}

// The index is not checked: it must lie between 0 and supportedRowKernelCount() - 1.
const RowKernels& supportedRowKernel(int index) {
    return *supported().kernels[index];
}

} // namespace orvanto::p010
