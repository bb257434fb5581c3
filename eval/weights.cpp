/*
 * Holds the hand-set weights and maps a flat table index back to its group by linear search.
 */
#include "eval/weights.h"

#include "eval/weights_hand.h"

namespace meval {

const weight_table hand_weights = make_hand_weights();

namespace {

struct group_entry {
    const char* name;
    int start;
    int size;
};

constexpr group_entry groups[] = {
#define VORN_GROUP(name, n) {#name, name, n},
    VORN_WEIGHT_GROUPS(VORN_GROUP)
#undef VORN_GROUP
};

// Null when the index is negative or at least WEIGHT_COUNT.
const group_entry* group_of(int index) {
    for (const group_entry& g : groups)
        if (index >= g.start && index < g.start + g.size) return &g;
    return nullptr;
}

}  // namespace

const char* group_name(int index) {
    const group_entry* g = group_of(index);
    return g != nullptr ? g->name : "?";
}

// Index 6 gives 1, as PST_PAWN starts at 5; an index outside the table gives 0.
int group_offset(int index) {
    const group_entry* g = group_of(index);
    return g != nullptr ? index - g->start : 0;
}

}  // namespace meval
