// The transposition table: what earlier searches found about a position,
// kept under the position's key so that the search meets a position it has
// seen again (by another move order, or in the next iteration) with its best
// move and, when deep enough, its score.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/movegen.h"

// What a stored score says about the position's value.
enum : uint8_t { TT_NONE = 0, TT_EXACT = 1, TT_LOWER = 2, TT_UPPER = 3 };

// One entry as the search reads it. The whole key is kept, so a position
// that only shares the index never reads another position's entry.
struct tt_entry {
    uint64_t key;
    int32_t score;   // relative to the node for mate scores (see tt_score_to_table)
    uint16_t move;   // from, to and promotion kind (tt_pack_move); 0 for none
    int8_t depth;    // remaining depth the score was searched to
    uint8_t info;    // bound in the low two bits, the search generation above
};

// How an entry is kept, 16 bytes: the score, move, depth and info packed in
// one word, and the key stored XOR that word. The threads of a search share
// the table and write it without a lock, each word read and written as an
// atomic with relaxed order (a plain load and store on the machines the
// engine runs on). A reader that meets an entry half written by another
// thread finds that the two words do not give its key back, and takes the
// entry for none. The table is cleared, with no search running, as bytes.
struct tt_slot {
    uint64_t check;  // key ^ data
    uint64_t data;
};
static_assert(sizeof(tt_slot) == 16 && std::atomic_ref<uint64_t>::required_alignment <= alignof(uint64_t));

inline uint64_t tt_pack(const tt_entry& e) {
    return static_cast<uint32_t>(e.score) | static_cast<uint64_t>(e.move) << 32 |
           static_cast<uint64_t>(static_cast<uint8_t>(e.depth)) << 48 | static_cast<uint64_t>(e.info) << 56;
}
// The entry a slot holds, with the key its words give.
inline tt_entry tt_read(const tt_slot& slot) {
    const uint64_t d = std::atomic_ref<const uint64_t>(slot.data).load(std::memory_order_relaxed);
    const uint64_t k = std::atomic_ref<const uint64_t>(slot.check).load(std::memory_order_relaxed) ^ d;
    return tt_entry{k, static_cast<int32_t>(static_cast<uint32_t>(d)), static_cast<uint16_t>(d >> 32),
                    static_cast<int8_t>(static_cast<uint8_t>(d >> 48)), static_cast<uint8_t>(d >> 56)};
}
inline void tt_write(tt_slot& slot, const tt_entry& e) {
    const uint64_t d = tt_pack(e);
    std::atomic_ref<uint64_t>(slot.check).store(e.key ^ d, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(slot.data).store(d, std::memory_order_relaxed);
}

// Four entries share one cache line; a key may live in any of them.
constexpr int TT_WAYS = 4;
struct alignas(64) tt_cluster {
    tt_slot e[TT_WAYS];
};
static_assert(sizeof(tt_cluster) == 64);

struct hash_table {
    tt_cluster* clusters = nullptr;  // null: no table, the search runs without one
    uint64_t count = 0;              // clusters
    int size_mb = 0;                 // megabytes in use
    uint8_t generation = 0;          // counts searches, so that old entries give way
};

// Largest size the option takes, in megabytes.
constexpr int TT_MAX_MB = 4096;

// Makes the table mb megabytes large (0: no table, nothing allocated) and
// empty. Returns false when the memory cannot be had; the old table is then
// kept as it was.
bool tt_resize(hash_table* t, int mb);
// Empties every entry.
void tt_clear(hash_table* t);
// Frees the table.
void tt_free(hash_table* t);
// A new search begins: entries from earlier searches become the first to be
// replaced.
inline void tt_new_search(hash_table* t) { t->generation = static_cast<uint8_t>((t->generation + 1) & 63); }

// The cluster a key belongs to.
inline tt_cluster* tt_cluster_of(const hash_table* t, uint64_t key) {
    return t->clusters + static_cast<uint64_t>((static_cast<unsigned __int128>(key) * t->count) >> 64);
}

// The entry of the key, copied into *found, or null when the table has none.
inline const tt_entry* tt_probe(const hash_table* t, uint64_t key, tt_entry* found) {
    const tt_cluster* c = tt_cluster_of(t, key);
    for (const tt_slot& slot : c->e) {
        const tt_entry e = tt_read(slot);
        if (e.key == key && (e.info & 3) != TT_NONE) {
            *found = e;
            return found;
        }
    }
    return nullptr;
}

// Stores what a search of the key's position found. An entry of the same
// key is replaced unless it came from a deeper search of this generation and
// the new one brings no exact score; otherwise the way whose entry is the
// oldest and shallowest gives way. A store without a move keeps the move the
// entry had.
void tt_store(hash_table* t, uint64_t key, int score, int bound, int depth, uint16_t move);

// Per mille of the first thousand entries that this search has filled.
int tt_hashfull(const hash_table* t);

// Mate scores are kept as distances from the node, so that the same position
// met at another ply reads back a mate at the right distance from the root.
int tt_score_to_table(int score, int at_ply);
int tt_score_from_table(int score, int at_ply);

// A move as 16 bits: from and to squares and the promotion kind.
uint16_t tt_pack_move(const move_entry& m);
// True when m is the packed move (0 matches nothing).
inline bool tt_same_move(const move_entry& m, uint16_t packed) { return packed != 0 && tt_pack_move(m) == packed; }
// The move a packed move names in pos, with its kind read off the board (a
// pawn onto the last rank promotes, one onto the en-passant square takes en
// passant, a king that jumps two files or onto its own rook castles), when
// the side to move can make it by the way its pieces move (pseudo_legal_move):
// an entry stored by another position with the same key can name any move,
// or squares off the board.
bool tt_unpack_move(position* pos, uint16_t packed, move_entry* out);

// The key a position is kept under: the position's own key, told apart by
// the side to move. A null move turns the side without touching the key, so
// without this the position after a null move would share its entry with
// the position before it.
constexpr uint64_t TT_BLACK_SALT = 0x9e3779b97f4a7c15ULL;
inline uint64_t tt_key(uint64_t hash_key, int color) { return color == 1 ? hash_key : hash_key ^ TT_BLACK_SALT; }

// Whether a stored entry settles a node searched with (alpha, beta) to the
// given remaining depth at ply p, in the node's own fail-hard terms: a cut
// returns beta, a fail low returns alpha, exactly what the search of the node
// would have returned. An exact score inside the window settles nothing, so
// that the principal variation stays whole.
inline bool tt_settles(const tt_entry& e, int alpha, int beta, int depth, int p, int* out) {
    if (e.depth < depth) return false;
    const int bound = e.info & 3;
    const int v = tt_score_from_table(e.score, p);
    if (v >= beta && (bound == TT_EXACT || bound == TT_LOWER)) {
        *out = beta;
        return true;
    }
    if (v <= alpha && (bound == TT_EXACT || bound == TT_UPPER)) {
        *out = alpha;
        return true;
    }
    return false;
}
