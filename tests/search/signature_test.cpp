// The search signature: the node total of a fixed set of searches, the same
// in every build and in every run, and equal to the committed figure.
#include <gtest/gtest.h>

#include "bench/signature.h"

namespace {

TEST(SearchSignature, MatchesTheCommittedTotalTwiceInOneProcess) {
    const uint64_t first = signature::total_nodes();
    EXPECT_EQ(first, signature::expected_total);
    // state left over from the first run must not change the second
    EXPECT_EQ(signature::total_nodes(), first);
}

// Each entry searches something: a position the reader refuses or one
// without moves would add nothing and weaken the signature.
TEST(SearchSignature, EveryEntrySearches) {
    for (const signature::entry& e : signature::positions) {
        SCOPED_TRACE(e.name);
        EXPECT_GT(signature::nodes_of(e), 1000u);
    }
}

}  // namespace
