/*
 * Forwards to meval::modern_eval and returns its result unscaled and unclamped.
 */
#include "search/modern/static_eval.h"

#include "eval/modern_eval.h"

int modern_evaluate(const position* pos) { return meval::modern_eval(pos); }

int modern_evaluate(const position* pos, meval::eval_context* ctx) {
    // A null ctx is never passed on to the two-argument overload.
    return ctx != nullptr ? meval::modern_eval(pos, ctx) : meval::modern_eval(pos);
}
