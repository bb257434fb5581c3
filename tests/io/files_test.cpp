// Files a user names that are no regular files: a FIFO (whose open would
// wait until its other end is opened) or a folder among the endgame tables,
// as Vorn.cfg, as the log, as the perft suite or its report. Each is named in
// one line, and the engine starts, answers and quits as usual.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "uci_util.h"

namespace {

const std::string TABLES = std::string(VORN_SOURCE_DIR) + "/../shared/syzygy";

// The five echo lines every setoption line gets.
std::string echo(const std::string& a1, const std::string& a2, const std::string& a3) {
    return "\narg1: " + a1 + "\narg2: " + a2 + "\narg3: " + a3 + "\narg4: \narg5: \n";
}

// Starts the program in a directory holding files, types the lines, and
// returns everything it printed once it has ended; a program that does not
// end in time is killed and the status says so.
std::string run_to_end(const std::vector<cli::file>& files, const std::vector<std::string>& lines, int* status) {
    uci::process p(files);
    for (const std::string& l : lines) p.send(l);
    *status = p.wait_exit(uci::REPLY_MS);
    return p.output();
}

// A FIFO among the tables, as the WDL file of one and (with the shipped
// tables at hand) as the DTZ file beside a good WDL file, is refused in one
// line; the tables that are good are taken, and the engine answers and quits.
TEST(NoRegularFile, EndgameTablesAreRefusedInOneLineEach) {
    std::vector<cli::file> files = {{"tb/", ""}, cli::fifo("tb/KQvK.rtbw")};
    const bool with_good_table = std::filesystem::exists(TABLES + "/KRvK.rtbw");
    if (with_good_table) {
        files.push_back({"tb/KRvK.rtbw", cli::read_file(TABLES + "/KRvK.rtbw")});
        files.push_back(cli::fifo("tb/KRvK.rtbz"));
    }
    uci::engine e(files);
    ASSERT_TRUE(e.started());
    const std::string folder = e.dir() + "/tb";
    std::string expected = echo("SyzygyPath", "value", folder) + "info string Syzygy file refused: " + folder +
                           "/KQvK.rtbw (not a regular file)\n";
    if (with_good_table)
        expected += "info string Syzygy file refused: " + folder + "/KRvK.rtbz (not a regular file)\n"
                    "info string Syzygy tables: 1 found (0 with DTZ), largest 3 pieces\n";
    else
        expected += "info string Syzygy tables: 0 found (0 with DTZ), largest 0 pieces\n";
    e.send("setoption name SyzygyPath value " + folder);
    EXPECT_EQ(e.sync(), expected + "readyok\n");
    e.send("position fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
    e.send("go depth 3");
    EXPECT_NE(e.answer().find("\nbestmove "), std::string::npos);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
}

// Vorn.cfg or the log no regular file: the start-up names it and goes on
// with the defaults, or without a log, and the prompt takes commands.
TEST(NoRegularFile, ConfigurationAndLogAreNamedAtStartUp) {
    const std::string head =
        "Vorn version: 0.0380 - Travunel\n"
        "a chess engine for the console and UCI; type help for the commands\n";
    const std::string no_cfg = head + "warning: couldn't open Vorn.cfg\n";
    struct row {
        const char* name;
        std::vector<cli::file> files;
        std::string startup;
    };
    const std::vector<row> rows = {
        {"FIFO as Vorn.cfg", {cli::fifo("Vorn.cfg")}, head + "warning: couldn't open Vorn.cfg (not a regular file)\n"},
        {"folder as Vorn.cfg", {{"Vorn.cfg/", ""}}, head + "warning: couldn't open Vorn.cfg (not a regular file)\n"},
        {"FIFO as Vorn.log", {cli::fifo("Vorn.log")}, no_cfg + "warning: couldn't open Vorn.log (not a regular file)\n"},
        {"FIFO as the Logfile of Vorn.cfg",
         {{"Vorn.cfg", "Logfile=game.log\n"}, cli::fifo("game.log")},
         head + "loading: Vorn.cfg\nwarning: couldn't open game.log (not a regular file)\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        int status = 0;
        const std::string out = run_to_end(r.files, {"fen", "quit"}, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, cli::screen_of({{"fen", "\nfen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"},
                                       {"quit", ""}},
                                      r.startup));
    }
}

// A FIFO with a reader as the log: its open does not wait, but it is still no
// file for a log, and nothing is written into it.
TEST(NoRegularFile, LogFifoWithAReaderGetsNothing) {
    std::string dir = (std::filesystem::temp_directory_path() / "vorn_fifo_XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string fifo = dir + "/reader.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int status = 0;
    const std::string out = run_to_end({{"Vorn.cfg", "Logfile=" + fifo + "\n"}}, {"quit"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, cli::screen_of({{"quit", ""}}, "Vorn version: 0.0380 - Travunel\n"
                                                  "a chess engine for the console and UCI; type help for the commands\n"
                                                  "loading: Vorn.cfg\n"
                                                  "warning: couldn't open " +
                                                      fifo + " (not a regular file)\n"));
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the log was written into the FIFO";
    ::close(reader);
    std::filesystem::remove_all(dir);
}

// The perft suite or its report no regular file: the command names it and
// ends, and the console goes on.
TEST(NoRegularFile, PerftSuiteAndReportAreNamed) {
    const std::string suite = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ;D1 20\n";
    struct row {
        const char* name;
        std::vector<cli::file> files;
        std::string reply;
    };
    const std::vector<row> rows = {
        {"FIFO as the suite", {cli::fifo("perftsuite.epd")}, "\nerror opening file perftsuite.epd (not a regular file)\n"},
        {"folder as the suite", {{"perftsuite.epd/", ""}}, "\nerror opening file perftsuite.epd (not a regular file)\n"},
        {"FIFO as the report",
         {{"perftsuite.epd", suite}, cli::fifo("log_epd.txt")},
         "\nerror writing to file log_epd.txt (not a regular file)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        int status = 0;
        const std::string out = run_to_end(r.files, {"testmovegen", "quit"}, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, cli::screen_of({{"testmovegen", r.reply}, {"quit", ""}}));
    }
}

}  // namespace
