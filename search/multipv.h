// The frame of a search of several principal variations (MultiPV and the
// strength limit): the lines an engine's iterate_lines fills, best first,
// each root move with its own exact score and line.
#pragma once

#include "position/data.h"
#include "search/context.h"

// The most lines a search keeps (the MultiPV option's maximum).
constexpr int MAX_LINES = 64;

// One line of the root: its score from the side to move and its moves.
struct root_line {
    int score = 0;
    int length = 0;
    move_entry pv[MAX_PLY] = {};
};

// The lines of one iteration, best first; among equal scores the move
// searched first comes first, as in the ordinary root search.
struct root_lines {
    int count = 0;
    root_line line[MAX_LINES];
};
