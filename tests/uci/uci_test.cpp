// UCI mode as a chess GUI meets it: the built program is started in a fresh
// directory, switched to UCI with "uci", and talked to through pipes one line
// at a time; its replies and its log are compared with what a GUI relies on.
// Chess960 move lists are checked against Stockfish, and a game is played
// through Debian's polyglot adapter as an xboard GUI would play it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "position/data.h"
#include "fingerprint.h"
#include "test_util.h"
#include "tests/oracle.h"
#include "uci_util.h"

namespace {

using uci::engine;

const std::string START_PLACEMENT = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
const char* const MATED = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";      // Qg7 is guarded by the king on g6
const char* const STALEMATED = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";  // g8, g7 and h7 are covered, no check

// The five echo lines of a setoption line.
std::string echo(const std::string& a1, const std::string& a2, const std::string& a3, const std::string& a4 = "",
                 const std::string& a5 = "") {
    return "\narg1: " + a1 + "\narg2: " + a2 + "\narg3: " + a3 + "\narg4: " + a4 + "\narg5: " + a5 + "\n";
}

// The announced count and the move lines of the first "moves" listing in a
// reply; a count of -1 when there is none.
struct listing {
    int count = -1;
    std::vector<std::string> moves;
};

listing listing_of(const std::string& reply) {
    static const std::regex head(R"((^|\n)([0-9]+) legal moves:\n)");
    listing l;
    std::smatch m;
    if (!std::regex_search(reply, m, head)) return l;
    l.count = std::stoi(m[2]);
    std::istringstream in(reply.substr(static_cast<size_t>(m.position(0) + m.length(0))));
    std::string line;
    for (int i = 0; i < l.count && std::getline(in, line); ++i) l.moves.push_back(line);
    return l;
}

// The legal moves of the engine's game position, from its "moves" listing.
std::vector<std::string> legal_moves(engine& e) {
    e.send("moves");
    return listing_of(e.sync()).moves;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The board of a "disp" reply in FEN placement form, followed by its move
// line and its castling line, each after " | ".
std::string board_of(const std::string& reply) {
    static const std::regex rank(R"(\n [1-8]  ((?: [.PNBRQKpnbrqk] ){8})(?=\n))");
    static const std::regex status(R"(\n(move: [^\n]*)\n(castling: [^\n]*)\n)");
    std::string placement;
    for (std::sregex_iterator it(reply.begin(), reply.end(), rank), end; it != end; ++it) {
        const std::string squares = (*it)[1];
        if (!placement.empty()) placement += '/';
        int empty = 0;
        for (size_t i = 1; i < squares.size(); i += 3) {
            if (squares[i] == '.') {
                ++empty;
                continue;
            }
            if (empty > 0) placement += static_cast<char>('0' + empty);
            empty = 0;
            placement += squares[i];
        }
        if (empty > 0) placement += static_cast<char>('0' + empty);
    }
    std::smatch m;
    if (!std::regex_search(reply, m, status)) return placement + " | (no status lines)";
    return placement + " | " + m[1].str() + " | " + m[2].str();
}

// The words of the "Illegal move" messages in a reply, in order.
std::vector<std::string> refused_moves(const std::string& reply) {
    static const std::regex message(R"(\nIllegal move: ([^\n]*))");
    std::vector<std::string> words;
    for (std::sregex_iterator it(reply.begin(), reply.end(), message), end; it != end; ++it)
        words.push_back((*it)[1]);
    return words;
}

using uci::lines_starting;

// The number after word in the last "info depth" line that has it; -1 if none.
long long last_number_after(const std::string& text, const std::string& word) {
    const std::regex r("(^| )" + word + " (-?[0-9]+) ");
    long long v = -1;
    for (const std::string& line : lines_starting(text, "info depth")) {
        std::smatch m;
        if (std::regex_search(line, m, r)) v = std::stoll(m[2]);
    }
    return v;
}

// The move of a "bestmove" line at the end of a reply.
std::string best_of(const std::string& reply) {
    const std::vector<std::string> lines = lines_starting(reply, "bestmove ");
    return lines.empty() ? "" : lines.back().substr(9);
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
    return n;
}

bool under_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// The path of an installed program: /usr/games first (where Debian puts the
// chess programs), then every PATH entry. Empty when it is not installed.
std::string installed(const std::string& name) {
    std::string dirs = "/usr/games";
    if (const char* path = std::getenv("PATH")) dirs += std::string(":") + path;
    std::istringstream in(dirs);
    std::string dir;
    while (std::getline(in, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return "";
}

// ---------------------------------------------------------------- start-up

TEST(UciStartup, AnnouncesItselfAndAnswersIsready) {
    std::string startup;
    engine e({}, &startup);
    ASSERT_TRUE(e.started());
    EXPECT_EQ(startup, uci::STARTUP);
    EXPECT_EQ(e.sync(), "readyok\n");
    e.send("ucinewgame");
    e.send("debug on");
    EXPECT_EQ(e.sync(), "readyok\n") << "no reply to ucinewgame or debug";
    e.send("quit");
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
}

TEST(UciStartup, IsreadyIsAnsweredWhileThinking) {
    engine e;
    const std::vector<std::string> legal = legal_moves(e);
    e.send("go infinite");
    e.send("isready");
    std::string reply;
    ASSERT_TRUE(e.read_until(uci::is_line("readyok"), &reply)) << reply;
    EXPECT_EQ(reply.find("bestmove"), std::string::npos) << "answered before stop:\n" << reply;
    EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 300)) << "the search ended after isready";
    e.send("stop");
    EXPECT_TRUE(contains(legal, best_of(e.answer())));
}

TEST(UciStartup, SecondUciIsNoCommand) {
    engine e;
    e.send("uci");
    e.send("moves");
    const std::string reply = e.sync();
    EXPECT_EQ(reply.rfind("\nIllegal move: uci", 0), 0u) << reply;
    EXPECT_EQ(reply.find("uciok"), std::string::npos) << reply;
    EXPECT_EQ(listing_of(reply).count, 20) << "the start position is still set up";
}

// Every reply is a line of its own: a GUI that sends "stop" just after the
// answer, or a position with a bad move, and then "isready" waits for a line
// "readyok". Kept disabled while the "Illegal move" message leaves its line
// open: today the GUI reads "Illegal move: stopreadyok".
TEST(UciStartup, ReplyAfterAnIllegalMoveMessageIsALineOfItsOwn) {
    for (const char* line : {"stop", "ponderhit", "position startpos moves e2e5"}) {
        engine e;
        e.send(line);
        EXPECT_NE(e.sync(2000).find("\nreadyok\n"), std::string::npos) << line;
    }
}

// ---------------------------------------------------------------- options

TEST(UciOptions, EverySetoptionRowEchoesAndReplies) {
    const std::string long_name(40, 'N');
    const std::string huge_name(3000, 'x');
    const struct {
        std::string line, reply;
    } rows[] = {
        {"setoption name UCI_Chess960 value true", echo("UCI_Chess960", "value", "true") + "Chess 960\nok 960\n"},
        {"setoption name UCI_Chess960 value false", echo("UCI_Chess960", "value", "false") + "Chess 960\n"},
        {"setoption name Logging value false", echo("Logging", "value", "false")},
        {"setoption name Logging value true", echo("Logging", "value", "true") + "ok logging\n"},
        {"setoption name NullMove Reduction value 3", echo("NullMove", "Reduction", "value", "3") + "\nk: 3\n"},
        {"setoption name NullMove Reduction value 9", echo("NullMove", "Reduction", "value", "9") + "\nk: 9\n"},
        {"setoption name Research Value value 77", echo("Research", "Value", "value", "77") + "\nk: 77\n"},
        {"setoption name Research Value value -5", echo("Research", "Value", "value", "-5") + "\nk: -5\n"},
        {"setoption name Research Value value none", echo("Research", "Value", "value", "none") + "\nk: 0\n"},
        {"setoption name Quiescent Search value false", echo("Quiescent", "Search", "value", "false")},
        {"setoption name Quiescent Search value true", echo("Quiescent", "Search", "value", "true")},
        {"setoption name Ponder value false", echo("Ponder", "value", "false")},
        {"setoption name ponder value true", echo("ponder", "value", "true")},
        {"setoption name OwnBook value true", echo("OwnBook", "value", "true")},
        {"setoption name useInternalOpeningBook value true", echo("useInternalOpeningBook", "value", "true")},
        {"setoption name " + long_name + " value 1", echo(long_name, "value", "1")},
        {"setoption name " + huge_name + " value " + huge_name, echo(huge_name, "value", huge_name)},
        {"setoption name A B C D E F G", echo("A", "B", "C", "D", "E")},
        {"setoption  name \t Logging   value  true ", echo("Logging", "value", "true") + "ok logging\n"},
        {"setoption name", echo("", "", "")},
        {"setoption", echo("", "", "")},
    };
    engine e;
    for (const auto& row : rows) {
        e.send(row.line);
        EXPECT_EQ(e.sync(), row.reply + "readyok\n") << row.line.substr(0, 80);
    }
    EXPECT_EQ(e.sync(), "readyok\n");
}

// The nodes of a search of the start position to depth 5.
long long start_nodes(engine& e) {
    e.send("position startpos");
    e.send("go depth 5");
    return last_number_after(e.answer(), "nodes");
}

TEST(UciOptions, NullMoveReductionChangesTheSearch) {
    engine e;
    auto with_reduction = [&e](const std::string& value) {
        e.send("setoption name NullMove Reduction value " + value);
        return start_nodes(e);
    };
    const long long r3 = with_reduction("3");
    const long long out_of_range = with_reduction("9");
    const long long r2 = with_reduction("2");
    const long long r0 = with_reduction("0");
    const long long negative = with_reduction("-1");
    // the announced range, 0 to 4, is the range taken
    const long long r4 = with_reduction("4");
    const long long r5 = with_reduction("5");
    ASSERT_GT(r2, 0);
    EXPECT_EQ(out_of_range, r2) << "a value outside 0..4 falls back to 2";
    EXPECT_EQ(negative, r2) << "a value outside 0..4 falls back to 2";
    EXPECT_EQ(r5, r2) << "a value outside 0..4 falls back to 2";
    EXPECT_NE(r4, r2);
    EXPECT_NE(r3, r2);
    EXPECT_NE(r0, r2);
}

// A fresh engine searches with the null-move reduction of its start-up (1,
// unless Vorn.cfg says otherwise), whatever default the option line shows:
// "go depth 5" from the start position is the search's fingerprint.
TEST(UciOptions, FreshEngineSearchesWithTheStartUpReduction) {
    engine e;
    e.send("position startpos");
    e.send("go depth 5");
    EXPECT_EQ(uci::mask_speed(e.answer()), fingerprint::answer(5, "N", "T"));
}

TEST(UciOptions, QuiescentSearchOffSearchesOnlyTheNominalDepth) {
    engine e;
    auto search = [&e]() {
        e.send("position startpos");
        e.send("go depth 4");
        return uci::mask_speed(e.answer());
    };
    const std::string with = search();
    e.send("setoption name Quiescent Search value false");
    e.sync();
    const std::string without = search();
    e.send("setoption name Quiescent Search value true");
    e.sync();
    const std::string again = search();

    const std::vector<std::string> lines = lines_starting(without, "info depth");
    ASSERT_EQ(lines.size(), 4u) << without;
    for (size_t d = 1; d <= lines.size(); ++d)
        EXPECT_EQ(lines[d - 1].rfind("info depth " + std::to_string(d) + " seldepth " + std::to_string(d) + " ", 0),
                  0u)
            << lines[d - 1];
    EXPECT_NE(last_number_after(with, "nodes"), last_number_after(without, "nodes"));
    EXPECT_NE(lines_starting(with, "info depth 2")[0].find(" seldepth 4 "), std::string::npos) << with;
    EXPECT_EQ(again, with) << "switched back on, the search is the same again";
}

TEST(UciOptions, PonderOptionDecidesWhetherAStopIsSummarised) {
    const struct {
        std::vector<std::string> options;
        bool summary;
    } rows[] = {
        {{}, false},
        {{"setoption name Ponder value false"}, true},
        {{"setoption name ponder value false"}, true},
        {{"setoption name PONDER value FALSE"}, true},
        {{"setoption name Ponder value false", "setoption name Ponder value true"}, false},
    };
    for (const auto& row : rows) {
        const std::string what = row.options.empty() ? "(default)" : row.options.back();
        engine e;
        for (const std::string& o : row.options) e.send(o);
        e.send("go infinite");
        e.send("stop");
        const std::string best = best_of(e.answer());
        e.sync();
        const std::string log = e.log();
        const size_t stop = log.find(">>> RECEIVED FROM GUI >>> stop\n");
        ASSERT_NE(stop, std::string::npos) << what << "\n" << log;
        const std::string after = log.substr(stop);
        EXPECT_EQ(after.find("{additional infos}") != std::string::npos, row.summary) << what << "\n" << after;
        EXPECT_EQ(after.find("<<< SENT TO GUI <<< bestmove " + best + "\n") != std::string::npos, row.summary)
            << what << "\n" << after;
    }
}

// ---------------------------------------------------------------- position

TEST(UciPosition, SetsUpTheGamePosition) {
    const std::string kings = "8/8/8/8/8/8/8/K6k w - - 0 1";
    const struct {
        std::vector<std::string> lines;
        std::string board;
        std::vector<std::string> refused;
    } rows[] = {
        {{"position startpos"}, START_PLACEMENT + " | move: 1, turn: white | castling: KQkq, ep-file: - ", {}},
        {{"position startpos moves e2e4 e7e5"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR | move: 2, turn: white | castling: KQkq, ep-file: e6",
         {}},
        // the illegal move is reported and the next one still played
        {{"position startpos moves e2e5 e2e4"},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR | move: 1, turn: black | castling: KQkq, ep-file: e3",
         {"e2e5"}},
        {{"position fen " + kings}, "8/8/8/8/8/8/8/K6k | move: 1, turn: white | castling: , ep-file: - ", {}},
        {{"position fen " + kings + " moves a1a2 h1h3 h1g1"},
         "8/8/8/8/8/8/K7/6k1 | move: 2, turn: white | castling: , ep-file: - ",
         {"h1h3"}},
        {{"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8"},
         "2kr3r/8/8/8/8/8/8/R4RK1 | move: 2, turn: white | castling: , ep-file: - ",
         {}},
        // en passant, and promotions with and without a letter
        {{"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6"},
         "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR | move: 3, turn: black | castling: KQkq, ep-file: - ",
         {}},
        {{"position fen 7k/P7/8/8/8/8/8/K7 w - - 0 1 moves a7a8n"},
         "N6k/8/8/8/8/8/8/K7 | move: 1, turn: black | castling: , ep-file: - ",
         {}},
        {{"position fen 7k/P7/8/8/8/8/8/K7 w - - 0 1 moves a7a8"},
         "Q6k/8/8/8/8/8/8/K7 | move: 1, turn: black | castling: , ep-file: - ",
         {}},
        {{"position fen k7/8/8/8/8/8/p7/7K b - - 0 1 moves a2a1r"},
         // the display counts the moves made since the set-up
         "k7/8/8/8/8/8/8/r6K | move: 1, turn: white | castling: , ep-file: - ",
         {}},
        // a refused FEN leaves the position as it was
        {{"position fen " + kings, "position fen 8/8/8 w - - 0 1"},
         "8/8/8/8/8/8/8/K6k | move: 1, turn: white | castling: , ep-file: - ",
         {}},
        // short and truncated position lines
        {{"position fen " + kings, "position"}, "8/8/8/8/8/8/8/K6k | move: 1, turn: white | castling: , ep-file: - ", {}},
        // the kind of position is a whole word
        {{"position fen " + kings, "position s"}, "8/8/8/8/8/8/8/K6k | move: 1, turn: white | castling: , ep-file: - ", {}},
        {{"position fen " + kings, "position f"}, "8/8/8/8/8/8/8/K6k | move: 1, turn: white | castling: , ep-file: - ", {}},
        {{"position fen " + kings, "position startpos mov"},
         START_PLACEMENT + " | move: 1, turn: white | castling: KQkq, ep-file: - ",
         {}},
        {{"position fen " + kings, "ucinewgame"}, START_PLACEMENT + " | move: 1, turn: white | castling: KQkq, ep-file: - ", {}},
    };
    engine e;
    for (const auto& row : rows) {
        for (const std::string& l : row.lines) e.send(l);
        e.send("disp");
        const std::string reply = e.sync();
        EXPECT_EQ(board_of(reply), row.board) << row.lines.back() << "\n" << reply;
        EXPECT_EQ(refused_moves(reply), row.refused) << row.lines.back();
    }
}

TEST(UciPosition, DispShowsTheBoardAndARefusedFenIsReported) {
    engine e;
    e.send("position startpos moves e2e4 e7e5");
    e.send("disp");
    EXPECT_EQ(e.sync(),
              "\n\n 8   r  n  b  q  k  b  n  r "
              "\n 7   p  p  p  p  .  p  p  p "
              "\n 6   .  .  .  .  .  .  .  . "
              "\n 5   .  .  .  .  p  .  .  . "
              "\n 4   .  .  .  .  P  .  .  . "
              "\n 3   .  .  .  .  .  .  .  . "
              "\n 2   P  P  P  P  .  P  P  P "
              "\n 1   R  N  B  Q  K  B  N  R "
              "\n\n     A  B  C  D  E  F  G  H\n"
              "\nmove: 2, turn: white\ncastling: KQkq, ep-file: e6\n\n"
              "readyok\n");
    for (const char* line : {"position fen 8/8/8 w - - 0 1", "position fen"}) {
        e.send(line);
        const std::string reply = e.sync();
        EXPECT_EQ(lines_starting(reply, "info string FEN refused (").size(), 1u) << line << "\n" << reply;
    }
}

TEST(UciPosition, MovesListsTheLegalMoves) {
    const struct {
        std::string position;
        std::vector<std::string> moves;
    } rows[] = {
        {"position startpos",
         {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3",
          "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"}},
        // the four promotions share one text: the listing shows no letters
        {"position fen 7k/P7/8/8/8/8/8/K7 w - - 0 1", {"a1a2", "a1b1", "a1b2", "a7a8", "a7a8", "a7a8", "a7a8"}},
        {"position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
         {"a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "a1b1", "a1c1", "a1d1", "e1c1", "e1d1", "e1d2",
          "e1e2", "e1f1", "e1f2", "e1g1", "h1f1", "h1g1", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8"}},
        {std::string("position fen ") + MATED, {}},
        {std::string("position fen ") + STALEMATED, {}},
    };
    engine e;
    for (const auto& row : rows) {
        e.send(row.position);
        const std::string reply = [&e]() {
            e.send("moves");
            return e.sync();
        }();
        listing l = listing_of(reply);
        EXPECT_EQ(l.count, static_cast<int>(row.moves.size())) << row.position << "\n" << reply;
        std::vector<std::string> expected = row.moves;
        std::sort(l.moves.begin(), l.moves.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(l.moves, expected) << row.position;
    }
}

TEST(UciPosition, AGameOfAnyLengthIsPlayedWhole) {
    // pawn moves at both ends, knights going out and back between them:
    // longer than the game record holds, every move legal
    const struct {
        int cycles;
        std::string board;
    } rows[] = {
        {224, "rnbqkbnr/ppp2ppp/8/3pp3/3PP3/8/PPP2PPP/RNBQKBNR turn: white | castling: KQkq, ep-file: d6"},
        {499, "rnbqkbnr/ppp2ppp/8/3pp3/3PP3/8/PPP2PPP/RNBQKBNR turn: white | castling: KQkq, ep-file: d6"},
    };
    engine e;
    for (const auto& row : rows) {
        std::string moves = " e2e4 e7e5";
        for (int i = 0; i < row.cycles; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
        moves += " d2d4 d7d5";
        e.send("position startpos moves" + moves);
        e.send("disp");
        const std::string reply = e.sync();
        EXPECT_TRUE(lines_starting(reply, "info string").empty()) << reply.substr(0, 300);
        EXPECT_TRUE(refused_moves(reply).empty());
        // the board, the side to move, the rights and the en-passant file; the
        // display's move count counts only the moves the record still holds
        const std::regex count("\\| move: [0-9]+, ");
        EXPECT_EQ(std::regex_replace(board_of(reply), count, ""), row.board) << 4 * row.cycles + 4 << " half-moves";
        // the engine searches the GUI's position, for the side to move
        const std::vector<std::string> legal = legal_moves(e);
        e.send("go depth 3");
        EXPECT_TRUE(contains(legal, best_of(e.answer())));
    }
}

// A game set up from a FEN with an en-passant square: the black king's walk
// comes back to a position the game had, and the move that repeats it holds
// the draw of a lost ending. Each search sees the repetition at depth 1,
// with or without the square in the FEN: the keys of the game and of the
// search are made alike. Each search's first root move is the one that
// repeats (Kc8 for Classic, Ke8 for Modern), the move whose subtree once
// had keys of another making than the game's.
TEST(UciPosition, AGameFromAFenWithAnEnPassantSquareKeepsItsRepetitions) {
    const struct {
        const char* search;
        const char* moves;
        const char* repeats;
    } rows[] = {
        {"Classic", "d8c8 e1d1 c8d8 d1e1", "d8c8"},
        {"Modern", "d8e8 e1d1 e8d8 d1e1", "d8e8"},
    };
    engine e;
    for (const auto& row : rows) {
        e.send(std::string("setoption name Search value ") + row.search);
        e.sync();
        std::string answers[2];
        for (int with_ep = 0; with_ep < 2; ++with_ep) {
            SCOPED_TRACE(std::string(row.search) + (with_ep ? " with e3" : " without"));
            e.send(std::string("position fen 3k4/8/8/8/4P3/8/8/Q3K3 b - ") + (with_ep ? "e3" : "-") + " 0 1 moves " +
                   row.moves);
            e.send("go depth 1");
            answers[with_ep] = uci::mask_speed(e.answer());
            // the modern search's remark on its own table comes before its first search only
            const std::string remark = "info string Hash is 0: the Modern search uses a table of 16 MB\n";
            if (answers[with_ep].rfind(remark, 0) == 0) answers[with_ep].erase(0, remark.size());
            EXPECT_NE(answers[with_ep].find(" score cp 0 "), std::string::npos) << answers[with_ep];
            EXPECT_NE(answers[with_ep].find("\nbestmove " + std::string(row.repeats) + "\n"), std::string::npos)
                << answers[with_ep];
        }
        EXPECT_EQ(answers[0], answers[1]);
    }
}

TEST(UciPosition, StackListsOnlyThePlayedMoves) {
    engine e;
    // a set-up game at move 600 has one move on the stack, not 1200
    e.send("position fen 8/8/8/8/8/8/8/K6k w - - 0 600 moves a1a2");
    e.send("stack");
    e.send("moves");
    const std::string reply = e.sync();
    EXPECT_EQ(reply.rfind("fuer Debug-Zwecke\n\nvon: 91 nach: 81 [1 a1-a2]\nzug_nr: 1200\n", 0), 0u) << reply;
    EXPECT_EQ(occurrences(reply, "\nvon: "), 1);
    EXPECT_EQ(listing_of(reply).count, 3) << "h1g1, h1g2 and h1h2";

    e.send("position startpos");
    e.send("stack");
    e.send("moves");
    EXPECT_EQ(occurrences(e.sync(), "\nvon: "), 0);
}

TEST(UciPosition, BlankLinesAreNoCommandAndValPrintsTheTables) {
    engine e;
    e.send("moves");
    for (const char* blank : {"", "   ", "\t", " \t \r"}) e.send(blank);
    const std::string reply = e.sync();
    EXPECT_EQ(occurrences(reply, "legal moves:"), 1) << "a blank line repeated the previous command:\n" << reply;
    EXPECT_NE(e.log().find(">>> RECEIVED FROM GUI >>> moves\n>>> RECEIVED FROM GUI >>> isready\n"), std::string::npos)
        << "blank lines are not logged";

    e.send("val");
    e.send("moves");
    const std::string tables = e.sync();
    EXPECT_EQ(occurrences(tables, "\nk: "), 13);
    EXPECT_NE(tables.find("\nk: 1\n\n8   "), std::string::npos);
    EXPECT_NE(tables.find("\nk: 13\n\n8   "), std::string::npos);
    EXPECT_EQ(occurrences(tables, "\n\n1   "), 13);
    EXPECT_NE(tables.find("\n\n     a  b  c  d  e  f  g  h \n\n    "), std::string::npos);
}

// ---------------------------------------------------------------- go

TEST(UciGo, DepthLimitedSearchesReportEveryDepthAndPlayTheMove) {
    const struct {
        std::string position, go, reply;
        int moves_after;  // legal moves of the side to move after the engine's move
    } rows[] = {
        {"position startpos", "go depth 3", fingerprint::answer(3, "N", "T"), 20},
        {"position startpos moves e2e4", "go depth 3",
         "info depth 1 seldepth 2 nodes 20 nps N score cp 0 time T pv e7e5 \n"
         "info depth 2 seldepth 4 nodes 154 nps N score cp -18 time T pv d7d5 b1c3 \n"
         "info depth 3 seldepth 4 nodes 755 nps N score cp 0 time T pv g8f6 f1d3 e7e5 \n"
         "bestmove g8f6\n",
         30},
        // Qa8 mates: the king on g6 covers g7 and h7, the queen g8
        {"position fen 7k/Q7/6K1/8/8/8/8/8 w - - 0 1", "go depth 2",
         "info depth 1 seldepth 2 nodes 29 nps N score mate 1 time T pv a7a8 \n"
         "info depth 2 seldepth 2 nodes 77 nps N score mate 1 time T pv a7a8 \n"
         "bestmove a7a8\n",
         0},
        {std::string("position fen ") + MATED, "go depth 3", "bestmove (none)\n", 0},
        {std::string("position fen ") + STALEMATED, "go depth 3", "bestmove (none)\n", 0},
        {std::string("position fen ") + MATED, "go wtime 1000 btime 1000", "bestmove (none)\n", 0},
    };
    // the table twice in one process: nothing of one search leaks into the next
    engine e;
    for (int run = 0; run < 2; ++run) {
        for (const auto& row : rows) {
            e.send(row.position);
            e.send(row.go);
            EXPECT_EQ(uci::mask_speed(e.answer()), row.reply) << row.position << ", " << row.go;
            e.send("moves");
            EXPECT_EQ(listing_of(e.sync()).count, row.moves_after) << row.position << ", " << row.go;
        }
    }
}

TEST(UciGo, InfiniteAndPonderSearchesWaitForTheGui) {
    const struct {
        std::string position, go, release;
        bool has_moves;
    } rows[] = {
        {"position startpos", "go infinite", "stop", true},
        {"position startpos", "go infinite", "top", true},
        {"position startpos", "go ponder wtime 1000 btime 1000", "stop", true},
        {"position startpos moves e2e4", "go ponder", "stop", true},
        // no legal move: no depth to run, and still no answer before the GUI asks
        {std::string("position fen ") + STALEMATED, "go infinite", "stop", false},
        {std::string("position fen ") + MATED, "go ponder wtime 1000 btime 1000", "stop", false},
        {std::string("position fen ") + MATED, "go ponder wtime 1000 btime 1000", "ponderhit", false},
    };
    engine e;
    for (const auto& row : rows) {
        const std::string what = row.position + ", " + row.go + ", " + row.release;
        e.send(row.position);
        const std::vector<std::string> legal = legal_moves(e);
        e.send(row.go);
        EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 400)) << "answered before " << row.release << ": " << what;
        e.send(row.release);
        const std::string best = best_of(e.answer());
        if (row.has_moves) EXPECT_TRUE(contains(legal, best)) << best << ": " << what;
        else EXPECT_EQ(best, "(none)") << what;
    }
    // an analysis leaves the game position as it was
    e.send("position startpos");
    e.send("go infinite");
    e.send("stop");
    e.answer();
    EXPECT_EQ(legal_moves(e).size(), 20u);
    e.send("disp");
    EXPECT_EQ(board_of(e.sync()), START_PLACEMENT + " | move: 1, turn: white | castling: KQkq, ep-file: - ");
}

TEST(UciGo, PonderhitStartsTheClockOfThePonderedMove) {
    engine e;
    e.send("position startpos moves e2e4");
    const std::vector<std::string> legal = legal_moves(e);
    // Black's clock of 60 s gives an allotment of 2 s; after ponderhit 70% of it
    e.send("go ponder wtime 60000 btime 60000");
    ASSERT_TRUE(e.quiet(uci::starts("bestmove"), 300));
    const int64_t hit = uci::now_ms();
    e.send("ponderhit");
    const std::string best = best_of(e.answer());
    const int64_t took = uci::now_ms() - hit;
    EXPECT_TRUE(contains(legal, best)) << best;
    EXPECT_GE(took, 1000) << "the search did not run on after ponderhit";
    // the allotment, with room for a busy machine
    EXPECT_LE(took, 2000 + 5000);
}

TEST(UciGo, ShortAndNegativeClocksStillGetALegalMove) {
    const struct {
        std::string position, go;
    } rows[] = {
        {"position startpos", "go wtime 20 btime 20"},
        {"position startpos", "go wtime 0 btime 0"},
        {"position startpos", "go wtime -500 btime -500"},
        {"position startpos", "go wtime 1 btime 1 winc 0 binc 0"},
        {"position startpos moves e2e4", "go btime 0 wtime 0"},
        {"position startpos moves e2e4", "go wtime -500 btime -500 winc 10 binc 10"},
    };
    engine e;
    for (const auto& row : rows) {
        e.send(row.position);
        const std::vector<std::string> legal = legal_moves(e);
        const int64_t start = uci::now_ms();
        e.send(row.go);
        const std::string best = best_of(e.answer());
        const int64_t took = uci::now_ms() - start;
        EXPECT_TRUE(contains(legal, best)) << best << ": " << row.go;
        // an answer at once, with room for a busy machine: well below the 6 s
        // that a clock misread as missing would give
        EXPECT_LT(took, 4000) << row.go;
    }
}

TEST(UciGo, LinesSentDuringASearchRunAfterTheAnswerInOrder) {
    engine e;
    const std::vector<std::string> legal = legal_moves(e);
    e.send("go infinite");
    e.send("position startpos moves e2e4");
    e.send("moves");
    e.send("isready");
    std::string reply;
    ASSERT_TRUE(e.read_until(uci::is_line("readyok"), &reply));
    EXPECT_EQ(reply.find("bestmove"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("legal moves"), std::string::npos) << "a kept line ran during the search";
    e.send("stop");
    const std::string answer = e.answer();
    EXPECT_TRUE(contains(legal, best_of(answer))) << "the analysis was of the start position: " << answer;
    const std::string after = e.sync();
    listing l = listing_of(after);
    EXPECT_EQ(l.count, 20) << after;
    EXPECT_TRUE(contains(l.moves, "e7e5")) << "Black moves after 1. e4";
}

TEST(UciGo, QuitDuringASearchAnswersAndEnds) {
    engine e;
    const std::vector<std::string> legal = legal_moves(e);
    e.send("go infinite");
    e.send("quit");
    EXPECT_TRUE(contains(legal, best_of(e.answer())));
    // the input stays open: the program ends by itself
    EXPECT_EQ(e.wait_exit(10000), 0);
}

TEST(UciGo, EndOfInputDuringASearchAnswersAndEnds) {
    for (const char* go : {"go infinite", "go ponder wtime 1000 btime 1000"}) {
        engine e;
        e.send(go);
        ASSERT_TRUE(e.quiet(uci::starts("bestmove"), 200)) << go;
        e.close_input();
        const std::string answer = e.answer(10000);
        EXPECT_EQ(lines_starting(answer, "bestmove ").size(), 1u) << go << "\n" << answer;
        EXPECT_EQ(e.wait_exit(5000), 0) << go;
    }
}

// A GUI sends the depth limit after the clocks ("go wtime .. btime .. depth
// 3", as polyglot does for xboard's sd); the limit must hold wherever it
// stands. Kept disabled while only the first word after go is read as a
// limit: today this searches on the clock, 10 s here.
TEST(UciGo, DepthLimitAfterTheClockFields) {
    engine e;
    e.send("go wtime 300000 btime 300000 depth 2");
    const std::string reply = e.answer();
    EXPECT_EQ(lines_starting(reply, "info depth 3").size(), 0u) << reply;
    EXPECT_EQ(lines_starting(reply, "info depth 2").size(), 1u) << reply;
}

// ---------------------------------------------------------------- log

TEST(UciLog, RecordsTheDialogueTheSearchesAndThePositions) {
    engine e;
    e.send("position startpos moves e2e4");
    e.send("go depth 2");
    const std::string reply = e.answer();
    e.send("position startpos");
    e.send("position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2");
    e.send("go infinite");
    e.send("stop");
    e.answer();
    e.sync();
    const std::string log = e.log();

    // the position entry right after its line
    const std::string empty_rank = " .  .  .  .  .  .  .  . ";
    const std::string entry = ">>> RECEIVED FROM GUI >>> position startpos moves e2e4\n"
                              "\n\n8   {r}{n}{b}{q}{k}{b}{n}{r}"
                              "\n\n7   {p}{p}{p}{p}{p}{p}{p}{p}"
                              "\n\n6   " + empty_rank +
                              "\n\n5   " + empty_rank +
                              "\n\n4    .  .  .  . [P] .  .  . "
                              "\n\n3   " + empty_rank +
                              "\n\n2   [P][P][P][P] . [P][P][P]"
                              "\n\n1   [R][N][B][Q][K][B][N][R]"
                              "\n\n     a  b  c  d  e  f  g  h \n\n"
                              "\nfen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"
                              ">>> RECEIVED FROM GUI >>> go depth 2\n";
    EXPECT_NE(log.find(entry), std::string::npos) << log;

    // one iteration entry per info line, with its depth, score and line
    static const std::regex iteration(
        "<<< SENT TO GUI <<< depth ([0-9]+)  hash-hits 0 nps [0-9]+ \ninfos\nalpha: (-?[0-9]+)\n"
        "null-move-calls: [0-9]+\nnull-move-cutoffs: [0-9]+\nscore cp (-?[0-9]+) time [0-9]+ pv ([a-h1-8qrbn ]*)\n");
    std::vector<std::string> logged;
    for (std::sregex_iterator it(log.begin(), log.end(), iteration), end; it != end; ++it) {
        EXPECT_EQ((*it)[2], (*it)[3]) << "alpha is the score";
        logged.push_back("depth " + (*it)[1].str() + " score cp " + (*it)[3].str() + " pv " + (*it)[4].str());
    }
    std::vector<std::string> sent;
    static const std::regex info("info depth ([0-9]+) seldepth [0-9]+ nodes [0-9]+ nps [0-9]+ score cp (-?[0-9]+) "
                                 "time [0-9]+ pv ([a-h1-8qrbn ]*)");
    for (const std::string& line : lines_starting(reply, "info depth")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, info)) << line;
        sent.push_back("depth " + m[1].str() + " score cp " + m[2].str() + " pv " + m[3].str());
    }
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(logged.begin(), logged.begin() + 2), sent);

    // the summary of the depth search, with its nodes and its move
    static const std::regex summary(
        "\n\\{additional infos\\} search nodes ([0-9]+)\nQS-nodes: [0-9]+\nnull move calls: [0-9]+\n"
        "null move cut-off: [0-9]+\nfirst moves beta nodes: [0-9]+\nother beta-cutoffs: [0-9]+\n"
        "(cut-off ratio [0-9.]+\n)?<<< SENT TO GUI <<< bestmove ([a-h1-8qrbn]+)\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, summary)) << log;
    EXPECT_EQ(std::stoll(m[1]), last_number_after(reply, "nodes"));
    EXPECT_EQ(m[3].str(), best_of(reply));
    EXPECT_EQ(occurrences(log, "{additional infos}"), 1) << "none after a stop while pondering is on";

    // no position entry without moves, nor for a fen line; the poll logs the stop
    EXPECT_NE(log.find(">>> RECEIVED FROM GUI >>> position startpos\n"
                       ">>> RECEIVED FROM GUI >>> position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2\n"
                       ">>> RECEIVED FROM GUI >>> go infinite\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(occurrences(log, "\nfen: "), 1);
    EXPECT_EQ(occurrences(log, ">>> RECEIVED FROM GUI >>> stop\n"), 1);
}

TEST(UciLog, LoggingOptionSwitchesTheDialogueEntries) {
    engine e;
    e.send("setoption name Logging value false");
    e.send("position startpos moves e2e4");
    e.send("go depth 1");
    e.answer();
    e.send("go infinite");
    e.send("stop");
    e.answer();
    e.sync();
    const std::string off = e.log();
    const size_t from = off.find(">>> RECEIVED FROM GUI >>> setoption name Logging value false\n");
    ASSERT_NE(from, std::string::npos);
    const std::string after = off.substr(from + 1);
    EXPECT_EQ(after.find(">>> RECEIVED"), std::string::npos) << after;
    EXPECT_EQ(after.find("{additional infos}"), std::string::npos) << after;
    EXPECT_EQ(after.find("\nfen: "), std::string::npos) << after;

    e.send("setoption name Logging value true");
    e.send("position startpos moves e2e4");
    e.sync();
    const std::string on = e.log().substr(off.size());
    EXPECT_EQ(on.rfind(">>> RECEIVED FROM GUI >>> position startpos moves e2e4\n", 0), 0u) << on;
    EXPECT_NE(on.find("\nfen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"), std::string::npos);
}

// "Logging value false" stops the log: nothing more is written to it.
// Kept disabled while the iteration entries still follow the start-up
// switch only: today every completed depth is still logged.
TEST(UciLog, LoggingOffWritesNothingMore) {
    engine e;
    e.send("setoption name Logging value false");
    e.sync();
    const std::string before = e.log();
    e.send("go depth 2");
    e.answer();
    e.sync();
    EXPECT_EQ(e.log(), before);
}

TEST(UciLog, NoLogFileWhenTheConfigurationTurnsLoggingOff) {
    engine e(std::vector<cli::file>{{"Vorn.cfg", "Logging=false\n"}});
    e.send("position startpos moves e2e4");
    e.send("go depth 2");
    e.answer();
    e.send("go infinite");
    e.send("stop");
    e.answer();
    e.send("stack");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
    EXPECT_EQ(cli::list_dir(e.dir()), std::vector<std::string>{"Vorn.cfg"});
}

// ---------------------------------------------------------------- Chess960

TEST(UciChess960, CastlingIsSentAsKingTakesRook) {
    const struct {
        std::string fen, moves, board;
        std::vector<std::string> refused;
    } rows[] = {
        // the standard array under the Chess960 rules, in both notations
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w HAha - 0 1", "e1h1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1", {}},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w KQkq - 0 1", "e1h1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1", {}},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w KQkq - 0 1", "e1g1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R", {"e1g1"}},
        // rooks on b and g: long castling puts the king on c, short on g
        {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1", "e1b1 e8g8", "1r3rk1/pppppppp/8/8/8/8/PPPPPPPP/2KR2R1", {}},
        {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "e1g1 e8b8", "2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1", {}},
        // a start array: king f1 between rooks e1 and g1
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1", "f1g1 f8g8", "bqnbrrkn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRRKN", {}},
        // the king already stands on its castled square; the rook beside it
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1", {}},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4", {}},
        // the king would pass f1, which the rook on f2 attacks
        {"4k3/8/8/8/8/8/5r2/4K2R w H - 0 1", "e1h1", "4k3/8/8/8/8/8/5r2/4K2R", {"e1h1"}},
        // q names the outermost rook, whose way the d8 rook blocks; d names the d8 rook
        {"r2rk3/8/8/8/8/8/8/4K3 b q - 0 1", "e8a8", "r2rk3/8/8/8/8/8/8/4K3", {"e8a8"}},
        {"r2rk3/8/8/8/8/8/8/4K3 b q - 0 1", "e8d8", "r2rk3/8/8/8/8/8/8/4K3", {"e8d8"}},
        {"r2rk3/8/8/8/8/8/8/4K3 b d - 0 1", "e8d8", "r1kr4/8/8/8/8/8/8/4K3", {}},
    };
    engine e;
    e.send("setoption name UCI_Chess960 value true");
    e.sync();
    for (const auto& row : rows) {
        e.send("position fen " + row.fen + " moves " + row.moves);
        e.send("disp");
        const std::string reply = e.sync();
        const std::string board = board_of(reply);
        EXPECT_EQ(board.substr(0, board.find(' ')), row.board) << row.fen << " moves " << row.moves;
        EXPECT_EQ(refused_moves(reply), row.refused) << row.fen << " moves " << row.moves;
    }
}

TEST(UciChess960, OptionOffRestoresStandardCastling) {
    const std::string fen = "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w KQkq - 0 1 moves ";
    engine e;
    e.send("setoption name UCI_Chess960 value true");
    e.send("setoption name UCI_Chess960 value false");
    e.sync();
    e.send(fen + "e1h1");
    e.send("disp");
    std::string reply = e.sync();
    EXPECT_EQ(refused_moves(reply), std::vector<std::string>{"e1h1"});
    EXPECT_EQ(board_of(reply).substr(0, 43), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R ");
    e.send(fen + "e1g1");
    e.send("disp");
    reply = e.sync();
    EXPECT_TRUE(refused_moves(reply).empty());
    EXPECT_EQ(board_of(reply).substr(0, 44), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 ");
}

// The back rank of Chess960 start position number n (0 to 959, 518 being the
// standard array) in the usual numbering: the bishops from the lowest
// digits, then the queen, then the knights, the rooks and king in the rest.
std::string chess960_array(unsigned n) {
    std::string rank(8, ' ');
    rank[2 * (n % 4) + 1] = 'B';
    n /= 4;
    rank[2 * (n % 4)] = 'B';
    n /= 4;
    auto free_square = [&rank](unsigned k) {
        for (size_t i = 0;; ++i)
            if (rank[i] == ' ' && k-- == 0) return i;
    };
    rank[free_square(n % 6)] = 'Q';
    n /= 6;
    static const unsigned knights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                            {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    const size_t first = free_square(knights[n][0]), second = free_square(knights[n][1]);
    rank[first] = rank[second] = 'N';
    for (char piece : {'R', 'K', 'R'}) rank[free_square(0)] = piece;
    return rank;
}

// The start FEN of an array, with X-FEN letters (KQkq) or the rook files.
std::string chess960_start(const std::string& rank, bool file_letters) {
    std::string black = rank;
    for (char& c : black) c = static_cast<char>(c - 'A' + 'a');
    const size_t left = rank.find('R'), right = rank.rfind('R');
    const std::string rights =
        file_letters ? std::string{static_cast<char>('A' + right), static_cast<char>('A' + left),
                                   static_cast<char>('a' + right), static_cast<char>('a' + left)}
                     : "KQkq";
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w " + rights + " - 0 1";
}

TEST(UciChess960, StartArraysAreNumberedAsUsual) {
    EXPECT_EQ(chess960_array(518), "RNBQKBNR");
    EXPECT_EQ(chess960_array(0), "BBQNNRKR");
    EXPECT_EQ(chess960_array(959), "RKRNNQBB");
}

// Seeded random Chess960 games played through the engine's UCI loop: at
// every position reached, the engine's "moves" listing must hold the moves
// that Stockfish counts with "go perft 1".
TEST(UciChess960, LegalMovesAgreeWithStockfish) {
    const std::string sf_path = stockfish_path();
    if (sf_path.empty()) {
        if (under_ci()) FAIL() << "Stockfish is not installed (required when CI=true)";
        GTEST_SKIP() << "Stockfish is not installed; install the stockfish package to run this test";
    }
    oracle sf;
    ASSERT_TRUE(oracle_start(&sf, sf_path)) << sf_path << " did not answer \"uci\"";
    ASSERT_TRUE(oracle_set_chess960(&sf, true));
    engine e;
    e.send("setoption name UCI_Chess960 value true");
    e.sync();
    // the test follows each game on a record of its own, to weigh the moves
    testutil::chess960_on rules;

    constexpr int GAMES = 20, PLIES = 40;
    std::mt19937 rng(960);
    int compared = 0, failures = 0, castlings = 0;
    for (int game = 0; game < GAMES && failures < 3; ++game) {
        const std::string root = chess960_start(chess960_array(static_cast<unsigned>(rng() % 960)), game % 2 == 0);
        position p = testutil::setup(root);
        std::vector<std::string> moves;
        for (int ply = 0; ply <= PLIES; ++ply) {
            const std::string command = oracle_position_command(root, moves);
            e.send(command);
            e.send("moves");
            const std::string reply = e.sync();
            std::vector<split_entry> theirs;
            uint64_t total = 0;
            ASSERT_TRUE(oracle_perft(&sf, root, moves, 1, &theirs, &total)) << "stockfish stopped answering";
            ++compared;

            listing ours = listing_of(reply);
            std::vector<std::string> expected;
            for (const split_entry& m : theirs) expected.push_back(m.first.substr(0, 4));
            std::sort(ours.moves.begin(), ours.moves.end());
            std::sort(expected.begin(), expected.end());
            if (ours.count != static_cast<int>(total) || ours.moves != expected || !refused_moves(reply).empty()) {
                ++failures;
                ADD_FAILURE() << command << "\nvorn: " << ours.count << " legal moves, stockfish: " << total
                              << "\nvorn's reply:\n"
                              << reply;
                break;
            }
            if (total == 0) break;

            // castling, captures and promotions are picked more often
            move_entry list[MAX_MOVES];
            const int n = generate_legal_moves(&p, list);
            ASSERT_EQ(n, static_cast<int>(total)) << command;
            unsigned weights[MAX_MOVES], sum = 0;
            for (int i = 0; i < n; ++i) {
                const int type = list[i].type;
                weights[i] = type >= MV_CASTLE_WK && type <= MV_CASTLE_BQ ? 30
                             : type > MV_EP                               ? 6
                             : list[i].captured != 0                      ? 4
                                                                          : 1;
                sum += weights[i];
            }
            unsigned r = rng() % sum;
            int pick = 0;
            while (r >= weights[pick]) r -= weights[pick++];
            if (list[pick].type >= MV_CASTLE_WK && list[pick].type <= MV_CASTLE_BQ) ++castlings;
            moves.push_back(move_text(list[pick]));
            domove(list[pick], &p);
        }
    }
    oracle_stop(&sf);
    EXPECT_EQ(failures, 0);
    EXPECT_GT(castlings, 0) << "the games never castled";
    std::printf("compared %d positions, %d castlings played\n", compared, castlings);
}

// ---------------------------------------------------------------- polyglot

// A game followed by the test on a record of its own, to check the moves
// that come back and to choose legal ones to send.
struct tracked_game {
    position p;
    explicit tracked_game(const std::string& fen) : p(testutil::setup(fen)) {}

    // Plays a move in coordinate form, or O-O / O-O-O; false when it is not
    // legal here.
    bool play(const std::string& text) {
        move_entry list[MAX_MOVES];
        const int n = generate_legal_moves(&p, list);
        for (int i = 0; i < n; ++i) {
            const int type = list[i].type;
            const bool castle_short = type == MV_CASTLE_WK || type == MV_CASTLE_BK;
            const bool castle_long = type == MV_CASTLE_WQ || type == MV_CASTLE_BQ;
            const bool match = text == "O-O" ? castle_short : text == "O-O-O" ? castle_long : move_text(list[i]) == text;
            if (match) {
                domove(list[i], &p);
                return true;
            }
        }
        return false;
    }

    // The first of the candidates that is legal here.
    std::string first_legal(const std::vector<std::string>& candidates) {
        move_entry list[MAX_MOVES];
        const int n = generate_legal_moves(&p, list);
        for (const std::string& c : candidates)
            for (int i = 0; i < n; ++i)
                if (move_text(list[i]) == c) return c;
        return n > 0 ? move_text(list[0]) : "";
    }
};

// Waits for the adapter's "move" line and checks the move on the game.
void expect_engine_move(uci::process& pg, tracked_game& game, const std::string& when) {
    std::string reply;
    ASSERT_TRUE(pg.read_until(uci::starts("move "), &reply)) << when << "\n" << reply;
    const std::string move = lines_starting(reply, "move ").back().substr(5);
    EXPECT_TRUE(game.play(move)) << "not a legal move " << when << ": " << move;
    EXPECT_EQ(reply.find("Illegal"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("rror"), std::string::npos) << reply;
}

TEST(UciPolyglot, PlaysUnderAnXboardGui) {
    const std::string polyglot = installed("polyglot");
    if (polyglot.empty()) {
        if (under_ci()) FAIL() << "polyglot is not installed (required when CI=true)";
        GTEST_SKIP() << "polyglot is not installed; install the polyglot package to run this test";
    }
    const struct {
        std::string name;
        bool sample;
    } setups[] = {{"an ini written here", false}, {"the sample ini of doc/", true}};
    for (const auto& setup : setups) {
        SCOPED_TRACE(setup.name);
        // the engine runs in a directory of its own and writes its log there
        cli::result engine_dir;
        ASSERT_TRUE(cli::make_run_dir({}, &engine_dir));
        const std::string ini = "[PolyGlot]\n"
                                "EngineDir = " + engine_dir.dir + "\n"
                                "EngineCommand = " VORN_BINARY "\n"
                                "Log = false\n"
                                "[Engine]\n"
                                "Quiescent Search = true\n";
        // the sample is used as shipped, with the places of this build
        const std::vector<std::string> argv =
            setup.sample ? std::vector<std::string>{polyglot, VORN_SOURCE_DIR "/doc/polyglot-vorn.ini", "-ec",
                                                    VORN_BINARY, "-ed", engine_dir.dir}
                         : std::vector<std::string>{polyglot, "vorn.ini"};
        uci::process pg({{"vorn.ini", ini}}, argv);
        ASSERT_TRUE(pg.started());
        std::string reply;
        pg.send("xboard");
        pg.send("protover 2");
        ASSERT_TRUE(pg.read_until(uci::is_line("feature done=1"), &reply)) << reply;
        EXPECT_NE(reply.find("feature myname=\"Vorn"), std::string::npos) << reply;
        EXPECT_NE(reply.find("fischerandom"), std::string::npos) << "UCI_Chess960 is announced";

        // the engine plays Black; a clock of 3 s keeps every move short
        tracked_game game(START_FEN);
        pg.send("new");
        pg.send("time 300");
        pg.send("otim 300");
        ASSERT_TRUE(game.play("e2e4"));
        pg.send("usermove e2e4");
        expect_engine_move(pg, game, "after e2e4");
        // a plain move, as older GUIs send it
        const std::string second = game.first_legal({"g1f3", "b1c3", "d2d3", "a2a3"});
        ASSERT_TRUE(game.play(second));
        pg.send("time 290");
        pg.send("otim 290");
        pg.send(second);
        expect_engine_move(pg, game, "after " + second);
        // two moves entered in force mode, then the engine moves for White
        pg.send("force");
        for (int i = 0; i < 2; ++i) {
            const std::string m = game.first_legal({"d2d3", "a2a3", "h7h6", "a7a6"});
            ASSERT_TRUE(game.play(m));
            pg.send("usermove " + m);
        }
        pg.send("go");
        expect_engine_move(pg, game, "for White after force");

        // a Chess960 game: the adapter switches the option on and sends castling as king takes rook
        {
            testutil::chess960_on rules;
            const std::string fen = "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1";
            tracked_game chess960(fen);
            pg.send("new");
            pg.send("variant fischerandom");
            pg.send("setboard " + fen);
            pg.send("force");
            for (const char* m : {"O-O", "O-O-O"}) {
                ASSERT_TRUE(chess960.play(m));
                pg.send(std::string("usermove ") + (m == std::string("O-O") ? "e1g1" : "e8b8"));
            }
            pg.send("time 300");
            pg.send("otim 300");
            pg.send("go");
            expect_engine_move(pg, chess960, "in the Chess960 game");
        }

        pg.send("quit");
        EXPECT_EQ(pg.wait_exit(uci::REPLY_MS), 0);

        // the engine got the adapter's quit, in its own directory
        const std::string log_path = engine_dir.dir + "/Vorn.log";
        std::string log;
        for (int i = 0; i < 500 && log.find(">>> RECEIVED FROM GUI >>> quit\n") == std::string::npos; ++i) {
            usleep(10000);
            log = cli::read_file(log_path);
        }
        EXPECT_NE(log.find(">>> RECEIVED FROM GUI >>> quit\n"), std::string::npos) << log;
        EXPECT_NE(log.find(">>> RECEIVED FROM GUI >>> setoption name UCI_Chess960 value true\n"), std::string::npos);
    }
}

}  // namespace
