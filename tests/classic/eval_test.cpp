// Piece-square tables and the game phase, the static evaluation, the static
// exchange estimate, and the material balance kept by make and unmake.
#include "eval/eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/console_see.h"
#include "position/tables.h"
#include "test_util.h"

namespace {

using testutil::chess960_on;
using testutil::fen_of;
using testutil::flip_fen;
using testutil::random_move;
using testutil::setup;

// True when row `row` of square_value holds `table` (White rows) or its
// rank mirror (Black rows).
bool row_is(int row, const int* table) {
    for (int s = 0; s < 120; ++s)
        if (square_value[row][s] != (row > 7 ? table[s] : table[mirror(s)])) return false;
    return true;
}

// The positional part that classic_eval adds to the running material balance,
// from White's view.
int positional(const position* p) { return classic_eval(p) * p->color - p->material; }

}  // namespace

TEST(TablesTest, RowsAreBuiltFromTheWhiteTablesAndTheirMirrors) {
    position p{};
    init(&p, testutil::shared_record);
    const int* white[7] = {nullptr,    white_pawn,  white_knight,         white_bishop,
                           white_rook, white_queen, white_king_middlegame};
    for (int kind = PAWN; kind <= KING; ++kind) {
        EXPECT_TRUE(row_is(7 + kind, white[kind])) << "white kind " << kind;
        EXPECT_TRUE(row_is(7 - kind, white[kind])) << "black kind " << kind;
    }
    for (int s = 0; s < 120; ++s) {
        EXPECT_EQ(square_value[0][s], 0);
        EXPECT_EQ(square_value[7][s], 0);
        EXPECT_EQ(square_value[14][s], 0);
    }
    EXPECT_EQ(std::memcmp(square_value, square_movesort, sizeof(square_value)), 0);

    // a few entries in their places: e4 and d4 pawns differ, the king prefers g1
    EXPECT_EQ(square_value[7 + PAWN][65], 28);
    EXPECT_EQ(square_value[7 + PAWN][64], 26);
    EXPECT_EQ(square_value[7 - PAWN][35 + 20], 28);  // Black pawn on e5
    EXPECT_EQ(square_value[7 + KNIGHT][21], -7);
    EXPECT_EQ(square_value[7 + BISHOP][71], 26);
    EXPECT_EQ(square_value[7 + ROOK][31], 10);
    EXPECT_EQ(square_value[7 + QUEEN][37], -2);
    EXPECT_EQ(square_value[7 + KING][97], 16);
    EXPECT_EQ(square_value[7 - KING][27], 16);  // Black king on g8
    EXPECT_EQ(white_king_endgame[55], 15);
    EXPECT_EQ(white_pawn_endgame[35], 50);
}

TEST(TablesTest, BorderSquaresOfEveryTableAreZero) {
    const int* tables[8] = {white_pawn, white_pawn_endgame, white_knight,          white_bishop,
                            white_rook, white_queen,        white_king_middlegame, white_king_endgame};
    for (const int* t : tables) {
        for (int s = 0; s < 120; ++s) {
            if (s < 21 || s > 98 || s % 10 == 0 || s % 10 == 9) {
                EXPECT_EQ(t[s], 0) << s;
            }
        }
    }
}

TEST(TablesTest, DefaultPieceValues) {
    const int expected[15] = {0, -9999999, -900, -500, -325, -300, -100, 0, 100, 300, 325, 500, 900, 9999999, 0};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(value_piece[i], expected[i]) << i;
}

// Which colours `state` moves to the endgame rows, checked on the pawn and
// king rows of square_value.
TEST(TablesTest, StateSwitchesThinnedSidesToEndgameTables) {
    struct Case {
        const char* fen;
        bool white_switch, black_switch;
    };
    const Case cases[] = {
        {START_FEN, false, false},
        // queen and two pawns: 1100 is at most 1499
        {"rnbqkbnr/pppppppp/8/8/8/8/PP6/3QK3 w kq - 0 1", true, false},
        // everything but the queen
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", true, false},
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, true},
        // queen and six pawns is exactly 1500: no switch; five pawns: switch
        {"3qk3/pppppp2/8/8/8/8/PPPPPP2/3QK3 w - - 0 1", false, false},
        {"3qk3/ppppp3/8/8/8/8/PPPPP3/3QK3 w - - 0 1", true, true},
        // bare kings
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, true},
    };
    for (const Case& c : cases) {
        position p = setup(c.fen);
        refresh_material_and_phase(&p);
        EXPECT_TRUE(row_is(7 + KING, c.white_switch ? white_king_endgame : white_king_middlegame)) << c.fen;
        EXPECT_TRUE(row_is(7 + PAWN, c.white_switch ? white_pawn_endgame : white_pawn)) << c.fen;
        EXPECT_TRUE(row_is(7 - KING, c.black_switch ? white_king_endgame : white_king_middlegame)) << c.fen;
        EXPECT_TRUE(row_is(7 - PAWN, c.black_switch ? white_pawn_endgame : white_pawn)) << c.fen;
        // ordering keeps the middlegame rows whatever happens
        EXPECT_TRUE(std::equal(square_movesort[7 + KING], square_movesort[7 + KING] + 120, white_king_middlegame));
        EXPECT_TRUE(std::equal(square_movesort[7 + PAWN], square_movesort[7 + PAWN] + 120, white_pawn));
    }
}

// The thresholds work on the configured values: 1499 besides the king still
// switches, 1500 does not.
TEST(TablesTest, EndgameThresholdFollowsPieceValues) {
    const char* const fen = "3qk2r/7p/8/8/8/8/7P/3QK2R w - - 0 1";
    for (int pawn : {99, 100}) {
        value_piece[7 + PAWN] = pawn;
        value_piece[7 - PAWN] = -pawn;
        position p = setup(fen);
        refresh_material_and_phase(&p);
        const bool thin = pawn == 99;
        EXPECT_TRUE(row_is(7 + KING, thin ? white_king_endgame : white_king_middlegame)) << pawn;
        EXPECT_TRUE(row_is(7 - KING, thin ? white_king_endgame : white_king_middlegame)) << pawn;
    }
    set_default_values();
}

TEST(TablesTest, StateComputesMaterialBeforeSwitching) {
    // K+P against K: pawn e4 28, White king e1 -8, Black king e8 -8 (subtracted)
    position p = setup("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
    refresh_material_and_phase(&p);
    EXPECT_EQ(p.material, 100 + 28 - 8 + 8);
    // the second refresh reads the endgame rows: pawn e4 20, kings e1 and e8 2 each
    refresh_material_and_phase(&p);
    EXPECT_EQ(p.material, 100 + 20 + 2 - 2);

    position start = setup(START_FEN);
    refresh_material_and_phase(&start);
    EXPECT_EQ(start.material, 0);
}

TEST(TablesTest, OnlyInitUndoesTheEndgameSwitch) {
    position full{};
    init(&full, testutil::shared_record);
    ASSERT_EQ(fenread(&full, START_FEN), FEN_OK);
    position bare = setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    refresh_material_and_phase(&bare);
    ASSERT_TRUE(row_is(7 + KING, white_king_endgame));

    // queens on the board again do not bring the middlegame rows back
    refresh_material_and_phase(&full);
    EXPECT_TRUE(row_is(7 + KING, white_king_endgame));
    EXPECT_TRUE(row_is(7 - PAWN, white_pawn_endgame));

    init(&bare, testutil::shared_record);
    EXPECT_TRUE(row_is(7 + KING, white_king_middlegame));
    EXPECT_TRUE(row_is(7 - PAWN, white_pawn));
}

TEST(TablesTest, InitResetsFlagsAndBoard) {
    position p = setup("r3k2r/8/8/8/3Pp3/8/8/R3K2R b KQkq d3 7 30");
    init(&p, testutil::shared_record);
    for (int s = 0; s < 120; ++s) EXPECT_EQ(p.board[s], board[s]);
    EXPECT_EQ(p.w_no_castling + p.b_no_castling + p.w_short_rook_moved + p.w_long_rook_moved + p.b_short_rook_moved +
                  p.b_long_rook_moved,
              0);
    EXPECT_EQ(p.ep_square, 0);
    EXPECT_EQ(p.halfmove_nr, 0);
    EXPECT_EQ(p.fifty, 0);
    EXPECT_EQ(p.color, 1);
}

// classic_eval minus the material balance, from White's view, for positions that
// exercise each shelter and pawn-race rule and its limits.
TEST(EvalTest, PositionalTerms) {
    struct Case {
        const char* fen;
        int g;
    };
    const Case cases[] = {
        {START_FEN, 0},
        // king g1, pawns f2 g2 h2, rook f1: shelter and rook
        {"rnbqkbnr/pppppppp/8/8/8/8/5PPP/5RK1 w kq - 0 1", 110},
        {"rnbqkbnr/pppppppp/8/8/8/8/5PPP/5RK1 b kq - 0 1", 110},
        // king h1 with g2 and h3; king g1 with f2 g3 h2 and no rook
        {"rnbqkbnr/pppppppp/8/8/8/7P/6P1/7K w kq - 0 1", 80},
        {"rnbqkbnr/pppppppp/8/8/8/6P1/5P1P/6K1 w kq - 0 1", 80},
        // a broken wall: g2 alone
        {"rnbqkbnr/pppppppp/8/8/8/8/6P1/6K1 w kq - 0 1", 0},
        // queen side: b1 with a2 b2, a1 with c2 b3 a2, c1 with a rook on d1
        {"rnbqkbnr/pppppppp/8/8/8/8/PP6/1K6 w kq - 0 1", 80},
        {"rnbqkbnr/pppppppp/8/8/8/1P6/P1P5/K7 w kq - 0 1", 80},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPP5/2KR4 w kq - 0 1", 20},
        // Black's weighted material exactly 14 (queen and rook): no shelter;
        // one pawn more makes 15
        {"3qk2r/8/8/8/8/8/5PPP/5RK1 w - - 0 1", 0},
        {"3qk2r/p7/8/8/8/8/5PPP/5RK1 w - - 0 1", 110},
        // Black's mirror images
        {"5rk1/5ppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQ - 0 1", -110},
        {"2kr4/ppp5/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", -20},
        {"k7/p1p5/1p6/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", -80},
        {"k7/2p5/1p6/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", 0},
        {"6k1/6p1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", 0},
        // pawn e2 against the king on e8: caught; on a1: not, whoever moves
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0},
        {"8/8/8/8/8/8/4P3/k3K3 w - - 0 1", 900},
        {"8/8/8/8/8/8/4P3/k3K3 b - - 0 1", 900},
        // pawn e7 one step from queening: king h1 too far, king c7 two files
        // away too far, d8 with Black to move catches it
        {"8/4P3/8/8/8/8/8/4K2k w - - 0 1", 900},
        {"8/2k1P3/8/8/8/8/8/4K3 w - - 0 1", 900},
        {"3k4/4P3/8/8/8/8/8/4K3 b - - 0 1", 0},
        // e6 is caught from h8 only when Black moves first
        {"7k/8/4P3/8/8/8/8/K7 w - - 0 1", 900},
        {"7k/8/4P3/8/8/8/8/K7 b - - 0 1", 0},
        // every runner counts
        {"8/P6P/8/8/8/8/8/K3k3 w - - 0 1", 1800},
        // Black's runner: e2 one step from queening, White king h1 too far
        {"k7/8/8/8/8/8/4p3/7K b - - 0 1", -900},
        {"k7/8/8/8/8/4p3/8/7K b - - 0 1", -900},
        {"k7/8/8/8/8/4p3/8/7K w - - 0 1", 0},
        // both sides with pawns, or a knight left: no race term
        {"k7/7P/8/8/8/8/p7/7K w - - 0 1", 0},
        {"8/4P3/8/8/8/8/8/N3K2k w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        position p = setup(c.fen);
        refresh_material_and_phase(&p);
        EXPECT_EQ(positional(&p), c.g) << c.fen;
        EXPECT_EQ(classic_eval(&p), (c.g + p.material) * p.color) << c.fen;
    }
}

// The evaluation must not care which colour is which.
TEST(EvalTest, ColourFlipSymmetry) {
    const char* const fens[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbq1rk1/ppp2ppp/4pn2/3p4/1bPP4/2N2N2/PP2PPPP/R1BQKB1R w KQ - 2 6",
        "2kr3r/ppp2ppp/2n5/8/8/8/PPP2PPP/R4RK1 b - - 0 15",
        "6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 40",
        "8/4P3/8/8/8/8/1k6/4K3 w - - 0 50",
        "8/8/2k5/8/8/5K2/p7/8 b - - 0 50",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 30",
        "r1bq1rk1/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP3PPP/R1BQ1RK1 b - - 1 9",
        "rnbqkbnr/pppppppp/8/8/8/8/PP6/3QK3 w kq - 0 1",
        "1k6/ppp5/8/8/8/8/5PPP/3QR1K1 w - - 0 20",
    };
    for (const char* fen : fens) {
        const std::string flipped = flip_fen(fen);
        position p = setup(fen);
        refresh_material_and_phase(&p);
        const int direct_value = classic_eval(&p);
        position q = setup(flipped);
        refresh_material_and_phase(&q);
        EXPECT_EQ(q.material, -p.material) << fen << " / " << flipped;
        EXPECT_EQ(classic_eval(&q), direct_value) << fen << " / " << flipped;
    }
}

// The same along random games from positions where the shelter and race
// rules come into play: every position reached, set up afresh, evaluates as
// its colour-flipped twin does. One colour's rules cannot drift from the
// other's on squares the fixed cases above leave out.
TEST(EvalTest, ColourFlipSymmetryAlongRandomGames) {
    const char* const starts[] = {
        START_FEN,
        // both castled short, rooks beside the kings
        "r4rk1/ppp2ppp/2n5/8/8/2N5/PPP2PPP/R4RK1 w - - 0 12",
        // long-side shelters
        "1kr4r/ppp5/8/8/8/8/PPP5/1KR4R w - - 0 20",
        // pawns race a lone king: from their start rank, and advanced
        "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/PPPPPPPP/4K3 b - - 0 1",
        "8/8/8/2k5/8/PP6/5PP1/6K1 w - - 0 40",
    };
    std::mt19937 rng(2024);
    for (const char* fen : starts) {
        for (int game = 0; game < 30; ++game) {
            position p = setup(fen);
            for (int n = 0; n < 80; ++n) {
                const std::string here = fen_of(&p);
                position direct = setup(here);
                refresh_material_and_phase(&direct);
                position flipped = setup(flip_fen(here));
                refresh_material_and_phase(&flipped);
                ASSERT_EQ(classic_eval(&flipped), classic_eval(&direct)) << here;
                move_entry m{};
                if (!random_move(&p, rng, &m)) break;
                domove(m, &p);
            }
        }
    }
}

TEST(SeeTest, Cases) {
    struct Case {
        const char* fen;
        int s, t, expected;
    };
    const Case cases[] = {
        // a white pawn on e2 against the empty e4
        {START_FEN, 85, 65, 1},
        // empty d4, nobody attacks it, t holds a white knight
        {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", 64, 91, 0},
        // knight d4 attacked by a knight, defended by the e3 pawn
        {"7k/8/2n5/8/3N4/4P3/8/KQ6 w - - 0 1", 64, 92, 0},
        // rook d4 attacked by a pawn
        {"7k/8/8/4p3/3R4/8/8/KQ6 w - - 0 1", 64, 92, 1},
        // knight d4 attacked by a bishop, undefended: the knight's value
        {"7k/b7/8/8/3N4/8/8/KQ6 w - - 0 1", 64, 92, 3},
        // two rooks stacked on the d-file count, the rear one through the front
        {"3r3k/3r4/8/8/3N4/4P3/8/KQ6 w - - 0 1", 64, 92, 4},
        // and a queen behind a rook
        {"3q3k/3r4/8/8/3N4/4P3/8/KQ6 w - - 0 1", 64, 92, 4},
        // black pawn d5 attacked by a knight and defended by a knight, then a
        // white rook joins in from d1
        {"7k/4n3/8/3p4/5N2/8/8/K7 w - - 0 1", 54, 55, -2},
        {"7k/4n3/8/3p4/5N2/8/8/K2R4 w - - 0 1", 54, 55, 4},
        // the black queen on s is worth less than the empty t and nothing
        // white attacks it
        {"4k3/8/8/3q4/8/8/8/4K3 w - - 0 1", 54, 55, 1},
        // the white king next to s counts
        {"4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", 84, 85, 3},
    };
    for (const Case& c : cases) {
        position p = setup(c.fen);
        EXPECT_EQ(console_see(&p, c.s, c.t), c.expected) << c.fen << " s=" << c.s << " t=" << c.t;
    }
}

TEST(SeeTest, SquaresOffTheBoardAreHarmless) {
    position p = setup(START_FEN);
    for (int s : {-5, 0, 10, 20, 29, 99, 119, 120, 1000}) EXPECT_EQ(console_see(&p, s, 65), 0) << s;
    // an off-board t counts as an empty square
    EXPECT_EQ(console_see(&p, 85, 119), 1);
    EXPECT_EQ(console_see(&p, 85, -1), 1);
}

TEST(SeeTest, ValueTable) {
    const int expected[13] = {-6, -9, -5, -3, -3, -1, 0, 1, 3, 3, 5, 9, 6};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(console_see_values[i], expected[i]) << i;
}

// After any sequence of moves the balance kept by make and unmake equals a
// fresh count under the same tables, and unmaking restores it.
TEST(EvalMaterialTest, IncrementalBalanceMatchesFreshCount) {
    struct Start {
        const char* fen;
        int chess960;
    };
    const Start starts[] = {
        {START_FEN, 0},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 0},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 0},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 0},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", 0},
        {"4k3/1p1p1p1p/8/P1P1P1P1/8/8/8/4K3 b - - 0 1", 0},
        {"4k3/8/8/8/p1p1p1p1/8/1P1P1P1P/4K3 w - - 0 1", 0},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 1},
    };
    std::mt19937 rng(12345);
    static int saved[15][120];
    for (const Start& st : starts) {
        chess960_on guard(st.chess960 != 0);
        for (int game = 0; game < 20; ++game) {
            position p = setup(st.fen);
            // a fresh count on a copy; state may switch tables, so they are put back
            auto fresh = [&](const position& from) {
                position copy = from;
                std::memcpy(saved, square_value, sizeof(square_value));
                refresh_material_and_phase(&copy);
                std::memcpy(square_value, saved, sizeof(square_value));
                return copy.material;
            };
            // the first count may switch tables, as a search driver's would
            refresh_material_and_phase(&p);
            p.material = fresh(p);
            std::vector<int> before;
            for (int n = 0; n < 160; ++n) {
                move_entry m{};
                if (!random_move(&p, rng, &m)) break;
                before.push_back(p.material);
                domove(m, &p);
                ASSERT_EQ(p.material, fresh(p)) << st.fen << " game " << game << " ply " << n + 1 << " move " << m.from
                                                << "-" << m.to << " type " << m.type;
            }
            while (!before.empty()) {
                undomove(&p);
                ASSERT_EQ(p.material, before.back()) << st.fen << " game " << game;
                before.pop_back();
            }
        }
    }
}
