/*
 * Turns a pair of accumulators into centipawns: output_sum picks the kernel, evaluate rescales its
 * sum in 64 bits.
 */
#include "eval/nnue/inference.h"

#include <algorithm>
#include <limits>

#include "eval/nnue/output_kernels.h"

namespace nnue {

bool has_vector_path() {
#if defined(__AVX2__)
    return true;
#else
    return false;
#endif
}

int32_t output_sum(const network& net, int bucket, const int16_t* us, const int16_t* them, bool vector_path) {
    const int16_t* w2 = net.output_weights(bucket);
#if defined(__AVX2__)
    if (vector_path) return static_cast<int32_t>(output_avx2(w2, net.hidden, net.qa, us, them));
#else
    (void)vector_path;
#endif
    return static_cast<int32_t>(output_plain(w2, net.hidden, net.qa, us, them));
}

int evaluate(const network& net, int bucket, const int16_t* us, const int16_t* them, bool vector_path) {
    // The squared activation carries qa twice; dividing once brings the sum to the scale of b2.
    const int64_t out =
        static_cast<int64_t>(output_sum(net, bucket, us, them, vector_path)) / net.qa + net.b2[bucket];
    // Multiplying first keeps the fraction: out at half of qa * qb gives scale / 2, where dividing
    // first would give 0.
    const int64_t cp = out * net.scale / (static_cast<int64_t>(net.qa) * net.qb);
    // only a network far outside what training gives could leave int
    return static_cast<int>(
        std::clamp<int64_t>(cp, std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max()));
}

}  // namespace nnue
