// The search signature as the tests and the speed bench run it: the table and
// the node count of one entry live in the engine (search/signature.h); here
// the runs share one search context, kept from run to run as the engine
// keeps its own, so that state a search fails to reset shows.
#pragma once

#include <cstdint>

#include "search/signature.h"

namespace signature {

inline search_context* context() {
    static search_context s;
    return &s;
}

// The node count of one entry to its own depth, on the shared context.
inline uint64_t nodes_of(const entry& e) { return nodes_of(context(), e); }

// The total node count of all entries.
inline uint64_t total_nodes() {
    uint64_t total = 0;
    for (const entry& e : positions) total += nodes_of(e);
    return total;
}

}  // namespace signature
