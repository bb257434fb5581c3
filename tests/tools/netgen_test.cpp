// The network's training data: the 32-byte records, the openings read from
// books, the self-play games and the vorn_netgen tool as a run uses it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/netgen/record.h"
#include "tools/netgen/selfplay.h"

namespace {

using netgen::record_bytes;
using netgen::training_position;

const std::string FIXTURES = std::string(VORN_SOURCE_DIR) + "/tests/tools/netgen";

// The result is counted from the side to move, not from White: 2 is a win for whoever moves next
// in the FEN. The values go in unchecked, so the refusal tests can build positions that pack must
// turn down.
training_position make(const std::string& fen, int score, int result, const std::string& move) {
    training_position t;
    t.fen = fen;
    t.score = score;
    t.result = result;
    t.move = move;
    return t;
}

// Packs and unpacks each position and compares the four fields, the FEN as exact text. The cases
// reach both ends of the 16-bit score, the three results, partial castling rights and a half-move
// count of 100. Moves such as h8a1 from the start position show that pack stores a move without
// asking whether it is legal.
TEST(NetRecord, PositionsComeBackAsWritten) {
    const training_position cases[] = {
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 1, "e2e4"),
        // Black to move, an en-passant square, some of the rights
        make("rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b Kq c3 0 2", -32768, 0, "d5c4"),
        make("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w Qk c6 0 2", 32767, 2, "g1f3"),
        // kings alone, in the corners; the highest half-move count
        make("7k/8/8/8/8/8/8/K7 b - - 100 254", 5, 1, "h8g7"),
        make("k7/8/8/8/8/8/8/7K w - - 0 255", -1, 2, "h1g2"),
        // 32 pieces in odd places (the nibbles of the last byte used)
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 7 40", 123, 0, "h8a1"),
        make("1k6/1P6/2K5/8/8/8/8/8 w - - 3 60", -200, 1, "e1g1"),
    };
    for (const training_position& t : cases) {
        SCOPED_TRACE(t.fen);
        record_bytes r;
        ASSERT_TRUE(netgen::pack(t, &r));
        training_position back;
        ASSERT_TRUE(netgen::unpack(r, &back));
        EXPECT_EQ(back.fen, t.fen);
        EXPECT_EQ(back.score, t.score);
        EXPECT_EQ(back.result, t.result);
        EXPECT_EQ(back.move, t.move);
    }
    // move numbers beyond a byte are kept as 255
    record_bytes r;
    // The full-move number has one byte, so 300 is cut to 255 and pack still succeeds. A position
    // beyond move 255 therefore does not come back with the same FEN, while its half-move count of
    // 3 is kept.
    ASSERT_TRUE(netgen::pack(make("7k/8/8/8/8/8/8/K7 b - - 3 300", 0, 1, "h8g7"), &r));
    training_position back;
    ASSERT_TRUE(netgen::unpack(r, &back));
    EXPECT_EQ(back.fen, "7k/8/8/8/8/8/8/K7 b - - 3 255");
}

// Pins the bytes themselves, which a round trip cannot do: if pack and unpack changed together,
// the other tests would still pass while files already written became unreadable.
TEST(NetRecord, LayoutIsTheDocumentedOne) {
    // start position, Black to move after 1.e4 (en passant e3), score -25,
    // a win for the side to move, fifty 0, move 1, best move e7e5
    record_bytes r;
    ASSERT_TRUE(netgen::pack(make("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -25, 2, "e7e5"), &r));
    // One bit for each occupied square, a1 being bit 0 and h8 bit 63. The low half-word 0xefff
    // lacks bit 12, the empty e2, and the lone 1 further up is bit 28, the pawn on e4.
    const uint64_t occupancy = 0xffff00001000efffULL;
    // The lowest byte comes first, whatever the machine's own byte order: byte 1 is 0xef, the
    // second rank without e2, and byte 3 is 0x10, for e4.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(r[b], static_cast<uint8_t>(occupancy >> (8 * b))) << "byte " << b;
    // a1 rook (3), b1 knight (1), c1 bishop (2), d1 queen (4), ...
    EXPECT_EQ(r[8], 0x13);
    // Piece codes follow in the order of the occupied squares, two to a byte with the earlier
    // square in the low nibble: c1 bishop 2 and d1 queen 4 give 0x42.
    EXPECT_EQ(r[9], 0x42);
    EXPECT_EQ(r[10], 0x25);  // e1 king, f1 bishop
    EXPECT_EQ(r[11], 0x31);  // g1 knight, h1 rook
    // Code n, counted from 0, lies in byte 8 + n / 2. Eight pieces on the first rank and seven
    // pawns on the second come before e4, so e4 has code 15 and shares this byte with h2. A White
    // pawn is code 0, hence the zero byte; the occupancy bits tell it from an unused nibble.
    EXPECT_EQ(r[15], 0x00);  // the pawns of f2, g2, h2, e4
    // Black's codes are White's plus 8: pawn 0 becomes 8, knight 1 becomes 9 and rook 3 becomes
    // 11.
    EXPECT_EQ(r[16], 0x88);  // a7 and b7, Black pawns
    EXPECT_EQ(r[23], 0xb9);  // g8 knight (9), h8 rook (11): the 31st and 32nd codes
    // As a 16-bit two's complement number -25 is 0xffe7, so the low byte is e7 and the high byte
    // ff.
    EXPECT_EQ(r[24], 0xe7);  // -25, little-endian
    EXPECT_EQ(r[25], 0xff);
    // The two low bits hold the result, here 2. Bit 2 is set for Black to move, and bits 3 to 6
    // are the castling rights K, Q, k and q. Bit 7 stays clear, and unpack refuses a record that
    // has it set.
    EXPECT_EQ(r[26], 2 | 4 | 8 | 16 | 32 | 64);
    // Files count from 1, which leaves 0 for no en-passant square. The rank is not stored, as the
    // side to move gives it: rank 3 with Black to move, rank 6 with White.
    EXPECT_EQ(r[27], 5);  // the e file
    EXPECT_EQ(r[28], 0);
    EXPECT_EQ(r[29], 1);
    const int e7 = 52, e5 = 36;
    // Six bits for each square, the from square lowest: 52 + 36 * 64 = 2356, or 0x0934, so byte 30
    // is 0x34 and byte 31 is 0x09. The top four bits are spare and must be zero.
    EXPECT_EQ(r[30] | (r[31] << 8), e7 | (e5 << 6));
}

// Each case breaks one rule of the format, so a refusal points at that rule. Among the last ones,
// 32768 is one above the largest 16-bit score, 3 is no result, and e7e8q has a promotion letter
// for which the twelve bits of the move leave no room.
TEST(NetRecord, WhatTheRecordCannotHoldIsRefused) {
    const training_position cases[] = {
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 1, "e2e4"),  // four fields
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1", 0, 1, "e2e4"),  // no White king
        make("knbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 1, "e2e4"),   // two Black kings
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w - - 0 1", 0, 1, "e2e4"),  // nine squares
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w - - 0 1", 0, 1, "e2e4"),            // seven ranks
        make("rnbqkbnr/pppppppp/8/8/7P/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 1, "e2e4"),  // 33 pieces
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w - - 0 1", 0, 1, "e2e4"),   // no such piece
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w QK - 0 1", 0, 1, "e2e4"),  // rights out of order
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KA - 0 1", 0, 1, "e2e4"),  // Chess960 rights
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - e3 0 1", 0, 1, "e2e4"),  // White's own e.p. rank
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x - - 0 1", 0, 1, "e2e4"),   // no side
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 101 1", 0, 1, "e2e4"), // fifty too high
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 32768, 1, "e2e4"),
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 3, "e2e4"),
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 1, "e2e2"),
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 1, "e2e9"),
        make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 1, "e7e8q"),
    };
    for (const training_position& t : cases) {
        SCOPED_TRACE(t.fen + " " + std::to_string(t.score) + " " + std::to_string(t.result) + " " + t.move);
        // The marker 0x5a shows a write made before the refusal: packing a first rank that is full
        // would have put 0xff in byte 0. Callers can thus count on a refused pack not touching
        // that byte.
        record_bytes r{};
        r[0] = 0x5a;
        EXPECT_FALSE(netgen::pack(t, &r));
        EXPECT_EQ(r[0], 0x5a);  // left as it was
    }
}

// Starts from a good record and changes one byte at a time. The position has pieces on e1, h1 and
// e8, so byte 0 is 0x90, byte 8 is 0x35 (king 5, rook 3) and byte 9 is 0x0d, the Black king with
// an unused high nibble. The changed values are chosen against these, so a new base position needs
// new values.
TEST(NetRecord, BrokenRecordsAreRefused) {
    record_bytes good;
    ASSERT_TRUE(netgen::pack(make("4k3/8/8/8/8/8/8/4K2R w K - 0 1", 10, 1, "e1g1"), &good));
    training_position t;
    ASSERT_TRUE(netgen::unpack(good, &t));
    struct change {
        const char* what;
        int byte;
        uint8_t value;
    };
    const change changes[] = {
        {"a code that names no piece", 8, 0x76},
        {"a third king instead of the rook", 8, 0x55},
        {"a piece code beyond the last piece", 9, 0xdd},
        {"the rook's square emptied, the codes left", 0, 0x10},
        {"a result of 3", 26, 0x0b},
        {"bit 7 of the flags", 26, 0x89},
        {"an en-passant file 9", 27, 9},
        {"fifty 101", 28, 101},
        {"a move's spare bits", 31, 0x10},
        {"a move from a square to itself", 30, 0x04},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        record_bytes r = good;
        r[c.byte] = c.value;
        // Together the two bytes read 0x0104, which is 4 + 4 * 64: from and to are both square 4.
        if (c.byte == 30) r[31] = 0x01;  // from 4 (e1), to 4
        EXPECT_FALSE(netgen::unpack(r, &t));
    }
}

// A game with an illegal move does not make load_book fail; it is counted in skipped and the other
// games still give their final positions. The second half feeds single move texts to play_movetext
// and looks at its verdict alone, not at the FEN it fills in.
TEST(NetBook, PgnMovesArePlayedAndBadGamesSkipped) {
    std::vector<std::string> fens;
    long skipped = 0;
    std::string error;
    ASSERT_TRUE(netgen::load_book(FIXTURES + "/openings.pgn", &fens, &skipped, &error)) << error;
    EXPECT_EQ(skipped, 1);  // the king's illegal step
    ASSERT_EQ(fens.size(), 2u);
    EXPECT_EQ(fens[0], "r1b1k2r/ppp1bppp/2n5/q3p3/4R3/2N2N2/PPPP1PPP/R1BQ2K1 w kq - 1 9");
    // the comment's and the variation's moves are not played
    EXPECT_EQ(fens[1], "r3kb2/pppbp2Q/2nq1n2/3p4/8/2N5/PPPPNPPP/R1BQKB1R w KQ - 1 9");

    std::string fen;
    const struct {
        const char* movetext;
        bool legal;
    } texts[] = {
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4", true},
        {"1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 *", true},
        {"1. e4 e5 2. Nc3 Nc6 3. Nge2", true},
        {"1. e4 e5 2. Nc3 Nc6 3. Ne2", false},  // either knight
        {"1. e4 e5 2. Nc3 Nc6 3. N1e2", true},
        {"1. e5", false},
        {"1. e4 e5 2. Qh5 Ke7 3. Qxe5#", true},
        {"1. e4 e5 2. Bc4 Nf6 3. Qh5 Nxh5 4. Bxf7+ Kxf7 5. O-O-O", false},
        {"1. e4 zz", false},
    };
    // In the fourth text the knights on c3 and g1 can both reach e2, so plain Ne2 names no single
    // move, while Nge2 and N1e2 do. Castling long in the eighth fails because the knight on b1 and
    // the bishop on c1 never moved.
    for (const auto& c : texts) {
        SCOPED_TRACE(c.movetext);
        EXPECT_EQ(netgen::play_movetext(c.movetext, &fen), c.legal);
    }
}

// The half-move count and move number are set to 0 and 1 for each line. The en-passant square is
// kept even where no pawn can take on it, as with c6 here, when White's only advanced pawn stands
// on e4. Order matters too, since the whole list is compared.
TEST(NetBook, EpdLinesAreTheirFirstFourFields) {
    std::vector<std::string> fens;
    long skipped = 0;
    std::string error;
    ASSERT_TRUE(netgen::load_book(FIXTURES + "/openings.epd", &fens, &skipped, &error)) << error;
    EXPECT_EQ(skipped, 2);  // a line of words, a position without a White king
    const std::vector<std::string> expected = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1",
        "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 1",
        "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 1",
    };
    EXPECT_EQ(fens, expected);
    // A book that cannot be opened is an error, unlike a bad line in a readable one, which only
    // adds to skipped.
    EXPECT_FALSE(netgen::load_book(FIXTURES + "/no-such-book.epd", &fens, &skipped, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// Several refused moves are legal, so legality alone would let them through: e1e2 steps out of the
// rook's check, and e5f6 captures although its target square is empty. In the last case the king's
// move is fine, but the position claims castling rights with no rooks on the board.
TEST(NetBook, OnlyQuietLegalMovesOfPositionsNotInCheckPass) {
    std::string why;
    const struct {
        training_position t;
        bool passes;
    } cases[] = {
        {make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 1, "g1f3"), true},
        {make("4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0, 1, "e1g1"), true},                      // castling is quiet
        {make("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 1, "e2e5"), false}, // not legal
        {make("rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 0, 1, "e4d5"), false},  // capture
        {make("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0, 1, "e5f6"), false}, // en passant
        {make("8/4P3/8/8/8/k7/8/K7 w - - 0 1", 0, 1, "e7e8"), false},                          // promotion
        {make("4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 0, 1, "e1e2"), false},                         // in check
        {make("4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", 0, 1, "e1e2"), false},                          // rights not there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t.fen + " " + c.t.move);
        EXPECT_EQ(netgen::verify_position(c.t, &why), c.passes) << why;
    }
}

// The settings of a quick game: few nodes, no random plies.
netgen::play_settings quick() {
    // Without random plies the search plays from the given FEN at once. The exact ply counts
    // expected below (4 for the won game, 6 for the level one) rest on that.
    netgen::play_settings s;
    s.nodes = 1000;
    s.random_min = 0;
    s.random_max = 0;
    s.opening_limit = 1 << 30;  // a mate found by the first search is played out
    s.hash_mb = 1;
    return s;
}

// Checks first the endings set by the rules of chess, then the two adjudications. A game's
// white_result is seen from White, whereas each kept position carries the result from its own side
// to move.
TEST(NetGames, GamesEndByTheRulesAndLabelEveryPositionWithTheResult) {
    const struct {
        const char* name;
        const char* fen;
        netgen::play_settings settings;
        netgen::game_end end;
        int white_result;
    } cases[] = {
        {"mate in one", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", quick(), netgen::game_end::checkmate,
         netgen::RESULT_WIN},
        {"fifty moves", "8/8/8/4k3/8/8/3R4/4K3 w - - 98 120", quick(), netgen::game_end::fifty_moves,
         netgen::RESULT_DRAW},
        {"bare kings", "8/8/8/4k3/8/8/8/4KN2 w - - 0 1", quick(), netgen::game_end::material, netgen::RESULT_DRAW},
        {"stalemate", "k7/8/1Q6/8/8/8/8/7K b - - 0 1", quick(), netgen::game_end::stalemate, netgen::RESULT_DRAW},
    };
    // The mate is Rd8. The fifty-move case starts at a half-move count of 98, so two quiet plies
    // bring it to 100. The third case still has a knight, which cannot mate alone, and the
    // stalemate is on the board before a move is played.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        netgen::random_source rng(1);
        const netgen::game_outcome g = netgen::play_game(c.fen, c.settings, &rng);
        EXPECT_EQ(g.end, c.end) << netgen::game_end_name(g.end);
        EXPECT_EQ(g.white_result, c.white_result);
    }

    // a won game, adjudged once the score stays high; its positions carry
    // the result from their own side's view
    netgen::play_settings s = quick();
    // The score has to stay high for four plies in a row. White has a full army against a bare
    // king, so the count runs from the first ply and the game stops after exactly four.
    s.win_plies = 4;
    netgen::random_source rng(1);
    const netgen::game_outcome won = netgen::play_game("8/8/8/3k4/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", s, &rng);
    EXPECT_EQ(won.end, netgen::game_end::adjudged_win);
    EXPECT_EQ(won.white_result, netgen::RESULT_WIN);
    EXPECT_EQ(won.plies, 4);
    for (const training_position& t : won.kept) {
        // The side to move is read from the FEN's second field; the spaces around the letter keep
        // it from matching elsewhere. In this game White wins, so positions with Black to move
        // must be labelled a loss.
        const bool white = t.fen.find(" w ") != std::string::npos;
        EXPECT_EQ(t.result, white ? netgen::RESULT_WIN : netgen::RESULT_LOSS) << t.fen;
        // no mate score among the kept positions
        EXPECT_LT(t.score < 0 ? -t.score : t.score, 32000) << t.fen;
    }

    // a level game, adjudged a draw
    s = quick();
    // Starting again from quick() drops the win_plies of 4 set above. With a draw_score of 100000
    // practically any score counts as level, so the ply settings alone decide the end: two level
    // plies are reached early, but no draw is given before ply 6.
    s.draw_from_ply = 6;
    s.draw_plies = 2;
    s.draw_score = 100000;
    const netgen::game_outcome level =
        netgen::play_game("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", s, &rng);
    EXPECT_EQ(level.end, netgen::game_end::adjudged_draw);
    EXPECT_EQ(level.plies, 6);
    for (const training_position& t : level.kept) EXPECT_EQ(t.result, netgen::RESULT_DRAW);
}

// Takes positions from real games through verify_position and the record, so the filter in
// play_game must agree with both. At most 120 plies from move 1 keep the move number far below
// 255, which the exact FEN comparison needs.
TEST(NetGames, KeptPositionsAreQuietNotInCheckAndSurviveTheRecord) {
    netgen::play_settings s = quick();
    s.random_min = 2;
    s.random_max = 6;
    s.max_plies = 120;
    // One generator serves the three games. It is not seeded again between them, so the random
    // opening plies can differ although each game starts from the same FEN.
    netgen::random_source rng(netgen::worker_seed(5, 0));
    std::vector<training_position> all;
    for (int game = 0; game < 3; ++game) {
        const netgen::game_outcome g =
            netgen::play_game("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", s, &rng);
        // A ply yields at most one kept position; captures, checks and the like yield none.
        EXPECT_LE(g.kept.size(), static_cast<std::size_t>(g.plies));
        all.insert(all.end(), g.kept.begin(), g.kept.end());
    }
    // Makes sure the loop below has something to test, since it would pass on an empty list.
    ASSERT_GT(all.size(), 20u);
    for (const training_position& t : all) {
        SCOPED_TRACE(t.fen + " " + t.move);
        std::string why;
        EXPECT_TRUE(netgen::verify_position(t, &why)) << why;
        record_bytes r;
        ASSERT_TRUE(netgen::pack(t, &r));
        training_position back;
        ASSERT_TRUE(netgen::unpack(r, &back));
        EXPECT_EQ(back.fen, t.fen);
        EXPECT_EQ(back.score, t.score);
        EXPECT_EQ(back.result, t.result);
        EXPECT_EQ(back.move, t.move);
    }
}

// Runs vorn_netgen with the arguments, standard error into err_path;
// returns its exit status.
int run_tool(const std::string& args, const std::string& out_path, const std::string& err_path) {
    // The shell gets the arguments and paths unquoted, so none of them may contain spaces or
    // characters special to the shell. Both output files are overwritten on each call.
    const std::string cmd = std::string(VORN_NETGEN_BINARY) + " " + args + " > " + out_path + " 2> " + err_path;
    const int status = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code itself. The -1 for a shell that did not
    // exit normally equals none of the statuses the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, the same as an
// empty file, so callers that compare two files must first check that there is content.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder for one test, removed with its contents by the destructor, also when a failed ASSERT
// leaves the test early. If mkdtemp fails, path stays empty; tests check this first, as their file
// names would otherwise start at the root.
struct temp_dir {
    std::string path;
    temp_dir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorn_netgen_XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    ~temp_dir() {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Runs a and b share book, seed and settings and must match byte for byte; c changes the worker
// number and must differ. The file from run a then serves the check and dump commands, and a
// damaged copy of it tests the error report.
TEST(NetTool, ASeedGivesTheSameFileOnEveryRun) {
    temp_dir d;
    ASSERT_FALSE(d.path.empty());
    const std::string common = " --book " + FIXTURES + "/openings.pgn --games 3 --nodes 1500 --seed 42";
    ASSERT_EQ(run_tool("play --out " + d.path + "/a.bin" + common, d.path + "/out", d.path + "/a.log"), 0)
        << slurp(d.path + "/a.log");
    ASSERT_EQ(run_tool("play --out " + d.path + "/b.bin" + common, d.path + "/out", d.path + "/b.log"), 0);
    ASSERT_EQ(run_tool("play --out " + d.path + "/c.bin" + common + " --worker 1", d.path + "/out", d.path + "/c.log"), 0);
    const std::string a = slurp(d.path + "/a.bin"), b = slurp(d.path + "/b.bin"), c = slurp(d.path + "/c.bin");
    ASSERT_GT(a.size(), 0u);
    EXPECT_EQ(a.size() % netgen::RECORD_BYTES, 0u);
    // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message.
    EXPECT_TRUE(a == b) << "two runs of one seed differ";
    EXPECT_FALSE(a == c) << "another worker plays the same games";
    EXPECT_NE(slurp(d.path + "/a.log").find("done: 3 games"), std::string::npos) << slurp(d.path + "/a.log");

    // the file's records pass the tool's own check, and its dump is one line
    // a record
    EXPECT_EQ(run_tool("check " + d.path + "/a.bin", d.path + "/check.txt", d.path + "/check.log"), 0)
        << slurp(d.path + "/check.txt");
    const std::string records = std::to_string(a.size() / netgen::RECORD_BYTES);
    // rfind with position 0 can match only at the start, so this asks whether the report begins
    // with the expected counts.
    EXPECT_EQ(slurp(d.path + "/check.txt").rfind(records + " records: " + records + " good, 0 bad;", 0), 0u)
        << slurp(d.path + "/check.txt");
    ASSERT_EQ(run_tool("dump " + d.path + "/a.bin", d.path + "/dump.txt", d.path + "/dump.log"), 0);
    const std::string dump = slurp(d.path + "/dump.txt");
    EXPECT_EQ(std::to_string(std::count(dump.begin(), dump.end(), '\n')), records);

    // a record damaged on disk fails the check and names the record; a
    // piece of a record at the end is reported, not read
    std::string damaged = a;
    // Byte 32 + 26 = 58 is the flags byte of the second record, which the tool calls record 1 as
    // it counts from 0. The value 0x83 sets both bit 7 and the result 3. The file must hold at
    // least two records for this.
    damaged[netgen::RECORD_BYTES + 26] = static_cast<char>(0x83);
    damaged += "tail";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool opens the file.
    std::ofstream(d.path + "/damaged.bin", std::ios::binary) << damaged;
    EXPECT_EQ(run_tool("check " + d.path + "/damaged.bin", d.path + "/check2.txt", d.path + "/check2.log"), 1);
    const std::string report = slurp(d.path + "/check2.txt");
    EXPECT_NE(report.find("record 1: not a valid record"), std::string::npos) << report;
    EXPECT_NE(report.find("4 bytes at the end are no whole record"), std::string::npos) << report;
}

// The exit status tells two kinds of failure apart: 2 for a command line that is wrong in itself,
// 1 for a correct one whose files cannot be read or written. Numbers must be whole, so 5k is
// refused and not read as 5.
TEST(NetTool, WrongCommandLinesAreRefusedWithTheUsage) {
    temp_dir d;
    ASSERT_FALSE(d.path.empty());
    const std::string book = " --book " + FIXTURES + "/openings.epd";
    const struct {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"", 2, "usage: vorn_netgen play"},
        {"play --out " + d.path + "/x.bin" + book, 2, "give --games, --positions or --seconds"},
        {"play --out " + d.path + "/x.bin" + book + " --games 0", 2, "a missing or wrong value for --games"},
        {"play --out " + d.path + "/x.bin" + book + " --games 1 --nodes 5k", 2, "a missing or wrong value for --nodes"},
        {"play --out " + d.path + "/x.bin" + book + " --games 1 --random-min 5 --random-max 4", 2,
         "--random-max below --random-min"},
        {"play --out " + d.path + "/x.bin --book " + d.path + "/none.pgn --games 1", 1, "cannot read"},
        {"play --out " + d.path + "/no/such/dir/x.bin" + book + " --games 1", 1, "cannot write"},
        {"check " + d.path + "/none.bin", 1, "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run_tool(c.args, d.path + "/out", d.path + "/err"), c.status);
        EXPECT_NE(slurp(d.path + "/err").find(c.message), std::string::npos) << slurp(d.path + "/err");
    }
}

}  // namespace
