// Fitting the evaluation's weights to labelled positions: the mean squared
// error between the label and the sigmoid of the score, the sigmoid's scale
// fitted first, then Adam on every weight at once, the work shared by threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eval/weights.h"
#include "tools/tune/tune_data.h"

namespace tune {

// The weights as one vector: mg of entry i at 2i, eg at 2i + 1.
std::vector<double> to_vector(const meval::weight_table& t);
meval::weight_table to_table(const std::vector<double>& w);

// Mean of (label - sigmoid(k * score))^2 over the data.
double mean_error(const data_set& d, const std::vector<double>& w, double k, int threads);
// The k that makes the error of the weights smallest.
double fit_scale(const data_set& d, const std::vector<double>& w, int threads);

struct tune_options {
    int epochs = 1000;
    double rate = 1.0;  // Adam's step in centipawns
    int threads = 4;
    // A value that counts in fewer positions than this keeps its start: Adam
    // scales every step to the same size, and with little to go on such a
    // value would wander.
    int min_positions = 500;
    // Adds l2 * (value - start)^2 for every value to the error: a pull back
    // towards the starting values, for data too noisy to trust alone.
    double l2 = 0;
};

// Which values fit() leaves as they are: those of weights that count in
// fewer than min_positions positions of the data (for the middlegame value
// only positions with some middlegame phase, for the endgame value some
// endgame phase), and the middlegame values of the terms that are meant for
// the endgame only (the kings' distances to passed pawns, the pawn race, the
// bare king's drive to the edge), and the drive to the edge altogether.
std::vector<bool> frozen_values(const data_set& d, int min_positions);

// Runs Adam from w on the whole data set each step, the frozen values left as they are; report (if set) is
// called after every epoch with the epoch's number and the error.
void fit(const data_set& d, std::vector<double>* w, double k, const tune_options& opt,
         const std::function<void(int, double)>& report);

// C++ source that defines `const meval::weight_table <symbol>` with the
// weights rounded to whole centipawns, one commented line per entry; each
// line of note (what the weights were fitted to) becomes a comment at the top.
std::string weights_source(const std::vector<double>& w, const std::string& symbol, const std::string& note = "");

}  // namespace tune
