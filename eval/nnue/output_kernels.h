// The output layer's two loops, plain and AVX2, as functions private to each
// file that includes them. The AVX2 loop carries its own target attribute on
// every x86 build (NNUE_AVX2_KERNEL), so that a file built for any x86
// processor can hold it, as the tests' check of both paths on a build that
// is not for AVX2 does, without compiling anything else of that file (an
// inline function of a shared header the linker might pick for every caller)
// for AVX2. Only a caller that knows the processor has AVX2 calls it.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define NNUE_AVX2_KERNEL 1
#include <immintrin.h>
#endif

namespace nnue {
namespace {

// sum_i clamp(acc[i], 0, qa)^2 * w[i] in plain C++ written the way the
// vector path computes it, which compilers turn into the same instructions
// (16-bit clamp and product, then a 16 x 16 -> 32-bit multiply-add): the
// product clamp * w fits int16 (the loader makes sure), the sum is kept
// unsigned so that it wraps like the vector lanes.
inline uint32_t output_half_plain(const int16_t* acc, const int16_t* w, int h, int qa) {
    const auto top = static_cast<int16_t>(qa);
    uint32_t sum = 0;
    for (int i = 0; i < h; ++i) {
        const int16_t c = std::clamp<int16_t>(acc[i], 0, top);
        const auto t = static_cast<int16_t>(c * w[i]);
        sum += static_cast<uint32_t>(t * c);
    }
    return sum;
}

inline uint32_t output_plain(const int16_t* w2, int h, int qa, const int16_t* us, const int16_t* them) {
    return output_half_plain(us, w2, h, qa) + output_half_plain(them, w2 + h, h, qa);
}

#if defined(NNUE_AVX2_KERNEL)
// clamp(acc) * W2 in int16 (the loader makes sure it fits), then madd by
// clamp(acc) into int32 lanes, for 16 neurons.
__attribute__((target("avx2"))) inline __m256i output_step_avx2(const int16_t* acc, const int16_t* w, __m256i top) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc));
    const __m256i c = _mm256_min_epi16(_mm256_max_epi16(x, _mm256_setzero_si256()), top);
    const __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
    return _mm256_madd_epi16(_mm256_mullo_epi16(c, wv), c);
}

// Both halves, two sums side by side so that the additions of one step need
// not wait for the last; h is a multiple of 16, as the loader requires.
__attribute__((target("avx2"))) inline uint32_t output_avx2(const int16_t* w2, int h, int qa, const int16_t* us, const int16_t* them) {
    const __m256i top = _mm256_set1_epi16(static_cast<int16_t>(qa));
    __m256i s0 = _mm256_setzero_si256(), s1 = _mm256_setzero_si256();
    for (int i = 0; i < h; i += 16) {
        s0 = _mm256_add_epi32(s0, output_step_avx2(us + i, w2 + i, top));
        s1 = _mm256_add_epi32(s1, output_step_avx2(them + i, w2 + h + i, top));
    }
    const __m256i sum = _mm256_add_epi32(s0, s1);
    const __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    const __m128i s2 = _mm_add_epi32(s4, _mm_unpackhi_epi64(s4, s4));
    const __m128i one = _mm_add_epi32(s2, _mm_shuffle_epi32(s2, 1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(one));
}
#endif

}  // namespace
}  // namespace nnue
