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
    // "info depth 0 score mate 0" when mated, "info depth 0 score cp 0" when
    // stalemated, as GUIs know it from other engines (the wdl fields behind
    // when UCI_ShowWDL is on).
    void no_move(const search_context& s, bool in_check) override;
    // The lines of the last completed depth as iteration or lines printed
    // them, with the figures of the end.
    void last_depth(const search_context& s, int depth, int seldepth, const root_line* lines, int count, bool several,
                    uint64_t elapsed_ms) override;
    // "bestmove", with "ponder <move>" behind it when offer_ponder is set.
    void answer(const move_entry* best, const move_entry* ponder) override;
    // An "info string" line.
    void remark(const std::string& text) override;
    // The expected reply goes with "bestmove": the GUI switched the Ponder
    // option on, or, with the modern search, the option is on.
    bool offer_ponder = false;
    // The material count of the position searched (wdl_material), for the
    // win/draw/loss estimate.
    int root_material = 0;

  private:
    // "wdl W D L " for the score, when UCI_ShowWDL is on.
    void print_wdl(const search_context& s, int score) const;
    // One info line of a completed depth: "multipv k" behind the depth when
    // multipv is above 0, "hashfull" only without it.
    void print_line(const search_context& s, int depth, int multipv, int seldepth, int score, const move_entry* pv,
                    int length, uint64_t elapsed) const;
};
