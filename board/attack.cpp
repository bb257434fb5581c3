#include "board/attack.h"

#include <cstring>

#include "board/bitboard.h"

unsigned char direction[99][99];

namespace {

// Scratch board used while the table is built.
position p_test;

bool playing(int sq) { return board[sq] == 0; }

}  // namespace

// A Black queen on q and a White king on k on the empty scratch board: does the
// queen see the king along one of the eight rays?
int attack2(int q, int k) {
    std::memcpy(p_test.board, board, sizeof p_test.board);
    p_test.board[k] = 6;
    p_test.board[q] = -5;
    for (int d : {-11, -9, 9, 11, 10, -10, 1, -1}) {
        int t = k + d;
        for (int step = 0; step < 7; ++step, t += d) {
            if (p_test.board[t] == 0) continue;
            if (p_test.board[t] == -5) return 1;
            break;
        }
    }
    return 0;
}

// Builds the alignment table from queen attacks on an empty board.
// Also builds the square-set tables of the leaf counter.
void init_d_table() {
    bb::init_bitboards();
    std::memset(direction, 0, sizeof direction);
    for (int k = 98; k >= 21; --k) {
        if (!playing(k)) continue;
        for (int q = 21; q <= 98; ++q) {
            if (!playing(q)) continue;
            direction[q][k] = attack2(q, k) ? 11 : 0;
        }
    }
}
