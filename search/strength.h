// A playing strength a person can set: a smaller search and, among its best
// few moves, a choice that now and then takes one that is a little worse,
// the more often the less it loses. Only game moves are weakened; analysis
// and fixed-depth searches run at full strength.
#pragma once

#include <cstdint>

#include "search/driver.h"
#include "search/multipv.h"
#include "search/settings.h"

// The range of the UCI_Elo option. ELO_FULL is the engine's own strength on
// the scale of the option, measured by matches; at ELO_FULL nothing is
// weakened.
constexpr int ELO_LOWEST = 1000;
constexpr int ELO_FULL = 1800;

static_assert(DEFAULT_ELO == ELO_FULL, "an engine that sets no UCI_Elo plays at full strength when limited");

// An Elo value brought into the option's range.
int clamp_elo(int elo);

// How a game move is weakened.
struct strength_plan {
    bool active = false;    // false: the search runs at full strength
    int lines = 1;          // root moves the choice is made among
    uint64_t nodes = 0;     // no deeper iteration starts once the search has used these
    int temperature = 0;    // centipawns of loss that make a line e times less likely
};

// The plan for a strength, from the calibrated table.
strength_plan strength_for(int elo);
// The plan for a go search as the options set it: active only with the limit
// on, one reported line, and a search that plays a game move (no "infinite",
// "mate" or "depth").
strength_plan plan_for_search(const engine_settings& set, const go_limits& lim);

// The line to play: line k of t with a weight of e^(-loss / temperature),
// where loss is how much less than the best line it scores; `random` is a
// uniform 64-bit number that picks among the weights. Line 0 at temperature 0.
int choose_line(const root_lines& t, int temperature, uint64_t random);
// A fresh random number for the choice, seeded from the clock once.
uint64_t strength_random();
// The generator behind it, one step on a counter the caller keeps: the same
// numbers from the same start.
uint64_t strength_random_step(uint64_t* state);
