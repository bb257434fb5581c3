// The configuration file Vorn.cfg and the log file, as the program shows
// them: what "values" prints afterwards, and what the log holds.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "board/fen.h"
#include "cli_util.h"

namespace {

const std::string LOADING_BANNER =
    "Vorn version: 0.0380 - Travunel\n"
    "a chess engine for the console and UCI; type help for the commands\n"
    "loading: Vorn.cfg\n";

// The settings a configuration can change, at their defaults. The piece
// values run from the white pawn to the white queen, then from the black
// queen to the black pawn, as "values" and the log list them.
struct settings {
    int nullmove = 1;
    int hash = 0;
    int own_book = 0;
    int book_depth = 0;
    int values[10] = {100, 300, 325, 500, 900, 900, 500, 325, 300, 100};
};

const char* const VALUE_NAMES[10] = {"white pawn",  "white knight", "white bishop", "white rook",   "white queen",
                                     "black queen", "black rook",   "black bishop", "black knight", "black pawn"};

std::string value_lines(const settings& s) {
    std::string out;
    for (int i = 0; i < 10; ++i) out += "\n" + std::string(VALUE_NAMES[i]) + ": " + std::to_string(s.values[i]);
    return out;
}

// The answer of "values".
std::string values_reply(const settings& s) { return "\nPiece values:" + value_lines(s); }

// The start-up header of the log. With the table and the book off it reports
// the keys as read; with either on, the table's size in use and the book's
// state (these configurations name no book file).
std::string log_header(const settings& s) {
    const std::string head = "vorn-travunel\nversion: 0.0370\nvalues read from file: Vorn.cfg"
                             "\nnullmove set to depth: " + std::to_string(s.nullmove);
    std::string table_and_book;
    if (s.hash == 0 && s.own_book == 0) {
        table_and_book = "\nhashsize: 0 [not yet implemented]\nown book: 0 [not yet implemented]"
                         "\nuse book to depth: " + std::to_string(s.book_depth) + " [not yet implemented]";
    } else {
        table_and_book = "\nhashsize: " + std::to_string(s.hash) + " MB" + "\nown book: " + std::to_string(s.own_book) +
                         (s.own_book ? " [no book file named (BookFile)]" : " [off]") +
                         "\nuse book to depth: " + std::to_string(s.book_depth) +
                         (s.book_depth > 0 ? "" : " [no limit]");
    }
    return head + table_and_book + "\npiece values: " + value_lines(s);
}

settings with_values(std::initializer_list<std::pair<int, int>> changes) {
    settings s;
    for (const auto& [index, value] : changes) s.values[index] = value;
    return s;
}

settings book_and_hash(int book_depth, int hash) {
    settings s;
    s.book_depth = book_depth;
    s.hash = hash;
    return s;
}

enum : int { WP, WN, WB, WR, WQ, BQ, BR, BB, BN, BP };

struct config_case {
    const char* name;
    std::string cfg;
    settings expected;
    std::string log_name;  // empty: no log file may be written
};

std::vector<config_case> config_cases() {
    settings nullmove_and_book;
    nullmove_and_book.nullmove = 3;
    nullmove_and_book.own_book = 1;
    nullmove_and_book.book_depth = 12;
    nullmove_and_book.hash = 128;
    settings book_on;
    book_on.own_book = 1;
    settings hash_only;
    hash_only.hash = 64;
    return {
        {"queen_with_blanks_around_equals", "WhiteQueen = 950\n", with_values({{WQ, 950}}), "Vorn.log"},
        {"black_value_shown_positive", "BlackQueen=950\n", with_values({{BQ, 950}}), "Vorn.log"},
        {"every_piece_key",
         "WhitePawn=110\nWhiteKnight =  310\nWhiteBishop   =   330\nWhiteRook= 510\nWhiteQueen =910\n"
         "BlackPawn = 120\nBlackKnight=320\nBlackBishop=335\nBlackRook=520\nBlackQueen=920\n",
         with_values({{WP, 110},
                      {WN, 310},
                      {WB, 330},
                      {WR, 510},
                      {WQ, 910},
                      {BP, 120},
                      {BN, 320},
                      {BB, 335},
                      {BR, 520},
                      {BQ, 920}}),
         "Vorn.log"},
        {"keys_only_at_line_start_and_case_exact", "# WhitePawn=1\n WhitePawn=2\nwhitepawn=3\n\n", settings{},
         "Vorn.log"},
        {"key_with_trailing_text", "WhiteKnightValue = 310\nBlackRook value: = 480\nHashsize=64\n",
         [] {
             settings s = with_values({{WN, 310}, {BR, 480}});
             s.hash = 64;
             return s;
         }(),
         "Vorn.log"},
        // values stay far below the mate score, and long numbers never overflow
        {"piece_values_capped", "WhiteQueen=250000\nBlackRook=99999999999999999999\n",
         with_values({{WQ, 100000}, {BR, 100000}}), "Vorn.log"},
        {"later_line_overrides", "WhitePawn=90\nWhitePawn=95\n", with_values({{WP, 95}}), "Vorn.log"},
        {"numbers_without_digits_are_zero", "WhitePawn=-50\nWhiteKnight\nWhiteBishop=abc\n",
         with_values({{WP, 0}, {WN, 0}, {WB, 0}}), "Vorn.log"},
        {"windows_line_ends", "WhitePawn=110\r\nLogfile=win.log\r\n", with_values({{WP, 110}}), "win.log"},
        // a NUL byte ends the text of its line but not the line: the next
        // line is still a setting of its own
        {"nul_byte_keeps_next_line", std::string("WhitePawn=110\0WhiteKnight=1\nWhiteBishop=330\n", 44),
         with_values({{WP, 110}, {WB, 330}}), "Vorn.log"},
        {"nullmove_book_and_hash", "Nullmove=3\nOwnBook=true\nBookDepth=12\nPonder=true\nHash = 128\n",
         nullmove_and_book, "Vorn.log"},
        // a bare OwnBook switches the book on; false and 0 switch it off
        {"ownbook_bare", "OwnBook\n", book_on, "Vorn.log"},
        {"ownbook_empty_value", "OwnBook=\n", book_on, "Vorn.log"},
        {"ownbook_true", "OwnBook = TRUE\n", book_on, "Vorn.log"},
        {"ownbook_one", "OwnBook=1\n", book_on, "Vorn.log"},
        {"ownbook_false", "OwnBook=false\n", settings{}, "Vorn.log"},
        {"ownbook_zero", "OwnBook = 0\r\n", settings{}, "Vorn.log"},
        {"ownbook_on_then_off", "OwnBook\nOwnBook=False\n", settings{}, "Vorn.log"},
        {"hashsize_matches_hash", "Hashsize=64\n", hash_only, "Vorn.log"},
        // numbers are exact up to 99999999 and stop there
        // (the number reader shows through BookDepth: a Hash this large would
        // allocate the largest table at start-up)
        {"numbers_exact_up_to_their_limit", "BookDepth=99999990\n", book_and_hash(99999990, 0), "Vorn.log"},
        {"numbers_beyond_their_limit_stop_there", "BookDepth=100000000\n", book_and_hash(99999999, 0), "Vorn.log"},
        // a reduction beyond 9 is not taken
        {"nullmove_out_of_range_ignored", "Nullmove=12\n", settings{}, "Vorn.log"},
        // the rest of an overlong line is no setting of its own
        {"overlong_line_rest_dropped", std::string(250, 'x') + "WhiteQueen=1\n", settings{}, "Vorn.log"},
        {"logfile_name", "Logfile=test.log\n", settings{}, "test.log"},
        {"logfile_name_ends_at_blank", "Logfile = my log.txt\n", settings{}, "my"},
        {"logfile_empty_name_no_log", "Logfile=\n", settings{}, ""},
        {"logfile_unopenable_no_log", "Logfile=nodir/x.log\n", settings{}, ""},
        {"logging_false", "Logging=false\n", settings{}, ""},
        {"logging_zero", "Logging=0\n", settings{}, ""},
        {"logging_without_equals", "Logging\n", settings{}, ""},
        {"logging_no", "Logging = no\n", settings{}, ""},
        {"logging_true", "Logging = True\n", settings{}, "Vorn.log"},
        {"logging_t", "Logging=t\n", settings{}, "Vorn.log"},
        {"logging_off_then_on", "Logging=false\nLogging=1\n", settings{}, "Vorn.log"},
        {"logging_off_with_name", "Logfile=test.log\nLogging=false\n", settings{}, ""},
    };
}

TEST(ConfigFile, SettingsShowInValuesAndLog) {
    for (const config_case& c : config_cases()) {
        SCOPED_TRACE(c.name);
        const cli::result r = cli::run("values\nquit\n", {{"Vorn.cfg", c.cfg}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, cli::screen_of({{"values", values_reply(c.expected)}, {"quit", ""}}, LOADING_BANNER));
        if (c.log_name.empty()) {
            EXPECT_EQ(cli::list_dir(r.dir), std::vector<std::string>{"Vorn.cfg"});
        } else {
            EXPECT_EQ(cli::list_dir(r.dir), (std::vector<std::string>{"Vorn.cfg", c.log_name}));
            EXPECT_EQ(cli::read_file(r.dir + "/" + c.log_name), log_header(c.expected) + "\nvorn: values\nvorn: quit");
        }
    }
}

TEST(ConfigFile, MissingFileWarnsAndKeepsDefaults) {
    const cli::result r = cli::run("values\n");
    EXPECT_EQ(r.out, cli::screen_of({{"values", values_reply(settings{})}}));
    EXPECT_EQ(cli::read_file(r.dir + "/Vorn.log"), log_header(settings{}) + "\nvorn: values");
}

TEST(ConfigLog, OneEntryPerTypedLine) {
    const cli::result r = cli::converse({"fen", "", "sd 2", "   e2e4 extra words", "bogus", "  ", "quit"});
    EXPECT_EQ(cli::read_file(r.dir + "/Vorn.log"),
              log_header(settings{}) + "\nvorn: fen\nvorn: \nvorn: sd\nvorn: e2e4\nvorn: bogus\nvorn: \nvorn: quit");
}

TEST(ConfigLog, EarlierLogIsReplaced) {
    const cli::result r = cli::run("quit\n", {{"Vorn.log", "an old log that must go\n"}});
    EXPECT_EQ(cli::read_file(r.dir + "/Vorn.log"), log_header(settings{}) + "\nvorn: quit");
}

// Without a log the engine runs on as usual and writes no file at all.
TEST(ConfigLog, EngineRunsWithoutLog) {
    for (const char* cfg : {"Logging=false\n", "Logfile=nodir/x.log\n"}) {
        SCOPED_TRACE(cfg);
        const cli::result r = cli::run("fen\nperft 2\nquit\n", {{"Vorn.cfg", cfg}});
        EXPECT_EQ(r.status, 0);
        const std::string fen_reply = std::string("\nfen: ") + START_FEN + "\n";
        const std::string head = LOADING_BANNER + cli::PROMPT + fen_reply + cli::PROMPT + "\nPerft (2): 400, Time: ";
        EXPECT_EQ(r.out.compare(0, head.size(), head), 0) << r.out;
        EXPECT_EQ(cli::list_dir(r.dir), std::vector<std::string>{"Vorn.cfg"});
    }
}

}  // namespace
