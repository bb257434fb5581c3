// The settings a search reads. The front ends fill the engine object's record
// (engine/engine.h: the UCI options, Vorn.cfg and the console's words) while
// no search runs; every thread of a search reads it and none writes it. A
// bench searches with a record of its own at the values the program starts
// with.
#pragma once

#include <string>

// Which search the iterations run (the Search option).
enum class search_kind { classic, modern };

// The option's value names, and a value read back (either spelling of case);
// false for a name that is neither.
const char* search_kind_name(search_kind k);
bool read_search_kind(const std::string& text, search_kind* out);

// How the modern search evaluates a position (the Evaluation option): by
// the network (the built-in one, or the one EvalFile loaded) or by the
// hand-made evaluation. The Classic search keeps its own evaluation.
enum class modern_evaluation { network, hand_made };
const char* modern_evaluation_name(modern_evaluation e);
bool read_modern_evaluation(const std::string& text, modern_evaluation* out);

namespace nnue {
struct network;
}

// The null-move reduction the program starts with; the UCI option announces 2.
constexpr int START_NULL_MOVE = 1;
// The strength a limited engine plays at when UCI_Elo is not set.
constexpr int DEFAULT_ELO = 1800;

struct engine_settings {
    int null_move_reduction = START_NULL_MOVE;  // the Classic null move's depth reduction R
    int quiescence = 1;       // 1: leaves go to the quiescence search; 0: the static evaluation
    int multipv = 1;          // root lines to analyse
    int limit_strength = 0;   // UCI_LimitStrength
    int elo = DEFAULT_ELO;    // UCI_Elo, within the option's range
    int move_overhead = 0;    // milliseconds taken off every clock or movetime allotment
    int ponder = 0;           // the Ponder option: a "stop" then leaves the summary out of the log
    int chess960 = 0;         // UCI_Chess960: positions the front end sets up are Chess960 positions
    int threads = 1;          // search threads
    search_kind search = search_kind::classic;  // the Search option
    modern_evaluation evaluation = modern_evaluation::network;  // the Evaluation option
    // the network EvalFile loaded, owned by the engine object; null: the built-in one
    const nnue::network* eval_file = nullptr;
    int syzygy_probe_depth = 1;  // SyzygyProbeDepth: the least remaining depth probed inside the tree
    bool syzygy_rule50 = true;   // Syzygy50MoveRule: results the fifty-move rule turns count as draws
    // What the GUI's reporter adds; no search reads these.
    bool show_wdl = false;       // UCI_ShowWDL: win/draw/loss values on the info lines
    bool offer_ponder = false;   // the GUI asked to ponder: "bestmove" names the expected reply
};

// The values the program starts with: what a search context made without an
// engine object reads.
inline constexpr engine_settings START_SETTINGS{};
