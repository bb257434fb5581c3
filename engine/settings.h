// Every setting of the engine in one table: the UCI options, the keys of
// Vorn.cfg and the console's setting words. A row names the setting, its
// type, default and range, which front ends take it and how each applies
// it, so that adding a setting is adding a row. The "uci" announcement, the
// setoption reader, the Vorn.cfg reader and the console all read the table,
// so that the range a GUI is shown is the range the engine takes.
#pragma once

#include <array>
#include <string>
#include <span>
#include <vector>

struct engine;

enum class option_type { check, spin, combo, button, string };

// The front ends that take a setting, as bits of a row's front_ends.
enum front_end : unsigned {
    TAKEN_BY_UCI = 1,      // announced, and set by setoption
    TAKEN_BY_CONFIG = 2,   // a key of Vorn.cfg
    TAKEN_BY_CONSOLE = 4,  // a console word
};

// What a setoption handler is given: the five words after "setoption" (the
// missing ones empty), the option's name (its words between "name" and
// "value", joined by one blank), the value (everything after "value", with
// the blanks around it cut off).
struct option_request {
    std::string word[5];
    std::string name;
    std::string value;
};

// The lines of the original engine that a setoption of the option prints
// besides the words of the line (print_original_echo).
enum class original_echo { none, value, chess960 };

struct setting;
// A setoption line for the option.
using uci_handler = void (*)(engine& e, const setting& o, const option_request& r);
// A line of Vorn.cfg that begins with the row's key (the whole line, its
// line end kept), or a console line that begins with the row's word.
using line_handler = void (*)(engine& e, const setting& o, const char* line);

struct setting {
    // The UCI option's name, or the key or word of a setting that only
    // Vorn.cfg or the console takes.
    const char* name;
    unsigned front_ends;
    option_type type;
    // check: "true" or "false"; string and combo: the default text; spin and
    // button: unused
    const char* default_text;
    // spin: the default and the range the engine takes
    int default_value;
    int min;
    int max;
    // combo: its values (the unused ones null)
    std::array<const char*, 2> vars;
    // How a setoption line names the option: with matched_words > 0, the
    // first that many words of the line's name are compared with the first
    // words of the option's name (as the oldest options have always been
    // read: "NullMove" alone names "NullMove Reduction"); with 0 the whole
    // name is compared. Names are compared without regard to case.
    int matched_words;
    original_echo echo;
    uci_handler apply;
    // Vorn.cfg: the key a line begins with (spelled exactly) and what the
    // line does
    const char* config_key;
    line_handler read_config;
    // the console: the command word and what its line does
    const char* console_word;
    line_handler run_word;
};

// The settings: the UCI options in the order they are announced, then the
// rows only Vorn.cfg or the console takes.
std::span<const setting> settings_table();

// The announcement of one option: "option name <name> type <type> ...".
std::string option_line(const setting& o);

// A spin value within the option's range: values outside it are brought to
// the nearest end.
int clamp_to_range(const setting& o, int v);

// Acts on a setoption line (its words and the whole line): the echoes the
// original engine printed, then the option's handler. Lines for no known
// option are echoed only.
void apply_setoption(engine& e, const std::vector<std::string>& words, const std::string& line);

// Acts on one line of Vorn.cfg: every row whose key the line begins with
// sets its setting, in the table's order.
void apply_config_line(engine& e, const char* line);

// Runs the console setting word `word` on its whole line; false when the
// word is no setting word.
bool apply_console_word(engine& e, const char* word, const char* line);
