// The network's output from the two accumulators: SCReLU on each, the
// output layer, and the scaling to centipawns, all in integers.
#pragma once

#include <cstdint>

#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"

namespace nnue {

// Whether this build has the AVX2 path (compiled with AVX2 enabled).
bool has_vector_path();

// The output sum sum_i a(us[i]) * W2[i] + sum_i a(them[i]) * W2[H + i] with
// a(x) = clamp(x, 0, QA)^2, in int32 (wrapping as the vector path does,
// which real networks never reach). vector_path false forces the plain loop;
// true takes the AVX2 path where the build has it.
int32_t output_sum(const network& net, const int16_t* us, const int16_t* them, bool vector_path = true);

// The score in centipawns from the side to move's view: the sum divided by
// QA, plus b2, times SCALE / (QA * QB), each division toward zero.
int evaluate(const network& net, const int16_t* us, const int16_t* them, bool vector_path = true);

// The same for the position an accumulator stack stands at, with side to
// move `color` (1 White, -1 Black).
inline int evaluate(const network& net, const accumulator_view& acc, int color, bool vector_path = true) {
    return evaluate(net, acc.of(color), acc.of(-color), vector_path);
}

}  // namespace nnue
