// The network's output from the two accumulators: SCReLU on each, the
// output layer of the position's bucket, and the scaling to centipawns, all
// in integers.
#pragma once

#include <bit>
#include <cstdint>

#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"
#include "position/data.h"

namespace nnue {

// Whether this build has the AVX2 path (compiled with AVX2 enabled).
bool has_vector_path();

// The output bucket of pos for net: its pieces, kings included, counted in
// the occupancy.
inline int output_bucket(const network& net, const position& pos) {
    return output_bucket(std::popcount(pos.occ[0] | pos.occ[1]), net.buckets);
}

// The output sum sum_i a(us[i]) * W2[i] + sum_i a(them[i]) * W2[H + i] with
// a(x) = clamp(x, 0, QA)^2 and W2 the output weights of `bucket` (0 to
// net.buckets - 1), in int32 (wrapping as the vector path does, which real
// networks never reach). vector_path false forces the plain loop; true takes
// the AVX2 path where the build has it.
int32_t output_sum(const network& net, int bucket, const int16_t* us, const int16_t* them, bool vector_path = true);

// The score in centipawns from the side to move's view: the sum divided by
// QA, plus the bucket's b2, times SCALE / (QA * QB), each division toward
// zero.
int evaluate(const network& net, int bucket, const int16_t* us, const int16_t* them, bool vector_path = true);

// The same for pos, whose accumulators acc holds: the side to move's first,
// the bucket its pieces choose.
inline int evaluate(const network& net, const accumulator_view& acc, const position& pos, bool vector_path = true) {
    return evaluate(net, output_bucket(net, pos), acc.of(pos.color), acc.of(-pos.color), vector_path);
}

}  // namespace nnue
