// Every UCI option in one table: its name, type, default and range, and what
// a setoption line for it does. The "uci" announcement and the setoption
// reader both read the table, so that the range a GUI is shown is the range
// the engine takes.
#pragma once

#include <string>
#include <vector>

enum class option_type { check, spin, combo, button, string };

// What a setoption handler is given: the five words after "setoption" (the
// missing ones empty), the option's name (its words between "name" and
// "value", joined by one blank), the value (everything after "value", with
// the blanks around it cut off).
struct option_request {
    std::string word[5];
    std::string name;
    std::string value;
};

struct uci_option;
using option_handler = void (*)(const uci_option&, const option_request&);

struct uci_option {
    const char* name;
    option_type type;
    // check: "true" or "false"; string and combo: the default text; spin and
    // button: unused
    const char* default_text;
    // spin: the default and the range the engine takes
    int default_value;
    int min;
    int max;
    // combo: its values
    std::vector<const char*> vars;
    // How a setoption line names the option: with matched_words > 0, the
    // first that many words of the line's name are compared with the first
    // words of the option's name (as the oldest options have always been
    // read: "NullMove" alone names "NullMove Reduction"); with 0 the whole
    // name is compared. Names are compared without regard to case.
    int matched_words;
    option_handler apply;
};

// The options in the order they are announced.
const std::vector<uci_option>& uci_options();

// The announcement of one option: "option name <name> type <type> ...".
std::string option_line(const uci_option& o);

// A spin value within the option's range: values outside it are brought to
// the nearest end.
int clamp_to_range(const uci_option& o, int v);

// Acts on a setoption line (its words and the whole line). Lines for no
// known option are echoed only.
void apply_setoption(const std::vector<std::string>& words, const std::string& line);

// "bestmove" offers the expected reply ("ponder <move>"): set by the Ponder
// option.
