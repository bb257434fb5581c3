#include "uci/report.h"

#include <cstdio>

#include "io/clock.h"
#include "search/modern.h"
#include "search/multipv.h"
#include "search/threads.h"
#include "search/tt.h"
#include "search/wdl_model.h"
#include "tb/syzygy.h"
#include "text/output.h"

namespace {

// Holds the output for one report: the input's reader answers "isready"
// while a search runs, and its line must not land inside one of these.
struct output_held {
    output_held() { flockfile(stdout); }
    ~output_held() { funlockfile(stdout); }
    output_held(const output_held&) = delete;
    output_held& operator=(const output_held&) = delete;
};

// The endgame-table probes of the search, only while tables are loaded.
void print_table_hits() {
    if (tb::largest() > 0) std::printf("tbhits %llu ", static_cast<unsigned long long>(tb::hits.load(std::memory_order_relaxed)));
}

}  // namespace


void uci_reporter::print_wdl(const search_context& s, int score) const {
    if (!s.settings->show_wdl) return;
    // the root's own table result is exact; otherwise the model of the
    // search in use
    const wdl_values v = s.root_table != ROOT_NOT_IN_TABLES
                             ? wdl_of_table(s.root_table)
                             : wdl_of_score(score, root_material, wdl_model_for(s.settings->search == search_kind::modern));
    std::printf("wdl %d %d %d ", v.win, v.draw, v.loss);
}

void uci_reporter::progress(const search_context& s) {
    const output_held held;
    const uint64_t now = now_ms();
    std::printf("info depth %d ", s.depth);
    std::printf("nodes %lld ", static_cast<long long>(all_nodes(s)));
    print_uci_score(stdout, s.root_score);
    print_wdl(s, s.root_score);
    std::printf("nps %.0f ", search_nps(all_nodes(s), now - s.start_time));
    std::printf("currmove ");
    write_move(stdout, s.current_move);
    std::printf(" currmovenumber %d", s.current_move_number);
    std::printf("\n");
    std::fflush(stdout);
}

void uci_reporter::iteration(const search_context& s, int depth, int score, uint64_t elapsed) {
    const output_held held;
    std::printf("info depth %d ", depth);
    std::printf("seldepth %d ", s.sel_depth);
    std::printf("nodes %lld ", static_cast<long long>(all_nodes(s)));
    std::printf("nps %.0f ", search_nps(all_nodes(s), elapsed));
    print_uci_score(stdout, score);
    print_wdl(s, score);
    if (s.table != nullptr && s.table->clusters != nullptr) std::printf("hashfull %d ", tt_hashfull(s.table));
    print_table_hits();
    std::printf("time %0.f pv ", static_cast<double>(elapsed));
    for (int i = 0; i < s.pv_length[0]; ++i) {
        write_move(stdout, s.pv[0][i]);
        std::printf(" ");
    }
    std::printf("\n");
    std::fflush(stdout);
}

void uci_reporter::lines(const search_context& s, int depth, const root_lines& t, uint64_t elapsed) {
    const output_held held;
    for (int k = 0; k < t.count; ++k) {
        const root_line& l = t.line[k];
        std::printf("info depth %d multipv %d ", depth, k + 1);
        std::printf("seldepth %d ", s.sel_depth);
        std::printf("nodes %lld ", static_cast<long long>(all_nodes(s)));
        std::printf("nps %.0f ", search_nps(all_nodes(s), elapsed));
        print_uci_score(stdout, l.score);
        print_wdl(s, l.score);
        print_table_hits();
        std::printf("time %0.f pv ", static_cast<double>(elapsed));
        for (int i = 0; i < l.length; ++i) {
            write_move(stdout, l.pv[i]);
            std::printf(" ");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void uci_reporter::answer(const move_entry* best, const move_entry* ponder) {
    const output_held held;
    std::printf("bestmove ");
    if (best != nullptr) write_move(stdout, *best);
    else std::printf("(none)");
    if (offer_ponder && best != nullptr && ponder != nullptr) {
        std::printf(" ponder ");
        write_move(stdout, *ponder);
    }
    std::printf("\n");
    std::fflush(stdout);
}

void uci_reporter::remark(const std::string& text) {
    std::printf("info string %s\n", text.c_str());
    std::fflush(stdout);
}
