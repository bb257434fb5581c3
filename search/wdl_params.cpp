// Written by tools/fit_wdl.py (seed 23) from 4778 games (564611 positions);
// do not edit by hand. On 147699 positions of 1222 games left out of the fit:
// held-out log-loss 0.7500 (outcome shares alone 1.0720), Brier 0.4437 (0.6500).
#include "search/wdl_model.h"

extern const wdl_params WDL_CLASSIC = {{329.439277, -554.617547, 305.855756}, {135.720898, -35.771633, 97.343357}};
