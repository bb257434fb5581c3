#include "uci/report.h"

#include <cstdio>

#include "search/progress.h"
#include "text/output.h"

namespace {

void print_move(const move_entry& m) {
    translate3(m.from);
    translate3(m.to);
    if (m.type > 6) promotion2(m.type);
}

}  // namespace

void uci_reporter::progress() { uci_output(); }

void uci_reporter::iteration(int depth, int score, uint64_t elapsed) {
    std::printf("info depth %d ", depth);
    std::printf("seldepth %d ", sel_depth);
    std::printf("nodes %lld ", static_cast<long long>(inc_totalmoves));
    std::printf("nps %.0f ", search_nps(inc_totalmoves, elapsed));
    print_uci_score(stdout, score);
    std::printf("time %0.f pv ", static_cast<double>(elapsed));
    for (int i = 0; i < pv_length[0]; ++i) {
        print_move(pv[0][i]);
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
