// The one door through which the modern search reads a position's static
// value: the modern evaluation (eval/modern_eval.h), with its default
// context and the weights the engine plays with.
#pragma once

#include "position/data.h"

namespace meval {
struct eval_context;
}

// Centipawns from the side to move's point of view.
int modern_evaluate(const position* pos);
// The same with the evaluation's caches of one search thread (null: the
// default context's); the value is the same.
int modern_evaluate(const position* pos, meval::eval_context* ctx);
