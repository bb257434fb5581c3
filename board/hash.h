// Zobrist keys: the random tables and the full computation of a key.
//
// A key is made of the pieces on their squares and the side to move, and of
// nothing else: neither the castling rights nor the en-passant square enter
// it. Moves keep it up to date piece by piece, so that the key a move makes
// is always the key compute_hash_key computes for the position it reaches.
#pragma once

#include <cstdint>

#include "position/data.h"

// Piece keys [colour][kind][square]: colour 0 Black, 1 White; kind = |code| - 1.
extern uint64_t hashkeys[2][6][120];
// Side-to-move key, included when White is to move.
extern uint64_t hash_side;

// One 64-bit pseudo-random number from five rand() values.
uint64_t random_u64();
// Fills the key tables; called once at start-up.
void init_hash();
// Computes the key of pos from scratch into pos->hash_key.
void compute_hash_key(position* pos);
