// The one door through which the modern search reads a position's static
// value: the modern evaluation (eval/modern_eval.h), with its default
// context and the weights the engine plays with.
#pragma once

#include "position/data.h"

// Centipawns from the side to move's point of view.
int modern_evaluate(const position* pos);
