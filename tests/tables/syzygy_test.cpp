// The endgame-table prober: its answers against Debian's Stockfish reading
// the same files, against the rules of the game where no table is needed,
// and its refusal of files that are missing, cut short, empty or foreign.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/tb_search.h"
#include "tb/syzygy.h"
#include "tests/oracle.h"
#include "tests/test_util.h"
#include "test_util.h"

namespace {

const std::string TABLES = std::string(VORN_SOURCE_DIR) + "/../shared/syzygy";

// Names of the tables in a folder (without ".rtbw"), sorted.
std::vector<std::string> table_names(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec)) {
        const std::string n = d->path().filename().string();
        if (n.size() > 5 && n.compare(n.size() - 5, 5, ".rtbw") == 0) names.push_back(n.substr(0, n.size() - 5));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool have_tables() { return std::filesystem::exists(TABLES + "/KQvK.rtbw"); }

// A folder of its own under the system's temporary folder, removed at the end.
struct temp_dir {
    std::string path;
    temp_dir() {
        char name[] = "/tmp/vorn-syzygy-XXXXXX";
        const char* made = mkdtemp(name);
        path = made != nullptr ? made : "";
    }
    ~temp_dir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
    // A table file copied, cut to `keep` bytes (all of it when negative).
    void copy(const std::string& name, long keep = -1) const {
        std::ifstream in(TABLES + "/" + name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (keep >= 0 && static_cast<size_t>(keep) < bytes.size()) bytes.resize(static_cast<size_t>(keep));
        write(name, bytes);
    }
};

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Unloads the tables whatever a test did.
struct tables_off {
    ~tables_off() { tb::load(""); }
};

// A random legal position of a table's material: side 0 of the name is White,
// or Black when `swap`; pawns on ranks 2 to 7. Empty when none was found.
std::string random_position(const std::string& name, bool swap, bool black_to_move, std::mt19937* rng) {
    const size_t v = name.find('v');
    std::string side[2] = {name.substr(0, v), name.substr(v + 1)};
    if (swap) std::swap(side[0], side[1]);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char board[64];
        std::fill(board, board + 64, '.');
        bool ok = true;
        for (int s = 0; s < 2 && ok; ++s)
            for (char c : side[s]) {
                int sq = 0, tries = 0;
                do {
                    sq = static_cast<int>((*rng)() % 64);
                } while ((board[sq] != '.' || (c == 'P' && (sq < 8 || sq >= 56))) && ++tries < 200);
                if (tries >= 200) {
                    ok = false;
                    break;
                }
                board[sq] = s == 0 ? c : static_cast<char>(std::tolower(c));
            }
        if (!ok) continue;
        std::string fen;
        for (int r = 7; r >= 0; --r) {
            int empty = 0;
            for (int f = 0; f < 8; ++f) {
                const char c = board[r * 8 + f];
                if (c == '.') {
                    ++empty;
                    continue;
                }
                if (empty > 0) fen += static_cast<char>('0' + empty);
                empty = 0;
                fen += c;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            if (r > 0) fen += '/';
        }
        fen += black_to_move ? " b - - 0 1" : " w - - 0 1";
        position p{};
        init(&p, testutil::shared_record);
        if (fenread(&p, fen.c_str()) != FEN_OK) continue;
        move_entry list[MAX_MOVES];
        if (generate_legal_moves(&p, list) == 0) continue;  // mates and stalemates are tested on their own
        return fen;
    }
    return "";
}

// Positions with an en-passant capture on the board, both sides to move.
const std::vector<std::string> EN_PASSANT = {
    "8/8/8/3pP3/8/8/8/K6k w - d6 0 1",    "8/8/8/3pP3/8/1k6/8/K7 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "8/8/2k5/3pP3/8/8/8/4K3 w - d6 0 1",  "8/8/8/k2pP3/8/8/8/7K w - d6 0 1",  "8/8/8/8/3Pp3/8/8/K6k b - d3 0 1",
    "8/8/8/8/3Pp3/8/8/4k2K b - d3 0 1",   "7k/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "8/8/8/8/1pP5/8/8/K6k b - c3 0 1",
    "8/8/8/6Pp/8/8/8/k6K w - h6 0 1",     "8/8/8/Pp6/8/8/8/k6K w - b6 0 1",   "8/8/8/8/pP6/8/8/k6K b - b3 0 1",
    "8/8/8/8/Pp6/8/8/k6K b - a3 0 1",     "8/8/8/8/6pP/8/8/k6K b - h3 0 1",
};

// Stockfish's root score for a FEN at depth 1, in centipawns; a mate counts
// as beyond any table score. False when it did not answer.
bool stockfish_score(oracle* o, const std::string& fen, int* cp) {
    if (!oracle_send(o, "position fen " + fen) || !oracle_send(o, "go depth 1")) return false;
    std::string line;
    bool seen = false;
    while (oracle_read_line(o, &line)) {
        if (line.rfind("bestmove", 0) == 0) return seen;
        const size_t at = line.find(" score ");
        if (line.rfind("info depth 1 ", 0) != 0 || at == std::string::npos) continue;
        const std::string rest = line.substr(at + 7);
        if (rest.rfind("cp ", 0) == 0) *cp = std::atoi(rest.c_str() + 3);
        else if (rest.rfind("mate ", 0) == 0) *cp = std::atoi(rest.c_str() + 5) > 0 ? 100000 : -100000;
        else continue;
        seen = true;
    }
    return false;
}

// The FEN with its halfmove clock set.
std::string with_clock(const std::string& fen, int clock) {
    std::vector<std::string> w;
    std::string cur;
    for (char c : fen + " ") {
        if (c == ' ') {
            if (!cur.empty()) w.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return w[0] + " " + w[1] + " " + w[2] + " " + w[3] + " " + std::to_string(clock) + " " + w[5];
}

// Stockfish reports a sure table win or loss far beyond a pawn, a result the
// fifty-move rule spoils as a few centipawns, and a draw as 0.
constexpr int SURE = 1000;

class SyzygyOracle : public ::testing::Test {
protected:
    oracle sf;
    bool started = false;
    tables_off off;
    void SetUp() override {
        if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
        const std::string path = stockfish_path();
        if (path.empty() || !oracle_start(&sf, path)) GTEST_SKIP() << "stockfish is not installed";
        started = true;
        ASSERT_TRUE(oracle_send(&sf, "setoption name SyzygyPath value " + TABLES));
        ASSERT_TRUE(oracle_send(&sf, "setoption name Syzygy50MoveRule value true"));
        ASSERT_TRUE(oracle_send(&sf, "isready") && oracle_wait_for(&sf, "readyok"));
        const tb::load_result r = tb::load(TABLES);
        ASSERT_GT(r.tables, 0);
    }
    void TearDown() override {
        if (started) oracle_stop(&sf);
    }
};

// The result each table gives the side to move, and the distance of the best
// root move, against Stockfish: the win/draw/loss from its score at a
// halfmove clock of 0, the distance from the clock at which its score turns
// from a sure result to one the fifty-move rule decides (a win of distance d
// stays sure while d + clock <= 100; a loss of distance d is saved once
// d + clock > 100).
TEST_F(SyzygyOracle, EveryTableAgreesWithStockfish) {
    std::mt19937 rng(20261221);
    // VORN_SYZYGY_PER_CASE asks for more positions of each table, colour and side (a longer run by hand)
    const char* asked = std::getenv("VORN_SYZYGY_PER_CASE");
    const int per_case = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : under_sanitizers() ? 2 : 5;
    std::vector<std::string> fens;
    std::map<std::string, int> per_table;
    for (const std::string& name : table_names(TABLES))
        for (int swap = 0; swap < 2; ++swap)
            for (int black = 0; black < 2; ++black)
                for (int k = 0; k < per_case; ++k) {
                    const std::string fen = random_position(name, swap != 0, black != 0, &rng);
                    if (fen.empty()) continue;
                    fens.push_back(fen);
                    ++per_table[name];
                }
    for (const std::string& fen : EN_PASSANT) fens.push_back(fen);
    for (const auto& [name, count] : per_table) EXPECT_GE(count, per_case * 2) << name;

    int compared = 0, distances = 0, exact_root = 0;
    for (const std::string& fen : fens) {
        SCOPED_TRACE(fen);
        position p = testutil::setup(fen);
        int wdl = 9, dtz = 9999;
        ASSERT_TRUE(tb::probe_wdl(&p, &wdl));
        ASSERT_TRUE(tb::probe_dtz(&p, &dtz));
        move_entry moves[MAX_MOVES];
        const int n = generate_legal_moves(&p, moves);
        tb::root_rank ranks[MAX_MOVES];
        const int kept = tb::rank_root_moves(&p, moves, n, true, ranks);
        ASSERT_GT(kept, 0);
        const int best = ranks[0].dtz;

        int cp = 0;
        ASSERT_TRUE(stockfish_score(&sf, fen, &cp));
        const int expected = cp >= SURE ? tb::WIN : cp > 0 ? tb::CURSED_WIN : cp == 0 ? tb::DRAW
                           : cp > -SURE ? tb::BLESSED_LOSS : tb::LOSS;
        EXPECT_EQ(wdl, expected) << "score cp " << cp;
        ++compared;
        // the position's own distance and its best move's agree in sign, and
        // within the ply a table that counts in moves may round
        EXPECT_EQ((dtz > 0) - (dtz < 0), (best > 0) - (best < 0));
        if (std::abs(std::abs(dtz) - std::abs(best)) <= 1) exact_root += dtz == best ? 1 : 0;
        else ADD_FAILURE() << "dtz " << dtz << " against the best move's " << best;

        if (wdl == tb::WIN && best >= 1 && best <= 100) {
            int at = 0, past = 0;
            ASSERT_TRUE(stockfish_score(&sf, with_clock(fen, 100 - best), &at));
            EXPECT_GE(at, SURE) << "a win in " << best << " at clock " << 100 - best;
            if (101 - best <= 99) {
                ASSERT_TRUE(stockfish_score(&sf, with_clock(fen, 101 - best), &past));
                EXPECT_LT(past, SURE) << "a win in " << best << " at clock " << 101 - best;
            }
            ++distances;
        } else if (wdl == tb::LOSS && -best >= 2 && -best <= 100) {
            int at = 0, past = 0;
            ASSERT_TRUE(stockfish_score(&sf, with_clock(fen, 100 + best), &at));
            EXPECT_LE(at, -SURE) << "a loss in " << -best << " at clock " << 100 + best;
            ASSERT_TRUE(stockfish_score(&sf, with_clock(fen, 101 + best), &past));
            EXPECT_GT(past, -SURE) << "a loss in " << -best << " at clock " << 101 + best;
            ++distances;
        }
    }
    std::printf("[ syzygy ] %d positions of %zu tables compared with Stockfish (%zu en passant), %d distances, "
                "%d positions whose own distance equals their best move's\n",
                compared, per_table.size(), EN_PASSANT.size(), distances, exact_root);
    EXPECT_GE(compared, static_cast<int>(per_table.size()) * per_case * 4);
}

// The results obey the rules of the game: a position is won when some move
// leaves the opponent lost, lost when every move leaves the opponent a win,
// and drawn otherwise (the fifty-move rule set aside, a spoiled win counts
// as a win). Checked on many positions of every table, each child answered
// by its own table (or the rules, when it is mate or stalemate); a fault of
// the index or the decompression breaks this almost everywhere it shows.
TEST(Syzygy, ResultsAreTheBestOfTheMoves) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    tables_off off;
    ASSERT_GT(tb::load(TABLES).tables, 0);
    std::mt19937 rng(4711);
    const int per_case = under_sanitizers() ? 5 : 40;
    int checked = 0, wins = 0, draws = 0, losses = 0;
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const std::string& name : table_names(TABLES))
        for (int k = 0; k < 4 * per_case; ++k) {
            const std::string fen = random_position(name, k & 1, k & 2, &rng);
            if (fen.empty()) continue;
            SCOPED_TRACE(fen);
            position p = testutil::setup(fen);
            int v = 0;
            ASSERT_TRUE(tb::probe_wdl(&p, &v));
            move_entry moves[MAX_MOVES];
            const int n = generate_legal_moves(&p, moves);
            int best = -2;
            for (int i = 0; i < n; ++i) {
                domove(moves[i], &p);
                move_entry replies[MAX_MOVES];
                int w = 0;
                if (generate_legal_moves(&p, replies) == 0) {
                    w = mailbox_in_check(&p) ? -1 : 0;
                } else {
                    ASSERT_TRUE(tb::probe_wdl(&p, &w));
                    w = sign(w);
                }
                undomove(&p);
                best = std::max(best, -w);
            }
            EXPECT_EQ(sign(v), best);
            ++checked;
            (v > 0 ? wins : v < 0 ? losses : draws) += 1;
        }
    std::printf("[ syzygy ] %d positions are the best of their moves (%d won, %d drawn, %d lost)\n", checked, wins,
                draws, losses);
    EXPECT_GE(checked, static_cast<int>(table_names(TABLES).size()) * per_case * 3);
}

// Where no table is needed the rules decide: mates, stalemates, bare kings,
// and a position with castling rights or too many pieces is not probed.
TEST(Syzygy, RulesDecideWithoutTables) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    tables_off off;
    ASSERT_GT(tb::load(TABLES).tables, 0);
    struct probe_case {
        const char* fen;
        bool probed;
        int wdl;
        int dtz;
    };
    const probe_case cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true, tb::LOSS, -1},   // mated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", true, tb::DRAW, 0},    // stalemate
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", true, tb::DRAW, 0},     // bare kings
        {"8/8/8/3k4/8/8/8/KQ3q2 w - - 0 1", true, tb::WIN, 1},    // the queen is taken at once
        {"r3k3/8/8/8/8/8/8/4K3 w q - 0 1", false, 0, 0},          // castling rights
        {"8/8/8/3k4/8/8/2PP4/KQ6 w - - 0 1", false, 0, 0},        // five pieces
    };
    for (const probe_case& c : cases) {
        SCOPED_TRACE(c.fen);
        position p = testutil::setup(c.fen);
        int wdl = 9, dtz = 9;
        EXPECT_EQ(tb::probe_wdl(&p, &wdl), c.probed);
        EXPECT_EQ(tb::probe_dtz(&p, &dtz), c.probed);
        if (!c.probed) continue;
        EXPECT_EQ(wdl, c.wdl);
        EXPECT_EQ(dtz, c.dtz);
    }
}

// A probe leaves the record as it was.
TEST(Syzygy, ProbeLeavesThePositionAlone) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    tables_off off;
    ASSERT_GT(tb::load(TABLES).tables, 0);
    position p = testutil::setup("8/8/8/3pP3/8/1k6/8/K7 w - d6 0 1");
    const position before = p;
    int v = 0;
    ASSERT_TRUE(tb::probe_dtz(&p, &v));
    move_entry moves[MAX_MOVES];
    tb::root_rank ranks[MAX_MOVES];
    ASSERT_GT(tb::rank_root_moves(&p, moves, generate_legal_moves(&p, moves), true, ranks), 0);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

// At the root a won position keeps only the moves nearest to the win, a
// drawn one every drawing move; the fifty-move rule ranks a win it spoils
// below a sure one.
TEST(Syzygy, RootKeepsTheBestResult) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    tables_off off;
    ASSERT_GT(tb::load(TABLES).tables, 0);
    {
        // KPvK: only the king moves that keep the win, nearest first
        position p = testutil::setup("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        move_entry moves[MAX_MOVES];
        tb::root_rank ranks[MAX_MOVES];
        const int n = generate_legal_moves(&p, moves);
        const int kept = tb::rank_root_moves(&p, moves, n, true, ranks);
        ASSERT_GT(kept, 0);
        for (int i = 0; i < n; ++i) {
            position q = p;
            domove(moves[i], &q);
            int w = 0;
            ASSERT_TRUE(tb::probe_wdl(&q, &w));
            undomove(&q);
            if (i < kept) {
                EXPECT_EQ(w, tb::LOSS) << testutil::fen_of(&p);
                EXPECT_EQ(ranks[i].dtz, ranks[0].dtz);
            } else {
                EXPECT_LT(ranks[i].rank, ranks[0].rank);
            }
        }
    }
    {
        // a drawn KPvK keeps every drawing move and no losing one
        position p = testutil::setup("8/8/8/4k3/8/8/4P3/4K3 b - - 0 1");
        move_entry moves[MAX_MOVES];
        tb::root_rank ranks[MAX_MOVES];
        const int n = generate_legal_moves(&p, moves);
        const int kept = tb::rank_root_moves(&p, moves, n, true, ranks);
        int draws = 0;
        for (int i = 0; i < n; ++i) draws += ranks[i].dtz == 0 ? 1 : 0;
        EXPECT_EQ(kept, draws);
        EXPECT_GT(kept, 1);
    }
    {
        // a win of 29 plies with the clock at 80: spoiled under the rule,
        // sure without it
        position p = testutil::setup("8/8/8/8/3k4/8/8/KR6 w - - 80 1");
        move_entry moves[MAX_MOVES];
        tb::root_rank on[MAX_MOVES], without[MAX_MOVES];
        const int n = generate_legal_moves(&p, moves);
        move_entry copy[MAX_MOVES];
        std::copy(moves, moves + n, copy);
        ASSERT_GT(tb::rank_root_moves(&p, moves, n, true, on), 0);
        ASSERT_GT(tb::rank_root_moves(&p, copy, n, false, without), 0);
        EXPECT_GT(on[0].dtz, 20);
        EXPECT_EQ(on[0].dtz, without[0].dtz);
        EXPECT_LT(on[0].rank, without[0].rank);
    }
}

// Folders and files that hold no usable table: each is named in one line,
// never read past its end, and no probe answers from it.
TEST(Syzygy, UnusableFilesAreRefused) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    tables_off off;
    {
        const tb::load_result r = tb::load("/nonexistent/syzygy");
        EXPECT_EQ(r.tables, 0);
        EXPECT_EQ(r.largest, 0);
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0], "Syzygy folder not found: /nonexistent/syzygy");
        EXPECT_EQ(tb::largest(), 0);
    }
    {
        temp_dir d;
        d.write("README.txt", "tables go here\n");
        d.write("KQvK.txt", "not a table");
        d.write("notes.rtbw", "no material in this name");
        d.write("KQvKX.rtbw", "no such piece");
        std::filesystem::create_directory(d.path + "/KRvK.rtbw");
        const tb::load_result r = tb::load(d.path);
        EXPECT_EQ(r.tables, 0);
        EXPECT_EQ(r.problems.size(), 1u);  // the folder named like a table
    }
    const long kqvk = static_cast<long>(std::filesystem::file_size(TABLES + "/KQvK.rtbw"));
    const long krvkp = static_cast<long>(std::filesystem::file_size(TABLES + "/KRvKP.rtbw"));
    struct bad_case {
        const char* file;
        long keep;           // bytes kept of the real file; -1 for `bytes` instead
        std::string bytes;
        const char* why;
    };
    const std::vector<bad_case> cases = {
        {"KQvK.rtbw", 0, "", "empty"},
        {"KQvK.rtbw", 3, "", "too short to be a table"},
        {"KQvK.rtbw", 5, "", "too short to be a table"},
        {"KQvK.rtbw", 8, "", "cut short"},
        {"KQvK.rtbw", kqvk / 2, "", "cut short"},
        {"KQvK.rtbw", kqvk - 40, "", "cut short"},
        {"KRvKP.rtbw", 40, "", "cut short"},
        {"KRvKP.rtbw", krvkp / 3, "", "cut short"},
        {"KRvKP.rtbw", krvkp - 100, "", "cut short"},
        {"KQvK.rtbw", -1, std::string("\x71\xe8\x23\x5e", 4) + std::string(200, '\0'), "not a table file (wrong magic bytes)"},
        {"KQvK.rtbw", -1, file_bytes(TABLES + "/KQvK.rtbz"), "not a table file (wrong magic bytes)"},
        {"KQvK.rtbw", -1, std::string(5000, 'x'), "not a table file (wrong magic bytes)"},
        // the header of another table under this name
        {"KQvK.rtbw", -1, file_bytes(TABLES + "/KPvK.rtbw"), "not the table its name says"},
        {"KRvK.rtbw", -1, file_bytes(TABLES + "/KQvK.rtbw"), "its piece order does not fit its name"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " keeping " + std::to_string(c.keep));
        temp_dir d;
        if (c.keep >= 0) d.copy(c.file, c.keep);
        else d.write(c.file, c.bytes);
        d.copy("KBvK.rtbw");
        const tb::load_result r = tb::load(d.path);
        EXPECT_EQ(r.tables, 1);  // the sound table beside it still counts
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0], "Syzygy file refused: " + d.path + "/" + c.file + " (" + c.why + ")");
        const std::string fen = std::string(c.file).rfind("KQ", 0) == 0 ? "8/8/8/8/3k4/8/8/KQ6 w - - 0 1"
                              : std::string(c.file).rfind("KRv", 0) == 0 && std::string(c.file).size() > 9 ? "8/8/8/3k4/8/3p4/8/KR6 w - - 0 1"
                                                                         : "8/8/8/8/3k4/8/8/KR6 w - - 0 1";
        position p = testutil::setup(fen);
        int v = 0;
        EXPECT_FALSE(tb::probe_wdl(&p, &v));
        position b = testutil::setup("8/8/8/8/3k4/8/8/KB6 w - - 0 1");
        EXPECT_TRUE(tb::probe_wdl(&b, &v));
        EXPECT_EQ(v, tb::DRAW);
    }
    {
        // a distance file cut short: the win/draw/loss still answers
        temp_dir d;
        d.copy("KQvK.rtbw");
        d.copy("KQvK.rtbz", 100);
        const tb::load_result r = tb::load(d.path);
        EXPECT_EQ(r.tables, 1);
        EXPECT_EQ(r.dtz_tables, 0);
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0], "Syzygy file refused: " + d.path + "/KQvK.rtbz (cut short)");
        position p = testutil::setup("8/8/8/8/3k4/8/8/KQ6 w - - 0 1");
        int v = 0;
        EXPECT_TRUE(tb::probe_wdl(&p, &v));
        EXPECT_EQ(v, tb::WIN);
        EXPECT_FALSE(tb::probe_dtz(&p, &v));
    }
}

// Real files with bytes changed anywhere, in the header and in the
// compressed data, and cut at every length: loading reads nothing outside
// the file (the sanitizer build checks each read), and whatever a kept file
// answers is a result the tables can give.
TEST(Syzygy, DamagedFilesAreReadWithinTheirBounds) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    tables_off off;
    std::mt19937 rng(99);
    const int rounds = under_sanitizers() ? 60 : 200;
    for (const char* name : {"KQvK", "KBNvK", "KPvK", "KRvKR", "KPvKP"}) {
        SCOPED_TRACE(name);
        const std::string wdl = file_bytes(TABLES + "/" + name + ".rtbw");
        const std::string dtz = file_bytes(TABLES + "/" + name + ".rtbz");
        std::vector<std::string> fens;
        for (int k = 0; k < 8; ++k) {
            const std::string f = random_position(name, k & 1, k & 2, &rng);
            if (!f.empty()) fens.push_back(f);
        }
        for (int round = 0; round < rounds; ++round) {
            std::string w = wdl, z = dtz;
            std::string& target = round & 1 ? z : w;
            const int changes = 1 + static_cast<int>(rng() % 8);
            for (int c = 0; c < changes; ++c) {
                // most changes near the start, where the layout is read
                const size_t limit = rng() % 2 ? std::min<size_t>(target.size(), 256) : target.size();
                target[rng() % limit] = static_cast<char>(rng());
            }
            if (round % 5 == 0) target.resize(rng() % target.size());
            temp_dir d;
            d.write(std::string(name) + ".rtbw", w);
            d.write(std::string(name) + ".rtbz", z);
            const tb::load_result r = tb::load(d.path);
            // each file kept or refused in one line; a refused first file leaves the second unread
            EXPECT_EQ(r.tables + static_cast<int>(r.problems.size()), r.tables == 1 && r.dtz_tables == 0 ? 2 : 1);
            for (const std::string& fen : fens) {
                position p = testutil::setup(fen);
                int v = 0;
                if (tb::probe_wdl(&p, &v)) {
                    EXPECT_TRUE(v >= tb::LOSS && v <= tb::WIN) << fen;
                }
                if (tb::probe_dtz(&p, &v)) {
                    EXPECT_LT(std::abs(v), 100000) << fen;
                }
                move_entry moves[MAX_MOVES];
                tb::root_rank ranks[MAX_MOVES];
                const int n = generate_legal_moves(&p, moves);
                const int kept = tb::rank_root_moves(&p, moves, n, true, ranks);
                EXPECT_TRUE(kept == -1 || (kept >= 1 && kept <= n)) << fen;
            }
        }
    }
}

// Several folders: each table counted once, the largest piece count found.
TEST(Syzygy, SeveralFolders) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    tables_off off;
    temp_dir a, b;
    a.copy("KQvK.rtbw");
    a.copy("KQvK.rtbz");
    b.copy("KQvK.rtbw");
    b.copy("KRvKP.rtbw");
    const tb::load_result r = tb::load(a.path + ":" + b.path + "::/nonexistent");
    EXPECT_EQ(r.tables, 2);
    EXPECT_EQ(r.dtz_tables, 1);
    EXPECT_EQ(r.largest, 4);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0], "Syzygy folder not found: /nonexistent");
    const tb::load_result all = tb::load(TABLES);
    EXPECT_EQ(all.tables, static_cast<int>(table_names(TABLES).size()));
    EXPECT_EQ(all.dtz_tables, all.tables);
    EXPECT_TRUE(all.problems.empty());
    EXPECT_EQ(tb::load("").tables, 0);
    EXPECT_EQ(tb::largest(), 0);
}

// The score a table hit gives a node inside the search: beyond any
// evaluation and below mate, only just after a capture or pawn move and at a
// remaining depth of at least SyzygyProbeDepth; the fifty-move rule as the
// option says.
TEST(Syzygy, NodeScoresForTheSearch) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    tables_off off;
    engine_settings settings;
    ASSERT_GT(tb::load(TABLES).tables, 0);
    struct node_case {
        const char* fen;
        int depth, probe_depth;
        bool rule50;
        bool settled;
        int score;  // at ply 3
    };
    const node_case cases[] = {
        {"8/8/8/8/3k4/8/8/KR6 w - - 0 1", 1, 1, true, true, TB_WIN - 3},
        {"8/8/8/8/3k4/8/8/KR6 b - - 0 1", 1, 1, true, true, -TB_WIN + 3},
        {"8/8/8/4k3/8/8/4P3/4K3 b - - 0 1", 1, 1, true, true, 0},
        {"8/8/8/8/3k4/8/8/KR6 w - - 1 1", 1, 1, true, false, 0},   // no capture or pawn move just made
        {"8/8/8/8/3k4/8/8/KR6 w - - 0 1", 2, 1, true, true, TB_WIN - 3},
        {"8/8/8/8/3k4/8/8/KR6 w - - 0 1", 4, 5, true, false, 0},   // less depth left than the option asks
        {"8/8/8/8/3k4/8/8/KR6 w - - 0 1", 0, 1, true, false, 0},   // a leaf
        {"8/8/8/8/3k4/8/8/KR6 w - - 0 1", 5, 5, true, true, TB_WIN - 3},
        {"8/8/8/8/3k4/8/8/KR6 w - - 0 1", 9, 5, true, true, TB_WIN - 3},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 1, 1, true, false, 0},
    };
    for (const node_case& c : cases) {
        SCOPED_TRACE(c.fen);
        settings.syzygy_probe_depth = c.probe_depth;
        settings.syzygy_rule50 = c.rule50;
        position p = testutil::setup(c.fen);
        int score = 12345;
        EXPECT_EQ(table_score(settings, &p, c.depth, 3, &score), c.settled);
        if (c.settled) {
            EXPECT_EQ(score, c.score);
        }
    }
    EXPECT_GT(TB_BOUND, 100000);
    EXPECT_EQ(TB_BOUND, TB_WIN - MAX_PLY);
    EXPECT_LT(TB_WIN, MATE_BOUND);
}

}  // namespace
