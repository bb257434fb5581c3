// Builds that leave one group of the modern evaluation's terms out, to
// measure in matches what the group is worth: the program built with
//   cmake -DCMAKE_CXX_FLAGS=-DVORN_EVAL_WITHOUT=mobility ...
// plays with that group's weights at zero (or, for the endgame scaling,
// never scales). It is a switch of the build only, never an option of the
// engine; a build without the flag plays with every term.
#pragma once

#include "eval/weights.h"

namespace meval {

enum class term_group {
    none,
    mobility,         // the mobility tables of the four pieces
    pawn_structure,   // doubled, isolated, backward and connected pawns
    passed_pawns,     // passed pawns by rank, path, support, kings' distances, runners
    king_safety,      // attacks on the king's zone, safe checks, shield, storm, open files
    threats,          // pieces attacked by pawns and lesser pieces, hanging pieces
    pieces,           // bishop pair, rooks and queens on files and the seventh, outposts
    endgame_scaling,  // drawish material scaling the endgame score down
};

// The runs of the weight table that make up each group: first entry and the
// entry after the last, both group starts (see eval/weights.h).
struct weight_run {
    int first;
    int end;
};

constexpr weight_run group_runs(term_group g) {
    switch (g) {
        case term_group::mobility: return {MOB_KNIGHT, BISHOP_PAIR};
        case term_group::pawn_structure: return {DOUBLED, KING_ATTACK};
        case term_group::passed_pawns: return {PASSED, DOUBLED};
        case term_group::king_safety: return {KING_ATTACK, THREAT_BY_PAWN};
        case term_group::threats: return {THREAT_BY_PAWN, MOPUP_EDGE};
        case term_group::pieces: return {BISHOP_PAIR, PASSED};
        default: return {0, 0};
    }
}

// The table with the weights of group g at zero and every other one as it is.
constexpr weight_table without_group(const weight_table& t, term_group g) {
    weight_table out = t;
    const weight_run run = group_runs(g);
    for (int i = run.first; i < run.end; ++i) out.w[i] = score_pair{0, 0};
    return out;
}

// The group this build leaves out.
#ifdef VORN_EVAL_WITHOUT
inline constexpr term_group left_out_group = term_group::VORN_EVAL_WITHOUT;
#else
inline constexpr term_group left_out_group = term_group::none;
#endif

// Whether the endgame score is scaled down for drawish material.
inline constexpr bool scale_endgames = left_out_group != term_group::endgame_scaling;

// The weights the engine plays with: the tuned ones, less the group this
// build leaves out.
inline const weight_table& playing_weights() {
    if constexpr (left_out_group == term_group::none) {
        return tuned_weights;
    } else {
        static const weight_table t = without_group(tuned_weights, left_out_group);
        return t;
    }
}

}  // namespace meval
