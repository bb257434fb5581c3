// The position record, its square numbering and shared tables, and reading and
// writing FEN text.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "position/data.h"
#include "position/tables.h"
#include "test_util.h"

// The byte comparisons of whole records below need a record without padding.
static_assert(std::has_unique_object_representations_v<position>);

namespace {

// A record set up from FEN over castling squares marked beforehand (king
// start squares 11 and 12, rook squares 5), with the castling rules given:
// what the reader sets shows, and what it leaves keeps its mark.
position setup_over_marks(const std::string& fen, int chess960) {
    position p{};
    init(&p, testutil::shared_record);
    p.chess960 = chess960;
    p.castle_kings[0] = 11;
    p.castle_kings[1] = 12;
    for (int& r : p.castle_rooks) r = 5;
    EXPECT_EQ(fenread(&p, fen.c_str()), FEN_OK) << fen;
    return p;
}

using testutil::chess960_on;
using testutil::fen_of;
using testutil::find_move;
using testutil::layout_problems;
using testutil::playing;
using testutil::random_move;
using testutil::setup;

// The six castling flags in record order.
std::array<int, 6> flags_of(const position& p) {
    return {p.w_no_castling, p.b_no_castling, p.w_short_rook_moved,
            p.w_long_rook_moved, p.b_short_rook_moved, p.b_long_rook_moved};
}

}  // namespace

// Square numbers and the border of the template board and of a set-up record.
TEST(PositionGeometry, SquaresAndBorder) {
    EXPECT_EQ(sq_of(1, 8), 21);
    EXPECT_EQ(sq_of(8, 8), 28);
    EXPECT_EQ(sq_of(1, 1), 91);
    EXPECT_EQ(sq_of(8, 1), 98);
    EXPECT_EQ(sq_of(5, 5), 55);
    EXPECT_EQ(file_of(55), 5);
    EXPECT_EQ(rank_of(55), 5);
    for (int sq = 0; sq < 120; ++sq) EXPECT_EQ(board[sq], playing(sq) ? 0 : BORDER) << sq;

    const position p = setup(START_FEN);
    for (int sq = 0; sq < 120; ++sq)
        if (!playing(sq)) {
            EXPECT_EQ(p.board[sq], BORDER) << sq;
        }
}

// The shared character and string tables.
TEST(PositionTables, PieceTexts) {
    EXPECT_EQ(std::string(pieces, 13), "kqrbnp.PNBRQK");
    EXPECT_EQ(pieces[6], '.');
    EXPECT_EQ(std::string(file_coord, 8), "abcdefgh");
    const char* const piece_strings[13] = {" . ", "P", "N", "B", "R", "Q", "K", "k", "q", "r", "b", "n", "p"};
    const char* const board_strings[13] = {" . ", "[P]", "[N]", "[B]", "[R]", "[Q]", "[K]",
                                    "{k}", "{q}", "{r}", "{b}", "{n}", "{p}"};
    for (int i = 0; i < 13; ++i) {
        EXPECT_STREQ(piece_text[i], piece_strings[i]) << i;
        EXPECT_STREQ(board_piece_text[i], board_strings[i]) << i;
    }
    EXPECT_STREQ(piece_text[13 + (-2)], "n");
    for (int code = -6; code <= 6; ++code) EXPECT_EQ(pc_index[code + 6], code < 0 ? -code : code);
}

// The start position, read with and without the leading "setboard".
TEST(PositionFen, StartPosition) {
    for (const char* text : {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", START_FEN}) {
        SCOPED_TRACE(text);
        const position p = setup(text);
        const int pl[31] = {0,  81, 82, 83, 84, 85, 86, 87, 88, 91, 92, 93, 94, 96, 97, 98,
                            31, 32, 33, 34, 35, 36, 37, 38, 21, 22, 23, 24, 26, 27, 28};
        for (int s = 0; s < 31; ++s) EXPECT_EQ(p.piece_list[s], pl[s]) << "slot " << s;
        EXPECT_EQ(p.slot[81], 1);
        EXPECT_EQ(p.slot[95], 0);
        EXPECT_EQ(p.slot[25], 0);
        EXPECT_EQ(p.w_king, 95);
        EXPECT_EQ(p.b_king, 25);
        const int counts[11] = {1, 2, 2, 2, 8, 0, 8, 2, 2, 2, 1};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(p.piece_count[i], counts[i]) << i;
        EXPECT_EQ(flags_of(p), (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(p.ep_square, 0);
        EXPECT_EQ(p.color, 1);
        EXPECT_EQ(p.halfmove_nr, 1);
        EXPECT_EQ(p.stack_ply, 0);
        EXPECT_EQ(p.fifty, 0);
        EXPECT_EQ(p.ply, 0);
        EXPECT_EQ(p.castle_rooks[0], 91);
        EXPECT_EQ(p.castle_rooks[1], 98);
        EXPECT_EQ(p.castle_rooks[2], 21);
        EXPECT_EQ(p.castle_rooks[3], 28);
        EXPECT_EQ(p.castle_kings[0], 95);
        EXPECT_EQ(p.castle_kings[1], 25);
        EXPECT_EQ(layout_problems(&p), "");
        position q = p;
        compute_hash_key(&q);
        EXPECT_EQ(q.hash_key, p.hash_key);
    }
}

// Side, castling, en passant and counters, including the rights and
// en-passant squares the board contradicts, which are dropped.
TEST(PositionFen, Fields) {
    struct Case {
        const char* fen;
        int color;
        std::array<int, 6> flags;  // K, k, RR, RL, rR, rL
        int ep, fifty, move_number, halfmove;
    };
    const std::array<int, 6> none = {1, 1, 1, 1, 1, 1}, all = {0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"8/8/8/8/8/8/8/K6k b - - 12 40", -1, none, 0, 12, 40, 80},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 1, all, 45, 0, 2, 3},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e 0 2", 1, all, 45, 0, 2, 3},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e 0 1", -1, all, 75, 0, 1, 2},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -1, all, 75, 0, 1, 2},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 1, all, 0, 0, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", -1, all, 0, 0, 0, 2},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 7", 1, none, 0, 7, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 1, {0, 0, 0, 1, 1, 0}, 0, 0, 1, 1},
        // letters out of order: only Q is taken, the K left over ends the reading
        {"r3k2r/8/8/8/8/8/8/R3K2R w QK - 5 20", 1, {0, 1, 1, 0, 1, 1}, 0, 0, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 0", 1, all, 0, 0, 0, 1},
        {"4k3/8/8/8/8/8/8/4K3", 1, none, 0, 0, 0, 1},
        // rights the board contradicts
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 1, {0, 0, 1, 0, 0, 0}, 0, 0, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 1, {1, 0, 1, 1, 0, 0}, 0, 0, 1, 1},
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, {0, 0, 0, 0, 0, 1}, 0, 0, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2r w KQkq - 0 1", 1, {0, 0, 1, 0, 0, 0}, 0, 0, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 1, {1, 0, 1, 1, 0, 0}, 0, 0, 1, 1},
        {"r2k3r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", -1, {0, 1, 0, 0, 1, 1}, 0, 0, 1, 2},
        // en-passant squares no pawn can just have crossed
        {"4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1", 1, none, 45, 0, 1, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", 1, none, 0, 0, 1, 1},
        {"4k3/4p3/8/4p3/8/8/8/4K3 w - e6 0 1", 1, none, 0, 0, 1, 1},
        {"4k3/8/4n3/4p3/8/8/8/4K3 w - e6 0 1", 1, none, 0, 0, 1, 1},
        {"4k3/8/8/4P3/8/8/8/4K3 w - e6 0 1", 1, none, 0, 0, 1, 1},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 2", 1, all, 0, 0, 2, 3},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 2", -1, all, 0, 0, 2, 4},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", -1, none, 75, 0, 1, 2},
        {"4k3/8/8/8/4P3/8/4P3/4K3 b - e3 0 1", -1, none, 0, 0, 1, 2},
        // the character that ends the halfmove clock is stepped over
        {"4k3/8/8/8/8/8/8/4K3 w - - 7;12", 1, none, 0, 7, 12, 23},
        // a square on neither rank 3 nor 6 is no en-passant field and stops the reading
        {"4k3/8/8/8/8/8/8/4K3 w - e4 5 10", 1, none, 0, 0, 0, 1},
        // counters far beyond any game saturate instead of overflowing; up to
        // the limit they are read exactly
        {"4k3/8/8/8/8/8/8/4K3 w - - 123456789012 99999999999", 1, none, 0, 99999999, 99999999, 199999997},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999998 99999990", 1, none, 0, 99999998, 99999990, 199999979},
        {"4k3/8/8/8/8/8/8/4K3 b - - 99999999 100000000", -1, none, 0, 99999999, 99999999, 199999998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const position p = setup_over_marks(c.fen, 0);
        EXPECT_EQ(p.color, c.color);
        EXPECT_EQ(flags_of(p), c.flags);
        EXPECT_EQ(p.ep_square, c.ep);
        EXPECT_EQ(p.fifty, c.fifty);
        EXPECT_EQ(p.halfmove_nr, c.halfmove);
        EXPECT_EQ(p.stack_ply, 0);
        EXPECT_EQ(p.ply, 0);
        // a side without castling keeps the previous king start square
        EXPECT_EQ(p.castle_kings[0], c.flags[0] == 0 ? p.w_king : 11);
        EXPECT_EQ(p.castle_kings[1], c.flags[1] == 0 ? p.b_king : 12);
        EXPECT_EQ(p.castle_rooks[0], 91);
        EXPECT_EQ(p.castle_rooks[1], 98);
        EXPECT_EQ(p.castle_rooks[2], 21);
        EXPECT_EQ(p.castle_rooks[3], 28);
        EXPECT_EQ(layout_problems(&p), "");
    }
}

// Placement quirks: a ninth piece on a rank wraps to the next rank, and a
// placement that covers fewer than 64 squares reads on into the next fields.
TEST(PositionFen, PlacementWraps) {
    struct Case {
        const char* fen;
        int square, code, color;
    };
    const Case cases[] = {
        {"rnbqkbnrp/8/8/8/8/8/8/4K3 w - - 0 1", 31, -1, 1},
        {"rnbqkbnrpppppppp/8/8/8/8/8/4K3 w - - 0 1", 38, -1, 1},
        // the "b" of the side field lands on f1 as a Black bishop
        {"4k3/8/8/8/8/8/8/4K b - - 0 1", 96, -3, 1},
        // unknown characters are skipped
        {"4k3/8/8/8/8/8/8/4xK3 w - - 0 1", 95, 6, 1},
        {"4k3/8/8/8/8/8/8/4K3 b", 95, 6, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const position p = setup(c.fen);
        EXPECT_EQ(p.board[c.square], c.code);
        EXPECT_EQ(p.color, c.color);
        EXPECT_EQ(layout_problems(&p), "");
    }
}

// Texts the record cannot hold are refused with their reason, and neither the
// record nor the castling globals and move number change.
TEST(PositionFen, Refusals) {
    struct Case {
        std::string fen;
        int result;
    };
    const Case cases[] = {
        {"", FEN_NO_WHITE_KING},
        {"s", FEN_NO_WHITE_KING},
        {"setboard", FEN_NO_WHITE_KING},
        {"8/8/8/8/8/8/8/8 w - - 0 1", FEN_NO_WHITE_KING},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", FEN_NO_WHITE_KING},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", FEN_NO_BLACK_KING},
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", FEN_TWO_WHITE_KINGS},
        {"k3k3/8/8/8/8/8/8/4K3 w - - 0 1", FEN_TWO_BLACK_KINGS},
        {"rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FEN_TOO_MANY_WHITE},
        {"rnbqkbnr/pppppppp/n7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FEN_TOO_MANY_BLACK},
        {"4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", FEN_SIDE_NOT_TO_MOVE_IN_CHECK},
        {"4k3/4r3/8/8/8/8/8/4K3 b - - 0 1", FEN_SIDE_NOT_TO_MOVE_IN_CHECK},
        {"8/8/8/8/8/8/8/4Kk2 w - - 0 1", FEN_SIDE_NOT_TO_MOVE_IN_CHECK},
        {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", FEN_SIDE_NOT_TO_MOVE_IN_CHECK},
        // a FEN further in than the 142 characters that are read
        {std::string(150, ' ') + "4k3/8/8/8/8/8/8/4K3 w - - 0 1", FEN_NO_WHITE_KING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        position p = setup("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 17");
        p.material = 1234;
        p.ply = 7;
        p.castle_rooks[0] = 92;
        p.castle_rooks[1] = 97;
        p.castle_rooks[2] = 22;
        p.castle_rooks[3] = 27;
        p.castle_kings[0] = 94;
        p.castle_kings[1] = 24;
        const position before = p;
        EXPECT_EQ(fenread(&p, c.fen.c_str()), c.result);
        // nothing of the record changes, the castling squares included
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
        EXPECT_STRNE(fen_error_text(c.result), "");
    }
    // the side to move may be in check
    position p{};
    init(&p, testutil::shared_record);
    EXPECT_EQ(fenread(&p, "4k3/4r3/8/8/8/8/8/4K3 w - - 0 1"), FEN_OK);
}

// Slots: pawns from the colour's first slot, other pieces from its ninth, in
// ascending square order; pieces that do not fit take the lowest free slot of
// their own colour's range.
TEST(PositionSlots, Assignment) {
    struct Case {
        const char* fen;
        std::array<int, 31> list;
    };
    const Case cases[] = {
        {"r3k2r/1p6/8/3Q4/8/8/P6P/R3K2R w KQkq - 0 1",
         {0, 81, 88, 0, 0, 0, 0, 0, 0, 54, 91, 98, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 21, 28, 0, 0, 0, 0, 0}},
        // nine White queens: the eighth and ninth take slots 3 and 4
        {"4k3/8/8/8/QQQQQQQQ/Q7/PP6/4K3 b - - 0 1",
         {0, 81, 82, 68, 71, 0, 0, 0, 0, 61, 62, 63, 64, 65, 66, 67, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // the same for Black: slots 18 and 19
        {"4k3/pp6/q7/qqqqqqqq/8/8/8/4K3 w - - 0 1",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 31, 32, 57, 58, 0, 0, 0, 0, 41, 51, 52, 53, 54, 55, 56}},
        // fifteen pieces and no pawn fill the whole range
        {"4k3/8/8/8/8/NNNNNNN1/BBBBBBBB/4K3 b - - 0 1",
         {0, 81, 82, 83, 84, 85, 86, 87, 88, 71, 72, 73, 74, 75, 76, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // a ninth pawn takes the first piece slot
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 b - - 0 1",
         {0, 71, 81, 82, 83, 84, 85, 86, 87, 88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const position p = setup(c.fen);
        for (int s = 0; s < 31; ++s) EXPECT_EQ(p.piece_list[s], c.list[s]) << "slot " << s;
        EXPECT_EQ(layout_problems(&p), "");
        position q = p;
        compute_hash_key(&q);
        EXPECT_EQ(q.hash_key, p.hash_key);
    }
}

// Shredder-FEN castling letters with the Chess960 rules on, and their absence
// with the rules off.
TEST(PositionFen, Chess960Castling) {
    struct Case {
        const char* fen;
        bool chess960;
        std::array<int, 6> flags;  // K, k, RR, RL, rR, rL
        std::array<int, 4> rooks;
        std::array<int, 2> kings;  // -1: unchanged
    };
    const std::array<int, 6> none = {1, 1, 1, 1, 1, 1}, all = {0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true, all, {91, 98, 21, 28}, {95, 25}},
        // KQkq name the outermost rooks: the corners of the start array
        {START_FEN, true, all, {91, 98, 21, 28}, {95, 25}},
        // ... and of a Chess960 array; a letter whose side has no rook is dropped
        {"rk4r1/8/8/8/8/8/8/RK4R1 w KQkq - 0 1", true, all, {91, 97, 21, 27}, {92, 22}},
        {"1rk1r1r1/8/8/8/8/8/8/1RK1R1R1 w KQkq - 0 1", true, all, {92, 97, 22, 27}, {93, 23}},
        {"k7/8/8/8/8/8/8/K3R3 w KQ - 0 1", true, {0, 1, 0, 1, 1, 1}, {0, 95, 0, 0}, {91, -1}},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false, none, {91, 98, 21, 28}, {-1, -1}},
        // C is king side with the king on b1, queen side with the king on d1
        {"1k6/8/8/8/8/8/8/1KR5 w C - 0 1", true, {0, 1, 0, 1, 1, 1}, {0, 93, 0, 0}, {92, -1}},
        {"1k6/8/8/8/8/8/8/2RK4 w C - 0 1", true, {0, 1, 1, 0, 1, 1}, {93, 0, 0, 0}, {94, -1}},
        {"rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", true, all, {91, 97, 21, 27}, {92, 22}},
        {"r3k3/8/8/8/8/8/8/4K3 w a - 0 1", true, {1, 0, 1, 1, 1, 0}, {0, 0, 21, 0}, {-1, 25}},
        {"2k1r3/8/8/8/8/8/8/3K4 b e - 0 1", true, {1, 0, 1, 1, 0, 1}, {0, 0, 0, 25}, {-1, 23}},
        // a letter without its rook, or with the rook on the wrong side, is dropped
        {"4k3/8/8/8/8/8/8/4K3 w H - 0 1", true, none, {0, 98, 0, 0}, {-1, -1}},
        {"4k3/8/8/8/8/8/8/KR6 w B - 0 1", true, none, {92, 0, 0, 0}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        SCOPED_TRACE(c.chess960 ? "Chess960" : "standard");
        const position p = setup_over_marks(c.fen, c.chess960 ? 1 : 0);
        EXPECT_EQ(p.chess960, c.chess960 ? 1 : 0);
        EXPECT_EQ(flags_of(p), c.flags);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p.castle_rooks[i], c.rooks[i]) << "castle_rooks[" << i << "]";
        EXPECT_EQ(p.castle_kings[0], c.kings[0] < 0 ? 11 : c.kings[0]);
        EXPECT_EQ(p.castle_kings[1], c.kings[1] < 0 ? 12 : c.kings[1]);
    }

    // the counters after Shredder letters are still read
    chess960_on guard;
    const position p = setup("rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 3 9");
    EXPECT_EQ(p.fifty, 3);
    EXPECT_EQ(p.halfmove_nr, 17);  // move 9, White to move
}

// fenwrite: the four fields and a final blank, castling letters only for the
// standard squares and an en-passant square only on rank 3 or 6.
TEST(PositionFen, Write) {
    struct Case {
        const char* fen;
        bool chess960;
        std::vector<std::array<int, 2>> moves;
        const char* written;
    };
    const Case cases[] = {
        {START_FEN, false, {}, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - "},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, {}, "4k3/8/8/8/8/8/8/4K3 w - - "},
        {"k7/8/8/8/8/8/8/7K b - - 9 9", false, {}, "k7/8/8/8/8/8/8/7K b - - "},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", false, {},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 "},
        {START_FEN, false, {{85, 65}}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 "},
        // the a-rooks went away and came back: their rights are gone
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, {{91, 92}, {21, 22}, {92, 91}, {22, 21}},
         "r3k2r/8/8/8/8/8/8/R3K2R w Kk - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", false, {}, "r3k2r/8/8/8/8/8/8/R3K2R w Kq - "},
        // Chess960 rights are not written
        {"rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", true, {}, "rk4r1/8/8/8/8/8/8/RK4R1 w - - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        chess960_on guard(c.chess960);
        position p = setup(c.fen);
        for (const auto& m : c.moves) domove(find_move(&p, m[0], m[1]), &p);
        EXPECT_EQ(fen_of(&p), c.written);
    }
    // an en-passant square off ranks 3 and 6 writes nothing
    position p = setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    p.ep_square = 55;
    EXPECT_EQ(fen_of(&p), "4k3/8/8/8/8/8/8/4K3 w -  ");
}

// Positions reached by random games survive a write and a read: board, side,
// the castling rights that can still be used, and the en-passant square.
TEST(PositionFen, WriteReadRoundTrip) {
    std::mt19937 rng(20240611);
    int positions = 0;
    for (int game = 0; game < 40; ++game) {
        position p = setup(game % 2 ? START_FEN : "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        for (int step = 0; step < 80; ++step) {
            move_entry m{};
            if (!random_move(&p, rng, &m)) break;
            domove(m, &p);
            const std::string text = fen_of(&p) + "0 1";
            SCOPED_TRACE(text);
            position q{};
            init(&q, testutil::shared_record);
            ASSERT_EQ(fenread(&q, text.c_str()), FEN_OK);
            ++positions;
            EXPECT_EQ(std::memcmp(q.board, p.board, sizeof p.board), 0);
            EXPECT_EQ(q.color, p.color);
            EXPECT_EQ(q.ep_square, p.ep_square);
            auto usable = [](const position& r) {
                return std::array<bool, 4>{r.w_no_castling == 0 && r.w_short_rook_moved == 0,
                                           r.w_no_castling == 0 && r.w_long_rook_moved == 0,
                                           r.b_no_castling == 0 && r.b_short_rook_moved == 0,
                                           r.b_no_castling == 0 && r.b_long_rook_moved == 0};
            };
            EXPECT_EQ(usable(q), usable(p));
            EXPECT_EQ(fen_of(&q), fen_of(&p));
            EXPECT_EQ(layout_problems(&q), "");
        }
    }
    EXPECT_GT(positions, 1000);
}

// Arbitrary text never reads outside the text or the record; whatever is
// accepted is a sound position.
TEST(PositionFen, ArbitraryText) {
    std::mt19937 rng(7);
    const std::string alphabet = "KQRBNPkqrbnp12345678/ wb-KQkqHAha36e0123456789 s";
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int len = static_cast<int>(rng() % 200);
        for (int k = 0; k < len; ++k) text += alphabet[rng() % alphabet.size()];
        if (i % 3 == 0) text = "4k3/8/8/8/8/8/8/4K3" + text;
        position p{};
        init(&p, testutil::shared_record);
        if (fenread(&p, text.c_str()) != FEN_OK) continue;
        ++accepted;
        SCOPED_TRACE(text);
        EXPECT_EQ(layout_problems(&p), "");
        EXPECT_TRUE(p.color == 1 || p.color == -1);
        EXPECT_TRUE(p.ep_square == 0 || (p.ep_square >= 41 && p.ep_square <= 48) ||
                    (p.ep_square >= 71 && p.ep_square <= 78));
        EXPECT_LT(fen_of(&p).size(), 84u);
    }
    EXPECT_GT(accepted, 100);
}
