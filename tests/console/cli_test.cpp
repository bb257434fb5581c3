// The console as a user meets it: the built program is started in a fresh
// directory, fed typed lines, and its whole screen is compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "cli_util.h"
#include "position/tables.h"
#include "test_util.h"
#include "text/output.h"

namespace {

using cli::step;

// In this position the listing transcripts expect 48 moves from "show" and 8 from "cap", with both
// White castling moves among the 48.
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

using cli::diagram;
using cli::reply;

// Rank 8 comes first because diagram() labels entry i as rank 8 - i. It reads entries 0 to 7
// without checking the size, so a rank list must hold eight strings.
const std::vector<std::string> START_RANKS = {"rnbqkbnr", "pppppppp", "........", "........",
                                              "........", "........", "PPPPPPPP", "RNBQKBNR"};
const std::vector<std::string> AFTER_E4_RANKS = {"rnbqkbnr", "pppppppp", "........", "........",
                                                 "....P...", "........", "PPPP.PPP", "RNBQKBNR"};
// The boards are built during static initialisation from the rank lists above. Definitions in one
// source file are initialised in order, so the lists must stay ahead of these lines.
const std::string START_BOARD = diagram(START_RANKS, "move: 1, turn: white", "KQkq", "- ");
// The move number is still 1 because Black has not answered yet. The en-passant square e3 is shown
// after any double step, even though no black pawn stands where it could capture there.
const std::string AFTER_E4_BOARD = diagram(AFTER_E4_RANKS, "move: 1, turn: black", "KQkq", "e3");

// The text starts without a line end because it follows "vorn: " on the same screen line. It ends
// with one, and the next prompt brings its own, so a blank line stands between them. The
// comparison is exact, down to the dots.
const std::string HELP =
    "Vorn 0.0380 - Travunel"
    "\nquit............terminates the program"
    "\nuci.............switch to uci-mode"
    "\ne2e4............moves piece"
    "\ne7e8Q...........promotion move resulting in Queen [Q,R,B,N]"
    "\nst #............sets search time per move (1-300s)"
    "\nsd #............sets search depth (1-9)"
    "\nundo............takes back last move"
    "\nnew.............resets board to initial state"
    "\nclear...........redraws the console"
    "\ndisp............shows the board"
    "\ndivide #........outputs the numbers of child moves"
    "\ndivide2 #.......outputs the total numbers of child moves"
    "\nperft #.........counts nodes at given depth"
    "\nperft2 #........counts all nodes to given depth"
    "\nsetboard <FEN>..reads a fen-string"
    "\nfen.............outputs FEN of board position"
    "\ninfo............outputs data-structure"
    "\neval............evaluates position"
    "\nanalyze.........infinite analysis"
    "\ntestmovegen.....runs a testsuite file (perft for different positions)"
    "\nstack...........shows move-stack"
    "\nsort............gives sorted move-list for Alpha-Beta"
    "\nshow............gives valid moves for current pos."
    "\n";

// Black's pieces are listed here with positive values, while the table below holds them as
// negative numbers. There is no closing line end, since the next prompt begins with one.
const std::string DEFAULT_VALUES =
    "\nPiece values:"
    "\nwhite pawn: 100\nwhite knight: 300\nwhite bishop: 325\nwhite rook: 500\nwhite queen: 900"
    "\nblack queen: 900\nblack rook: 500\nblack bishop: 325\nblack knight: 300\nblack pawn: 100";

// An entry's index is the piece code plus 7, with the codes that START_PIECES shows: a white rook
// has code 4, so index 11 gives 500, and a black queen has code -5, so index 2 gives -900. Index 7
// is the empty square. The order therefore carries meaning and is not just a sorted list.
const int DEFAULT_TABLE[15] = {0, -9999999, -900, -500, -325, -300, -100, 0, 100, 300, 325, 500, 900, 9999999, 0};

// "value": the first 14 entries of the piece-value table with their indexes.
std::string value_listing() {
    std::string s;
    // Each entry has a line end before and after it, so a blank line separates neighbours:
    // "value_piece[0: 0]", an empty line, then "value_piece[1: -9999999]". The loop stops at 13
    // and leaves out the last entry, which "testsort" does print.
    for (int i = 0; i <= 13; ++i)
        s += "\nvalue_piece[" + std::to_string(i) + ": " + std::to_string(DEFAULT_TABLE[i]) + "]\n";
    return s;
}

// "testsort": all 15 entries, then a line end.
std::string testsort_listing() {
    std::string s;
    // Here an entry has a line end only in front, so the list is closed by the single one added on
    // return.
    for (int v : DEFAULT_TABLE) s += "\nvalue_piece[" + std::to_string(v) + "]";
    return s + "\n";
}

// The key the engine computes for a FEN (the test process fills the key
// tables with the same generator the program uses).
unsigned long long key_of(const char* fen) {
    // The static object is shared by all calls of this function and still holds the previous
    // position, so init has to come before the FEN is read.
    static position p;
    init(&p, testutil::shared_record);
    // An EXPECT is used because the ASSERT macros of GoogleTest return without a value and cannot
    // stand in a function that returns one. A refused FEN thus marks the test as failed, but the
    // function still returns a key.
    EXPECT_EQ(fenread(&p, fen), FEN_OK);
    return p.hash_key;
}

// The keys after each of the typed moves, played in the test process.
std::vector<unsigned long long> keys_after(const char* fen, const std::vector<std::string>& moves) {
    static position p;
    init(&p, testutil::shared_record);
    EXPECT_EQ(fenread(&p, fen), FEN_OK);
    std::vector<unsigned long long> keys;
    // Each text is read against the position reached so far, so the moves must be given in playing
    // order, both sides included. The position moves on with domove before the next text is read.
    for (const std::string& m : moves) {
        const std::optional<move_entry> move = scan_input(m.c_str(), p);
        EXPECT_TRUE(move.has_value()) << m;
        // An unreadable move ends the list early, so the result can be shorter than moves. A
        // caller must check the size before it indexes the keys.
        if (!move) break;
        domove(*move, &p);
        keys.push_back(p.hash_key);
    }
    return keys;
}

// Fields are numbered as ten times a row plus the file, with row 2 for rank 8 and row 9 for rank
// 1, so a1 is 91 and e8 is 25. The kings' fields 95 and 25 are missing from both piece lists. The
// last table holds each square's piece number, 1 to 15 for White and 16 to 30 for Black, and it
// shows 0 for a king just as for an empty square.
const std::string START_INFO_TAIL =
    "\n\npiece count: w-p: 8, b-p: 8\nw-n: 2, b-n: 2\nw-b: 2, b-b: 2\nw-r: 2, b-r: 2\nw-q: 1, b-q: 1\n"
    "\nwhite pieces:    1   2   3   4   5   6   7   8   9  10  11  12  13  14  15\n"
    "-81--82--83--84--85--86--87--88--91--92--93--94--96--97--98-"
    "\nblack pieces:   16  17  18  19  20  21  22  23  24  25  26  27  28  29  30\n"
    "-31--32--33--34--35--36--37--38--21--22--23--24--26--27--28-"
    "\n\nslot-adress:"
    "\n 8   24 25 26 27  0 28 29 30"
    "\n 7   16 17 18 19 20 21 22 23"
    "\n 6    0  0  0  0  0  0  0  0"
    "\n 5    0  0  0  0  0  0  0  0"
    "\n 4    0  0  0  0  0  0  0  0"
    "\n 3    0  0  0  0  0  0  0  0"
    "\n 2    1  2  3  4  5  6  7  8"
    "\n 1    9 10 11 12  0 13 14 15"
    "\n\n     A  B  C  D  E  F  G  H";

// The key is worked out when the function is called, so key_of and its EXPECT run inside the test
// that builds the transcripts, not during static initialisation. The text around it is fixed, and
// any change to a printed field must be made here too.
std::string start_info() {
    return "info board-data:\nply: 0\nfifty: 0\ncolor: 1\nmoved: [K:0,k:0,RL:0,RR:0,rL:0,rR:0]"
           "\npos. kings: w-k:95, b-k:25\nmaterial: 0\nep-field: 0, \nhash-key: " +
           std::to_string(key_of(START_FEN)) + START_INFO_TAIL;
}

// A line ties a piece number to its code and its field, as in number 12, code 5, field 94 for the
// white queen on d1. The sign of the code is the colour. Number 0 belongs to no listed piece, and
// the kings do not appear.
const std::string START_PIECES =
    "\nwhite pieces: "
    "\npiece_nr[ 0]-piece[ 7]- field[ 0]"
    "\npiece_nr[ 1]-piece[ 1]- field[81]\npiece_nr[ 2]-piece[ 1]- field[82]"
    "\npiece_nr[ 3]-piece[ 1]- field[83]\npiece_nr[ 4]-piece[ 1]- field[84]"
    "\npiece_nr[ 5]-piece[ 1]- field[85]\npiece_nr[ 6]-piece[ 1]- field[86]"
    "\npiece_nr[ 7]-piece[ 1]- field[87]\npiece_nr[ 8]-piece[ 1]- field[88]"
    "\npiece_nr[ 9]-piece[ 4]- field[91]\npiece_nr[10]-piece[ 2]- field[92]"
    "\npiece_nr[11]-piece[ 3]- field[93]\npiece_nr[12]-piece[ 5]- field[94]"
    "\npiece_nr[13]-piece[ 3]- field[96]\npiece_nr[14]-piece[ 2]- field[97]"
    "\npiece_nr[15]-piece[ 4]- field[98]"
    "\nblack pieces: "
    "\npiece_nr[16]-piece[-1]- field[31]\npiece_nr[17]-piece[-1]- field[32]"
    "\npiece_nr[18]-piece[-1]- field[33]\npiece_nr[19]-piece[-1]- field[34]"
    "\npiece_nr[20]-piece[-1]- field[35]\npiece_nr[21]-piece[-1]- field[36]"
    "\npiece_nr[22]-piece[-1]- field[37]\npiece_nr[23]-piece[-1]- field[38]"
    "\npiece_nr[24]-piece[-4]- field[21]\npiece_nr[25]-piece[-2]- field[22]"
    "\npiece_nr[26]-piece[-3]- field[23]\npiece_nr[27]-piece[-5]- field[24]"
    "\npiece_nr[28]-piece[-3]- field[26]\npiece_nr[29]-piece[-2]- field[27]"
    "\npiece_nr[30]-piece[-4]- field[28]";

// The first row holds the 30 fields, the second the piece codes in the same order. Each value is
// followed by '-', so a black pawn's code -1 after another value reads as "--1".
const std::string START_SHOW_PIECE =
    "\n81-82-83-84-85-86-87-88-91-92-93-94-96-97-98-31-32-33-34-35-36-37-38-21-22-23-24-26-27-28-"
    "\n1-1-1-1-1-1-1-1-4-2-3-5-3-2-4--1--1--1--1--1--1--1--1--4--2--3--5--3--2--4-\n";

// The same answer is expected for a number outside the range, for a missing number and for text
// that is not wholly a number, such as "5s".
const std::string ST_OUT = "\nsearch time out of bounds, valid values: 1-300s\n";
// The echo of the command is left out here because it appears only when a number could be read:
// "sd 64" is echoed before this message, while "sd x", "sd 3abc" and an overflowing number get the
// message alone.
const std::string SD_OUT = "\nsearch depth out of bounds, valid depths: 1-64\n";

// One dialogue with a freshly started program. The name only labels a failure. A reply holds what
// is printed after the prompt and before the next one, since screen_of adds the prompts itself.
struct transcript {
    const char* name;
    std::vector<step> steps;
};

// The words, the diagrams and the tables of the console.
std::vector<transcript> display_transcripts() {
    // An empty reply means that only the next prompt follows, as for a blank line. "end_of_input"
    // has no steps at all, so the expected screen is the banner and one prompt. "  quit" with
    // leading blanks still counts as quit, so no prompt is expected after it. The move number on
    // the board counts from the set-up and not from the FEN: with Black to move it shows 0, even
    // where the FEN says 5.
    return {
        {"quit_at_once", {{"quit", ""}}},
        {"end_of_input", {}},
        {"empty_and_blank_lines", {{"", ""}, {"   ", ""}, {"\t", ""}, {"  quit", ""}}},
        {"words_match_whole_and_exact",
         {{"QUIT", "\ninput correct ?: QUIT"},
          {"Quit", "\ninput correct ?: Quit"},
          {"quits", "\ninput correct ?: quits"},
          {"Help", "\ninput correct ?: Help"},
          {"dd", "\ninput correct ?: dd"}}},
        {"help", {{"help", HELP}}},
        {"ver_and_clear", {{"ver", "Version: 0.0380"}, {"clear", "\033[2J\033[H"}}},
        {"fen_of_start", {{"fen", std::string("\nfen: ") + START_FEN + "\n"}}},
        {"values_and_tables",
         {{"values", DEFAULT_VALUES}, {"value", value_listing()}, {"testsort", testsort_listing()}}},
        {"disp_and_d", {{"disp", START_BOARD}, {"d", START_BOARD}}},
        {"disp_black_to_move_without_castling",
         {{"setboard 4k3/8/8/8/8/8/8/4K2R b - - 0 1", ""},
          {"disp",
           diagram({"....k...", "........", "........", "........", "........", "........", "........", "....K..R"},
                   "move: 0, turn: black", "", "- ")}}},
        {"disp_some_rights_and_en_passant",
         {{"setboard rnbqkbn1/ppp1pppr/7p/8/3pP3/8/PPPP1PPP/RNBQK1NR b KQq e3 0 5", ""},
          {"d",
           diagram({"rnbqkbn.", "ppp.pppr", ".......p", "........", "...pP...", "........", "PPPP.PPP", "RNBQK.NR"},
                   "move: 0, turn: black", "KQq", "e3")}}},
    };
}

// The move listings in short notation: legal moves and captures.
std::vector<transcript> listing_transcripts() {
    // In these lists castling is a bare "K", a promotion without capture is just the new piece's
    // letter, and an en-passant capture shows only its target, as "c6". The endings are "+" for
    // check, "#" for mate and "S" for stalemate. "cap" also lists promotions, but only those to a
    // queen. Every move is followed by a blank, so a list ends in a blank and a line end, and an
    // empty list leaves an empty line. The order is part of the comparison.
    return {
        {"show_start",
         {{"show", "\n20 legal moves: \na3 a4 b3 b4 c3 c4 d3 d4 e3 e4 f3 f4 g3 g4 h3 h4 Nc3 Na3 Nh3 Nf3 \n"}}},
        {"show_kiwipete",
         {{std::string("setboard ") + KIWIPETE, ""},
          {"show",
           "\n48 legal moves: \nK K Kf1 Kd1 d6 d5xe6 a3 a4 b3 g3 g4 g2xh3 Nd3 Nxf7 Nc4 Nxg6 Ng4 Nc6 Nxd7 Nb1 Na4 Nd1 "
           "Nb5 Qg3 Qxh3 Qe3 Qd3 Qg4 Qh5 Qf4 Qf5 Qxf6 Bc1 Be3 Bf4 Bg5 Bh6 Bd1 Bf1 Bd3 Bc4 Bb5 Bxa6 Rb1 Rc1 Rd1 "
           "Rg1 Rf1 \n"}}},
        {"show_check_mate_and_stalemate_marks",
         {{"setboard 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", ""},
          {"show",
           "\n26 legal moves: \nKh6S Kf6S Kg5S Kf5S Kh5S Qg7# Qh7# Qe7 Qd7 Qc7 Qb7 Qa7 Qe6S Qd5S Qc4S Qb3S Qa2S Qf6+ "
           "Qf5 Qf4 Qf3 Qf2 Qf1 Qg8+ Qf8# Qe8# \n"}}},
        {"show_promotions_castling_en_passant",
         {{"setboard 4k3/1P6/8/2pP4/8/8/8/R3K2R w KQ c6 0 1", ""},
          {"show",
           "\n32 legal moves: \nK K Kf1 Kd1 Ke2 Kf2 Kd2 Q+ R+ B N d6 c6 Rb1 Rc1 Rd1 Ra2 Ra3 Ra4 Ra5 Ra6 Ra7 Ra8+ "
           "Rg1 Rf1 Rh2 Rh3 Rh4 Rh5 Rh6 Rh7 Rh8+ \n"},
          {"cap", "\n2 pseudo legal moves: \nQ+ c6 \n"}}},
        {"show_promotion_captures",
         {{"setboard 3qk3/4P3/8/8/8/8/8/4K3 w - - 0 1", ""},
          {"show", "\n7 legal moves: \nKf1 Ke2 Kf2 e7xQd8+ e7xRd8+ e7xBd8 e7xNd8 \n"},
          {"cap", "\n1 pseudo legal moves: \ne7xQd8+ \n"}}},
        {"show_when_mated", {{"setboard 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", ""}, {"show", "\n0 legal moves: \n\n"}}},
        {"cap_start", {{"cap", "\n0 pseudo legal moves: \n\n"}}},
        {"cap_kiwipete",
         {{std::string("setboard ") + KIWIPETE, ""},
          {"cap", "\n8 pseudo legal moves: \nd5xe6 g2xh3 Nxf7 Nxg6 Nxd7 Qxh3 Qxf6 Bxa6 \n"}}},
        // the capture list is not tested for legality: the pinned knight's
        // capture is listed
        {"cap_lists_pinned_capture",
         {{"setboard 4k3/4r3/8/8/3p4/8/4N3/4K3 w - - 0 1", ""}, {"cap", "\n1 pseudo legal moves: \nNxd4 \n"}}},
    };
}

// Settings and their bounds, refused input, the evaluators' answers.
std::vector<transcript> setting_transcripts() {
    // The steps of one transcript share a running program, so their order matters: "fen" and
    // "disp" after the two refused FENs show that the start position survived, and each "see"
    // answer depends on the "setboard" before it. Numbers are read as a whole, so trailing letters
    // or an overflow refuse the command instead of using the leading digits.
    return {
        {"st_bounds",
         {{"st 0", ST_OUT},
          {"st 301", ST_OUT},
          {"st -5", ST_OUT},
          {"st", ST_OUT},
          {"st abc", ST_OUT},
          {"st 5s", ST_OUT},
          {"st 99999999999", ST_OUT},
          {"st 300", "\nset search time per move to 300s\n"},
          {"st 1", "\nset search time per move to 1s\n"}}},
        {"sd_bounds",
         {{"sd 1", "\nsd 1" + SD_OUT},
          {"sd 64", "\nsd 64" + SD_OUT},
          {"sd -3", "\nsd -3" + SD_OUT},
          {"sd", SD_OUT},
          {"sd x", SD_OUT},
          {"sd 3abc", SD_OUT},
          {"sd 99999999999", SD_OUT},
          {"sd 63", "\nsd 63\nset search depth to 63s\n"},
          {"sd 2", "\nsd 2\nset search depth to 2s\n"}}},
        {"perft_and_divide_wrong_input",
         {{"perft 0", "\nwrong input for perft\n"},
          {"perft", "\nwrong input for perft\n"},
          {"perft x", "\nwrong input for perft\n"},
          {"perft 3abc", "\nwrong input for perft\n"},
          {"divide 2x", "\nwrong input for divide\n"},
          {"perft2 0", "\nwrong input for perft2\n"},
          {"divide -1", "\nwrong input for divide\n"},
          {"divide2 0", "\n"},
          {"divide2", "\n"}}},
        {"refused_fen_keeps_position",
         {{"setboard 8/8/8/8/8/8/8/8 w - - 0 1", "\nFEN refused (White has no king), position unchanged\n"},
          {"setboard 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",
           "\nFEN refused (the side not to move is in check), position unchanged\n"},
          {"fen", std::string("\nfen: ") + START_FEN + "\n"},
          {"disp", START_BOARD}}},
        {"eval_at_start", {{"eval", "\nevalnega: 0.00"}}},
        // the exchange estimate on e2 against what stands on e4: an own
        // pawn before an empty square, a black knight that the white pieces
        // win, a black knight not worth what stands on e4, and a white knight
        // that a rook wins unless a second white rook joins in
        {"see_answers",
         {{"se", "\nsee(e4): 1\n"},
          {"setboard 4k3/8/8/8/8/8/4n3/3QK3 w - - 0 1", ""},
          {"se", "\nsee(e4): 3\n"},
          {"setboard 4k3/8/8/8/4q3/8/4n3/3QK3 w - - 0 1", ""},
          {"se", "\nsee(e4): 1\n"},
          {"setboard 4r2k/8/8/8/4Q3/8/4N3/K7 w - - 0 1", ""},
          {"se", "\nsee(e4): -2\n"},
          {"setboard 4r2k/8/8/8/4Q3/8/4N3/K3R3 w - - 0 1", ""},
          {"se", "\nsee(e4): 3\n"}}},
    };
}

// The position's records, the FEN's counters and the line reader's limits.
std::vector<transcript> record_transcripts() {
    // With no move to take back, "undo" shows the set-up board again, and not the start position
    // until "new" is typed. In the move-number transcript the counters 12 and 40 become 13 and 41
    // after Black's king move, then 14 and 41 after White's rook move. In the overlong line "disp"
    // and 245 blanks fill exactly 249 characters, which puts "quit" past the limit. The length 9
    // given with the NUL text is needed, as the string would otherwise end at the NUL.
    return {
        {"info_at_start", {{"info", start_info()}}},
        {"piece_lists_at_start", {{"piece", START_PIECES}, {"showPiece", START_SHOW_PIECE}}},
        {"undo_after_set_up",
         {{"undo", START_BOARD},
          {"setboard 4k3/8/8/8/8/8/8/4K2R b - - 0 1", ""},
          {"undo",
           diagram({"....k...", "........", "........", "........", "........", "........", "........", "....K..R"},
                   "move: 0, turn: black", "", "- ")},
          {"new", ""},
          {"undo", START_BOARD}}},
        // "fen" writes the game's full-move number, also for a set-up position
        {"fen_keeps_the_move_number",
         {{"setboard 4k3/8/8/8/8/8/8/4K2R b K - 12 40", ""},
          {"fen", "\nfen: 4k3/8/8/8/8/8/8/4K2R b K - 12 40\n"},
          {"sd 2", "\nsd 2\nset search depth to 2s\n"},
          {"e8d8",
           diagram({"...k....", "........", "........", "........", "........", "........", "........", "....K..R"},
                   "move: 1, turn: white", "K", "- ") +
               reply("  1  t.tt    5.16   Rh1-h7 \n", "h1h7",
                     diagram({"...k....", ".......R", "........", "........", "........", "........", "........",
                              "....K..."},
                             "move: 1, turn: black", "", "- "))},
          {"fen", "\nfen: 3k4/7R/8/8/8/8/8/4K3 b - - 14 41\n"}}},
        // counters at the reader's limit stay there when moves are made, so
        // that the written FEN reads back the same
        {"fen_counters_at_their_limit",
         {{"setboard 4k3/8/8/8/8/8/8/4K2R w K - 99999999 99999999", ""},
          {"sd 2", "\nsd 2\nset search depth to 2s\n"},
          {"fen", "\nfen: 4k3/8/8/8/8/8/8/4K2R w K - 99999999 99999999\n"},
          {"setboard 4k3/8/8/8/8/8/8/4K2R b K - 99999999 99999999", ""},
          {"e8d8",
           diagram({"...k....", "........", "........", "........", "........", "........", "........", "....K..R"},
                   "move: 1, turn: white", "K", "- ") +
               // every line is a draw by the fifty-move rule, so the first
               // move rated best is played
               reply("  1  t.tt    0.00   O-O  \n", "e1g1",
                     diagram({"...k....", "........", "........", "........", "........", "........", "........",
                              ".....RK."},
                             "move: 1, turn: black", "", "- "))},
          {"fen", "\nfen: 3k4/8/8/8/8/8/8/5RK1 b - - 99999999 99999999\n"}}},
        // blanks in front of the word do not reach the FEN reader
        {"setboard_after_blanks",
         {{"   setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1", ""}, {"fen", "\nfen: 4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"}}},
        // the rest of a line beyond 249 characters is dropped, never run as
        // a command of its own
        {"overlong_line", {{"disp" + std::string(245, ' ') + " quit", START_BOARD}, {"ver", "Version: 0.0380"}}},
        // a NUL byte ends the command's text, not the line: "ver" still runs
        {"nul_byte_in_line", {{std::string("disp\0quit", 9), START_BOARD}, {"ver", "Version: 0.0380"}}},
    };
}

std::vector<transcript> transcripts() {
    // The groups are function pointers, called one after the other. Each call returns a temporary
    // vector that lives until the inner loop ends and that nothing else reads, so its transcripts
    // can be moved out. A new group has to be added to the list in this loop, or its screens are
    // never compared.
    std::vector<transcript> all;
    for (auto group : {display_transcripts, listing_transcripts, setting_transcripts, record_transcripts})
        for (transcript& t : group()) all.push_back(std::move(t));
    return all;
}

// Every transcript gets its own process and directory, so a search depth or position set in one
// cannot reach the next. No files are passed, which is why the banner with the warning about
// Vorn.cfg is the expected start.
TEST(CliTranscript, ScreensMatch) {
    for (const transcript& t : transcripts()) {
        // The name is attached to any failure until the end of this round of the loop; without it
        // a mismatch would not tell which transcript it came from.
        SCOPED_TRACE(t.name);
        const cli::result r = cli::converse(cli::typed_lines(t.steps));
        // A killed program gives 128 plus the signal number, and a run that could not be started
        // leaves -1, so 0 also shows that the dialogue came to a regular end.
        EXPECT_EQ(r.status, 0);
        // Only the real screen is masked, because the expected replies are already written with
        // "t.tt" in the time column.
        EXPECT_EQ(cli::mask_times(r.out), cli::screen_of(t.steps));
    }
}

// The perft lines with their time blanked out, since it varies from run to run.
std::string mask_perft_times(const std::string& screen) {
    // Three decimals are required, so "Time: 0.012 s" becomes "Time: t s", while a time printed in
    // another form stays as it is and makes the comparison fail.
    static const std::regex time_field(R"(Time: [0-9]+\.[0-9]{3} s)");
    return std::regex_replace(screen, time_field, "Time: t s");
}

// Divide lines of the legal moves of k7/7P/8/8/8/8/8/K7 w with their counts.
std::string split_lines(const std::vector<int>& counts) {
    // The order is that of the program's own move list, three king moves and then the promotions.
    // The counts are matched by position, so there may be at most seven of them.
    static const char* const moves[] = {"a1b1", "a1a2", "a1b2", "h7h8", "h7h8", "h7h8", "h7h8"};
    std::string s;
    for (size_t i = 0; i < counts.size(); ++i) s += std::string(moves[i]) + " " + std::to_string(counts[i]) + "\n";
    return s;
}

// Every counting word in every form of its text: a White king in the corner
// and a pawn about to promote, whose four promotions share one move text
// (queen, rook, bishop, knight in this order); then a mated side, which has
// no move to split.
TEST(CliCounting, PerftAndDivideScreens) {
    // The numbers check each other. "divide" counts only the last ply: at depth 2 the lines add up
    // to 19. "divide2" adds the plies before it: 7 + 19 + 212 = 238 at depth 3, where the first
    // line is 3 + 27 = 30. From depth 2 on its lines leave out the split move itself, so 3 + 3 + 3
    // + 2 + 2 + 3 + 3 = 19 and the 7 moves give 26. The line ends differ from depth to depth and
    // are part of the expected text.
    const std::vector<step> steps = {
        {"setboard k7/7P/8/8/8/8/8/K7 w - - 0 1", ""},
        {"divide 1", "\n" + split_lines({1, 1, 1, 1, 1, 1, 1}) + "Moves: 7\n"},
        {"divide 2", split_lines({3, 3, 3, 2, 2, 3, 3}) + "Moves: 7\nNodes: 19\n"},
        {"divide 3", "\n" + split_lines({27, 27, 36, 46, 34, 27, 15}) + "\nMoves: 7\nNodes: 212"},
        {"divide2 1", "\n\n" + split_lines({1, 1, 1, 1, 1, 1, 1}) + "Nodes: 7\n"},
        {"divide2 2", "\n" + split_lines({3, 3, 3, 2, 2, 3, 3}) + "Nodes: 26\n"},
        {"divide2 3", "\n" + split_lines({30, 30, 39, 48, 36, 30, 18}) + "Nodes: 238\n"},
        {"perft 1", "\nPerft (1): 7 nodes, Time: t s"},
        {"perft 2", "\nPerft (2): 19, Time: t s"},
        {"perft 3", "\nPerft (3): 212, Time: t s"},
        {"perft2 1", "\nPerft (1): 7 nodes, Time: t s"},
        {"perft2 3", "\nPerft (2): 3 total nodes: 238, Time: t s"},
        {"setboard 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", ""},
        {"divide 1", "\nMoves: 0\n"},
        {"divide 2", "Moves: 0\nNodes: 0\n"},
        {"divide 3", "\n\nMoves: 0\nNodes: 0"},
        {"divide2 1", "\n\nNodes: 0\n"},
        {"divide2 2", "\nNodes: 0\n"},
        {"perft 1", "\nPerft (1): 0 nodes, Time: t s"},
        {"perft 3", "\nPerft (3): 0, Time: t s"},
    };
    const cli::result r = cli::converse(cli::typed_lines(steps));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(mask_perft_times(r.out), cli::screen_of(steps));
}

// The split of the start position four plies deep, line by line, against
// the counts found move by move.
TEST(CliCounting, DivideSplitsTheStartPosition) {
    static position p;
    init(&p, testutil::shared_record);
    // An ASSERT stops the test here, since counts taken from any other position would mean
    // nothing.
    ASSERT_EQ(fenread(&p, START_FEN), FEN_OK);
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(&p, list);
    std::string lines;
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        // One ply is played here and perft_leaves counts the three below it, which makes four. The
        // move must be taken back before the next round, because all moves in the list were
        // generated for the start position.
        domove(list[i], &p);
        const uint64_t below = perft_leaves(&p, 3);
        undomove(&p);
        // The final 0 stands for no promotion, which holds for all moves from the start position.
        // The lines keep the generator's order, so the program must list its moves in the same
        // order to match.
        lines += testutil::move_text(list[i].from, list[i].to, 0) + " " + std::to_string(below) + "\n";
        total += below;
    }
    // The total is the well-known count of the start position at depth 4. It ties the expected
    // text to a number from outside, as otherwise a fault shared by the test process and the
    // program would go unseen.
    ASSERT_EQ(total, 197281u);
    const std::vector<step> steps = {
        {"divide 4", "\n" + lines + "\nMoves: 20\nNodes: 197281"},
    };
    const cli::result r = cli::converse(cli::typed_lines(steps));
    // The screen is compared without masking because "divide" prints no times.
    EXPECT_EQ(r.out, cli::screen_of(steps));
}

// Typed moves with the engine's reply, "undo" and the undo-stack listing.
const std::string AFTER_E5_BOARD =
    diagram({"rnbqkbnr", "pppp.ppp", "........", "....p...", "....P...", "........", "PPPP.PPP", "RNBQKBNR"},
            "move: 2, turn: white", "KQkq", "e6");
// With this depth each engine reply in these tests has a single report line, numbered 1, so the
// whole answer can be written out.
const std::string SD2 = "\nsd 2\nset search depth to 2s\n";

// A typed move adds two half-moves, the player's and the engine's, so it takes two "undo" commands
// to get back. The first must also bring back the en-passant square e3 and move number 1, which
// "fen" shows. The third finds nothing to take back and leaves the start position as it is.
TEST(CliMoves, UndoTakesBackOneHalfMove) {
    const std::vector<step> steps = {
        {"sd 2", SD2},
        {"e2e4", AFTER_E4_BOARD + reply("  1  t.tt    0.00   ...  e7-e5 \n", "e7e5", AFTER_E5_BOARD)},
        {"fen", "\nfen: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2\n"},
        {"undo", AFTER_E4_BOARD},
        {"fen", "\nfen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"},
        {"undo", START_BOARD},
        {"undo", START_BOARD},
        {"fen", std::string("\nfen: ") + START_FEN + "\n"},
    };
    const cli::result r = cli::converse(cli::typed_lines(steps));
    EXPECT_EQ(cli::mask_times(r.out), cli::screen_of(steps));
}

// Castling costs White both rights, while the rook's move from a1 costs only the queen's side and
// leaves "K". After each pair of "undo" commands the board must show "KQ" again. The second half
// starts from the position restored by the first, so a right that was not brought back would show
// there too.
TEST(CliMoves, UndoRestoresCastlingRights) {
    const std::vector<std::string> before = {"....k...", "........", "........", "........",
                                             "........", "........", "........", "R...K..R"};
    const std::string castled = diagram(
        {"....k...", "........", "........", "........", "........", "........", "........", "R....RK."},
        "move: 1, turn: black", "", "- ");
    const std::string rook_a8 = diagram(
        {"R...k...", "........", "........", "........", "........", "........", "........", "....K..R"},
        "move: 1, turn: black", "K", "- ");
    const std::vector<step> steps = {
        {"setboard 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", ""},
        {"sd 2", SD2},
        {"e1g1", castled + reply("  1  t.tt  -10.21   ...  ke8-d7 \n", "e8d7",
                                 diagram({"........", "...k....", "........", "........", "........", "........",
                                          "........", "R....RK."},
                                         "move: 2, turn: white", "", "- "))},
        {"undo", castled},
        {"undo", diagram(before, "move: 1, turn: white", "KQ", "- ")},
        {"a1a8", rook_a8 + reply("  1  t.tt  -10.00   ...  ke8-d7 \n", "e8d7",
                                 diagram({"R.......", "...k....", "........", "........", "........", "........",
                                          "........", "....K..R"},
                                         "move: 2, turn: white", "K", "- "))},
        {"undo", rook_a8},
        {"undo", diagram(before, "move: 1, turn: white", "KQ", "- ")},
    };
    const cli::result r = cli::converse(cli::typed_lines(steps));
    EXPECT_EQ(cli::mask_times(r.out), cli::screen_of(steps));
}

// The keys after the moves are computed in the test process and matched with the program's
// listing. This works only if the engine answers e2e4 with e7e5, the move given to keys_after.
TEST(CliMoves, StackListsMovesWithTheirKeys) {
    const std::vector<unsigned long long> keys = keys_after(START_FEN, {"e2e4", "e7e5"});
    // keys_after returns fewer keys when a move cannot be read, and keys[1] below would then lie
    // outside the vector.
    ASSERT_EQ(keys.size(), 2u);
    const unsigned long long k0 = key_of(START_FEN);
    const std::string set_up =
        "\ncurrent key: " + std::to_string(k0) + "\n\n[0 i.p.], hashkey: " + std::to_string(k0) + "\n";
    // Entry 0 holds the key of the set-up position and entry n the key after the n-th half-move,
    // so the current key equals that of the last entry.
    const std::string after = "\ncurrent key: " + std::to_string(keys[1]) + "\n" +
                              "\n[0 i.p.], hashkey: " + std::to_string(k0) + "\n[1 e2e4], hashkey: " +
                              std::to_string(keys[0]) + "\n[2 e7e5], hashkey: " + std::to_string(keys[1]) + "\n";
    // The dialogue ends with "quit", so screen_of expects no further prompt after the second stack
    // listing and its quit.
    const std::vector<step> steps = {
        {"stack", set_up},
        {"sd 2", SD2},
        {"e2e4", AFTER_E4_BOARD + reply("  1  t.tt    0.00   ...  e7-e5 \n", "e7e5", AFTER_E5_BOARD)},
        {"stack", after},
        {"quit", ""},
    };
    const cli::result r = cli::converse(cli::typed_lines(steps));
    EXPECT_EQ(cli::mask_times(r.out), cli::screen_of(steps));
}

// The colour changes fastest, giving [0][1], [1][1], [0][2] and so on for ten lines. The first has
// no line end in front because it follows the prompt directly. The numbers come from this
// process's tables, so the test also requires that both processes fill them alike.
TEST(CliMoves, HashListsTheKeyTable) {
    std::string expected;
    for (int kind = 1; kind <= 5; ++kind)
        for (int colour = 0; colour <= 1; ++colour)
            expected += std::string(expected.empty() ? "" : "\n") + "hashkey[" + std::to_string(colour) + "][" +
                        std::to_string(kind) + "][21]: " + std::to_string(hashkeys[colour][kind][21]);
    expected += "\nhashkey_side: " + std::to_string(hash_side) + "\n";
    // A single command needs no dialogue, so the input comes from a file. It ends after "hash",
    // which is why the expected screen closes with one more prompt.
    const cli::result r = cli::run("hash\n");
    EXPECT_EQ(r.out, cli::screen_of({{"hash", expected}}));
}

}  // namespace

// A game may not outgrow the undo stack: once it holds the longest game the
// engine keeps room for, the engine's reply and every further move are
// refused and the position stays. The knight shuttles between squares its
// king guards, so the lone Black king can neither block it nor give check.
TEST(CliMoves, OverlongGameRefusesFurtherMoves) {
    std::vector<std::string> lines = {"setboard k7/8/8/8/8/8/5K2/6N1 w - - 0 1", "sd 2"};
    // Each knight move and its reply fill two half-moves. With an odd limit such as 11, i runs
    // from 0 to 6: five moves with replies make 10 half-moves, the sixth move is the 11th and gets
    // no reply, and the seventh is refused.
    for (int i = 0; i <= MAX_GAME_PLY / 2 + 1; ++i) lines.push_back(i % 2 == 0 ? "g1f3" : "f3g1");
    lines.push_back("fen");
    const cli::result r = cli::converse(lines);
    EXPECT_EQ(r.status, 0);
    const std::string refused = "\nmove refused: the game is too long, no further moves can be made (" +
                                std::to_string(MAX_GAME_PLY) + " half-moves)";
    // the move that fills the record gets no reply, and the next typed move
    // (White's, with Black still to move) is not taken
    const std::string after_last = refused + cli::PROMPT + "\ninput correct ?: ";
    // The searched text stops before the echoed move, since whether that is g1f3 or f3g1 depends
    // on the limit. Only this passage is looked for, as the many engine replies before it are not
    // what is tested.
    EXPECT_NE(r.out.find(after_last), std::string::npos) << r.out.substr(r.out.size() - 2000);
    // No pawn moves and nothing is captured, so the half-move counter equals the number of
    // half-moves played. With White starting at move 1 and Black now to move, the full-move number
    // is (n + 1) / 2: after 11 half-moves it is 6.
    const std::string fen_end = " b - - " + std::to_string(MAX_GAME_PLY) + " " +
                                std::to_string((MAX_GAME_PLY + 1) / 2) + "\n" + cli::PROMPT;
    // Without this check a shorter output would make the unsigned subtraction below wrap around,
    // and substr would throw instead of reporting a failed comparison.
    ASSERT_GE(r.out.size(), fen_end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - fen_end.size()), fen_end);
}
