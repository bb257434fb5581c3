// The one door through which the modern search reads a position's static
// value. Today it is the engine's own evaluation; a new evaluation replaces
// the body of modern_evaluate and nothing else.
#pragma once

#include "position/data.h"

// Centipawns from the side to move's point of view.
int modern_evaluate(const position* pos);
