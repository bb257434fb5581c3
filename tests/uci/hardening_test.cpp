// A dying GUI and a full disk: the engine ends in order, leaves a complete
// log, and plays on where it can.
#include <gtest/gtest.h>

#include <string>

#include "uci_util.h"

namespace {

// The last lines of the log after a search that ended without "stop": the
// summary and the move sent.
bool ends_with_summary(const std::string& log) {
    const size_t at = log.rfind("\n{additional infos} search nodes ");
    return at != std::string::npos && log.find("<<< SENT TO GUI <<< bestmove ", at) != std::string::npos &&
           log.back() == '\n';
}

// The GUI crashed: nobody reads the engine's output any more. Its next
// write fails, the search ends, the log is written out and the program
// ends by itself, with input still open.
TEST(DyingGui, OutputClosedUnderARunningSearch) {
    uci::engine e;
    e.send("go infinite");
    std::string reply;
    // the search is running once its first line arrived
    ASSERT_TRUE(e.read_until(uci::starts("info depth 1 "), &reply)) << reply;
    e.close_output();
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
    EXPECT_TRUE(ends_with_summary(e.log())) << e.log();
}

// The GUI closed its end of the input pipe in the middle of a search: the
// answer goes out, the program ends within a second of a normal build's
// time, and the log ends with the summary.
TEST(DyingGui, InputClosedUnderARunningSearch) {
    uci::engine e;
    e.send("go infinite");
    std::string reply;
    ASSERT_TRUE(e.read_until(uci::starts("info depth 1 "), &reply)) << reply;
    e.close_input();
    EXPECT_NE(e.answer().find("bestmove "), std::string::npos);
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
    EXPECT_TRUE(ends_with_summary(e.log())) << e.log();
}

// The same between two commands: the program ends at once.
TEST(DyingGui, InputClosedBetweenCommands) {
    uci::engine e;
    e.send("position startpos moves e2e4");
    e.sync();
    e.close_input();
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
    EXPECT_NE(e.log().find(">>> RECEIVED FROM GUI >>> position startpos moves e2e4\n"), std::string::npos);
}

// A log on a full disk fails at its first write out: it goes off, and the
// engine answers as always, in UCI mode and at the console.
TEST(FullDisk, LogThatCannotBeWrittenLeavesPlayAlone) {
    const std::vector<cli::file> full_disk = {{"Vorn.cfg", "Logfile=/dev/full\n"}};
    uci::engine e(full_disk);
    e.send("position startpos moves e2e4 e7e5");
    e.send("go depth 3");
    const std::string answer = e.answer();
    EXPECT_NE(answer.find("info depth 3 "), std::string::npos) << answer;
    EXPECT_NE(answer.find("bestmove "), std::string::npos) << answer;
    EXPECT_NE(e.sync().find("readyok\n"), std::string::npos);

    const cli::result r = cli::converse({"sd 2", "e2e4", "fen", "quit"}, full_disk);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nVorn moves: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nfen: "), std::string::npos) << r.out;
}

}  // namespace
