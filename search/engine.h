// The searches the engine holds, behind one interface. The shared part of
// the search (the go driver, the threads, the console's deepening, the
// bench) runs iterations, readies a thread's tables and starts a new game
// through a search_engine, chosen by the Search setting, and never names an
// engine's own code. Each engine lives in a folder of its own
// (search/classic/, search/modern/) and defines one search_engine; a third
// would be a new folder, a value of search_kind and a line of engine_for.
#pragma once

#include <cstdint>
#include <string>

#include "position/data.h"
#include "search/context.h"
#include "search/settings.h"

struct root_lines;
struct go_reporter;

// Counts for the log's reports of a search; an engine that keeps none
// reports zeros.
struct search_statistics {
    int64_t null_move_calls = 0;
    int64_t null_move_cutoffs = 0;
    int64_t first_move_cutoffs = 0;  // cutoffs by the first move searched
    int64_t later_cutoffs = 0;       // cutoffs by any later move
};

struct search_engine {
    virtual ~search_engine() = default;
    // One iteration at the given depth from ply 0 with the full window. The
    // best move ends in s->pv[0][0], the line in s->pv[0], the score in
    // s->root_score; the best move of the iteration before is kept in
    // s->last_best, since an iteration cut short is worth nothing.
    virtual int iterate(search_context* s, position* pos, int depth) const = 0;
    // The same for several lines (MultiPV and the strength limit), best
    // first in *out, the best also where iterate leaves its line.
    virtual int iterate_lines(search_context* s, position* pos, int depth, int wanted, root_lines* out) const = 0;
    // A search on s begins (reset_search_state): the engine readies its own
    // tables as `setup` says.
    virtual void begin_search(search_context*, const search_setup&) const {}
    // A go search (and each helper thread's) is about to start a depth.
    virtual void next_depth(search_context*) const {}
    // The counts of the search on s so far, for the log.
    virtual search_statistics statistics(const search_context&) const { return {}; }
    // Makes the engine's own tables on s, so that no search allocates
    // later; throws std::bad_alloc when there is no memory for them.
    virtual void make_tables(search_context*) const {}
    // True when s holds what the engine needs to search without allocating.
    virtual bool has_tables(const search_context&) const { return true; }
    // Gives back what the engine learnt on s, so that the next search starts
    // as on a fresh context.
    virtual void forget(search_context*) const {}
    // A new game: what the engine learnt on s is forgotten in place (no
    // memory is given back or asked for).
    virtual void new_game(search_context*) const {}
    // With Hash 0 the engine searches with a table of its own (the stand-in
    // table) rather than none.
    virtual bool wants_a_table() const { return false; }
};

// The engines, one per search_kind; each engine's folder defines its own.
const search_engine& classic_engine();
const search_engine& modern_engine();
const search_engine& engine_for(search_kind k);
inline const search_engine& engine_of(const search_context& s) { return engine_for(s.settings->search); }

// Megabytes of the stand-in table used while Hash is 0 by the modern search
// and by a search in several threads.
constexpr int MODERN_DEFAULT_HASH_MB = 16;
// The stand-in table of a search context, without entries until a search
// sizes it, and the remark last made about it: a GUI hears it once, not at
// every search, and again after Hash or Search is set.
struct table_stand_in {
    hash_table table;
    std::string remark;
    table_stand_in() = default;
    table_stand_in(const table_stand_in&) = delete;
    table_stand_in& operator=(const table_stand_in&) = delete;
    ~table_stand_in() { tt_free(&table); }
};
// The stand-in table of s, made (without entries) at the first call; null
// when there is no memory for it.
table_stand_in* stand_in_of(search_context* s);

// Before a search: with an engine that wants a table and none set (Hash 0),
// s uses its stand-in table, and out (when given) hears so in one remark; so
// does a search in several threads (`threaded`), which share what they find
// through the table. Returns the table s had, for restore_table.
hash_table* choose_table(search_context* s, go_reporter* out, bool threaded = false);
// The remark is made once: again only after remark_stand_in_table_again,
// which the Hash and Search options call on the engine's context when they
// are set.
void remark_stand_in_table_again(search_context* s);
inline void restore_table(search_context* s, hash_table* t) { s->table = t; }

// Every engine's begin_search: a search begins on s, whichever engine runs
// it, so that a table an engine keeps on s is cleared alike by every search.
void engines_begin_search(search_context* s, const search_setup& setup);
// Forgets what every engine learnt on s (search_engine::forget).
void forget_learning(search_context* s);
// A new game: the stand-in table of s (when given) is emptied, and what
// every engine learnt on s and on the helper threads is forgotten in place,
// so that the game's first search runs as on a fresh engine.
void search_new_game(search_context* s = nullptr);
