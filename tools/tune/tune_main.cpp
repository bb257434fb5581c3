// Fits the evaluation's weights to labelled positions and writes them as a
// source file the engine compiles.
//   vorn_tune --data FILE [--out eval/weights_tuned.cpp] [--symbol tuned_weights]
//             [--epochs 1000] [--rate 1] [--threads 4] [--min-positions 500] [--l2 0]
//             [--from hand|tuned]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "board/setup.h"
#include "position/tables.h"
#include "tools/tune/tuner.h"

// Runs the fit in a fixed order: load the positions, find k for the starting weights, fit the
// weights with k held, measure the rounded result and write it out. Returns 2 for a bad command
// line, and 1 when there is no position to fit or the output cannot be written.
int main(int argc, char** argv) {
    std::string data, out = "eval/weights_tuned.cpp", symbol = "tuned_weights", from = "hand";
    tune::tune_options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value falls through to the unknown-argument branch, so
        // argv is not read past its end.
        const bool has_value = i + 1 < argc;
        if (a == "--data" && has_value) data = argv[++i];
        else if (a == "--out" && has_value) out = argv[++i];
        else if (a == "--symbol" && has_value) symbol = argv[++i];
        else if (a == "--from" && has_value) from = argv[++i];
        else if (a == "--epochs" && has_value) opt.epochs = std::atoi(argv[++i]);
        else if (a == "--rate" && has_value) opt.rate = std::atof(argv[++i]);
        else if (a == "--threads" && has_value) opt.threads = std::atoi(argv[++i]);
        else if (a == "--min-positions" && has_value) opt.min_positions = std::atoi(argv[++i]);
        else if (a == "--l2" && has_value) opt.l2 = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "vorn_tune: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    // atoi gives 0 for text that holds no number, so --threads x ends here. Zero epochs are
    // allowed and write the starting weights unchanged.
    if (data.empty() || opt.epochs < 0 || opt.threads < 1 || (from != "hand" && from != "tuned")) {
        std::fprintf(stderr, "usage: vorn_tune --data FILE [--out FILE] [--symbol NAME] [--epochs N] [--rate R] "
                             "[--threads T] [--min-positions N] [--l2 L] [--from hand|tuned]\n");
        return 2;
    }
    // Both calls come before load_positions, which sets up each FEN on a board and evaluates it.
    setup_tables();
    set_default_values();
    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [&start]() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    long skipped = 0;
    const tune::data_set d = tune::load_positions(data, &skipped);
    if (d.samples.empty()) {
        std::fprintf(stderr, "vorn_tune: no positions in %s\n", data.c_str());
        return 1;
    }
    std::printf("%zu positions (%ld lines skipped), %.1f s\n", d.samples.size(), skipped, seconds());
    std::vector<double> w = tune::to_vector(from == "hand" ? meval::hand_weights : meval::tuned_weights);
    // Fitted once to the starting weights and then kept, so that the errors before and after are
    // comparable and a lower one comes from the weights alone.
    const double k = tune::fit_scale(d, w, opt.threads);
    const double before = tune::mean_error(d, w, k, opt.threads);
    std::printf("k %.6f, error before %.6f, %.1f s\n", k, before, seconds());
    // Needed only for the count printed below; fit works out the same mask again from the same
    // data and limit.
    const std::vector<bool> frozen = tune::frozen_values(d, opt.min_positions);
    std::printf("%ld of %zu values kept at their start\n", static_cast<long>(std::count(frozen.begin(), frozen.end(), true)),
                frozen.size());
    std::fflush(stdout);
    // fit changes w in place. The error it reports is that of the weights before the epoch's step,
    // so the last line printed here is one step behind the final weights.
    tune::fit(d, &w, k, opt, [&](int epoch, double err) {
        if (epoch % 100 == 0 || epoch == opt.epochs) {
            std::printf("epoch %d error %.6f, %.1f s\n", epoch, err, seconds());
            std::fflush(stdout);
        }
    });
    // the error of the weights as written, rounded to whole centipawns
    const std::vector<double> rounded = tune::to_vector(tune::to_table(w));
    // weights_source rounds through to_table as well, so this is the error of the very numbers in
    // the file.
    const double after = tune::mean_error(d, rounded, k, opt.threads);
    std::printf("error after %.6f (before %.6f), %.1f s\n", after, before, seconds());
    // what a reader of the file needs to fit the same weights again; no
    // times, so that the same data always writes the same file
    char note[512];
    // The thread count belongs in the note because it decides how the floating-point sums are
    // split, which can change their last digits and so the fit.
    std::snprintf(note, sizeof(note),
                  "Fitted from the %s weights to %zu positions of %s (%d epochs, step %g,\n"
                  "%d threads, l2 %g, values counting in fewer than %d positions kept):\n"
                  "k %.6f, error %.6f before, %.6f after.",
                  from.c_str(), d.samples.size(), data.c_str(), opt.epochs, opt.rate, opt.threads, opt.l2,
                  opt.min_positions, k, before, after);
    std::ofstream file(out);
    file << tune::weights_source(w, symbol, note);
    // A stream that failed to open stays in its failed state through the write, so this test
    // catches that case too.
    if (!file) {
        std::fprintf(stderr, "vorn_tune: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("weights written to %s\n", out.c_str());
    return 0;
}
