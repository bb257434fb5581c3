#include "board/perft.h"

#include <cstdio>

#include "board/countmoves.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "text/output.h"

uint64_t nodes;
uint64_t upper;
uint64_t lower;
uint64_t result[256];
uint64_t result2[256];

int perft(position* pos, int depth) {
    if (depth == 0) return count_legal_moves(pos);
    move_entry list[MAX_MOVES];
    const int n = makemovelist(pos, list);
    for (int i = 0; i < n; ++i) {
        domove(list[i], pos);
        const int r = perft(pos, depth - 1);
        nodes += static_cast<uint64_t>(static_cast<int64_t>(r));
        undomove(pos);
    }
    return n;
}

int perft_total(position* pos, int depth) { return perft(pos, depth); }

int bench(position* pos, int depth) {
    const int r = perft(pos, depth);
    upper = nodes + static_cast<uint64_t>(r);
    nodes = 0;
    perft(pos, depth - 1);
    lower = static_cast<uint64_t>(r) + nodes;
    nodes = lower;
    return r;
}

namespace {

// The split shared by divide and divide2: each move's total below it is added
// to `upper`, and printed after the move's squares or stored in `result`.
int split(position* pos, int depth, bool print) {
    if (depth == 0) return count_legal_moves(pos);
    move_entry list[MAX_MOVES];
    const int n = makemovelist(pos, list);
    for (int i = 0; i < n; ++i) {
        if (print) {
            translate(list[i].from);
            translate(list[i].to);
        }
        domove(list[i], pos);
        const int r = perft(pos, depth - 1);
        nodes += static_cast<uint64_t>(static_cast<int64_t>(r));
        upper += nodes;
        if (print) std::printf(" %llu\n", static_cast<unsigned long long>(nodes));
        else result[i] = nodes;
        undomove(pos);
        nodes = 0;
    }
    return n;
}

}  // namespace

int divide(position* pos, int depth) { return split(pos, depth, true); }

int divide2(position* pos, int depth) { return split(pos, depth, false); }

int divide3(position* pos, int depth) {
    move_entry list[MAX_MOVES];
    const int n = makemovelist(pos, list);
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            domove(list[i], pos);
            const int r = perft(pos, depth - 1);
            nodes += static_cast<uint64_t>(static_cast<int64_t>(r));
            lower += nodes;
            result2[i] = nodes;
            undomove(pos);
            nodes = 0;
        }
        std::printf("\n");
        for (int i = 0; i < n; ++i) {
            translate(list[i].from);
            translate(list[i].to);
            std::printf(" %llu\n", static_cast<unsigned long long>(result[i] - result2[i]));
        }
    } else {
        std::printf("\n");
    }
    std::printf("\nMoves: %u", static_cast<unsigned>(n));
    std::printf("\nNodes: %llu", static_cast<unsigned long long>(upper - lower));
    return n;
}

uint64_t perft_leaves(position* pos, int depth) {
    if (depth == 1) return static_cast<uint64_t>(count_legal_moves(pos));
    move_entry list[MAX_MOVES];
    const int n = makemovelist(pos, list);
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        domove(list[i], pos);
        total += perft_leaves(pos, depth - 1);
        undomove(pos);
    }
    return total;
}
