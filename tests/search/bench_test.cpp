// The benchmark as testing frameworks and users run it: "vorn bench" on the
// command line, "bench" at the console and in UCI mode. The node count is the
// committed signature, and a bench leaves the engine as it found it: what the
// console or the GUI does next prints the same as without the bench.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "bench/signature.h"
#include "cli_util.h"
#include "fingerprint.h"
#include "uci_util.h"

namespace {

// What a run with arguments printed on each stream, and its exit status.
struct run_result {
    std::string out;
    std::string err;
    int status = -1;
    std::vector<std::string> files;  // what the run directory holds afterwards
};

// Runs VORN_BINARY with args in a fresh directory holding files, standard
// input at its end, and waits for it.
run_result run_with_args(const std::vector<std::string>& args, const std::vector<cli::file>& files = {}) {
    run_result r;
    cli::result dir;
    if (!cli::make_run_dir(files, &dir)) return r;
    const std::string out_path = dir.root->path + "/stdout.txt";
    const std::string err_path = dir.root->path + "/stderr.txt";
    std::vector<char*> argv{const_cast<char*>(VORN_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.dir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        alarm(600);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = cli::read_file(out_path);
    r.err = cli::read_file(err_path);
    // a sanitizer report on standard error shows in the test log
    if (r.err.find("Sanitizer") != std::string::npos) ADD_FAILURE() << r.err;
    r.files = cli::list_dir(dir.dir);
    return r;
}

// The node count of a bench line "<nodes> nodes <nps> nps", or -1 when the
// line has another shape.
long long bench_nodes(const std::string& line) {
    static const std::regex shape(R"(([0-9]+) nodes ([0-9]+) nps)");
    std::smatch m;
    if (!std::regex_match(line, m, shape)) return -1;
    return std::stoll(m[1].str());
}

// The signature's node total with every entry searched to depth, in this
// process.
long long total_at_depth(int depth) {
    long long total = 0;
    for (const signature::entry& e : signature::positions)
        total += static_cast<long long>(signature::nodes_of(signature::context(), e, depth));
    return total;
}

// A Vorn.cfg that changes the search: another null-move reduction and other
// piece values.
const cli::file CHANGING_CFG{"Vorn.cfg", "Nullmove=3\nWhitePawn=130\nBlackPawn=130\nWhiteQueen=700\nBlackQueen=700\n"};

TEST(CommandLineBench, PrintsTheSignatureTotalAndExits) {
    // with standard input at its end, and with a Vorn.cfg that would change
    // the search: the bench reads neither and writes no file
    for (const std::vector<cli::file>& files : {std::vector<cli::file>{}, std::vector<cli::file>{CHANGING_CFG}}) {
        SCOPED_TRACE(files.empty() ? "no Vorn.cfg" : "a Vorn.cfg");
        const run_result r = run_with_args({"bench"}, files);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line only: " << r.out;
        EXPECT_EQ(bench_nodes(r.out.substr(0, r.out.size() - 1)), static_cast<long long>(signature::expected_total))
            << r.out;
        EXPECT_EQ(r.files.size(), files.size()) << "the bench wrote a file";
    }
}

// The modern search's own signature, with the modern evaluation: a change of
// either changes it, and must update the committed figure.
TEST(CommandLineBench, ModernPrintsItsOwnSignature) {
    const run_result r = run_with_args({"bench", "modern"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(bench_nodes(r.out.substr(0, r.out.size() - 1)), static_cast<long long>(signature::expected_modern_total))
        << r.out;
}

TEST(CommandLineBench, DepthArgumentSetsEveryDepth) {
    for (int depth : {1, 3}) {
        SCOPED_TRACE(depth);
        const run_result r = run_with_args({"bench", std::to_string(depth)});
        EXPECT_EQ(r.status, 0);
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(bench_nodes(r.out.substr(0, r.out.size() - 1)), total_at_depth(depth)) << r.out;
    }
}

// Anything but "bench" with at most a depth from 1 to 64 is a usage error:
// one line on standard error, nothing on standard output, no console.
TEST(CommandLineBench, OtherArgumentsAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"uci"}, {"--help"}, {"Bench"}, {"bench", "0"}, {"bench", "65"}, {"bench", "-3"},
        {"bench", "3x"}, {"bench", "3", "4"}, {"", "bench"}, {"bench", ""}, {"bench", "abc"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const run_result r = run_with_args(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "usage: vorn [bench [depth 1-64]]\n");
        EXPECT_TRUE(r.files.empty());
    }
}

// The screen of a console dialogue with the time columns and status lines
// masked, and each bench answer (the prompt before it included) taken out.
std::string without_bench(const std::string& screen, std::vector<std::string>* bench_lines) {
    static const std::regex answer("\nvorn: \n([0-9]+ nodes [0-9]+ nps)\n");
    std::string rest;
    std::string text = cli::mask_times(cli::drop_progress(screen));
    std::smatch m;
    while (std::regex_search(text, m, answer)) {
        bench_lines->push_back(m[1].str());
        rest += m.prefix().str();
        text = m.suffix().str();
    }
    return rest + text;
}

// A game at the console with a bench in the middle prints, apart from the
// bench's line, what the same game prints without it: the engine's replies,
// the undo stack, the move order and the evaluation.
TEST(ConsoleBench, LeavesTheGameAsItWas) {
    const std::vector<std::string> before = {"sd 4", "e2e4", "g1f3"};
    const std::vector<std::string> after = {"stack", "sort", "pv", "eval", "fen", "undo", "undo", "fen", "d2d4"};
    std::vector<std::string> plain = before, with = before;
    plain.insert(plain.end(), after.begin(), after.end());
    with.push_back("bench 3");
    with.insert(with.end(), after.begin(), after.end());

    const cli::result a = cli::converse(plain);
    const cli::result b = cli::converse(with);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    std::vector<std::string> none, lines;
    EXPECT_EQ(without_bench(b.out, &lines), without_bench(a.out, &none));
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(lines.size(), 1u) << b.out;
    EXPECT_EQ(bench_nodes(lines[0]), total_at_depth(3));
}

TEST(ConsoleBench, AnswersWithTheSignatureLine) {
    const cli::result r = cli::converse({"bench", "bench 0", "bench x", "bench 2 3"});
    std::vector<std::string> lines;
    const std::string refused = "\nwrong input for bench, valid depths: 1-64\n";
    EXPECT_EQ(without_bench(r.out, &lines),
              cli::BANNER + cli::PROMPT + refused + cli::PROMPT + refused + cli::PROMPT + refused + cli::PROMPT);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(bench_nodes(lines[0]), static_cast<long long>(signature::expected_total));
}

// "go depth 5" from the start position after a bench still gives the search's
// fingerprint: a bench changes nothing the next search starts from.
TEST(UciBench, NextSearchKeepsTheFingerprint) {
    uci::engine e;
    e.send("position startpos");
    e.send("bench");
    std::string line;
    ASSERT_TRUE(e.read_until([](const std::string& l) { return bench_nodes(l) >= 0; }, &line)) << line;
    EXPECT_EQ(bench_nodes(line.substr(0, line.size() - 1)), static_cast<long long>(signature::expected_total));
    e.send("go depth 5");
    EXPECT_EQ(uci::mask_speed(e.answer()), fingerprint::answer(5, "N", "T"));
}

// The GUI's game after a bench is the game before it: a Chess960 game (its
// castling squares and switch), a game with repetitions (its undo stack,
// which the draw test reads) and an endgame searched before (the endgame
// rows of the piece-square tables) list the same moves, show the same board
// and tables and search the same nodes as without the bench.
TEST(UciBench, LeavesTheGameAsItWas) {
    struct game {
        const char* name;
        std::vector<std::string> setup;
    };
    const game games[] = {
        {"chess960",
         {"setoption name UCI_Chess960 value true",
          "position fen 1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1 moves b2b3 b7b6 c1b2"}},
        {"repetitions", {"position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 e2e4 e7e5"}},
        {"endgame", {"position fen 8/5k2/3b4/8/3N4/4K3/5P2/8 w - - 0 1", "go depth 3"}},
    };
    for (const game& g : games) {
        SCOPED_TRACE(g.name);
        auto session = [&g](bool bench) {
            uci::engine e;
            std::string shown;
            for (const std::string& l : g.setup) {
                e.send(l);
                shown += l.compare(0, 2, "go") == 0 ? uci::mask_speed(e.answer()) : e.sync();
            }
            if (bench) {
                e.send("bench 2");
                std::string line;
                EXPECT_TRUE(e.read_until([](const std::string& l) { return bench_nodes(l) >= 0; }, &line)) << line;
            }
            e.send("moves");
            e.send("disp");
            e.send("val");
            shown += e.sync();
            e.send("go depth 5");
            return shown + uci::mask_speed(e.answer());
        };
        const std::string plain = session(false);
        EXPECT_NE(plain.find("bestmove"), std::string::npos) << plain;
        EXPECT_EQ(session(true), plain);
    }
}

// A bench in a session that set its own table and search settings counts
// what "vorn bench" counts, every time, and leaves the session's table and
// settings as they were: the next search prints what it prints without the
// bench.
TEST(UciBench, SessionSettingsNeitherCountNorChange) {
    const std::vector<std::string> settings = {
        "setoption name Hash value 16",
        "setoption name MultiPV value 3",
        "setoption name Quiescent Search value false",
        "setoption name NullMove Reduction value 3",
        "setoption name UCI_LimitStrength value true",
        "setoption name UCI_Elo value 1400",
    };
    const long long expected = total_at_depth(4);
    auto session = [&](bool bench) {
        uci::engine e;
        for (const std::string& l : settings) e.send(l);
        e.send("position startpos moves e2e4");
        e.send("go depth 4");
        std::string shown = uci::mask_speed(e.answer());
        if (bench) {
            for (int i = 0; i < 2; ++i) {
                e.send("bench 4");
                std::string line;
                EXPECT_TRUE(e.read_until([](const std::string& l) { return bench_nodes(l) >= 0; }, &line)) << line;
                EXPECT_EQ(bench_nodes(line.substr(0, line.size() - 1)), expected) << "bench " << i + 1;
            }
        }
        e.send("position startpos moves e2e4 e7e5");
        e.send("go depth 5");
        return shown + uci::mask_speed(e.answer());
    };
    const std::string plain = session(false);
    EXPECT_NE(plain.find("multipv 3"), std::string::npos) << plain;
    EXPECT_EQ(session(true), plain);
}

// What arrives during a bench waits for it: "isready" is answered after the
// bench line, and a "quit" in the same write neither cuts the count short
// nor is lost.
TEST(UciBench, InputWaitsForTheBench) {
    uci::engine e;
    e.send("bench 3\nisready\nbench 0\nquit");
    const std::string reply = e.reply_to("readyok");
    const size_t nl = reply.find('\n');
    ASSERT_NE(nl, std::string::npos) << reply;
    EXPECT_EQ(bench_nodes(reply.substr(0, nl)), total_at_depth(3)) << reply;
    EXPECT_EQ(reply.substr(nl + 1), "readyok\n");
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
    EXPECT_EQ(e.output().substr(e.output().find("readyok\n")), "readyok\ninfo string bench depth must be 1 to 64\n");
}

// The log records the dialogue around a bench as without one, and none of
// the bench's own searches.
TEST(UciBench, LogRecordsTheDialogueOnly) {
    uci::engine e;
    e.send("bench 2");
    e.send("go depth 2");
    e.answer();
    e.send("quit");
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
    const std::string log = e.log();
    auto count = [&log](const std::string& text) {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(">>> RECEIVED FROM GUI >>> bench 2\n"), 1) << log;
    EXPECT_EQ(count(">>> RECEIVED FROM GUI >>> go depth 2\n"), 1) << log;
    EXPECT_EQ(count("<<< SENT TO GUI <<< depth "), 2) << log;
    EXPECT_EQ(count("{additional infos}"), 1) << log;
    EXPECT_EQ(count("<<< SENT TO GUI <<< bestmove e2e4\n"), 1) << log;
}

}  // namespace
