// The modern search, the second of the engine's two searches, chosen by the
// Search option ("Classic" or "Modern"), the Vorn.cfg key Search and the
// console word "search". The driver, the reports, the clock and the answer
// are the same for both; only the search of each iteration differs.
//
// The modern search is principal variation search with aspiration windows at
// the root, late-move reductions, a staged move picker with history tables,
// pruning near the leaves, a null move that is a move of the record, and a
// quiescence search that uses the table and the exchange test. Its draws are
// the rules' draws (search/draws.h).
#pragma once

#include <string>

#include "position/data.h"
#include "search/context.h"

struct root_lines;
struct go_reporter;


// The option's value names, and a value read back (either spelling of case);
// false for a name that is neither.
const char* search_kind_name(search_kind k);
bool read_search_kind(const std::string& text, search_kind* out);

// Megabytes of the table the modern search uses while Hash is 0.
constexpr int MODERN_DEFAULT_HASH_MB = 16;

// One iteration of the chosen search at the given depth: Classic's
// search_iteration, or the modern one. The best move ends in s->pv[0][0],
// the line in s->pv[0], the score in s->root_score, as search_iteration
// leaves them.
int run_iteration(search_context* s, position* pos, int depth);
// The same for several lines (MultiPV and the strength limit).
int run_lines_iteration(search_context* s, position* pos, int depth, int wanted, root_lines* out);

// The modern search's own iteration and its lines.
int modern_iteration(search_context* s, position* pos, int depth);
int modern_lines_iteration(search_context* s, position* pos, int depth, int wanted, root_lines* out);

// Before a search: with the modern search on and no table (Hash 0), s uses
// the modern search's own table of MODERN_DEFAULT_HASH_MB megabytes, and out
// (when given) hears so in one remark; so does a search in several threads
// (`threaded`), which share what they find through the table. Returns the
// table s had, for restore_table.
// The remark is made once: again only after remark_own_table_again, which
// the Hash and Search options call when they are set.
hash_table* choose_table(search_context* s, go_reporter* out, bool threaded = false);
void remark_own_table_again();
inline void restore_table(search_context* s, hash_table* t) { s->table = t; }

// Forgets what the modern search learnt on s (history, killers, counter
// moves), so that the next search starts as on a fresh context.
void modern_forget(search_context* s);
// A new game: the modern search's own table is emptied, and what the
// modern search learnt on s and on the helper threads is forgotten (in
// place: no memory is given back or asked for), so that the game's first
// search runs as on a fresh engine.
void modern_new_game(search_context* s = nullptr);
