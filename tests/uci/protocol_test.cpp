// The protocol as GUIs, testers and bots speak it, through the built
// program: sloppy spacing and Windows line ends, commands queued behind a
// search, long games, the conventions of testing frameworks, whole lines on
// the pipe and engines that share a directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "cli_util.h"
#include "uci_util.h"

namespace {

using uci::engine;

int count_lines_starting(const std::string& text, const std::string& prefix) {
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t eol = text.find('\n', at);
        const std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        if (line.rfind(prefix, 0) == 0) ++n;
        if (eol == std::string::npos) break;
        at = eol + 1;
    }
    return n;
}

// The text behind "key " in a line, up to the next blank.
std::string word_after(const std::string& text, const std::string& key) {
    const size_t at = text.find(key + " ");
    if (at == std::string::npos) return "";
    const size_t b = at + key.size() + 1;
    return text.substr(b, text.find_first_of(" \n", b) - b);
}

// A search started, with a first info line seen, so that the line sent
// next reaches a running search.
void start_infinite(engine& e) {
    e.send("position startpos");
    e.send("go infinite");
    std::string r;
    ASSERT_TRUE(e.read_until(uci::starts("info depth 2 "), &r)) << r;
}

TEST(ProtocolDuringSearch, CommandsAreTheFirstWordOfTheirLine) {
    for (const std::string stop : {"stop\r", "stop ", " stop", "\tstop\t", "stop\t\r"}) {
        SCOPED_TRACE("\"" + stop + "\"");
        engine e;
        start_infinite(e);
        e.send(stop);
        EXPECT_EQ(count_lines_starting(e.answer(5000), "bestmove "), 1);
    }
    engine e;
    start_infinite(e);
    e.send("isready\r");
    std::string r;
    EXPECT_TRUE(e.read_until(uci::is_line("readyok"), &r, 5000)) << r;
    e.send(" quit \r");
    EXPECT_EQ(e.wait_exit(5000), 0);
}

TEST(ProtocolDuringSearch, EachGoGetsItsOwnAnswerInOrder) {
    engine e;
    // one write: the second search must not lose its stop to the first
    e.send("position startpos\ngo infinite\nstop\ngo infinite\nstop");
    EXPECT_EQ(count_lines_starting(e.answer(10000), "bestmove "), 1);
    EXPECT_EQ(count_lines_starting(e.answer(10000), "bestmove "), 1);
    EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 200));
}

TEST(ProtocolDuringSearch, PonderhitActsOnlyUnderGoPonder) {
    engine e;
    e.send("position startpos");
    e.send("go movetime 400");
    e.send("ponderhit");
    e.answer(10000);
    e.send("go ponder movetime 400");
    e.send("ponderhit");
    e.answer(10000);
    e.sync();
    // the log records each ponder hit that moved a deadline: only the second
    EXPECT_EQ(count_lines_starting(e.log(), "PONDERHIT: "), 1) << e.log();
}

TEST(ProtocolPosition, LinesAreReadAsWords) {
    const std::string after_e4 = "position startpos moves e2e4";
    const std::string kings_a2 = "position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2";
    const struct {
        std::string line;
        std::string same_as;
    } rows[] = {
        {"position  startpos moves e2e4", after_e4},
        {" position startpos moves e2e4", after_e4},
        {"position startpos  moves  e2e4", after_e4},
        {"position\tstartpos\tmoves\te2e4", after_e4},
        {"position startpos moves e2e4 ", after_e4},
        {"position  fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2", kings_a2},
        {"position fen  8/8/8/8/8/8/8/K6k  w - -  0 1  moves a1a2", kings_a2},
    };
    engine e;
    // the board, the side to move and the legal moves as "disp" and "moves" show them
    auto shown = [&e](const std::string& line) {
        e.send("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        e.send(line);
        e.send("disp");
        e.send("moves");
        return e.sync();
    };
    for (const auto& row : rows) EXPECT_EQ(shown(row.line), shown(row.same_as)) << row.line;
}

TEST(ProtocolPosition, ARefusedFenPlaysNoMove) {
    engine e;
    e.send("position startpos moves e2e4");
    e.send("position fen 8/8/8 w - - 0 1 moves d7d5");
    e.send("disp");
    const std::string reply = e.sync();
    EXPECT_NE(reply.find("info string FEN refused ("), std::string::npos) << reply;
    EXPECT_NE(reply.find("position unchanged, no move played"), std::string::npos) << reply;
    // still the position after 1. e4, Black to move, d7 untouched
    EXPECT_NE(reply.find("\n 7   p  p  p  p  p  p  p  p "), std::string::npos) << reply;
    EXPECT_NE(reply.find("turn: black"), std::string::npos) << reply;
}

TEST(ProtocolGo, MateAnswersOnceTheMateIsFound) {
    const struct {
        const char* fen;
        const char* line;
        const char* move;
    } rows[] = {
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go mate 1", "a1a8"},
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go mate 3", "a1a8"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        engine e;
        e.send(std::string("position fen ") + row.fen);
        e.send(row.line);
        const std::string r = e.answer(10000);
        EXPECT_NE(r.find("score mate 1 "), std::string::npos) << r;
        EXPECT_NE(r.find(std::string("bestmove ") + row.move), std::string::npos) << r;
    }
}

TEST(ProtocolGo, TheShortestClockAnswersWithASearchedMove) {
    const std::string middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";
    for (const char* go : {"go wtime 5 btime 5", "go movetime 1", "go wtime 50 btime 50 movestogo 1"}) {
        SCOPED_TRACE(go);
        engine e;
        e.send("position fen " + middlegame);
        e.send(go);
        const std::string r = e.answer(10000);
        const size_t info = r.find("info depth 1 ");
        ASSERT_NE(info, std::string::npos) << r;
        EXPECT_NE(r.find(" score ", info), std::string::npos) << r;
        EXPECT_EQ(word_after(r, "bestmove"), word_after(r.substr(r.rfind("info depth ")), "pv")) << r;
    }
}

TEST(ProtocolGo, LimitsOfTheGoLine) {
    engine e;
    e.send("position startpos");
    // a node limit ends the search soon after the limit
    e.send("go nodes 20000");
    std::string r = e.answer(20000);
    const std::string last = r.substr(r.rfind("info depth "));
    EXPECT_LT(std::stoll(word_after(last, "nodes")), 20000) << r;
    // only the moves named are searched
    e.send("position startpos");
    e.send("go depth 4 searchmoves a2a3 h2h4");
    r = e.answer(20000);
    const std::string best = word_after(r, "bestmove");
    EXPECT_TRUE(best == "a2a3" || best == "h2h4") << r;
    EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 10));
    // zero and negative limits are refused with a word, and the search runs
    e.send("position startpos");
    e.send("go depth 0 movetime -5 nodes 0 mate -1 wtime 200 btime 200");
    r = e.answer(20000);
    EXPECT_EQ(count_lines_starting(r, "info string "), 4) << r;
    EXPECT_NE(r.find("info string depth 0 refused: a limit must be a positive number\n"), std::string::npos) << r;
    EXPECT_NE(r.find("info string movetime -5 refused: a limit must be a positive number\n"), std::string::npos);
    // moves that are not legal are named
    e.send("position startpos");
    e.send("go depth 2 searchmoves e2e5 e2e4");
    r = e.answer(20000);
    EXPECT_NE(r.find("info string searchmoves: not legal here: e2e5\n"), std::string::npos) << r;
    EXPECT_NE(r.find("bestmove e2e4"), std::string::npos) << r;
}

TEST(ProtocolOptions, PonderOffersTheExpectedReplyOnceTheGuiAsks) {
    engine e;
    e.send("position startpos");
    e.send("go depth 4");
    std::string r = e.answer();
    EXPECT_EQ(r.substr(r.rfind("bestmove")).find(" ponder "), std::string::npos) << r;
    e.send("setoption name Ponder value true");
    e.send("position startpos");
    e.send("go depth 4");
    r = e.answer();
    const std::string pv = r.substr(r.rfind(" pv ") + 4);
    std::istringstream words(pv);
    std::string first, second;
    words >> first >> second;
    EXPECT_NE(r.find("bestmove " + first + " ponder " + second + "\n"), std::string::npos) << r;
    // Threads and Move Overhead are taken
    e.send("setoption name Threads value 1");
    e.send("setoption name Move Overhead value 100");
    e.send("go wtime 1000 btime 1000");
    EXPECT_NE(e.answer(10000).find("bestmove "), std::string::npos);
}

// Every write of the program ends a line: a reader never sees half of one.
TEST(ProtocolOutput, EveryLineGoesOutInOneWrite) {
    if (!cli::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    cli::result dir;
    ASSERT_TRUE(cli::make_run_dir({}, &dir));
    const std::string trace = dir.root->path + "/trace.txt";
    const std::string input = dir.root->path + "/input.txt";
    cli::write_file(input, "uci\nsetoption name Ponder value true\nposition startpos\ngo depth 5\nquit\n");
    // the leak checker cannot run under a tracer: a sanitizer build skips it here
    const std::string command = "cd " + dir.dir + " && ASAN_OPTIONS=detect_leaks=0 strace -o " + trace +
                                " -e trace=write -e signal=none -s 10000 " VORN_BINARY " < " + input +
                                " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = cli::read_file(trace);
    std::regex write_call(R"re(write\(1, "((?:[^"\\]|\\.)*)", \d+\))re");
    int writes = 0, bestmoves = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), write_call); it != std::sregex_iterator(); ++it) {
        const std::string data = (*it)[1];
        ++writes;
        if (data.find("bestmove") != std::string::npos) {
            ++bestmoves;
            EXPECT_EQ(data.rfind("bestmove ", 0), 0u) << data;
        }
        // UCI mode writes whole lines; the console's prompt is the one
        // unfinished line, and it goes out alone
        const bool prompt = data.size() >= 6 && data.compare(data.size() - 6, 6, "vorn: ") == 0;
        if (!prompt) {
            EXPECT_EQ(data.substr(data.size() - 2), "\\n") << data;
        }
    }
    EXPECT_GT(writes, 10) << text.substr(0, 400);
    EXPECT_EQ(bestmoves, 1) << text;
}

TEST(ProtocolLog, EnginesInOneDirectoryKeepTheirLogs) {
    cli::result dir;
    ASSERT_TRUE(cli::make_run_dir({}, &dir));
    const std::string shared = dir.root->path + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    constexpr int COPIES = 12;
    std::vector<std::unique_ptr<uci::process>> engines;
    for (int i = 0; i < COPIES; ++i) {
        engines.push_back(std::make_unique<uci::process>(
            std::vector<cli::file>{}, std::vector<std::string>{"/bin/sh", "-c", "cd " + shared + " && exec " VORN_BINARY}));
        engines.back()->send("uci");
        engines.back()->reply_to("uciok");
    }
    for (int i = 0; i < COPIES; ++i) {
        engines[i]->send("debug marker-" + std::to_string(i));
        engines[i]->sync();
    }
    for (auto& e : engines) {
        e->send("quit");
        EXPECT_EQ(e->wait_exit(10000), 0);
    }
    std::vector<std::string> logs;
    for (const std::string& name : cli::list_dir(shared))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0) logs.push_back(name);
    ASSERT_EQ(logs.size(), static_cast<size_t>(COPIES));
    EXPECT_TRUE(std::find(logs.begin(), logs.end(), "Vorn.log") != logs.end());
    // every engine's dialogue is in exactly one log, whole
    for (int i = 0; i < COPIES; ++i) {
        int found = 0;
        for (const std::string& name : logs) {
            const std::string log = cli::read_file(shared + "/" + name);
            if (log.find(">>> RECEIVED FROM GUI >>> debug marker-" + std::to_string(i) + "\n") != std::string::npos) {
                ++found;
                EXPECT_NE(log.find(">>> RECEIVED FROM GUI >>> quit"), std::string::npos) << name;
                if (name != "Vorn.log") {
                    EXPECT_NE(log.find("(Vorn.log is in use by another engine)"), std::string::npos) << name;
                }
            }
        }
        EXPECT_EQ(found, 1) << "marker-" << i;
    }
}

}  // namespace

namespace {

// Under Chess960 the castling letters may come in any order, X-FEN and
// Shredder-FEN mixed: every right they name is kept, and the GUI's castling
// move (the king taking its own rook) is played.
TEST(ProtocolPosition, Chess960CastlingLettersInAnyOrder) {
    const struct {
        std::string fen;
        std::vector<std::string> castlings;
    } rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w AHah - 0 1", {"e1a1", "e1h1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w AHha - 0 1", {"e1a1", "e1h1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", {"e1a1", "e1h1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w QKqk - 0 1", {"e1a1", "e1h1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kqKQ - 0 1", {"e1a1", "e1h1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b kqKQ - 0 1", {"e8a8", "e8h8"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b AHha - 0 1", {"e8a8", "e8h8"}},
        // the rook on g8 guards g1: White keeps both rights but can castle long only
        {"1r2k1r1/8/8/8/8/8/8/1R2K2R w BHbg - 0 1", {"e1b1"}},
        {"1r2k1r1/8/8/8/8/8/8/1R2K2R b BHbg - 0 1", {"e8b8", "e8g8"}},
        {"1r2k1r1/8/8/8/8/8/8/1R2K2R b gbHB - 0 1", {"e8b8", "e8g8"}},
    };
    engine e;
    e.send("setoption name UCI_Chess960 value true");
    for (const auto& row : rows) {
        for (const std::string& castle : row.castlings) {
            e.send("position fen " + row.fen + " moves " + castle);
            e.send("disp");
            const std::string reply = e.sync();
            EXPECT_EQ(reply.find("Illegal move"), std::string::npos) << row.fen << " " << castle << "\n" << reply;
            // the king has left its square
            const std::string rank = castle[1] == '1' ? "\n 1   " : "\n 8   ";
            const size_t at = reply.find(rank);
            ASSERT_NE(at, std::string::npos) << reply;
            EXPECT_EQ(reply.substr(at + rank.size() + 12, 1), ".") << row.fen << " " << castle << "\n" << reply;
        }
    }
}

}  // namespace
