// The modern evaluation: tapered middlegame and endgame terms of material,
// piece squares, mobility, pieces on files and outposts, pawn structure,
// king safety, threats and endgame knowledge, with weights from one table
// (eval/weights.h) that the tuner fits.
#pragma once

#include <cstdint>
#include <memory>

#include "eval/ablation.h"
#include "eval/weights.h"
#include "position/data.h"

namespace meval {

// The pawn terms of one pawn structure, kept because pawns move rarely: the
// structure is stored whole, so an entry can never answer for another one.
struct pawn_entry {
    uint64_t pawns[2];   // Black's and White's pawns; both empty marks a free slot
    uint64_t passed[2];  // passed pawns of Black and White
    int mg;
    int eg;
};

class pawn_table {
public:
    static constexpr int ENTRIES = 1 << 14;
    pawn_table() : entries_(new pawn_entry[ENTRIES]()) {}
    pawn_entry& slot(uint64_t black, uint64_t white) {
        uint64_t k = black * 0x9E3779B97F4A7C15ULL ^ (white + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
        k ^= k >> 29;
        return entries_[k & (ENTRIES - 1)];
    }
    void clear();

private:
    std::unique_ptr<pawn_entry[]> entries_;
};

// What one evaluation works with: the weights and its own pawn table. Each
// thread that evaluates keeps one of these; the weights are only read.
struct eval_context {
    const weight_table* weights = &playing_weights();
    pawn_table pawns;
    long long pawn_hits = 0;
    long long pawn_probes = 0;
};

// The weights' share of one evaluation, from White's side: for every weight
// how often it counts (White's count minus Black's), with the phase and the
// endgame scale, so that the tuner can recompute the score for any weights.
struct eval_trace {
    int coef[WEIGHT_COUNT];
    int phase;          // 0 bare kings and pawns .. 24 every piece on the board
    int scale_white;    // the endgame scale out of 64 when White is the side ahead
    int scale_black;    // the same when Black is
    int color;          // side to move
};

inline constexpr int PHASE_MAX = 24;
inline constexpr int SCALE_MAX = 64;

// The evaluation in centipawns from the side to move's point of view, like
// classic_eval. The first form uses the program's default context.
int modern_eval(const position* pos);
int modern_eval(const position* pos, eval_context* ctx);
// The same evaluation, filling trace for the tuner; the pawn table is not used.
int modern_eval_trace(const position* pos, const weight_table* weights, eval_trace* trace);
// The score (White's view) that a trace gives with the weights: the same
// integer arithmetic as the evaluation itself.
int trace_score(const eval_trace& trace, const weight_table& weights);

// The context that modern_eval(pos) uses; one thread at a time.
eval_context& default_context();

}  // namespace meval
