#include "board/countmoves.h"

#include <bit>

#include "board/bitboard.h"
#include "board/generate.h"

namespace {

// Visits the squares of a set as bit indexes.
template <class F>
inline void for_each_bit(uint64_t set, F&& f) {
    while (set) {
        f(std::countr_zero(set));
        set &= set - 1;
    }
}

// Pawn steps onto squares in `push_to` and captures onto squares in
// `capture_on`, four for each promotion. White pawns below the seventh rank
// (Black above the second) step and capture; a pawn on the first two ranks of
// its side may step twice.
template <int Us>
inline int count_pawn_moves(uint64_t pawns, uint64_t empty, uint64_t push_to, uint64_t capture_on) {
    using namespace bb;
    if constexpr (Us == WHITE) {
        const uint64_t normal = pawns & ~(rank_mask(7) | rank_mask(8)), promo = pawns & rank_mask(7);
        const uint64_t single = (normal << 8) & empty;
        const uint64_t twice = ((single & (rank_mask(2) | rank_mask(3))) << 8) & empty;
        return std::popcount(single & push_to) + std::popcount(twice & push_to) +
               std::popcount(((normal & ~FILE_H) << 9) & capture_on) +
               std::popcount(((normal & ~FILE_A) << 7) & capture_on) +
               4 * (std::popcount((promo << 8) & empty & push_to) +
                    std::popcount(((promo & ~FILE_H) << 9) & capture_on) +
                    std::popcount(((promo & ~FILE_A) << 7) & capture_on));
    } else {
        const uint64_t normal = pawns & ~(rank_mask(1) | rank_mask(2)), promo = pawns & rank_mask(2);
        const uint64_t single = (normal >> 8) & empty;
        const uint64_t twice = ((single & (rank_mask(7) | rank_mask(6))) >> 8) & empty;
        return std::popcount(single & push_to) + std::popcount(twice & push_to) +
               std::popcount(((normal & ~FILE_A) >> 9) & capture_on) +
               std::popcount(((normal & ~FILE_H) >> 7) & capture_on) +
               4 * (std::popcount((promo >> 8) & empty & push_to) +
                    std::popcount(((promo & ~FILE_A) >> 9) & capture_on) +
                    std::popcount(((promo & ~FILE_H) >> 7) & capture_on));
    }
}

// Counts the legal moves of side Us with square-set arithmetic, applying the
// generator's rules exactly. King steps go onto squares no enemy piece attacks
// once the king has left its own. Against two checkers only the king moves;
// against one, every other move must capture the checker or step between it
// and the king, and a pinned piece can do neither. Out of check a pinned
// slider moves only along its pin line. Castling, pinned pawns and every
// en-passant capture go through the generator's own tests.
template <int Us>
inline int count_moves(position* pos) {
    constexpr bool W = Us == WHITE;
    constexpr int U = W ? 1 : 0;
    const uint64_t own = pos->occ[U], them = pos->occ[1 - U], all = own | them;
    const int k = bb::index_of(W ? pos->w_king : pos->b_king);
    const gen::enemy_sets<Us> en(pos);
    const uint64_t checkers = en.attackers(k, all);

    int n = 0;
    const uint64_t without_king = all ^ (1ULL << k);
    for_each_bit(bb::king_attacks[k] & ~own, [&](int t) { n += en.attacks(t, without_king) ? 0 : 1; });
    if (checkers & (checkers - 1)) return n;

    gen::count_sink out;
    if (!checkers) gen::castling<Us>(pos, out, en, without_king);

    // the squares a move other than the king's may go to
    const uint64_t target = checkers ? bb::between[k][std::countr_zero(checkers)] | checkers : ~own;
    const uint64_t pinned = gen::pinned_pieces<Us>(pos, en, k);
    const uint64_t free_pieces = ~pinned;

    for_each_bit(pos->bb[2 * Us + 7] & free_pieces, [&](int i) { n += std::popcount(bb::knight_attacks[i] & target); });
    const uint64_t queens = pos->bb[5 * Us + 7];
    const uint64_t diagonal = pos->bb[3 * Us + 7] | queens, straight = pos->bb[4 * Us + 7] | queens;
    for_each_bit(diagonal & free_pieces, [&](int i) { n += std::popcount(bb::bishop_attacks(i, all) & target); });
    for_each_bit(straight & free_pieces, [&](int i) { n += std::popcount(bb::rook_attacks(i, all) & target); });
    if (!checkers) {
        for_each_bit(diagonal & pinned,
                     [&](int i) { n += std::popcount(bb::bishop_attacks(i, all) & target & bb::line[k][i]); });
        for_each_bit(straight & pinned,
                     [&](int i) { n += std::popcount(bb::rook_attacks(i, all) & target & bb::line[k][i]); });
    }

    const uint64_t pawns = pos->bb[Us + 7];
    n += count_pawn_moves<Us>(pawns & free_pieces, ~all, checkers ? target : ~0ULL, checkers ? checkers : them);

    // En passant through the legality test: by the free pawns, and in check
    // by a pinned pawn too, whose capture can take the checking pawn along its
    // pin line. Out of check the pinned pawns' moves, en passant included, are
    // all tested below.
    const int ep = pos->ep_square;
    if (ep != 0 && pos->board[ep] == 0 && (W ? ep <= 48 : ep > 70)) {
        for (const int s : {ep - (W ? -9 : 9), ep - (W ? -11 : 11)}) {
            const bool normal_rank = W ? s >= 41 : s <= 78;
            if (pos->board[s] == Us && normal_rank && (checkers || !(pinned & bb::bit_of(s))) &&
                !pawn_move_exposes_king<Us>(pos, s, ep))
                ++n;
        }
    }
    if (!checkers)
        for_each_bit(pawns & pinned, [&](int i) { gen::pawn_moves<Us>(pos, out, bb::square_of(i), true); });
    return n + out.n;
}

}  // namespace

int count_legal_moves(position* pos) {
    return pos->color == WHITE ? count_moves<WHITE>(pos) : count_moves<BLACK>(pos);
}
