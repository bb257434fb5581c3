/*
 * Forwards to the evaluation here, so static_eval.h need not include its header.
 */
#include "search/static_eval.h"

#include "eval/modern_eval.h"

int modern_evaluate(const position* pos) { return meval::modern_eval(pos); }
