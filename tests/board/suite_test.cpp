// The perft suite command "testmovegen": the shipped perftsuite.epd, the
// report it prints and writes into log_epd.txt, and the suite file's edge
// cases.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "cli_util.h"
#include "position/tables.h"
#include "test_util.h"

namespace {

// Four FEN fields with no counters. Set up from this text, the console prints "- 0" at the end of
// its fen line, the halfmove counter at zero, which is why START_FEN_OUT is longer than the input.
const char* const START_EPD = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const std::string START_FEN_OUT = "\n\nfen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0";
// The expected count shown for a depth that lies below the deepest entry of its line but has no
// entry itself. It equals 2^64 - 100, far from any count at these depths, so such a check reads
// FALSE.
const std::string NOT_GIVEN = "18446744073709551516";

// A plain range test, defined for negative char values too, where std::isdigit would need a cast
// to unsigned char first.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The times of the report vary from run to run: each number of seconds
// behind "Time: " or "Time " and before " s" becomes "T".
std::string without_times(const std::string& s) {
    // Text is copied in pieces that end just behind each "Time" label, so ", Time: 0.01 s, [20]"
    // becomes ", Time: T s, [20]".
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const size_t at = s.find("Time", i);
        if (at == std::string::npos) break;
        size_t j = at + 4;
        // The colon and the space are both optional here, because the depth 1 line is written
        // "Time: " and the deeper ones "Time ".
        if (j < s.size() && s[j] == ':') ++j;
        if (j < s.size() && s[j] == ' ') ++j;
        size_t k = j;
        while (k < s.size() && (is_digit(s[k]) || s[k] == '.')) ++k;
        // At least one digit or dot must stand before " s". A "Time" followed by anything else
        // stays as it is.
        const bool seconds = k > j && s.compare(k, 2, " s") == 0;
        out += s.substr(i, j - i);
        if (seconds) out += "T";
        // After a blanked number the scan resumes at " s", otherwise right behind the label. Both
        // lie beyond the "Time" just found, so the loop advances and no text is lost or copied
        // twice.
        i = seconds ? k : j;
    }
    return out + s.substr(i);
}

// One result line of the report, with its time already blanked out.
std::string perft_line(int depth, const std::string& count, const std::string& expected, bool ok) {
    // The label differs by depth: depth 1 has a colon, the others have none. For example,
    // perft_line(2, "400", "401", false) gives "Perft (2): 400 nodes, Time T s, [401], FALSE"
    // behind a newline.
    const std::string time = depth == 1 ? ", Time: T s" : ", Time T s";
    const std::string nodes = "\nPerft (" + std::to_string(depth) + "): " + count + " nodes";
    return nodes + time + ", [" + expected + "]" + (ok ? ", OK" : ", FALSE");
}

// The last two numbers are tallied per depth checked. In wrong_counts_false one line has depth 1
// right and depths 2 and 3 wrong, so the arguments are 1, 1, 2.
std::string summary_out(int tested, int matched, int failed) {
    return "\nlog written to log_epd.txt\n\nsummary:\ntested " + std::to_string(tested) +
           " different position(s) and made " + std::to_string(matched) + " perft call(s)\n" + std::to_string(failed) +
           " position(s) failed\n";
}

// The same tallies as on the screen, but without the "log written" line and with no newline at the
// end of the file.
std::string summary_report(int tested, int matched, int failed) {
    return "\n\ntested " + std::to_string(tested) + " different position(s) and made " + std::to_string(matched) +
           " perft call(s)\n" + std::to_string(failed) + " position(s) failed";
}

const std::string START_CHECKS =
    perft_line(1, "20", "20", true) + perft_line(2, "400", "400", true) + perft_line(3, "8902", "8902", true);

// One run of the command: suite is the content given to perftsuite.epd, and both expected texts
// must already have "T" in place of each time, since the real output is compared after
// without_times.
struct suite_case {
    const char* name;
    std::string suite;
    std::string out;     // what "testmovegen" prints, times blanked
    std::string report;  // log_epd.txt, times blanked
};

// The two expected texts differ in their fen lines. The screen shows the position as set up,
// ending with the halfmove counter, while the report repeats the suite line as read, entries and
// newline included.
std::vector<suite_case> suite_cases() {
    const std::string start = std::string(START_EPD) + " ;D1 20 ;D2 400 ;D3 8902\n";
    const std::string wrong = std::string(START_EPD) + " ;D1 20 ;D2 401 ;D3 8900\n";
    // Depth 2 has no entry, yet it is still run and compared with NOT_GIVEN, because depth 3
    // follows. That gives two matches and one failure.
    const std::string gap = std::string(START_EPD) + " ;D1 20 ;D3 8902\n";
    const std::string only_d1 = std::string(START_EPD) + " ;D1 20\n";
    // The counters 7 and 20 sit between the en-passant field and the first entry. The fen line on
    // the screen keeps the 7 and leaves out the move number.
    const std::string black = "4k3/8/8/8/8/8/8/4K2R b K - 7 20 ;D1 5 ;D2 75 ;D3 459\n";
    const std::string black_out = "\n\nfen: 4k3/8/8/8/8/8/8/4K2R b K - 7";
    const std::string black_checks =
        perft_line(1, "5", "5", true) + perft_line(2, "75", "75", true) + perft_line(3, "459", "459", true);
    const std::string two_kings = "4k3/8/8/8/8/8/8/K3K3 w - - ;D1 5 ;D2 25";
    // D0 and DX must neither run nor disturb their neighbours: depths 1 and 2 are still checked,
    // and the D0 at the end does not lower the deepest depth.
    const std::string bad_depths = std::string(START_EPD) + " ;D1 20 ;D0 5 ;DX 7 ;D2 400 ;D0 1\n";
    // A single character between the depth digit and the count is skipped whatever it is, here a
    // colon and a tab.
    const std::string separators = std::string(START_EPD) + " ;D1:20 ;D2\t400\n";
    const std::string cut_entry = std::string(START_EPD) + " ;D1 20 ;D";
    // an entry beyond the 249th character is dropped with the rest of the line
    std::string long_line = std::string(START_EPD) + " ;D1 20 ;D2 400";
    // The text so far has 67 characters, so 182 spaces fill it up to 249 and " ;D3" starts at the
    // 250th. The subtraction is unsigned: a longer start text would make it wrap around.
    long_line += std::string(249 - long_line.size(), ' ');
    long_line += " ;D3 1 more text\n";
    // What the report repeats of the long line. Were D3 read after all, its count of 1 against the
    // real 8902 would add a FALSE line, and a remainder taken as a new line would raise the tested
    // count to 2.
    const std::string long_kept = long_line.substr(0, 249) + "\n";
    return {
        {"three_depths_ok", start, START_FEN_OUT + START_CHECKS + summary_out(1, 3, 0),
         "\n\nfen: " + start + START_CHECKS + summary_report(1, 3, 0)},
        {"wrong_counts_false", wrong,
         START_FEN_OUT + perft_line(1, "20", "20", true) + perft_line(2, "400", "401", false) +
             perft_line(3, "8902", "8900", false) + summary_out(1, 1, 2),
         "\n\nfen: " + wrong + perft_line(1, "20", "20", true) + perft_line(2, "400", "401", false) +
             perft_line(3, "8902", "8900", false) + summary_report(1, 1, 2)},
        {"missing_depth_compared_with_sentinel", gap,
         START_FEN_OUT + perft_line(1, "20", "20", true) + perft_line(2, "400", NOT_GIVEN, false) +
             perft_line(3, "8902", "8902", true) + summary_out(1, 2, 1),
         "\n\nfen: " + gap + perft_line(1, "20", "20", true) + perft_line(2, "400", NOT_GIVEN, false) +
             perft_line(3, "8902", "8902", true) + summary_report(1, 2, 1)},
        {"depth_one_only_runs_no_check", only_d1, START_FEN_OUT + summary_out(1, 0, 0),
         "\n\nfen: " + only_d1 + summary_report(1, 0, 0)},
        {"black_to_move_with_counters", black, black_out + black_checks + summary_out(1, 3, 0),
         "\n\nfen: " + black + black_checks + summary_report(1, 3, 0)},
        {"several_lines", start + black, START_FEN_OUT + START_CHECKS + black_out + black_checks + summary_out(2, 6, 0),
         "\n\nfen: " + start + START_CHECKS + "\n\nfen: " + black + black_checks + summary_report(2, 6, 0)},
        // a line the FEN reader refuses is reported and counted, and runs
        // nothing; an empty line is counted and passed over in silence
        {"refused_and_empty_lines", two_kings + "\n \n" + black,
         "\n\nFEN refused (White has more than one king): " + two_kings + black_out + black_checks +
             summary_out(3, 3, 0),
         "\n\nFEN refused (White has more than one king): " + two_kings + "\n\nfen: " + black + black_checks +
             summary_report(3, 3, 0)},
        {"depths_outside_one_to_nine_skipped", bad_depths,
         START_FEN_OUT + perft_line(1, "20", "20", true) + perft_line(2, "400", "400", true) + summary_out(1, 2, 0),
         "\n\nfen: " + bad_depths + perft_line(1, "20", "20", true) + perft_line(2, "400", "400", true) +
             summary_report(1, 2, 0)},
        {"any_separator_character", separators,
         START_FEN_OUT + perft_line(1, "20", "20", true) + perft_line(2, "400", "400", true) + summary_out(1, 2, 0),
         "\n\nfen: " + separators + perft_line(1, "20", "20", true) + perft_line(2, "400", "400", true) +
             summary_report(1, 2, 0)},
        {"entry_cut_at_end_of_file", cut_entry, START_FEN_OUT + summary_out(1, 0, 0),
         "\n\nfen: " + cut_entry + summary_report(1, 0, 0)},
        {"overlong_line_read_as_one", long_line,
         START_FEN_OUT + perft_line(1, "20", "20", true) + perft_line(2, "400", "400", true) + summary_out(1, 2, 0),
         "\n\nfen: " + long_kept + perft_line(1, "20", "20", true) + perft_line(2, "400", "400", true) +
             summary_report(1, 2, 0)},
        // a NUL byte cuts the text of its line, never the line after it
        {"nul_byte_keeps_next_line", only_d1.substr(0, only_d1.size() - 1) + std::string(1, '\0') + " ;D2 1\n" + black,
         START_FEN_OUT + black_out + black_checks + summary_out(2, 3, 0),
         "\n\nfen: " + only_d1.substr(0, only_d1.size() - 1) + "\n\nfen: " + black + black_checks +
             summary_report(2, 3, 0)},
        {"empty_file", "", summary_out(0, 0, 0), summary_report(0, 0, 0)},
    };
}

// Each case is a separate run of the console with its own suite file, and SCOPED_TRACE puts the
// case name into any failure message. The command must also leave the console usable, so that quit
// ends it with status 0.
TEST(SuiteFile, ReportsOnScreenAndInLog) {
    for (const suite_case& c : suite_cases()) {
        SCOPED_TRACE(c.name);
        const cli::result r = cli::run("testmovegen\nquit\n", {{"perftsuite.epd", c.suite}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(without_times(r.out), cli::screen_of({{"testmovegen", c.out}, {"quit", ""}}));
        EXPECT_EQ(without_times(cli::read_file(r.dir + "/log_epd.txt")), c.report);
    }
}

// The console keeps the last position the suite set up; a refused line
// after it does not disturb it.
TEST(SuiteFile, ConsoleHoldsLastPosition) {
    // The last line has only four ranks and is refused, so the position of the second line must
    // remain, with both its counters.
    const std::string suite =
        std::string(START_EPD) + " ;D1 20\n4k3/8/8/8/8/8/8/4K2R b K - 7 20 ;D1 5\n8/8/8/8 w - -\n";
    // There is no quit here: the input simply ends after fen, so the output finishes with one more
    // prompt, which tail includes.
    const cli::result r = cli::run("testmovegen\nfen\n", {{"perftsuite.epd", suite}});
    const std::string tail = cli::PROMPT + "\nfen: 4k3/8/8/8/8/8/8/4K2R b K - 7 20\n" + cli::PROMPT;
    // Without this stop, an output shorter than tail would make the unsigned subtraction below
    // wrap around, and substr would throw.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// The report file is created even when the suite cannot be opened, so its existence is checked
// separately from its empty content.
TEST(SuiteFile, MissingSuiteFile) {
    const cli::result r = cli::run("testmovegen\n");
    EXPECT_EQ(r.out, cli::screen_of({{"testmovegen", "\nerror opening file\n"}}));
    EXPECT_TRUE(cli::exists(r.dir + "/log_epd.txt"));
    EXPECT_EQ(cli::read_file(r.dir + "/log_epd.txt"), "");
}

TEST(SuiteFile, ReportCannotBeWritten) {
    // The entry "log_epd.txt/" with its trailing slash stands in the way of the report. The suite
    // itself is readable, yet only the error appears, with no fen line and no summary.
    const cli::result r =
        cli::run("testmovegen\n", {{"perftsuite.epd", std::string(START_EPD) + " ;D1 20\n"}, {"log_epd.txt/", ""}});
    EXPECT_EQ(r.out, cli::screen_of({{"testmovegen", "\nerror writing to file"}}));
}

// The lines of a suite file split into the FEN text and the expected
// counts of the depths 1, 2, ... .
struct suite_line {
    // The whole line, entries included. It goes to fenread in this form, and the report must
    // repeat it in full.
    std::string text;
    std::vector<std::string> counts;
};

std::vector<suite_line> parse_suite(const std::string& content) {
    std::vector<suite_line> lines;
    std::istringstream in(content);
    std::string text;
    while (std::getline(in, text)) {
        suite_line l{text, {}};
        size_t at = 0;
        while ((at = text.find(";D", at)) != std::string::npos) {
            // One digit is read, which is enough for the depths 1 to 9 that the command accepts.
            const int depth = text[at + 2] - '0';
            // Entries must run 1, 2, 3 and so on without a gap, because counts[d - 1] is later
            // taken as the count of depth d.
            EXPECT_EQ(depth, static_cast<int>(l.counts.size()) + 1) << text;
            // Skips ";D", the digit and one separator: in ";D1 20" this lands on the 2.
            const size_t begin = at + 4;
            // No non-digit after the count means that it ends the line, and substr then takes
            // everything left.
            const size_t end = text.find_first_not_of("0123456789", begin);
            l.counts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
            at = begin;
        }
        lines.push_back(l);
    }
    return lines;
}

// The "\nPerft (...)..." lines of a report, in order, exactly as written.
std::vector<std::string> result_lines(const std::string& report) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = report.find("\nPerft (", at)) != std::string::npos) {
        // The search starts one past the newline that opens this line. The newline found also
        // opens the next line, so it is not part of this one and must stay available for the next
        // match.
        const size_t end = report.find('\n', at + 1);
        out.push_back(report.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at += 1;
    }
    return out;
}

TEST(SuiteShipped, EveryDepthMatches) {
    const std::string content = cli::read_file(std::string(VORN_SOURCE_DIR) + "/perftsuite.epd");
    const std::vector<suite_line> lines = parse_suite(content);
    // Guards against a suite that was read as empty or cut short, which would otherwise agree with
    // itself and pass.
    ASSERT_GE(lines.size(), 40u);

    // what the screen and the report must show when every count matches
    std::string out, report;
    int matched = 0;
    for (const suite_line& l : lines) {
        // A line with only D1 runs no check at all, as depth_one_only_runs_no_check shows, while
        // the loop below would expect a result line for it.
        ASSERT_GE(l.counts.size(), 2u) << l.text;
        // One static object serves all lines, so init comes before each fenread.
        static position p;
        init(&p, testutil::shared_record);
        ASSERT_EQ(fenread(&p, l.text.c_str()), FEN_OK) << l.text;
        // The screen's fen line ends with the halfmove counter, so it is added behind the text
        // from fen_of.
        out += "\n\nfen: " + testutil::fen_of(&p) + std::to_string(p.fifty);
        // getline removed the newline that the report repeats, so it is put back here.
        report += "\n\nfen: " + l.text + "\n";
        for (size_t d = 1; d <= l.counts.size(); ++d) {
            // The count is passed both as result and as expectation: a wrong move generator or a
            // wrong suite entry shows up as a difference from this text.
            const std::string line = perft_line(static_cast<int>(d), l.counts[d - 1], l.counts[d - 1], true);
            out += line;
            report += line;
            ++matched;
        }
    }
    const int tested = static_cast<int>(lines.size());
    out += summary_out(tested, matched, 0);
    report += summary_report(tested, matched, 0);

    const cli::result r = cli::run("testmovegen\nquit\n", {{"perftsuite.epd", content}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_times(r.out), cli::screen_of({{"testmovegen", out}, {"quit", ""}}));
    const std::string written = cli::read_file(r.dir + "/log_epd.txt");
    EXPECT_EQ(without_times(written), report);
    // the report file holds the very lines the screen showed, times included
    EXPECT_EQ(result_lines(written), result_lines(r.out));
}

// The shipped suite keeps the well-known positions with their published
// counts.
TEST(SuiteShipped, HoldsThePublishedCounts) {
    const std::string content = cli::read_file(std::string(VORN_SOURCE_DIR) + "/perftsuite.epd");
    // The fourth and fifth positions are the same one with colours swapped, hence their equal
    // counts.
    const std::vector<std::pair<std::string, std::string>> published = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", ";D5 4865609"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", ";D4 4085603"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", ";D5 674624"},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", ";D4 422333"},
        {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -", ";D4 422333"},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", ";D4 2103487"},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", ";D4 3894594"},
    };
    for (const auto& [fen, entry] : published) {
        // The " ;" requires the entries to follow directly after the en-passant field, with no
        // counters between.
        const size_t at = content.find(fen + " ;");
        ASSERT_NE(at, std::string::npos) << fen;
        // Limits the search to this position's own line, so that a count belonging to another
        // position cannot satisfy it. On a last line without a newline the length becomes huge,
        // and substr cuts it to the end of the text.
        const std::string line = content.substr(at, content.find('\n', at) - at);
        EXPECT_NE(line.find(entry), std::string::npos) << line;
    }
}

}  // namespace
