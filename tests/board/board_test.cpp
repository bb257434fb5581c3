// The alignment table and attack tests, make and unmake, Zobrist keys, the
// legality tests and the legal move generator, checked on fixed positions and
// along random games against a from-scratch validator of the whole record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "board/attack.h"
#include "board/captures.h"
#include "board/countmoves.h"
#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/testmove.h"
#include "position/tables.h"
#include "test_util.h"

// The byte comparisons of whole records below need a record without padding.
static_assert(std::has_unique_object_representations_v<position>);

namespace {

using testutil::chess960_on;
using testutil::fen_of;
using testutil::fields_of;
using testutil::find_move;
using testutil::flip_fen;
using testutil::move4;
using testutil::move_text;
using testutil::playing;
using testutil::setup;

// A record set up from FEN, with the material balance computed as a search
// driver does.
position setup_with_material(const std::string& fen) {
    position p = setup(fen);
    // the second call recomputes under the tables the first one may have switched
    refresh_material_and_phase(&p);
    refresh_material_and_phase(&p);
    return p;
}

// The legal moves of p in the generator's order.
std::vector<move4> moves_of(position* p) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    std::vector<move4> out;
    for (int i = 0; i < n; ++i) out.push_back(fields_of(list[i]));
    return out;
}

// What a piece contributes to `material` under the current tables.
int credit(int x, int q) {
    return x > 0 ? value_piece[x + 7] + square_value[x + 7][q] : value_piece[x + 7] - square_value[x + 7][q];
}

int material_from_scratch(const position* p) {
    int m = 0;
    for (int sq = 21; sq <= 98; ++sq) {
        const int x = p->board[sq];
        if (x != 0 && x != BORDER) m += credit(x, sq);
    }
    return m;
}

// What the validator needs to know about the set-up position.
struct walk_ctx {
    int halfmove_base;  // halfmove_nr - stack_ply, constant between set-ups
    uint64_t setup_key;
};

walk_ctx ctx_of(const position& p) { return {p.halfmove_nr - p.stack_ply, p.hash_key}; }

// Everything the record must satisfy, recomputed from scratch: board <->
// slot <-> piece list, counts, king squares, key, material, castling rights,
// en-passant square and the undo stack. Empty when all hold.
std::string position_problems(const position* p, const walk_ctx& ctx) {
    std::ostringstream out;
    out << testutil::layout_problems(p);
    const int* b = p->board;
    if (p->color != 1 && p->color != -1) out << "color " << p->color << "; ";

    // the key a move made is the one computed afresh, after every kind of
    // move: a double step that leaves an en-passant square, an en-passant
    // capture, castling (Chess960 too), promotions and rook captures on a
    // corner; set-ups with an en-passant square among the starts
    position copy = *p;
    compute_hash_key(&copy);
    if (copy.hash_key != p->hash_key) out << "key differs from the full computation; ";
    const int m = material_from_scratch(p);
    if (m != p->material) out << "material " << p->material << ", from scratch " << m << "; ";

    // an open right needs its king and rook on their start squares
    if (p->w_no_castling == 0) {
        if (p->w_king != p->castle_kings[0]) out << "White may castle but its king left " << p->castle_kings[0] << "; ";
        if (p->w_short_rook_moved == 0 && b[p->castle_rooks[1]] != 4) out << "White short right without rook; ";
        if (p->w_long_rook_moved == 0 && b[p->castle_rooks[0]] != 4) out << "White long right without rook; ";
    }
    if (p->b_no_castling == 0) {
        if (p->b_king != p->castle_kings[1]) out << "Black may castle but its king left " << p->castle_kings[1] << "; ";
        if (p->b_short_rook_moved == 0 && b[p->castle_rooks[3]] != -4) out << "Black short right without rook; ";
        if (p->b_long_rook_moved == 0 && b[p->castle_rooks[2]] != -4) out << "Black long right without rook; ";
    }
    // an en-passant square lies behind the pawn that just stepped over it
    const int ep = p->ep_square;
    if (ep != 0) {
        const int pawn_sq = ep + 10 * p->color;
        if (!playing(ep) || b[ep] != 0 || !playing(pawn_sq) || b[pawn_sq] != -p->color)
            out << "ep_square " << ep << " without the pawn that crossed it; ";
    }
    if (p->fifty < 0) out << "fifty " << p->fifty << "; ";
    if (p->stack_ply < 0 || p->stack_ply >= STACK_SIZE) out << "stack_ply " << p->stack_ply << "; ";
    if (p->halfmove_nr - p->stack_ply != ctx.halfmove_base) out << "halfmove_nr and stack_ply drifted; ";
    if (p->stack_ply > 0) {
        if (p->record[p->stack_ply].key != p->hash_key) out << "undo record key differs; ";
        if (p->record[0].key != ctx.setup_key) out << "set-up key on the stack differs; ";
    }
    return out.str();
}

// Makes and takes back every legal move of p: after each move the record is
// sound and the mover's king safe; after each undo the record is byte for
// byte what it was.
void check_every_move(position* p, const walk_ctx& ctx) {
    move_entry list[MAX_MOVES];
    const position before = *p;
    const int n = generate_legal_moves(p, list);
    ASSERT_EQ(std::memcmp(p, &before, sizeof before), 0) << "generate_legal_moves changed the record";
    const int ply_before = p->ply;
    for (int i = 0; i < n; ++i) {
        const move_entry m = list[i];
        SCOPED_TRACE(move_text(m.from, m.to, m.type) + " type " + std::to_string(m.type));
        const int mover = p->color;
        domove(m, p);
        ASSERT_EQ(position_problems(p, ctx), "");
        ASSERT_EQ(mover == WHITE ? attacked_by_black(p, p->w_king) : attacked_by_white(p, p->b_king), 0) << "king left in check";
        undomove(p);
        ASSERT_EQ(std::memcmp(p, &before, sizeof before), 0) << "do/undo changed the record";
        ASSERT_EQ(p->ply, ply_before);
    }
}

struct walk_start {
    std::string fen;
    bool chess960;
};

// Set-up positions with castling, en passant, pins, promotions and checks.
std::vector<walk_start> standard_starts() {
    return {
        {START_FEN, false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", false},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", false},
        {"4k3/8/8/2pPp3/8/8/8/4K3 w - c6 0 1", false},
        {"r3k2r/8/8/8/3pPp2/8/8/R3K1R1 b Qkq e3 0 1", false},
    };
}

// A random Chess960 start array with its Shredder castling letters.
std::string random960(std::mt19937& rng) {
    char rank[8] = {};
    auto free_squares = [&rank] {
        std::vector<int> f;
        for (int i = 0; i < 8; ++i)
            if (rank[i] == 0) f.push_back(i);
        return f;
    };
    rank[2 * (rng() % 4)] = 'B';
    rank[2 * (rng() % 4) + 1] = 'B';
    for (char piece : {'Q', 'N', 'N'}) {
        const auto f = free_squares();
        rank[f[rng() % f.size()]] = piece;
    }
    const auto f = free_squares();
    rank[f[0]] = 'R';
    rank[f[1]] = 'K';
    rank[f[2]] = 'R';
    std::string white(rank, 8), black = white;
    for (char& c : black) c = static_cast<char>(std::tolower(c));
    std::string castling;
    castling += static_cast<char>('A' + f[2]);
    castling += static_cast<char>('A' + f[0]);
    castling += static_cast<char>('a' + f[2]);
    castling += static_cast<char>('a' + f[0]);
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w " + castling + " - 0 1";
}

std::vector<walk_start> chess960_starts() {
    std::vector<walk_start> s = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
        {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", true},
        {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", true},
        {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", true},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", true},
        {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", true},
        {"r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", true},
        {"1rk3r1/8/8/8/8/8/8/1RK3R1 w GBgb - 0 1", true},
    };
    std::mt19937 rng(960);
    for (int i = 0; i < 12; ++i) s.push_back({random960(rng), true});
    return s;
}

// Picks a move, preferring castling, then captures and promotions, then
// checks, so that the games reach the rare cases often.
int pick_move(position* p, const move_entry* list, int n, std::mt19937& rng) {
    std::vector<int> castles, captures, checks;
    for (int i = 0; i < n; ++i) {
        if (list[i].type >= MV_CASTLE_WK && list[i].type <= MV_CASTLE_BQ) castles.push_back(i);
        if (list[i].captured != 0 || list[i].type >= MV_PROMO_WQ) captures.push_back(i);
    }
    const unsigned roll = rng() % 8;
    if (!castles.empty() && roll < 4) return castles[rng() % castles.size()];
    if (!captures.empty() && roll < 6) return captures[rng() % captures.size()];
    if (roll == 6) {
        for (int i = 0; i < n; ++i) {
            domove(list[i], p);
            if (mailbox_in_check(p)) checks.push_back(i);
            undomove(p);
        }
        if (!checks.empty()) return checks[rng() % checks.size()];
    }
    return static_cast<int>(rng() % n);
}

// Plays random games from the starts and calls visit(position*, ctx) on every
// position reached. Unwinding a game must restore the set-up record exactly.
void random_games(const std::vector<walk_start>& starts, int games, unsigned seed, int max_plies,
                  const std::function<void(position*, const walk_ctx&)>& visit) {
    std::mt19937 rng(seed);
    for (int g = 0; g < games; ++g) {
        const walk_start& s = starts[static_cast<size_t>(g) % starts.size()];
        SCOPED_TRACE(s.fen);
        chess960_on guard(s.chess960);
        position p = setup_with_material(s.fen);
        const position start = p;
        const walk_ctx ctx = ctx_of(p);
        std::string line;
        for (int made = 0; made <= max_plies; ++made) {
            SCOPED_TRACE("after " + line);
            visit(&p, ctx);
            if (testing::Test::HasFatalFailure()) return;
            move_entry list[MAX_MOVES];
            const int n = generate_legal_moves(&p, list);
            if (n == 0 || made == max_plies) break;
            const move_entry m = list[pick_move(&p, list, n, rng)];
            line += move_text(m.from, m.to, m.type) + " ";
            domove(m, &p);
        }
        while (p.stack_ply > 0) undomove(&p);
        ASSERT_EQ(std::memcmp(&p, &start, sizeof p), 0) << "unwinding the game did not restore the set-up";
    }
}

std::vector<walk_start> all_starts() {
    auto s = standard_starts();
    const auto c = chess960_starts();
    s.insert(s.end(), c.begin(), c.end());
    return s;
}

// A move of the position with colours exchanged.
move4 mirror_move(const move4& m) {
    auto [from, to, captured, type] = m;
    int t = type;
    if (type >= 2 && type <= 5) t = type <= 3 ? type + 2 : type - 2;
    if (type >= 7 && type <= 10) t = type + 10;
    if (type >= 17 && type <= 20) t = type - 10;
    return {mirror(from), mirror(to), -captured, t};
}

// A plain attack test written independently of the engine's: does any piece
// of colour `by` attack sq?
bool naive_attacked(const position* p, int sq, int by) {
    static const int knight[8] = {8, -8, 12, -12, 19, -19, 21, -21};
    static const int king[8] = {1, -1, 9, -9, 10, -10, 11, -11};
    static const int diag[4] = {9, -9, 11, -11};
    static const int straight[4] = {1, -1, 10, -10};
    for (int q = 21; q <= 98; ++q) {
        if (!playing(q) || p->board[q] * by <= 0) continue;
        const int kind = p->board[q] * by;
        if (kind == PAWN && (sq == q - 9 * by || sq == q - 11 * by)) return true;
        if (kind == KNIGHT && std::find(knight, knight + 8, sq - q) != knight + 8) return true;
        if (kind == KING && std::find(king, king + 8, sq - q) != king + 8) return true;
        auto ray = [&](const int* dirs) {
            for (int k = 0; k < 4; ++k) {
                for (int t = q + dirs[k]; playing(t); t += dirs[k]) {
                    if (t == sq) return true;
                    if (p->board[t] != 0) break;
                }
            }
            return false;
        };
        if ((kind == BISHOP || kind == QUEEN) && ray(diag)) return true;
        if ((kind == ROOK || kind == QUEEN) && ray(straight)) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Alignment table and attack tests

TEST(BoardAlignment, Table) {
    EXPECT_NE(aligned[21][98], 0);
    EXPECT_NE(aligned[28][91], 0);
    EXPECT_EQ(aligned[22][98], 0);
    EXPECT_EQ(aligned[21][21], 0);
    EXPECT_NE(aligned[95][91], 0);
    EXPECT_NE(aligned[25][95], 0);
    EXPECT_EQ(aligned[97][85], 0);
    for (int a = 0; a < 99; ++a) {
        for (int b = 0; b < 99; ++b) {
            bool expected = false;
            if (playing(a) && playing(b) && a != b) {
                const int fa = a % 10, ra = a / 10, fb = b % 10, rb = b / 10;
                expected = fa == fb || ra == rb || fa - fb == ra - rb || fa - fb == rb - ra;
            }
            ASSERT_EQ(aligned[a][b] != 0, expected) << a << " " << b;
            if (expected) {
                ASSERT_EQ(aligned[a][b], 11) << a << " " << b;
            }
        }
    }
    EXPECT_EQ(queen_sees_king(21, 98), 1);
    EXPECT_EQ(queen_sees_king(22, 98), 0);
    EXPECT_EQ(queen_sees_king(55, 55), 0);
}

TEST(BoardAttack, Cases) {
    struct Case {
        const char* fen;
        int square;
        int by_black;  // attacked_by_black
        int by_white;  // attacked_by_white
    };
    const Case cases[] = {
        // a rook does not attack through a piece
        {"4r1k1/8/8/8/4P3/8/8/4K3 w - - 0 1", 95, 0, 0},
        {"4r1k1/8/8/8/4P3/8/8/4K3 w - - 0 1", 65, 1, 0},
        // a Black pawn on d5 attacks c4 and e4 only
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", 63, 1, 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", 65, 1, 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", 64, 0, 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", 43, 0, 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", 45, 0, 0},
        // a White pawn on d4 attacks c5 and e5 only
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", 53, 0, 1},
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", 55, 0, 1},
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", 54, 0, 0},
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", 73, 0, 0},
        // each test looks only at the other side's pieces
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 51, 0, 1},
        {"r3k3/8/8/8/8/8/8/4K3 w - - 0 1", 51, 1, 0},
        // kings attack their neighbours
        {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", 85, 1, 1},
        {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", 94, 0, 1},
        // the tested square may hold anything
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", 95, 1, 0},
        {"4k3/8/8/8/8/5n2/8/3K4 w - - 0 1", 95, 1, 1},
        {"4k3/8/8/8/8/5n2/8/3K4 w - - 0 1", 76, 0, 0},
        {"4k3/8/8/8/8/8/8/b3K3 w - - 0 1", 28, 1, 0},
        {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", 28, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " square " + std::to_string(c.square));
        const position p = setup(c.fen);
        EXPECT_EQ(attacked_by_black(&p, c.square), c.by_black);
        EXPECT_EQ(attacked_by_white(&p, c.square), c.by_white);
    }
}

// attacked_by_black, attacked_by_white and mailbox_in_check agree with a plain attack test on every
// square of positions from random games.
TEST(BoardAttack, MatchesPlainAttackTest) {
    int squares = 0;
    random_games(all_starts(), 100, 11, 80, [&](position* p, const walk_ctx&) {
        for (int sq = 21; sq <= 98; ++sq) {
            if (!playing(sq)) continue;
            ASSERT_EQ(attacked_by_black(p, sq) != 0, naive_attacked(p, sq, BLACK)) << "square " << sq;
            ASSERT_EQ(attacked_by_white(p, sq) != 0, naive_attacked(p, sq, WHITE)) << "square " << sq;
            ++squares;
        }
        const int king = p->color == 1 ? p->w_king : p->b_king;
        ASSERT_EQ(mailbox_in_check(p) != 0, naive_attacked(p, king, -p->color));
    });
    EXPECT_GT(squares, 100000);
}

// ---------------------------------------------------------------------------
// Legality tests

// Each case is run as given for White and mirrored for Black; the board and
// the king squares are the same afterwards.
TEST(BoardLegality, SmallTests) {
    enum Kind { PIECE, PAWN_MOVE, KING_STEP, CASTLE_SHORT, CASTLE_LONG };
    struct Case {
        const char* fen;
        bool chess960;
        Kind kind;
        int from, to;
        int expected;
    };
    const Case cases[] = {
        {"4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", false, PIECE, 85, 76, 1},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", false, PIECE, 85, 45, 0},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", false, PIECE, 85, 84, 1},
        {"6k1/8/8/KPp4r/8/8/8/8 w - c6 0 1", false, PAWN_MOVE, 52, 43, 1},
        {"6k1/8/8/KPp4r/8/8/8/8 w - c6 0 1", false, PAWN_MOVE, 52, 42, 0},
        {"3k4/8/8/q2pP2K/8/8/8/8 w - d6 0 1", false, PAWN_MOVE, 55, 44, 1},
        {"4k3/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", false, PAWN_MOVE, 55, 44, 1},
        {"4k3/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", false, PAWN_MOVE, 55, 45, 0},
        {"4k3/8/b7/8/8/8/8/4K3 w - - 0 1", false, KING_STEP, 95, 96, 1},
        {"4k3/8/b7/8/8/8/8/4K3 w - - 0 1", false, KING_STEP, 95, 94, 0},
        {"8/8/8/8/8/4k3/8/4K3 w - - 0 1", false, KING_STEP, 95, 85, 1},
        {"8/8/8/8/8/4k3/8/4K3 w - - 0 1", false, KING_STEP, 95, 96, 0},
        {"4k3/8/8/8/8/8/3rr3/4K3 w - - 0 1", false, KING_STEP, 95, 85, 1},
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", false, KING_STEP, 95, 85, 0},
        // stepping away from a slider along its own line stays in check
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", false, KING_STEP, 95, 96, 1},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", true, CASTLE_SHORT, 0, 0, 1},
        {"4k3/8/8/8/8/8/8/5NKR w H - 0 1", true, CASTLE_SHORT, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K2R w H - 0 1", true, CASTLE_SHORT, 0, 0, 1},
        {"4k1r1/8/8/8/8/8/8/4K2R w H - 0 1", true, CASTLE_SHORT, 0, 0, 0},
        {"4kr2/8/8/8/8/8/8/4K2R w H - 0 1", true, CASTLE_SHORT, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/1K2N2R w H - 0 1", true, CASTLE_SHORT, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, CASTLE_SHORT, 0, 0, 1},
        {"4k1r1/8/8/8/8/8/8/5KR1 w G - 0 1", true, CASTLE_SHORT, 0, 0, 0},
        {"r3k3/8/8/8/8/8/8/1K5R w H - 0 1", true, CASTLE_SHORT, 0, 0, 1},
        // c1 is judged with the b1 rook lifted
        {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", true, CASTLE_LONG, 0, 0, 0},
        {"4k3/8/8/8/8/5b2/8/1R3K2 w B - 0 1", true, CASTLE_LONG, 0, 0, 0},
        {"4k3/8/8/8/8/6b1/8/1R3K2 w B - 0 1", true, CASTLE_LONG, 0, 0, 0},
        {"4k3/8/8/8/3b4/8/8/1R3K2 w B - 0 1", true, CASTLE_LONG, 0, 0, 1},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, CASTLE_LONG, 0, 0, 1},
        {"4k3/8/8/8/8/8/8/RK1B4 w A - 0 1", true, CASTLE_LONG, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/RNK5 w A - 0 1", true, CASTLE_LONG, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", true, CASTLE_LONG, 0, 0, 1},
        {"4k3/8/8/8/8/8/8/3RK3 w D - 0 1", true, CASTLE_LONG, 0, 0, 1},
        {"2r1k3/8/8/8/8/8/8/3RK3 w D - 0 1", true, CASTLE_LONG, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/R3K3 w A - 0 1", true, CASTLE_LONG, 0, 0, 1},
        {"1r2k3/8/8/8/8/8/8/R3K3 w A - 0 1", true, CASTLE_LONG, 0, 0, 1},
        {"3rk3/8/8/8/8/8/8/R3K3 w A - 0 1", true, CASTLE_LONG, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool black : {false, true}) {
            const std::string fen = black ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            chess960_on guard(c.chess960);
            position p = setup(fen);
            const position before = p;
            const int from = black ? mirror(c.from) : c.from, to = black ? mirror(c.to) : c.to;
            int r = -1;
            switch (c.kind) {
                case PIECE: r = black ? move_exposes_king_b(&p, from, to) : move_exposes_king_w(&p, from, to); break;
                case PAWN_MOVE: r = black ? pawn_move_exposes_king_b(&p, from, to) : pawn_move_exposes_king_w(&p, from, to); break;
                case KING_STEP: r = black ? king_step_attacked_b(&p, from, to) : king_step_attacked_w(&p, from, to); break;
                case CASTLE_SHORT: r = black ? black_may_castle_short_960(&p) : white_may_castle_short_960(&p); break;
                case CASTLE_LONG: r = black ? black_may_castle_long_960(&p) : white_may_castle_long_960(&p); break;
            }
            EXPECT_EQ(r, c.expected);
            EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << "the test left the record changed";
        }
    }
}

// ---------------------------------------------------------------------------
// Legal move generator

// Complete lists in the generator's order.
TEST(BoardGenerate, ExactLists) {
    auto king_e1 = [] {
        return std::vector<move4>{{95, 96, 0, 0}, {95, 94, 0, 0}, {95, 85, 0, 0}, {95, 86, 0, 0}, {95, 84, 0, 0}};
    };
    auto cat = [](std::vector<move4> a, const std::vector<move4>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto promos = [](int from, int to, int captured, int first) {
        std::vector<move4> v;
        for (int k = 0; k < 4; ++k) v.emplace_back(from, to, captured, first + k);
        return v;
    };
    auto line = [](int from, std::initializer_list<int> tos) {
        std::vector<move4> v;
        for (int t : tos) v.emplace_back(from, t, 0, 0);
        return v;
    };
    struct Case {
        const char* fen;
        std::vector<move4> list;
    };
    const Case cases[] = {
        {START_FEN,
         {{81, 71, 0, 0}, {81, 61, 0, 0}, {82, 72, 0, 0}, {82, 62, 0, 0}, {83, 73, 0, 0}, {83, 63, 0, 0},
          {84, 74, 0, 0}, {84, 64, 0, 0}, {85, 75, 0, 0}, {85, 65, 0, 0}, {86, 76, 0, 0}, {86, 66, 0, 0},
          {87, 77, 0, 0}, {87, 67, 0, 0}, {88, 78, 0, 0}, {88, 68, 0, 0}, {92, 73, 0, 0}, {92, 71, 0, 0},
          {97, 78, 0, 0}, {97, 76, 0, 0}}},
        // castling first, then the king, then the pieces by slot
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
         cat(cat(cat(cat({{95, 97, 0, 2}, {95, 93, 0, 3}}, king_e1()), line(91, {92, 93, 94, 81, 71, 61, 51, 41, 31, 21})),
                 line(98, {97, 96})),
             line(98, {88, 78, 68, 58, 48, 38, 28}))},
        // per direction the quiet moves nearest first, then the capture
        {"4k3/8/8/8/8/8/1p6/Q3K3 w - - 0 1",
         cat(cat(cat(king_e1(), line(91, {92, 93, 94})), {{91, 82, -1, 0}}), line(91, {81, 71, 61, 51, 41, 31, 21}))},
        // single step, double step, capture to s - 9, capture to s - 11
        {"4k3/8/8/8/8/2p1p3/3P4/4K3 w - - 0 1",
         {{95, 96, 0, 0}, {95, 94, 0, 0}, {95, 85, 0, 0}, {84, 74, 0, 0}, {84, 64, 0, 0}, {84, 75, -1, 0}, {84, 73, -1, 0}}},
        // promotions: step, capture to s - 9, capture to s - 11, each Q R B N
        {"r1r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
         cat(cat(cat(king_e1(), promos(32, 22, 0, 7)), promos(32, 23, -4, 7)), promos(32, 21, -4, 7))},
        {"4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1", cat(king_e1(), {{54, 44, 0, 0}, {54, 43, -1, 6}})},
        {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1",
         cat(cat({{25, 26, 0, 0}, {25, 24, 0, 0}, {25, 35, 0, 0}, {25, 34, 0, 0}, {25, 36, 0, 0}}, promos(82, 92, 0, 17)),
             promos(82, 91, 4, 17))},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1",
         cat(cat(cat({{25, 27, 0, 4}, {25, 23, 0, 5}, {25, 26, 0, 0}, {25, 24, 0, 0}, {25, 35, 0, 0},
                      {25, 34, 0, 0}, {25, 36, 0, 0}},
                     line(21, {22, 23, 24, 31, 41, 51, 61, 71, 81, 91})),
                 line(28, {27, 26})),
             line(28, {38, 48, 58, 68, 78, 88, 98}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        position p = setup(c.fen);
        EXPECT_EQ(moves_of(&p), c.list);
        EXPECT_EQ(count_legal_moves(&p), static_cast<int>(c.list.size()));
    }
}

// Checkmate and stalemate leave no move.
TEST(BoardGenerate, NoMoves) {
    const char* const fens[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
        "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",
        "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1",
        "k7/1R6/1K6/8/8/8/8/8 b - - 0 1",
        "8/8/8/8/8/5k2/5p2/5K2 w - - 0 1",
    };
    for (const char* fen : fens) {
        for (const bool black : {false, true}) {
            const std::string f = black ? flip_fen(fen) : fen;
            SCOPED_TRACE(f);
            position p = setup(f);
            EXPECT_EQ(moves_of(&p), std::vector<move4>{});
            EXPECT_EQ(count_legal_moves(&p), 0);
        }
    }
}

// The destinations of one piece: pinned pieces keep only their pin line, and
// only real pins restrict. Run for White and mirrored for Black.
TEST(BoardGenerate, PinnedPieces) {
    struct Case {
        const char* fen;
        int from;
        std::vector<int> to;
    };
    const Case cases[] = {
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", 85, {25, 35, 45, 55, 65, 75}},
        {"4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", 85, {}},
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", 85, {}},
        {"4r1k1/8/8/8/8/8/4P3/4K3 w - - 0 1", 85, {65, 75}},
        {"4q1k1/8/8/8/8/8/4Q3/4K3 w - - 0 1", 85, {25, 35, 45, 55, 65, 75}},
        {"6k1/8/8/b7/8/2Q5/8/4K3 w - - 0 1", 73, {51, 62, 84}},
        {"6k1/8/8/8/8/5b2/4P3/3K4 w - - 0 1", 85, {76}},
        {"6k1/8/8/8/8/5b2/4R3/3K4 w - - 0 1", 85, {}},
        {"7k/8/8/8/8/8/8/K2R3q w - - 0 1", 94, {92, 93, 95, 96, 97, 98}},
        {"4k3/8/8/8/q7/8/2P5/3K4 w - - 0 1", 83, {}},
        // two own pieces on the line: neither is pinned
        {"4r1k1/8/8/8/8/4N3/4R3/4K3 w - - 0 1", 85, {81, 82, 83, 84, 86, 87, 88}},
        // a bishop on the file pins nothing
        {"4b1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", 85, {25, 35, 45, 55, 65, 75, 81, 82, 83, 84, 86, 87, 88}},
        // an enemy piece between pinner and piece: no pin
        {"4r1k1/8/8/8/4n3/8/4R3/4K3 w - - 0 1", 85, {65, 75, 81, 82, 83, 84, 86, 87, 88}},
    };
    for (const Case& c : cases) {
        for (const bool black : {false, true}) {
            const std::string fen = black ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            position p = setup(fen);
            const int from = black ? mirror(c.from) : c.from;
            std::vector<int> got, want;
            for (const auto& m : moves_of(&p))
                if (std::get<0>(m) == from) got.push_back(std::get<1>(m));
            for (int t : c.to) want.push_back(black ? mirror(t) : t);
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
        }
    }
}

// In check only evasions remain; in double check only king moves.
TEST(BoardGenerate, CheckEvasions) {
    struct Case {
        const char* fen;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1", {"e1e2", "e1f2"}},
        {"4k3/8/8/8/8/5n2/8/3QK3 w - - 0 1", {"d1f3", "e1e2", "e1f1", "e1f2"}},
        {"4k3/8/8/8/8/3Q4/8/r3K2R w K - 0 1", {"d3d1", "d3b1", "e1d2", "e1e2", "e1f2"}},
        {"4k3/8/8/b7/8/8/8/RN2K3 w Q - 0 1", {"a1a5", "b1c3", "b1d2", "e1d1", "e1e2", "e1f1", "e1f2"}},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", {"e1d1", "e1d2", "e1e2", "e1f1", "e1f2"}},
        {"4k3/8/8/2pP4/1K6/8/8/8 w - c6 0 1", {"b4a3", "b4a4", "b4a5", "b4b3", "b4b5", "b4c3", "b4c4", "b4c5", "d5c6"}},
    };
    for (const Case& c : cases) {
        for (const bool black : {false, true}) {
            const std::string fen = black ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            position p = setup(fen);
            ASSERT_EQ(mailbox_in_check(&p), 1);
            std::vector<std::string> got, want;
            for (const auto& m : moves_of(&p)) {
                const move4 w = black ? mirror_move(m) : m;
                got.push_back(move_text(std::get<0>(w), std::get<1>(w), std::get<3>(w)));
            }
            want = c.moves;
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
        }
    }
}

// En passant only onto the square in ep_square, only from the fifth rank, and
// only when the double step left a pawn beside the capturer.
TEST(BoardGenerate, EnPassant) {
    struct Case {
        const char* fen;
        int poke_ep;  // ep_square written into the record after set-up, or 0
        std::vector<move4> ep_moves;
    };
    const Case cases[] = {
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", 0, {}},
        {"4k3/8/8/2pPp3/8/8/8/4K3 w - c6 0 1", 0, {{54, 43, -1, 6}}},
        {"4k3/8/8/2pPp3/8/8/8/4K3 w - e6 0 1", 0, {{54, 45, -1, 6}}},
        {"4k3/8/8/2pPp3/8/8/8/4K3 w - - 0 1", 0, {}},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", 0, {{52, 41, -1, 6}}},
        {"4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1", 0, {{57, 48, -1, 6}}},
        // an ep_square on White's own side is never used by White
        {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", 73, {}},
        {"6k1/8/8/KPp4r/8/8/8/8 w - c6 0 1", 0, {}},
        {"4k3/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", 0, {}},
    };
    for (const Case& c : cases) {
        for (const bool black : {false, true}) {
            const std::string fen = black ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            position p = setup(fen);
            if (c.poke_ep != 0) p.ep_square = black ? mirror(c.poke_ep) : c.poke_ep;
            std::vector<move4> got, want;
            for (const auto& m : moves_of(&p))
                if (std::get<3>(m) == MV_EP) got.push_back(m);
            for (const auto& m : c.ep_moves) want.push_back(black ? mirror_move(m) : m);
            EXPECT_EQ(got, want);
        }
    }
}

// The castling moves a position offers, in order; each case also mirrored.
TEST(BoardGenerate, Castling) {
    struct Case {
        const char* fen;
        bool chess960;
        bool force_rights;  // reopen all rights of the side to move after set-up
        std::vector<move4> castles;
    };
    const move4 ks{95, 97, 0, 2}, qs{95, 93, 0, 3};
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false, {ks, qs}},
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false, {}},
        {"5rk1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false, {qs}},
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false, {qs}},
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false, {ks}},
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false, {ks}},
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false, {ks, qs}},
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", false, false, {ks}},
        {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", false, false, {qs}},
        {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", false, false, {qs}},
        {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", false, false, {ks}},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", false, false, {}},
        // rights without a rook in the corner give nothing
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, true, {}},
        {"4k3/8/8/8/8/8/8/n3K2n w - - 0 1", false, true, {}},
        // Chess960 form: the king takes its own rook
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w HAha - 0 1", true, false, {{95, 98, 0, 2}, {95, 91, 0, 3}}},
        {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", true, false, {{92, 98, 0, 2}, {92, 91, 0, 3}}},
        {"r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", true, false, {{97, 98, 0, 2}, {97, 91, 0, 3}}},
        // the g8 rook sees g1 through the g-file
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", true, false, {{95, 92, 0, 3}}},
        {"r3k2r/8/8/8/8/8/8/1R2K1R1 w GBha - 0 1", true, false, {{95, 97, 0, 2}, {95, 92, 0, 3}}},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", false, false, {}},
        // X-FEN letters name the outermost rooks in Chess960
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, false, {{95, 98, 0, 2}, {95, 91, 0, 3}}},
    };
    for (const Case& c : cases) {
        for (const bool black : {false, true}) {
            const std::string fen = black ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            chess960_on guard(c.chess960);
            position p = setup(fen);
            if (c.force_rights) {
                if (black) p.b_no_castling = p.b_short_rook_moved = p.b_long_rook_moved = 0;
                else p.w_no_castling = p.w_short_rook_moved = p.w_long_rook_moved = 0;
            }
            std::vector<move4> got, want;
            for (const auto& m : moves_of(&p))
                if (std::get<3>(m) >= MV_CASTLE_WK && std::get<3>(m) <= MV_CASTLE_BQ) got.push_back(m);
            for (const auto& m : c.castles) want.push_back(black ? mirror_move(m) : m);
            EXPECT_EQ(got, want);
            const auto all = moves_of(&p);
            if (!want.empty()) {
                EXPECT_EQ(std::vector<move4>(all.begin(), all.begin() + static_cast<long>(want.size())), want)
                    << "castling must come first";
            }
        }
    }
}

// Rights read under the Chess960 rules, with the king or a rook away from the
// standard squares, give no standard castling once the rules are switched
// back (the castling code would otherwise move pieces from other squares).
TEST(BoardGenerate, Chess960RightsUnderStandardRules) {
    struct Case {
        const char* fen;
        int castles;  // the a-rook with the king on e1 is a standard right
    };
    const Case cases[] = {
        {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", 0},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", 0},
        {"r3k1r1/8/8/8/8/8/8/R3K1R1 w GAga - 0 1", 1},
    };
    for (const Case& c : cases) {
        for (const bool black : {false, true}) {
            const std::string text = black ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(text);
            position p;
            {
                chess960_on guard;
                p = setup(text);
            }
            // the rules switched back, as the UCI option does to the game position
            p.chess960 = 0;
            int castles = 0;
            for (const auto& m : moves_of(&p)) castles += std::get<3>(m) >= MV_CASTLE_WK && std::get<3>(m) <= MV_CASTLE_BQ;
            EXPECT_EQ(castles, c.castles);
            move_entry list[MAX_MOVES];
            EXPECT_EQ(count_legal_moves(&p), generate_legal_moves(&p, list));
        }
    }
}

// The leaf counter and the list writer agree on positions of random games,
// in check and out of it, with and without Chess960.
TEST(BoardGenerate, CountMatchesList) {
    int positions = 0, in_check = 0, chess960 = 0;
    random_games(all_starts(), 600, 5, 120, [&](position* p, const walk_ctx&) {
        move_entry list[MAX_MOVES];
        const position before = *p;
        const int n = generate_legal_moves(p, list);
        ASSERT_EQ(count_legal_moves(p), n);
        ASSERT_EQ(std::memcmp(p, &before, sizeof before), 0) << "count_legal_moves changed the record";
        std::vector<move4> v;
        for (int i = 0; i < n; ++i) v.push_back(fields_of(list[i]));
        std::sort(v.begin(), v.end());
        ASSERT_TRUE(std::adjacent_find(v.begin(), v.end()) == v.end()) << "a move is listed twice";
        ++positions;
        in_check += mailbox_in_check(p);
        chess960 += p->chess960;
    });
    EXPECT_GT(positions, 40000);
    EXPECT_GT(in_check, 2000);
    EXPECT_GT(chess960, 10000);
}

// A capture (castling takes no piece), an en-passant capture or a promotion.
bool noisy_move(const move_entry& m) {
    const bool castle = m.type >= MV_CASTLE_WK && m.type <= MV_CASTLE_BQ;
    return (m.captured != 0 && !castle) || m.type >= MV_EP;
}

// The noisy and the quiet parts of the legal moves are the full list's moves
// of each kind, in the full list's order, whether the caller knows the side
// to move is out of check or not.
TEST(BoardGenerate, NoisyAndQuietPartsKeepTheListsOrder) {
    int positions = 0, in_check = 0;
    random_games(all_starts(), 200, 17, 120, [&](position* p, const walk_ctx&) {
        move_entry list[MAX_MOVES], part[MAX_MOVES];
        const int n = generate_legal_moves(p, list);
        std::vector<move4> noisy, quiet;
        for (int i = 0; i < n; ++i) (noisy_move(list[i]) ? noisy : quiet).push_back(fields_of(list[i]));
        const bool checked = mailbox_in_check(p) != 0;
        const position before = *p;
        for (const bool maybe_in_check : {true, checked}) {
            std::vector<move4> got;
            for (int i = 0, k = generate_noisy_moves(p, part, maybe_in_check); i < k; ++i) got.push_back(fields_of(part[i]));
            ASSERT_EQ(got, noisy);
            got.clear();
            for (int i = 0, k = generate_quiet_moves(p, part, maybe_in_check); i < k; ++i) got.push_back(fields_of(part[i]));
            ASSERT_EQ(got, quiet);
        }
        ASSERT_EQ(std::memcmp(p, &before, sizeof before), 0) << "a part's generator changed the record";
        ++positions;
        in_check += checked;
    });
    EXPECT_GT(positions, 10000);
    EXPECT_GT(in_check, 500);
}

// Positions around the single-move tests' hard cases: pins on a line and a
// diagonal, en passant that exposes the king or answers a check, castling
// in check, through or onto an attacked square or past a piece, Chess960
// castling with the king or the rook already on its destination, promotions
// that capture, double check.
const std::vector<walk_start> single_move_starts = {
    {"4k3/8/8/KPp4r/8/8/8/8 w - c6 0 1", false},
    {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", false},
    {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", false},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", false},
    {"r3k2r/8/8/8/8/8/6b1/R3K2R w KQkq - 0 1", false},
    {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", false},
    {"r3k2r/8/8/8/8/8/8/Rn2K1NR w KQkq - 0 1", false},
    {"r3k2r/8/8/8/8/8/1Q6/R3K2R b KQkq - 0 1", false},
    {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", false},
    {"4k3/8/8/q7/8/2B5/8/4K3 w - - 0 1", false},
    {"4k3/8/8/b7/8/8/3R4/4K3 w - - 0 1", false},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false},
    {"4k3/8/8/8/8/8/6p1/4K2R b K - 0 1", false},
    {"4k3/8/8/8/8/5n2/8/r3K2R w K - 0 1", false},
    {"2r4k/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", true},
    {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", true},
    {"r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", true},
    {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", true},
};

// Every move named by its squares and kind is legal exactly when the legal
// generator lists it, and comes back with the list's fields; a pseudo-legal
// one that is not legal leaves the mover's king attacked once made; and the
// pseudo-legal captures, en-passant captures and queen promotions are
// exactly the capture generator's moves. With every_square, squares off the
// board and kinds that name no move are asked too.
void check_single_moves(position* p, bool every_square) {
    const position before = *p;
    move_entry list[MAX_MOVES], caps[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    const int nc = makepseudocaptures(p, caps);
    std::vector<move4> legal, captures;
    for (int i = 0; i < n; ++i) legal.push_back(fields_of(list[i]));
    for (int i = 0; i < nc; ++i) captures.push_back(fields_of(caps[i]));
    std::sort(legal.begin(), legal.end());
    std::sort(captures.begin(), captures.end());
    const int queen = p->color == WHITE ? MV_PROMO_WQ : MV_PROMO_BQ;
    std::vector<int> froms, tos;
    for (int sq = 0; sq < 128; ++sq) {
        if (every_square || (playing(sq) && p->board[sq] * p->color > 0)) froms.push_back(sq);
        if (every_square || playing(sq)) tos.push_back(sq);
    }
    std::vector<int> types = {MV_NORMAL, MV_CASTLE_WK, MV_CASTLE_WQ, MV_CASTLE_BK, MV_CASTLE_BQ, MV_EP};
    for (int t = MV_PROMO_WQ; t <= MV_PROMO_WN; ++t) types.push_back(t);
    for (int t = MV_PROMO_BQ; t <= MV_PROMO_BN; ++t) types.push_back(t);
    if (every_square) types.insert(types.end(), {1, 11, 16, 21, -1});
    std::vector<move4> legal_found, captures_found;
    for (const int from : froms)
        for (const int to : tos)
            for (const int type : types) {
                move_entry m{}, q{};
                const bool is_legal = legal_move(p, from, to, type, &m);
                const bool is_pseudo = pseudo_legal_move(p, from, to, type, &q);
                if (!is_pseudo) {
                    ASSERT_FALSE(is_legal) << from << "-" << to << " type " << type;
                    continue;
                }
                SCOPED_TRACE(move_text(from, to, type) + " type " + std::to_string(type));
                ASSERT_EQ(fields_of(q), move4(from, to, std::get<2>(fields_of(q)), type));
                ASSERT_EQ(q.score, 0);
                if (is_legal) {
                    ASSERT_EQ(fields_of(m), fields_of(q));
                    legal_found.push_back(fields_of(m));
                } else {
                    const int mover = p->color;
                    domove(q, p);
                    EXPECT_NE(mover == WHITE ? attacked_by_black(p, p->w_king) : attacked_by_white(p, p->b_king), 0)
                        << "a pseudo-legal move refused as illegal leaves the king safe";
                    undomove(p);
                }
                ASSERT_EQ(is_legal, leaves_king_safe(p, q));
                if ((type == MV_NORMAL && q.captured != 0) || type == MV_EP || type == queen)
                    captures_found.push_back(fields_of(q));
            }
    ASSERT_EQ(std::memcmp(p, &before, sizeof before), 0) << "a single-move test changed the record";
    std::sort(legal_found.begin(), legal_found.end());
    std::sort(captures_found.begin(), captures_found.end());
    EXPECT_EQ(legal_found, legal);
    EXPECT_EQ(captures_found, captures);
}

TEST(BoardGenerate, SingleMoveTestsAgreeWithTheGenerators) {
    for (const walk_start& s : single_move_starts) {
        SCOPED_TRACE(s.fen);
        chess960_on guard(s.chess960);
        position p = setup(s.fen);
        check_single_moves(&p, true);
        if (HasFatalFailure()) return;
    }
    int positions = 0, in_check = 0;
    std::vector<walk_start> starts = all_starts();
    starts.insert(starts.end(), single_move_starts.begin(), single_move_starts.end());
    random_games(starts, 60, 29, 40, [&](position* p, const walk_ctx&) {
        check_single_moves(p, false);
        ++positions;
        in_check += mailbox_in_check(p);
    });
    EXPECT_GT(positions, 1500);
    EXPECT_GT(in_check, 50);
}

// ---------------------------------------------------------------------------
// Make and unmake

// Every position of random games, standard and Chess960, is sound, and every
// move made and taken back there leaves it byte for byte as it was.
TEST(BoardMakeMove, RandomGamesStaySound) {
    int positions = 0;
    random_games(all_starts(), 400, 3, 120, [&](position* p, const walk_ctx& ctx) {
        ASSERT_EQ(position_problems(p, ctx), "");
        check_every_move(p, ctx);
        ++positions;
    });
    EXPECT_GT(positions, 30000);
}

// Random placements, odd ones included (pawns on the back ranks, nine
// queens), played on with the same checks; nothing reads outside the record.
TEST(BoardMakeMove, RandomPlacementsStaySound) {
    std::mt19937 rng(99);
    const char piece_letters[] = "PPPPNBRQpppppnbrq";
    int games = 0;
    for (int attempt = 0; attempt < 8000 && games < 400; ++attempt) {
        char squares[64];
        std::memset(squares, 0, sizeof squares);
        squares[rng() % 64] = 'K';
        int bk;
        do bk = static_cast<int>(rng() % 64);
        while (squares[bk] != 0);
        squares[bk] = 'k';
        const int extra = static_cast<int>(rng() % 24);
        for (int i = 0; i < extra; ++i) {
            const int sq = static_cast<int>(rng() % 64);
            if (squares[sq] == 0) squares[sq] = piece_letters[rng() % (sizeof piece_letters - 1)];
        }
        std::string fen;
        for (int r = 0; r < 8; ++r) {
            int run = 0;
            for (int f = 0; f < 8; ++f) {
                const char c = squares[8 * r + f];
                if (c == 0) { ++run; continue; }
                if (run) fen += static_cast<char>('0' + run);
                run = 0;
                fen += c;
            }
            if (run) fen += static_cast<char>('0' + run);
            if (r < 7) fen += '/';
        }
        fen += rng() % 2 ? " w KQkq - 0 1" : " b KQkq - 0 1";
        position p{};
        init(&p, testutil::shared_record);
        if (fenread(&p, fen.c_str()) != FEN_OK) continue;
        ++games;
        random_games({{fen, false}}, 1, static_cast<unsigned>(attempt), 40, [&](position* q, const walk_ctx& ctx) {
            ASSERT_EQ(position_problems(q, ctx), "");
            check_every_move(q, ctx);
        });
        if (HasFatalFailure()) return;
    }
    EXPECT_GE(games, 400);
}

TEST(BoardMakeMove, DoubleStep) {
    position p = setup_with_material(START_FEN);
    const position before = p;
    domove(find_move(&p, 85, 65), &p);
    EXPECT_EQ(p.ep_square, 75);
    EXPECT_EQ(p.fifty, 0);
    EXPECT_EQ(p.color, -1);
    EXPECT_EQ(p.halfmove_nr, 2);
    EXPECT_EQ(p.stack_ply, 1);
    EXPECT_EQ(p.hash_key, before.hash_key ^ hashkeys[1][0][85] ^ hashkeys[1][0][65] ^ hash_side);
    EXPECT_EQ(p.record[0].key, before.hash_key);
    EXPECT_EQ(p.record[1].key, p.hash_key);
    undomove(&p);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST(BoardMakeMove, CaptureAndItsSlot) {
    position p = setup_with_material(START_FEN);
    domove(find_move(&p, 85, 65), &p);
    domove(find_move(&p, 34, 54), &p);
    const position before = p;
    const int d5_slot = p.slot[54], e4_slot = p.slot[65];
    domove(find_move(&p, 65, 54), &p);
    EXPECT_EQ(p.piece_count[-1 + 5], 7);
    EXPECT_EQ(p.fifty, 0);
    EXPECT_EQ(p.record[3].captured_slot, d5_slot);
    EXPECT_EQ(p.record[3].captured, -1);
    EXPECT_EQ(p.piece_list[d5_slot], 0);
    EXPECT_EQ(p.slot[54], e4_slot);
    EXPECT_EQ(p.piece_list[e4_slot], 54);
    undomove(&p);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    EXPECT_EQ(p.piece_list[d5_slot], 54);
}

TEST(BoardMakeMove, EnPassant) {
    position p = setup_with_material(START_FEN);
    const int line[][2] = {{85, 65}, {31, 41}, {65, 55}, {34, 54}};
    for (const auto& m : line) domove(find_move(&p, m[0], m[1]), &p);
    ASSERT_EQ(p.ep_square, 44);
    const position before = p;
    const walk_ctx ctx{1, p.record[0].key};
    const int d5_slot = p.slot[54];
    domove(find_move(&p, 55, 44, MV_EP), &p);
    EXPECT_EQ(p.board[54], 0);
    EXPECT_EQ(p.slot[54], 0);
    EXPECT_EQ(p.board[44], 1);
    EXPECT_EQ(p.ep_square, 0);
    EXPECT_EQ(p.record[5].captured, -1);
    EXPECT_EQ(p.record[5].captured_slot, d5_slot);
    EXPECT_EQ(p.record[5].key, p.hash_key);
    EXPECT_EQ(p.piece_count[-1 + 5], 7);
    EXPECT_EQ(position_problems(&p, ctx), "");
    undomove(&p);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    EXPECT_EQ(p.slot[54], d5_slot);
}

// Castling in both forms: king and rook land on g1/f1 or c1/d1 wherever they
// started, the rook keeps its slot, the counter is not reset; mirrored too.
TEST(BoardMakeMove, Castling) {
    struct Case {
        const char* fen;
        bool chess960;
        int type, king_from, rook_from, king_to, rook_to;
    };
    const Case cases[] = {
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 5 10", false, 2, 95, 98, 97, 96},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 5 10", false, 3, 95, 91, 93, 94},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w HAha - 5 10", true, 2, 95, 98, 97, 96},
        {"4k3/8/8/8/8/8/8/5KR1 w G - 5 10", true, 2, 96, 97, 97, 96},
        {"4k3/8/8/8/8/8/8/6KR w H - 5 10", true, 2, 97, 98, 97, 96},
        {"4k3/8/8/8/8/8/8/2KR4 w D - 5 10", true, 2, 93, 94, 97, 96},
        {"4k3/8/8/8/8/8/8/1K4R1 w G - 5 10", true, 2, 92, 97, 97, 96},
        {"4k3/8/8/8/8/8/8/4KR2 w F - 5 10", true, 2, 95, 96, 97, 96},
        {"4k3/8/8/8/8/8/8/RK6 w A - 5 10", true, 3, 92, 91, 93, 94},
        {"4k3/8/8/8/8/8/8/1RK5 w B - 5 10", true, 3, 93, 92, 93, 94},
        {"4k3/8/8/8/8/8/8/3RK3 w D - 5 10", true, 3, 95, 94, 93, 94},
        {"4k3/8/8/8/8/8/8/R5K1 w A - 5 10", true, 3, 97, 91, 93, 94},
    };
    for (const Case& c : cases) {
        for (const bool black : {false, true}) {
            const std::string fen = black ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            chess960_on guard(c.chess960);
            position p = setup_with_material(fen);
            const walk_ctx ctx = ctx_of(p);
            const position before = p;
            auto m = [black](int sq) { return black ? mirror(sq) : sq; };
            const int type = black ? c.type + 2 : c.type;
            const int rook_slot = p.slot[m(c.rook_from)];
            const int to = c.chess960 ? m(c.rook_from) : m(c.king_to);
            domove(find_move(&p, m(c.king_from), to, type), &p);
            const int us = black ? -1 : 1;
            EXPECT_EQ(p.board[m(c.king_to)], 6 * us);
            EXPECT_EQ(p.board[m(c.rook_to)], 4 * us);
            EXPECT_EQ(black ? p.b_king : p.w_king, m(c.king_to));
            EXPECT_EQ(black ? p.b_no_castling : p.w_no_castling, 1);
            EXPECT_EQ(p.slot[m(c.rook_to)], rook_slot);
            EXPECT_EQ(p.fifty, 6);
            EXPECT_EQ(p.record[1].from, m(c.king_from));
            EXPECT_EQ(p.record[1].to, m(c.king_to));
            EXPECT_EQ(position_problems(&p, ctx), "");
            undomove(&p);
            EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
        }
    }
}

// A king move after both rook rights went is still taken back exactly.
TEST(BoardMakeMove, KingMoveWithoutRookRights) {
    position p = setup_with_material("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    domove(find_move(&p, 98, 88), &p);
    EXPECT_EQ(p.w_short_rook_moved, 1);
    domove(find_move(&p, 25, 24), &p);
    const position before = p;
    domove(find_move(&p, 95, 85), &p);
    EXPECT_EQ(p.w_no_castling, 1);
    undomove(&p);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST(BoardMakeMove, Promotion) {
    position p = setup_with_material("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const position before = p;
    const int s = p.slot[31];
    domove(find_move(&p, 31, 21, 10), &p);
    EXPECT_EQ(p.board[21], 2);
    EXPECT_EQ(p.board[31], 0);
    EXPECT_EQ(p.slot[21], s);
    EXPECT_EQ(p.piece_list[s], 21);
    EXPECT_EQ(p.material, before.material + credit(2, 21) - credit(1, 31));
    EXPECT_EQ(p.piece_count[1 + 5], before.piece_count[1 + 5] - 1);
    EXPECT_EQ(p.piece_count[2 + 5], before.piece_count[2 + 5] + 1);
    undomove(&p);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

// A capturing promotion takes the captured piece out of the key.
TEST(BoardMakeMove, CapturingPromotion) {
    struct Case {
        const char* fen;
        int from, to, type, captured, promoted;
    };
    const Case cases[] = {
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", 31, 22, 7, -4, 5},
        {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", 81, 92, 20, 4, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        position p = setup_with_material(c.fen);
        const position before = p;
        const walk_ctx ctx = ctx_of(p);
        const int us = p.color;
        domove(find_move(&p, c.from, c.to, c.type), &p);
        auto key = [](int code, int sq) { return code > 0 ? hashkeys[1][code - 1][sq] : hashkeys[0][-code - 1][sq]; };
        EXPECT_EQ(p.hash_key, before.hash_key ^ key(us, c.from) ^ key(c.promoted, c.to) ^ key(c.captured, c.to) ^ hash_side);
        EXPECT_EQ(p.board[c.to], c.promoted);
        EXPECT_EQ(p.piece_count[c.captured + 5], 0);
        EXPECT_EQ(position_problems(&p, ctx), "");
        undomove(&p);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    }
}

// Capturing a castling rook on its start square removes that right, and
// taking the capture back restores it.
TEST(BoardMakeMove, CapturedCastlingRook) {
    struct Case {
        const char* fen;
        int from, to;
        const char* after;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1", 87, 21, "B3k2r/8/8/8/8/8/8/R3K2R b KQk - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 98, 28, "r3k2R/8/8/8/8/8/8/R3K3 b Qq - "},
        {"r3k2r/1b6/8/8/8/8/8/R3K2R b KQkq - 0 1", 32, 98, "r3k2r/8/8/8/8/8/8/R3K2b w Qkq - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        position p = setup_with_material(c.fen);
        const position before = p;
        domove(find_move(&p, c.from, c.to), &p);
        EXPECT_EQ(fen_of(&p), c.after);
        EXPECT_EQ(position_problems(&p, ctx_of(before)), "");
        undomove(&p);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    }
}

// Move counters: fifty, halfmove_nr, stack_ply and ply.
TEST(BoardMakeMove, Counters) {
    position p = setup_with_material(START_FEN);
    domove(find_move(&p, 97, 76), &p);
    EXPECT_EQ(p.fifty, 1);
    domove(find_move(&p, 27, 46), &p);
    EXPECT_EQ(p.fifty, 2);
    EXPECT_EQ(p.halfmove_nr, 3);
    EXPECT_EQ(p.stack_ply, 2);
    EXPECT_EQ(p.ply, 2);
    undomove(&p);
    EXPECT_EQ(p.halfmove_nr, 2);
    EXPECT_EQ(p.ply, 1);
    undomove(&p);
    EXPECT_EQ(p.ply, 0);
    EXPECT_EQ(p.hash_key, p.record[0].key);
}

// ---------------------------------------------------------------------------
// Zobrist keys

// The tables come from the default seed, the first draw into hashkeys[0][0][0]
// and the last into hash_side.
TEST(BoardHash, TablesFromDefaultSeed) {
    static uint64_t saved[2][6][120];
    std::memcpy(saved, hashkeys, sizeof saved);
    const uint64_t saved_side = hash_side;
    std::srand(1);
    init_hash();
    EXPECT_EQ(std::memcmp(saved, hashkeys, sizeof saved), 0);
    EXPECT_EQ(saved_side, hash_side);
    std::srand(1);
    EXPECT_EQ(random_u64(), hashkeys[0][0][0]);
    for (int i = 1; i < 2 * 6 * 120 + 120; ++i) random_u64();
    EXPECT_EQ(random_u64(), hash_side);
}

// Keys reached by moves equal the key of the same position read from FEN.
TEST(BoardHash, MovesReachTheFenKey) {
    struct Case {
        const char* fen;
        std::vector<std::array<int, 3>> moves;
        const char* final_fen;
    };
    const Case cases[] = {
        {START_FEN, {{85, 65, 0}, {35, 55, 0}, {97, 76, 0}, {22, 43, 0}},
         "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"},
        {START_FEN, {{97, 76, 0}, {27, 46, 0}, {76, 97, 0}, {46, 27, 0}}, START_FEN},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {{95, 97, 2}, {25, 23, 5}},
         "2kr3r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 w - - 2 2"},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", {{87, 96, 17}, {85, 96, 0}},
         "n1n5/PPPk4/8/8/8/8/5p1p/5K1N b - - 0 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        position p = setup(c.fen);
        for (const auto& m : c.moves) domove(find_move(&p, m[0], m[1], m[2] ? m[2] : -1), &p);
        const position q = setup(c.final_fen);
        EXPECT_EQ(p.hash_key, q.hash_key);
        EXPECT_EQ(std::memcmp(p.board, q.board, sizeof p.board), 0);
    }
}

// The en-passant square does not enter the key: a set-up with one has the
// key of the same position without it, and a double step, which leaves one,
// changes the key by its pieces and the side alone. So the key a game
// reaches is the key computed afresh wherever the game began, and the search,
// which computes its root's key afresh, compares the keys of the game
// before it with keys of the same making.
TEST(BoardHash, EnPassantSquareIsNotInTheKey) {
    const position with_ep = setup("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    const position without = setup("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    const position black = setup("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2");
    ASSERT_EQ(with_ep.ep_square, 45);
    EXPECT_EQ(with_ep.hash_key, without.hash_key);
    EXPECT_EQ(without.hash_key ^ black.hash_key, hash_side);

    position p = with_ep;
    domove(find_move(&p, 97, 76), &p);
    EXPECT_EQ(p.hash_key, with_ep.hash_key ^ hashkeys[1][1][97] ^ hashkeys[1][1][76] ^ hash_side);
    // the double step d7d5 leaves d6 as the en-passant square
    domove(find_move(&p, 34, 54), &p);
    ASSERT_EQ(p.ep_square, 44);
    position q = p;
    compute_hash_key(&q);
    EXPECT_EQ(p.hash_key, q.hash_key);
    EXPECT_EQ(p.hash_key, setup("rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq d6 0 3").hash_key);
    // the knight's way back reaches the set-up key again
    domove(find_move(&p, 76, 97), &p);
    domove(find_move(&p, 27, 46), &p);
    domove(find_move(&p, 97, 76), &p);
    domove(find_move(&p, 46, 27), &p);
    EXPECT_EQ(p.hash_key, setup("rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 4 5").hash_key);
}
