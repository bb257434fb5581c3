// Static exchange estimate on one square, without making moves.
#pragma once

#include "position/data.h"

// Exchange values of the pieces in pawns, indexed by code + 6.
extern const int see_values[13];

// Estimates the exchange on square s, compared with what stands on t.
int see(const position* pos, int s, int t);
