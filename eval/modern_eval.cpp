#include "eval/modern_eval.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "board/bitboard.h"

namespace meval {

namespace {

// Colour numbers: 0 Black, 1 White, as the occupancy sets are kept.
constexpr int side_of(int us) { return us == WHITE ? 1 : 0; }

constexpr uint64_t LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;

constexpr int chebyshev(int a, int b) {
    const int df = a % 8 - b % 8, dr = a / 8 - b / 8;
    const int f = df < 0 ? -df : df, r = dr < 0 ? -dr : dr;
    return f > r ? f : r;
}

// The rank of a bit index as colour Us counts it: 0 its back rank.
template <int Us>
constexpr int relative_rank(int i) {
    return Us == WHITE ? i / 8 : 7 - i / 8;
}

template <int Us>
constexpr uint64_t forward_one(uint64_t b) {
    return Us == WHITE ? b << 8 : b >> 8;
}

template <int Us>
constexpr uint64_t pawn_attack_set(uint64_t pawns) {
    const uint64_t not_a = ~bb::FILE_A, not_h = ~bb::FILE_H;
    return Us == WHITE ? ((pawns & not_a) << 7) | ((pawns & not_h) << 9)
                       : ((pawns & not_a) >> 9) | ((pawns & not_h) >> 7);
}

// Square sets of each square for both colours, made at compile time.
struct span_tables {
    uint64_t forward_file[2][64];  // the squares ahead on the same file
    uint64_t passed_span[2][64];   // ahead on the same and the neighbouring files
    uint64_t attack_span[2][64];   // ahead on the neighbouring files only
    uint64_t adjacent_files[8];
    uint64_t file_mask[8];
    uint64_t behind_adjacent[2][64];  // the neighbouring files, on the same rank or behind
    constexpr span_tables() : forward_file(), passed_span(), attack_span(), adjacent_files(), file_mask(),
                              behind_adjacent() {
        for (int f = 0; f < 8; ++f) file_mask[f] = bb::FILE_A << f;
        for (int f = 0; f < 8; ++f)
            adjacent_files[f] = (f > 0 ? file_mask[f - 1] : 0) | (f < 7 ? file_mask[f + 1] : 0);
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < 64; ++i) {
                const int f = i % 8, r = i / 8;
                for (int j = 0; j < 64; ++j) {
                    const int fj = j % 8, rj = j / 8;
                    const bool ahead = c == 1 ? rj > r : rj < r;
                    const bool level_or_behind = c == 1 ? rj <= r : rj >= r;
                    const int df = fj - f;
                    const uint64_t bit = 1ULL << j;
                    if (ahead && df == 0) forward_file[c][i] |= bit;
                    if (ahead && df >= -1 && df <= 1) passed_span[c][i] |= bit;
                    if (ahead && (df == -1 || df == 1)) attack_span[c][i] |= bit;
                    if (level_or_behind && (df == -1 || df == 1)) behind_adjacent[c][i] |= bit;
                }
            }
        }
    }
};
constexpr span_tables spans{};

// The index of a square in the piece-square tables of colour Us.
template <int Us>
constexpr int pst_index(int i) {
    const int f = i % 8;
    return relative_rank<Us>(i) * 4 + (f < 4 ? f : 7 - f);
}

// Adds weights times counts, keeping the middlegame and endgame sums and, for
// the tuner, each weight's count.
template <bool Trace>
struct accumulator {
    const score_pair* w;
    int* coef;
    int mg = 0;
    int eg = 0;
    void add(int index, int n) {
        mg += w[index].mg * n;
        eg += w[index].eg * n;
        if constexpr (Trace) coef[index] += n;
    }
};

// Everything the terms of both colours read.
struct board_sets {
    uint64_t pieces[2][7];  // [colour][kind 1..6]
    uint64_t own[2];
    uint64_t all;
    uint64_t pawn_attacks[2];
    uint64_t attacks[2][7];  // what each kind of each colour attacks
    uint64_t attacked[2];    // what each colour attacks at all
    int king[2];
    int king_attackers[2];   // pieces of this colour attacking the other king's zone
    int zone_hits[2][4];     // attacks on the other king's zone by knights .. queens
};

// The pawn terms of colour Us; the passed pawns go into passed.
template <int Us, bool Trace>
void pawn_terms(accumulator<Trace>& a, uint64_t ours, uint64_t theirs, uint64_t* passed) {
    constexpr int us = side_of(Us), them = 1 - us;
    for (uint64_t b = ours; b != 0; b &= b - 1) {
        const int i = std::countr_zero(b);
        const int r = relative_rank<Us>(i), f = i % 8;
        const uint64_t bit = 1ULL << i;
        const bool doubled = (spans.forward_file[us][i] & ours) != 0;
        const bool isolated = (spans.adjacent_files[f] & ours) == 0;
        const bool supported = (bb::pawn_attacks[them][i] & ours) != 0;
        const bool phalanx = ((((bit << 1) & ~bb::FILE_A) | ((bit >> 1) & ~bb::FILE_H)) & ours) != 0;
        if (doubled) a.add(DOUBLED, Us);
        if (isolated) a.add(ISOLATED, Us);
        if (supported || phalanx) a.add(CONNECTED + r, Us);
        if (!isolated && (spans.behind_adjacent[us][i] & ours) == 0) {
            const int stop = Us == WHITE ? i + 8 : i - 8;
            if (stop >= 0 && stop < 64 && (bb::pawn_attacks[us][stop] & theirs) != 0) a.add(BACKWARD, Us);
        }
        if (!doubled && (spans.passed_span[us][i] & theirs) == 0) {
            *passed |= bit;
            a.add(PASSED + r, Us);
            if (supported) a.add(PASSED_SUPPORTED + r, Us);
        }
    }
}

template <bool Trace>
void all_pawn_terms(accumulator<Trace>& a, const board_sets& s, uint64_t passed[2]) {
    passed[0] = passed[1] = 0;
    pawn_terms<WHITE>(a, s.pieces[1][PAWN], s.pieces[0][PAWN], &passed[1]);
    pawn_terms<BLACK>(a, s.pieces[0][PAWN], s.pieces[1][PAWN], &passed[0]);
}

// Material, piece squares, mobility, files, outposts and the attacks on the
// enemy king's zone of colour Us; fills the attack sets of Us.
template <int Us, bool Trace>
void piece_terms(accumulator<Trace>& a, board_sets& s) {
    constexpr int us = side_of(Us), them = 1 - us;
    const uint64_t own_pawns = s.pieces[us][PAWN], their_pawns = s.pieces[them][PAWN];
    const uint64_t area = ~s.own[us] & ~s.pawn_attacks[them];
    const uint64_t zone = bb::king_attacks[s.king[them]] | (1ULL << s.king[them]);
    const int their_king_rank = relative_rank<Us>(s.king[them]);
    const uint64_t their_seventh = bb::rank_mask(Us == WHITE ? 7 : 2);

    for (uint64_t b = own_pawns; b != 0; b &= b - 1) {
        const int i = std::countr_zero(b);
        a.add(MATERIAL, Us);
        a.add(PST_PAWN + pst_index<Us>(i), Us);
    }
    s.attacks[us][PAWN] = s.pawn_attacks[us];
    for (int kind = KNIGHT; kind <= QUEEN; ++kind) {
        uint64_t seen = 0;
        for (uint64_t b = s.pieces[us][kind]; b != 0; b &= b - 1) {
            const int i = std::countr_zero(b);
            uint64_t att = 0;
            switch (kind) {
                case KNIGHT: att = bb::knight_attacks[i]; break;
                case BISHOP: att = bb::bishop_attacks(i, s.all); break;
                case ROOK: att = bb::rook_attacks(i, s.all); break;
                default: att = bb::bishop_attacks(i, s.all) | bb::rook_attacks(i, s.all); break;
            }
            seen |= att;
            a.add(MATERIAL + kind - 1, Us);
            a.add(PST_PAWN + 32 * (kind - 1) + pst_index<Us>(i), Us);
            const int mobility = std::popcount(att & area);
            static constexpr int mob_start[4] = {MOB_KNIGHT, MOB_BISHOP, MOB_ROOK, MOB_QUEEN};
            a.add(mob_start[kind - KNIGHT] + mobility, Us);
            if (const uint64_t hits = att & zone; hits != 0) {
                ++s.king_attackers[us];
                s.zone_hits[us][kind - KNIGHT] += std::popcount(hits);
            }
            const int r = relative_rank<Us>(i);
            if (kind == KNIGHT || kind == BISHOP) {
                const bool outpost = r >= 3 && r <= 5 && (bb::pawn_attacks[them][i] & own_pawns) != 0 &&
                                     (spans.attack_span[us][i] & their_pawns) == 0;
                if (outpost) a.add(kind == KNIGHT ? KNIGHT_OUTPOST : BISHOP_OUTPOST, Us);
            } else {
                const uint64_t file = spans.file_mask[i % 8];
                const bool rook = kind == ROOK;
                if ((file & (own_pawns | their_pawns)) == 0)
                    a.add(rook ? ROOK_OPEN : QUEEN_OPEN, Us);
                else if ((file & own_pawns) == 0)
                    a.add(rook ? ROOK_HALF_OPEN : QUEEN_HALF_OPEN, Us);
                if (r == 6 && (their_king_rank == 7 || (their_pawns & their_seventh) != 0))
                    a.add(rook ? ROOK_SEVENTH : QUEEN_SEVENTH, Us);
            }
        }
        s.attacks[us][kind] = seen;
    }
    if (std::popcount(s.pieces[us][BISHOP]) >= 2) a.add(BISHOP_PAIR, Us);
    a.add(PST_KING + pst_index<Us>(s.king[us]), Us);
    s.attacks[us][KING] = bb::king_attacks[s.king[us]];
    s.attacked[us] = 0;
    for (int kind = PAWN; kind <= KING; ++kind) s.attacked[us] |= s.attacks[us][kind];
}

// Shelter, storm and open files around the king of colour Us, the attacks
// on the enemy king, the safe checks and the threats of Us.
template <int Us, bool Trace>
void king_and_threat_terms(accumulator<Trace>& a, const board_sets& s) {
    constexpr int us = side_of(Us), them = 1 - us;
    const uint64_t own_pawns = s.pieces[us][PAWN], their_pawns = s.pieces[them][PAWN];

    // our king's shelter
    const int k = s.king[us];
    const int kr = relative_rank<Us>(k);
    const int centre_file = std::clamp(k % 8, 1, 6);
    for (int f = centre_file - 1; f <= centre_file + 1; ++f) {
        const uint64_t file = spans.file_mask[f];
        const uint64_t ahead = spans.forward_file[us][f + 8 * (k / 8)];
        const uint64_t mine = ahead & own_pawns, theirs = ahead & their_pawns;
        if (mine == 0) {
            a.add(SHIELD_MISSING, Us);
        } else {
            const int nearest = Us == WHITE ? std::countr_zero(mine) : 63 - std::countl_zero(mine);
            const int d = relative_rank<Us>(nearest) - kr;
            if (d == 1) a.add(SHIELD_NEAR, Us);
            else if (d == 2) a.add(SHIELD_FAR, Us);
        }
        if (theirs != 0) {
            const int nearest = Us == WHITE ? std::countr_zero(theirs) : 63 - std::countl_zero(theirs);
            const int d = relative_rank<Us>(nearest) - kr;
            if (d <= 2) a.add(STORM_NEAR, Us);
            else if (d == 3) a.add(STORM_FAR, Us);
        }
        if ((file & (own_pawns | their_pawns)) == 0) a.add(KING_OPEN_FILE, Us);
        else if ((file & own_pawns) == 0) a.add(KING_HALF_OPEN_FILE, Us);
    }

    // our attack on their king: counted once two pieces take part
    if (s.king_attackers[us] >= 2)
        for (int p = 0; p < 4; ++p) a.add(KING_ATTACK + p, Us * s.zone_hits[us][p]);
    const int tk = s.king[them];
    const uint64_t safe = ~s.own[us] & ~s.attacked[them];
    const uint64_t bishop_checks = bb::bishop_attacks(tk, s.all), rook_checks = bb::rook_attacks(tk, s.all);
    const uint64_t checks[4] = {bb::knight_attacks[tk], bishop_checks, rook_checks, bishop_checks | rook_checks};
    for (int p = 0; p < 4; ++p)
        if ((s.attacks[us][KNIGHT + p] & checks[p] & safe) != 0) a.add(SAFE_CHECK + p, Us);

    // threats
    for (int p = 0; p < 4; ++p) {
        const int n = std::popcount(s.pieces[them][KNIGHT + p] & s.pawn_attacks[us]);
        if (n != 0) a.add(THREAT_BY_PAWN + p, Us * n);
    }
    const uint64_t by_minor = s.attacks[us][KNIGHT] | s.attacks[us][BISHOP];
    if (const int n = std::popcount(by_minor & s.pieces[them][ROOK]); n != 0) a.add(THREAT_BY_MINOR, Us * n);
    if (const int n = std::popcount(by_minor & s.pieces[them][QUEEN]); n != 0) a.add(THREAT_BY_MINOR + 1, Us * n);
    if (const int n = std::popcount(s.attacks[us][ROOK] & s.pieces[them][QUEEN]); n != 0) a.add(THREAT_BY_ROOK, Us * n);
    const uint64_t their_pieces = s.own[them] & ~their_pawns & ~s.pieces[them][KING];
    if (const int n = std::popcount(their_pieces & s.attacked[us] & ~s.attacked[them]); n != 0) a.add(HANGING, Us * n);
}

// The piece-dependent terms of colour Us's passed pawns: the path, the kings'
// distances and the pawn race against a king without pieces.
template <int Us, bool Trace>
void passed_terms(accumulator<Trace>& a, const board_sets& s, uint64_t passed, int side_to_move) {
    constexpr int us = side_of(Us), them = 1 - us;
    const bool they_have_pieces =
        (s.pieces[them][KNIGHT] | s.pieces[them][BISHOP] | s.pieces[them][ROOK] | s.pieces[them][QUEEN]) != 0;
    bool runner = false;
    for (uint64_t b = passed; b != 0; b &= b - 1) {
        const int i = std::countr_zero(b);
        const int r = relative_rank<Us>(i);
        const int front = Us == WHITE ? i + 8 : i - 8;
        const bool free_path = (spans.forward_file[us][i] & s.all) == 0;
        if (free_path) a.add(PASSED_FREE + r, Us);
        a.add(PASSED_OWN_KING + r, Us * chebyshev(s.king[us], front));
        a.add(PASSED_THEIR_KING + r, Us * chebyshev(s.king[them], front));
        if (!they_have_pieces && free_path) {
            const int promotion = Us == WHITE ? 56 + i % 8 : i % 8;
            const int moves = r == 1 ? 5 : 7 - r;
            const int reach = chebyshev(s.king[them], promotion) - (side_to_move == -Us ? 1 : 0);
            if (reach > moves) runner = true;
        }
    }
    if (runner) a.add(UNSTOPPABLE, Us);
}

// Points of the pieces besides pawns: 3 a minor piece, 5 a rook, 9 a queen.
int piece_points(const board_sets& s, int side) {
    const uint64_t* p = s.pieces[side];
    return 3 * std::popcount(p[KNIGHT] | p[BISHOP]) + 5 * std::popcount(p[ROOK]) + 9 * std::popcount(p[QUEEN]);
}

// How much of the endgame score the stronger side keeps, out of 64, where
// the material says a win is hard or impossible.
int endgame_scale(const board_sets& s, int strong) {
    if constexpr (!scale_endgames) return SCALE_MAX;
    const int weak = 1 - strong;
    const int sp = piece_points(s, strong), wp = piece_points(s, weak);
    const uint64_t* p = s.pieces[strong];
    if (p[PAWN] == 0) {
        if (sp <= 3) return 0;  // a bare minor piece, or nothing, cannot mate
        if (sp == 6 && std::popcount(p[KNIGHT]) == 2) return 4;  // two knights do not force mate
        if (sp - wp <= 2) return 8;  // rook against rook or a minor piece, queen against queen
    }
    const uint64_t sb = p[BISHOP], wb = s.pieces[weak][BISHOP];
    if (std::popcount(sb) == 1 && std::popcount(wb) == 1) {
        const bool opposite = ((sb & LIGHT_SQUARES) != 0) != ((wb & LIGHT_SQUARES) != 0);
        if (opposite) return sp == 3 && wp == 3 ? 24 : 48;
    }
    return SCALE_MAX;
}

// Helping the side with mating material drive a bare king to the edge.
template <bool Trace>
void mopup_terms(accumulator<Trace>& a, const board_sets& s) {
    for (int strong = 0; strong < 2; ++strong) {
        const int weak = 1 - strong;
        if ((s.own[weak] & ~s.pieces[weak][KING]) != 0 || piece_points(s, strong) < 5) continue;
        const int sign = strong == 1 ? WHITE : BLACK;
        const int k = s.king[weak];
        const int f = k % 8, r = k / 8;
        const int edge = std::max(3 - f, f - 4) + std::max(3 - r, r - 4);
        a.add(MOPUP_EDGE, sign * edge);
        a.add(MOPUP_CLOSE, sign * (7 - chebyshev(s.king[strong], k)));
    }
}

void read_sets(const position* pos, board_sets* s) {
    // the attack sets are filled by piece_terms; only the counters start at zero
    s->king_attackers[0] = s->king_attackers[1] = 0;
    std::memset(s->zone_hits, 0, sizeof(s->zone_hits));
    for (int kind = PAWN; kind <= KING; ++kind) {
        s->pieces[1][kind] = bb::pieces_of(pos, kind);
        s->pieces[0][kind] = bb::pieces_of(pos, -kind);
    }
    s->own[0] = pos->occ[0];
    s->own[1] = pos->occ[1];
    s->all = s->own[0] | s->own[1];
    s->king[1] = bb::index_of(pos->w_king);
    s->king[0] = bb::index_of(pos->b_king);
    s->pawn_attacks[1] = pawn_attack_set<WHITE>(s->pieces[1][PAWN]);
    s->pawn_attacks[0] = pawn_attack_set<BLACK>(s->pieces[0][PAWN]);
}

int game_phase(const board_sets& s) {
    int phase = 0;
    for (int c = 0; c < 2; ++c)
        phase += std::popcount(s.pieces[c][KNIGHT] | s.pieces[c][BISHOP]) + 2 * std::popcount(s.pieces[c][ROOK]) +
                 4 * std::popcount(s.pieces[c][QUEEN]);
    return std::min(phase, PHASE_MAX);
}

// The blend of middlegame and endgame by the phase, the endgame part scaled.
int taper(int mg, int eg, int phase, int scale_white, int scale_black) {
    const int scale = eg > 0 ? scale_white : scale_black;
    const int eg_scaled = eg * scale / SCALE_MAX;
    return (mg * phase + eg_scaled * (PHASE_MAX - phase)) / PHASE_MAX;
}

// Every term but the pawn structure, which the caller has added to a.
template <bool Trace>
int finish(accumulator<Trace>& a, board_sets& s, const uint64_t passed[2], const position* pos, eval_trace* trace) {
    piece_terms<WHITE>(a, s);
    piece_terms<BLACK>(a, s);
    king_and_threat_terms<WHITE>(a, s);
    king_and_threat_terms<BLACK>(a, s);
    passed_terms<WHITE>(a, s, passed[1], pos->color);
    passed_terms<BLACK>(a, s, passed[0], pos->color);
    mopup_terms(a, s);
    a.add(TEMPO, pos->color);
    const int phase = game_phase(s);
    if constexpr (Trace) {
        trace->phase = phase;
        trace->scale_white = endgame_scale(s, 1);
        trace->scale_black = endgame_scale(s, 0);
        trace->color = pos->color;
        return taper(a.mg, a.eg, phase, trace->scale_white, trace->scale_black) * pos->color;
    }
    // only the side ahead in the endgame terms is scaled
    const int scale = a.eg > 0 ? endgame_scale(s, 1) : a.eg < 0 ? endgame_scale(s, 0) : SCALE_MAX;
    return taper(a.mg, a.eg, phase, scale, scale) * pos->color;
}

eval_context& program_context() {
    static eval_context ctx;
    return ctx;
}

}  // namespace

void pawn_table::clear() { std::fill(entries_.get(), entries_.get() + ENTRIES, pawn_entry{}); }

eval_context& default_context() { return program_context(); }

int modern_eval(const position* pos) { return modern_eval(pos, &program_context()); }

int modern_eval(const position* pos, eval_context* ctx) {
    board_sets s;
    read_sets(pos, &s);
    accumulator<false> a{ctx->weights->w, nullptr};
    const uint64_t bp = s.pieces[0][PAWN], wp = s.pieces[1][PAWN];
    pawn_entry& e = ctx->pawns.slot(bp, wp);
    ++ctx->pawn_probes;
    // an entry of no pawns at all is computed each time: it is the free mark
    if (e.pawns[0] == bp && e.pawns[1] == wp && (bp | wp) != 0) {
        ++ctx->pawn_hits;
    } else {
        accumulator<false> pa{ctx->weights->w, nullptr};
        uint64_t passed[2];
        all_pawn_terms(pa, s, passed);
        e = pawn_entry{{bp, wp}, {passed[0], passed[1]}, pa.mg, pa.eg};
    }
    a.mg = e.mg;
    a.eg = e.eg;
    return finish(a, s, e.passed, pos, nullptr);
}

int modern_eval_trace(const position* pos, const weight_table* weights, eval_trace* trace) {
    std::memset(trace, 0, sizeof(*trace));
    board_sets s;
    read_sets(pos, &s);
    accumulator<true> a{weights->w, trace->coef};
    uint64_t passed[2];
    all_pawn_terms(a, s, passed);
    return finish(a, s, passed, pos, trace);
}

int trace_score(const eval_trace& trace, const weight_table& weights) {
    int mg = 0, eg = 0;
    for (int i = 0; i < WEIGHT_COUNT; ++i) {
        mg += weights.w[i].mg * trace.coef[i];
        eg += weights.w[i].eg * trace.coef[i];
    }
    return taper(mg, eg, trace.phase, trace.scale_white, trace.scale_black);
}

}  // namespace meval
