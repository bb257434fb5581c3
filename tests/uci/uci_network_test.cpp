// The evaluation network as a GUI meets it: EvalFile's refusals, each one
// line that never keeps the engine waiting, and its loads and returns to the
// built-in network; Evaluation's values; the Vorn.cfg keys; and the modern
// search by the network: mates, legal answers, the same output for the same
// node count, and several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "nnue_util.h"
#include "search_util.h"
#include "test_util.h"
#include "uci_util.h"

namespace {

using nnueutil::file_bytes;
using nnueutil::file_text;
using nnueutil::net_weights;
using nnueutil::random_spec;

const std::string KEEPS_BUILT_IN = "; the evaluation keeps the built-in network";

// A small network with random weights, as a file's text.
std::string good_net() { return file_text(file_bytes(random_spec(16, 21))); }

// A network of 8 output buckets with random weights, as a file's text.
std::string bucketed_net() { return file_text(file_bytes(random_spec(16, 22, 8))); }

// The same network with one field or byte changed.
std::string edited_net(void (*edit)(net_weights&)) {
    net_weights s = random_spec(16, 21);
    edit(s);
    return file_text(file_bytes(s));
}

// The legal moves of a FEN, in the text bestmove gives.
std::vector<std::string> legal_of(const std::string& fen) {
    position p = testutil::setup(fen);
    return searchutil::legal_texts(&p);
}

// The last search line and the bestmove of a reply, speed and time masked.
std::string outcome(const std::string& reply) {
    const std::vector<std::string> info = uci::lines_starting(reply, "info depth ");
    const std::vector<std::string> best = uci::lines_starting(reply, "bestmove ");
    if (info.empty() || best.size() != 1) return "[no search in: " + reply + "]";
    return uci::mask_speed(info.back() + " ") + "\n" + best[0];
}

// Sets an option and returns what the engine said to it after the five
// lines that echo every setoption line, up to the "readyok" of an isready.
std::string option(uci::engine& e, const std::string& name, const std::string& value) {
    e.send("setoption name " + name + " value" + (value.empty() ? "" : " " + value));
    const std::string reply = e.sync();
    const std::string echo = "\narg1: " + name + "\narg2: value\narg3: " + value + "\narg4: \narg5: \n";
    if (reply.compare(0, echo.size(), echo) != 0) return "[no echo in: " + reply + "]";
    return reply.substr(echo.size());
}

// The move of the bestmove line in a text.
std::string best_of(const std::string& text) {
    const std::vector<std::string> best = uci::lines_starting(text, "bestmove ");
    if (best.size() != 1) return "[no bestmove in: " + text + "]";
    return best[0].substr(9, best[0].find(' ', 9) - 9);
}

// Sends a fresh game, the position and a go line; the reply's outcome.
std::string search(uci::engine& e, const std::string& position, const std::string& go) {
    e.send("ucinewgame");
    e.send(position);
    e.send(go);
    return outcome(e.answer());
}

TEST(UciNetwork, EvalFileRefusesInOneLineLoadsAndGoesBack) {
    const std::string good = good_net();
    std::string damaged = good;
    damaged[1000] = static_cast<char>(damaged[1000] ^ 1);
    // the bucketed net's damages: the bucket count at offset 48, the last b2
    const std::string buckets = bucketed_net();
    std::string no_bucket = buckets, nine_buckets = buckets, buckets_damaged = buckets;
    no_bucket[48] = 0;
    nine_buckets[48] = 9;
    buckets_damaged.back() = static_cast<char>(buckets_damaged.back() ^ 1);
    const std::vector<cli::file> files = {
        {"good.nnue", good},
        {"cut.nnue", good.substr(0, good.size() - 100)},
        {"arch.nnue", edited_net([](net_weights& s) { s.arch = 3; })},
        {"buckets.nnue", buckets},
        {"no-bucket.nnue", no_bucket},
        {"nine-buckets.nnue", nine_buckets},
        {"buckets-cut.nnue", buckets.substr(0, buckets.size() - 1)},
        {"buckets-damaged.nnue", buckets_damaged},
        {"small.nnue", edited_net([](net_weights& s) { s.hidden = 8; })},
        {"large.nnue", edited_net([](net_weights& s) { s.hidden = 4096; })},
        {"damaged.nnue", damaged},
        cli::fifo("net.fifo"),
        {"nets/", ""},
    };
    const std::string size = std::to_string(good.size());
    struct refusal {
        const char* value;
        std::string reason;
    };
    const std::vector<refusal> refusals = {
        {"missing.nnue", "missing.nnue: cannot be opened"},
        {"cut.nnue", "the file is " + std::to_string(good.size() - 100) + " bytes, its header says " + size},
        {"arch.nnue", "architecture 3 is not supported (this engine runs 1 and 2)"},
        {"no-bucket.nnue", "output bucket count 0 is not one of 1 to 16"},
        // 24576 + 32 + 8 * 68 bytes of payload
        {"nine-buckets.nnue", "payload size 25152 does not match hidden size 16 and 9 output buckets (25220 bytes)"},
        {"buckets-cut.nnue", "the file is 25203 bytes, its header says 25204"},
        {"buckets-damaged.nnue", "checksum mismatch: the payload is damaged"},
        {"small.nnue", "hidden size 8 is not one of 16 to 2048 in steps of 16"},
        {"large.nnue", "hidden size 4096 is not one of 16 to 2048 in steps of 16"},
        {"damaged.nnue", "checksum mismatch: the payload is damaged"},
        {"net.fifo", "net.fifo: not a regular file"},
        {"nets", "nets: not a regular file"},
    };
    const std::string start = "position startpos";
    const std::vector<std::string> legal = legal_of(START_FEN);
    uci::engine e(files);
    EXPECT_EQ(option(e, "Search", "Modern"), "readyok\n");
    EXPECT_EQ(option(e, "Evaluation", "Network"), "readyok\n");
    const std::string built_in = search(e, start, "go depth 4");
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(option(e, "EvalFile", r.value),
                  "info string EvalFile refused: " + r.reason + KEEPS_BUILT_IN + "\nreadyok\n");
        // the search still answers, by the network it kept
        EXPECT_EQ(search(e, start, "go depth 4"), built_in);
    }
    EXPECT_NE(std::find(legal.begin(), legal.end(), best_of(built_in)), legal.end()) << built_in;

    EXPECT_EQ(option(e, "EvalFile", "good.nnue"),
              "info string EvalFile: good.nnue loaded, 16 hidden neurons\nreadyok\n");
    const std::string by_file = search(e, start, "go depth 4");
    EXPECT_NE(by_file, built_in);
    // a refusal now keeps the file in use and says so
    EXPECT_EQ(option(e, "EvalFile", "cut.nnue"), "info string EvalFile refused: the file is " +
                                                     std::to_string(good.size() - 100) + " bytes, its header says " +
                                                     size + "; the evaluation keeps good.nnue\nreadyok\n");
    EXPECT_EQ(search(e, start, "go depth 4"), by_file);
    // "<built-in>" and an empty value go back to the network inside the program
    for (const char* back : {"<built-in>", ""}) {
        SCOPED_TRACE(back);
        EXPECT_EQ(option(e, "EvalFile", back), "readyok\n");
        EXPECT_EQ(search(e, start, "go depth 4"), built_in);
        EXPECT_EQ(option(e, "EvalFile", "missing.nnue"),
                  "info string EvalFile refused: missing.nnue: cannot be opened" + KEEPS_BUILT_IN + "\nreadyok\n");
        EXPECT_EQ(option(e, "EvalFile", "good.nnue"),
                  "info string EvalFile: good.nnue loaded, 16 hidden neurons\nreadyok\n");
        EXPECT_EQ(search(e, start, "go depth 4"), by_file);
    }
    // a net of output buckets loads like any other and is kept on a refusal
    EXPECT_EQ(option(e, "EvalFile", "buckets.nnue"),
              "info string EvalFile: buckets.nnue loaded, 16 hidden neurons, 8 output buckets\nreadyok\n");
    const std::string by_buckets = search(e, start, "go depth 4");
    EXPECT_NE(by_buckets, by_file);
    EXPECT_NE(by_buckets, built_in);
    EXPECT_NE(std::find(legal.begin(), legal.end(), best_of(by_buckets)), legal.end()) << by_buckets;
    EXPECT_EQ(option(e, "EvalFile", "nine-buckets.nnue"),
              "info string EvalFile refused: payload size 25152 does not match hidden size 16 and 9 output buckets "
              "(25220 bytes); the evaluation keeps buckets.nnue\nreadyok\n");
    EXPECT_EQ(search(e, start, "go depth 4"), by_buckets);
}

TEST(UciNetwork, EvaluationTakesItsTwoValuesOnly) {
    const std::string start = "position startpos";
    uci::engine e;
    EXPECT_EQ(option(e, "Search", "Modern"), "readyok\n");
    // the network by default
    const std::string by_network = search(e, start, "go depth 5");
    EXPECT_EQ(option(e, "Evaluation", "Neural"),
              "info string Evaluation is Network or Hand-made; it stays Network\n"
              "readyok\n");
    EXPECT_EQ(search(e, start, "go depth 5"), by_network);
    EXPECT_EQ(option(e, "Evaluation", "hand-made"), "readyok\n");
    const std::string by_hand = search(e, start, "go depth 5");
    EXPECT_NE(by_hand, by_network);
    EXPECT_EQ(option(e, "Evaluation", ""),
              "info string Evaluation is Network or Hand-made; it stays Hand-made\n"
              "readyok\n");
    EXPECT_EQ(search(e, start, "go depth 5"), by_hand);
    EXPECT_EQ(option(e, "Evaluation", "Network"), "readyok\n");
    EXPECT_EQ(search(e, start, "go depth 5"), by_network);
}

// Vorn.cfg's Evaluation and EvalFile keys set what the options set.
TEST(UciNetwork, ConfigKeysChooseTheNetworkAndItsFile) {
    const std::string start = "position startpos";
    const cli::file net = {"good.nnue", good_net()};
    std::string by_options, by_built_in, by_hand;
    {
        uci::engine e({net});
        e.send("setoption name Search value Modern");
        e.send("setoption name Evaluation value Hand-made");
        by_hand = search(e, start, "go depth 5");
        e.send("setoption name Evaluation value Network");
        by_built_in = search(e, start, "go depth 5");
        EXPECT_NE(by_built_in, by_hand);
        EXPECT_EQ(option(e, "EvalFile", "good.nnue"),
                  "info string EvalFile: good.nnue loaded, 16 hidden neurons\nreadyok\n");
        by_options = search(e, start, "go depth 5");
        EXPECT_NE(by_options, by_built_in);
    }
    {
        std::string startup;
        uci::engine e({net, {"Vorn.cfg", "Search=Modern\nEvaluation=Network\nEvalFile=good.nnue\n"}}, &startup);
        EXPECT_NE(startup.find("info string EvalFile: good.nnue loaded, 16 hidden neurons\n"), std::string::npos)
            << startup;
        EXPECT_EQ(search(e, start, "go depth 5"), by_options);
    }
    {
        std::string startup;
        uci::engine e({{"Vorn.cfg", "Search=Modern\nEvaluation=Network\nEvalFile=missing.nnue\n"}}, &startup);
        EXPECT_NE(startup.find("info string EvalFile refused: missing.nnue: cannot be opened" + KEEPS_BUILT_IN + "\n"),
                  std::string::npos)
            << startup;
        EXPECT_EQ(search(e, start, "go depth 5"), by_built_in);
    }
    {
        uci::engine e(std::vector<cli::file>{{"Vorn.cfg", "Search=Modern\nEvaluation=Hand-made\n"}});
        EXPECT_EQ(search(e, start, "go depth 5"), by_hand);
    }
}

// The modern search by the built-in network: a mate in one, legal answers,
// and in one thread the same output for the same node count in two fresh
// programs.
TEST(UciNetwork, ModernSearchByTheNetworkMatesAndRepeatsItself) {
    const std::vector<std::string> setup = {"setoption name Search value Modern",
                                            "setoption name Evaluation value Network"};
    {
        uci::engine e;
        for (const std::string& l : setup) e.send(l);
        e.send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
        e.send("go depth 4");
        const std::string reply = e.answer();
        EXPECT_NE(reply.find(" score mate 1 "), std::string::npos) << reply;
        EXPECT_NE(reply.find("\nbestmove d1d8\n"), std::string::npos) << reply;
    }
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8";
    const std::vector<std::string> legal = legal_of(fen);
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run) {
        uci::engine e;
        for (const std::string& l : setup) e.send(l);
        e.send("setoption name Threads value 1");
        e.send("position fen " + fen);
        e.send("go nodes 20000");
        const std::string reply = e.answer();
        runs.push_back(uci::mask_speed(reply));
        EXPECT_NE(std::find(legal.begin(), legal.end(), best_of(reply)), legal.end()) << reply;
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(UciNetwork, ThreadsSearchTogetherByTheNetwork) {
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8";
    const std::vector<std::string> legal = legal_of(fen);
    uci::engine e;
    e.send("setoption name Search value Modern");
    e.send("setoption name Evaluation value Network");
    e.send("setoption name Threads value 2");
    e.send("position fen " + fen);
    e.send("go depth 8");
    const std::string reply = e.answer();
    EXPECT_NE(std::find(legal.begin(), legal.end(), best_of(reply)), legal.end()) << reply;
    EXPECT_FALSE(uci::lines_starting(reply, "info depth 8 ").empty()) << reply;
}

}  // namespace

namespace {

// A limited strength keeps the evaluation its ratings were measured with:
// a depth search (which the limit does not weaken) with the limit on and
// the network chosen gives the hand-made evaluation's output, and the
// network's differs.
TEST(UciNetwork, LimitedStrengthEvaluatesByHand) {
    const std::string position = "position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8";
    const auto run = [&](const std::vector<std::string>& options) {
        uci::engine e;
        e.send("setoption name Search value Modern");
        for (const std::string& o : options) e.send(o);
        return search(e, position, "go depth 7");
    };
    const std::string hand = run({"setoption name Evaluation value Hand-made"});
    const std::string limited = run({"setoption name Evaluation value Network",
                                     "setoption name UCI_LimitStrength value true",
                                     "setoption name UCI_Elo value 1500"});
    const std::string network = run({"setoption name Evaluation value Network"});
    EXPECT_EQ(limited, hand);
    EXPECT_NE(network, hand);
}

}  // namespace
