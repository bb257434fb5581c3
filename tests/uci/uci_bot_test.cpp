// The settings a bot client starts the engine with: lichess-bot's shipped
// default uci_options. Its UCI library refuses, before it sends anything, an
// option the engine did not announce or a value outside the announced range;
// so each line is checked against the announcement, then sent, and the
// engine's reply and a search afterwards show it was taken.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/uci_util.h"

namespace {

using uci::engine;

// The tables, found from the project's folder as ../shared/syzygy.
const std::string TABLES = std::string(VORN_SOURCE_DIR) + "/../shared/syzygy";

// One announced option: its type, and for a spin its range.
struct announced {
    std::string type;
    long min = 0, max = 0;
};

// The options of an announcement, by name ("Move Overhead" included).
std::map<std::string, announced> options_of(const std::string& startup) {
    std::map<std::string, announced> out;
    for (const std::string& line : uci::lines_starting(startup, "option name ")) {
        const size_t type_at = line.find(" type ");
        if (type_at == std::string::npos) continue;
        announced a;
        std::istringstream rest(line.substr(type_at + 6));
        rest >> a.type;
        std::string w;
        while (rest >> w) {
            if (w == "min") rest >> a.min;
            if (w == "max") rest >> a.max;
        }
        out[line.substr(12, type_at - 12)] = a;
    }
    return out;
}

// What the client's library checks before it sends a value.
std::string why_refused(const std::map<std::string, announced>& options, const std::string& name,
                        const std::string& value) {
    const auto it = options.find(name);
    if (it == options.end()) return "engine does not support option " + name;
    const announced& a = it->second;
    if (a.type == "spin") {
        const long v = std::stol(value);
        if (v < a.min || v > a.max)
            return name + " " + value + " outside " + std::to_string(a.min) + ".." + std::to_string(a.max);
    } else if (a.type == "check") {
        if (value != "true" && value != "false") return name + " takes true or false";
    } else if (a.type != "string") {
        return name + " is a " + a.type;
    }
    return "";
}

struct bot_line {
    std::string name, value;
};

// lichess-bot's defaults, but Threads (see below), in its order.
const std::vector<bot_line> BOT_DEFAULTS = {
    {"Hash", "256"},
    {"SyzygyPath", TABLES},
    {"UCI_ShowWDL", "true"},
    {"Move Overhead", "100"},
};

TEST(UciBot, LichessBotDefaultsAreAllTaken) {
    if (!std::filesystem::exists(TABLES + "/KQvK.rtbw")) GTEST_SKIP() << "no tables in " << TABLES;
    std::string startup;
    engine e({}, &startup);
    const std::map<std::string, announced> options = options_of(startup);
    for (const bot_line& l : BOT_DEFAULTS) EXPECT_EQ(why_refused(options, l.name, l.value), "") << l.name;

    for (const bot_line& l : BOT_DEFAULTS) e.send("setoption name " + l.name + " value " + l.value);
    const std::string replies = e.sync();
    // the only info line is the tables' count: no refusal of a value
    EXPECT_EQ(uci::lines_starting(replies, "info "),
              std::vector<std::string>{"info string Syzygy tables: 35 found (35 with DTZ), largest 4 pieces"})
        << replies;

    // a search shows each setting at work: the table's fill, the tables'
    // probes, the win/draw/loss values (a table win)
    e.send("position fen 8/8/8/8/3k4/8/8/KR6 w - - 0 1");
    e.send("go wtime 10000 btime 10000");
    const std::string reply = e.answer();
    const std::vector<std::string> info = uci::lines_starting(reply, "info depth ");
    ASSERT_FALSE(info.empty()) << reply;
    EXPECT_NE(reply.find(" hashfull "), std::string::npos) << reply;
    EXPECT_NE(reply.find(" tbhits "), std::string::npos) << reply;
    EXPECT_NE(info.back().find(" wdl 1000 0 0 "), std::string::npos) << reply;
}

// lichess-bot also sets Threads to 4: the client's check lets it through,
// the engine takes it without a remark, and a game move is then searched
// in four threads (the info lines count the nodes of all of them) and
// answered with a legal move.
TEST(UciBot, LichessBotThreadsAreTaken) {
    std::string startup;
    engine e({}, &startup);
    EXPECT_EQ(why_refused(options_of(startup), "Threads", "4"), "");
    e.send("setoption name Threads value 4");
    e.send("setoption name Hash value 256");
    EXPECT_TRUE(uci::lines_starting(e.sync(), "info ").empty());
    e.send("position startpos moves e2e4");
    e.send("go wtime 4000 btime 4000");
    const std::string reply = e.answer();
    ASSERT_FALSE(uci::lines_starting(reply, "info depth ").empty()) << reply;
    const std::vector<std::string> best = uci::lines_starting(reply, "bestmove ");
    ASSERT_EQ(best.size(), 1u) << reply;
    const std::string move = best[0].substr(9, 4);
    const std::vector<std::string> replies = {"a7a6", "a7a5", "b7b6", "b7b5", "c7c6", "c7c5", "d7d6", "d7d5",
                                              "e7e6", "e7e5", "f7f6", "f7f5", "g7g6", "g7g5", "h7h6", "h7h5",
                                              "b8a6", "b8c6", "g8f6", "g8h6"};
    EXPECT_NE(std::find(replies.begin(), replies.end(), move), replies.end()) << reply;
}

// The library's check itself, on the announcement: a name that is not
// announced and a value beyond a range are refused.
TEST(UciBot, TheClientsCheckRefusesWhatItShould) {
    std::string startup;
    engine e({}, &startup);
    const std::map<std::string, announced> options = options_of(startup);
    EXPECT_NE(why_refused(options, "NoSuchOption", "1"), "");
    EXPECT_NE(why_refused(options, "Move Overhead", "5001"), "");
    EXPECT_NE(why_refused(options, "Threads", "0"), "");
    EXPECT_NE(why_refused(options, "UCI_ShowWDL", "yes"), "");
    EXPECT_EQ(why_refused(options, "Hash", "256"), "");
}

}  // namespace
