// The modern evaluation: the same score for a position and its colour-flipped
// mirror on positions from real games and from random play, the trace the
// tuner reads giving the same score, the pawn table answering as a fresh
// computation, and the chess knowledge of a few terms.
#include "eval/modern_eval.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "test_util.h"

namespace {

using testutil::flip_fen;
using testutil::random_move;
using testutil::setup;

// The positions of the tuner's committed sample (from Vorn's own games).
std::vector<std::string> sample_fens() {
    std::ifstream in(std::string(VORN_SOURCE_DIR) + "/tools/tune/sample.txt");
    std::vector<std::string> fens;
    std::string line;
    while (std::getline(in, line)) {
        const auto semi = line.rfind(';');
        if (semi != std::string::npos) fens.push_back(line.substr(0, semi));
    }
    return fens;
}

// The sample, and the positions of short random games from some of them:
// odd material, promotions, bare kings, checks.
std::vector<std::string> test_fens() {
    std::vector<std::string> fens = sample_fens();
    std::mt19937 rng(2112);
    const std::size_t starts = fens.size() < 400 ? fens.size() : 400;
    for (std::size_t i = 0; i < starts; ++i) {
        position p = setup(fens[i * (fens.size() / starts)]);
        for (int ply = 0; ply < 40; ++ply) {
            move_entry m;
            if (!random_move(&p, rng, &m)) break;
            domove(m, &p);
            if (ply % 3 == 2) fens.push_back(testutil::fen_of(&p));
        }
    }
    return fens;
}

const std::vector<std::string>& fens() {
    static const std::vector<std::string> all = test_fens();
    return all;
}

TEST(ModernEval, TheSampleAndTheRandomGamesGiveThousandsOfPositions) {
    EXPECT_GE(sample_fens().size(), 2000u);
    EXPECT_GE(fens().size(), 6000u);
}

TEST(ModernEval, MirroredPositionScoresTheSameForTheSideToMove) {
    int failures = 0;
    for (const std::string& fen : fens()) {
        const position p = setup(fen);
        const position q = setup(flip_fen(fen));
        const int a = meval::modern_eval(&p), b = meval::modern_eval(&q);
        if (a != b && ++failures <= 10) ADD_FAILURE() << fen << ": " << a << " but mirrored " << b;
    }
    EXPECT_EQ(failures, 0);
}

TEST(ModernEval, TraceGivesTheScoreOfTheEvaluation) {
    meval::eval_trace trace;
    for (const meval::weight_table* w : {&meval::hand_weights, &meval::tuned_weights}) {
        meval::eval_context ctx;
        ctx.weights = w;
        for (const std::string& fen : fens()) {
            const position p = setup(fen);
            const int traced = meval::modern_eval_trace(&p, w, &trace);
            ASSERT_EQ(traced, meval::modern_eval(&p, &ctx)) << fen;
            ASSERT_EQ(meval::trace_score(trace, *w) * p.color, traced) << fen;
        }
    }
}

TEST(ModernEval, PawnTableAnswersAsAFreshComputation) {
    meval::eval_context shared;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& fen : fens()) {
            const position p = setup(fen);
            meval::eval_context fresh;
            ASSERT_EQ(meval::modern_eval(&p, &shared), meval::modern_eval(&p, &fresh)) << fen;
        }
    }
    // the second round finds most structures again
    EXPECT_GT(shared.pawn_hits, shared.pawn_probes / 3);
    shared.pawns.clear();
    const position p = setup(fens()[0]);
    meval::eval_context fresh;
    EXPECT_EQ(meval::modern_eval(&p, &shared), meval::modern_eval(&p, &fresh));
}

int eval_of(const std::string& fen) {
    const position p = setup(fen);
    return meval::modern_eval(&p);
}

TEST(ModernEval, PassedPawnIsWorthMoreTheFurtherItIs) {
    const int seventh = eval_of("4k2r/1P6/8/8/8/8/8/R3K3 w - - 0 1");
    const int fifth = eval_of("4k2r/8/8/1P6/8/8/8/R3K3 w - - 0 1");
    const int third = eval_of("4k2r/8/8/8/8/1P6/8/R3K3 w - - 0 1");
    EXPECT_GT(seventh, fifth);
    EXPECT_GT(fifth, third);
    EXPECT_GT(seventh, third + 50);
}

// With the hand-set weights, whose race bonus is set to nearly a queen: the
// tuner fits it to win chances, which a sigmoid caps, and so makes it smaller.
int hand_eval_of(const std::string& fen) {
    const position p = setup(fen);
    meval::eval_context ctx;
    ctx.weights = &meval::hand_weights;
    return meval::modern_eval(&p, &ctx);
}

TEST(ModernEval, UnstoppablePawnAgainstABareKingIsNearlyAQueen) {
    // the king on a8 cannot reach h8 in time; on f6 it can
    const int runs = hand_eval_of("k7/8/8/8/7P/8/8/K7 w - - 0 1");
    const int caught = hand_eval_of("8/8/5k2/8/7P/8/8/K7 w - - 0 1");
    EXPECT_GT(runs, 400);
    EXPECT_GT(runs, caught + 300);
}

struct drawish_case {
    const char* fen;
    int limit;  // the score stays within this much of a draw
};

TEST(ModernEval, DrawishMaterialScalesTowardADraw) {
    const drawish_case cases[] = {
        {"4k3/8/8/3r4/8/8/3R4/4K3 w - - 0 1", 25},   // rook against rook
        {"4k3/8/8/3r4/8/8/6R1/4K3 b - - 0 1", 25},
        {"4k3/8/8/8/8/8/3B4/4K3 w - - 0 1", 25},     // a bare bishop
        {"4k3/8/8/8/8/8/3N4/4K3 b - - 0 1", 25},     // a bare knight
        {"4k3/8/8/8/8/8/2NN4/4K3 w - - 0 1", 150},   // two knights: the middlegame share of 2/24 is not scaled
        {"4k3/8/8/3b4/8/8/3R4/4K3 w - - 0 1", 120},  // rook against bishop
    };
    for (const drawish_case& c : cases) EXPECT_LE(std::abs(eval_of(c.fen)), c.limit) << c.fen;
    // while a rook against a bare king wins
    EXPECT_GT(eval_of("4k3/8/8/8/8/8/3R4/4K3 w - - 0 1"), 300);
}

TEST(ModernEval, OppositeBishopsScaleDownTwoPawnsUp) {
    const int opposite = eval_of("4k3/8/4b3/8/2PP4/8/3B4/4K3 w - - 0 1");
    const int same = eval_of("4k3/8/3b4/8/2PP4/8/3B4/4K3 w - - 0 1");
    EXPECT_GT(same, 0);
    EXPECT_LT(opposite, same);
}

TEST(ModernEval, BareKingInTheCornerIsBetterForTheStrongerSideThanInTheCentre) {
    const int corner = eval_of("7k/8/8/8/8/2K5/8/R7 w - - 0 1");
    const int centre = eval_of("8/8/8/4k3/8/2K5/8/R7 w - - 0 1");
    EXPECT_GT(corner, centre + 30);
    // the same from the other side: the bare king's side wants the centre
    const int black_corner = eval_of(flip_fen("7k/8/8/8/8/2K5/8/R7 w - - 0 1"));
    const int black_centre = eval_of(flip_fen("8/8/8/4k3/8/2K5/8/R7 w - - 0 1"));
    EXPECT_EQ(black_corner, corner);
    EXPECT_EQ(black_centre, centre);
}

TEST(ModernEval, StartPositionIsNearlyEvenAndAPieceUpIsClearlyBetter) {
    const int start = eval_of(START_FEN);
    EXPECT_LE(std::abs(start), 40);
    EXPECT_GT(eval_of("rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 200);
    EXPECT_LT(eval_of("rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), -200);
}

TEST(ModernEval, KingSafetySeesAnOpenKingAndAnAttack) {
    // the same material: the White king's shelter torn open
    const int sheltered = eval_of("r4rk1/ppp2ppp/8/8/8/8/PPP2PPP/R4RK1 w - - 0 1");
    const int open = eval_of("r4rk1/ppp2ppp/8/8/8/8/PPPPP3/R4RK1 w - - 0 1");
    EXPECT_GT(sheltered, open);
}

struct term_case {
    const char* fen;
    int index;
    int count;  // White's count minus Black's
};

TEST(ModernEval, TermsCountWhereTheyShould) {
    const term_case cases[] = {
        {"4k3/8/8/3n4/4P3/8/8/4K3 b - - 0 1", meval::THREAT_BY_PAWN, 1},       // knight attacked by a pawn
        {"4k3/8/8/n7/4P3/8/8/4K3 b - - 0 1", meval::THREAT_BY_PAWN, 0},
        {"4k3/8/3q4/8/4N3/8/8/4K3 w - - 0 1", meval::THREAT_BY_MINOR + 1, 1},  // queen attacked by a knight
        {"4k3/8/8/8/r7/8/8/RK6 w - - 0 1", meval::HANGING, 1},                 // a4 attacked and alone, a1 defended
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", meval::ROOK_OPEN, 1},
        {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", meval::ROOK_HALF_OPEN, 1},
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", meval::ROOK_OPEN, 0},
        {"8/R7/6k1/8/8/8/8/4K3 w - - 0 1", meval::ROOK_SEVENTH, 0},
        {"8/R4p2/6k1/8/8/8/8/4K3 w - - 0 1", meval::ROOK_SEVENTH, 1},            // a pawn to take there
        {"6k1/R7/8/8/8/8/8/4K3 w - - 0 1", meval::ROOK_SEVENTH, 1},             // the king held on its back rank
        {"4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", meval::KNIGHT_OUTPOST, 1},
        {"4k3/2p5/8/3N4/2P5/8/8/4K3 w - - 0 1", meval::KNIGHT_OUTPOST, 0},    // c7 pawn can drive it away
        {"4k3/8/8/8/8/8/1B6/1B2K3 w - - 0 1", meval::BISHOP_PAIR, 1},
        {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", meval::DOUBLED, 1},
        {"4k3/8/8/8/8/8/P1P5/4K3 w - - 0 1", meval::ISOLATED, 2},
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", meval::CONNECTED + 1, 2},          // a phalanx on the second rank
        {"4k3/8/8/8/8/1P6/P7/4K3 w - - 0 1", meval::CONNECTED + 2, 1},         // b3 defended by a2
        {"4k3/8/8/8/1p6/8/P1P5/4K3 w - - 0 1", meval::BACKWARD, 0},
        {"4k3/8/8/1p6/8/8/P7/4K3 w - - 0 1", meval::PASSED + 1, 0},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", meval::PASSED + 1, 1},
        {"4k3/8/8/8/8/8/p7/4K3 w - - 0 1", meval::PASSED + 6, -1},             // Black's pawn on its seventh
        {"k7/8/8/8/7P/8/8/K7 w - - 0 1", meval::UNSTOPPABLE, 1},                // the king cannot catch the pawn
        {"k7/8/8/8/7P/8/8/K7 b - - 0 1", meval::UNSTOPPABLE, 1},                // not even moving first
        {"2k5/8/8/8/7P/8/8/K7 w - - 0 1", meval::UNSTOPPABLE, 1},               // c8 is outside the pawn's square
        {"2k5/8/8/8/7P/8/8/K7 b - - 0 1", meval::UNSTOPPABLE, 0},               // but steps into it moving first
        {"8/8/5k2/8/7P/8/8/K7 w - - 0 1", meval::UNSTOPPABLE, 0},
        {"k7/8/8/8/7P/8/8/K6n w - - 0 1", meval::UNSTOPPABLE, 0},               // a knight can stop it
        {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", meval::SHIELD_NEAR, 0},        // both sheltered alike
        {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", meval::SHIELD_NEAR, 3},
        {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", meval::SHIELD_MISSING, -3},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", meval::MOPUP_EDGE, 3},               // the e8 king three ranks from the centre
        {"8/8/8/3k4/8/8/8/R3K3 w - - 0 1", meval::MOPUP_EDGE, 0},
        {"8/8/8/3k4/8/8/8/R3K3 w - - 0 1", meval::MOPUP_CLOSE, 3},              // the kings four steps apart
    };
    meval::eval_trace trace;
    for (const term_case& c : cases) {
        const position p = setup(c.fen);
        meval::modern_eval_trace(&p, &meval::tuned_weights, &trace);
        EXPECT_EQ(trace.coef[c.index], c.count) << c.fen << " " << meval::group_name(c.index) << " "
                                                << meval::group_offset(c.index);
    }
}

}  // namespace
