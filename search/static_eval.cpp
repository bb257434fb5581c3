#include "search/static_eval.h"

#include "eval/eval.h"

int modern_evaluate(const position* pos) { return evalnega(pos); }
