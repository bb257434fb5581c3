// Written by tools/fit_wdl.py (seed 23) from 3979 games (488871 positions);
// do not edit by hand. On 127802 positions of 1021 games left out of the fit:
// held-out log-loss 0.7121 (outcome shares alone 1.0929), Brier 0.4354 (0.6628).
#include "search/wdl_model.h"

extern const wdl_params WDL_MODERN = {{679.074810, -1302.676355, 711.661542}, {325.432146, -654.379950, 443.632081}};
