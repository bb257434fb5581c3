// Self-play for the network's training data: the Modern search against
// itself at a fixed node count a move, one game after another in this
// process, from book openings and a few random plies, all drawn from one
// seeded generator, so that a seed and the settings give the same games and
// the same positions on every run. The engine keeps its tables and settings
// in program-wide variables: a process plays one game at a time, and
// parallel games are separate processes with seeds of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/netgen/record.h"

namespace nnue {
struct network;
}

namespace netgen {

// A small generator of its own (splitmix64), so that the games depend on
// nothing the standard library may implement differently.
struct random_source {
    uint64_t state;
    explicit random_source(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // uniform in [0, n), n > 0
    uint64_t below(uint64_t n) { return next() % n; }
};

// The seed of one process of a run: the run's seed and the process's number
// mixed, so that neighbouring numbers start far apart.
uint64_t worker_seed(uint64_t run_seed, uint64_t worker);

// The start positions of a book as FENs with all six fields: an EPD file
// (one position a line, the first four fields a FEN's) or a PGN file whose
// games' moves, in standard algebraic notation, are played from the start
// position. Lines or games that do not give a legal position are skipped and
// counted in *skipped. False with *error set when the file cannot be read
// or gives no position at all.
bool load_book(const std::string& path, std::vector<std::string>* fens, long* skipped, std::string* error);

// The position after the moves of a PGN movetext (move numbers, results,
// comments and annotation marks are passed over), as a FEN with all six
// fields; false when a move is not legal or not understood.
bool play_movetext(const std::string& movetext, std::string* fen);

struct play_settings {
    uint64_t nodes = 5000;      // nodes of every search ("go nodes")
    int random_min = 4;         // random plies after the book position, drawn
    int random_max = 8;         // uniformly between these two
    int opening_limit = 400;    // a game whose first search scores beyond this (cp) is given up
    int win_score = 1000;       // a side whose score stays at or above this (cp)
    int win_plies = 8;          //   for this many plies in a row wins
    int draw_from_ply = 80;     // from this many plies of the game on, a score within
    int draw_score = 10;        //   this (cp) of 0
    int draw_plies = 12;        //   for this many plies in a row is a draw
    int max_plies = 400;        // a game that reaches this many searched plies is a draw
    int hash_mb = 16;           // the table, cleared before every game
    // the search evaluates by a network (the one below, or the built-in one
    // when that is null) instead of the hand-made evaluation
    bool by_network = false;
    const nnue::network* network = nullptr;
};

// How a game ended.
enum class game_end {
    checkmate,
    stalemate,
    fifty_moves,
    repetition,
    material,      // neither side can mate
    adjudged_win,
    adjudged_draw,
    ply_limit,
    unbalanced,    // the opening was given up after the first search
};
const char* game_end_name(game_end e);

struct game_outcome {
    game_end end = game_end::unbalanced;
    int white_result = RESULT_DRAW;  // from White's view
    int plies = 0;                   // plies the searches played
    std::vector<training_position> kept;  // the kept positions, results filled in
};

// The engine's start-up work for the tool: its tables, its default values,
// and an input that never delivers a line, so that nothing typed or piped to
// the tool reaches a search. Call once before the first game.
void prepare_engine();

// Plays one game from the FEN `opening` after the random plies drawn from
// rng, and returns it with its kept positions: those where the side to move
// is not in check and the search's best move is neither a capture nor a
// promotion, with the search's score (mate scores are not kept) and the
// game's result, both from the side to move's view. A game whose random plies
// reach a position without legal moves comes back as unbalanced and empty.
game_outcome play_game(const std::string& opening, const play_settings& settings, random_source* rng);

// Whether a stored position is one the games keep: a legal position of a
// standard game, the side to move not in check, and the move a legal move
// of it that captures nothing and promotes nothing. False with *why set
// otherwise.
bool verify_position(const training_position& t, std::string* why);

// The network's score of the position of a FEN, centipawns from the side to
// move's view, as the engine's search computes it: both accumulators from a
// fresh refresh, then the inference. False with *why set when the FEN is no
// legal position of a standard game or does not read back as written (the
// engine's reader is forgiving; a score of a position other than the one
// written would mislead).
bool network_score(const nnue::network& net, const std::string& fen, int* score, std::string* why);

}  // namespace netgen
