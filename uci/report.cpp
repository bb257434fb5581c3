#include "uci/report.h"

#include <cstdio>

#include "io/clock.h"
#include "search/tt.h"
#include "text/output.h"

namespace {

void print_move(const move_entry& m) {
    translate3(m.from);
    translate3(m.to);
    if (m.type > 6) promotion2(m.type);
}

}  // namespace

void uci_reporter::progress(const search_context& s) {
    const uint64_t now = now_ms();
    std::printf("info depth %d ", s.depth);
    std::printf("nodes %lld ", static_cast<long long>(s.nodes));
    print_uci_score(stdout, s.root_score);
    std::printf("nps %.0f ", search_nps(s.nodes, now - s.start_time));
    std::printf("currmove ");
    translate3(s.current_move.from);
    translate3(s.current_move.to);
    promotion2(s.current_move.type);
    std::printf(" currmovenumber %d", s.current_move_number);
    std::printf("\n");
    std::fflush(stdout);
}

void uci_reporter::iteration(const search_context& s, int depth, int score, uint64_t elapsed) {
    std::printf("info depth %d ", depth);
    std::printf("seldepth %d ", s.sel_depth);
    std::printf("nodes %lld ", static_cast<long long>(s.nodes));
    std::printf("nps %.0f ", search_nps(s.nodes, elapsed));
    print_uci_score(stdout, score);
    if (s.table != nullptr && s.table->clusters != nullptr) std::printf("hashfull %d ", tt_hashfull(s.table));
    std::printf("time %0.f pv ", static_cast<double>(elapsed));
    for (int i = 0; i < s.pv_length[0]; ++i) {
        print_move(s.pv[0][i]);
        std::printf(" ");
    }
    std::printf("\n");
    std::fflush(stdout);
}

void uci_reporter::answer(const move_entry* best) {
    std::printf("bestmove ");
    if (best != nullptr) print_move(*best);
    else std::printf("(none)");
    std::printf("\n");
    std::fflush(stdout);
}
