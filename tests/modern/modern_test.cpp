// The modern search (Search = Modern): its null move as a move of the record,
// the rules' draws, the exchange test, mates, legal answers, the option
// through the built program, and its signature.
#include "search/modern/search.h"
#include "search/engine.h"
#include "search/classic/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/checks.h"
#include "search/modern/draws.h"
#include "search/multipv.h"
#include "search/modern/exchange.h"
#include "search/modern/null_move.h"
#include "search/signature.h"
#include "search/state.h"
#include "search_util.h"
#include "test_util.h"
#include "uci_util.h"

namespace {

using searchutil::go_output;
using searchutil::legal_texts;
using searchutil::run_go;
using searchutil::score_of;
using testutil::setup;

// The modern search for the life of a test, Classic again afterwards.
struct modern_on {
    modern_on() {
        searchutil::test_settings.search = search_kind::modern;
        modern_engine().forget(searchutil::ctx);
        search_new_game(searchutil::ctx);
    }
    ~modern_on() { searchutil::test_settings.search = search_kind::classic; }
};

// Plays moves given as coordinate text ("e2e4", "-" for a null move).
void play(position* p, const std::vector<std::string>& moves) {
    for (const std::string& m : moves) {
        if (m == "-") do_null_move(p);
        else domove(searchutil::move_by_text(p, m), p);
    }
}

// ------------------------------------------------------------ the null move

TEST(ModernNullMove, TurnsTheKeyAndIsTakenBackExactly) {
    struct null_case {
        const char* fen;
        std::vector<std::string> moves;  // played before the null move
    };
    // an en-passant square from the set-up, and one a double step just left
    const null_case cases[] = {
        {START_FEN, {}},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", {}},
        {START_FEN, {"e2e4"}},
        {START_FEN, {"g1f3", "d7d5"}},
        {"8/8/4k3/3p4/3P4/4K3/8/8 b - - 7 40", {}},
    };
    for (const null_case& c : cases) {
        SCOPED_TRACE(c.fen);
        position p = setup(c.fen);
        play(&p, c.moves);
        const position before = p;
        do_null_move(&p);
        EXPECT_EQ(p.color, -before.color);
        EXPECT_EQ(p.stack_ply, before.stack_ply + 1);
        EXPECT_EQ(p.ep_square, 0);
        // the key is the key of the same pieces with the other side to move
        // and no en-passant square
        position recomputed = p;
        compute_hash_key(&recomputed);
        EXPECT_EQ(p.hash_key, recomputed.hash_key);
        EXPECT_NE(p.hash_key, before.hash_key);
        EXPECT_EQ(p.record[p.stack_ply].key, p.hash_key);
        undo_null_move(&p);
        EXPECT_EQ(p.hash_key, before.hash_key);
        EXPECT_EQ(p.color, before.color);
        EXPECT_EQ(p.stack_ply, before.stack_ply);
        EXPECT_EQ(p.ep_square, before.ep_square);
        EXPECT_EQ(p.fifty, before.fifty);
        EXPECT_EQ(testutil::fen_of(&p), testutil::fen_of(&before));
    }
}

TEST(ModernNullMove, MovesAfterItAreTakenBackToTheSameRecord) {
    position p = setup(START_FEN);
    const uint64_t start_key = p.hash_key;
    play(&p, {"e2e4", "-", "d2d4", "e7e5"});
    undomove(&p);
    undomove(&p);
    undo_null_move(&p);
    undomove(&p);
    EXPECT_EQ(p.hash_key, start_key);
    EXPECT_EQ(p.stack_ply, 0);
    const position fresh = setup(START_FEN);
    EXPECT_EQ(testutil::fen_of(&p), testutil::fen_of(&fresh));
}

// ------------------------------------------------------------ draws

struct draw_case {
    const char* name;
    const char* fen;
    std::vector<std::string> moves;
    bool draw;
};

TEST(ModernDraws, RepetitionFiftyMovesAndWhatBreaksThem) {
    const std::vector<draw_case> cases = {
        {"knights_out_and_back", START_FEN, {"g1f3", "g8f6", "f3g1", "f6g8"}, true},
        {"one_knight_back_only", START_FEN, {"g1f3", "g8f6", "f3g1"}, false},
        // the same pieces with the same side to move, but across null moves:
        // the position is not the one before the null move
        {"across_null_moves", START_FEN, {"g1f3", "-", "f3g1", "-"}, false},
        // Black's king steps away and back: its castling right is gone
        {"castling_right_lost", "r3k3/8/8/8/3Q4/8/8/6K1 w q - 0 1", {"d4d5", "e8f8", "d5d4", "f8e8"}, false},
        {"no_right_to_lose", "r3k3/8/8/8/3Q4/8/8/6K1 w - - 0 1", {"d4d5", "e8f8", "d5d4", "f8e8"}, true},
        {"fifty_moves_reached", "8/8/8/4k3/8/8/3R4/4K3 w - - 99 120", {"d2d3"}, true},
        {"one_short_of_fifty", "8/8/8/4k3/8/8/3R4/4K3 w - - 98 120", {"d2d3"}, false},
        // the hundredth half-move mates: the mate ends the game first
        {"mated_on_the_hundredth", "7k/8/5KQ1/8/8/8/8/8 w - - 99 80", {"g6g7"}, false},
        // a check on the hundredth half-move that the king escapes: drawn
        {"checked_on_the_hundredth", "7k/8/5KQ1/8/8/8/8/8 w - - 99 80", {"g6h6"}, true},
        // a pawn move in between: no earlier position can come back
        {"pawn_move_between", START_FEN, {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4"}, false},
    };
    for (const draw_case& c : cases) {
        SCOPED_TRACE(c.name);
        position p = setup(c.fen);
        play(&p, c.moves);
        EXPECT_EQ(rules_draw(&p, in_check_now(&p)), c.draw);
    }
}

// The Classic search's draw rule sees the first two as draws; the Modern search must not.
TEST(ModernDraws, ClassicRuleDiffersWhereTheRulesDo) {
    position p = setup("r3k3/8/8/8/3Q4/8/8/6K1 w q - 0 1");
    play(&p, {"d4d5", "e8f8", "d5d4", "f8e8"});
    // as the search sees it one ply below the root
    p.ply = 1;
    EXPECT_EQ(check_draw(&p), 1);
    p.ply = 0;
    EXPECT_FALSE(rules_draw(&p, in_check_now(&p)));
}

TEST(ModernDraws, KingBackToItsSquareIsNoDrawInTheSearch) {
    modern_on modern;
    // after d4d5 e8f8 d5d4 the king's way back does not repeat the start:
    // a queen up, White stands far better there
    position p = setup("r3k3/8/8/8/3Q4/8/8/6K1 w q - 0 1");
    play(&p, {"d4d5", "e8f8", "d5d4"});
    const go_output out = run_go(&p, "go depth 4 searchmoves f8e8");
    ASSERT_FALSE(out.info.empty());
    EXPECT_EQ(out.bestmove, "f8e8");
    const std::string score = score_of(out.info.back());
    ASSERT_EQ(score.rfind("cp ", 0), 0u) << score;
    EXPECT_LT(std::stoi(score.substr(3)), -400) << out.info.back();
}

TEST(ModernDraws, StalemateScoresZeroAndNoMoveAnswersNone) {
    modern_on modern;
    // White to move has no move and is not in check
    position p = setup("8/8/8/8/8/5k2/5p2/5K2 w - - 0 1");
    EXPECT_EQ(run_go(&p, "go depth 5").bestmove, "(none)");
    // a queen up, but the only king move that keeps it stalemates: the
    // search takes the queen back into play instead of the draw
    position q = setup("k7/2Q5/1K6/8/8/8/8/8 w - - 0 1");
    const go_output out = run_go(&q, "go depth 4");
    ASSERT_FALSE(out.info.empty());
    EXPECT_EQ(score_of(out.info.back()).rfind("mate ", 0), 0u) << out.info.back();
}

// ------------------------------------------------------------ exchanges

struct exchange_case {
    const char* fen;
    const char* move;
    int threshold;
    bool holds;
};

TEST(ModernExchange, WinsAtLeastWhatItShould) {
    const std::vector<exchange_case> cases = {
        // a free pawn
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100, true},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 101, false},
        // a pawn defended by a pawn, taken by the queen: the queen is lost
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, false},
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -800, true},
        // a knight defended by a pawn, taken by a pawn: knight for pawn
        {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 200, true},
        {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 201, false},
        // rook takes a pawn twice defended, once backed by the queen behind it
        {"3rk3/3r4/8/3p4/8/8/3R4/3QK3 w - - 0 1", "d2d5", 0, false},
        // a quiet move to a square the enemy pawn covers
        {"4k3/8/2p5/8/8/8/8/3QK3 w - - 0 1", "d1d5", -100, false},
        {"4k3/8/2p5/8/8/8/8/3QK3 w - - 0 1", "d1d4", 0, true},
        // promotion on a free square
        {"8/4P3/8/8/8/8/k7/7K w - - 0 1", "e7e8q", 800, true},
    };
    for (const exchange_case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move + " >= " + std::to_string(c.threshold));
        position p = setup(c.fen);
        EXPECT_EQ(see_at_least(&p, searchutil::move_by_text(&p, c.move), c.threshold), c.holds);
    }
}

// ------------------------------------------------------------ the search

struct mate_case {
    const char* name;
    const char* fen;
    int depth;
    const char* score;
    std::vector<std::string> answers;
};

TEST(ModernSearch, FindsMates) {
    modern_on modern;
    const std::vector<mate_case> cases = {
        {"back_rank_in_1", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3, "mate 1", {"d1d8"}},
        {"ladder_in_2", "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 5, "mate 2", {"a2a7", "b1b7"}},
        {"bishop_sacrifice_in_3", "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 7, "mate 3",
         {"f8c5"}},
        {"mated_in_1", "k7/8/1K6/8/8/6p1/8/7R b - - 0 1", 4, "mate -1", {"a8b8", "g3g2"}},
        {"queen_mate_not_stalemate", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 4, "mate 1", {"c1c8", "c1h1"}},
    };
    for (const mate_case& c : cases) {
        SCOPED_TRACE(c.name);
        position p = setup(c.fen);
        const go_output out = run_go(&p, "go depth " + std::to_string(c.depth));
        ASSERT_FALSE(out.info.empty());
        EXPECT_EQ(score_of(out.info.back()), c.score) << out.info.back();
        EXPECT_NE(std::find(c.answers.begin(), c.answers.end(), out.bestmove), c.answers.end()) << out.bestmove;
    }
}

TEST(ModernSearch, GoMateStopsAtTheMate) {
    modern_on modern;
    position p = setup("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
    const go_output out = run_go(&p, "go mate 2");
    ASSERT_FALSE(out.info.empty());
    EXPECT_EQ(score_of(out.info.back()), "mate 2");
}

// Every answer is a legal move of the position, and the record is left as
// the move makes it, for every signature position at a few depths.
TEST(ModernSearch, AnswersOnlyLegalMovesAndKeepsTheRecord) {
    modern_on modern;
    for (const signature::entry& e : signature::positions) {
        for (int depth : {1, 4, 7}) {
            SCOPED_TRACE(std::string(e.name) + " depth " + std::to_string(depth));
            testutil::chess960_on rules(e.chess960);
            position p = setup(e.fen);
            const std::vector<std::string> legal = legal_texts(&p);
            const go_output out = run_go(&p, "go depth " + std::to_string(depth));
            ASSERT_NE(std::find(legal.begin(), legal.end(), out.bestmove), legal.end()) << out.bestmove;
            // the record is the one the move alone makes
            position q = setup(e.fen);
            domove(searchutil::move_by_text(&q, out.bestmove), &q);
            EXPECT_EQ(p.stack_ply, 1);
            EXPECT_EQ(testutil::fen_of(&p), testutil::fen_of(&q));
            EXPECT_EQ(p.hash_key, q.hash_key);
        }
    }
}

TEST(ModernSearch, SeveralLinesAreDistinctAndBestFirst) {
    modern_on modern;
    position p = setup(START_FEN);
    const go_output out = [&] {
        struct lines_guard {
            int saved;
            lines_guard() : saved(searchutil::test_settings.multipv) { searchutil::test_settings.multipv = 3; }
            ~lines_guard() { searchutil::test_settings.multipv = saved; }
        } g;
        return run_go(&p, "go depth 5");
    }();
    std::vector<std::string> last;
    for (const std::string& l : out.lines)
        if (l.rfind("info depth 5 multipv ", 0) == 0) last.push_back(searchutil::field(l + " ", "pv"));
    ASSERT_EQ(last.size(), 3u);
    EXPECT_NE(last[0], last[1]);
    EXPECT_NE(last[1], last[2]);
    EXPECT_NE(last[0], last[2]);
    EXPECT_EQ(out.bestmove, last[0]);
}

// ------------------------------------------------------------ a move left out

// A node searched with a move left out (as the singular test searches the
// table move's rivals) never answers that move nor takes its score: a mate
// only that move gives is not found, and in check with that move the only
// one the node fails low instead of scoring a mate.
TEST(ModernSearch, ANodeWithAMoveLeftOutNeverPlaysIt) {
    modern_on modern;
    struct left_out_case {
        const char* name;
        const char* fen;
        const char* left_out;  // "" for the move a search to depth plays
        int depth;
        int alpha, beta;
        bool fails_low;  // the score is alpha exactly
    };
    const std::vector<left_out_case> cases = {
        {"middlegame_best", "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8", "", 8, -MATE, MATE,
         false},
        {"kiwipete_best", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "", 7, -MATE, MATE,
         false},
        {"endgame_best", "8/5pk1/6p1/3R4/5P2/6P1/r4K2/8 w - - 0 1", "", 10, -MATE, MATE, false},
        {"the_only_mate", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", 5, -MATE, MATE, false},
        {"the_only_evasion_zero_window", "k7/8/8/8/8/4B3/7r/K1r5 w - - 0 1", "e3c1", 7, -51, -50, true},
        {"the_only_evasion_full_window", "k7/8/8/8/8/4B3/7r/K1r5 w - - 0 1", "e3c1", 7, -300, 300, true},
    };
    for (const left_out_case& c : cases) {
        SCOPED_TRACE(c.name);
        position p = setup(c.fen);
        std::string left_out = c.left_out;
        if (left_out.empty()) {
            position q = setup(c.fen);
            left_out = run_go(&q, "go depth " + std::to_string(c.depth)).bestmove;
        }
        const std::vector<std::string> legal = legal_texts(&p);
        ASSERT_NE(std::find(legal.begin(), legal.end(), left_out), legal.end()) << left_out;
        searchutil::ready_to_search(&p, c.depth);
        const std::string before = testutil::fen_of(&p);
        const int v = modern_search_leaving_out(searchutil::ctx, &p, c.depth, searchutil::move_by_text(&p, left_out),
                                                c.alpha, c.beta);
        EXPECT_EQ(testutil::fen_of(&p), before);
        EXPECT_LT(v, MATE_BOUND);
        EXPECT_GT(v, -MATE_BOUND);
        if (c.fails_low) {
            EXPECT_EQ(v, c.alpha);
            continue;
        }
        ASSERT_GT(searchutil::ctx->pv_length[0], 0);
        const move_entry& first = searchutil::ctx->pv[0][0];
        const std::string answer = testutil::move_text(first.from, first.to, first.type);
        EXPECT_NE(answer, left_out);
        EXPECT_NE(std::find(legal.begin(), legal.end(), answer), legal.end()) << answer;
    }
}

// ------------------------------------------------------------ the signature

TEST(ModernSignature, MatchesTheCommittedTotalTwice) {
    const uint64_t first = signature::run_bench(0, search_kind::modern).nodes;
    EXPECT_EQ(first, signature::expected_modern_total);
    EXPECT_EQ(signature::run_bench(0, search_kind::modern).nodes, first);
}

TEST(ModernSignature, ClassicCountStaysAfterAModernRun) {
    signature::run_bench(3, search_kind::modern);
    EXPECT_EQ(signature::run_bench().nodes, signature::expected_total);
}

// ------------------------------------------------------------ the program

TEST(ModernProgram, BenchModernPrintsTheModernSignature) {
    uci::process p({}, {VORN_BINARY, "bench", "modern"});
    const int status = p.wait_exit(uci::REPLY_MS);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(p.output().substr(0, p.output().find(" nodes ")), std::to_string(signature::expected_modern_total));
}

TEST(ModernProgram, OptionChoosesTheSearchAndHashZeroSaysWhichTable) {
    uci::engine e;
    e.send("setoption name Search value Modern");
    e.send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    e.send("go depth 4");
    const std::string reply = e.answer();
    EXPECT_NE(reply.find("info string Hash is 0: the Modern search uses a table of 16 MB\n"), std::string::npos)
        << reply;
    EXPECT_NE(reply.find("score mate 1 "), std::string::npos) << reply;
    EXPECT_NE(reply.find("bestmove d1d8\n"), std::string::npos) << reply;
    // with a table of its own size the remark is not made
    e.send("setoption name Hash value 8");
    e.send("position startpos");
    e.send("go depth 3");
    const std::string second = e.answer();
    EXPECT_EQ(second.find("info string"), std::string::npos) << second;
}

// With Hash 0 a GUI hears which table the search uses once, not at every
// go; again after Hash or Search is set, and when what it uses changes (the
// threads of the classic search share the table).
TEST(ModernProgram, HashZeroRemarkIsMadeOnce) {
    const std::string modern = "info string Hash is 0: the Modern search uses a table of 16 MB";
    const std::string threads = "info string Hash is 0: the threads share a table of 16 MB";
    struct step {
        const char* option;  // a setoption line sent before the search, or null
        std::string remark;  // the remark the search makes, or none
    };
    const std::vector<step> steps = {
        {"Search value Modern", modern}, {nullptr, ""},  {nullptr, ""},
        {"Hash value 0", modern},        {nullptr, ""},  {"Search value Modern", modern},
        {"Search value Classic", ""},    {"Threads value 2", threads}, {nullptr, ""},
    };
    uci::engine e;
    e.send("position startpos");
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].option != nullptr) e.send(std::string("setoption name ") + steps[i].option);
        e.send("go depth 2");
        const std::string reply = e.answer();
        const std::vector<std::string> said = uci::lines_starting(reply, "info string");
        EXPECT_EQ(said, steps[i].remark.empty() ? std::vector<std::string>{} : std::vector<std::string>{steps[i].remark})
            << reply;
    }
}

TEST(ModernProgram, AnUnknownValueKeepsTheSearch) {
    uci::engine e;
    e.send("setoption name Search value Fast");
    std::string reply;
    EXPECT_TRUE(e.read_until(uci::starts("info string"), &reply)) << reply;
    EXPECT_NE(reply.find("info string Search is Classic or Modern; it stays Classic\n"), std::string::npos) << reply;
    e.send("position startpos");
    e.send("go depth 2");
    EXPECT_EQ(e.answer().find("info string"), std::string::npos);
}

TEST(ModernProgram, ConsoleWordAndConfigKey) {
    const cli::result r = cli::converse({"search", "search Modern", "search classic", "search Fast", "quit"});
    EXPECT_NE(r.out.find("\nsearch: Classic\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nsearch: Modern\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nsearch: Classic or Modern\nsearch: Classic\n"), std::string::npos) << r.out;
    const cli::result c = cli::converse({"search", "quit"}, {{"Vorn.cfg", "Search=Modern\n"}});
    EXPECT_NE(c.out.find("\nsearch: Modern\n"), std::string::npos) << c.out;
}

}  // namespace
