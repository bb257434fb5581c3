// The AVX2 output loop compiled for AVX2 whatever the build targets, so that
// tests/modern/nnue_test.cpp can compare it with the plain loop on a build whose
// network code has only the plain one. Called only on a processor with AVX2.
#include <cstdint>

#include "eval/nnue/network.h"
#include "eval/nnue/output_kernels.h"

bool nnue_avx2_output_sum(const nnue::network& net, const int16_t* us, const int16_t* them, int32_t* out);

bool nnue_avx2_output_sum(const nnue::network& net, const int16_t* us, const int16_t* them, int32_t* out) {
#if defined(__AVX2__)
    *out = static_cast<int32_t>(nnue::output_avx2(net.w2.data(), net.hidden, net.qa, us, them));
    return true;
#else
    (void)net, (void)us, (void)them, (void)out;
    return false;
#endif
}
