// Prints the speed of the evaluation network's parts on a network of random
// weights: nanoseconds per evaluation (the plain loop and, where the build
// has it, the AVX2 one), per incremental update of both accumulators after a
// move, and per full refresh, at hidden sizes 256 and 512.
//
//   vorn_nnue_bench [rounds]   rounds scales every measurement (default 1)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/setup.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/inference.h"
#include "eval/nnue/network.h"
#include "position/tables.h"

namespace {

// Every measurement runs over these same positions, so each reported time is an average across
// openings, middlegames and an endgame.
const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "2r3k1/1q3ppp/p3p3/1p1nP3/3P4/P2B1Q2/1P3PPP/2R3K1 b - - 0 25",
    "8/5pk1/6p1/3P4/5P2/6PK/8/8 w - - 0 50",
};

// Weights in a trained network's ranges.
nnue::network random_network(int hidden, uint32_t seed) {
    // The seed is fixed by the caller, so with one standard library the same hidden size gives the
    // same weights in every run. The fill order matters too: all three arrays draw from this one
    // generator.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> first(-505, 505), second(-126, 126);
    nnue::network net;
    net.hidden = hidden;
    net.qa = 255, net.qb = 64, net.scale = 400;
    net.w1.resize(static_cast<size_t>(nnue::INPUTS) * hidden);
    net.b1.resize(hidden);
    net.w2.resize(2 * static_cast<size_t>(hidden));
    // Integer division truncates, so 505 / 4 gives 126 and these weights stay within -126..126,
    // while the biases below keep the full range.
    for (auto& w : net.w1) w = static_cast<int16_t>(first(rng) / 4);
    for (auto& w : net.b1) w = static_cast<int16_t>(first(rng));
    for (auto& w : net.w2) w = static_cast<int16_t>(second(rng));
    net.b2 = {1234};
    return net;
}

// Steady clock, so differences never go negative. A double holds whole nanoseconds exactly up to
// 2^53, about 104 days of clock reading.
double now_ns() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void measure(int hidden, int rounds) {
    const nnue::network net = random_network(hidden, static_cast<uint32_t>(hidden));
    std::vector<position> set;
    // the accumulators read only the board: the positions may share one stack
    static undo_record shared_record[STACK_SIZE];
    for (const char* fen : positions) {
        position p{};
        init(&p, shared_record);
        fenread(&p, fen);
        set.push_back(p);
    }
    // accumulators of every position, refreshed once, for the evaluations
    std::vector<std::vector<int16_t>> white(set.size()), black(set.size());
    for (size_t k = 0; k < set.size(); ++k) {
        white[k].resize(hidden);
        black[k].resize(hidden);
        nnue::refresh_accumulators(net, set[k], white[k].data(), black[k].data());
    }
    // Gathers a value from every timed loop and is printed at the end, so the compiler cannot
    // discard the work as unused.
    int64_t sink = 0;
    const int evals = 200000 * rounds;
    double per_eval[2] = {0, 0};
    for (int path = 0; path < 2; ++path) {
        // Leaving here keeps per_eval[1] at 0; the same test guards its printing below.
        if (path == 1 && !nnue::has_vector_path()) break;
        const double t0 = now_ns();
        for (int i = 0; i < evals; ++i) {
            const size_t k = static_cast<size_t>(i) % set.size();
            sink += nnue::evaluate(net, nnue::output_bucket(net, set[k]), white[k].data(), black[k].data(), path == 1);
        }
        // The average includes the loop's own cost, such as the modulo that picks the position.
        per_eval[path] = (now_ns() - t0) / evals;
    }
    // updates: every legal move of every position, pushed and popped again
    nnue::accumulator_stack stack(4);
    int64_t updates = 0;
    double update_ns = 0;
    const int repeats = 2000 * rounds;
    // Taken by value, so domove and undomove work on a copy and the set stays as it was read.
    for (position p : set) {
        move_entry list[MAX_MOVES];
        const int n = generate_legal_moves(&p, list);
        // The stack starts from the position before the move; each push below is given the board
        // after it.
        stack.reset(net, p);
        for (int m = 0; m < n; ++m) {
            domove(list[m], &p);
            // The clock starts after domove, so only push, one read and pop are timed. The pop
            // returns to the base, letting every repeat redo the same update.
            const double t0 = now_ns();
            for (int r = 0; r < repeats; ++r) {
                stack.push(p, list[m]);
                sink += stack.current().white[r % hidden];
                stack.pop();
            }
            update_ns += now_ns() - t0;
            // With 20 legal moves and one round this adds 20 * 2000 = 40000 updates for the
            // position.
            updates += repeats;
            undomove(&p);
        }
    }
    const int refreshes = 20000 * rounds;
    const double t0 = now_ns();
    for (int i = 0; i < refreshes; ++i) {
        const size_t k = static_cast<size_t>(i) % set.size();
        // Overwrites the buffers with the values they already hold, so no allocation is timed.
        nnue::refresh_accumulators(net, set[k], white[k].data(), black[k].data());
        sink += white[k][static_cast<size_t>(i) % hidden];
    }
    const double per_refresh = (now_ns() - t0) / refreshes;
    std::printf("hidden %4d  evaluation plain %7.1f ns", hidden, per_eval[0]);
    if (nnue::has_vector_path()) std::printf("  avx2 %7.1f ns", per_eval[1]);
    else std::printf("  avx2 (not in this build)");
    std::printf("  update %7.1f ns  refresh %8.1f ns  (check %lld)\n", update_ns / static_cast<double>(updates),
                per_refresh, static_cast<long long>(sink % 1000));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    // Text that is not a number becomes 0 and is refused. The upper limit keeps the int loop
    // counts in range: 200000 * 1000 is 200 million.
    if (rounds < 1 || rounds > 1000) {
        std::fprintf(stderr, "usage: vorn_nnue_bench [rounds 1..1000]\n");
        return 2;
    }
    // Must precede measure, whose move generation relies on tables built at start-up.
    setup_tables();
    std::printf("the evaluation network on random weights, %s\n",
                nnue::has_vector_path() ? "built with AVX2" : "built without AVX2");
    for (int hidden : {256, 512}) measure(hidden, rounds);
    return 0;
}
