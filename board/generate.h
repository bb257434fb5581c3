// The body of the legal move generator. Moves are written in the generator's
// fixed order by walking the piece list and the mailbox board; the sink
// receives them (one writes a list, one only counts, for the leaf counter's
// rare cases).
//
// Legality is decided once per node where it can: the checkers, the pinned
// pieces and the squares that answer a check come from the square sets kept
// beside the board. A king step is legal when no enemy piece attacks its
// square once the king has left its own; a pinned slider keeps exactly the
// moves along its pin line; in check, a move other than the king's must
// capture the single checker or step between it and the king, and a pinned
// piece can do neither. That is what the per-move test would leave.
// En-passant captures, pinned pawns and Chess960 castling still go through the
// small legality tests.
#pragma once

#include <bit>
#include <cassert>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/testmove.h"

namespace gen {

// Writes moves into a list.
struct list_sink {
    move_entry* list;
    int n = 0;
    void add(int from, int to, int captured, int type) {
        list[n++] = move_entry{static_cast<int16_t>(from), static_cast<int16_t>(to),
                               static_cast<int16_t>(captured), 0, static_cast<int16_t>(type)};
    }
    // The four promotions of one pawn move: queen, rook, bishop, knight.
    template <int Us>
    void add_promotions(int from, int to, int captured) {
        constexpr int first = Us == WHITE ? MV_PROMO_WQ : MV_PROMO_BQ;
        for (int i = 0; i < 4; ++i) add(from, to, captured, first + i);
    }
};

// Counts moves without writing them.
struct count_sink {
    int n = 0;
    void add(int, int, int, int) { ++n; }
    template <int Us>
    void add_promotions(int, int, int) { n += 4; }
};

// Which of the legal moves a call writes: all of them, only the noisy ones
// (captures, en passant and every promotion) or only the quiet ones (the
// rest, castling included). A part comes out in the order the whole list has
// its moves, so that a caller that asks for the noisy moves and later for the
// quiet ones meets each move where the full list would have put it.
enum move_kind : int { ALL_MOVES, NOISY_MOVES, QUIET_MOVES };

// The move with these fields is noisy: it captures (castling never counts as
// taking its own rook: the generator writes it with nothing captured), takes
// en passant or promotes.
constexpr bool noisy_fields(int captured, int type) { return captured != 0 || type >= MV_EP; }

// Passes on to Sink only the moves of the kind asked for.
template <int Kind, class Sink>
struct kind_sink {
    Sink& out;
    void add(int from, int to, int captured, int type) {
        if (Kind == ALL_MOVES || noisy_fields(captured, type) == (Kind == NOISY_MOVES)) out.add(from, to, captured, type);
    }
    template <int Us>
    void add_promotions(int from, int to, int captured) {
        if constexpr (Kind != QUIET_MOVES) out.template add_promotions<Us>(from, to, captured);
    }
};

// is_target[Us == WHITE][code + 7]: the square is empty or holds an enemy piece.
// is_enemy likewise for an enemy piece only. The border (7) is neither.
inline constexpr unsigned char is_target[2][15] = {
    // Black to move: empty or White
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},
    // White to move: empty or Black
    {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
};
inline constexpr unsigned char is_enemy[2][15] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0},
    {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
};

template <int Us>
inline bool target(int code) { return is_target[Us == WHITE][code + 7]; }
template <int Us>
inline bool enemy(int code) { return is_enemy[Us == WHITE][code + 7]; }

// The enemy pieces of side Us that matter for attacks, as square sets.
template <int Us>
struct enemy_sets {
    uint64_t pawns, knights, rq, bq, king;
    explicit enemy_sets(const position* pos)
        : pawns(pos->bb[-Us + 7]),
          knights(pos->bb[-2 * Us + 7]),
          rq(pos->bb[-4 * Us + 7] | pos->bb[-5 * Us + 7]),
          bq(pos->bb[-3 * Us + 7] | pos->bb[-5 * Us + 7]),
          king(pos->bb[-6 * Us + 7]) {}
    // The enemy pieces that attack bit index i with the given occupancy.
    uint64_t attackers(int i, uint64_t occ) const {
        constexpr int U = Us == WHITE ? 1 : 0;
        return (bb::knight_attacks[i] & knights) | (bb::pawn_attacks[U][i] & pawns) | (bb::king_attacks[i] & king) |
               (bb::rook_attacks(i, occ) & rq) | (bb::bishop_attacks(i, occ) & bq);
    }
    // Whether any enemy piece attacks bit index i: the same answer as
    // attackers() != 0, but a slider's attack table is read only when a
    // slider stands on one of i's lines at all.
    bool attacks(int i, uint64_t occ) const {
        constexpr int U = Us == WHITE ? 1 : 0;
        const uint64_t near = (bb::knight_attacks[i] & knights) | (bb::pawn_attacks[U][i] & pawns) |
                              (bb::king_attacks[i] & king);
        const uint64_t rook_side = (bb::rook_rays[i] & rq) ? bb::rook_attacks(i, occ) & rq : 0;
        const uint64_t bishop_side = (bb::bishop_rays[i] & bq) ? bb::bishop_attacks(i, occ) & bq : 0;
        return (near | rook_side | bishop_side) != 0;
    }
};

// Castling, king side first, by the standard or the Chess960 rules. The two
// squares the king crosses in standard castling are judged as king steps,
// with the caller's enemy sets and the occupancy without the king.
template <int Us, class Sink>
inline void castling(position* pos, Sink& out, const enemy_sets<Us>& en, uint64_t without_king) {
    constexpr bool W = Us == WHITE;
    const int* b = pos->board;
    if ((W ? pos->w_no_castling : pos->b_no_castling) != 0) return;
    const int short_moved = W ? pos->w_short_rook_moved : pos->b_short_rook_moved;
    const int long_moved = W ? pos->w_long_rook_moved : pos->b_long_rook_moved;
    constexpr int type_short = W ? MV_CASTLE_WK : MV_CASTLE_BK;
    constexpr int type_long = W ? MV_CASTLE_WQ : MV_CASTLE_BQ;
    constexpr int rook = 4 * Us;
    const int king = W ? pos->w_king : pos->b_king;

    if (pos->chess960) {
        const int rs = pos->castle_rooks[W ? 1 : 3], rl = pos->castle_rooks[W ? 0 : 2];
        if (short_moved == 0 && b[rs] == rook && may_castle_short_960<Us>(pos)) out.add(king, rs, 0, type_short);
        if (long_moved == 0 && b[rl] == rook && may_castle_long_960<Us>(pos)) out.add(king, rl, 0, type_long);
        return;
    }
    constexpr int base = W ? 90 : 20;  // square of file 0 on the back rank
    constexpr int e = base + 5, f = base + 6, g = base + 7, h = base + 8;
    constexpr int a = base + 1, bb_ = base + 2, c = base + 3, d = base + 4;
    auto safe = [&](int sq) { return en.attackers(bb::index_of(sq), without_king) == 0; };
    // The king and rook squares are checked as well, so that a right left open
    // under the Chess960 rules can never castle a piece from elsewhere once
    // the rules are switched back.
    if (king != e || pos->castle_kings[W ? 0 : 1] != e) return;
    if (b[f] == 0 && b[g] == 0 && b[h] == rook && short_moved == 0 && pos->castle_rooks[W ? 1 : 3] == h && safe(f) && safe(g))
        out.add(e, g, 0, type_short);
    if (b[bb_] == 0 && b[c] == 0 && b[d] == 0 && b[a] == rook && long_moved == 0 && pos->castle_rooks[W ? 0 : 2] == a &&
        safe(d) && safe(c))
        out.add(e, c, 0, type_long);
}

// Moves of a pawn on square s. With `tested` every move goes through the pawn
// legality test (pinned pawns); otherwise a move is kept when its target
// square is in `allowed`, and en passant is always tested. Limited false
// says that `allowed` holds every square (no check to answer), which spares
// the test.
template <int Us, bool Limited = true, int Kind = ALL_MOVES, class Sink>
inline void pawn_moves(position* pos, Sink& out, int s, bool tested, uint64_t allowed = ~0ULL) {
    constexpr bool W = Us == WHITE;
    constexpr int fwd = W ? -10 : 10, cap1 = W ? -9 : 9, cap2 = W ? -11 : 11;
    int* b = pos->board;
    auto ok = [&](int t) {
        return tested ? !pawn_move_exposes_king<Us>(pos, s, t) : !Limited || (allowed & bb::bit_of(t)) != 0;
    };
    const bool on_promo_rank = W ? (s >= 31 && s <= 38) : (s >= 81 && s <= 88);

    if (on_promo_rank) {
        if constexpr (Kind == QUIET_MOVES) return;  // every promotion is noisy
        const int t0 = s + fwd, t1 = s + cap1, t2 = s + cap2;
        if (b[t0] == 0 && ok(t0)) out.template add_promotions<Us>(s, t0, 0);
        if (enemy<Us>(b[t1]) && ok(t1)) out.template add_promotions<Us>(s, t1, b[t1]);
        if (enemy<Us>(b[t2]) && ok(t2)) out.template add_promotions<Us>(s, t2, b[t2]);
        return;
    }
    if (W ? s < 41 : s > 78) return;

    const int ep = pos->ep_square;
    if constexpr (Kind == NOISY_MOVES) {
        // nothing to take: no enemy on either capture square and no en
        // passant square (0 when there is none)
        if ((bb::pawn_attacks[W ? 1 : 0][bb::index_of(s)] & pos->occ[W ? 0 : 1]) == 0 && ep == 0) return;
    }
    const bool ep_rank_ok = W ? ep <= 48 : ep > 70;
    const int t0 = s + fwd;
    if (Kind != NOISY_MOVES && b[t0] == 0) {
        if (ok(t0)) out.add(s, t0, 0, MV_NORMAL);
        const bool second_rank = W ? s > 80 : s <= 38;
        if (second_rank && b[t0 + fwd] == 0 && ok(t0 + fwd)) out.add(s, t0 + fwd, 0, MV_NORMAL);
    }
    if constexpr (Kind == QUIET_MOVES) return;
    for (const int t : {s + cap1, s + cap2}) {
        if (enemy<Us>(b[t])) {
            if (ok(t)) out.add(s, t, b[t], MV_NORMAL);
        } else if (t == ep && b[t] == 0 && ep_rank_ok && !pawn_move_exposes_king<Us>(pos, s, t)) {
            out.add(s, t, -Us, MV_EP);
        }
    }
}

// Knight jumps from s, in the order of knight_offsets, onto squares in `allowed` (all
// of them when not Limited).
template <int Us, bool Limited, class Sink>
inline void knight_moves(position* pos, Sink& out, int s, uint64_t allowed) {
    const int* b = pos->board;
    for (const int d : {19, -19, 8, -8, 12, -12, 21, -21}) {
        const int t = s + d;
        if (target<Us>(b[t]) && (!Limited || (allowed & bb::bit_of(t)))) out.add(s, t, b[t], MV_NORMAL);
    }
}

// Slider moves from s along the given directions, nearest squares first and
// the capture last, onto squares in `allowed`. pin_dir != 0 keeps only the
// directions along the pin line. Not Limited: every square is allowed.
template <int Us, bool Limited, int Kind = ALL_MOVES, class Sink, int N>
inline void slider_moves(position* pos, Sink& out, int s, const int (&dirs)[N], uint64_t allowed, int pin_dir) {
    const int* b = pos->board;
    for (const int d : dirs) {
        if (pin_dir != 0 && d != pin_dir && d != -pin_dir) continue;
        int t = s + d;
        while (b[t] == 0) {
            if (Kind != NOISY_MOVES && (!Limited || (allowed & bb::bit_of(t)))) out.add(s, t, 0, MV_NORMAL);
            t += d;
        }
        if (Kind != QUIET_MOVES && enemy<Us>(b[t]) && (!Limited || (allowed & bb::bit_of(t))))
            out.add(s, t, b[t], MV_NORMAL);
    }
}

inline constexpr int dirs_b[4] = {9, -9, 11, -11};
inline constexpr int dirs_r[4] = {1, -1, 10, -10};
inline constexpr int dirs_q[8] = {1, -1, 9, 10, 11, -9, -10, -11};

// The own pieces that alone stand between the king (bit index k) and an
// enemy slider.
template <int Us>
inline uint64_t pinned_pieces(const position* pos, const enemy_sets<Us>& en, int k) {
    constexpr int U = Us == WHITE ? 1 : 0;
    const uint64_t own = pos->occ[U], them = pos->occ[1 - U], all = own | them;
    uint64_t pinned = 0;
    uint64_t snipers = (bb::rook_attacks(k, them) & en.rq) | (bb::bishop_attacks(k, them) & en.bq);
    while (snipers) {
        const uint64_t blockers = bb::between[k][std::countr_zero(snipers)] & all;
        if ((blockers & (blockers - 1)) == 0) pinned |= blockers & own;
        snipers &= snipers - 1;
    }
    return pinned;
}

// The mailbox step from the king towards an aligned square.
inline int step_towards(int king, int sq) {
    const int dr = rank_of(sq) - rank_of(king), df = file_of(sq) - file_of(king);
    return -10 * ((dr > 0) - (dr < 0)) + ((df > 0) - (df < 0));
}

// The moves of the pieces other than the king, in slot order: answers to a
// check onto the squares of `allowed` when Evasion, else all of them.
// With Kind, only the moves of that kind; a piece that attacks no enemy then
// has no noisy move but a pawn's, and its squares are not walked.
template <int Us, bool Evasion, int Kind = ALL_MOVES, class Sink>
inline void piece_moves(position* pos, Sink& out, int king, uint64_t pinned, uint64_t allowed) {
    constexpr bool W = Us == WHITE;
    const int* b = pos->board;
    constexpr int first = W ? W_FIRST_SLOT : B_FIRST_SLOT, last = W ? W_LAST_SLOT : B_LAST_SLOT;
    for (int i = first; i <= last; ++i) {
        const int s = pos->piece_list[i];
        if (s == 0) continue;
        const bool is_pinned = (pinned & bb::bit_of(s)) != 0;
        const int code = b[s] * Us;
        if (code == PAWN) {
            pawn_moves<Us, Evasion, Kind>(pos, out, s, is_pinned, allowed);
            continue;
        }
        if (is_pinned && Evasion) continue;  // a pinned piece cannot answer a check
        const int pd = is_pinned ? step_towards(king, s) : 0;
        if constexpr (Kind == NOISY_MOVES) {
            constexpr int U = W ? 1 : 0;
            const uint64_t them = pos->occ[1 - U], all = pos->occ[U] | them;
            const int at = bb::index_of(s);
            uint64_t reach = 0;
            switch (code) {
                case KNIGHT: reach = bb::knight_attacks[at]; break;
                case BISHOP: reach = bb::bishop_attacks(at, all); break;
                case ROOK: reach = bb::rook_attacks(at, all); break;
                case QUEEN: reach = bb::bishop_attacks(at, all) | bb::rook_attacks(at, all); break;
                default: break;
            }
            if ((reach & them) == 0) continue;
        }
        switch (code) {
            case KNIGHT:
                if (!is_pinned) knight_moves<Us, Evasion>(pos, out, s, allowed);
                break;
            case BISHOP: slider_moves<Us, Evasion, Kind>(pos, out, s, dirs_b, allowed, pd); break;
            case ROOK: slider_moves<Us, Evasion, Kind>(pos, out, s, dirs_r, allowed, pd); break;
            case QUEEN: slider_moves<Us, Evasion, Kind>(pos, out, s, dirs_q, allowed, pd); break;
            default: break;
        }
    }
}

// All legal moves of side Us, in the generator's fixed order, or only those
// of one kind (move_kind). A caller that knows Us is not in check says so
// with maybe_in_check false, and the checkers are not looked for.
template <int Us, int Kind = ALL_MOVES, class Sink>
inline void generate(position* pos, Sink& sink, bool maybe_in_check = true) {
    kind_sink<Kind, Sink> out{sink};
    constexpr bool W = Us == WHITE;
    constexpr int U = W ? 1 : 0;
    int* b = pos->board;
    const int king = W ? pos->w_king : pos->b_king;
    const int k = bb::index_of(king);
    const uint64_t own = pos->occ[U], all = own | pos->occ[1 - U];
    const enemy_sets<Us> en(pos);
    const uint64_t checkers = maybe_in_check ? en.attackers(k, all) : 0;
    assert(maybe_in_check || en.attackers(k, all) == 0);

    const uint64_t without_king = all ^ (1ULL << k);
    if (Kind != NOISY_MOVES && checkers == 0) castling<Us>(pos, out, en, without_king);

    for (const int d : {1, -1, 10, -10, 9, -9, 11, -11}) {
        const int t = king + d;
        const int code = b[t];
        // (a step of the wrong kind is not tested at all)
        if (target<Us>(code) && (Kind == ALL_MOVES || (code != 0) == (Kind == NOISY_MOVES)) &&
            !en.attacks(bb::index_of(t), without_king))
            out.add(king, t, code, MV_NORMAL);
    }
    if (checkers & (checkers - 1)) return;  // double check: only the king moves

    const uint64_t pinned = pinned_pieces<Us>(pos, en, k);
    // in check: only the squares that answer it
    if (checkers)
        piece_moves<Us, true, Kind>(pos, out, king, pinned, bb::between[k][std::countr_zero(checkers)] | checkers);
    else
        piece_moves<Us, false, Kind>(pos, out, king, pinned, ~0ULL);
}

}  // namespace gen
