// A playing strength a person can set: a smaller search and, among its best
// few moves, a choice that now and then takes one that is a little worse,
// the more often the less it loses. Only game moves are weakened; analysis
// and fixed-depth searches run at full strength.
#pragma once

#include <cstdint>

#include "search/driver.h"
#include "search/multipv.h"
#include "search/settings.h"

// The range of the UCI_Elo option. Each search has its own full strength on
// the scale of the option, measured by matches: at it and above nothing is
// weakened. The option reaches up to the stronger one's; with Classic, the
// settings above its own full strength play at that full strength.
constexpr int ELO_LOWEST = 1000;
constexpr int ELO_CLASSIC_FULL = 1800;
constexpr int ELO_MODERN_FULL = 2200;
constexpr int ELO_HIGHEST = ELO_MODERN_FULL;

static_assert(DEFAULT_ELO == ELO_CLASSIC_FULL,
              "an engine that sets no UCI_Elo plays the default search at full strength when limited");
static_assert(ELO_CLASSIC_FULL <= ELO_MODERN_FULL, "the option reaches up to the stronger search's full strength");

// An Elo value brought into the option's range.
int clamp_elo(int elo);
// The full strength of a search on the scale of the option.
int full_strength_elo(search_kind kind);

// How a game move is weakened.
struct strength_plan {
    bool active = false;    // false: the search runs at full strength
    int lines = 1;          // root moves the choice is made among
    uint64_t nodes = 0;     // no deeper iteration starts once the search has used these
    int temperature = 0;    // centipawns of loss that make a line e times less likely
};

// The plan for a strength with a search, from that search's calibrated table.
strength_plan strength_for(int elo, search_kind kind);
// The plan for a go search as the options set it: active only with the limit
// on, one reported line, and a search that plays a game move (no "infinite",
// "mate" or "depth").
strength_plan plan_for_search(const engine_settings& set, const go_limits& lim);

// The line to play: line k of t with a weight of e^(-loss / temperature),
// where loss is how much less than the best line it scores; `random` is a
// uniform 64-bit number that picks among the weights. Line 0 at temperature 0.
int choose_line(const root_lines& t, int temperature, uint64_t random);
// A fresh random number for the choice from the counter s keeps, which
// starts at the clock at its first use.
uint64_t strength_random(search_context* s);
// The generator behind it, one step on a counter the caller keeps: the same
// numbers from the same start.
uint64_t strength_random_step(uint64_t* state);
