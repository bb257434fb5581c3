#include "search/strength.h"

#include <cmath>

#include "io/clock.h"
#include "search/state.h"


namespace {

// The calibrated settings of each search: at each Elo, the node budget of
// the search and the temperature of the choice; between two rows both are
// interpolated (the budget on a log scale). The reference engine, Debian's
// Stockfish with its own strength limit, has no level below 1350: the rows
// under it are extrapolated. The last row of a table is that search's full
// strength, whose budget is about what a full search spends on a move at the
// calibration clock; it only shapes the settings just below it.
struct anchor {
    int elo;
    double nodes;
    double temperature;
};

// Classic: the rows from 1350 up were set from a round of matches against
// the reference at its own Elo levels (each setting's measured strength
// against its parameters) and confirmed by matches at the rows' own Elo.
constexpr anchor CLASSIC_TABLE[] = {
    {1000, 2000, 60},  // extrapolated
    {1210, 6000, 35},  // extrapolated
    {1350, 14800, 23.9},
    {1450, 25700, 17.2},
    {1550, 57800, 10.7},
    {1650, 152000, 2.4},
    {ELO_CLASSIC_FULL, 1600000, 0},
};

// Modern: its search gets far more from a node, so the same strength takes
// a much smaller budget; the rows come from matches of trial budgets and
// temperatures against the reference's levels and were confirmed at their
// own Elo, and its full strength measured about 2200 at the same clock.
constexpr anchor MODERN_TABLE[] = {
    {1000, 700, 60},  // extrapolated
    {1400, 3500, 33},
    {1700, 12400, 17},
    {2000, 250000, 2},
    {ELO_MODERN_FULL, 600000, 0},
};

struct table_view {
    const anchor* row;
    int rows;
};

template <int N>
constexpr table_view view_of(const anchor (&t)[N]) {
    return table_view{t, N};
}

static_assert(sizeof(CLASSIC_TABLE) / sizeof(CLASSIC_TABLE[0]) >= 2 && CLASSIC_TABLE[0].elo == ELO_LOWEST &&
                  CLASSIC_TABLE[sizeof(CLASSIC_TABLE) / sizeof(CLASSIC_TABLE[0]) - 1].elo == ELO_CLASSIC_FULL,
              "the Classic table spans the lowest setting to its full strength");
static_assert(sizeof(MODERN_TABLE) / sizeof(MODERN_TABLE[0]) >= 2 && MODERN_TABLE[0].elo == ELO_LOWEST &&
                  MODERN_TABLE[sizeof(MODERN_TABLE) / sizeof(MODERN_TABLE[0]) - 1].elo == ELO_MODERN_FULL,
              "the Modern table spans the lowest setting to its full strength");

// The choice is made among this many of the best moves.
constexpr int CHOICE_LINES = 4;

}  // namespace

int clamp_elo(int elo) { return elo < ELO_LOWEST ? ELO_LOWEST : elo > ELO_HIGHEST ? ELO_HIGHEST : elo; }

int full_strength_elo(search_kind kind) { return kind == search_kind::modern ? ELO_MODERN_FULL : ELO_CLASSIC_FULL; }

strength_plan strength_for(int elo, search_kind kind) {
    strength_plan p;
    elo = clamp_elo(elo);
    if (elo >= full_strength_elo(kind)) return p;
    const table_view t = kind == search_kind::modern ? view_of(MODERN_TABLE) : view_of(CLASSIC_TABLE);
    int r = 0;
    while (r + 2 < t.rows && t.row[r + 1].elo <= elo) ++r;
    const anchor& a = t.row[r];
    const anchor& b = t.row[r + 1];
    const double f = static_cast<double>(elo - a.elo) / static_cast<double>(b.elo - a.elo);
    p.active = true;
    p.lines = CHOICE_LINES;
    p.nodes = static_cast<uint64_t>(std::exp(std::log(a.nodes) + f * (std::log(b.nodes) - std::log(a.nodes))));
    p.temperature = static_cast<int>(a.temperature + f * (b.temperature - a.temperature) + 0.5);
    return p;
}

strength_plan plan_for_search(const engine_settings& set, const go_limits& lim) {
    if (!set.limit_strength || set.multipv != 1 || lim.analysis || lim.infinite || lim.depth_limited)
        return strength_plan{};
    return strength_for(set.elo, set.search);
}

int choose_line(const root_lines& t, int temperature, uint64_t random) {
    if (t.count <= 1 || temperature <= 0) return 0;
    double weight[MAX_LINES];
    double sum = 0;
    const int best = t.line[0].score;
    const auto is_mate = [](int score) { return score > MATE_BOUND || score < -MATE_BOUND; };
    for (int k = 0; k < t.count; ++k) {
        const int score = t.line[k].score;
        const double loss = static_cast<double>(best) - static_cast<double>(score);
        // A mate is never traded by chance: when the best line mates, or a
        // line differs from the best by a mate, only the best mate's own
        // score is chosen (mates in one and in two lie two points apart,
        // which no temperature would tell apart).
        weight[k] = score != best && (is_mate(best) || is_mate(score)) ? 0.0 : std::exp(-loss / temperature);
        sum += weight[k];
    }
    // 53 random bits make a uniform number in [0, 1)
    double u = static_cast<double>(random >> 11) * (1.0 / 9007199254740992.0) * sum;
    for (int k = 0; k < t.count; ++k) {
        if (u < weight[k]) return k;
        u -= weight[k];
    }
    return 0;
}

uint64_t strength_random_step(uint64_t* state) {
    // splitmix64 on a counter
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t strength_random(search_context* s) {
    // the counter starts at the clock
    if (!s->strength_counter_started) {
        s->strength_counter = now_ms() * 0x9E3779B97F4A7C15ull;
        s->strength_counter_started = true;
    }
    return strength_random_step(&s->strength_counter);
}
