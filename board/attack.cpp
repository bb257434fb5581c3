#include "board/attack.h"

#include <cstring>

#include "board/bitboard.h"

unsigned char aligned[99][99];

namespace {

bool playing(int sq) { return board[sq] == 0; }

}  // namespace

// A Black queen on q and a White king on k on an empty board: does the
// queen see the king along one of the eight rays?
int queen_sees_king(int q, int k) {
    int b[120];
    std::memcpy(b, board, sizeof b);
    b[k] = 6;
    b[q] = -5;
    for (int d : {-11, -9, 9, 11, 10, -10, 1, -1}) {
        int t = k + d;
        for (int step = 0; step < 7; ++step, t += d) {
            if (b[t] == 0) continue;
            if (b[t] == -5) return 1;
            break;
        }
    }
    return 0;
}

// Builds the alignment table from queen attacks on an empty board.
// Also builds the square-set tables of the leaf counter.
void init_alignment() {
    bb::init_bitboards();
    std::memset(aligned, 0, sizeof aligned);
    for (int k = 98; k >= 21; --k) {
        if (!playing(k)) continue;
        for (int q = 21; q <= 98; ++q) {
            if (!playing(q)) continue;
            aligned[q][k] = queen_sees_king(q, k) ? 11 : 0;
        }
    }
}
