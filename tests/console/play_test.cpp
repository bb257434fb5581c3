// Playing on the console as a user meets it: typed moves and the engine's
// replies with their report lines, the end of a game, mates the search
// finds, long lines, the analysis and how a typed word ends it, and the move
// ordering and line a search leaves behind. Every search is limited by depth
// ("sd"), so the screens are the same on every run once the time column is
// masked and the status lines of longer searches are dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "board/fen.h"
#include "cli_util.h"

namespace {

using cli::diagram;
using cli::reply;
using cli::step;

const std::string HEADER = "\n D.   Time    Score  Best line\n";

std::string sd(int n) {
    const std::string d = std::to_string(n);
    return "\nsd " + d + "\nset search depth to " + d + "s\n";
}

std::string fen_line(const std::string& fen) { return "\nfen: " + fen + "\n"; }

// The screen as the comparisons see it.
std::string screen(const cli::result& r) { return cli::mask_times(cli::drop_progress(r.out)); }

void expect_dialogue(const std::vector<step>& steps) {
    const cli::result r = cli::converse(cli::typed_lines(steps));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(screen(r), cli::screen_of(steps));
}

const std::vector<std::string> START_RANKS = {"rnbqkbnr", "pppppppp", "........", "........",
                                              "........", "........", "PPPPPPPP", "RNBQKBNR"};

// 1.e4 d5 2.d4 dxe4 with the engine answering at depths 1 and 2. Depth 1
// of the first reply meets the mirror position 1...e5, which the evaluation
// scores as level; the second reply takes the pawn and is a pawn up.
const std::vector<step> OPENING = {
    {"sd 3", sd(3)},
    {"e2e4",
     diagram({"rnbqkbnr", "pppppppp", "........", "........", "....P...", "........", "PPPP.PPP", "RNBQKBNR"},
             "move: 1, turn: black", "KQkq", "e3") +
         reply("  1  t.tt    0.00   ...  e7-e5 \n"
               "  2  t.tt   -0.18   ...  d7-d5 Nb1-c3 \n",
               "d7d5",
               diagram({"rnbqkbnr", "ppp.pppp", "........", "...p....", "....P...", "........", "PPPP.PPP",
                        "RNBQKBNR"},
                       "move: 2, turn: white", "KQkq", "d6"))},
    {"d2d4",
     diagram({"rnbqkbnr", "ppp.pppp", "........", "...p....", "...PP...", "........", "PPP..PPP", "RNBQKBNR"},
             "move: 2, turn: black", "KQkq", "d3") +
         reply("  1  t.tt    1.03   ...  d5xe4 \n"
               "  2  t.tt    0.87   ...  d5xe4 Bf1-c4 \n",
               "d5e4",
               diagram({"rnbqkbnr", "ppp.pppp", "........", "........", "...Pp...", "........", "PPP..PPP",
                        "RNBQKBNR"},
                       "move: 3, turn: white", "KQkq", "- "))},
};

TEST(PlayReply, TwoMovesAtDepthThree) { expect_dialogue(OPENING); }

// A typed move that ends the game: the result after the header, no engine
// move and no second board; the side to move keeps the move, has none to
// type, and an analysis of the position prints only the header.
TEST(PlayGameEnd, MateAndStalemateByTheTypedMove) {
    struct game_end {
        const char* name;
        const char* fen;
        const char* move;
        std::vector<std::string> ranks;  // after the move
        const char* move_line;
        const char* result;
        const char* fen_after;
        const char* no_move;  // a move of the side that has none
    };
    const std::vector<game_end> cases = {
        // the king on g6 guards g7 and h7, the queen the back rank
        {"white_mates", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1f8",
         {".....Q.k", "........", "......K.", "........", "........", "........", "........", "........"},
         "move: 1, turn: black", "\n1-0 {White mates}\n", "5Q1k/8/6K1/8/8/8/8/8 b - - 1 1", "h8g8"},
        {"black_mates", "5q2/8/8/8/8/6k1/8/7K b - - 0 1", "f8f1",
         {"........", "........", "........", "........", "........", "......k.", "........", ".....q.K"},
         "move: 1, turn: white", "\n0-1 {Black mates}\n", "8/8/8/8/8/6k1/8/5q1K w - - 1 2", "h1h2"},
        // a7, b7 and b8 are covered, a8 is not attacked
        {"black_stalemated", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "c1c7",
         {"k.......", "..Q.....", ".K......", "........", "........", "........", "........", "........"},
         "move: 1, turn: black", "\n1/2-1/2 {Stalemate}\n", "k7/2Q5/1K6/8/8/8/8/8 b - - 1 1", "a8b8"},
        {"white_stalemated", "2q5/8/8/8/8/1k6/8/K7 b - - 0 1", "c8c2",
         {"........", "........", "........", "........", "........", ".k......", "..q.....", "K......."},
         "move: 1, turn: white", "\n1/2-1/2 {Stalemate}\n", "8/8/8/8/8/1k6/2q5/K7 w - - 1 2", "a1b1"},
    };
    for (const game_end& c : cases) {
        SCOPED_TRACE(c.name);
        expect_dialogue({
            {std::string("setboard ") + c.fen, ""},
            {"sd 3", sd(3)},
            {c.move, diagram(c.ranks, c.move_line, "", "- ") + HEADER + c.result},
            {"fen", fen_line(c.fen_after)},
            {c.no_move, std::string("\ninput correct ?: ") + c.no_move},
            {"analyze", HEADER},
            {"fen", fen_line(c.fen_after)},
        });
    }
}

// The engine's side to move after the typed move
struct engine_turn {
    const char* name;
    const char* fen;
    int depth_limit;
    const char* move;
    std::vector<std::string> ranks_before;  // after the typed move
    const char* move_line_before;
    std::string report;
    const char* engine_move;
    std::vector<std::string> ranks_after;
    const char* move_line_after;
    const char* castling_before;
    const char* castling_after;
    const char* ep_before;
    const char* ep_after;
};

void expect_engine_turn(const engine_turn& c) {
    SCOPED_TRACE(c.name);
    expect_dialogue({
        {std::string("setboard ") + c.fen, ""},
        {"sd " + std::to_string(c.depth_limit), sd(c.depth_limit)},
        {c.move, diagram(c.ranks_before, c.move_line_before, c.castling_before, c.ep_before) +
                     reply(c.report, c.engine_move,
                           diagram(c.ranks_after, c.move_line_after, c.castling_after, c.ep_after))},
    });
}

// Mates in the reply form: a mate the engine gives counts the moves to it
// with '+', one it suffers with '-'; the mating move carries '#'.
TEST(PlayMates, ReportedInMovesToMate) {
    const std::vector<engine_turn> cases = {
        // Qa1 checks along the first rank; the black king covers f2, g2, h2
        {"engine_mates_in_one", "8/8/8/8/8/6k1/1q6/7K w - - 0 1", 3, "h1g1",
         {"........", "........", "........", "........", "........", "......k.", ".q......", "......K."},
         "move: 1, turn: black",
         "  1  t.tt    +M1   ...  qb2-a1# \n"
         "  2  t.tt    +M1   ...  qb2-a1# \n",
         "b2a1", {"........", "........", "........", "........", "........", "......k.", "........", "q.....K."},
         "move: 2, turn: white", "", "", "- ", "- "},
        // no check mates at once (Ka7 or Kb8 escape); after Kc7 the king on
        // a8 or a7 has no square left when the rook comes to the a-file.
        // Depth 3 is the first to reach the mate three plies away.
        {"engine_mates_in_two", "k7/7p/2K5/8/8/8/8/3R4 b - - 0 1", 5, "h7h6",
         {"k.......", "........", "..K....p", "........", "........", "........", "........", "...R...."},
         "move: 1, turn: white",
         "  1  t.tt    3.85   Rd1-d7 \n"
         "  2  t.tt    4.78   Rd1-h1 h6-h5 Rh1xh5 \n"
         "  3  t.tt    +M2   Kc6-c7 ka8-a7 Rd1-a1# \n"
         "  4  t.tt    +M2   Kc6-c7 h6-h5 Rd1-a1# \n",
         "c6c7", {"k.......", "..K.....", ".......p", "........", "........", "........", "........", "...R...."},
         "move: 1, turn: black", "", "", "- ", "- "},
        // Black has only the h-pawn to move, and either step lets Rg8 mate;
        // depth 1 sees only the material
        {"engine_is_mated_in_one", "k7/p1K4p/P7/8/8/8/6R1/8 w - - 0 1", 3, "g2g1",
         {"k.......", "p.K....p", "P.......", "........", "........", "........", "........", "......R."},
         "move: 1, turn: black",
         "  1  t.tt   -3.75   ...  h7-h5 \n"
         "  2  t.tt    -M1   ...  h7-h5 Rg1-g8# \n",
         "h7h5", {"k.......", "p.K.....", "P.......", ".......p", "........", "........", "........", "......R."},
         "move: 2, turn: white", "", "", "- ", "h6"},
    };
    for (const engine_turn& c : cases) expect_engine_turn(c);
}

// The piece notation of the report line for the special moves: castling as
// O-O and o-o with a blank of their own before the one after every move,
// a pawn's promotion and en-passant capture without the from-square (the
// reply form), the promotion text, and a check mark. The engine's move is
// written in coordinates, a promotion with its text.
TEST(PlayReport, NotationOfSpecialMoves) {
    const std::vector<engine_turn> cases = {
        // castled, the king earns its shelter; at depth 4 both sides castle
        // and the knight and bishop take on f7, eight moves over two lines
        {"castling", "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 5, "f8c5",
         {"r.bqk.nr", "pppp.ppp", "..n.....", "..b.p...", "..B.P...", ".....N..", "PPPP.PPP", "RNBQK..R"},
         "move: 1, turn: white",
         "  1  t.tt    1.34   O-O  \n"
         "  2  t.tt    1.18   O-O  ng8-f6 \n"
         "  3  t.tt    1.34   O-O  ng8-f6 Nb1-c3 \n"
         "  4  t.tt    0.53   O-O  ng8-f6 Nf3-g5 o-o  Ng5xf7 rf8xf7 Bc4xf7+ \n"
         "                     kg8xf7 \n",
         "e1g1", {"r.bqk.nr", "pppp.ppp", "..n.....", "..b.p...", "..B.P...", ".....N..", "PPPP.PPP", "RNBQ.RK."},
         "move: 1, turn: black", "KQkq", "kq", "- ", "- "},
        // the pawn takes the knight and becomes a queen: queen against king
        {"promotion_capture", "1n2k3/P7/8/8/8/8/8/4K3 b - - 0 1", 3, "e8e7",
         {".n......", "P...k...", "........", "........", "........", "........", "........", "....K..."},
         "move: 1, turn: white",
         "  1  t.tt    8.86   xb8=Q \n"
         "  2  t.tt    8.84   xb8=Q ke7-e6 \n",
         "a7b8=Q", {".Q......", "....k...", "........", "........", "........", "........", "........", "....K..."},
         "move: 1, turn: black", "", "", "- ", "- "},
        // Black promotes with a white piece left, so no pawn race is scored
        {"black_promotion", "8/8/8/8/8/8/p3K3/1k3N2 w - - 0 1", 3, "e2e3",
         {"........", "........", "........", "........", "........", "....K...", "p.......", ".k...N.."},
         "move: 1, turn: black",
         "  1  t.tt    5.74   ...  -a1=q \n"
         "  2  t.tt    5.61   ...  -a1=q Nf1-g3 \n",
         "a2a1=q", {"........", "........", "........", "........", "........", "....K...", "........", "qk...N.."},
         "move: 2, turn: white", "", "", "- ", "- "},
        // the pawn on e5 takes the one that passed it: '-' as d6 is empty
        {"en_passant", "4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", 3, "d7d5",
         {"....k...", "........", "........", "...pP...", "........", "........", "........", "....K..."},
         "move: 1, turn: white",
         "  1  t.tt    1.33   -d6 \n"
         "  2  t.tt    1.30   -d6 ke8-d7 \n",
         "e5d6", {"....k...", "........", "...P....", "........", "........", "........", "........", "....K..."},
         "move: 1, turn: black", "", "", "d6", "- "},
    };
    for (const engine_turn& c : cases) expect_engine_turn(c);
}

// A pawn race: both pawns run, Black queens first with check and the queen
// checks the white king from h2 and g2 until it can stop the a-pawn from
// a8. From depth 8 on the line needs a second output line, and at depth 12
// its fifteen moves fill three: seven after "...  ", seven, and one.
TEST(PlayReport, LongLinesWrapAfterSevenMoves) {
    expect_engine_turn({
        "pawn_race", "1K5k/7p/8/8/8/8/P7/8 w - - 0 1", 13, "b8a8",
        {"K......k", ".......p", "........", "........", "........", "........", "P.......", "........"},
        "move: 1, turn: black",
        "  1  t.tt    0.29   ...  h7-h5 \n"
        "  2  t.tt    0.25   ...  h7-h5 a2-a4 \n"
        "  3  t.tt    0.27   ...  h7-h5 a2-a4 h5-h4 \n"
        "  4  t.tt    0.21   ...  h7-h5 Ka8-b7 h5-h4 Kb7-c6 \n"
        "  5  t.tt    0.40   ...  h7-h5 Ka8-b7 h5-h4 Kb7-c6 h4-h3 \n"
        "  6  t.tt    0.25   ...  h7-h5 a2-a4 h5-h4 a4-a5 h4-h3 a5-a6 \n"
        "  7  t.tt    0.27   ...  h7-h5 a2-a4 h5-h4 a4-a5 h4-h3 a5-a6 h3-h2 \n"
        "  8  t.tt    7.90   ...  h7-h5 Ka8-b7 h5-h4 a2-a4 h4-h3 a4-a5 h3-h2 \n"
        "                     a5-a6 -h1=q+ Kb7-b6 \n"
        "  9  t.tt    7.90   ...  h7-h5 Ka8-b7 h5-h4 a2-a4 h4-h3 a4-a5 h3-h2 \n"
        "                     a5-a6 -h1=q+ Kb7-b6 \n"
        " 10  t.tt    7.85   ...  h7-h5 a2-a4 h5-h4 Ka8-b7 kh8-g8 a4-a5 h4-h3 \n"
        "                     a5-a6 h3-h2 Kb7-c6 -h1=q+ Kc6-c5 \n"
        " 11  t.tt    7.90   ...  h7-h5 Ka8-a7 kh8-g8 a2-a4 h5-h4 a4-a5 h4-h3 \n"
        "                     a5-a6 h3-h2 Ka7-b6 -h1=q \n"
        " 12  t.tt    7.89   ...  h7-h5 a2-a4 h5-h4 a4-a5 h4-h3 a5-a6 h3-h2 \n"
        "                     a6-a7 -h1=q+ Ka8-b8 qh1-h2+ Kb8-b7 qh2-g2+ Kb7-c7 \n"
        "                     qg2-a8 \n",
        "h7h5", {"K......k", "........", "........", ".......p", "........", "........", "P.......", "........"},
        "move: 2, turn: white", "", "", "- ", "h6"});
}

// One report line as the masked screen shows it, with its continuation
// lines; the first group is the depth.
const std::regex REPORT_LINE(R"(([ 0-9]{3})  t\.tt(?: *-?[0-9]+\.[0-9]{2}|    [+-]M[0-9]+)   [^\n]*\n(?: {21}[^\n]*\n)*)");

// An analysis ended by a typed word: the screen must start with head, which
// holds every report line up to a depth that appeared before the word was
// typed, and end with tail. In between stand only the report lines of the
// depths the search completed before it saw the word, in order, however
// many that were.
void expect_stopped_analysis(const std::string& shown, const std::string& head, int head_depth,
                             const std::string& tail) {
    ASSERT_GE(shown.size(), head.size() + tail.size()) << shown;
    EXPECT_EQ(shown.substr(0, head.size()), head);
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
    std::string rest = shown.substr(head.size(), shown.size() - head.size() - tail.size());
    int depth = head_depth;
    std::smatch m;
    while (!rest.empty() && std::regex_search(rest, m, REPORT_LINE, std::regex_constants::match_continuous)) {
        EXPECT_EQ(std::stoi(m[1].str()), ++depth) << m[0];
        rest = m.suffix().str();
    }
    EXPECT_EQ(rest, "") << "after the report line of depth " << depth;
}

// The cue for a typed word: the start of the report line of a depth. Status
// lines write the depth behind '>', so they never match.
std::string depth_cue(int depth) {
    char s[8];
    std::snprintf(s, sizeof s, "%3d  ", depth);
    return s;
}

// "analyze" searches until "stop" is typed: the report lines in the
// analysis form (a mate below 30 plies as M0n, a pawn's promotion with its
// from-square), then the prompt; the position stays as it was.
TEST(PlayAnalyze, StopEndsTheSearchAndPlaysNothing) {
    struct analysis {
        const char* name;
        const char* fen;
        std::string report;  // up to the depth at which "stop" is typed
        int stop_after;
    };
    const std::vector<analysis> cases = {
        {"mate_in_one", "8/8/8/8/8/6k1/1q6/6K1 b - - 0 1",
         "  1  t.tt    +M01   ...  qb2-a1# \n"
         "  2  t.tt    +M01   ...  qb2-a1# \n",
         2},
        {"mate_in_two", "k7/7p/2K5/8/8/8/8/3R4 w - - 0 1",
         "  1  t.tt    3.83   Rd1-d7 \n"
         "  2  t.tt    4.74   Rd1-h1 h7-h5 Rh1xh5 \n"
         "  3  t.tt    +M02   Kc6-c7 h7-h5 Rd1-a1# \n"
         "  4  t.tt    +M02   Kc6-c7 h7-h5 Rd1-a1# \n",
         4},
        // the pawn race of the long-line test with colours and sides
        // exchanged: the same scores, and the lines mirrored
        {"pawn_race", "8/p7/8/8/8/8/7P/k6K w - - 0 1",
         "  1  t.tt    0.29   h2-h4 \n"
         "  2  t.tt    0.25   h2-h4 a7-a5 \n"
         "  3  t.tt    0.27   h2-h4 a7-a5 h4-h5 \n"
         "  4  t.tt    0.21   h2-h4 ka1-b2 h4-h5 kb2-c3 \n"
         "  5  t.tt    0.40   h2-h4 ka1-b2 h4-h5 kb2-c3 h5-h6 \n"
         "  6  t.tt    0.25   h2-h4 a7-a5 h4-h5 a5-a4 h5-h6 a4-a3 \n"
         "  7  t.tt    0.27   h2-h4 a7-a5 h4-h5 a5-a4 h5-h6 a4-a3 h6-h7 \n"
         "  8  t.tt    7.90   h2-h4 a7-a5 h4-h5 a5-a4 h5-h6 a4-a3 h6-h7 \n"
         "                     ka1-b2 h7-h8=Q+ kb2-b3 \n"
         "  9  t.tt    7.90   h2-h4 ka1-b2 h4-h5 a7-a5 h5-h6 a5-a4 h6-h7 \n"
         "                     a4-a3 h7-h8=Q+ kb2-b3 \n"
         " 10  t.tt    7.85   h2-h4 a7-a5 h4-h5 ka1-b2 Kh1-g1 a5-a4 h5-h6 \n"
         "                     a4-a3 h6-h7 kb2-c3 h7-h8=Q+ kc3-c4 \n"
         " 11  t.tt    7.90   h2-h4 ka1-a2 Kh1-g1 a7-a5 h4-h5 a5-a4 h5-h6 \n"
         "                     a4-a3 h6-h7 ka2-b3 h7-h8=Q \n"
         " 12  t.tt    7.89   h2-h4 a7-a5 h4-h5 a5-a4 h5-h6 a4-a3 h6-h7 \n"
         "                     a3-a2 h7-h8=Q+ ka1-b1 Qh8-h7+ kb1-b2 Qh7-g7+ kb2-c2 \n"
         "                     Qg7-a1 \n",
         12},
    };
    for (const analysis& c : cases) {
        SCOPED_TRACE(c.name);
        const cli::result r = cli::converse_cued({{std::string("setboard ") + c.fen, ""},
                                                  {"analyze", ""},
                                                  {"stop", depth_cue(c.stop_after)},
                                                  {"fen", ""}});
        EXPECT_EQ(r.status, 0);
        expect_stopped_analysis(screen(r), cli::BANNER + cli::PROMPT + cli::PROMPT + HEADER + c.report,
                                c.stop_after, cli::PROMPT + fen_line(c.fen) + cli::PROMPT);
    }
}

// "quit" typed while the analysis runs ends the analysis, not the program.
TEST(PlayAnalyze, QuitEndsOnlyTheAnalysis) {
    const cli::result r =
        cli::converse_cued({{"analyze", ""}, {"quit", depth_cue(4)}, {"fen", ""}, {"sd 2", ""}});
    EXPECT_EQ(r.status, 0);
    expect_stopped_analysis(screen(r),
                            cli::BANNER + cli::PROMPT + HEADER +
                                "  1  t.tt    0.28   e2-e4 \n"
                                "  2  t.tt    0.00   e2-e4 e7-e5 \n"
                                "  3  t.tt    0.18   e2-e4 d7-d5 Nb1-c3 \n"
                                "  4  t.tt    0.00   e2-e4 ng8-f6 Bf1-d3 e7-e5 \n",
                            4,
                            cli::PROMPT + fen_line(START_FEN) +
                                cli::PROMPT + sd(2) + cli::PROMPT);
}

// With nothing typed the analysis ends by itself after depth 63. Black
// has only the two h-pawn steps, each mated at once, so every depth from 2
// on is the same line and the whole run takes moments.
TEST(PlayAnalyze, EndsAfterTheLastDepth) {
    std::string report = "  1  t.tt   -3.75   ...  h7-h5 \n";
    for (int d = 2; d <= 63; ++d) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d  t.tt    -M01   ...  h7-h5 Rg2-g8# \n", d);
        report += line;
    }
    expect_dialogue({{"setboard k7/p1K4p/P7/8/8/8/6R1/8 b - - 0 1", ""},
                     {"analyze", HEADER + report},
                     {"fen", fen_line("k7/p1K4p/P7/8/8/8/6R1/8 b - - 0 1")}});
}

// The start position before any search: the rating is the piece-square
// gain of the move. Pawns: e2-e4 28 - 0, d2-d4 26 - 0, d2-d3 and e2-e3
// 12 - 0, c- and f-pawns 4 - 4, the wing pawns 2 - 4. Knights: c3 and f3
// 18 - 2, a3 and h3 6 - 2.
TEST(PlaySort, StartPosition) {
    expect_dialogue({{"sort",
                      "\nMoves sorted for Alpha-Beta\n20 legal moves\n"
                      "\ne2e4 value:  28\nd2d4 value:  26\nb1c3 value:  16\ng1f3 value:  16"
                      "\nd2d3 value:  12\ne2e3 value:  12\ng1h3 value:   4\nb1a3 value:   4"
                      "\nc2c4 value:   0\nf2f3 value:   0\nc2c3 value:   0\nf2f4 value:   0"
                      "\ng2g3 value:  -2\ng2g4 value:  -2\nh2h4 value:  -2\nh2h3 value:  -2"
                      "\nb2b4 value:  -2\nb2b3 value:  -2\na2a4 value:  -2\na2a3 value:  -2"}});
}

// After a reply, "sort" rates with the killers the search left, at the
// search ply as it stands: the report writer plays each line on a copy of
// the position, and those moves count too, so after a last line of two
// moves and the engine's own move the ply is 3. At 3 the killers two
// plies less deep take part; Bf1-d3 is the first killer of row 1 after
// the first reply (16 + 340) and the second after the next one (16 + 345),
// and two undos bring the ply to 1, where it gets the second killer's 80.
// The capture e4xd5 is 29 - 28 + 400, pawn takes pawn. "pv" shows the
// squares of the last line: d7 (34) to d5 (54) and b1 (92) to c3 (73),
// then e.g. d5 (54) takes e4 (65).
TEST(PlaySort, KillersOfTheLastReply) {
    std::vector<step> steps = {OPENING[0], OPENING[1]};
    const std::string empty_pv = "\n0-0\n0-0\n0-0\n0-0\n0-0\n0-0\n0-0";
    const std::string after_d5 =
        "\nMoves sorted for Alpha-Beta\n31 legal moves\n"
        "\ne4d5 value: 401\nf1d3 value: %3d\nd2d4 value:  26\ng1f3 value:  16\nb1c3 value:  16"
        "\nf1c4 value:  16\nf1e2 value:  15\ng1e2 value:  13\nd2d3 value:  12\nf1b5 value:  10"
        "\nb1a3 value:   4\ng1h3 value:   4\nd1f3 value:   1\nd1e2 value:   1\ne4e5 value:   1"
        "\nf1a6 value:   0\nd1g4 value:   0\nd1h5 value:   0\nf2f4 value:   0\nf2f3 value:   0"
        "\nc2c4 value:   0\nc2c3 value:   0\nh2h4 value:  -2\ng2g4 value:  -2\ng2g3 value:  -2"
        "\nh2h3 value:  -2\nb2b4 value:  -2\nb2b3 value:  -2\na2a4 value:  -2\na2a3 value:  -2"
        "\ne1e2 value:  -6";
    auto with_d3 = [&](int value) {
        char text[1024];
        std::snprintf(text, sizeof text, after_d5.c_str(), value);
        return std::string(text);
    };
    steps.push_back({"pv", "\n34-54\n92-73" + empty_pv});
    steps.push_back({"sort", with_d3(356)});
    steps.push_back(OPENING[2]);
    steps.push_back({"pv", "\n54-65\n96-63" + empty_pv});
    steps.push_back({"sort",
                     "\nMoves sorted for Alpha-Beta\n37 legal moves\n"
                     "\nf1d3 value: 361\nf1c4 value:  16\ng1f3 value:  16\nb1c3 value:  16\nc1e3 value:  16"
                     "\nc1f4 value:  16\nf1e2 value:  15\nc1d2 value:  15\nb1d2 value:  13\ng1e2 value:  13"
                     "\nf1b5 value:  10\nc1g5 value:  10\nb1a3 value:   4\ng1h3 value:   4\nd4d5 value:   3"
                     "\nd1d2 value:   1\nd1f3 value:   1\nd1e2 value:   1\nd1d3 value:   1\nc1h6 value:   0"
                     "\nd1g4 value:   0\nf1a6 value:   0\nf2f4 value:   0\nf2f3 value:   0\nd1h5 value:   0"
                     "\nc2c4 value:   0\nc2c3 value:   0\nh2h3 value:  -2\ng2g4 value:  -2\ng2g3 value:  -2"
                     "\nh2h4 value:  -2\nb2b4 value:  -2\nb2b3 value:  -2\na2a4 value:  -2\na2a3 value:  -2"
                     "\ne1d2 value:  -6\ne1e2 value:  -6"});
    steps.push_back({"undo", diagram({"rnbqkbnr", "ppp.pppp", "........", "...p....", "...PP...", "........",
                                      "PPP..PPP", "RNBQKBNR"},
                                     "move: 2, turn: black", "KQkq", "d3")});
    steps.push_back({"undo", diagram({"rnbqkbnr", "ppp.pppp", "........", "...p....", "....P...", "........",
                                      "PPPP.PPP", "RNBQKBNR"},
                                     "move: 2, turn: white", "KQkq", "d6")});
    steps.push_back({"sort", with_d3(96)});
    expect_dialogue(steps);
}

}  // namespace
