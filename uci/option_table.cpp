#include "uci/option_table.h"

#include <cstdio>

#include "io/log.h"
#include "io/words.h"
#include "position/tables.h"
#include "search/modern.h"
#include "search/multipv.h"
#include "search/poll.h"
#include "search/settings.h"
#include "search/state.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"
#include "tb/syzygy.h"
#include "uci/options.h"
#include "uci/report.h"
#include "uci/uci.h"

namespace {

using io::same_text;

// A decimal option value; saturates far beyond any option's range.
int option_number(const std::string& w) { return static_cast<int>(io::leading_number(w, 100000000)); }

// The upper end of the Move Overhead option, in milliseconds.
constexpr int MAX_MOVE_OVERHEAD = 5000;

void set_ponder(const uci_option&, const option_request& r) {
    session_settings.ponder = same_text(r.word[2], "true") ? 1 : 0;
    // the expected reply goes with "bestmove" once the GUI asks to ponder
    session_settings.offer_ponder = session_settings.ponder == 1;
}

void set_quiescence(const uci_option&, const option_request& r) {
    session_settings.quiescence = same_text(r.word[3], "false") ? 0 : 1;
}

void set_logging(const uci_option&, const option_request& r) {
    if (same_text(r.word[2], "false")) {
        log_dialogue = 0;
    } else {
        log_dialogue = 1;
        std::printf("ok logging\n");
    }
}

// A value outside the announced range gives the announced default.
void set_null_move(const uci_option& o, const option_request& r) {
    const int v = option_number(r.word[3]);
    session_settings.null_move_reduction = v >= o.min && v <= o.max ? v : o.default_value;
    std::printf("\nk: %d\n", v);
}

// Shown for GUIs that look for it; only echoes the value it was given.
void echo_research(const uci_option&, const option_request& r) { std::printf("\nk: %d\n", option_number(r.word[3])); }

void set_chess960(const uci_option&, const option_request& r) {
    std::printf("Chess 960\n");
    if (same_text(r.word[2], "true")) {
        session_settings.chess960 = 1;
        std::printf("ok 960\n");
    } else if (same_text(r.word[2], "false")) {
        session_settings.chess960 = 0;
    }
    // the game position follows at once, as a GUI that switches the rules
    // after sending the position expects
    uci_game.chess960 = session_settings.chess960;
}

void set_table_or_book(const uci_option&, const option_request& r) { set_table_or_book_option(r.name, r.value); }

void set_multipv(const uci_option& o, const option_request& r) {
    session_settings.multipv = clamp_to_range(o, option_number(r.word[2]));
}

void set_limit_strength(const uci_option&, const option_request& r) {
    session_settings.limit_strength = same_text(r.word[2], "true") ? 1 : 0;
}

void set_elo(const uci_option& o, const option_request& r) {
    session_settings.elo = clamp_to_range(o, option_number(r.word[2]));
}

// A number of threads outside the range is brought into it. The option is
// read between searches (a setoption that comes during one waits for its
// end); when not all threads can be had, the search keeps those that could.
void set_threads(const uci_option& o, const option_request& r) {
    const int v = clamp_to_range(o, option_number(r.word[2]));
    if (!set_search_threads(v)) {
        std::printf("info string Threads: %d threads cannot be had; the search keeps %d\n", v, search_threads());
        session_settings.threads = search_threads();
        return;
    }
    session_settings.threads = v;
}

void set_move_overhead(const uci_option& o, const option_request& r) {
    session_settings.move_overhead = clamp_to_range(o, option_number(r.word[3]));
}

// The folders of endgame tables, separated by ':'; an empty value unloads
// them. Each file refused and the tables found are named in info lines.
void set_syzygy_path(const uci_option&, const option_request& r) {
    const tb::load_result found = tb::load(r.value);
    for (const std::string& p : found.problems) std::printf("info string %s\n", p.c_str());
    if (r.value.empty() || r.value == "<empty>") return;
    std::printf("info string Syzygy tables: %d found (%d with DTZ), largest %d pieces\n", found.tables,
                found.dtz_tables, found.largest);
}

// The least remaining depth at which the search probes the tables inside its
// tree: a higher value probes less, as the option does in the engines GUI
// users load beside this one (see table_score).
void set_syzygy_depth(const uci_option& o, const option_request& r) {
    session_settings.syzygy_probe_depth = clamp_to_range(o, option_number(r.value));
}

void set_syzygy_rule50(const uci_option&, const option_request& r) {
    session_settings.syzygy_rule50 = !same_text(r.value, "false");
}

// Win/draw/loss values on the info lines (uci/report.cpp).
void set_show_wdl(const uci_option&, const option_request& r) {
    session_settings.show_wdl = same_text(r.value, "true");
}

// A value that names neither search leaves the choice as it was.
// The helper threads get the tables of the modern search here, before any
// search, so that none has to make them while it searches.
void set_search(const uci_option&, const option_request& r) {
    if (!read_search_kind(r.value, &session_settings.search)) {
        std::printf("info string Search is Classic or Modern; it stays %s\n", search_kind_name(session_settings.search));
        return;
    }
    if (!ready_search_threads()) {
        std::printf("info string Threads: the %s search's tables cannot be had for %d threads; the search keeps %d\n",
                    search_kind_name(session_settings.search), session_settings.threads, search_threads());
        session_settings.threads = search_threads();
    }
}

// The options GUIs have always seen come first, in their order, each with the
// line it has always had; the options added since follow.
const std::vector<uci_option> OPTIONS = {
    {"useInternalOpeningBook", option_type::check, "false", 0, 0, 0, {}, 1, nullptr},
    {"Ponder", option_type::check, "true", 0, 0, 0, {}, 1, set_ponder},
    {"Quiescent Search", option_type::check, "true", 0, 0, 0, {}, 1, set_quiescence},
    {"Logging", option_type::check, "true", 0, 0, 0, {}, 1, set_logging},
    // The announced default is what a GUI sets; a fresh engine searches with
    // START_NULL_MOVE until told otherwise, as it always has.
    {"NullMove Reduction", option_type::spin, "", 2, 0, 4, {}, 1, set_null_move},
    {"Research Value", option_type::spin, "", 50, 0, 150, {}, 1, echo_research},
    {"UCI_Chess960", option_type::check, "false", 0, 0, 0, {}, 1, set_chess960},
    {"Hash", option_type::spin, "", 0, 0, TT_MAX_MB, {}, 0, set_table_or_book},
    {"Clear Hash", option_type::button, "", 0, 0, 0, {}, 0, set_table_or_book},
    {"OwnBook", option_type::check, "false", 0, 0, 0, {}, 0, set_table_or_book},
    {"BookFile", option_type::string, "<empty>", 0, 0, 0, {}, 0, set_table_or_book},
    {"MultiPV", option_type::spin, "", 1, 1, MAX_LINES, {}, 1, set_multipv},
    {"UCI_LimitStrength", option_type::check, "false", 0, 0, 0, {}, 1, set_limit_strength},
    {"UCI_Elo", option_type::spin, "", DEFAULT_ELO, ELO_LOWEST, ELO_HIGHEST, {}, 1, set_elo},
    // the search threads (search/threads.h); 1, the default, is the engine
    // of one thread, node for node
    {"Threads", option_type::spin, "", 1, 1, MAX_THREADS, {}, 0, set_threads},
    {"Move Overhead", option_type::spin, "", 0, 0, MAX_MOVE_OVERHEAD, {}, 2, set_move_overhead},
    {"Search", option_type::combo, "Classic", 0, 0, 0, {"Classic", "Modern"}, 0, set_search},
    {"SyzygyPath", option_type::string, "<empty>", 0, 0, 0, {}, 0, set_syzygy_path},
    {"SyzygyProbeDepth", option_type::spin, "", 1, 1, 64, {}, 0, set_syzygy_depth},
    {"Syzygy50MoveRule", option_type::check, "true", 0, 0, 0, {}, 0, set_syzygy_rule50},
    {"UCI_ShowWDL", option_type::check, "false", 0, 0, 0, {}, 0, set_show_wdl},
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
bool names(const uci_option& o, const option_request& r) {
    if (o.matched_words == 0) return same_text(r.name, o.name);
    const std::vector<std::string> own = io::words_of(o.name);
    for (int i = 0; i < o.matched_words; ++i)
        if (static_cast<size_t>(i) >= own.size() || !same_text(r.word[i], own[static_cast<size_t>(i)].c_str()))
            return false;
    return true;
}

}  // namespace

const std::vector<uci_option>& uci_options() { return OPTIONS; }

int clamp_to_range(const uci_option& o, int v) { return v < o.min ? o.min : v > o.max ? o.max : v; }

std::string option_line(const uci_option& o) {
    std::string s = std::string("option name ") + o.name + " type ";
    switch (o.type) {
        case option_type::check:
            return s + "check default " + o.default_text;
        case option_type::spin:
            return s + "spin default " + std::to_string(o.default_value) + " min " + std::to_string(o.min) + " max " +
                   std::to_string(o.max);
        case option_type::combo:
            s += std::string("combo default ") + o.default_text;
            for (const char* v : o.vars) s += std::string(" var ") + v;
            return s;
        case option_type::button:
            return s + "button";
        case option_type::string:
            return s + "string default " + o.default_text;
    }
    return s;
}

void apply_setoption(const std::vector<std::string>& words, const std::string& line) {
    option_request r;
    for (size_t i = 0; i < 5; ++i)
        if (words.size() > i + 2) r.word[i] = words[i + 2];
    split_option(line, &r.name, &r.value);
    for (const uci_option& o : OPTIONS)
        if (names(o, r)) {
            if (o.apply != nullptr) o.apply(o, r);
            return;
        }
}
