/*
 * Fits the evaluation's weights by gradient descent, so that a sigmoid of k times the score comes
 * close to the labels. A weight table is flattened into a vector with the midgame value of entry i
 * at 2i and its endgame value at 2i+1, and the fitting functions share that layout. fit_scale has
 * to supply k before fit runs. mean_error and fit split the samples over threads that write only
 * to slots of their own, which are added up after the join. weights_source turns the fitted vector
 * back into whole numbers and source text.
 */
#include "tools/tune/tuner.h"

#include <cmath>
#include <cstdio>
#include <thread>

namespace tune {

namespace {

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Runs body(first, last) on equal parts of [0, n) in the given number of threads.
template <class Body>
void in_parts(std::size_t n, int threads, Body body) {
    if (threads < 1) threads = 1;
    std::vector<std::thread> pool;
    // Rounded up so that the parts cover all of n. Ten items in four threads give parts of 3, 3, 3
    // and 1. Five items give 2, 2 and 1 and the fourth thread is not started, so callers must have
    // set its slot to zero beforehand.
    const std::size_t part = (n + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        const std::size_t first = t * part, last = std::min(n, first + part);
        if (first >= last) break;
        // body may be captured by reference because the threads are joined before this function
        // returns; t, first and last are copied because they change or end with the loop pass.
        pool.emplace_back([=, &body]() { body(t, first, last); });
    }
    for (std::thread& th : pool) th.join();
}

}  // namespace

std::vector<double> to_vector(const meval::weight_table& t) {
    std::vector<double> w(2 * meval::WEIGHT_COUNT);
    for (int i = 0; i < meval::WEIGHT_COUNT; ++i) {
        w[2 * i] = t.w[i].mg;
        w[2 * i + 1] = t.w[i].eg;
    }
    return w;
}

// Halves round away from zero: 12.5 becomes 13 and -12.5 becomes -13.
meval::weight_table to_table(const std::vector<double>& w) {
    meval::weight_table t{};
    for (int i = 0; i < meval::WEIGHT_COUNT; ++i)
        t.w[i] = meval::score_pair{static_cast<int>(std::lround(w[2 * i])), static_cast<int>(std::lround(w[2 * i + 1]))};
    return t;
}

double mean_error(const data_set& d, const std::vector<double>& w, double k, int threads) {
    if (d.samples.empty()) return 0;
    std::vector<double> sums(threads > 0 ? threads : 1, 0.0);
    in_parts(d.samples.size(), threads, [&](int t, std::size_t first, std::size_t last) {
        // Summed in a local and stored once, so that the threads do not keep writing to
        // neighbouring slots.
        double sum = 0;
        for (std::size_t i = first; i < last; ++i) {
            const sample& s = d.samples[i];
            const double e = s.label - sigmoid(k * sample_score(d, s, w));
            sum += e * e;
        }
        sums[t] = sum;
    });
    double total = 0;
    for (double s : sums) total += s;
    return total / static_cast<double>(d.samples.size());
}

double fit_scale(const data_set& d, const std::vector<double>& w, int threads) {
    // the error is smooth in k with one minimum in this range
    double lo = 0.0005, hi = 0.05;
    // Ternary search: each step compares the error at the two inner third points and drops the
    // outer third next to the worse one. The first step tries 0.017 and 0.0335. Sixty steps shrink
    // the range to about 1e-12, at the cost of two passes over all samples each.
    for (int step = 0; step < 60; ++step) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (mean_error(d, w, a, threads) < mean_error(d, w, b, threads)) hi = b;
        else lo = a;
    }
    return (lo + hi) / 2;
}

std::vector<bool> frozen_values(const data_set& d, int min_positions) {
    const int n = meval::WEIGHT_COUNT;
    std::vector<long> seen(2 * n, 0);
    for (const sample& s : d.samples) {
        for (uint32_t j = s.first; j < s.first + s.count; ++j) {
            // A midgame value has no effect on the score at phase 0, and an endgame value none at
            // the full phase, so such positions do not count for it.
            if (s.phase > 0) ++seen[2 * d.index[j]];
            if (s.phase < meval::PHASE_MAX) ++seen[2 * d.index[j] + 1];
        }
    }
    std::vector<bool> frozen(2 * n);
    for (int i = 0; i < 2 * n; ++i) frozen[i] = seen[i] < min_positions;
    // The midgame halves of these groups stay at their start, however many positions contain them.
    const int endgame_only[][2] = {{meval::PASSED_OWN_KING, meval::PASSED_OWN_KING_SIZE},
                                   {meval::PASSED_THEIR_KING, meval::PASSED_THEIR_KING_SIZE},
                                   {meval::UNSTOPPABLE, meval::UNSTOPPABLE_SIZE},
                                   {meval::MOPUP_EDGE, meval::MOPUP_EDGE_SIZE},
                                   {meval::MOPUP_CLOSE, meval::MOPUP_CLOSE_SIZE}};
    for (const auto& group : endgame_only)
        for (int i = group[0]; i < group[0] + group[1]; ++i) frozen[2 * i] = true;
    // The drive to the edge is knowledge the games cannot teach: an engine
    // that fails to mate with a rook leaves those positions labelled drawn.
    for (int i : {meval::MOPUP_EDGE, meval::MOPUP_CLOSE}) frozen[2 * i + 1] = true;
    return frozen;
}

// Adam on the full data set: each epoch sums the gradient over all samples and then takes one step
// per weight that is not frozen.
void fit(const data_set& d, std::vector<double>* w, double k, const tune_options& opt,
         const std::function<void(int, double)>& report) {
    const std::size_t n = w->size();
    const int threads = opt.threads > 0 ? opt.threads : 1;
    std::vector<double> m(n, 0.0), v(n, 0.0);
    // One gradient per thread. The split is the same in every epoch, so the slot of a thread that
    // is never started stays at zero.
    std::vector<std::vector<double>> parts(threads, std::vector<double>(n));
    std::vector<double> errors(threads);
    const double beta1 = 0.9, beta2 = 0.999, eps = 1e-8;
    const double scale = 2.0 / static_cast<double>(d.samples.size() ? d.samples.size() : 1);
    const std::vector<bool> frozen = frozen_values(d, opt.min_positions);
    // Must be copied before the first step, since the l2 term pulls the weights back to these
    // values and not to zero.
    const std::vector<double> start = *w;
    for (int epoch = 1; epoch <= opt.epochs; ++epoch) {
        in_parts(d.samples.size(), threads, [&](int t, std::size_t first, std::size_t last) {
            std::vector<double>& g = parts[t];
            std::fill(g.begin(), g.end(), 0.0);
            double err = 0;
            for (std::size_t i = first; i < last; ++i) {
                const sample& s = d.samples[i];
                double mg = 0, eg = 0;
                for (uint32_t j = s.first; j < s.first + s.count; ++j) {
                    mg += (*w)[2 * d.index[j]] * d.coef[j];
                    eg += (*w)[2 * d.index[j] + 1] * d.coef[j];
                }
                // The formula of sample_score, written out because the gradient needs sc and ph on
                // their own.
                const double sc = (eg > 0 ? s.scale_white : s.scale_black) / double(meval::SCALE_MAX);
                const double ph = s.phase / double(meval::PHASE_MAX);
                const double score = mg * ph + eg * sc * (1 - ph);
                const double sg = sigmoid(k * score);
                err += (s.label - sg) * (s.label - sg);
                // Derivative of half the squared error by the score; the missing factor 2 is in
                // scale. At score 0 with label 1 it is -0.125 k, so a weight with a positive count
                // is pushed up.
                const double back = (sg - s.label) * sg * (1 - sg) * k;
                const double gm = back * ph, ge = back * sc * (1 - ph);
                for (uint32_t j = s.first; j < s.first + s.count; ++j) {
                    g[2 * d.index[j]] += gm * d.coef[j];
                    g[2 * d.index[j] + 1] += ge * d.coef[j];
                }
            }
            errors[t] = err;
        });
        double err = 0;
        for (int t = 0; t < threads; ++t) err += errors[t];
        // m and v start at zero and are too small in early epochs; these divisors correct that. In
        // epoch 1 m is 0.1 g and c1 is 0.1, so the first step is close to opt.rate in size
        // whatever the gradient.
        const double c1 = 1 - std::pow(beta1, epoch), c2 = 1 - std::pow(beta2, epoch);
        for (std::size_t i = 0; i < n; ++i) {
            if (frozen[i]) continue;
            double g = 0;
            for (int t = 0; t < threads; ++t) g += parts[t][i];
            g = g * scale + 2 * opt.l2 * ((*w)[i] - start[i]);
            m[i] = beta1 * m[i] + (1 - beta1) * g;
            v[i] = beta2 * v[i] + (1 - beta2) * g * g;
            (*w)[i] -= opt.rate * (m[i] / c1) / (std::sqrt(v[i] / c2) + eps);
        }
        if (report) report(epoch, err / static_cast<double>(d.samples.size() ? d.samples.size() : 1));
    }
}

std::string weights_source(const std::vector<double>& w, const std::string& symbol, const std::string& note) {
    const meval::weight_table t = to_table(w);
    std::string out =
        "// The weights the engine plays with, written by the tuner (tools/tune):\n"
        "// make tune fits them to the positions of data/, make datagen makes those.\n";
    // the note's lines as comments, so that the file says what it was fitted to
    std::size_t from = 0;
    // Each line gets its own comment marker, since a bare line break in the note would put its
    // text into the code.
    while (from < note.size()) {
        std::size_t end = note.find('\n', from);
        if (end == std::string::npos) end = note.size();
        out += "// " + note.substr(from, end - from) + "\n";
        from = end + 1;
    }
    // A const object at namespace scope is local to its file in C++; the extern declaration ahead
    // of the definition lets other files link to it.
    out +=
        "#include \"eval/weights.h\"\n\n"
        "namespace meval {\n\n"
        "extern const weight_table " + symbol + ";\n"
        "const weight_table " + symbol + " = {{\n";
    char line[128];
    for (int i = 0; i < meval::WEIGHT_COUNT; ++i) {
        std::snprintf(line, sizeof(line), "    {%d, %d},  // %s %d\n", t.w[i].mg, t.w[i].eg, meval::group_name(i),
                      meval::group_offset(i));
        out += line;
    }
    out += "}};\n\n}  // namespace meval\n";
    return out;
}

}  // namespace tune
