// Coordinate move text: the square, promotion and move writers and the reader that
// finds typed moves in the legal move list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "board/fen.h"
#include "board/movegen.h"
#include "position/tables.h"
#include "test_util.h"
#include "text/output.h"

namespace {

using testutil::chess960_on;
using testutil::move_text;
using testutil::setup;

// What a writer printed on standard output.
std::string printed(const std::function<void()>& write) {
    // The callback has to run between the start of the capture and its collection, since text
    // printed outside that window is not part of the result.
    testing::internal::CaptureStdout();
    write();
    // Standard output may be buffered, so text still held in the buffer is pushed out before the
    // capture is read.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// What a writer put into a stream.
std::string written(const std::function<void(FILE*)>& write) {
    // The temporary file is opened for both writing and reading and disappears when it is closed,
    // so each call starts from an empty stream.
    FILE* f = std::tmpfile();
    if (f == nullptr) {
        // ADD_FAILURE records the problem and lets the function go on to return a string; the
        // fatal FAIL cannot be used in a function that returns a value.
        ADD_FAILURE() << "no temporary file";
        return "";
    }
    write(f);
    std::fflush(f);
    // A stream in update mode needs a flush or a reposition between writing and reading; going
    // back to the start also makes the loop below see the whole text.
    std::rewind(f);
    std::string s;
    // The character is kept in an int so that EOF stays distinct from every byte value; it is
    // narrowed only once it is known to be a real character.
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

}  // namespace

// Every board square through both square writers; squares off the eight
// ranks (the empty move's 0, border squares) give no text, or no rank digit.
TEST(NotationSquares, AllWriters) {
    for (int rank = 1; rank <= 8; ++rank) {
        for (int file = 1; file <= 8; ++file) {
            // Rows of ten squares run downwards from rank 8 in row 2 to rank 1 in row 9, with
            // files in columns 1 to 8. For e1 this is 10 * (10 - 1) + 5 = 95.
            const int sq = 10 * (10 - rank) + file;
            const std::string name = {static_cast<char>('a' + file - 1), static_cast<char>('0' + rank)};
            SCOPED_TRACE(name);
            EXPECT_EQ(square_text(sq), name);
            EXPECT_EQ(written([sq](FILE* f) { write_square(f, sq); }), name);
        }
    }
    // Literal squares, so that a mistake in the formula above cannot hide by agreeing with the
    // same mistake in the writers.
    EXPECT_EQ(square_text(95), "e1");
    EXPECT_EQ(square_text(44), "d6");
    // Squares whose last digit is 0 or 9 lie in a border column and give no text at all. Squares
    // 11, 18 and 101 have a real file column but a row outside 2 to 9, so only the file letter
    // appears.
    const struct {
        int sq;
        const char* text;
    } off_board[] = {{0, ""}, {29, ""}, {30, ""}, {99, ""}, {119, ""}, {11, "a"}, {18, "h"}, {101, "a"}};
    for (const auto& c : off_board) {
        EXPECT_EQ(square_text(c.sq), c.text) << c.sq;
        EXPECT_EQ(written([&c](FILE* f) { write_square(f, c.sq); }), c.text) << c.sq;
    }
}

// Promotion marks for every kind; kinds that are no promotion give nothing.
TEST(NotationPromotion, Marks) {
    struct Case {
        int type;
        const char* letter;   // promotion_mark::letter
        const char* console;  // promotion_mark::console_letter
        const char* suffix;   // promotion_mark::console_suffix
    };
    // Kinds 7 to 10 are White's queen, rook, bishop and knight, and 17 to 20 are Black's in the
    // same order. The console marks show the colour by case, while the plain letter is lower case
    // for both. The numbers next to each range (6, 11, 16, 21) and the negative ones check its
    // limits.
    const Case cases[] = {
        {7, "q", "Q", "=Q"},  {8, "r", "R", "=R"},  {9, "b", "B", "=B"},  {10, "n", "N", "=N"},
        {17, "q", "q", "=q"}, {18, "r", "r", "=r"}, {19, "b", "b", "=b"}, {20, "n", "n", "=n"},
        {0, "", "", ""},      {2, "", "", ""},      {5, "", "", ""},      {6, "", "", ""},
        {11, "", "", ""},     {16, "", "", ""},     {21, "", "", ""},     {-1, "", "", ""},
        {-7, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(promotion_text(c.type, promotion_mark::none), "");
        EXPECT_EQ(promotion_text(c.type, promotion_mark::letter), c.letter);
        EXPECT_EQ(promotion_text(c.type, promotion_mark::console_letter), c.console);
        EXPECT_EQ(promotion_text(c.type, promotion_mark::console_suffix), c.suffix);
        EXPECT_EQ(written([&](FILE* f) { write_promotion(f, c.type, promotion_mark::console_suffix); }), c.suffix);
        const char letter = promotion_letter(c.type);
        // A letter of 0 means no promotion. It is turned into an empty string first, because a
        // string made of one zero character has length 1 and would not equal "".
        EXPECT_EQ(letter == 0 ? std::string() : std::string(1, letter), c.letter);
    }
}

// Whole moves: the squares, then the mark the caller asks for.
TEST(NotationMoves, TextAndStream) {
    struct Case {
        int from, to, type;
        promotion_mark mark;
        const char* text;
    };
    // Castling is written from the stored squares alone, so the same kind gives e1g1 or e1h1
    // depending on the target. MV_PROMO_BQ + 1 is Black's rook promotion, as the rook follows the
    // queen in the numbering. The entry with both squares 0 gives empty text.
    const Case cases[] = {
        {85, 65, MV_NORMAL, promotion_mark::letter, "e2e4"},
        {95, 97, MV_CASTLE_WK, promotion_mark::letter, "e1g1"},
        {95, 98, MV_CASTLE_WK, promotion_mark::letter, "e1h1"},
        {55, 44, MV_EP, promotion_mark::letter, "e5d6"},
        {31, 21, MV_PROMO_WQ, promotion_mark::letter, "a7a8q"},
        {31, 22, MV_PROMO_WN, promotion_mark::console_letter, "a7b8N"},
        {88, 98, MV_PROMO_BQ + 1, promotion_mark::console_suffix, "h2h1=r"},
        {88, 98, MV_PROMO_BN, promotion_mark::none, "h2h1"},
        {0, 0, MV_NORMAL, promotion_mark::letter, ""},
    };
    for (const Case& c : cases) {
        // Value initialisation zeroes the entry, so no field is left indeterminate when it is
        // passed to the writers.
        move_entry m{};
        m.from = static_cast<int16_t>(c.from);
        m.to = static_cast<int16_t>(c.to);
        m.type = static_cast<int16_t>(c.type);
        EXPECT_EQ(move_text(m, c.mark), c.text);
        EXPECT_EQ(written([&](FILE* f) { write_move(f, m, c.mark); }), c.text);
    }
    move_entry promo{};
    promo.from = 31;
    promo.to = 21;
    promo.type = MV_PROMO_WQ;
    EXPECT_EQ(move_text(promo), "a7a8q") << "the protocol's letter is the default";
}

// Piece codes run from -6 to 6, negative for Black and positive for White, with 0 for an empty
// square. Adding 6 turns a code into an index: Black's king, -6, is entry 0, and the empty square,
// three characters wide, is entry 6.
TEST(NotationPieces, PieceStrings) {
    const char* const expected[13] = {"k", "q", "r", "b", "n", "p", " . ", "P", "N", "B", "R", "Q", "K"};
    for (int code = -6; code <= 6; ++code) EXPECT_EQ(printed([code] { print_piece(code); }), expected[code + 6]) << code;
}

// Typed text against the legal moves: the entry found, or -1.
TEST(NotationScanInput, Cases) {
    struct Case {
        const char* fen;
        bool chess960;
        const char* text;
        int from, to, type;  // from 0: no move expected
    };
    const char* const promo = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
    // The rook on d8 gives the pawn two target squares, each with four promotions, so the reader
    // has to match the target as well as the letter.
    const char* const promo_capture = "k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const char* const black_promo = "4k3/8/8/8/8/8/3p4/K7 b - - 0 1";
    const char* const castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    // The first four characters must be lower-case squares with nothing before or between them.
    // Only a fifth character can matter after that, and only for a promotion, where either case is
    // accepted.
    const Case cases[] = {
        {START_FEN, false, "e2e4", 85, 65, 0},
        {START_FEN, false, "g1f3", 97, 76, 0},
        {START_FEN, false, "E2E4", 0, 0, 0},
        {START_FEN, false, "e2-e4", 0, 0, 0},
        {START_FEN, false, "e2e4xyz", 85, 65, 0},
        {START_FEN, false, "e2e5", 0, 0, 0},
        {START_FEN, false, "e1e2", 0, 0, 0},
        {START_FEN, false, "i2i4", 0, 0, 0},
        {START_FEN, false, "e9e4", 0, 0, 0},
        {START_FEN, false, "e0e4", 0, 0, 0},
        {START_FEN, false, "", 0, 0, 0},
        {START_FEN, false, "e", 0, 0, 0},
        {START_FEN, false, "e2", 0, 0, 0},
        {START_FEN, false, "e2e", 0, 0, 0},
        {START_FEN, false, " e2e4", 0, 0, 0},
        // a letter behind a move that is no promotion is ignored
        {START_FEN, false, "e2e4n", 85, 65, 0},
        {START_FEN, false, "g1f3q", 97, 76, 0},
        {START_FEN, false, "b1a3n", 92, 71, 0},
        // promotions: no letter or an unknown one gives the queen
        {promo, false, "e7e8", 35, 25, 7},
        {promo, false, "e7e8q", 35, 25, 7},
        {promo, false, "e7e8Q", 35, 25, 7},
        {promo, false, "e7e8r", 35, 25, 8},
        {promo, false, "e7e8R", 35, 25, 8},
        {promo, false, "e7e8b", 35, 25, 9},
        {promo, false, "e7e8B", 35, 25, 9},
        {promo, false, "e7e8n", 35, 25, 10},
        {promo, false, "e7e8N", 35, 25, 10},
        {promo, false, "e7e8x", 35, 25, 7},
        {promo, false, "e7e8k", 35, 25, 7},
        {promo_capture, false, "e7d8n", 35, 24, 10},
        {promo_capture, false, "e7d8", 35, 24, 7},
        {promo_capture, false, "e7e8b", 35, 25, 9},
        {black_promo, false, "d2d1", 84, 94, 17},
        {black_promo, false, "d2d1n", 84, 94, 20},
        {black_promo, false, "d2d1R", 84, 94, 18},
        // castling is typed as the two squares the list stores
        {castles, false, "e1g1", 95, 97, 2},
        {castles, false, "e1c1", 95, 93, 3},
        {castles, false, "e1h1", 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "e8c8", 25, 23, 5},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", true, "e1h1", 95, 98, 2},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", true, "e1a1", 95, 91, 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", true, "e1g1", 0, 0, 0},
        // no legal move: every text fails
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", false, "e2e4", 0, 0, 0},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, "h8g8", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The quotes make an empty text or a leading blank visible in a failure message.
        SCOPED_TRACE(std::string(c.fen) + " text '" + c.text + "'");
        // The rules must be in force before the FEN is read and the moves are generated: the same
        // kings and rooks store castling as e1g1 under standard rules and as e1h1 under Chess960.
        chess960_on guard(c.chess960);
        position p = setup(c.fen);
        const position before = p;
        move_entry list[MAX_MOVES];
        const int n = generate_legal_moves(&p, list);
        const std::optional<move_entry> m = scan_input(c.text, p);
        // Neither generating the moves nor scanning the text may leave a trace in the position.
        // Comparing raw bytes works because the record has no padding.
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
        if (c.from == 0) {
            EXPECT_FALSE(m.has_value());
            // The remaining checks dereference the result, which is empty here.
            continue;
        }
        // A fatal check, since the lines below read through the optional; on failure the whole
        // test ends and later cases are not run.
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->from, c.from);
        EXPECT_EQ(m->to, c.to);
        EXPECT_EQ(m->type, c.type);
        // the move is the generator's own entry, byte for byte
        bool listed = false;
        for (int k = 0; k < n; ++k) listed = listed || std::memcmp(&list[k], &*m, sizeof list[k]) == 0;
        EXPECT_TRUE(listed);
    }
}

// Every legal move of some positions, written as text, is read back as itself.
TEST(NotationScanInput, ReadsBackEveryMove) {
    struct Case {
        const char* fen;
        bool chess960;
    };
    // The third and fourth positions are rich in promotions, with captures among them. The last
    // one castles under Chess960 rules, where the text names the king's square and its own rook's
    // square, a pair no ordinary king move can share.
    const Case cases[] = {
        {START_FEN, false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        chess960_on guard(c.chess960);
        position p = setup(c.fen);
        move_entry list[MAX_MOVES];
        const int n = generate_legal_moves(&p, list);
        for (int k = 0; k < n; ++k) {
            // The promotion letter has to be part of the text: without it the four promotions of a
            // pawn to one square would read alike, and the reader would return the queen for each.
            const std::string text = move_text(list[k].from, list[k].to, list[k].type);
            const std::optional<move_entry> m = scan_input(text.c_str(), p);
            ASSERT_TRUE(m.has_value()) << text;
            // The result must equal entry k itself and not just some listed move, so two different
            // moves that shared one text would fail for at least one of them.
            EXPECT_EQ(std::memcmp(&*m, &list[k], sizeof list[k]), 0) << text;
        }
    }
}
