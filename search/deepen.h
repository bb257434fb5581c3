// The one deepening loop: every thread of a go search (the main thread, as
// worker 0, and each helper), and the console's replies and analysis, search
// depth after depth with it. What a thread does between its depths beyond
// searching them (the main thread's reports, clock, answer, strength budget
// and "go mate" stop; a helper's record of its depth and its look at the
// stop signal; the console's lines) are its duties.
#pragma once

#include "position/data.h"
#include "search/context.h"

struct root_lines;

// What one thread does around the depths it searches.
struct deepening_duties {
    virtual ~deepening_duties() = default;
    // Before each depth: false when no further depth may start.
    virtual bool may_start_depth(const search_context&) { return true; }
    // The depth just searched was cut short (a stop, the clock, a node limit).
    virtual void depth_cut_short() {}
    // The depth completed with this score; true when the deepening ends here.
    virtual bool depth_completed(search_context* s, position* pos, int depth, int score) = 0;
};

// The depths a thread searches, and how.
struct deepening {
    int first_depth = 1;
    int last_depth = MAX_PLY;
    // Above 1: each depth searches that many root lines into *searching.
    int lines = 1;
    root_lines* searching = nullptr;
    // Each depth starts as the engine wants a go search's depths to start
    // (search_engine::next_depth); the console's depths go on from the last.
    bool fresh_depths = true;
};

// Searches pos depth by depth from d.first_depth up to d.last_depth, until
// a depth is cut short or the duties end it. Returns the depth after the
// last completed one when the loop ran out or was cut short, the depth that
// ended it when the duties did (the count the log's summary goes by).
int deepen(search_context* s, position* pos, const deepening& d, deepening_duties& duties);
