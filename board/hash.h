// Zobrist keys: the random tables and the full computation of a key.
#pragma once

#include <cstdint>

#include "position/data.h"

// Piece keys [colour][kind][square]: colour 0 Black, 1 White; kind = |code| - 1.
extern uint64_t hashkeys[2][6][120];
// En-passant keys by the square in ep_square.
extern uint64_t ephashkey[120];
// Side-to-move key, included when White is to move.
extern uint64_t hash_side;

// One 64-bit pseudo-random number from five rand() values.
uint64_t random_u64();
// Fills the key tables; called once at start-up.
void init_hash();
// Computes the key of pos from scratch into pos->hash_key.
void compute_hash_key(position* pos);
