// Prints speed figures: leaf nodes per second of perft on fixed positions,
// then nodes per second of the search on the signature positions.
//
//   vorn_bench [n]             both sections; n changes every perft depth
//   vorn_bench --movetime ms   each signature position searched for ms
//                              milliseconds: one line of nodes and time each
//   vorn_bench --positions     the signature positions, one per line:
//                              name, 1 for Chess960 or 0, FEN (tab-separated)
//   vorn_bench --check         the signature searched once and the perft
//                              section's counts, against the committed figures;
//                              exits 1 on a difference
//   vorn_bench --train         the work of bench/training.h, which the
//                              instrumented build runs to record its profile
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "bench/signature.h"
#include "bench/training.h"
#include "board/fen.h"
#include "board/perft.h"
#include "board/setup.h"
#include "io/input.h"
#include "position/tables.h"
#include "search/driver.h"
#include "search/engine.h"
#include "search/state.h"

namespace {

// The undo stack of the benchmark's positions, one at a time.
undo_record bench_record[STACK_SIZE];

struct bench_case {
    const char* name;
    const char* fen;
    int depth;
    unsigned long long leaves;  // the published count at that depth
};

const bench_case cases[] = {
    {"start", START_FEN, 6, 119060324},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
    {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7, 178633661},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
};

using bench_clock = std::chrono::steady_clock;

double seconds_from(bench_clock::time_point t0) {
    return std::chrono::duration<double>(bench_clock::now() - t0).count();
}

// Nodes per second in millions; a run too short for the clock shows 0.
double mnps(uint64_t nodes, double seconds) {
    return seconds > 0 ? static_cast<double>(nodes) / seconds / 1e6 : 0.0;
}

void perft_section(int extra) {
    unsigned long long total_leaves = 0;
    double total_seconds = 0;
    for (const bench_case& c : cases) {
        static position p;
        init(&p, bench_record);
        fenread(&p, c.fen);
        const int depth = c.depth + extra < 1 ? 1 : c.depth + extra;
        const auto t0 = bench_clock::now();
        const unsigned long long leaves = perft_leaves(&p, depth);
        const double s = seconds_from(t0);
        total_leaves += leaves;
        total_seconds += s;
        std::printf("%-11s depth %d  %12llu leaves  %7.3f s  %7.1f M leaves/s\n", c.name, depth, leaves, s,
                    static_cast<double>(leaves) / s / 1e6);
    }
    std::printf("%-11s          %12llu leaves  %7.3f s  %7.1f M leaves/s\n", "total", total_leaves, total_seconds,
                static_cast<double>(total_leaves) / total_seconds / 1e6);
}

// The signature searched to its depths, each position timed on its own, the
// fastest of a few passes: one pass takes about a second, and on a shared
// machine a single timing of a few milliseconds is mostly noise. The node
// counts are those the signature test holds against the committed total.
void search_section() {
    constexpr int passes = 3;
    constexpr int count = static_cast<int>(std::size(signature::positions));
    uint64_t nodes[count] = {};
    double best[count] = {};
    bool same_every_pass = true;
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < count; ++i) {
            const auto t0 = bench_clock::now();
            const uint64_t n = signature::nodes_of(signature::positions[i]);
            const double s = seconds_from(t0);
            if (pass == 0) {
                nodes[i] = n;
                best[i] = s;
            } else {
                same_every_pass = same_every_pass && n == nodes[i];
                if (s < best[i]) best[i] = s;
            }
        }
    }
    std::printf("\nsearch: signature positions to fixed depths, fastest of %d passes\n", passes);
    std::printf("(nodes: moves searched, full-width and quiescence)\n");
    uint64_t total_nodes = 0;
    double total_seconds = 0;
    for (int i = 0; i < count; ++i) {
        const signature::entry& e = signature::positions[i];
        total_nodes += nodes[i];
        total_seconds += best[i];
        std::printf("%-18s depth %2d  %9llu nodes  %7.3f s  %6.2f M nodes/s\n", e.name, e.depth,
                    static_cast<unsigned long long>(nodes[i]), best[i], mnps(nodes[i], best[i]));
    }
    std::printf("%-18s           %9llu nodes  %7.3f s  %6.2f M nodes/s\n", "total",
                static_cast<unsigned long long>(total_nodes), total_seconds, mnps(total_nodes, total_seconds));
    std::printf("node total %llu %s the signature's %llu%s\n", static_cast<unsigned long long>(total_nodes),
                total_nodes == signature::expected_total ? "equals" : "DIFFERS FROM",
                static_cast<unsigned long long>(signature::expected_total),
                same_every_pass ? "" : " (and the passes disagree)");
}

// The speed of the two searches side by side: Classic on the signature as
// above, Modern on the same positions each four plies deeper (its tree at
// the signature's depths is too small to time), by its hand-made evaluation
// and by the network, each position with an empty table of 16 MB, as its
// signature is taken.
void searches_section() {
    struct run {
        uint64_t nodes = 0;
        double seconds = 0;
    };
    const auto pass = [](search_kind search, int extra, modern_evaluation evaluation) {
        run r;
        const auto s = std::make_unique<search_context>();
        engine_settings settings;
        settings.search = search;
        settings.evaluation = evaluation;
        s->settings = &settings;
        hash_table table;
        if (search == search_kind::modern && tt_resize(&table, MODERN_DEFAULT_HASH_MB)) s->table = &table;
        for (const signature::entry& e : signature::positions) {
            const auto t0 = bench_clock::now();
            r.nodes += signature::nodes_of(s.get(), e, e.depth + extra);
            r.seconds += seconds_from(t0);
        }
        tt_free(&table);
        return r;
    };
    const run classic = pass(search_kind::classic, 0, modern_evaluation::hand_made);
    const run modern = pass(search_kind::modern, 4, modern_evaluation::hand_made);
    const run network = pass(search_kind::modern, 4, modern_evaluation::network);
    std::printf("\nsearch speed: Classic at the signature's depths, Modern four plies deeper,\n"
                "by the hand-made evaluation and by the built-in network\n");
    std::printf("%-8s %10llu nodes  %7.3f s  %6.2f M nodes/s\n", "Classic", static_cast<unsigned long long>(classic.nodes),
                classic.seconds, mnps(classic.nodes, classic.seconds));
    std::printf("%-8s %10llu nodes  %7.3f s  %6.2f M nodes/s\n", "Modern", static_cast<unsigned long long>(modern.nodes),
                modern.seconds, mnps(modern.nodes, modern.seconds));
    std::printf("%-8s %10llu nodes  %7.3f s  %6.2f M nodes/s\n", "Network", static_cast<unsigned long long>(network.nodes),
                network.seconds, mnps(network.nodes, network.seconds));
}

// Each signature position searched for a fixed time, as "go movetime" asks.
// The time is the whole go call measured here; the nodes include those of
// the iteration the deadline cut short.
void movetime_section(int ms) {
    const std::string line = "go movetime " + std::to_string(ms);
    for (const signature::entry& e : signature::positions) {
        static position p;
        init(&p, bench_record);
        p.chess960 = e.chess960 ? 1 : 0;
        uint64_t nodes = 0;
        double s = 0;
        if (fenread(&p, e.fen) == FEN_OK) {
            signature::silent_reporter quiet;
            const auto t0 = bench_clock::now();
            go(signature::context(), &p, line.c_str(), &quiet);
            s = seconds_from(t0);
            nodes = signature::context()->nodes;
        }
        const double elapsed_ms = s * 1000;
        std::printf("%s nodes %llu time %.0f nps %.0f\n", e.name, static_cast<unsigned long long>(nodes), elapsed_ms,
                    s > 0 ? static_cast<double>(nodes) / s : 0.0);
        std::fflush(stdout);
    }
}

// The committed figures: the signature's node total from one pass, and the
// perft section's leaf counts at its own depths. Returns whether all agree.
bool check_figures() {
    bool same = true;
    for (const bench_case& c : cases) {
        static position p;
        init(&p, bench_record);
        fenread(&p, c.fen);
        const unsigned long long leaves = perft_leaves(&p, c.depth);
        std::printf("perft %-11s depth %d  %12llu leaves %s\n", c.name, c.depth, leaves,
                    leaves == c.leaves ? "as published" : "DIFFERS FROM THE PUBLISHED COUNT");
        same = same && leaves == c.leaves;
    }
    const uint64_t total = signature::total_nodes();
    std::printf("search signature %llu nodes %s the committed %llu\n", static_cast<unsigned long long>(total),
                total == signature::expected_total ? "equals" : "DIFFERS FROM",
                static_cast<unsigned long long>(signature::expected_total));
    return same && total == signature::expected_total;
}

// The first four fields of a FEN: what makes two FENs the same position.
std::string placement_of(const char* fen) {
    std::string s(fen);
    size_t end = 0;
    for (int field = 0; field < 4 && end != std::string::npos; ++field) end = s.find(' ', end + 1);
    return end == std::string::npos ? s : s.substr(0, end);
}

// A training position that is also one of those the bench measures.
const char* measured_position_in_training() {
    auto measured = [](const char* fen) {
        const std::string key = placement_of(fen);
        for (const bench_case& c : cases)
            if (placement_of(c.fen) == key) return true;
        for (const signature::entry& e : signature::positions)
            if (placement_of(e.fen) == key) return true;
        return false;
    };
    for (const training::search_case& t : training::searches)
        if (measured(t.fen)) return t.fen;
    for (const training::perft_case& t : training::perfts)
        if (measured(t.fen)) return t.fen;
    return nullptr;
}

// The training run of the instrumented build: one line per piece of work,
// so that a position the reader refuses shows up in the training log.
bool train() {
    if (const char* fen = measured_position_in_training()) {
        std::fprintf(stderr, "vorn_bench --train: %s is a position the bench measures\n", fen);
        return false;
    }
    bool all_read = true;
    for (const training::search_case& t : training::searches) {
        static position p;
        init(&p, bench_record);
        p.chess960 = t.chess960 ? 1 : 0;
        uint64_t n = 0;
        if (fenread(&p, t.fen) == FEN_OK) {
            signature::silent_reporter quiet;
            const std::string line = "go depth " + std::to_string(t.depth);
            go(signature::context(), &p, line.c_str(), &quiet);
            n = signature::context()->nodes;
        } else {
            all_read = false;
        }
        std::printf("search depth %2d %9llu nodes  %s\n", t.depth, static_cast<unsigned long long>(n), t.fen);
    }
    for (const training::perft_case& t : training::perfts) {
        static position p;
        init(&p, bench_record);
        unsigned long long n = 0;
        if (fenread(&p, t.fen) == FEN_OK) {
            if (t.leaves) {
                n = perft_leaves(&p, t.depth);
            } else {
                perft_counts c;
                n = static_cast<unsigned long long>(perft(&p, t.depth, &c)) + c.running;
            }
        } else {
            all_read = false;
        }
        std::printf("%s depth %d %11llu  %s\n", t.leaves ? "perft leaves" : "perft       ", t.depth, n, t.fen);
    }
    if (!all_read) std::fprintf(stderr, "vorn_bench --train: a training position was refused\n");
    return all_read;
}

void list_positions() {
    for (const signature::entry& e : signature::positions)
        std::printf("%s\t%d\t%s\n", e.name, e.chess960 ? 1 : 0, e.fen);
}

}  // namespace

int main(int argc, char** argv) {
    setup_tables();
    set_default_values();
    // The search polls its input; an empty pipe that stays open keeps it
    // searching whatever standard input is (the end of input stops it).
    int quiet_input[2];
    if (pipe(quiet_input) == 0) io::use_input(quiet_input[0]);

    if (argc > 1 && std::strcmp(argv[1], "--positions") == 0) {
        list_positions();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--check") == 0) return check_figures() ? 0 : 1;
    if (argc > 1 && std::strcmp(argv[1], "--train") == 0) return train() ? 0 : 1;
    if (argc > 1 && std::strcmp(argv[1], "--movetime") == 0) {
        const int ms = argc > 2 ? std::atoi(argv[2]) : 0;
        if (ms <= 0) {
            std::fprintf(stderr, "usage: vorn_bench --movetime <milliseconds>\n");
            return 2;
        }
        movetime_section(ms);
        return 0;
    }
    const int extra = argc > 1 ? std::atoi(argv[1]) : 0;  // optional change of every perft depth
    perft_section(extra);
    search_section();
    searches_section();
    return 0;
}
