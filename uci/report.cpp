/*
 * Turns the state of a running or finished search into the text lines a GUI reads on stdout.
 * Reports that are built from several writes hold the stream's lock from first field to line end,
 * and each report flushes before it returns. The completed-depth reports share one line printer,
 * so their fields keep the same order. Fields end with a blank, so an optional one can be left out
 * without disturbing its neighbours.
 */
#include "uci/report.h"

#include <cstdio>

#include "io/clock.h"
#include "search/engine.h"
#include "search/multipv.h"
#include "search/tb_search.h"
#include "search/threads.h"
#include "search/tt.h"
#include "search/wdl_model.h"
#include "tb/syzygy.h"
#include "text/output.h"

namespace {

// Holds the output for one report: the input's reader answers "isready"
// while a search runs, and its line must not land inside one of these.
struct output_held {
    // The lock is recursive for its owner, so the printf calls made while it is held don't block,
    // while another thread's output waits.
    output_held() { flockfile(stdout); }
    ~output_held() { funlockfile(stdout); }
    output_held(const output_held&) = delete;
    output_held& operator=(const output_held&) = delete;
};

// The endgame-table probes of the search, only while tables are loaded.
void print_table_hits() {
    // A relaxed read is enough: the counter is only displayed, and nothing else is ordered by it.
    if (tb::largest() > 0) std::printf("tbhits %llu ", static_cast<unsigned long long>(tb::hits.load(std::memory_order_relaxed)));
}

}  // namespace


void uci_reporter::print_wdl(const search_context& s, int score) const {
    // The score given here is the search's own, not the shown_root_score the score field prints.
    // With a table result at the root the score is ignored, so several lines of one depth then
    // carry the same figures.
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
    print_uci_score(stdout, shown_root_score(s, s.root_score));
    print_wdl(s, s.root_score);
    std::printf("nps %.0f ", search_nps(all_nodes(s), now - s.start_time));
    std::printf("currmove ");
    write_move(stdout, s.current_move);
    std::printf(" currmovenumber %d", s.current_move_number);
    std::printf("\n");
    std::fflush(stdout);
}

// Neither locks nor flushes: the caller holds output_held around all its lines and flushes once
// after the last.
void uci_reporter::print_line(const search_context& s, int depth, int multipv, int seldepth, int score,
                              const move_entry* pv, int length, uint64_t elapsed) const {
    std::printf("info depth %d ", depth);
    if (multipv > 0) std::printf("multipv %d ", multipv);
    std::printf("seldepth %d ", seldepth);
    std::printf("nodes %lld ", static_cast<long long>(all_nodes(s)));
    std::printf("nps %.0f ", search_nps(all_nodes(s), elapsed));
    print_uci_score(stdout, shown_root_score(s, score));
    print_wdl(s, score);
    if (multipv == 0 && s.table != nullptr && s.table->clusters != nullptr) std::printf("hashfull %d ", tt_hashfull(s.table));
    print_table_hits();
    // The pv field must come last, because its moves run to the end of the line.
    std::printf("time %0.f pv ", static_cast<double>(elapsed));
    for (int i = 0; i < length; ++i) {
        write_move(stdout, pv[i]);
        std::printf(" ");
    }
    std::printf("\n");
}

void uci_reporter::iteration(const search_context& s, int depth, int score, uint64_t elapsed) {
    const output_held held;
    print_line(s, depth, 0, s.sel_depth, score, s.pv[0], s.pv_length[0], elapsed);
    std::fflush(stdout);
}

void uci_reporter::lines(const search_context& s, int depth, const root_lines& t, uint64_t elapsed) {
    const output_held held;
    // k counts from 0 but multipv from 1: the best line, k = 0, is sent as "multipv 1". With a
    // count of 0 nothing is printed.
    for (int k = 0; k < t.count; ++k) print_line(s, depth, k + 1, s.sel_depth, t.line[k].score, t.line[k].pv, t.line[k].length, elapsed);
    std::fflush(stdout);
}

void uci_reporter::no_move(const search_context& s, bool in_check) {
    const output_held held;
    std::printf(in_check ? "info depth 0 score mate 0" : "info depth 0 score cp 0");
    // The fields are win, draw, loss for the side to move: mated gives 0 0 1000, stalemate 0 1000
    // 0.
    if (s.settings->show_wdl) std::printf(in_check ? " wdl 0 0 1000" : " wdl 0 1000 0");
    std::printf("\n");
    std::fflush(stdout);
}

// Without several, multipv is passed as 0, which drops that field and allows hashfull.
void uci_reporter::last_depth(const search_context& s, int depth, int seldepth, const root_line* lines, int count,
                              bool several, uint64_t elapsed) {
    const output_held held;
    for (int k = 0; k < count; ++k)
        print_line(s, depth, several ? k + 1 : 0, seldepth, lines[k].score, lines[k].pv, lines[k].length, elapsed);
    std::fflush(stdout);
}

void uci_reporter::answer(const move_entry* best, const move_entry* ponder) {
    const output_held held;
    std::printf("bestmove ");
    if (best != nullptr) write_move(stdout, *best);
    else std::printf("(none)");
    // A book move is answered with a null ponder, so it goes out without an expected reply even
    // when offer_ponder is set.
    if (offer_ponder && best != nullptr && ponder != nullptr) {
        std::printf(" ponder ");
        write_move(stdout, *ponder);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// No output_held is needed: a single printf locks the stream for its whole line.
void uci_reporter::remark(const std::string& text) {
    std::printf("info string %s\n", text.c_str());
    std::fflush(stdout);
}
