// The work the profile-guided build is trained on: searches and perft runs
// on positions of their own. None of them is a signature position or a
// position of the bench's perft section, so that the bench times code whose
// profile was not fitted to the very positions it measures (vorn_bench
// --train refuses to run if one slips in).
#pragma once

namespace training {

struct search_case {
    const char* fen;
    int depth;
    bool chess960;
};

struct perft_case {
    const char* fen;
    int depth;
    bool leaves;  // perft_leaves, as the bench counts; else perft, as the console's perft command
};

// clang-format off
inline constexpr search_case searches[] = {
    // openings
    {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 6, false},
    {"rnbqkbnr/pp2pppp/2p5/3p4/3PP3/8/PPP2PPP/RNBQKBNR w KQkq d6 0 3", 6, false},
    {"rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5", 5, false},
    // middlegames
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, false},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, false},
    {"r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/2KR3R w - - 0 12", 5, false},
    {"2kr3r/ppp2ppp/2n1b3/2b1p3/4P1n1/2NP1N2/PPP1BPPP/R1B2RK1 b - - 3 10", 5, false},
    {"r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPB2PP1/RNBQR1K1 w - - 1 13", 5, false},
    // endgames
    {"8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1", 12, false},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 8, false},
    {"4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", 8, false},
    {"8/5pk1/6p1/7p/3R4/6PP/r4PK1/8 w - - 0 40", 7, false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 6, false},
    // Chess960
    {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1", 6, true},
    {"rk2r3/pppbnppp/3p4/8/8/3P4/PPPBNPPP/RK2R3 w EAea - 0 1", 6, true},
};

inline constexpr perft_case perfts[] = {
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, true},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, true},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 6, true},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 7, true},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 5, true},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 5, false},
};
// clang-format on

}  // namespace training
