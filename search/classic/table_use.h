// How the searches use the transposition table: the probe, the store, and
// the bookkeeping that keeps results which depend on the path to a node out
// of the table.
//
// A draw by repetition or by the fifty-move rule depends on the moves that led
// to a position, which its key does not hold. When the search finds such a
// draw, it notes the lowest undo-stack index the draw looked at: the earlier
// occurrence of the repeated position, or the move where the fifty-move count
// began. Every node hands its parent, in the draw_floor of the Classic state,
// the lowest such index among the draws its returned value rests on: for a
// cutoff those under the move that cut (and the null-move searches),
// otherwise those under every move. A node whose value rests on a draw that looked back beyond the node
// itself (an index below its own) would have another value when reached by
// another path; its score is not stored, only its move, at a depth that
// never settles a node. A draw inside the node's own subtree that goes no
// further back than the node is the same on every path and does not count.
#pragma once

#include <climits>

#include "board/makemove.h"
#include "position/data.h"
#include "search/classic/classic_state.h"
#include "search/classic/draw.h"
#include "search/context.h"
#include "search/tt.h"

// Stores a node's result unless the search is stopping. A result that rests
// on a draw from before the node keeps only its move.
inline void tt_record(const search_context* s, hash_table* tt, const position* pos, int score, int bound, int depth,
                      int p, uint16_t move, int floor) {
    if (s->exit_search) return;
    const uint64_t key = tt_key(pos->hash_key, pos->color);
    if (floor < pos->stack_ply) {
        if (move != 0) tt_store(tt, key, 0, TT_LOWER, -1, move);
        return;
    }
    tt_store(tt, key, tt_score_to_table(score, p), bound, depth, move);
}

// Gives the table's move, when it is in the list, the highest rating, so that
// the sort puts it where the search begins.
inline void rate_table_move(move_entry* list, int n, uint16_t move) {
    if (move == 0) return;
    for (int i = 0; i < n; ++i)
        if (tt_same_move(list[i], move)) {
            list[i].score = INT16_MAX;
            return;
        }
}

// The table's part in one full-width node: the probe that may settle it, the
// move the table names, the draws its value rests on (the null-move searches
// and every move searched), the best move found, and the one store at each
// exit. Built with Table false, every call compiles to nothing, so that a
// search without a table pays nothing for it.
template <bool Table>
struct node_table {
    int alpha0;                // alpha on entry: no move above it, an upper bound
    int depth0;                // the depth on entry, stored without the mate extension
    uint16_t move = 0;         // the table's move, 0 for none
    uint16_t best = 0;         // the move that last raised alpha
    int floor_null = INT_MAX;  // draws the null-move searches rest on
    int floor_all = INT_MAX;   // draws under every move searched

    node_table(int alpha, int depth) : alpha0(alpha), depth0(depth) {}

    // True when the table's entry settles the node at ply p, with *v its
    // value; otherwise the entry's move is kept in `move`.
    bool settles(search_context* s, classic_state& c, position* pos, int alpha, int beta, int p, int* v) {
        if constexpr (Table) {
            tt_entry found;
            if (const tt_entry* e = tt_probe(s->table, tt_key(pos->hash_key, pos->color), &found)) {
                ++s->hash_hits;
                move = e->move;
                if (tt_settles(*e, alpha, beta, depth0, p, v)) {
                    // as a searched node would, it reads the null-move flag
                    if (p > 1) c.null_cut[p - 2] = 0;
                    return true;
                }
            }
        }
        return false;
    }
    // A child search (a move or a null move) begins: it reports its own draws.
    void child_begins(classic_state& c) const {
        if constexpr (Table) c.draw_floor = INT_MAX;
    }
    // A null-move search (the pass or its confirmation) ended.
    void null_searched(const classic_state& c) {
        if constexpr (Table)
            if (c.draw_floor < floor_null) floor_null = c.draw_floor;
    }
    // A move's search ended.
    void move_searched(const classic_state& c) {
        if constexpr (Table)
            if (c.draw_floor < floor_all) floor_all = c.draw_floor;
    }
    // Move m raised alpha.
    void raised(const move_entry& m) {
        if constexpr (Table) best = tt_pack_move(m);
    }
    // The null move cut the node at ply p with value beta.
    void null_cut(const search_context* s, classic_state& c, const position* pos, int beta, int p) const {
        if constexpr (Table) {
            tt_record(s, s->table, pos, beta, TT_LOWER, depth0, p, 0, floor_null);
            c.draw_floor = floor_null;
        }
    }
    // Move m cut the node: the cut rests on this move alone (and the
    // null-move searches).
    void cut(const search_context* s, classic_state& c, const position* pos, int beta, int p,
             const move_entry& m) const {
        if constexpr (Table) {
            const int floor = c.draw_floor < floor_null ? c.draw_floor : floor_null;
            tt_record(s, s->table, pos, beta, TT_LOWER, depth0, p, tt_pack_move(m), floor);
            c.draw_floor = floor;
        }
    }
    // Every move searched without a cut: alpha is exact when a move raised
    // it, an upper bound otherwise.
    void all_searched(const search_context* s, classic_state& c, const position* pos, int alpha, int p) const {
        if constexpr (Table) {
            const int floor = floor_all < floor_null ? floor_all : floor_null;
            if (alpha > alpha0) tt_record(s, s->table, pos, alpha, TT_EXACT, depth0, p, best, floor);
            else tt_record(s, s->table, pos, alpha0, TT_UPPER, depth0, p, 0, floor);
            c.draw_floor = floor;
        }
    }
};
