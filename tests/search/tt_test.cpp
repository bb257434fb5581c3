// The transposition table: entries stored and read back, the replacement of
// a full cluster, resizing and clearing, and the table under the search: the
// same results where they must be the same, fewer nodes, and no draw that
// depends on the path carried over to another path.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "bench/signature.h"
#include "search/classic/search.h"
#include "search/state.h"
#include "search/classic/table_use.h"
#include "search/tt.h"
#include "board/makemove.h"
#include "search_util.h"
#include "text/output.h"
#include "test_util.h"
#include "uci_util.h"

using testutil::setup;

namespace {

// The entry the table holds for key, if any.
std::optional<tt_entry> probe(const hash_table* t, uint64_t key) {
    tt_entry found;
    if (tt_probe(t, key, &found) == nullptr) return std::nullopt;
    return found;
}

// A one-megabyte table for one test, freed at its end.
struct small_table {
    hash_table t;
    explicit small_table(int mb = 1) { EXPECT_TRUE(tt_resize(&t, mb)); }
    ~small_table() { tt_free(&t); }
};

// The search context of the tests works with table t for one scope.
struct table_for_search {
    search_context* s;
    hash_table* before;
    table_for_search(search_context* ctx, hash_table* t) : s(ctx), before(ctx->table) { s->table = t; }
    ~table_for_search() { s->table = before; }
};

// Keys that share their cluster in a table of any size: the cluster comes
// from the key's high bits.
uint64_t same_cluster_key(int i) { return 0xabcdef0000000000ULL | static_cast<uint64_t>(i + 1); }

}  // namespace

TEST(TranspositionTable, EntriesComeBackAsStored) {
    small_table st;
    hash_table* t = &st.t;
    struct Case {
        int score, bound, depth, store_ply, read_ply, read_score;
    };
    const Case cases[] = {
        {35, TT_EXACT, 7, 3, 9, 35},
        {-1200, TT_LOWER, 1, 0, 4, -1200},
        // the largest score that is neither a mate nor a table result
        {TB_BOUND, TT_UPPER, 12, 5, 1, TB_BOUND},
        {-TB_BOUND, TT_LOWER, 12, 5, 1, -TB_BOUND},
        // a table win found at ply 3, three plies from the root, counts from
        // its node as a mate does: read at ply 6 it lies six from the root
        {TB_WIN - 3, TT_LOWER, 4, 3, 6, TB_WIN - 6},
        {3 - TB_WIN, TT_UPPER, 4, 3, 1, 1 - TB_WIN},
        // a mate 7 plies from the root seen at ply 3 is 4 plies from its
        // node: at ply 5 it lies 9 plies from the root, at ply 1 five
        {MATE - 7, TT_EXACT, 4, 3, 5, MATE - 9},
        {MATE - 7, TT_LOWER, 4, 3, 1, MATE - 5},
        {7 - MATE, TT_UPPER, 4, 3, 6, 10 - MATE},
        {7 - MATE, TT_EXACT, 4, 3, 2, 6 - MATE},
        {MATE - 1, TT_EXACT, 60, 0, 0, MATE - 1},
    };
    for (int i = 0; i < static_cast<int>(sizeof cases / sizeof cases[0]); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const uint64_t key = 0x1234567890abcdefULL * static_cast<uint64_t>(i + 3);
        const uint16_t move = static_cast<uint16_t>(100 + i);
        tt_store(t, key, tt_score_to_table(c.score, c.store_ply), c.bound, c.depth, move);
        const std::optional<tt_entry> e = probe(t, key);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(tt_score_from_table(e->score, c.read_ply), c.read_score);
        EXPECT_EQ(e->info & 3, c.bound);
        EXPECT_EQ(e->depth, c.depth);
        EXPECT_EQ(e->move, move);
    }
}

// What an entry settles for a node, in the node's own terms: beta for a cut,
// alpha for a fail low; an exact score inside the window and an entry not
// deep enough settle nothing.
TEST(TranspositionTable, EntrySettlesOnlyWhatItProves) {
    struct Case {
        int score, bound, entry_depth;
        int alpha, beta, depth;
        bool settles;
        int result;
    };
    const Case cases[] = {
        {50, TT_LOWER, 5, 0, 40, 5, true, 40},
        {50, TT_LOWER, 5, 0, 60, 5, false, 0},
        {50, TT_LOWER, 4, 0, 40, 5, false, 0},     // too shallow
        {50, TT_LOWER, 9, -100, 50, 5, true, 50},  // a score equal to beta cuts
        {-20, TT_UPPER, 5, -10, 40, 3, true, -10},
        {-20, TT_UPPER, 5, -30, 40, 3, false, 0},
        {-20, TT_UPPER, 5, -20, 40, 3, true, -20},
        {10, TT_EXACT, 5, 0, 40, 5, false, 0},     // inside the window
        {10, TT_EXACT, 5, 20, 40, 5, true, 20},
        {10, TT_EXACT, 5, -40, 5, 5, true, 5},
        {10, TT_EXACT, -1, -40, 5, 1, false, 0},   // a move kept without its score
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " bound " + std::to_string(c.bound) + " window " +
                     std::to_string(c.alpha) + "," + std::to_string(c.beta));
        tt_entry e{1, c.score, 0, static_cast<int8_t>(c.entry_depth), static_cast<uint8_t>(c.bound)};
        int result = 0;
        EXPECT_EQ(tt_settles(e, c.alpha, c.beta, c.depth, 0, &result), c.settles);
        if (c.settles) {
            EXPECT_EQ(result, c.result);
        }
    }
}

TEST(TranspositionTable, KeysOfOneClusterNeverReadEachOther) {
    small_table st;
    hash_table* t = &st.t;
    ASSERT_EQ(tt_cluster_of(t, same_cluster_key(0)), tt_cluster_of(t, same_cluster_key(7)));
    // four ways: four keys fit, each reads its own entry
    for (int i = 0; i < TT_WAYS; ++i) tt_store(t, same_cluster_key(i), 10 * i, TT_EXACT, 3 + i, 0);
    for (int i = 0; i < TT_WAYS; ++i) {
        const std::optional<tt_entry> e = probe(t, same_cluster_key(i));
        ASSERT_TRUE(e.has_value()) << i;
        EXPECT_EQ(e->score, 10 * i);
    }
    // a key of the same cluster that was never stored is not found
    EXPECT_FALSE(probe(t, same_cluster_key(TT_WAYS)).has_value());
    // the fifth key takes the way of the shallowest entry
    tt_store(t, same_cluster_key(TT_WAYS), 99, TT_LOWER, 9, 0);
    EXPECT_FALSE(probe(t, same_cluster_key(0)).has_value());
    for (int i = 1; i <= TT_WAYS; ++i) EXPECT_TRUE(probe(t, same_cluster_key(i)).has_value()) << i;
    // after two searches even the deepest old entry gives way to a new one
    tt_new_search(t);
    tt_new_search(t);
    tt_store(t, same_cluster_key(20), 1, TT_EXACT, 1, 0);
    tt_store(t, same_cluster_key(21), 1, TT_EXACT, 1, 0);
    tt_store(t, same_cluster_key(22), 1, TT_EXACT, 1, 0);
    tt_store(t, same_cluster_key(23), 1, TT_EXACT, 1, 0);
    EXPECT_FALSE(probe(t, same_cluster_key(TT_WAYS)).has_value());
    for (int i = 20; i <= 23; ++i) EXPECT_TRUE(probe(t, same_cluster_key(i)).has_value()) << i;
}

// Threads share the table without a lock: a slot whose two words come from
// two different stores (one thread's key word, another's data word) gives
// neither key back, and is read as no entry.
TEST(TranspositionTable, HalfWrittenEntryIsNone) {
    small_table st;
    hash_table* t = &st.t;
    const uint64_t a = same_cluster_key(0), b = same_cluster_key(1);
    const tt_entry first{a, 120, 321, 9, static_cast<uint8_t>(TT_EXACT)};
    const tt_entry second{b, -40, 654, 3, static_cast<uint8_t>(TT_LOWER)};
    tt_slot& slot = tt_cluster_of(t, a)->e[0];
    tt_write(slot, first);
    ASSERT_TRUE(probe(t, a).has_value());
    EXPECT_EQ(probe(t, a)->move, 321);
    tt_slot other;
    tt_write(other, second);
    for (const bool key_word_of_second : {false, true}) {
        tt_slot torn = slot;
        if (key_word_of_second) torn.check = other.check;
        else torn.data = other.data;
        slot = torn;
        EXPECT_FALSE(probe(t, a).has_value()) << key_word_of_second;
        EXPECT_FALSE(probe(t, b).has_value()) << key_word_of_second;
        tt_write(slot, first);
    }
    // whole entries read back whole
    const tt_entry back = tt_read(slot);
    EXPECT_EQ(back.key, a);
    EXPECT_EQ(back.score, 120);
    EXPECT_EQ(back.depth, 9);
    EXPECT_EQ(back.info, TT_EXACT);
}

TEST(TranspositionTable, SameKeyKeepsTheDeeperResultOfThisSearch) {
    small_table st;
    hash_table* t = &st.t;
    const uint64_t key = 42;
    tt_store(t, key, 70, TT_LOWER, 8, 555);
    // a shallower bound leaves it; an entry without a move keeps the move
    tt_store(t, key, 10, TT_UPPER, 3, 0);
    EXPECT_EQ(probe(t, key)->score, 70);
    EXPECT_EQ(probe(t, key)->depth, 8);
    // an exact score replaces it, keeping the move when it brings none
    tt_store(t, key, 12, TT_EXACT, 3, 0);
    EXPECT_EQ(probe(t, key)->score, 12);
    EXPECT_EQ(probe(t, key)->move, 555);
    // in a later search any result replaces it
    tt_store(t, key, 80, TT_LOWER, 9, 0);
    tt_new_search(t);
    tt_store(t, key, -5, TT_UPPER, 1, 777);
    EXPECT_EQ(probe(t, key)->score, -5);
    EXPECT_EQ(probe(t, key)->move, 777);
}

TEST(TranspositionTable, ResizeAndClearEmptyTheTable) {
    hash_table t;
    EXPECT_EQ(t.clusters, nullptr) << "no table until a size is given";
    EXPECT_EQ(tt_hashfull(&t), 0);
    ASSERT_TRUE(tt_resize(&t, 1));
    EXPECT_EQ(t.size_mb, 1);
    EXPECT_EQ(t.count * sizeof(tt_cluster), 1024u * 1024u);
    tt_store(&t, 5, 1, TT_EXACT, 2, 0);
    ASSERT_TRUE(probe(&t, 5).has_value());
    // the same size again: emptied
    ASSERT_TRUE(tt_resize(&t, 1));
    EXPECT_FALSE(probe(&t, 5).has_value());
    tt_store(&t, 5, 1, TT_EXACT, 2, 0);
    ASSERT_TRUE(tt_resize(&t, 3));
    EXPECT_EQ(t.count * sizeof(tt_cluster), 3u * 1024u * 1024u);
    EXPECT_FALSE(probe(&t, 5).has_value());
    tt_store(&t, 5, 1, TT_EXACT, 2, 0);
    tt_clear(&t);
    EXPECT_FALSE(probe(&t, 5).has_value());
    // hashfull counts this search's entries among the first thousand
    for (uint64_t c = 0; c < 250; ++c)
        for (tt_slot& e : t.clusters[c].e) tt_write(e, tt_entry{c + 1, 0, 0, 1, static_cast<uint8_t>(TT_EXACT)});
    EXPECT_EQ(tt_hashfull(&t), 1000);
    tt_write(t.clusters[0].e[0], tt_entry{});
    EXPECT_EQ(tt_hashfull(&t), 999);
    tt_new_search(&t);
    EXPECT_EQ(tt_hashfull(&t), 0);
    // size 0: nothing left allocated
    ASSERT_TRUE(tt_resize(&t, 0));
    EXPECT_EQ(t.clusters, nullptr);
    EXPECT_EQ(t.size_mb, 0);
}

TEST(TranspositionTable, SideToMoveKeepsNullMovePositionsApart) {
    EXPECT_NE(tt_key(0x1234, WHITE), tt_key(0x1234, BLACK));
    EXPECT_EQ(tt_key(0x1234, WHITE), 0x1234u);
}

// A packed move names, in a position, the one legal move that packs to it,
// or no legal move: the table's move of another position under the same key,
// squares off the board and promotion kinds that fit no move are refused.
// On the fixed positions every packed value is tried, on those of random
// games (Chess960 among them) every one of the side to move's pieces.
TEST(TranspositionTable, PackedMoveNamesOnlyItsOwnMove) {
    const std::vector<std::pair<std::string, bool>> fixed = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", false},
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", false},
        {"4k3/8/8/8/8/8/6p1/4K2R b K - 0 1", false},
        {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", true},
        {"r5kr/8/8/8/8/8/8/R5KR b HAha - 0 1", true},
        {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", true},
    };
    std::vector<int> listed(65536, -1);  // the legal move that packs to each value
    auto check = [&listed](position* p, bool every_value) {
        move_entry list[MAX_MOVES];
        const int n = generate_legal_moves(p, list);
        for (int i = 0; i < n; ++i) listed[tt_pack_move(list[i])] = i;
        const position before = *p;
        int named = 0;
        for (int v = 1; v < 65536; ++v) {
            const int from = v & 127;
            if (!every_value && (from >= 120 || p->board[from] * p->color <= 0 || p->board[from] == BORDER)) continue;
            const uint16_t packed = static_cast<uint16_t>(v);
            const move_entry* want = listed[v] >= 0 ? &list[listed[v]] : nullptr;
            move_entry m{};
            const bool found = tt_unpack_move(p, packed, &m) && leaves_king_safe(p, m);
            ASSERT_EQ(found, want != nullptr) << "packed " << v << " " << testutil::fen_of(p);
            if (!found) continue;
            ++named;
            EXPECT_EQ(testutil::fields_of(m), testutil::fields_of(*want)) << "packed " << v;
        }
        EXPECT_EQ(named, n);
        for (int i = 0; i < n; ++i) listed[tt_pack_move(list[i])] = -1;
        EXPECT_EQ(std::memcmp(p, &before, sizeof before), 0) << "reading a packed move changed the record";
        move_entry m{};
        EXPECT_FALSE(tt_unpack_move(p, 0, &m));
    };
    for (const auto& [fen, rules] : fixed) {
        testutil::chess960_on guard(rules);
        position p = setup(fen);
        check(&p, true);
    }
    std::vector<std::pair<std::string, bool>> starts = fixed;
    starts.push_back({START_FEN, false});
    testutil::random_walks(starts, 40, 40, 7, [&](position* p) { check(p, false); });
}

// ---------------------------------------------------------- under the search

namespace {

// A go to depth on a fresh record of fen; the score of the last depth and the move.
struct search_result {
    std::string score, best;
};

search_result search_fen(const std::string& fen, int depth) {
    position p = setup(fen);
    const searchutil::go_output out = searchutil::run_go(&p, "go depth " + std::to_string(depth));
    search_result r;
    if (!out.info.empty()) r.score = searchutil::score_of(out.info.back());
    r.best = out.bestmove;
    return r;
}

}  // namespace

// Mates are found at the same distance with a table, in a fresh table and
// in one that holds the previous searches of the same positions.
TEST(TableSearch, MatesAtTheSameDistance) {
    const struct {
        const char* fen;
        int depth;
    } cases[] = {
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 4},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 5},
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", 6},
        {"6k1/8/5K2/8/8/8/8/1R6 w - - 0 1", 6},
        {"2k5/8/1K6/8/8/8/8/3R4 b - - 0 1", 6},  // mated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const search_result plain = search_fen(c.fen, c.depth);
        small_table st(2);
        table_for_search with(searchutil::ctx, &st.t);
        const search_result first = search_fen(c.fen, c.depth);
        const search_result again = search_fen(c.fen, c.depth);
        EXPECT_EQ(plain.score.rfind("mate ", 0), 0u) << plain.score;
        EXPECT_EQ(first.score, plain.score);
        EXPECT_EQ(again.score, plain.score);
        if (plain.score.rfind("mate", 0) == 0) {
            EXPECT_EQ(first.best, plain.best);
        }
    }
}

// A draw by the fifty-move rule rests on the moves before the position: with
// 99 half-moves already played every line is drawn two plies on (with 97,
// four), while the same position (the same key) at 0 is a win. The first search must leave
// nothing in the table that makes the second think it drawn.
TEST(TableSearch, DrawOfOnePathDoesNotCarryOverToAnother) {
    const char* const near_fifty[] = {"8/8/8/4k3/8/8/8/KQ6 w - - 99 80", "8/8/8/4k3/8/8/8/KQ6 w - - 97 80"};
    const char* const fresh = "8/8/8/4k3/8/8/8/KQ6 w - - 0 80";
    for (int depth = 4; depth <= 6; ++depth) {
        const search_result plain = search_fen(fresh, depth);
        for (const char* drawn : near_fifty) {
            SCOPED_TRACE(std::string(drawn) + " depth " + std::to_string(depth));
            small_table st;
            table_for_search with(searchutil::ctx, &st.t);
            const search_result first = search_fen(drawn, depth);
            // at 99 every line is drawn on the opponent's reply
            if (std::string(drawn).find(" 99 ") != std::string::npos) {
                EXPECT_EQ(first.score, "cp 0");
            }
            EXPECT_EQ(search_fen(fresh, depth).score, plain.score);
        }
    }
}

// The same with a repetition. Black, two rooks down, gives perpetual check:
// the game went ...Qe1+ Kh2, so in the search ...Qh4+ Kg1 Qe1+ repeats a
// position of the game three plies on. Searched again from the bare
// position, whose own repetition lies a ply further, nothing of that may
// remain.
TEST(TableSearch, RepetitionOfOneGameDoesNotCarryOverToAnother) {
    const char* const before = "k7/8/2RR4/8/7q/8/6P1/6K1 b - - 0 1";
    const char* const bare = "k7/8/2RR4/8/8/8/6PK/4q3 b - - 2 2";
    for (int depth = 2; depth <= 6; ++depth) {
        SCOPED_TRACE(depth);
        const search_result plain = search_fen(bare, depth);
        small_table st;
        table_for_search with(searchutil::ctx, &st.t);
        position p = setup(before);
        for (const char* m : {"h4e1", "g1h2"}) {
            const std::optional<move_entry> move = scan_input(m, p);
            ASSERT_TRUE(move.has_value()) << m;
            domove(*move, &p);
        }
        const searchutil::go_output game = searchutil::run_go(&p, "go depth " + std::to_string(depth));
        ASSERT_FALSE(game.info.empty());
        if (depth >= 3) {
            EXPECT_EQ(searchutil::score_of(game.info.back()), "cp 0") << "the perpetual check of the game";
        }
        // the position after ...Qh4+ was a draw only in this game: it keeps
        // at most its move, with no score that could settle a node
        position q = setup(bare);
        const std::optional<move_entry> move = scan_input("e1h4", q);
        ASSERT_TRUE(move.has_value());
        domove(*move, &q);
        const std::optional<tt_entry> e = probe(&st.t, tt_key(q.hash_key, q.color));
        ASSERT_TRUE(e.has_value()) << "the node after ...Qh4+ was searched and stored";
        EXPECT_LT(static_cast<int>(e->depth), 1) << "score " << e->score;
        EXPECT_EQ(search_fen(bare, depth).score, plain.score);
    }
}

// The table cuts the signature's searches and counts its hits; without one
// nothing is counted.
TEST(TableSearch, FewerNodesOnTheSignaturePositions) {
    uint64_t without = 0, with_table = 0;
    for (const signature::entry& e : signature::positions) without += signature::nodes_of(e);
    EXPECT_EQ(without, signature::expected_total);
    EXPECT_EQ(signature::context()->hash_hits, 0u);
    small_table st(16);
    table_for_search with(signature::context(), &st.t);
    uint64_t hits = 0;
    for (const signature::entry& e : signature::positions) {
        tt_clear(&st.t);
        with_table += signature::nodes_of(e);
        hits += signature::context()->hash_hits;
    }
    EXPECT_LT(with_table, without);
    EXPECT_GT(hits, 0u);
}

// ------------------------------------------------------- through the program

TEST(TableUci, HashOptionsAndWhatTheSearchReports) {
    uci::engine e;
    ASSERT_TRUE(e.started());
    e.send("position startpos");
    e.send("go depth 4");
    std::string r = e.answer();
    EXPECT_EQ(r.find("hashfull"), std::string::npos) << "no table, no hashfull:\n" << r;
    // the first depth finds nothing stored and searches as without a table
    ASSERT_EQ(r.rfind("info depth 1 ", 0), 0u) << r;
    const std::string depth_1 = r.substr(0, r.find(" nps ") + 5);
    e.send("setoption name hash value 8");
    e.send("position startpos");
    e.send("go depth 4");
    r = e.answer();
    EXPECT_NE(r.find("\narg1: hash\narg2: value\narg3: 8\narg4: \narg5: \n" + depth_1), std::string::npos) << r;
    EXPECT_NE(r.find(" score cp 0 hashfull 0 time "), std::string::npos) << r;
    e.send("setoption name Clear Hash");
    e.send("ucinewgame");
    EXPECT_EQ(e.sync(), "\narg1: Clear\narg2: Hash\narg3: \narg4: \narg5: \nreadyok\n");
    // beyond the largest size the option takes its largest; 0 frees the table
    e.send("setoption name Hash value 0");
    e.send("position startpos");
    e.send("go depth 3");
    r = e.answer();
    EXPECT_EQ(r.find("hashfull"), std::string::npos) << r;
    const std::string log = cli::read_file(e.dir() + "/Vorn.log");
    // hash hits counted with the table, none without
    EXPECT_NE(log.find("depth 4  hash-hits 0 "), std::string::npos) << log;
    const size_t with_table = log.find("setoption name hash value 8");
    ASSERT_NE(with_table, std::string::npos);
    const size_t d4 = log.find("depth 4  hash-hits ", with_table);
    ASSERT_NE(d4, std::string::npos);
    EXPECT_NE(log.compare(d4, 21, "depth 4  hash-hits 0 "), 0) << log.substr(d4, 40);
}

TEST(TableUci, HashOfVornCfgAndTheLogHeader) {
    uci::engine e(std::vector<cli::file>{{"Vorn.cfg", "Hash=4\n"}});
    ASSERT_TRUE(e.started());
    e.send("position startpos");
    e.send("go depth 3");
    const std::string r = e.answer();
    EXPECT_NE(r.find(" hashfull "), std::string::npos) << r;
    const std::string log = cli::read_file(e.dir() + "/Vorn.log");
    EXPECT_NE(log.find("\nhashsize: 4 MB\nown book: 0 [off]\nuse book to depth: 0 [no limit]\n"), std::string::npos)
        << log;
}
