// Move ordering: the ratings of the full-width and quiescence searches, the
// sort, and the killer tables the searches fill.
#pragma once

#include "board/movegen.h"
#include "position/data.h"
#include "search/classic/classic_state.h"
#include "search/context.h"
#include "search/state.h"

// Bonus of a move kind (castling, en passant, promotions), indexed by type.
extern const int value_index[21];
// Capture ratings [attacker code + 6][victim code + 6]: most valuable victim
// first, then least valuable attacker.
extern const int qm_rate[13][13];

// Rates the moves of pos for the full-width search and the root with the
// killers of c; k is the remaining depth of the node. At k of MAX_PLY or more
// the killers are not consulted.
void rate_moves(const classic_state& c, const position* pos, move_entry* list, int count, int k);
// The same with the killers the searches on s left; a context that has seen
// no Classic search has none.
void rate_moves(const search_context* s, const position* pos, move_entry* list, int count, int k);
// Rates the moves for the quiescence search: the base rating only.
void rate_moves_qs(const position* pos, move_entry* list, int count);
// Sorts by score, ascending, with a fixed gap sequence: equal scores end in
// the order this exact sequence of swaps leaves.
void shellsort(move_entry* list, int count);

// The index of the one move rated above every other, or -1 when the top
// rating is shared. Such a move is where the sort would put it (last, where
// the search starts), so it can be searched before the list is sorted, and
// the sort skipped when it cuts off.
inline int unique_top(const move_entry* list, int n) {
    int top = 0;
    int best = list[0].score;  // kept at hand: reading list[top] waits for top
    bool shared = false;
    for (int i = 1; i < n; ++i) {
        const int r = list[i].score;
        if (r > best) {
            top = i;
            best = r;
            shared = false;
        } else if (r == best) {
            shared = true;
        }
    }
    return shared ? -1 : top;
}

// The order a node searches its moves in, the highest rating first, from
// index n - 1 down to 0: "top move first, sort later". Once the moves are
// rated (rated()), a move rated above every other is searched at once and
// the list is sorted only when the search goes on past it; a shared top
// rating sorts the list at once. A list never rated keeps its order.
class move_order {
   public:
    move_order(move_entry* list, int n) : list_(list), n_(n), first_(n - 1) {}
    void rated() {
        const int top = unique_top(list_, n_);
        if (top >= 0) {
            first_ = top;
            sort_later_ = true;
        } else {
            shellsort(list_, n_);
        }
    }
    // The move searched i-th from the top, i going from n - 1 down to 0.
    move_entry at(int i) {
        // the sorted list ends with the move already searched: go on below it
        if (sort_later_ && i == n_ - 2) shellsort(list_, n_);
        return list_[i == n_ - 1 ? first_ : i];
    }

   private:
    move_entry* list_;
    int n_;
    int first_;  // the move searched first
    bool sort_later_ = false;
};

// Records a cutoff of move m at remaining depth k with value v.
void store_killers(classic_state& c, const move_entry& m, int k, int v);
// Records a quiescence cutoff of move m at ply p with value v.
void store_killers_qs(classic_state& c, const move_entry& m, int p, int v);
