/*
 * Builds the lookup tables that turn sliding, stepping and pawn attacks into array reads, and
 * rebuilds a position's square sets from its mailbox board. At start-up init_bitboards walks rays
 * over the border-marked board and stores the results under multiplicative hashes, one per square
 * and slider kind. The empty-board rays are then read back through those hashes, so the hashes
 * have to be finished first. The remaining tables come from plain walks. set_bitboards needs none
 * of the hashed tables, since it uses only the constant square-to-bit map.
 */
#include "board/bitboard.h"

#include <cstring>

namespace bb {

magic_entry rook_magic[64];
magic_entry bishop_magic[64];
uint64_t knight_attacks[64];
uint64_t king_attacks[64];
uint64_t pawn_attacks[2][64];
uint64_t between[64][64];
uint64_t line[64][64];
uint64_t rook_rays[64];
uint64_t bishop_rays[64];

namespace {

// Packed attack tables of all squares: every rook or bishop mask of n bits
// takes 2^n entries.
uint64_t rook_table[102400];
// The size is the sum of 2^n over the 64 bishop masks: 4 squares with 6 bits, 44 with 5, 12 with 7
// and 4 with 9 give 256 + 1408 + 1536 + 2048 = 5248.
uint64_t bishop_table[5248];

// Multipliers found once by the search below (with its fixed seed) and kept
// here so that start-up needs no search; each is still verified when used.
constexpr uint64_t known_rook_magics[64] = {
    0x1080004008801020ULL, 0x0840092002c03000ULL, 0x1900200010400900ULL, 0x0880100008000480ULL,
    0x4200100420080200ULL, 0x8100020100080400ULL, 0x0200040110886200ULL, 0x0200008040220411ULL,
    0x0404800084400220ULL, 0x0000401000402000ULL, 0x0086001081220440ULL, 0x0408800800100280ULL,
    0x000a001201040820ULL, 0x8848800200840080ULL, 0x4001000100040200ULL, 0x0442000102105084ULL,
    0x9080010020804100ULL, 0x0040404000201009ULL, 0x0000808010002009ULL, 0x2200090021d00100ULL,
    0x0008008008040080ULL, 0x0004004002010040ULL, 0x0011040008015042ULL, 0x00000a0001768104ULL,
    0x0000800080204009ULL, 0x2010004140002001ULL, 0x9800200280100080ULL, 0x1000100080080080ULL,
    0x0442000a00049020ULL, 0x2100040080020080ULL, 0x0800120400900148ULL, 0x0010040a00128541ULL,
    0x2800804000800030ULL, 0x1010002000400041ULL, 0x4000200011004100ULL, 0x0610008410800800ULL,
    0x0400802402800800ULL, 0xc100020080800400ULL, 0x0002000802000401ULL, 0x0182085882000401ULL,
    0x0220204000808000ULL, 0x2860100040024022ULL, 0x0001002004110040ULL, 0x99101042000a0020ULL,
    0x0004080004008080ULL, 0x0010040002008080ULL, 0x2012004881020004ULL, 0x8300842444820011ULL,
    0x0088403882010200ULL, 0x0820400080210100ULL, 0x0110910040a00300ULL, 0x0801100280080480ULL,
    0x0242009008200600ULL, 0x1002000489500200ULL, 0x0040800200010080ULL, 0x0091800041000080ULL,
    0x0000209300488001ULL, 0x04c1002414824001ULL, 0x020020000b001041ULL, 0x7000100004200901ULL,
    0x8002002004100802ULL, 0x30010002084c0007ULL, 0x0888221800813004ULL, 0x4000002840840112ULL,
};
// Entry i belongs to bit index i (a1 first), so the order matters. A multiplier also fits only the
// mask it was found for: a change to relevant_mask sends squares back to the random search.
constexpr uint64_t known_bishop_magics[64] = {
    0xa010041108003100ULL, 0x006082020a002900ULL, 0x6810010619200000ULL, 0x08281a0520000408ULL,
    0x0001104001000400ULL, 0x0018901008048400ULL, 0x00040a0210245280ULL, 0x000200210808a402ULL,
    0x9140048410821200ULL, 0x0800091010820041ULL, 0x20504804832202c0ULL, 0x0100091401081000ULL,
    0x8021011140000012ULL, 0x0810020804450400ULL, 0x208b0542109008a2ULL, 0x0080084a08040204ULL,
    0x0040e2a80811244cULL, 0x2505022008008108ULL, 0x0430220100420040ULL, 0x010a040420220040ULL,
    0x1105000290400000ULL, 0x0093001200822120ULL, 0x4000a62048043004ULL, 0x280120048a015004ULL,
    0x006090002a020814ULL, 0x44042000240800d0ULL, 0x01102800040a4400ULL, 0x1004080080220040ULL,
    0x0001001011004024ULL, 0x0010044000805040ULL, 0x0914041200820100ULL, 0x0004821012821480ULL,
    0x0024040500c05021ULL, 0x0088611002080200ULL, 0x0116080a00040020ULL, 0x4000020080080080ULL,
    0x2450450140840040ULL, 0x0000880201484100ULL, 0x0222020404020092ULL, 0x8081110600002e00ULL,
    0x2842101105000801ULL, 0x1100809008001025ULL, 0x00020202221c0400ULL, 0x0422014022009020ULL,
    0x0210046102100c00ULL, 0xc004008082029102ULL, 0x00aa461801101200ULL, 0x0404080080201108ULL,
    0x020542108c205002ULL, 0x0410544804100100ULL, 0x0040910841100000ULL, 0x0400200042021100ULL,
    0x00004204850400c0ULL, 0x0200100410a42102ULL, 0x1040020801210102ULL, 0x0805040410420000ULL,
    0x2884804130100200ULL, 0x800c262201242000ULL, 0x1058000194108800ULL, 0x0014221054420204ULL,
    0x0104000012a02200ULL, 0x0200881003300100ULL, 0x0140400202840100ULL, 0x0402020801010201ULL,
};

constexpr int rook_dirs[4] = {1, -1, 10, -10};
constexpr int bishop_dirs[4] = {9, -9, 11, -11};

// Attacks of a slider on mailbox square sq along dirs, with the given blockers.
uint64_t slow_attacks(int sq, const int (&dirs)[4], uint64_t occ) {
    // The blocker's own square is included whatever its colour, so users of the tables must remove
    // their own pieces themselves.
    uint64_t a = 0;
    for (const int d : dirs)
        for (int t = sq + d; board[t] != BORDER; t += d) {
            a |= bit_of(t);
            if (occ & bit_of(t)) break;
        }
    return a;
}

// Squares whose occupancy matters: each ray without its last square.
uint64_t relevant_mask(int sq, const int (&dirs)[4]) {
    // A piece on a ray's last square cannot shorten the ray, so leaving it out halves the table
    // for each such ray. A rook on a1 keeps a2 to a7 and b1 to g1: 12 bits, 4096 entries.
    uint64_t m = 0;
    for (const int d : dirs)
        for (int t = sq + d; board[t] != BORDER && board[t + d] != BORDER; t += d) m |= bit_of(t);
    return m;
}

// A fixed-seed generator, so that every run builds the same tables.
uint64_t random_state = 0x9E3779B97F4A7C15ULL;
// The state must never be zero, because the shifts and xors would then return zero for ever.
uint64_t next_random() {
    random_state ^= random_state >> 12;
    random_state ^= random_state << 25;
    random_state ^= random_state >> 27;
    return random_state * 0x2545F4914F6CDD1DULL;
}

// Finds a multiplier that maps every blocker subset of each square's mask to
// its own table entry (or to one with the same attacks).
void find_magics(magic_entry* entries, uint64_t* table, const int (&dirs)[4], const uint64_t* known) {
    // 4096 is 2^12, the subset count of the largest mask, a rook in a corner.
    static uint64_t occupancy[4096], reference[4096];
    static int epoch[4096];
    static int attempt = 0;  // shared by both calls, like epoch
    uint64_t* next = table;
    for (int i = 0; i < 64; ++i) {
        const int sq = square_of(i);
        magic_entry& e = entries[i];
        e.mask = relevant_mask(sq, dirs);
        const int bits = std::popcount(e.mask);
        // The product's top n bits become the index, so it stays below 2^n: 12 mask bits give a
        // shift of 52 and indexes 0 to 4095.
        e.shift = 64 - bits;
        e.attacks = next;
        int size = 0;
        uint64_t subset = 0;
        do {
            occupancy[size] = subset;
            reference[size] = slow_attacks(sq, dirs, subset);
            ++size;
            // Subtracting the mask steps to its next subset in rising order, and wraps to 0 after
            // the full mask. For mask 101 in binary the sequence is 000, 001, 100, 101, then 000
            // again, which ends the loop.
            subset = (subset - e.mask) & e.mask;
        } while (subset != 0);

        for (bool found = false, first = true; !found; first = false) {
            if (first) {
                e.magic = known[i];
            } else {
                // Joining three draws with "and" leaves about one bit in eight set, and sparse
                // multipliers succeed more often. The top-byte test cheaply discards candidates
                // that spread the mask too poorly before the full trial.
                do e.magic = next_random() & next_random() & next_random();
                while (std::popcount((e.mask * e.magic) >> 56) < 6);
            }
            // A new attempt number makes every slot count as empty without clearing the arrays. It
            // must keep rising across squares and across both calls, or marks left by an earlier
            // table would pass for current ones.
            ++attempt;
            found = true;
            for (int k = 0; k < size && found; ++k) {
                const uint64_t idx = (occupancy[k] * e.magic) >> e.shift;
                // Entries left by a failed attempt may stay in slots the successful one never
                // fills. They do no harm, because no blocker subset maps there.
                if (epoch[idx] < attempt) {
                    epoch[idx] = attempt;
                    next[idx] = reference[k];
                } else if (next[idx] != reference[k]) {
                    found = false;
                }
            }
        }
        // The next square's block starts right after this one, which is what packs the tables
        // without gaps.
        next += size;
    }
}

// One border test per step is enough: from playing squares 21 to 98 the longest step, 21, lands
// within 0 to 119, and a step over a side edge meets a border column.
uint64_t step_attacks(int sq, const int* steps, int n) {
    uint64_t a = 0;
    for (int k = 0; k < n; ++k)
        if (board[sq + steps[k]] != BORDER) a |= bit_of(sq + steps[k]);
    return a;
}

}  // namespace

void init_bitboards() {
    static bool done = false;
    // Later calls return at once, so init_alignment can call this without knowing whether the
    // tables exist.
    if (done) return;
    done = true;
    find_magics(rook_magic, rook_table, rook_dirs, known_rook_magics);
    find_magics(bishop_magic, bishop_table, bishop_dirs, known_bishop_magics);

    constexpr int knight_steps[8] = {19, -19, 8, -8, 12, -12, 21, -21};
    constexpr int king_steps[8] = {1, -1, 10, -10, 9, -9, 11, -11};
    // Mailbox numbers fall as ranks rise (a1 is 91, a8 is 21), so White captures by subtracting.
    constexpr int white_pawn[2] = {-9, -11};
    constexpr int black_pawn[2] = {9, 11};
    for (int i = 0; i < 64; ++i) {
        const int sq = square_of(i);
        knight_attacks[i] = step_attacks(sq, knight_steps, 8);
        king_attacks[i] = step_attacks(sq, king_steps, 8);
        pawn_attacks[1][i] = step_attacks(sq, white_pawn, 2);
        pawn_attacks[0][i] = step_attacks(sq, black_pawn, 2);
        // These two look-ups read the hashed tables, so they must stay after both find_magics
        // calls.
        rook_rays[i] = rook_attacks(i, 0);
        bishop_rays[i] = bishop_attacks(i, 0);
    }

    std::memset(between, 0, sizeof between);
    std::memset(line, 0, sizeof line);
    constexpr int all_dirs[8] = {1, -1, 10, -10, 9, -9, 11, -11};
    for (int i = 0; i < 64; ++i) {
        const int a = square_of(i);
        for (const int d : all_dirs) {
            uint64_t path = 0;
            for (int t = a + d; board[t] != BORDER; t += d) {
                const int j = index_of(t);
                // Stored before t joins the path, so both ends are left out: from a1 to a4 the set
                // is a2 and a3, and for neighbours it is empty.
                between[i][j] = path;
                // Walking both ways from a makes the line run from edge to edge, including both
                // squares, not just the part between them.
                uint64_t full = bit_of(a);
                for (int u = a + d; board[u] != BORDER; u += d) full |= bit_of(u);
                for (int u = a - d; board[u] != BORDER; u -= d) full |= bit_of(u);
                line[i][j] = full;
                path |= bit_of(t);
            }
        }
    }
}

// Everything is rebuilt from pos->board alone, so the board must be final before the call;
// whatever the sets held before is lost.
void set_bitboards(position* pos) {
    std::memset(pos->bb, 0, sizeof pos->bb);
    std::memset(pos->occ, 0, sizeof pos->occ);
    for (int sq = 21; sq <= 98; ++sq) {
        const int code = pos->board[sq];
        // The range 21 to 98 also crosses border columns such as 29 and 30. Their code, 7, would
        // otherwise select slot 14, past the White king's 13.
        if (code == 0 || code == BORDER) continue;
        // Adding 7 turns codes -6 to 6 into slots 1 to 13: a Black king goes to 1, a White pawn to
        // 8. Slot 7, the empty square, stays zero.
        pos->bb[code + 7] |= bit_of(sq);
        pos->occ[code > 0 ? 1 : 0] |= bit_of(sq);
    }
}

}  // namespace bb
