#include "search/wdl_model.h"

#include <algorithm>
#include <cmath>

#include "search/state.h"
#include "tb/syzygy.h"

int wdl_material(const position* pos) {
    static constexpr int VALUE[6] = {0, 1, 3, 3, 5, 9};
    int m = 0;
    for (int kind = PAWN; kind <= QUEEN; ++kind)
        m += VALUE[kind] * (pos->piece_count[kind + 5] + pos->piece_count[-kind + 5]);
    return m;
}

namespace {

double poly(const double c[3], double x) { return c[0] + c[1] * x + c[2] * x * x; }

double sigmoid(double z) { return 1.0 / (1.0 + std::exp(-z)); }

}  // namespace

wdl_values wdl_of_score(int score, int material, const wdl_params& model) {
    wdl_values v;
    if (score >= TB_BOUND) {
        v.win = 1000;
        return v;
    }
    if (score <= -TB_BOUND) {
        v.loss = 1000;
        return v;
    }
    const double x = std::clamp(material, 17, 78) / 58.0;
    const double a = poly(model.a, x);
    const double b = std::max(poly(model.b, x), 1.0);
    // each rounded on its own, so that the win share never falls and the
    // loss share never rises as the score rises; the draw takes the rest
    v.win = static_cast<int>(std::lround(1000.0 * sigmoid((score - a) / b)));
    v.loss = static_cast<int>(std::lround(1000.0 * sigmoid((-score - a) / b)));
    if (v.win + v.loss > 1000) {
        // only where a(m) < 0 would make both likely: the larger one gives way
        if (v.win > v.loss)
            v.win = 1000 - v.loss;
        else
            v.loss = 1000 - v.win;
    }
    v.draw = 1000 - v.win - v.loss;
    return v;
}

wdl_values wdl_of_table(int result) {
    wdl_values v;
    if (result == tb::WIN)
        v.win = 1000;
    else if (result == tb::LOSS)
        v.loss = 1000;
    else
        v.draw = 1000;
    return v;
}
