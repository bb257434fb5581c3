// The Classic search's own tables, kept on its search context: the killers,
// the null-move flags, the note of how far back a draw looked, its own poll
// count of the quiescence search and its statistics. A context that never
// runs a Classic search (a helper thread of the modern search) has none.
#pragma once

#include <memory>

#include "board/movegen.h"
#include "search/context.h"
#include "search/engine.h"

struct classic_state {
    // Quiet moves that caused a cutoff and moves that cut off with a mate
    // score, by remaining depth (in the quiescence search: by ply).
    move_entry killer[MAX_PLY] = {};
    move_entry killer2[MAX_PLY] = {};
    move_entry mate_killer1[MAX_PLY] = {};
    move_entry mate_killer2[MAX_PLY] = {};
    // Per ply, 1 when a null move at that ply cut off and was verified; the
    // node two plies further down reads it and clears it.
    int null_cut[MAX_PLY] = {};
    // Quiescence nodes until the next look at the clock and the input. It
    // starts at 0, so that the first quiescence node of the run polls, and
    // no search resets it.
    int qs_poll_countdown = 0;
    // The lowest undo-stack index that a draw under the last node looked back
    // to (search/classic/table_use.h); kept only while a table is in use.
    int draw_floor = 0;
    search_statistics stats;

    // Clears from and to of every entry of the four killer tables.
    void clear_killers();
    void clear_null_cuts() {
        for (int i = 0; i < MAX_PLY; ++i) null_cut[i] = 0;
    }
};

// Makes s's Classic state, on the first search of s.
[[gnu::cold]] classic_state& make_classic_state(search_context* s);

// The Classic state of s, made on first use.
inline classic_state& classic_of(search_context* s) {
    classic_state* c = s->classic.get();
    return c != nullptr ? *c : make_classic_state(s);
}

// Clears the killer tables of s.
inline void clear_killers(search_context* s) { classic_of(s).clear_killers(); }
