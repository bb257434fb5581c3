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

// Counts the legal moves of side Us while it is in check. Against two
// checkers only the king can move. Against one, every other move must capture
// the checker or step between it and the king, and a pinned piece can do
// neither; en-passant captures go through the legality test.
template <int Us>
inline int count_evasions(position* pos, uint64_t checkers) {
    constexpr bool W = Us == WHITE;
    constexpr int U = W ? 1 : 0;
    const uint64_t own = pos->occ[U], them = pos->occ[1 - U], all = own | them;
    const int k = bb::index_of(W ? pos->w_king : pos->b_king);
    const uint64_t e_pawns = pos->bb[-Us + 7], e_knights = pos->bb[-2 * Us + 7];
    const uint64_t e_rq = pos->bb[-4 * Us + 7] | pos->bb[-5 * Us + 7];
    const uint64_t e_bq = pos->bb[-3 * Us + 7] | pos->bb[-5 * Us + 7];
    const uint64_t e_king = pos->bb[-6 * Us + 7];

    int n = 0;
    const uint64_t without_king = all ^ (1ULL << k);
    for_each_bit(bb::king_attacks[k] & ~own, [&](int t) {
        const uint64_t a = (bb::knight_attacks[t] & e_knights) | (bb::pawn_attacks[U][t] & e_pawns) |
                           (bb::king_attacks[t] & e_king) | (bb::rook_attacks(t, without_king) & e_rq) |
                           (bb::bishop_attacks(t, without_king) & e_bq);
        n += a == 0;
    });
    if (checkers & (checkers - 1)) return n;

    const int c = std::countr_zero(checkers);
    const uint64_t target = bb::between[k][c] | checkers;

    uint64_t pinned = 0;
    const uint64_t snipers = (bb::rook_attacks(k, them) & e_rq) | (bb::bishop_attacks(k, them) & e_bq);
    for_each_bit(snipers, [&](int s) {
        const uint64_t blockers = bb::between[k][s] & all;
        if ((blockers & (blockers - 1)) == 0) pinned |= blockers & own;
    });

    const uint64_t free_pieces = ~pinned;
    for_each_bit(pos->bb[2 * Us + 7] & free_pieces, [&](int i) { n += std::popcount(bb::knight_attacks[i] & target); });
    const uint64_t queens = pos->bb[5 * Us + 7];
    for_each_bit((pos->bb[3 * Us + 7] | queens) & free_pieces,
                 [&](int i) { n += std::popcount(bb::bishop_attacks(i, all) & target); });
    for_each_bit((pos->bb[4 * Us + 7] | queens) & free_pieces,
                 [&](int i) { n += std::popcount(bb::rook_attacks(i, all) & target); });

    const uint64_t empty = ~all;
    const uint64_t pawns = pos->bb[Us + 7] & free_pieces;
    const uint64_t hit = checkers & them;
    if constexpr (W) {
        const uint64_t normal = pawns & ~(bb::rank_mask(7) | bb::rank_mask(8));
        const uint64_t promo = pawns & bb::rank_mask(7);
        const uint64_t single = (normal << 8) & empty;
        const uint64_t dbl = (((single & (bb::rank_mask(2) | bb::rank_mask(3))) << 8) & empty);
        n += std::popcount(single & target) + std::popcount(dbl & target);
        n += std::popcount(((normal & ~bb::FILE_H) << 9) & hit) + std::popcount(((normal & ~bb::FILE_A) << 7) & hit);
        n += 4 * (std::popcount((promo << 8) & empty & target) + std::popcount(((promo & ~bb::FILE_H) << 9) & hit) +
                  std::popcount(((promo & ~bb::FILE_A) << 7) & hit));
    } else {
        const uint64_t normal = pawns & ~(bb::rank_mask(1) | bb::rank_mask(2));
        const uint64_t promo = pawns & bb::rank_mask(2);
        const uint64_t single = (normal >> 8) & empty;
        const uint64_t dbl = (((single & (bb::rank_mask(7) | bb::rank_mask(6))) >> 8) & empty);
        n += std::popcount(single & target) + std::popcount(dbl & target);
        n += std::popcount(((normal & ~bb::FILE_A) >> 9) & hit) + std::popcount(((normal & ~bb::FILE_H) >> 7) & hit);
        n += 4 * (std::popcount((promo >> 8) & empty & target) + std::popcount(((promo & ~bb::FILE_A) >> 9) & hit) +
                  std::popcount(((promo & ~bb::FILE_H) >> 7) & hit));
    }

    // en passant, pinned pawns included, through the legality test
    const int ep = pos->ep_field;
    if (ep != 0 && pos->board[ep] == 0 && (W ? ep <= 48 : ep > 70)) {
        for (const int s : {ep - (W ? -9 : 9), ep - (W ? -11 : 11)}) {
            const bool normal_rank = W ? s >= 41 : s <= 78;
            if (pos->board[s] == Us && normal_rank && !t_mv_B<Us>(pos, s, ep)) ++n;
        }
    }
    return n;
}

// Counts the legal moves of side Us with square-set arithmetic. It applies
// the generator's rules exactly: castling through the generator's own code,
// king steps onto squares no enemy piece attacks once the king has left its
// square, pinned pieces only along their pin line, and every en-passant
// capture and every pinned pawn through the legality tests. A side in check
// is counted by count_evasions.
template <int Us>
inline int count_moves(position* pos) {
    constexpr bool W = Us == WHITE;
    constexpr int U = W ? 1 : 0;
    const uint64_t own = pos->occ[U], them = pos->occ[1 - U], all = own | them;
    const int king_sq = W ? pos->w_king : pos->b_king;
    const int k = bb::index_of(king_sq);

    const uint64_t e_pawns = pos->bb[-Us + 7], e_knights = pos->bb[-2 * Us + 7];
    const uint64_t e_rq = pos->bb[-4 * Us + 7] | pos->bb[-5 * Us + 7];
    const uint64_t e_bq = pos->bb[-3 * Us + 7] | pos->bb[-5 * Us + 7];
    const uint64_t e_king = pos->bb[-6 * Us + 7];
    auto attacked = [&](int i, uint64_t occ) {
        return ((bb::knight_attacks[i] & e_knights) | (bb::pawn_attacks[U][i] & e_pawns) |
                (bb::king_attacks[i] & e_king) | (bb::rook_attacks(i, occ) & e_rq) |
                (bb::bishop_attacks(i, occ) & e_bq)) != 0;
    };

    const uint64_t checkers = (bb::knight_attacks[k] & e_knights) | (bb::pawn_attacks[U][k] & e_pawns) |
                              (bb::rook_attacks(k, all) & e_rq) | (bb::bishop_attacks(k, all) & e_bq);
    if (checkers) return count_evasions<Us>(pos, checkers);

    // king steps, judged with the king lifted so that it cannot shield a ray
    const uint64_t without_king = all ^ (1ULL << k);
    int n = 0;
    for_each_bit(bb::king_attacks[k] & ~own, [&](int t) { n += !attacked(t, without_king); });

    gen::count_sink out;
    gen::castling<Us>(pos, out);
    n += out.n;

    // own pieces that alone stand between the king and an enemy slider
    uint64_t pinned = 0;
    const uint64_t snipers = (bb::rook_attacks(k, them) & e_rq) | (bb::bishop_attacks(k, them) & e_bq);
    for_each_bit(snipers, [&](int s) {
        const uint64_t blockers = bb::between[k][s] & all;
        if ((blockers & (blockers - 1)) == 0) pinned |= blockers & own;
    });

    const uint64_t not_own = ~own;
    for_each_bit(pos->bb[2 * Us + 7] & ~pinned, [&](int i) { n += std::popcount(bb::knight_attacks[i] & not_own); });
    const uint64_t queens = pos->bb[5 * Us + 7];
    const uint64_t diagonal = pos->bb[3 * Us + 7] | queens, straight = pos->bb[4 * Us + 7] | queens;
    for_each_bit(diagonal & ~pinned, [&](int i) { n += std::popcount(bb::bishop_attacks(i, all) & not_own); });
    for_each_bit(straight & ~pinned, [&](int i) { n += std::popcount(bb::rook_attacks(i, all) & not_own); });
    for_each_bit(diagonal & pinned,
                 [&](int i) { n += std::popcount(bb::bishop_attacks(i, all) & not_own & bb::line[k][i]); });
    for_each_bit(straight & pinned,
                 [&](int i) { n += std::popcount(bb::rook_attacks(i, all) & not_own & bb::line[k][i]); });

    // pawns: White pawns below the seventh rank (Black above the second) step
    // and capture; a pawn on the first two ranks of its side may double-step
    const uint64_t pawns = pos->bb[Us + 7];
    const uint64_t empty = ~all;
    const uint64_t free_pawns = pawns & ~pinned;
    if constexpr (W) {
        const uint64_t normal = free_pawns & ~(bb::rank_mask(7) | bb::rank_mask(8));
        const uint64_t promo = free_pawns & bb::rank_mask(7);
        const uint64_t single = (normal << 8) & empty;
        const uint64_t dbl = (((normal & (bb::rank_mask(1) | bb::rank_mask(2))) << 8 & empty) << 8) & empty;
        n += std::popcount(single) + std::popcount(dbl);
        n += std::popcount(((normal & ~bb::FILE_H) << 9) & them) + std::popcount(((normal & ~bb::FILE_A) << 7) & them);
        n += 4 * (std::popcount((promo << 8) & empty) + std::popcount(((promo & ~bb::FILE_H) << 9) & them) +
                  std::popcount(((promo & ~bb::FILE_A) << 7) & them));
    } else {
        const uint64_t normal = free_pawns & ~(bb::rank_mask(1) | bb::rank_mask(2));
        const uint64_t promo = free_pawns & bb::rank_mask(2);
        const uint64_t single = (normal >> 8) & empty;
        const uint64_t dbl = (((normal & (bb::rank_mask(7) | bb::rank_mask(8))) >> 8 & empty) >> 8) & empty;
        n += std::popcount(single) + std::popcount(dbl);
        n += std::popcount(((normal & ~bb::FILE_A) >> 9) & them) + std::popcount(((normal & ~bb::FILE_H) >> 7) & them);
        n += 4 * (std::popcount((promo >> 8) & empty) + std::popcount(((promo & ~bb::FILE_A) >> 9) & them) +
                  std::popcount(((promo & ~bb::FILE_H) >> 7) & them));
    }

    // en passant by the free pawns, each through the legality test
    const int ep = pos->ep_field;
    if (ep != 0 && pos->board[ep] == 0 && (W ? ep <= 48 : ep > 70)) {
        for (const int s : {ep - (W ? -9 : 9), ep - (W ? -11 : 11)}) {
            const bool normal_rank = W ? s >= 41 : s <= 78;
            if (pos->board[s] == Us && normal_rank && !(pinned & bb::bit_of(s)) && !t_mv_B<Us>(pos, s, ep)) ++n;
        }
    }

    // pinned pawns through the generator's tested pawn moves
    out.n = 0;
    for_each_bit(pawns & pinned, [&](int i) { gen::pawn_moves<Us>(pos, out, bb::square_of(i), true); });
    return n + out.n;
}

}  // namespace

int count_legal_moves(position* pos) {
    return pos->color == WHITE ? count_moves<WHITE>(pos) : count_moves<BLACK>(pos);
}
