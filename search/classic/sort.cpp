#include "search/classic/sort.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "position/tables.h"

// clang-format off
const int value_index[21] = {
    0, 0,
    50, 40, 50, 40,   // castling: short, long, for White then Black
    350,              // en passant
    300, 50, 50, 50,  // White promotes to queen, rook, bishop, knight
    0, 0, 0, 0, 0, 0,
    300, 50, 50, 50,  // Black promotes
};
// clang-format on

namespace {

// From and to of a move as one number, for the killer tests.
inline uint32_t squares_of(const move_entry& m) {
    uint32_t v;
    std::memcpy(&v, &m, sizeof v);
    return v;
}
static_assert(offsetof(move_entry, from) == 0 && offsetof(move_entry, to) == 2);

inline int base_rating(const position* pos, const move_entry& m) {
    const int p = pos->board[m.from];
    const int v = pos->board[m.to];
    const auto& rows = pos->tables->movesort;
    return rows[p + 7][m.to] - rows[p + 7][m.from] + qm_rate[p + 6][v + 6] +
           value_index[m.type];
}

}  // namespace

// Columns: the victim, black king .. empty .. white king.
// clang-format off
const int qm_rate[13][13] = {
    {  0,   0,   0,   0,   0,   0,   0, 370, 460, 480, 530, 590,   0},  // black king
    {  0,   0,   0,   0,   0,   0,   0, 310, 350, 360, 430, 550,   0},  // black queen
    {  0,   0,   0,   0,   0,   0,   0, 320, 380, 390, 470, 560,   0},  // black rook
    {  0,   0,   0,   0,   0,   0,   0, 330, 410, 440, 500, 570,   0},  // black bishop
    {  0,   0,   0,   0,   0,   0,   0, 340, 420, 450, 510, 580,   0},  // black knight
    {  0,   0,   0,   0,   0,   0,   0, 400, 490, 520, 540, 600,   0},  // black pawn
    {  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0},  // empty
    {  0, 600, 540, 520, 490, 400,   0,   0,   0,   0,   0,   0,   0},  // white pawn
    {  0, 580, 510, 450, 420, 340,   0,   0,   0,   0,   0,   0,   0},  // white knight
    {  0, 570, 500, 440, 410, 330,   0,   0,   0,   0,   0,   0,   0},  // white bishop
    {  0, 560, 470, 390, 380, 320,   0,   0,   0,   0,   0,   0,   0},  // white rook
    {  0, 550, 430, 360, 350, 310,   0,   0,   0,   0,   0,   0,   0},  // white queen
    {  0, 590, 530, 480, 460, 370,   0,   0,   0,   0,   0,   0,   0},  // white king
};
// clang-format on

void rate_moves(const search_context* s, const position* pos, move_entry* list, int count, int k) {
    static const classic_state none;
    rate_moves(s->classic != nullptr ? *s->classic : none, pos, list, count, k);
}

void rate_moves(const classic_state& c, const position* pos, move_entry* list, int count, int k) {
    if (k < 0 || k >= MAX_PLY) {
        for (int i = 0; i < count; ++i) list[i].score = static_cast<int16_t>(base_rating(pos, list[i]));
        return;
    }
    // The killers as numbers, read once: the list is written between the
    // tests, and the compiler cannot tell that it never overlaps the tables.
    const uint32_t k1 = squares_of(c.killer[k]), k2 = squares_of(c.killer2[k]);
    const uint32_t m1 = squares_of(c.mate_killer1[k]), m2 = squares_of(c.mate_killer2[k]);
    const bool use_older = k >= 3;
    const int j = use_older ? k - 2 : k;
    const uint32_t o1 = squares_of(c.killer[j]), o2 = squares_of(c.killer2[j]);
    const uint32_t om1 = squares_of(c.mate_killer1[j]), om2 = squares_of(c.mate_killer2[j]);
    for (int i = 0; i < count; ++i) {
        move_entry& m = list[i];
        const uint32_t sq = squares_of(m);
        int16_t r = static_cast<int16_t>(base_rating(pos, m));
        if (sq == k1) r = static_cast<int16_t>(r + 90);
        else if (sq == k2) r = static_cast<int16_t>(r + 80);
        if (sq == m1) r = static_cast<int16_t>(r + 670);
        if (sq == m2) r = static_cast<int16_t>(r + 570);
        // the killers of two plies less deep, for moves not yet rated high
        if (use_older && r <= 359) {
            if (sq == o1) r = static_cast<int16_t>(r + 340);
            else if (sq == o2) r = static_cast<int16_t>(r + 345);
            else if (sq == om1) r = static_cast<int16_t>(r + 650);
            else if (sq == om2) r = static_cast<int16_t>(r + 550);
        }
        m.score = r;
    }
}

void rate_moves_qs(const position* pos, move_entry* list, int count) {
    for (int i = 0; i < count; ++i) list[i].score = static_cast<int16_t>(base_rating(pos, list[i]));
}

void shellsort(move_entry* list, int count) {
    // Each pass is an insertion sort of the moves g apart: the move at i
    // goes down past every move rated strictly higher, which moves up by g.
    // (The same order as swapping it down one step at a time.)
    for (int g = count / 2; g > 0; g /= 2)
        for (int i = g; i < count; ++i) {
            const move_entry m = list[i];
            int j = i;
            for (; j >= g && list[j - g].score > m.score; j -= g) list[j] = list[j - g];
            list[j] = m;
        }
}

void store_killers(classic_state& c, const move_entry& m, int k, int v) {
    if (k < 0 || k >= MAX_PLY) return;
    if (m.captured == 0) {
        c.killer2[k] = c.killer[k];
        c.killer[k] = m;
    }
    if (v > MATE_BOUND) {
        c.mate_killer2[k] = c.mate_killer1[k];
        c.mate_killer1[k] = m;
    }
}

void store_killers_qs(classic_state& c, const move_entry& m, int p, int v) {
    if (p < 0 || p >= MAX_PLY) return;
    if (m.captured == 0) {
        c.killer2[p] = c.killer[p];
        c.killer[p] = m;
    }
    if (v > MATE_BOUND) c.mate_killer1[p] = m;
}

void classic_state::clear_killers() {
    for (move_entry* table : {killer, killer2, mate_killer1, mate_killer2})
        for (int i = 0; i < MAX_PLY; ++i) table[i].from = table[i].to = 0;
}

classic_state& make_classic_state(search_context* s) {
    s->classic = std::make_shared<classic_state>();
    return *s->classic;
}
