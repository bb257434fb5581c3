// The look at the input that lets a running search stop in time and answer
// the few commands a GUI sends while the engine thinks.
#pragma once

#include "search/context.h"

// Reads every line waiting on the input and acts on the few that matter
// while a search runs; 1 when the search must end now.
int check_input(search_context* s);
// The clock poll of the searches: true when the search must stop, because
// the deadline less the margin has passed or the input says so.
bool poll_says_stop(search_context* s, int margin);
