// What a go search says to a GUI: the info line of every completed depth,
// the progress lines and the bestmove line.
#pragma once

#include "search/driver.h"

// The UCI_ShowWDL option: every info line with a score also carries
// "wdl W D L" (per mille) after it.

struct uci_reporter : go_reporter {
    // The progress line: depth, nodes, the score of the last completed
    // iteration, speed and the root move being searched.
    void progress(const search_context& s) override;
    void iteration(const search_context& s, int depth, int score, uint64_t elapsed_ms) override;
    // One info line per line, best first, each with "multipv k" after the depth.
    void lines(const search_context& s, int depth, const root_lines& t, uint64_t elapsed_ms) override;
    // "bestmove", with "ponder <move>" behind it when offer_ponder is set.
    void answer(const move_entry* best, const move_entry* ponder) override;
    // An "info string" line.
    void remark(const std::string& text) override;
    // The GUI has switched the Ponder option on: it wants the expected reply.
    bool offer_ponder = false;
    // The material count of the position searched (wdl_material), for the
    // win/draw/loss estimate.
    int root_material = 0;

  private:
    // "wdl W D L " for the score, when UCI_ShowWDL is on.
    void print_wdl(const search_context& s, int score) const;
};
