// The output layer's two loops, plain and AVX2, as functions private to each
// file that includes them, so that a file compiled for AVX2 (the tests' check
// of both paths on a build that is not) has its own copy of each.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__AVX2__)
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

#if defined(__AVX2__)
// The same 16 lanes at a time: clamp in int16, clamp(x) * W2 in int16 (the
// loader makes sure it fits), then madd by clamp(x) into int32 lanes.
inline __m256i output_half_avx2(const int16_t* acc, const int16_t* w, int h, int qa, __m256i sum) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(static_cast<int16_t>(qa));
    for (int i = 0; i < h; i += 16) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
        const __m256i c = _mm256_min_epi16(_mm256_max_epi16(x, zero), top);
        const __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_mullo_epi16(c, wv), c));
    }
    return sum;
}

// h is a multiple of 16, as the loader requires.
inline uint32_t output_avx2(const int16_t* w2, int h, int qa, const int16_t* us, const int16_t* them) {
    __m256i sum = _mm256_setzero_si256();
    sum = output_half_avx2(us, w2, h, qa, sum);
    sum = output_half_avx2(them, w2 + h, h, qa, sum);
    const __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    const __m128i s2 = _mm_add_epi32(s4, _mm_unpackhi_epi64(s4, s4));
    const __m128i s1 = _mm_add_epi32(s2, _mm_shuffle_epi32(s2, 1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s1));
}
#endif

}  // namespace
}  // namespace nnue
