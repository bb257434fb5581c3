// Prints leaf nodes per second of perft on fixed positions.
#include <chrono>
#include <cstdlib>
#include <cstdio>

#include "board/attack.h"
#include "board/hash.h"
#include "board/perft.h"
#include "eval/tables.h"
#include "position/fen.h"

namespace {

struct bench_case {
    const char* name;
    const char* fen;
    int depth;
};

const bench_case cases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
    {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5},
};

}  // namespace

int main(int argc, char** argv) {
    init_d_table();
    init_hash();
    set_default_values();
    const int extra = argc > 1 ? std::atoi(argv[1]) : 0;  // optional change of every depth
    unsigned long long total_leaves = 0;
    double total_seconds = 0;
    for (const bench_case& c : cases) {
        static position p;
        init(&p);
        fenread(&p, c.fen);
        const int depth = c.depth + extra < 1 ? 1 : c.depth + extra;
        const auto t0 = std::chrono::steady_clock::now();
        const unsigned long long leaves = perft_leaves(&p, depth);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total_leaves += leaves;
        total_seconds += s;
        std::printf("%-11s depth %d  %12llu leaves  %7.3f s  %7.1f M leaves/s\n", c.name, depth, leaves, s,
                    static_cast<double>(leaves) / s / 1e6);
    }
    std::printf("%-11s          %12llu leaves  %7.3f s  %7.1f M leaves/s\n", "total", total_leaves, total_seconds,
                static_cast<double>(total_leaves) / total_seconds / 1e6);
    return 0;
}
