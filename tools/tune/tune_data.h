// The tuner's data: games read from PGN and replayed on the engine's board,
// the quiet positions kept from them with the game's result, and the
// positions turned into the weights' counts that the tuner fits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eval/modern_eval.h"
#include "position/data.h"

namespace tune {

// One game of a PGN file: the result from White's side (1, 0.5, 0; -1 when
// the game has none) and the moves in coordinate notation, each marked when
// it came from the opening book.
struct game_record {
    double result = -1;
    std::vector<std::string> moves;
    std::vector<bool> book;
};

// Reads every game of a PGN text whose moves are written in coordinate
// notation (e2e4, e7e8q), as the match runner writes them.
std::vector<game_record> read_pgn(const std::string& text);

// True when the side to move is not in check and no capture or promotion
// that the quiescence search follows changes the static score.
bool is_quiet(position* pos);

// The quiet positions of one game after its book moves, as FEN text with the
// result: "FEN;result".
std::vector<std::string> quiet_positions(const game_record& game);

// One labelled position as the tuner keeps it: the non-zero counts of the
// weights (index, count), the phase, the two scales and the label.
struct sample {
    uint32_t first;  // into the shared list of counts
    uint16_t count;
    uint8_t phase;
    uint8_t scale_white;
    uint8_t scale_black;
    float label;
};

struct data_set {
    std::vector<sample> samples;
    std::vector<int16_t> index;
    std::vector<int16_t> coef;
};

// Reads "FEN;label" lines (label 1, 0.5, 0 or any win probability); lines
// that are not a legal position are skipped and counted in *skipped.
data_set load_positions(const std::string& path, long* skipped);
data_set parse_positions(const std::string& text, long* skipped);

// Score of one sample from White's side, for weights as floats (mg, eg of
// entry i at 2i and 2i+1).
double sample_score(const data_set& d, const sample& s, const std::vector<double>& w);

}  // namespace tune
