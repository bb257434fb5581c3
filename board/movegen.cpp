/*
 * Produces moves for the side to move and tests single moves against a position. Each public
 * function picks the colour once from pos->color and then runs code compiled for that colour. Bulk
 * generation writes into the caller's list and returns a count. A single move, given as bare
 * squares and a type, is first checked against the rules of piece movement and then for the safety
 * of its own king. Both tests read the board, the square sets and the king squares as they stand
 * before the move, so they must run before domove.
 */
#include "board/movegen.h"

#include "board/generate.h"

// Ranks are ten squares apart and files one, so 21 is two ranks and one file.
const int king_offsets[8] = {1, -1, 10, -10, 9, -9, 11, -11};
const int knight_offsets[8] = {19, -19, 8, -8, 12, -12, 21, -21};
const int rook_offsets[4] = {1, -1, 10, -10};
const int bishop_offsets[4] = {9, -9, 11, -11};
const int queen_offsets[8] = {1, -1, 9, 10, 11, -9, -10, -11};

namespace {

template <int Kind>
int generate_kind(position* pos, move_entry* list, bool in_check) {
    gen::list_sink out{list};
    if (pos->color == WHITE)
        gen::generate<WHITE, Kind>(pos, out, in_check);
    else
        gen::generate<BLACK, Kind>(pos, out, in_check);
    return out.n;
}

// Notes whether the castling generator writes one given move.
struct match_sink {
    // The captured piece passed to add is ignored, and found stays set once any move matches.
    int from, to, type;
    bool found = false;
    void add(int f, int t, int, int k) { found = found || (f == from && t == to && k == type); }
    template <int Us>
    void add_promotions(int, int, int) {}
};

// Accepts arbitrary squares and types, and writes *out only on success. The captured piece is
// worked out here from the position, because the caller does not supply it.
template <int Us>
bool pseudo_legal(position* pos, int from, int to, int type, move_entry* out) {
    constexpr bool W = Us == WHITE;
    constexpr int U = W ? 1 : 0;
    constexpr int fwd = W ? -10 : 10, cap1 = W ? -9 : 9, cap2 = W ? -11 : 11;
    // Must come before the board is indexed.
    if (from < 0 || from >= 120 || to < 0 || to >= 120) return false;
    const int* b = pos->board;
    const int piece = b[from] * Us;  // the border reads as 7 or -7, no piece of ours
    // A destination without a bit is off the board. This stops a pawn on 81 from capturing by -11
    // onto 70, so the pawn tests below need no file check.
    if (piece < PAWN || piece > KING || bb::bit_of(to) == 0) return false;
    const int target = b[to];
    int captured = target;
    const bool to_free = gen::target<Us>(target);
    const bool promo_rank = W ? (from >= 31 && from <= 38) : (from >= 81 && from <= 88);
    const int d = to - from;
    constexpr int promo_first = W ? MV_PROMO_WQ : MV_PROMO_BQ;
    bool ok = false;

    if (type >= MV_CASTLE_WK && type <= MV_CASTLE_BQ) {
        if (type != (W ? MV_CASTLE_WK : MV_CASTLE_BK) && type != (W ? MV_CASTLE_WQ : MV_CASTLE_BQ)) return false;
        if (piece != KING) return false;
        // the generator castles only out of check
        const gen::enemy_sets<Us> en(pos);
        const int k = bb::index_of(from);
        const uint64_t all = pos->occ[0] | pos->occ[1];
        if (en.attackers(k, all) != 0) return false;
        match_sink m{from, to, type};
        gen::castling<Us>(pos, m, en, all ^ (1ULL << k));
        ok = m.found;
        // In Chess960 the destination may hold the castling rook. Recording 0 keeps domove from
        // lowering that rook's piece count.
        captured = 0;
    } else if (type == MV_EP) {
        const int ep = pos->ep_square;
        // White captures only onto the far side: a black pawn going from 35 to 55 leaves 45, which
        // a white pawn on 54 reaches by -9.
        const bool ep_rank_ok = W ? ep <= 48 : ep > 70;
        ok = piece == PAWN && ep != 0 && to == ep && target == 0 && ep_rank_ok && (d == cap1 || d == cap2) &&
             !promo_rank;
        captured = -Us;
    } else if (type >= promo_first && type <= promo_first + 3) {
        ok = piece == PAWN && promo_rank &&
             ((d == fwd && target == 0) || ((d == cap1 || d == cap2) && gen::enemy<Us>(target)));
    } else if (type == MV_NORMAL && to_free) {
        switch (piece) {
            case PAWN: {
                if (promo_rank) break;  // a pawn reaching the last rank promotes
                const bool second_rank = W ? from > 80 : from <= 38;
                ok = (d == fwd && target == 0) || (d == 2 * fwd && second_rank && b[from + fwd] == 0 && target == 0) ||
                     ((d == cap1 || d == cap2) && gen::enemy<Us>(target));
                break;
            }
            case KNIGHT: ok = (bb::knight_attacks[bb::index_of(from)] & bb::bit_of(to)) != 0; break;
            case KING: ok = (bb::king_attacks[bb::index_of(from)] & bb::bit_of(to)) != 0; break;
            // Bishop, rook and queen: the queen passes both tests and so gets the union of the two
            // attack sets.
            default: {
                const uint64_t all = pos->occ[U] | pos->occ[1 - U];
                const int f = bb::index_of(from);
                uint64_t reach = 0;
                if (piece != ROOK) reach |= bb::bishop_attacks(f, all);
                if (piece != BISHOP) reach |= bb::rook_attacks(f, all);
                ok = (reach & bb::bit_of(to)) != 0;
                break;
            }
        }
    }
    if (!ok) return false;
    *out = move_entry{static_cast<int16_t>(from), static_cast<int16_t>(to), static_cast<int16_t>(captured), 0,
                      static_cast<int16_t>(type)};
    return true;
}

// Expects a move already found pseudo-legal for the side to move, and plays it on local occupancy
// sets only; pos is unchanged.
template <int Us>
bool king_safe(const position* pos, const move_entry& m) {
    constexpr int U = Us == WHITE ? 1 : 0;
    const gen::enemy_sets<Us> en(pos);
    const uint64_t all = pos->occ[U] | pos->occ[1 - U];
    const int king = Us == WHITE ? pos->w_king : pos->b_king;
    // castling was tested in full when it was found pseudo-legal
    if (m.type >= MV_CASTLE_WK && m.type <= MV_CASTLE_BQ) return true;
    const uint64_t from = bb::bit_of(m.from), to = bb::bit_of(m.to);
    // The king is taken out of the occupancy, so that a slider checking along a line also covers
    // the squares behind him.
    if (m.from == king) return !en.attacks(bb::index_of(m.to), all ^ from);
    // the occupancy after the move; a captured piece attacks no more
    uint64_t gone = to;
    // Emptying from uncovers pinned lines, while filling to lets the piece block a check.
    uint64_t occ = (all ^ from) | to;
    if (m.type == MV_EP) {
        // The captured pawn is not on the destination: for White capturing onto 45 it stands on
        // 55. Its square must be emptied too, since that can open a line to the king.
        gone = bb::bit_of(m.to + (Us == WHITE ? 10 : -10));
        occ ^= gone;
    }
    // The enemy sets still contain the captured piece, so it is masked out here.
    return (en.attackers(bb::index_of(king), occ) & ~gone) == 0;
}

}  // namespace

int generate_noisy_moves(position* pos, move_entry* list, bool in_check) {
    return generate_kind<gen::NOISY_MOVES>(pos, list, in_check);
}

int generate_quiet_moves(position* pos, move_entry* list, bool in_check) {
    return generate_kind<gen::QUIET_MOVES>(pos, list, in_check);
}

bool pseudo_legal_move(position* pos, int from, int to, int type, move_entry* out) {
    return pos->color == WHITE ? pseudo_legal<WHITE>(pos, from, to, type, out)
                               : pseudo_legal<BLACK>(pos, from, to, type, out);
}

bool leaves_king_safe(const position* pos, const move_entry& m) {
    return pos->color == WHITE ? king_safe<WHITE>(pos, m) : king_safe<BLACK>(pos, m);
}

// Works on a local entry, so *out is untouched when the move fails either test.
bool legal_move(position* pos, int from, int to, int type, move_entry* out) {
    move_entry m;
    if (!pseudo_legal_move(pos, from, to, type, &m) || !leaves_king_safe(pos, m)) return false;
    *out = m;
    return true;
}

// Passes true without testing for check; a caller that knows the answer can use the overload
// below.
int generate_legal_moves(position* pos, move_entry* list) { return generate_legal_moves(pos, list, true); }

int generate_legal_moves(position* pos, move_entry* list, bool in_check) {
    gen::list_sink out{list};
    if (pos->color == WHITE)
        gen::generate<WHITE>(pos, out, in_check);
    else
        gen::generate<BLACK>(pos, out, in_check);
    return out.n;
}
