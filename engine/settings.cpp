#include "engine/settings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/table_and_book.h"
#include "eval/nnue/builtin.h"
#include "eval/nnue/network.h"
#include "io/log.h"
#include "io/words.h"
#include "position/tables.h"
#include "search/engine.h"
#include "search/multipv.h"
#include "search/poll.h"
#include "search/settings.h"
#include "search/state.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"
#include "tb/syzygy.h"

namespace {

using io::same_text;
using io::is_blank;

// A decimal option value; saturates far beyond any option's range.
int option_number(const std::string& w) { return static_cast<int>(io::leading_number(w, 100000000)); }

// EvalFile's value for the network built into the program.
constexpr char BUILT_IN_NETWORK[] = "<built-in>";

// The upper end of the Move Overhead option, in milliseconds.
constexpr int MAX_MOVE_OVERHEAD = 5000;

// ---- The values of Vorn.cfg's lines ----

// Numbers saturate here instead of overflowing.
constexpr int NUMBER_CAP = 99999999;
// Piece values stay far below the mate score of the search.
constexpr int PIECE_VALUE_CAP = 100000;

// The text after the "=" of a line and the blanks behind it, or null when the
// line has no "=".
const char* value_text(const char* line) {
    const char* eq = static_cast<const char*>(std::memchr(line, '=', std::strlen(line)));
    if (eq == nullptr) return nullptr;
    ++eq;
    while (*eq == ' ' || *eq == '\t') ++eq;
    return eq;
}

// A number value: the run of digits after "="; 0 without "=" or digits.
int number_value(const char* line) {
    const char* s = value_text(line);
    if (s == nullptr) return 0;
    int v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) v = io::append_digit(v, *s - '0', NUMBER_CAP);
    return v;
}

// A flag value: on when the value starts with 1, t or T.
int flag_value(const char* line) {
    const char* s = value_text(line);
    return s != nullptr && (*s == '1' || *s == 't' || *s == 'T') ? 1 : 0;
}

// The whole value after "=", blanks inside kept and the blanks and line end
// behind it cut off; empty without "=".
std::string text_value(const char* line) {
    std::string v;
    if (const char* t = value_text(line)) v = t;
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

// The OwnBook key: a bare key, or one with no value, switches the book on, as
// it always has; "false", "0", "off" and "no" (in any case) switch it off,
// any other value on.
int book_switch(const char* line) {
    if (value_text(line) == nullptr) return 1;
    const std::string v = text_value(line);
    for (const char* off : {"false", "0", "off", "no"})
        if (same_text(v, off)) return 0;
    return 1;
}

// ---- The UCI options ----

void set_ponder(engine& e, const setting&, const option_request& r) {
    e.settings.ponder = same_text(r.word[2], "true") ? 1 : 0;
    // the expected reply goes with "bestmove" once the GUI asks to ponder
    e.settings.offer_ponder = e.settings.ponder == 1;
}

void set_quiescence(engine& e, const setting&, const option_request& r) {
    e.settings.quiescence = same_text(r.word[3], "false") ? 0 : 1;
}

void set_logging(engine&, const setting&, const option_request& r) {
    if (same_text(r.word[2], "false")) {
        log_dialogue = 0;
    } else {
        log_dialogue = 1;
        std::printf("ok logging\n");
    }
}

// A value outside the announced range gives the announced default.
void set_null_move(engine& e, const setting& o, const option_request& r) {
    const int v = option_number(r.word[3]);
    e.settings.null_move_reduction = v >= o.min && v <= o.max ? v : o.default_value;
}

void set_chess960(engine& e, const setting&, const option_request& r) {
    if (same_text(r.word[2], "true")) {
        e.settings.chess960 = 1;
        std::printf("ok 960\n");
    } else if (same_text(r.word[2], "false")) {
        e.settings.chess960 = 0;
    }
    // the game position follows at once, as a GUI that switches the rules
    // after sending the position expects
    e.uci_game.chess960 = e.settings.chess960;
}

void set_hash(engine& e, const setting& o, const option_request& r) { set_hash_option(e, o, r.value); }
void clear_hash(engine& e, const setting&, const option_request&) { tt_clear(&e.table); }

void set_own_book(engine& e, const setting&, const option_request& r) {
    set_book_option(&e.book, same_text(r.value, "true"), e.book.settings.file);
}

void set_book_file(engine& e, const setting&, const option_request& r) {
    set_book_option(&e.book, e.book.settings.on, same_text(r.value, "<empty>") ? "" : r.value);
}

void set_multipv(engine& e, const setting& o, const option_request& r) {
    e.settings.multipv = clamp_to_range(o, option_number(r.word[2]));
}

void set_limit_strength(engine& e, const setting&, const option_request& r) {
    e.settings.limit_strength = same_text(r.word[2], "true") ? 1 : 0;
}

void set_elo(engine& e, const setting& o, const option_request& r) {
    e.settings.elo = clamp_to_range(o, option_number(r.word[2]));
}

// A value that is no number of threads within the range is refused in one
// line, as Hash refuses a value that is no size, and the search keeps the
// threads it has. The option is read between searches (a setoption that
// comes during one waits for its end); when not all threads can be had, the
// search keeps those that could.
void set_threads(engine& e, const setting& o, const option_request& r) {
    const int64_t asked = io::is_count(r.value) ? io::leading_number(r.value, o.max + 1) : -1;
    if (asked < o.min || asked > o.max) {
        const int kept = search_threads();
        std::printf("info string Threads must be a number from %d to %d; the search stays at %d thread%s\n", o.min,
                    o.max, kept, kept == 1 ? "" : "s");
        return;
    }
    const int v = static_cast<int>(asked);
    if (!set_search_threads(v, e.settings.search)) {
        std::printf("info string Threads: %d threads cannot be had; the search keeps %d\n", v, search_threads());
        e.settings.threads = search_threads();
        return;
    }
    e.settings.threads = v;
}

void set_move_overhead(engine& e, const setting& o, const option_request& r) {
    e.settings.move_overhead = clamp_to_range(o, option_number(r.word[3]));
}

// The folders of endgame tables, separated by ':'; an empty value unloads
// them. Each file refused and the tables found are named in info lines.
void set_syzygy_path(engine&, const setting&, const option_request& r) {
    const tb::load_result found = tb::load(r.value);
    for (const std::string& p : found.problems) std::printf("info string %s\n", p.c_str());
    if (r.value.empty() || r.value == "<empty>") return;
    std::printf("info string Syzygy tables: %d found (%d with DTZ), largest %d pieces\n", found.tables,
                found.dtz_tables, found.largest);
}

// The least remaining depth at which the search probes the tables inside its
// tree: a higher value probes less, as the option does in the engines GUI
// users load beside this one (see table_score).
void set_syzygy_depth(engine& e, const setting& o, const option_request& r) {
    e.settings.syzygy_probe_depth = clamp_to_range(o, option_number(r.value));
}

void set_syzygy_rule50(engine& e, const setting&, const option_request& r) {
    e.settings.syzygy_rule50 = !same_text(r.value, "false");
}

// Win/draw/loss values on the info lines (uci/report.cpp).
void set_show_wdl(engine& e, const setting&, const option_request& r) {
    e.settings.show_wdl = same_text(r.value, "true");
}

// A value that names neither search leaves the choice as it was.
// The helper threads get the tables of the modern search here, before any
// search, so that none has to make them while it searches.
void set_search(engine& e, const setting&, const option_request& r) {
    if (!read_search_kind(r.value, &e.settings.search)) {
        std::printf("info string Search is Classic or Modern; it stays %s\n", search_kind_name(e.settings.search));
        return;
    }
    remark_stand_in_table_again(&e.search);
    if (!ready_search_threads(e.settings.search)) {
        std::printf("info string Threads: the %s search's tables cannot be had for %d threads; the search keeps %d\n",
                    search_kind_name(e.settings.search), e.settings.threads, search_threads());
        e.settings.threads = search_threads();
    }
}

// The network file the modern search evaluates by. "<built-in>" or an empty
// value goes back to the network inside the program. A file that cannot be
// read, is cut short, has another layout or a wrong checksum is refused in
// one line and the network in use stays.
void load_eval_file(engine& e, const std::string& value) {
    if (value.empty() || same_text(value, BUILT_IN_NETWORK)) {
        e.eval_file_network.reset();
        e.eval_file.clear();
        e.settings.eval_file = nullptr;
        return;
    }
    auto net = std::make_shared<nnue::network>();
    std::string reason;
    if (!nnue::load_network(value, net.get(), &reason)) {
        std::printf("info string EvalFile refused: %s; the evaluation keeps %s\n", reason.c_str(),
                    e.eval_file.empty() ? "the built-in network" : e.eval_file.c_str());
        return;
    }
    // the output buckets are named only where there are several
    const std::string buckets = net->buckets > 1 ? ", " + std::to_string(net->buckets) + " output buckets" : "";
    std::printf("info string EvalFile: %s loaded, %d hidden neurons%s\n", value.c_str(), net->hidden, buckets.c_str());
    e.eval_file_network = std::move(net);
    e.eval_file = value;
    e.settings.eval_file = e.eval_file_network.get();
}

void set_eval_file(engine& e, const setting&, const option_request& r) { load_eval_file(e, r.value); }

// A value that names neither evaluation leaves the choice as it was.
void set_evaluation(engine& e, const setting&, const option_request& r) {
    if (!read_modern_evaluation(r.value, &e.settings.evaluation)) {
        std::printf("info string Evaluation is Network or Hand-made; it stays %s\n",
                    modern_evaluation_name(e.settings.evaluation));
        return;
    }
    if (e.settings.evaluation == modern_evaluation::network && nnue::builtin_network() == nullptr &&
        e.settings.eval_file == nullptr)
        std::printf("info string Evaluation: the built-in network is unusable (%s); the search evaluates by hand\n",
                    nnue::builtin_network_problem().c_str());
}

// ---- The keys of Vorn.cfg ----

// The null-move reduction is taken only while the setting is within 0..9;
// other values leave the setting as it was.
void config_null_move(engine& e, const setting&, const char* line) {
    const int v = number_value(line);
    if (v <= 9) e.settings.null_move_reduction = v;
}

// A piece value, capped; Black's stored with the sign turned. The row's
// default_value is the piece code.
void config_piece_value(engine&, const setting& o, const char* line) {
    const int v = number_value(line);
    const int capped = v > PIECE_VALUE_CAP ? PIECE_VALUE_CAP : v;
    value_piece[o.default_value + 7] = o.default_value > 0 ? capped : -capped;
}

void config_logging(engine&, const setting&, const char* line) { log_wanted = flag_value(line); }

// The name ends at the first blank or line end; a line without "=" keeps the
// name it had.
void config_log_file(engine&, const setting&, const char* line) {
    const char* s = value_text(line);
    if (s == nullptr) return;
    size_t n = 0;
    while (s[n] != '\0' && s[n] != ' ' && s[n] != '\t' && s[n] != '\n' && s[n] != '\r' && n < sizeof log_file - 1) ++n;
    std::memcpy(log_file, s, n);
    log_file[n] = '\0';
}

void config_own_book(engine& e, const setting&, const char* line) { e.config.own_book = book_switch(line); }
void config_book_depth(engine& e, const setting&, const char* line) { e.config.book_depth = number_value(line); }
void config_hash(engine& e, const setting&, const char* line) { e.config.hash_size = number_value(line); }

// the search the iterations run: Classic or Modern (search/engine.h)
void config_search(engine& e, const setting&, const char* line) {
    read_search_kind(text_value(line), &e.settings.search);
}

void config_eval_file(engine& e, const setting&, const char* line) {
    if (value_text(line) != nullptr) load_eval_file(e, text_value(line));
}

void config_evaluation(engine& e, const setting&, const char* line) {
    read_modern_evaluation(text_value(line), &e.settings.evaluation);
}

// the book file for OwnBook: the whole value, blanks inside kept
void config_book_file(engine& e, const setting&, const char* line) { e.book.settings.file = text_value(line); }

// ---- The console's words ----

// The depth limit when the engine reply is limited by time only.
constexpr int FULL_DEPTH = 64;
// Milliseconds that stand for no time limit at all.
constexpr int64_t NO_TIME_LIMIT = 99999999999999;

// Limits the engine reply by time: N seconds per move, within the row's
// range.
void console_time(engine& e, const setting& o, const char* line) {
    int n = 0;
    if (io::read_int_argument(line, &n) && n >= o.min && n <= o.max) {
        e.reply.time_ms = static_cast<int64_t>(n) * 1000;
        e.reply.depth = FULL_DEPTH;
        std::printf("\nset search time per move to %ds\n", n);
        return;
    }
    std::printf("\nsearch time out of bounds, valid values: 1-300s\n");
}

// Limits the engine reply by depth: "sd N" for N within the row's range,
// after which the reply searches depths 1 to N - 1. The refusal names the
// range the help text gives.
void console_depth(engine& e, const setting& o, const char* line) {
    int n = 0;
    // without a number there is nothing to echo
    if (io::read_int_argument(line, &n)) {
        std::printf("\nsd %d", n);
        if (n >= o.min && n <= o.max) {
            e.reply.depth = n;
            e.reply.time_ms = NO_TIME_LIMIT;
            std::printf("\nset search depth to %ds\n", n);
            return;
        }
    }
    std::printf("\nsearch depth out of bounds, valid depths: 1-64\n");
}

// "search" names the search the iterations run; "search Classic" or
// "search Modern" chooses it.
void console_search(engine& e, const setting&, const char* line) {
    const std::vector<std::string> words = io::words_of(line);
    if (words.size() >= 2 && !read_search_kind(words[1], &e.settings.search))
        std::printf("\nsearch: Classic or Modern");
    std::printf("\nsearch: %s\n", search_kind_name(e.settings.search));
}

constexpr unsigned UCI = TAKEN_BY_UCI;
constexpr unsigned CONFIG = TAKEN_BY_CONFIG;
constexpr unsigned CONSOLE = TAKEN_BY_CONSOLE;

// A Vorn.cfg key of a piece value; its piece code is kept as the default.
constexpr setting piece_key(const char* key, int code) {
    return {key, CONFIG, option_type::spin, "", code, 0, PIECE_VALUE_CAP, {}, 0, original_echo::none, nullptr,
            key,  config_piece_value, nullptr, nullptr};
}

// The options GUIs have always seen come first, in their order, each with the
// line it has always had; the options added since follow, then the rows
// only Vorn.cfg or the console takes. Vorn.cfg's keys are tested in the
// table's order; no key begins another, so each line sets at most one.
constexpr setting SETTINGS[] = {
    // name, front ends, type, default text, default, min, max, combo values,
    // matched words, echo, setoption; Vorn.cfg key and line; console word and line
    {"useInternalOpeningBook", UCI, option_type::check, "false", 0, 0, 0, {}, 1, original_echo::none, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    // Vorn.cfg's Ponder key is taken and has no effect
    {"Ponder", UCI | CONFIG, option_type::check, "true", 0, 0, 0, {}, 1, original_echo::none, set_ponder, "Ponder",
     nullptr, nullptr, nullptr},
    {"Quiescent Search", UCI, option_type::check, "true", 0, 0, 0, {}, 1, original_echo::none, set_quiescence,
     nullptr, nullptr, nullptr, nullptr},
    // the GUI's Logging writes the dialogue into the log; Vorn.cfg's opens
    // the log at all
    {"Logging", UCI | CONFIG, option_type::check, "true", 0, 0, 0, {}, 1, original_echo::none, set_logging,
     "Logging", config_logging, nullptr, nullptr},
    // The announced default is what a GUI sets; a fresh engine searches with
    // START_NULL_MOVE until told otherwise, as it always has.
    {"NullMove Reduction", UCI | CONFIG, option_type::spin, "", 2, 0, 4, {}, 1, original_echo::value, set_null_move,
     "Nullmove", config_null_move, nullptr, nullptr},
    // Shown for GUIs that look for it; only echoes the value it was given.
    {"Research Value", UCI, option_type::spin, "", 50, 0, 150, {}, 1, original_echo::value, nullptr, nullptr, nullptr,
     nullptr, nullptr},
    {"UCI_Chess960", UCI, option_type::check, "false", 0, 0, 0, {}, 1, original_echo::chess960, set_chess960,
     nullptr, nullptr, nullptr, nullptr},
    // Vorn.cfg's Hash is put into force at start-up (console/console.cpp)
    {"Hash", UCI | CONFIG, option_type::spin, "", 0, 0, TT_MAX_MB, {}, 0, original_echo::none, set_hash, "Hash",
     config_hash, nullptr, nullptr},
    {"Clear Hash", UCI, option_type::button, "", 0, 0, 0, {}, 0, original_echo::none, clear_hash, nullptr, nullptr,
     nullptr, nullptr},
    {"OwnBook", UCI | CONFIG, option_type::check, "false", 0, 0, 0, {}, 0, original_echo::none, set_own_book,
     "OwnBook", config_own_book, nullptr, nullptr},
    {"BookFile", UCI | CONFIG, option_type::string, "<empty>", 0, 0, 0, {}, 0, original_echo::none, set_book_file,
     "BookFile", config_book_file, nullptr, nullptr},
    {"MultiPV", UCI, option_type::spin, "", 1, 1, MAX_LINES, {}, 1, original_echo::none, set_multipv, nullptr,
     nullptr, nullptr, nullptr},
    {"UCI_LimitStrength", UCI, option_type::check, "false", 0, 0, 0, {}, 1, original_echo::none, set_limit_strength,
     nullptr, nullptr, nullptr, nullptr},
    {"UCI_Elo", UCI, option_type::spin, "", DEFAULT_ELO, ELO_LOWEST, ELO_HIGHEST, {}, 1, original_echo::none, set_elo,
     nullptr, nullptr, nullptr, nullptr},
    // the search threads (search/threads.h); 1, the default, is the engine
    // of one thread, node for node
    {"Threads", UCI, option_type::spin, "", 1, 1, MAX_THREADS, {}, 0, original_echo::none, set_threads, nullptr,
     nullptr, nullptr, nullptr},
    {"Move Overhead", UCI, option_type::spin, "", 0, 0, MAX_MOVE_OVERHEAD, {}, 2, original_echo::none,
     set_move_overhead, nullptr, nullptr, nullptr, nullptr},
    {"Search", UCI | CONFIG | CONSOLE, option_type::combo, "Classic", 0, 0, 0, {"Classic", "Modern"}, 0,
     original_echo::none, set_search, "Search", config_search, "search", console_search},
    {"SyzygyPath", UCI, option_type::string, "<empty>", 0, 0, 0, {}, 0, original_echo::none, set_syzygy_path,
     nullptr, nullptr, nullptr, nullptr},
    {"SyzygyProbeDepth", UCI, option_type::spin, "", 1, 1, 64, {}, 0, original_echo::none, set_syzygy_depth, nullptr,
     nullptr, nullptr, nullptr},
    {"Syzygy50MoveRule", UCI, option_type::check, "true", 0, 0, 0, {}, 0, original_echo::none, set_syzygy_rule50,
     nullptr, nullptr, nullptr, nullptr},
    {"UCI_ShowWDL", UCI, option_type::check, "false", 0, 0, 0, {}, 0, original_echo::none, set_show_wdl, nullptr,
     nullptr, nullptr, nullptr},
    // how the modern search evaluates, and the network file it reads
    {"Evaluation", UCI | CONFIG, option_type::combo, "Network", 0, 0, 0, {"Network", "Hand-made"}, 0,
     original_echo::none, set_evaluation, "Evaluation", config_evaluation, nullptr, nullptr},
    {"EvalFile", UCI | CONFIG, option_type::string, BUILT_IN_NETWORK, 0, 0, 0, {}, 0, original_echo::none,
     set_eval_file, "EvalFile", config_eval_file, nullptr, nullptr},
    // the piece values of Vorn.cfg, in the order its keys have always been
    // tested
    piece_key("WhitePawn", PAWN),
    piece_key("WhiteKnight", KNIGHT),
    piece_key("WhiteRook", ROOK),
    piece_key("WhiteBishop", BISHOP),
    piece_key("WhiteQueen", QUEEN),
    piece_key("BlackQueen", -QUEEN),
    piece_key("BlackBishop", -BISHOP),
    piece_key("BlackRook", -ROOK),
    piece_key("BlackKnight", -KNIGHT),
    piece_key("BlackPawn", -PAWN),
    {"Logfile", CONFIG, option_type::string, "Vorn.log", 0, 0, 0, {}, 0, original_echo::none, nullptr, "Logfile",
     config_log_file, nullptr, nullptr},
    {"BookDepth", CONFIG, option_type::spin, "", 0, 0, NUMBER_CAP, {}, 0, original_echo::none, nullptr, "BookDepth",
     config_book_depth, nullptr, nullptr},
    // the console's limits of the engine reply: seconds per move, depth (the
    // defaults are reply_limits' start values; a reply limited by time runs
    // to depth 64, beyond the range a user may give)
    {"st", CONSOLE, option_type::spin, "", 15, 1, 300, {}, 0, original_echo::none, nullptr, nullptr, nullptr, "st",
     console_time},
    {"sd", CONSOLE, option_type::spin, "", 64, 2, 63, {}, 0, original_echo::none, nullptr, nullptr, nullptr, "sd",
     console_depth},
};

// The name of a setoption line (its words between "name" and "value", joined
// by one blank) and its value (everything after the word "value", blanks at
// either end cut off).
void split_option(const std::string& line, std::string* name, std::string* value) {
    size_t i = 0;
    int word = 0;
    bool in_name = false;
    name->clear();
    value->clear();
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (start == i) break;
        const std::string w = line.substr(start, i - start);
        ++word;
        if (word == 2 && same_text(w, "name")) {
            in_name = true;
            continue;
        }
        if (in_name && same_text(w, "value")) {
            size_t a = i, b = line.size();
            while (a < b && is_blank(line[a])) ++a;
            while (b > a && is_blank(line[b - 1])) --b;
            *value = line.substr(a, b - a);
            return;
        }
        if (in_name) *name += (name->empty() ? "" : " ") + w;
    }
}

// True when the request names the option o.
bool names(const setting& o, const option_request& r) {
    if ((o.front_ends & TAKEN_BY_UCI) == 0) return false;
    if (o.matched_words == 0) return same_text(r.name, o.name);
    const std::vector<std::string> own = io::words_of(o.name);
    for (int i = 0; i < o.matched_words; ++i)
        if (static_cast<size_t>(i) >= own.size() || !same_text(r.word[i], own[static_cast<size_t>(i)].c_str()))
            return false;
    return true;
}

// The lines the original engine printed for a setoption, kept byte for byte
// as it printed them, because GUIs and scripts written for it read them: the
// five words after "setoption" ("arg1: ..." to "arg5: ..."), for every line;
// then for the options that echoed their value, "k: <value>"; for
// UCI_Chess960, "Chess 960". o is null for a line that names no option.
void print_original_echo(const setting* o, const option_request& r) {
    std::printf("\narg1: %s", r.word[0].c_str());
    std::printf("\narg2: %s", r.word[1].c_str());
    std::printf("\narg3: %s", r.word[2].c_str());
    std::printf("\narg4: %s", r.word[3].c_str());
    std::printf("\narg5: %s\n", r.word[4].c_str());
    if (o == nullptr) return;
    if (o->echo == original_echo::value) std::printf("\nk: %d\n", option_number(r.word[3]));
    if (o->echo == original_echo::chess960) std::printf("Chess 960\n");
}

}  // namespace

std::span<const setting> settings_table() { return SETTINGS; }

int clamp_to_range(const setting& o, int v) { return v < o.min ? o.min : v > o.max ? o.max : v; }

std::string option_line(const setting& o) {
    std::string s = std::string("option name ") + o.name + " type ";
    switch (o.type) {
        case option_type::check:
            return s + "check default " + o.default_text;
        case option_type::spin:
            return s + "spin default " + std::to_string(o.default_value) + " min " + std::to_string(o.min) + " max " +
                   std::to_string(o.max);
        case option_type::combo:
            s += std::string("combo default ") + o.default_text;
            for (const char* v : o.vars)
                if (v != nullptr) s += std::string(" var ") + v;
            return s;
        case option_type::button:
            return s + "button";
        case option_type::string:
            return s + "string default " + o.default_text;
    }
    return s;
}

void apply_setoption(engine& e, const std::vector<std::string>& words, const std::string& line) {
    option_request r;
    for (size_t i = 0; i < 5; ++i)
        if (words.size() > i + 2) r.word[i] = words[i + 2];
    split_option(line, &r.name, &r.value);
    const setting* named = nullptr;
    for (const setting& o : SETTINGS)
        if (names(o, r)) {
            named = &o;
            break;
        }
    print_original_echo(named, r);
    if (named != nullptr && named->apply != nullptr) named->apply(e, *named, r);
}

void apply_config_line(engine& e, const char* line) {
    for (const setting& o : SETTINGS)
        if ((o.front_ends & TAKEN_BY_CONFIG) != 0 && std::strncmp(line, o.config_key, std::strlen(o.config_key)) == 0 &&
            o.read_config != nullptr)
            o.read_config(e, o, line);
}

bool apply_console_word(engine& e, const char* word, const char* line) {
    for (const setting& o : SETTINGS)
        if ((o.front_ends & TAKEN_BY_CONSOLE) != 0 && std::strcmp(word, o.console_word) == 0) {
            o.run_word(e, o, line);
            return true;
        }
    return false;
}
