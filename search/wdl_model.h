// The win/draw/loss estimate of a score, for UCI_ShowWDL: a model of how
// often the engine's own games were won, drawn and lost from a score and the
// material on the board, fitted to those games by tools/fit_wdl.py, and the
// exact result where the endgame tables or a mate decide it.
#pragma once

#include "position/data.h"

// win  = 1 / (1 + exp(-(score - a(m)) / b(m)))
// loss = 1 / (1 + exp(-(-score - a(m)) / b(m)))
// draw = the rest; a and b are polynomials in x = m / 58 (m the material
// count, from 17 to 78) with their coefficients from the constant term up.
struct wdl_params {
    double a[3];
    double b[3];
};

// Per mille, from the side to move's view; the three sum to 1000.
struct wdl_values {
    int win = 0;
    int draw = 0;
    int loss = 0;
};

// The parameters fitted to the Classic search's games (search/wdl_params.cpp)
// and to the modern search's, which evaluates with the modern evaluation
// (search/wdl_params_modern.cpp).
extern const wdl_params WDL_CLASSIC;
extern const wdl_params WDL_MODERN;

// The parameter set of a search: the two searches score on different
// scales, so each has its own fit.
inline const wdl_params& wdl_model_for(bool modern) { return modern ? WDL_MODERN : WDL_CLASSIC; }

// The material count of the model: pawns 1, knights and bishops 3, rooks 5,
// queens 9, both sides together.
int wdl_material(const position* pos);

// The estimate for a search score at the root. Mate scores and table wins
// or losses (beyond TB_BOUND) are certain: 1000 0 0 or 0 0 1000.
wdl_values wdl_of_score(int score, int material, const wdl_params& model);

// The exact values of a result of the endgame tables at the root (tb::LOSS
// .. tb::WIN): a win 1000 0 0, a loss 0 0 1000, and everything between, a
// draw as the tables count with Syzygy50MoveRule on, 0 1000 0.
wdl_values wdl_of_table(int result);
