// Several principal variations and the strength limit: through the built
// program as a GUI sees them, and the choice among the lines in-process.
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "search/classic/classic_state.h"
#include "search/classic/lines.h"
#include "search/engine.h"
#include "search/multipv.h"
#include "search/strength.h"
#include "fingerprint.h"
#include "search_util.h"
#include "uci_util.h"
#include "test_util.h"

namespace {

using uci::engine;

// Scholar's mate: Qxf7 mates, Bxf7+ wins a pawn, every other move less.
const char* const SCHOLAR = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
// The queen on d4 can take a rook on a4 or a bishop on g1.
const char* const TWO_PIECES = "8/8/7k/8/r2Q4/8/8/2K3b1 w - - 0 1";
// Kxb2 is the only legal move.
const char* const ONE_MOVE = "7k/8/8/8/8/8/1r6/K7 w - - 0 1";

// The move of the last bestmove line, without a ponder move behind it.
std::string best_of(const std::string& reply) {
    const std::vector<std::string> l = uci::lines_starting(reply, "bestmove ");
    if (l.empty()) return "";
    const std::string rest = l.back().substr(9);
    return rest.substr(0, rest.find(' '));
}

std::vector<std::string> legal_moves(engine& e) {
    e.send("moves");
    const std::string r = e.sync();
    std::vector<std::string> moves;
    static const std::regex move(R"(^[a-h][1-8][a-h][1-8]$)");
    for (const std::string& l : uci::lines_starting(r, ""))
        if (std::regex_match(l, move)) moves.push_back(l);
    return moves;
}

// A search of fen with the options set first; the reply with speed masked.
std::string search(engine& e, const std::vector<std::string>& options, const std::string& fen, const std::string& go) {
    for (const std::string& o : options) e.send("setoption name " + o);
    e.sync();
    e.send("position fen " + fen);
    e.send(go);
    return uci::mask_speed(e.answer());
}

// One parsed info line of a search of several lines.
struct info_line {
    int depth = 0, multipv = 0;
    bool mate = false;
    int score = 0;
    std::vector<std::string> pv;
};

// Parses a line as the UCI grammar has it; false when any field is off.
bool parse_info(const std::string& line, info_line* out) {
    static const std::regex grammar(
        R"(^info depth ([0-9]+) multipv ([0-9]+) seldepth [0-9]+ nodes [0-9]+ nps [0-9]+ score (cp|mate) (-?[0-9]+) time [0-9]+ pv((?: [a-h][1-8][a-h][1-8][qrbn]?)+) $)");
    std::smatch m;
    if (!std::regex_match(line, m, grammar)) return false;
    out->depth = std::stoi(m[1]);
    out->multipv = std::stoi(m[2]);
    out->mate = m[3] == "mate";
    out->score = std::stoi(m[4]);
    std::istringstream moves(m[5]);
    for (std::string w; moves >> w;) out->pv.push_back(w);
    return true;
}

// Mates rank above every centipawn score, a quicker mate above a slower one.
long long rank_of(const info_line& l) {
    if (!l.mate) return l.score;
    return l.score > 0 ? 100000000 - l.score : -100000000 - l.score;
}

// ---------------------------------------------------------------- several lines

TEST(UciMultiPv, LinesComeBestFirstWithTheirOwnScoresAndLines) {
    const struct {
        std::string fen, go, reply;
    } rows[] = {
        {SCHOLAR, "go depth 2",
         "info depth 1 multipv 1 seldepth 2 nodes 95 nps N score mate 1 time T pv h5f7 \n"
         "info depth 1 multipv 2 seldepth 2 nodes 95 nps N score cp 87 time T pv c4f7 \n"
         "info depth 1 multipv 3 seldepth 2 nodes 95 nps N score cp -15 time T pv h5e2 \n"
         "info depth 2 multipv 1 seldepth 4 nodes 445 nps N score mate 1 time T pv h5f7 \n"
         "info depth 2 multipv 2 seldepth 4 nodes 445 nps N score cp 93 time T pv c4f7 e8e7 \n"
         "info depth 2 multipv 3 seldepth 4 nodes 445 nps N score cp -31 time T pv h5f3 f8d6 \n"
         "bestmove h5f7\n"},
        {TWO_PIECES, "go depth 1",
         "info depth 1 multipv 1 seldepth 3 nodes 51 nps N score cp 580 time T pv d4a4 \n"
         "info depth 1 multipv 2 seldepth 3 nodes 51 nps N score cp 421 time T pv d4g1 \n"
         "info depth 1 multipv 3 seldepth 3 nodes 51 nps N score cp 84 time T pv d4e5 \n"
         "bestmove d4a4\n"},
        // fewer legal moves than lines asked for: one line per depth
        {ONE_MOVE, "go depth 3",
         "info depth 1 multipv 1 seldepth 2 nodes 1 nps N score cp 0 time T pv a1b2 \n"
         "info depth 2 multipv 1 seldepth 4 nodes 5 nps N score cp -2 time T pv a1b2 h8g7 \n"
         "info depth 3 multipv 1 seldepth 6 nodes 31 nps N score cp 2 time T pv a1b2 h8g7 b2c3 \n"
         "bestmove a1b2\n"},
    };
    // a fresh engine each: the evaluation keeps its phase tables from the
    // search before
    for (const auto& row : rows) {
        engine e;
        EXPECT_EQ(search(e, {"MultiPV value 3"}, row.fen, row.go), row.reply) << row.fen;
    }
}

// Every line parses, the lines of a depth are numbered 1 … k in order of
// their scores, every line is legal from the position, and the answer is
// the first line's move, under each kind of go.
TEST(UciMultiPv, EveryKindOfGoReportsWellFormedLines) {
    const struct {
        std::string fen, go;
        int lines;
        bool stop;  // the search waits for "stop"
    } rows[] = {
        {SCHOLAR, "go depth 4", 5, false},
        {TWO_PIECES, "go movetime 300", 4, false},
        {"r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7", "go wtime 3000 btime 3000 winc 30 binc 30", 64, false},
        {"8/5k2/8/8/8/8/5K2/4Q3 w - - 0 1", "go infinite", 2, true},
        // answers once the mate is proven
        {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", "go mate 2", 3, false},
    };
    for (const auto& row : rows) {
        engine e;
        e.send("setoption name MultiPV value " + std::to_string(row.lines));
        e.send("position fen " + row.fen);
        const std::vector<std::string> legal = legal_moves(e);
        e.send(row.go);
        std::string first;
        if (row.stop) {
            ASSERT_TRUE(e.read_until(uci::starts("info depth 5 multipv 1 "), &first)) << first;
            e.send("stop");
        }
        const std::string reply = first + e.answer();
        std::vector<info_line> depth_lines;
        std::vector<std::vector<info_line>> depths;
        for (const std::string& text : uci::lines_starting(reply, "info depth")) {
            // the progress lines of a long search are no report of a depth
            if (text.find(" currmove ") != std::string::npos) continue;
            info_line l;
            ASSERT_TRUE(parse_info(text, &l)) << text;
            if (l.multipv == 1 && !depth_lines.empty()) {
                depths.push_back(depth_lines);
                depth_lines.clear();
            }
            depth_lines.push_back(l);
        }
        if (!depth_lines.empty()) depths.push_back(depth_lines);
        ASSERT_FALSE(depths.empty()) << row.go << "\n" << reply;
        const int expected = std::min<int>(row.lines, static_cast<int>(legal.size()));
        for (const auto& d : depths) {
            ASSERT_EQ(static_cast<int>(d.size()), expected) << row.fen << ", depth " << d[0].depth;
            std::vector<std::string> firsts;
            for (size_t k = 0; k < d.size(); ++k) {
                EXPECT_EQ(d[k].multipv, static_cast<int>(k) + 1);
                EXPECT_EQ(d[k].depth, d[0].depth);
                if (k > 0) {
                    EXPECT_GE(rank_of(d[k - 1]), rank_of(d[k])) << row.fen << ", depth " << d[0].depth;
                }
                firsts.push_back(d[k].pv[0]);
            }
            std::sort(firsts.begin(), firsts.end());
            EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end()) << "a root move twice";
        }
        EXPECT_EQ(best_of(reply), depths.back()[0].pv[0]) << row.go;
        // each line is a legal sequence of moves from the position
        for (const info_line& l : depths.back()) {
            std::string moves;
            for (const std::string& m : l.pv) moves += " " + m;
            e.send("position fen " + row.fen + " moves" + moves);
            EXPECT_EQ(e.sync().find("Illegal move"), std::string::npos) << moves;
        }
    }
}

TEST(UciMultiPv, OneLineIsTodaysOutput) {
    const std::string today = fingerprint::answer(3, "N", "T");
    const std::string start = START_FEN;
    engine e;
    EXPECT_EQ(search(e, {}, start, "go depth 3"), today);
    EXPECT_EQ(uci::lines_starting(search(e, {"MultiPV value 4"}, start, "go depth 1"), "info depth 1 multipv ").size(), 4u);
    // back to one line, and values below the range read as one
    for (const char* v : {"MultiPV value 1", "MultiPV value 0", "multipv value -3", "MultiPV value none"})
        EXPECT_EQ(search(e, {v}, start, "go depth 3"), today) << v;
}

TEST(UciMultiPv, ValuesAboveTheRangeKeepEveryMove) {
    engine e;
    const std::string reply = search(e, {"MultiPV value 500"}, START_FEN, "go depth 1");
    EXPECT_EQ(uci::lines_starting(reply, "info depth 1 multipv").size(), 20u) << reply;
    EXPECT_NE(reply.find("info depth 1 multipv 20 "), std::string::npos);
}

// ---------------------------------------------------------------- the root routine in-process

// With one line wanted, the routine of several lines searches exactly as the
// ordinary root: the same nodes, score and line.
TEST(MultiPvRoot, OneLineSearchesAsTheOrdinaryRoot) {
    for (const char* fen : {SCHOLAR, TWO_PIECES, "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7"}) {
        search_context* s = searchutil::ctx;
        uint64_t nodes[2];
        int score[2];
        std::vector<std::string> line[2];
        for (int run = 0; run < 2; ++run) {
            position p;
            init(&p, testutil::shared_record);
            ASSERT_EQ(fenread(&p, fen), FEN_OK);
            search_setup setup;
            setup.allotment = 99999999;
            begin_search(s, &p, setup, nullptr);
            static root_lines t;
            for (int d = 1; d <= 4; ++d) {
                classic_of(s).clear_null_cuts();
                score[run] = run == 0 ? search_iteration(s, &p, d) : multipv_iteration(s, &p, d, 1, &t);
            }
            nodes[run] = s->nodes;
            for (int i = 0; i < s->pv_length[0]; ++i) line[run].push_back(std::to_string(s->pv[0][i].from) + "-" + std::to_string(s->pv[0][i].to));
        }
        EXPECT_EQ(nodes[1], nodes[0]) << fen;
        EXPECT_EQ(score[1], score[0]) << fen;
        EXPECT_EQ(line[1], line[0]) << fen;
    }
}

// ---------------------------------------------------------------- the choice of the weakened engine

root_lines table_of(const std::vector<int>& scores) {
    root_lines t;
    t.count = static_cast<int>(scores.size());
    for (int k = 0; k < t.count; ++k) t.line[k].score = scores[static_cast<size_t>(k)];
    return t;
}

TEST(StrengthChoice, LinesAreTakenByTheirWeights) {
    constexpr uint64_t top = ~0ull;
    const struct {
        std::vector<int> scores;
        int temperature;
        uint64_t random;
        int line;
    } rows[] = {
        {{50}, 100, top, 0},                    // one line
        {{50, 40, 30}, 0, top, 0},              // no temperature: always the best
        {{50, 40, 30}, 100, 0, 0},              // the lowest number takes the best line
        {{0, -69}, 100, top / 2, 0},  // weights 1 : 0.5, two thirds for the best
        {{0, -69}, 100, top / 10 * 7, 1},
        {{0, -69}, 100, top, 1},
        {{9999998, 900, 800}, 140, top, 0},     // a mate in one is never passed over
        {{0, -9999990}, 140, top, 0},           // nor a move that avoids being mated
    };
    for (const auto& row : rows)
        EXPECT_EQ(choose_line(table_of(row.scores), row.temperature, row.random), row.line)
            << row.scores.size() << " lines, temperature " << row.temperature << ", random " << row.random;
}

TEST(StrengthChoice, ShareOfEachLineFallsWithItsLoss) {
    const root_lines t = table_of({20, 0, -40, -300});
    int taken[4] = {};
    // the engine's generator from a fixed start, so that every run draws the
    // same numbers (expected shares: 51%, 34%, 15% and 0.08%)
    uint64_t state = 20;
    for (int i = 0; i < 4000; ++i) ++taken[choose_line(t, 50, strength_random_step(&state))];
    EXPECT_GT(taken[0], taken[1]);
    EXPECT_GT(taken[1], taken[2]);
    EXPECT_GT(taken[2], taken[3]);
    EXPECT_GT(taken[1], 0);
    EXPECT_LT(taken[3], 40) << "a loss of 320 at temperature 50 is a 1 in 600 choice";
}

TEST(StrengthPlan, EloIsClampedToTheRangeAndWeakensLessWhenHigher) {
    const struct {
        int asked, clamped;
    } rows[] = {{-5, ELO_LOWEST},      {0, ELO_LOWEST},
                {ELO_LOWEST - 1, ELO_LOWEST}, {ELO_LOWEST, ELO_LOWEST},
                {1500, 1500},          {ELO_CLASSIC_FULL, ELO_CLASSIC_FULL},
                {ELO_CLASSIC_FULL + 1, ELO_CLASSIC_FULL + 1}, {ELO_HIGHEST, ELO_HIGHEST},
                {ELO_HIGHEST + 1, ELO_HIGHEST}, {99999999, ELO_HIGHEST}};
    for (const auto& row : rows) EXPECT_EQ(clamp_elo(row.asked), row.clamped) << row.asked;
    for (const search_kind kind : {search_kind::classic, search_kind::modern}) {
        const int full = full_strength_elo(kind);
        // full strength and everything the option allows above it: not weakened
        for (int elo : {full, full + 1, ELO_HIGHEST, ELO_HIGHEST + 500})
            EXPECT_FALSE(strength_for(elo, kind).active) << search_kind_name(kind) << " " << elo;
        strength_plan before = strength_for(ELO_LOWEST, kind);
        ASSERT_TRUE(before.active);
        EXPECT_EQ(before.lines, 4);
        // below the range plays as its lowest setting
        EXPECT_EQ(strength_for(ELO_LOWEST - 300, kind).nodes, before.nodes);
        for (int elo = ELO_LOWEST + 25; elo < full; elo += 25) {
            const strength_plan p = strength_for(elo, kind);
            EXPECT_TRUE(p.active) << search_kind_name(kind) << " " << elo;
            EXPECT_GE(p.nodes, before.nodes) << search_kind_name(kind) << " " << elo;
            EXPECT_LE(p.temperature, before.temperature) << search_kind_name(kind) << " " << elo;
            before = p;
        }
    }
}

// Classic keeps the plans its ratings were measured with, value for value,
// whatever the other search's table holds.
TEST(StrengthPlan, ClassicPlansAreTheMeasuredOnes) {
    const struct {
        int elo;
        uint64_t nodes;
        int temperature;
    } rows[] = {{1000, 1999, 60},   {1100, 3374, 48},   {1210, 5999, 35},    {1300, 10720, 28},   {1350, 14800, 24},
                {1500, 38541, 14},  {1649, 150537, 2},  {1650, 151999, 2},   {1700, 333121, 2},   {1799, 1575087, 0}};
    for (const auto& row : rows) {
        const strength_plan p = strength_for(row.elo, search_kind::classic);
        EXPECT_TRUE(p.active) << row.elo;
        EXPECT_EQ(p.nodes, row.nodes) << row.elo;
        EXPECT_EQ(p.temperature, row.temperature) << row.elo;
    }
}

// The Search setting picks the table: Modern gets more from a node, so the
// same rating is a smaller budget, and 1800, Classic's full strength, is
// still a weakened Modern.
TEST(StrengthPlan, SearchSettingPicksItsOwnTable) {
    go_limits game;
    game.timed = true;
    engine_settings set;
    set.limit_strength = 1;
    for (int elo : {ELO_LOWEST, 1400, 1700, ELO_CLASSIC_FULL, 2000, ELO_HIGHEST}) {
        set.elo = elo;
        for (const search_kind kind : {search_kind::classic, search_kind::modern}) {
            set.search = kind;
            const strength_plan want = strength_for(elo, kind);
            const strength_plan got = plan_for_search(set, game);
            EXPECT_EQ(got.active, want.active) << search_kind_name(kind) << " " << elo;
            EXPECT_EQ(got.nodes, want.nodes) << search_kind_name(kind) << " " << elo;
            EXPECT_EQ(got.temperature, want.temperature) << search_kind_name(kind) << " " << elo;
        }
        if (elo < ELO_CLASSIC_FULL) {
            EXPECT_LT(strength_for(elo, search_kind::modern).nodes, strength_for(elo, search_kind::classic).nodes) << elo;
        }
    }
    EXPECT_TRUE(strength_for(ELO_CLASSIC_FULL, search_kind::modern).active);
    EXPECT_FALSE(strength_for(ELO_CLASSIC_FULL, search_kind::classic).active);
    // the limit off: full strength with either search
    set.limit_strength = 0;
    set.elo = 1400;
    for (const search_kind kind : {search_kind::classic, search_kind::modern}) {
        set.search = kind;
        EXPECT_FALSE(plan_for_search(set, game).active) << search_kind_name(kind);
    }
}

// ---------------------------------------------------------------- the limited engine through the program

TEST(UciStrength, OptionsAreAnnouncedWithTheRange) {
    std::string startup;
    engine e({}, &startup);
    const std::string expected = "option name MultiPV type spin default 1 min 1 max 64\n"
                                 "option name UCI_LimitStrength type check default false\n"
                                 "option name UCI_Elo type spin default " +
                                 std::to_string(DEFAULT_ELO) + " min " + std::to_string(ELO_LOWEST) + " max " +
                                 std::to_string(ELO_HIGHEST) + "\n";
    EXPECT_NE(startup.find(expected), std::string::npos) << startup;
}

// The weakened engine answers with a legal move within its allotment, in
// openings, middle games, endings and with few moves, again and again.
TEST(UciStrength, LimitedMovesAreLegalAndInTime) {
    const char* const positions[] = {
        START_FEN,
        SCHOLAR,
        TWO_PIECES,
        ONE_MOVE,
        "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 b - - 0 7",
        "8/2k5/3p4/p2P1p2/P2P1P2/8/3K4/8 w - - 0 1",
        "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1",
        "4k3/P7/8/8/8/8/8/4K3 w - - 0 1",
    };
    // go line and the allotment it gives White
    const struct {
        const char* go;
        int64_t allotment;
    } clocks[] = {{"go wtime 2000 btime 2000 winc 20 binc 20", 70}, {"go movetime 150", 150}, {"go wtime 300 btime 300", 10}};
    // each search with settings of its own table, Modern's up to near its top
    const struct {
        const char* search;
        int elo[3];
    } searches[] = {{"Classic", {ELO_LOWEST, 1350, 1600}}, {"Modern", {ELO_LOWEST, 1600, ELO_MODERN_FULL - 50}}};
    for (const auto& kind : searches) {
        engine e;
        e.send(std::string("setoption name Search value ") + kind.search);
        e.send("setoption name UCI_LimitStrength value true");
        for (int elo : kind.elo) {
            e.send("setoption name UCI_Elo value " + std::to_string(elo));
            for (const char* fen : positions) {
                for (const auto& c : clocks) {
                    e.send(std::string("position fen ") + fen);
                    const std::vector<std::string> legal = legal_moves(e);
                    for (int i = 0; i < 3; ++i) {
                        const int64_t t0 = uci::now_ms();
                        e.send(c.go);
                        const std::string reply = e.answer();
                        const int64_t took = uci::now_ms() - t0;
                        const std::string best = best_of(reply);
                        // the listing leaves out the promotion letter
                        EXPECT_NE(std::find(legal.begin(), legal.end(), best.substr(0, 4)), legal.end()) << kind.search << " " << elo << " " << fen << ": " << best;
                        EXPECT_TRUE(best.size() == 4 || (best.size() == 5 && std::string("qrbn").find(best[4]) != std::string::npos)) << best;
                        // the engine's own time stays under its allotment; the
                        // pipe and a busy machine get a generous margin
                        EXPECT_LT(took, c.allotment + 400) << kind.search << " " << elo << " " << fen << " " << c.go;
                        e.send(std::string("position fen ") + fen);
                    }
                }
            }
        }
    }
}

// Analysis and fixed depths search at full strength whatever the setting,
// and an Elo outside the range reads as its end.
TEST(UciStrength, LimitAppliesOnlyToGameMovesAndElosAreClamped) {
    const std::string start = START_FEN;
    engine e;
    const std::string full_depth = search(e, {}, start, "go depth 4");
    for (const char* elo : {"1000", "-40", "1350"}) {
        const std::vector<std::string> limited = {"UCI_LimitStrength value true", std::string("UCI_Elo value ") + elo};
        EXPECT_EQ(search(e, limited, start, "go depth 4"), full_depth) << elo;
        // go infinite runs on past any budget until the stop
        e.send("go infinite");
        std::string part;
        EXPECT_TRUE(e.read_until(uci::starts("info depth 6 "), &part)) << part;
        e.send("stop");
        e.answer();
        // several lines asked for: an analysis, at full strength
        const std::string analysis = search(e, {"MultiPV value 2"}, start, "go movetime 400");
        EXPECT_NE(analysis.find("info depth 5 multipv 2 "), std::string::npos) << elo << "\n" << analysis;
        e.send("setoption name MultiPV value 1");
    }
    // the lowest setting and every value below it weaken alike: the same
    // depths, searched to the same budget
    auto limited_lines = [&e, &start](const std::string& elo) {
        const std::string r = search(e, {"UCI_LimitStrength value true", "UCI_Elo value " + elo}, start, "go movetime 2000");
        return r.substr(0, r.find("bestmove"));
    };
    const std::string lowest = limited_lines(std::to_string(ELO_LOWEST));
    EXPECT_EQ(limited_lines("0"), lowest);
    EXPECT_EQ(limited_lines("-100000"), lowest);
    EXPECT_EQ(lowest.find("info depth 4 "), std::string::npos) << lowest;
    // Classic's full strength and above, up to the range's end and past it:
    // full strength, which thinks for its whole movetime
    for (const std::string& elo : {std::to_string(ELO_CLASSIC_FULL), std::to_string(ELO_HIGHEST), std::string("99999")}) {
        e.send("setoption name UCI_Elo value " + elo);
        e.send("position startpos");
        const int64_t t0 = uci::now_ms();
        e.send("go movetime 600");
        const std::string r = e.answer();
        EXPECT_GE(uci::now_ms() - t0, 550) << elo << "\n" << r;
        EXPECT_NE(r.find("info depth 5 "), std::string::npos) << elo;
    }
    // the limit off again: the ordinary search
    EXPECT_EQ(search(e, {"UCI_LimitStrength value false"}, start, "go depth 4"), full_depth);
}

// With Search Modern the ratings are Modern's: Classic's full strength is a
// weakened Modern that answers at its budget, well within a long movetime,
// while the top of the range and above is Modern at full strength.
TEST(UciStrength, ModernRatingsFollowItsOwnTable) {
    engine e;
    e.send("setoption name Search value Modern");
    e.send("setoption name UCI_LimitStrength value true");
    auto timed = [&e](const std::string& elo, std::string* reply) {
        e.send("setoption name UCI_Elo value " + elo);
        e.send("position startpos");
        const int64_t t0 = uci::now_ms();
        e.send("go movetime 3000");
        *reply = e.answer();
        return uci::now_ms() - t0;
    };
    std::string r;
    for (const std::string& elo : {std::to_string(ELO_LOWEST), std::string("1400"), std::to_string(ELO_CLASSIC_FULL)}) {
        EXPECT_LT(timed(elo, &r), 2500) << elo << "\n" << r;
        EXPECT_EQ(r.find(" multipv "), std::string::npos) << "the choice's lines are not reported\n" << r;
    }
    for (const std::string& elo : {std::to_string(ELO_HIGHEST), std::string("99999")})
        EXPECT_GE(timed(elo, &r), 2900) << elo << "\n" << r;
}

}  // namespace
