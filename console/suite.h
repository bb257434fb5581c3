// The perft test suite of the console.
#pragma once

#include "position/data.h"

// Runs every position of perftsuite.epd to the depths listed with it,
// compares the counts and writes the report into log_epd.txt. The console
// position is left holding the last position set up from the suite.
void testmovegen(position* pos);
