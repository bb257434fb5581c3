// The exchange estimate the console word "se" prints: both colours' attackers
// of one square counted and their values combined, without making moves. The
// searches use the exchange test of search/exchange.h, which plays the
// captures out on the square sets and answers another question.
#pragma once

#include "position/data.h"

// Exchange values of the pieces in pawns, indexed by code + 6.
extern const int console_see_values[13];

// Estimates the exchange on square s, compared with what stands on t.
int console_see(const position* pos, int s, int t);
