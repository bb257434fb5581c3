// What a go search says to a GUI: the info line of every completed depth,
// the progress lines and the bestmove line.
#pragma once

#include "search/driver.h"

struct uci_reporter : go_reporter {
    void progress() override;
    void iteration(int depth, int score, uint64_t elapsed_ms) override;
    void answer(const move_entry* best) override;
};
