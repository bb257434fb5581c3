// Static evaluation from the side to move's point of view.
#pragma once

#include "position/data.h"

// Material and piece-square balance plus king shelter and unstoppable pawns,
// in centipawns, positive when good for the side to move.
int classic_eval(const position* pos);
