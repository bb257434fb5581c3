#include "board/hash.h"

#include <cstdlib>

uint64_t hashkeys[2][6][120];
uint64_t hash_side;

// rand() is never seeded, so every run draws the same keys.
uint64_t random_u64() {
    const uint64_t r1 = static_cast<uint64_t>(std::rand());
    const uint64_t r2 = static_cast<uint64_t>(std::rand());
    const uint64_t r3 = static_cast<uint64_t>(std::rand());
    const uint64_t r4 = static_cast<uint64_t>(std::rand());
    const uint64_t r5 = static_cast<uint64_t>(std::rand());
    return r1 ^ (r2 << 15) ^ (r3 << 30) ^ (r4 << 45) ^ (r5 << 60);
}

void init_hash() {
    for (auto& colour : hashkeys)
        for (auto& kind : colour)
            for (auto& key : kind) key = random_u64();
    // the side key is the draw after the next 120, so that every key, and
    // with it the layout of the table the search fills, is fixed
    for (int skipped = 0; skipped < 120; ++skipped) random_u64();
    hash_side = random_u64();
}

// Walks the piece lists and the two kings, not the board.
void compute_hash_key(position* pos) {
    uint64_t key = 0;
    for (int s = W_FIRST_SLOT; s <= W_LAST_SLOT; ++s) {
        const int q = pos->piece_list[s];
        const int code = pos->board[q];
        if (code >= 1 && code <= 5) key ^= hashkeys[1][code - 1][q];
    }
    for (int s = B_FIRST_SLOT; s <= B_LAST_SLOT; ++s) {
        const int q = pos->piece_list[s];
        const int code = pos->board[q];
        if (code >= -5 && code <= -1) key ^= hashkeys[0][-code - 1][q];
    }
    key ^= hashkeys[1][5][pos->w_king];
    key ^= hashkeys[0][5][pos->b_king];
    if (pos->color == 1) key ^= hash_side;
    pos->hash_key = key;
}
