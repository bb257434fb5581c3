// The AVX2 output loop on every x86 build, whatever processor the build
// targets, so that tests/modern/nnue_test.cpp can compare it with the plain
// loop on a build whose network code has only the plain one. Called only on
// a processor with AVX2. The file is compiled like every other (the loop
// carries its own target attribute) and includes no header but the loops',
// so that nothing it holds is built for AVX2 but the loop itself.
#include <cstdint>

#include "eval/nnue/output_kernels.h"

bool nnue_avx2_output_sum(const int16_t* w2, int hidden, int qa, const int16_t* us, const int16_t* them,
                          int32_t* out);

bool nnue_avx2_output_sum(const int16_t* w2, int hidden, int qa, const int16_t* us, const int16_t* them,
                          int32_t* out) {
#if defined(NNUE_AVX2_KERNEL)
    *out = static_cast<int32_t>(nnue::output_avx2(w2, hidden, qa, us, them));
    return true;
#else
    (void)w2, (void)hidden, (void)qa, (void)us, (void)them, (void)out;
    return false;
#endif
}
