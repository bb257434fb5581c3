#include "search/search.h"

#include <cassert>

#include "board/attack.h"
#include "board/bitboard.h"
#include "board/captures.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "search/sort.h"
#include "search/state.h"

namespace {

// Makes move m the head of the line at ply p, followed by the child's line.
// The child at ply MAX_PLY (a quiescence node that only returned its static
// value) keeps no line of its own.
inline void update_pv(int p, const move_entry& m) {
    const int child_end = p + 1 < MAX_PLY ? pv_length[p + 1] : p + 1;
    pv[p][p] = m;
    for (int j = p + 1; j < child_end; ++j) pv[p][j] = pv[p + 1][j];
    pv_length[p] = child_end;
}

// The king of colour Us is attacked: the same answer as the attack tests on
// the board, read from the square sets kept beside it, which costs a few
// table look-ups instead of a walk along every ray.
template <int Us>
inline bool king_attacked(const position* p) {
    constexpr int Them = -Us;
    const int k = bb::index_of(Us == WHITE ? p->w_king : p->b_king);
    const uint64_t* s = p->bb + 7;
    if ((bb::knight_attacks[k] & s[KNIGHT * Them]) | (bb::king_attacks[k] & s[KING * Them]) |
        (bb::pawn_attacks[Us == WHITE ? 1 : 0][k] & s[PAWN * Them]))
        return true;
    const uint64_t occ = p->occ[0] | p->occ[1];
    const uint64_t queens = s[QUEEN * Them];
    return (bb::rook_attacks(k, occ) & (s[ROOK * Them] | queens)) != 0 ||
           (bb::bishop_attacks(k, occ) & (s[BISHOP * Them] | queens)) != 0;
}

// 1 when the side to move is in check.
inline int side_in_check(const position* p) {
    const bool r = p->color == WHITE ? king_attacked<WHITE>(p) : king_attacked<BLACK>(p);
    assert(r == (imschach(p) != 0));
    return r ? 1 : 0;
}

// True when the move just made by the side not to move left its own king
// attacked. Only a piece on a line through its king, or an en-passant capture
// (which also lifts the captured pawn), can do that when the mover was not in
// check; every other move skips the test.
inline bool exposes_own_king(const position* pos, const move_entry& m) {
    if (pos->color == BLACK) {
        const int k = pos->w_king;
        return (m.type == MV_EP || direction[m.from][k] != 0) && king_attacked<WHITE>(pos);
    }
    const int k = pos->b_king;
    return (m.type == MV_EP || direction[m.from][k] != 0) && king_attacked<BLACK>(pos);
}

}  // namespace

int qsearch(position* pos, int alpha, int beta, int depth, int pv_flag) {
    const int p = ply;
    --checknodes_qs;
    ++inc_qnodes;
    if (p < MAX_PLY) pv_length[p] = p;
    // no line from here can do better than alpha
    if (alpha > MATE - 1 - p) return alpha;
    if (check_draw(pos)) return 0;
    if (checknodes_qs < 0) {
        if (poll_says_stop(10)) {
            exit_search = 1;
            return alpha;
        }
        checknodes_qs = 1024;
    }
    sel_depth = p + search_depth;

    const int stand = evalnega(pos);
    // hopeless even with a gain of 700, in check or not
    if (alpha > stand + 700) return stand;
    const int in_check = side_in_check(pos);
    if (!in_check && stand >= beta) return stand;
    if (depth <= 0 || p >= MAX_PLY) return stand;

    move_entry* list = list_qs[p];
    const int n = in_check ? makemovelist(pos, list) : makepseudocaptures(pos, list);
    if (stand > alpha) alpha = stand;
    if (n == 0) return in_check ? p - MATE : alpha;
    if (n > 3) {
        rate_moves_qs(pos, list, n, p);
        shellsort(list, n);
    }
    for (int i = n - 1; i >= 0; --i) {
        const move_entry m = list[i];
        domove(m, pos);
        // captures come unchecked from their generator
        if (!in_check && exposes_own_king(pos, m)) {
            undomove(pos);
            continue;
        }
        ++inc_totalmoves;
        const int v = -qsearch(pos, -beta, -alpha, depth - 1, 1);
        undomove(pos);
        if (v >= beta) {
            store_killers_qs(m, p, v);
            return beta + 1;
        }
        if (v > alpha) {
            alpha = v;
            ALPHA_VAL = v;
            if (pv_flag) update_pv(p, m);
        }
    }
    return alpha;
}

int alphabeta2(position* pos, int alpha, int beta, int depth, int null_ok) {
    const int p = ply;
    --update_output;
    --checknodes;
    pv_length[p] = p;
    if (alpha > MATE - 1 - p) return alpha;
    if (checknodes < 0) {
        if (poll_says_stop(20)) {
            exit_search = 1;
            return alpha;
        }
        checknodes = 1024;
    }
    if (p != 0 && check_draw(pos)) return 0;
    sel_depth = search_depth;

    // leaves: remaining depth used up (or absurdly large), or the last row of
    // the per-ply tables reached
    if (depth <= 0 || depth > 64 || p >= MAX_PLY - 1) return QS_SEARCH == 1 ? qsearch(pos, alpha, beta, 64, 1) : evalnega(pos);

    if (update_output < 0 && exit_search == 0) {
        if (reporter != nullptr) reporter->progress();
        update_output = 262144;
    }

    // null move: let the opponent move twice; if even that fails to reach
    // beta, and a reduced search confirms it, the node is cut
    if (p > 1 && pos->null_cut[p - 2]) {
        pos->null_cut[p - 2] = 0;
    } else if (depth > 1 && null_ok == 1 && beta < pos->color * pos->material) {
        ++null_move_calls;
        pos->color = -pos->color;
        const int v = -alphabeta2(pos, -beta, -beta + 1, depth - 1 - Null_move, 1);
        pos->color = -pos->color;
        if (v >= beta) {
            const int w = alphabeta2(pos, alpha, beta, depth - 5, 0);
            if (w >= beta) {
                ++null_move_cutoffs;
                pos->null_cut[p] = 1;
                return beta;
            }
        }
        // passing loses to a mate: look one ply deeper
        if (v < -MATE_BOUND) depth += 1;
    }

    move_entry* list = list_test[p];
    const int n = makemovelist(pos, list);
    if (n == 0) return side_in_check(pos) ? p - MATE : 0;
    if (n > 1) {
        rate_moves(pos, list, n, depth);
        shellsort(list, n);
    }
    for (int i = n - 1; i >= 0; --i) {
        const move_entry m = list[i];
        bool quiet = m.type == MV_NORMAL && m.captured == 0;
        domove(m, pos);
        const int gives_check = side_in_check(pos);
        if (gives_check) quiet = false;
        ++inc_totalmoves;
        const int v = -alphabeta2(pos, -beta, -alpha, depth - 1 + gives_check, quiet ? 1 : 0);
        undomove(pos);
        if (v >= beta) {
            store_killers(m, depth, v);
            if (i == n - 1) ++beta_one;
            else ++beta_not_one;
            return beta;
        }
        if (v > alpha) {
            alpha = v;
            ALPHA_VAL = v;
            update_pv(p, m);
        }
    }
    return alpha;
}

int root(position* pos, int alpha, int beta, int depth) {
    const int p = ply;
    pv_length[p] = p;
    if (checknodes < 0) {
        if (poll_says_stop(20)) {
            exit_search = 1;
            return alpha;
        }
        checknodes = 1024;
    }
    sel_depth = search_depth;
    if (update_output < 0 && exit_search == 0) {
        if (reporter != nullptr) reporter->progress();
        update_output = 262144;
    }

    move_entry list[MAX_MOVES];
    const int n = makemovelist(pos, list);
    if (n == 0) return side_in_check(pos) ? p - MATE : 0;
    if (n > 1) {
        rate_moves(pos, list, n, depth);
        shellsort(list, n);
    }
    // after the first checking root move no subtree may start with a null move
    int null_flag = 1;
    int number = 1;
    for (int i = n - 1; i >= 0; --i) {
        const move_entry m = list[i];
        current_move_show = m;
        currmove_number = number;
        legal_moves = n;
        domove(m, pos);
        if (side_in_check(pos)) null_flag = 0;
        ++inc_totalmoves;
        const int v = -alphabeta2(pos, -beta, -alpha, depth - 1, null_flag);
        undomove(pos);
        if (v >= beta) {
            store_killers(m, depth, v);
            if (i == n - 1) ++beta_one;
            else ++beta_not_one;
        }
        if (v > alpha) {
            ALPHA_VAL = v;
            update_pv(p, m);
            alpha = v;
        }
        ++number;
    }
    return alpha;
}
