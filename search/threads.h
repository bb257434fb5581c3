// The helper threads of a search. With Threads above 1 a go search runs on
// several threads at once: the main thread (the one that called go) and
// Threads - 1 helpers. Every helper searches the same root with the same
// settings and writes the same transposition table, each on a search context
// and a copy of the position of its own; what one thread stores another
// finds, so that together they reach a depth sooner than one alone. The
// helpers report nothing and answer nothing: the main thread keeps the clock,
// the input, the reports and the answer, decides when to stop, and tells the
// helpers through one atomic flag, which they read every thousand nodes or so.
//
// A helper of odd number searches one depth ahead of the main thread's
// iteration count, so that the threads do not all search the same depth
// at the same time.
#pragma once

#include <cstdint>
#include <functional>

#include "position/data.h"
#include "search/context.h"

// The largest Threads value taken. Each helper holds a search context, a
// position with its undo stack and, once the modern search has run, its
// tables: about a megabyte or two each.
constexpr int MAX_THREADS = 1024;

// Makes the helpers for `threads` search threads in all (1: none), the
// threads waiting for work until the next search, each with the tables of
// the chosen search (`search`), so that no helper allocates during a search.
// Called only while no search runs; false when the threads or their memory
// cannot be had, and then the helpers that could be made stay.
bool set_search_threads(int threads, search_kind search);
// Makes sure every helper has what the chosen search needs (its tables),
// after the Search choice changed; called only while no search runs. False
// when some helpers could not have it: they are let go.
bool ready_search_threads(search_kind search);
// Calls act on every helper's search context; only while no search runs.
void for_each_helper_context(const std::function<void(search_context*)>& act);
// The number of search threads the helpers make up with the main thread.
int search_threads();

// Starts the helpers on the root of main's search: pos (copied with its
// undo stack), main's table, settings and root moves, iterating up to
// last_depth. The main context must have begun its search.
void start_helpers(const search_context* main, const position* pos, int last_depth);
// Signals the helpers to stop and waits until every one has unwound.
void stop_helpers();
// True between start_helpers and stop_helpers.
bool helpers_running();

// The nodes of a search: the main thread's own, and while the helpers run,
// theirs as they last published them.
uint64_t all_nodes(const search_context& s);
// The helpers' deepest completed iteration in the running search, 0 for none.
int helpers_completed_depth();
