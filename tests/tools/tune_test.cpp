// The tuner on the committed sample of positions: the sample loads whole, the
// fitted weights lower its error, and the weights the tuner wrote at build
// time into a source file compile into this program and equal what the same
// run of the tuner computes here.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "eval/modern_eval.h"
#include "test_util.h"
#include "tools/tune/tuner.h"

namespace meval {
// Written by vorn_tune from the sample when the tests were built.
extern const weight_table sample_weights;
}  // namespace meval

namespace {

// The run the build made: keep in step with tests/CMakeLists.txt.
constexpr int SAMPLE_EPOCHS = 40;
constexpr int SAMPLE_THREADS = 2;

const tune::data_set& sample() {
    static const tune::data_set d = [] {
        long skipped = 0;
        tune::data_set s = tune::load_positions(std::string(VORN_SOURCE_DIR) + "/tools/tune/sample.txt", &skipped);
        EXPECT_EQ(skipped, 0);
        return s;
    }();
    return d;
}

TEST(Tuner, SampleLoadsWithTheEvaluationsOwnScores) {
    const tune::data_set& d = sample();
    ASSERT_GE(d.samples.size(), 2000u);
    // the tuner's score of each position is the engine's, but for the
    // engine's rounding to whole centipawns
    const std::vector<double> w = tune::to_vector(meval::hand_weights);
    meval::eval_context ctx;
    ctx.weights = &meval::hand_weights;
    long far = 0;
    for (const tune::sample& s : d.samples) ASSERT_TRUE(s.label == 0.0f || s.label == 0.5f || s.label == 1.0f);
    // the first positions set up again and scored by the engine
    std::ifstream in(std::string(VORN_SOURCE_DIR) + "/tools/tune/sample.txt");
    std::string line;
    for (std::size_t i = 0; i < 200 && std::getline(in, line); ++i) {
        const position p = testutil::setup(line.substr(0, line.rfind(';')));
        const double engine = meval::modern_eval(&p, &ctx) * p.color;
        if (std::abs(tune::sample_score(d, d.samples[i], w) - engine) > 2.0) ++far;
    }
    EXPECT_EQ(far, 0);
}

TEST(Tuner, FittingLowersTheErrorOfTheSample) {
    const tune::data_set& d = sample();
    std::vector<double> w = tune::to_vector(meval::hand_weights);
    const double k = tune::fit_scale(d, w, SAMPLE_THREADS);
    EXPECT_GT(k, 0.001);
    EXPECT_LT(k, 0.04);
    const double before = tune::mean_error(d, w, k, SAMPLE_THREADS);
    // the fitted scale is the best one: a little more or less is worse
    EXPECT_LE(before, tune::mean_error(d, w, k * 1.2, SAMPLE_THREADS));
    EXPECT_LE(before, tune::mean_error(d, w, k / 1.2, SAMPLE_THREADS));
    tune::tune_options opt;
    opt.epochs = SAMPLE_EPOCHS;
    opt.threads = SAMPLE_THREADS;
    double last = 1;
    tune::fit(d, &w, k, opt, [&](int, double err) { last = err; });
    const double after = tune::mean_error(d, w, k, SAMPLE_THREADS);
    EXPECT_LT(after, before * 0.98) << "before " << before << " after " << after;
    EXPECT_LT(last, before);
}

TEST(Tuner, WrittenWeightsCompileAndEqualTheFittedOnes) {
    const tune::data_set& d = sample();
    std::vector<double> w = tune::to_vector(meval::hand_weights);
    const double k = tune::fit_scale(d, w, SAMPLE_THREADS);
    tune::tune_options opt;
    opt.epochs = SAMPLE_EPOCHS;
    opt.threads = SAMPLE_THREADS;
    tune::fit(d, &w, k, opt, nullptr);
    const meval::weight_table fitted = tune::to_table(w);
    int differ = 0, moved = 0;
    for (int i = 0; i < meval::WEIGHT_COUNT; ++i) {
        differ += fitted.w[i].mg != meval::sample_weights.w[i].mg || fitted.w[i].eg != meval::sample_weights.w[i].eg;
        moved += fitted.w[i].mg != meval::hand_weights.w[i].mg || fitted.w[i].eg != meval::hand_weights.w[i].eg;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(moved, 20);
    // and the evaluation plays with them
    meval::eval_context ctx;
    ctx.weights = &meval::sample_weights;
    const position p = testutil::setup("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    meval::eval_trace trace;
    EXPECT_EQ(meval::modern_eval(&p, &ctx), meval::modern_eval_trace(&p, &meval::sample_weights, &trace));
    EXPECT_EQ(meval::trace_score(trace, meval::sample_weights), meval::trace_score(trace, fitted));
}

TEST(Tuner, SourceTextNamesEveryEntry) {
    const std::string text = tune::weights_source(tune::to_vector(meval::hand_weights), "some_weights");
    EXPECT_NE(text.find("const weight_table some_weights = {{"), std::string::npos);
    EXPECT_NE(text.find("// MATERIAL 0\n"), std::string::npos);
    EXPECT_NE(text.find("// TEMPO 0\n"), std::string::npos);
    std::size_t lines = 0;
    for (std::size_t at = text.find("\n    {"); at != std::string::npos; at = text.find("\n    {", at + 1)) ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(meval::WEIGHT_COUNT));
}

TEST(Tuner, SourceTextCarriesTheNoteAsComments) {
    const std::vector<double> w = tune::to_vector(meval::hand_weights);
    const std::string text = tune::weights_source(w, "some_weights", "fitted to a file\nk 0.005");
    EXPECT_NE(text.find("\n// fitted to a file\n// k 0.005\n#include"), std::string::npos);
    // without a note the text is the same but for the note's lines
    const std::string plain = tune::weights_source(w, "some_weights");
    EXPECT_EQ(plain.find("fitted to"), std::string::npos);
    EXPECT_EQ(text.size(), plain.size() + std::string("// fitted to a file\n// k 0.005\n").size());
}

}  // namespace
