// The builds that leave a group of the modern evaluation's terms out: each
// group zeroes exactly the weights of its terms, named as the tuner names
// them, and the ordinary build plays with every tuned weight.
#include "eval/ablation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "eval/modern_eval.h"

namespace {

struct group_case {
    meval::term_group group;
    std::set<std::string> names;  // the weight groups (eval/weights.h) it holds
};

const group_case cases[] = {
    {meval::term_group::mobility, {"MOB_KNIGHT", "MOB_BISHOP", "MOB_ROOK", "MOB_QUEEN"}},
    {meval::term_group::pawn_structure, {"DOUBLED", "ISOLATED", "BACKWARD", "CONNECTED"}},
    {meval::term_group::passed_pawns,
     {"PASSED", "PASSED_FREE", "PASSED_SUPPORTED", "PASSED_OWN_KING", "PASSED_THEIR_KING", "UNSTOPPABLE"}},
    {meval::term_group::king_safety,
     {"KING_ATTACK", "SAFE_CHECK", "SHIELD_NEAR", "SHIELD_FAR", "SHIELD_MISSING", "STORM_NEAR", "STORM_FAR",
      "KING_OPEN_FILE", "KING_HALF_OPEN_FILE"}},
    {meval::term_group::threats, {"THREAT_BY_PAWN", "THREAT_BY_MINOR", "THREAT_BY_ROOK", "HANGING"}},
    {meval::term_group::pieces,
     {"BISHOP_PAIR", "ROOK_OPEN", "ROOK_HALF_OPEN", "QUEEN_OPEN", "QUEEN_HALF_OPEN", "ROOK_SEVENTH",
      "QUEEN_SEVENTH", "KNIGHT_OUTPOST", "BISHOP_OUTPOST"}},
    // not a run of weights: the scaling is switched off in the evaluation
    {meval::term_group::endgame_scaling, {}},
    {meval::term_group::none, {}},
};

TEST(EvalAblation, EachGroupZeroesExactlyItsTerms) {
    for (const group_case& c : cases) {
        const meval::weight_table t = meval::without_group(meval::tuned_weights, c.group);
        int zeroed = 0, in_group = 0;
        for (int i = 0; i < meval::WEIGHT_COUNT; ++i) {
            const std::string name = meval::group_name(i);
            const meval::score_pair& was = meval::tuned_weights.w[i];
            if (c.names.count(name) != 0) {
                ++in_group;
                EXPECT_EQ(t.w[i].mg, 0) << name << " " << meval::group_offset(i);
                EXPECT_EQ(t.w[i].eg, 0) << name << " " << meval::group_offset(i);
                zeroed += was.mg != 0 || was.eg != 0;
            } else {
                EXPECT_EQ(t.w[i].mg, was.mg) << name << " " << meval::group_offset(i);
                EXPECT_EQ(t.w[i].eg, was.eg) << name << " " << meval::group_offset(i);
            }
        }
        // every group that owns weights owns some that are not zero already
        if (!c.names.empty()) {
            EXPECT_GT(in_group, 0);
            EXPECT_GT(zeroed, 0) << "group " << static_cast<int>(c.group);
        }
    }
}

TEST(EvalAblation, TheOrdinaryBuildPlaysWithEveryTerm) {
    EXPECT_EQ(meval::left_out_group, meval::term_group::none);
    EXPECT_TRUE(meval::scale_endgames);
    EXPECT_EQ(&meval::playing_weights(), &meval::tuned_weights);
    EXPECT_EQ(meval::default_context().weights, &meval::tuned_weights);
}

}  // namespace
