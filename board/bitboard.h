// 64-bit square sets kept beside the mailbox board, for the leaf counter:
// counting moves by set arithmetic avoids walking rays square by square.
// Bit i is the square of file i % 8 and rank i / 8 + 1 (a1 = 0, h8 = 63).
#pragma once

#include <bit>
#include <cstdint>

#include "position/data.h"

namespace bb {

// Bit index of a mailbox playing square, and the mailbox square of a bit.
// index_of reads a table: the searches and generators ask it at every node,
// and a look-up is cheaper than the division by ten.
struct square_indexes {
    signed char index[120];
    constexpr square_indexes() : index() {
        for (int sq = 0; sq < 120; ++sq) index[sq] = static_cast<signed char>((9 - sq / 10) * 8 + sq % 10 - 1);
    }
};
inline constexpr square_indexes square_index;
constexpr int index_of(int sq) { return square_index.index[sq]; }
constexpr int square_of(int i) { return sq_of(i % 8 + 1, i / 8 + 1); }

// The bit of each mailbox square, 0 for border squares.
struct square_bits {
    uint64_t bit[120];
    constexpr square_bits() : bit() {
        for (int sq = 0; sq < 120; ++sq) {
            const int file = sq % 10, row = sq / 10;
            bit[sq] = file >= 1 && file <= 8 && row >= 2 && row <= 9 ? 1ULL << index_of(sq) : 0;
        }
    }
};
inline constexpr square_bits square_bit;

// The bit of any mailbox index 0..119: the square's own bit, or no bit for a
// border square, so that a ray or step that runs onto the border adds nothing.
constexpr uint64_t bit_of(int sq) { return square_bit.bit[sq]; }

static_assert(index_of(91) == 0 && index_of(98) == 7 && index_of(21) == 56 && index_of(28) == 63);
static_assert(square_of(0) == 91 && square_of(63) == 28);
static_assert(bit_of(91) == 1 && bit_of(28) == 1ULL << 63 && bit_of(90) == 0 && bit_of(99) == 0 && bit_of(0) == 0);

constexpr uint64_t FILE_A = 0x0101010101010101ULL;
constexpr uint64_t FILE_H = FILE_A << 7;
constexpr uint64_t RANK_1 = 0xFFULL;
constexpr uint64_t rank_mask(int rank) { return RANK_1 << (8 * (rank - 1)); }

// One slider's attack table for every square, found at start-up.
struct magic_entry {
    uint64_t mask;
    uint64_t magic;
    const uint64_t* attacks;
    int shift;
};

extern magic_entry rook_magic[64];
extern magic_entry bishop_magic[64];
extern uint64_t knight_attacks[64];
extern uint64_t king_attacks[64];
// pawn_attacks[white][i]: squares a pawn of that colour on i attacks.
extern uint64_t pawn_attacks[2][64];
// Squares strictly between two squares on a line, else 0.
extern uint64_t between[64][64];
// The whole line through two aligned squares, else 0.
extern uint64_t line[64][64];
// What a rook or a bishop on i would attack on an empty board: a slider
// outside these squares cannot reach i whatever stands between.
extern uint64_t rook_rays[64];
extern uint64_t bishop_rays[64];

// Builds every table; called once at start-up.
void init_bitboards();

inline uint64_t rook_attacks(int i, uint64_t occ) {
    const magic_entry& m = rook_magic[i];
    return m.attacks[((occ & m.mask) * m.magic) >> m.shift];
}
inline uint64_t bishop_attacks(int i, uint64_t occ) {
    const magic_entry& m = bishop_magic[i];
    return m.attacks[((occ & m.mask) * m.magic) >> m.shift];
}

// Recomputes the sets of a position from its board.
void set_bitboards(position* pos);

// The set of a piece code on the position.
inline uint64_t& pieces_of(position* pos, int code) { return pos->bb[code + 7]; }
inline uint64_t pieces_of(const position* pos, int code) { return pos->bb[code + 7]; }

}  // namespace bb
