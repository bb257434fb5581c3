// The move generator and make/unmake against Stockfish on positions reached
// by seeded random walks, in standard chess and in Chess960. For every
// position reached, Stockfish also plays the walk itself, so the board, side,
// castling rights and counters that domove produced are checked as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "position/tables.h"
#include "tests/oracle.h"
#include "test_util.h"

namespace {

// Where a set of walks starts, and how many walks start there.
struct walk_root {
    const char* fen;
    int walks;
};

// Standard chess: the start position and the usual perft positions, rich in
// castling, en passant and promotions.
const walk_root standard_roots[] = {
    {START_FEN, 8},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4},
};

// Chess960 rules on standard arrays; random arrays are added by the test.
const walk_root chess960_roots[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 3},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w HAha - 0 1", 3},
};

// Random Chess960 starting arrays walked from.
constexpr int CHESS960_ARRAYS = 30;
// Positions compared per walk, and the most plies between two of them.
constexpr int SAMPLES_PER_WALK = 5;
constexpr int MAX_GAP = 14;
// Differences reported in full; the rest are only counted.
constexpr int MAX_REPORTS = 5;

// A random legal Chess960 back rank for White, such as "RNBQKBNR": bishops
// on squares of both colours, the king between the rooks.
std::string chess960_back_rank(std::mt19937& rng) {
    std::string rank(8, ' ');
    rank[2 * (rng() % 4)] = 'B';
    rank[2 * (rng() % 4) + 1] = 'B';
    auto place = [&rank](char piece, unsigned nth_free) {
        for (char& c : rank) {
            if (c != ' ') continue;
            if (nth_free == 0) {
                c = piece;
                return;
            }
            --nth_free;
        }
    };
    place('Q', rng() % 6);
    place('N', rng() % 5);
    place('N', rng() % 4);
    place('R', 0);
    place('K', 0);
    place('R', 0);
    return rank;
}

// The start FEN of a back rank, with Shredder-FEN castling letters.
std::string chess960_fen(const std::string& rank) {
    std::string black = rank;
    for (char& c : black) c = static_cast<char>(c - 'A' + 'a');
    const size_t left = rank.find('R'), right = rank.rfind('R');
    const std::string letters{static_cast<char>('A' + right), static_cast<char>('A' + left),
                              static_cast<char>('a' + right), static_cast<char>('a' + left)};
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w " + letters + " - 0 1";
}

// The i-th space-separated field of a FEN.
std::string fen_field(const std::string& fen, int i) {
    std::istringstream in(fen);
    std::string f;
    for (int k = 0; k <= i; ++k)
        if (!(in >> f)) return "";
    return f;
}

// The en-passant field Stockfish shows: it keeps the square only when a pawn
// of the side to move attacks it.
std::string capturable_ep(const position* p) {
    const int ep = p->ep_square;
    if (ep == 0) return "-";
    const int pawn = p->color;
    const int from1 = pawn == WHITE ? ep + 9 : ep - 9, from2 = pawn == WHITE ? ep + 11 : ep - 11;
    return (p->board[from1] == pawn || p->board[from2] == pawn) ? square_text(ep) : "-";
}

// The text of the walk so far, for reports.
std::string joined(const std::vector<std::string>& moves) {
    std::string s;
    for (const std::string& m : moves) s += (s.empty() ? "" : " ") + m;
    return s.empty() ? "(none)" : s;
}

// How a split of this engine differs from Stockfish's; empty when equal.
// Moves generated twice, missing or extra come first, then at most a dozen
// differing counts. count_move is set to the first move whose counts differ.
std::string compare_splits(const std::vector<split_entry>& ours, const std::vector<split_entry>& theirs,
                           std::string* count_move) {
    std::ostringstream out;
    std::vector<std::string> counts;
    count_move->clear();
    for (size_t i = 0; i < ours.size(); ++i)
        for (size_t j = i + 1; j < ours.size(); ++j)
            if (ours[i].first == ours[j].first) out << "  move " << ours[i].first << " generated twice\n";
    for (const split_entry& e : ours) {
        const split_entry* other = nullptr;
        for (const split_entry& t : theirs)
            if (t.first == e.first) other = &t;
        if (other == nullptr) {
            out << "  move " << e.first << ": vorn " << e.second << ", not a legal move for stockfish\n";
        } else if (other->second != e.second) {
            counts.push_back("  move " + e.first + ": vorn " + std::to_string(e.second) + ", stockfish " +
                             std::to_string(other->second) + "\n");
            if (count_move->empty()) *count_move = e.first;
        }
    }
    for (const split_entry& t : theirs) {
        bool found = false;
        for (const split_entry& e : ours) found = found || e.first == t.first;
        if (!found) out << "  move " << t.first << ": stockfish " << t.second << ", not generated by vorn\n";
    }
    for (size_t i = 0; i < counts.size() && i < 12; ++i) out << counts[i];
    if (counts.size() > 12) out << "  ... and " << counts.size() - 12 << " more moves with other counts\n";
    return out.str();
}

// Describes a perft mismatch: the first differing moves at the root, then the
// same one ply deeper along the first move whose count differs, down to the
// position where a move is missing or extra. The position is left unchanged.
std::string describe_mismatch(oracle* sf, position* p, const std::string& fen, int depth, bool chess960) {
    std::ostringstream out;
    out << "perft " << depth << " differs for FEN " << fen << "\n";
    std::vector<std::string> path;
    for (int d = depth; d >= 1; --d) {
        const std::vector<split_entry> ours = engine_split(p, d);
        std::vector<split_entry> theirs;
        uint64_t total = 0;
        if (!oracle_perft(sf, fen, path, d, &theirs, &total)) {
            out << "  stockfish stopped answering\n";
            break;
        }
        std::string next;
        const std::string diff = compare_splits(ours, theirs, &next);
        out << "after moves " << joined(path) << " (" << oracle_fen_of(p, chess960) << "), perft " << d << ":\n"
            << diff;
        if (diff.empty() || next.empty() || d == 1) break;
        // follow the first move whose count differs
        move_entry list[MAX_MOVES];
        const int n = generate_legal_moves(p, list);
        int k = 0;
        while (k < n && move_text(list[k]) != next) ++k;
        if (k == n) break;
        domove(list[k], p);
        path.push_back(next);
    }
    for (size_t i = 0; i < path.size(); ++i) undomove(p);
    return out.str();
}

// One position of a walk as this engine has it: its FEN and the en-passant
// field Stockfish shows for it.
struct walk_step {
    std::string fen;
    std::string shown_ep;
};

// The step for the current position of a walk.
walk_step step_of(const position* p, bool chess960) { return {oracle_fen_of(p, chess960), capturable_ep(p)}; }

// True when Stockfish's FEN describes the same position as the step.
bool same_position(const walk_step& step, const std::string& replayed) {
    for (int f : {0, 1, 2, 4, 5})
        if (fen_field(step.fen, f) != fen_field(replayed, f)) return false;
    return fen_field(replayed, 3) == step.shown_ep;
}

// Runs the walks and compares each sampled position with Stockfish.
class OracleTest : public testing::Test {
protected:
    static oracle sf;
    static bool started;
    static bool missing;
    static std::string start_error;

    static void TearDownTestSuite() {
        if (started) oracle_stop(&sf);
        started = false;
    }

    void SetUp() override {
        if (!started && start_error.empty()) {
            const std::string path = stockfish_path();
            missing = path.empty();
            if (missing) start_error = "Stockfish not found at /usr/games/stockfish or on PATH";
            else if (!oracle_start(&sf, path)) start_error = "Stockfish at " + path + " did not answer \"uci\"";
            else started = true;
        }
        if (started) return;
        // a Stockfish that is there but broken is always an error
        if (!missing) FAIL() << start_error;
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") FAIL() << start_error << " (required when CI=true)";
        GTEST_SKIP() << start_error << "; install the stockfish package to run the differential test";
    }

    int depth() const { return under_sanitizers() ? 3 : 4; }

    // Records a failure in full; beyond MAX_REPORTS it is only counted.
    void report(const std::string& text) {
        ++failures;
        if (failures <= MAX_REPORTS) ADD_FAILURE() << text;
    }

    // Stops every walk when Stockfish no longer answers.
    void lost_oracle(const std::string& where) {
        ADD_FAILURE() << "stockfish stopped answering; " << where;
        stopped = true;
    }

    // The first move of the walk after which Stockfish's replay no longer
    // shows the position this engine reached: a move generated wrongly or made
    // wrongly. history[k] is the engine's position after k moves.
    std::string first_divergence(const std::string& root, const std::vector<std::string>& moves,
                                 const std::vector<walk_step>& history) {
        std::vector<std::string> prefix;
        for (size_t k = 0; k < moves.size(); ++k) {
            prefix.push_back(moves[k]);
            std::string replayed;
            if (!oracle_fen(&sf, root, prefix, &replayed)) return "stockfish stopped answering";
            if (!same_position(history[k + 1], replayed))
                return "first differing move " + moves[k] + " (move " + std::to_string(k + 1) + ", played from " +
                       history[k].fen + ")\n  vorn:      " + history[k + 1].fen + " (en passant shown " +
                       history[k + 1].shown_ep + ")\n  stockfish: " + replayed +
                       "\n  (stockfish ignores an illegal move and every move after it)";
        }
        return "no single move found";
    }

    // Compares one position of a walk: the position domove produced against
    // Stockfish's replay of the walk, the key against a fresh set-up, and the
    // perft split against Stockfish's. False when the walk should stop, because
    // every later position would differ as well.
    bool check_position(position* p, const std::string& root, const std::vector<std::string>& moves,
                        const std::vector<walk_step>& history, int expected_ep, bool chess960) {
        const std::string fen = history.back().fen;
        const std::string where = "root " + root + ", moves " + joined(moves) + ", FEN " + fen;
        ++compared;

        // Stockfish replays the walk: placement, side, castling, counters
        std::string replayed;
        if (!oracle_fen(&sf, root, moves, &replayed)) {
            lost_oracle(where);
            return false;
        }
        if (!same_position(history.back(), replayed)) {
            report("the walk reached another position than in stockfish; " + where + "\n" +
                   first_divergence(root, moves, history));
            return false;
        }
        EXPECT_EQ(p->ep_square, expected_ep) << where;

        // the same position read from the FEN has the same key and rights
        static position fresh;
        init(&fresh, testutil::shared_record);
        fresh.chess960 = chess960 ? 1 : 0;
        const int read = fenread(&fresh, fen.c_str());
        const std::string fresh_rights = castling_text(&fresh, chess960);
        EXPECT_EQ(read, FEN_OK) << where;
        if (read == FEN_OK) {
            EXPECT_EQ(fresh.hash_key, p->hash_key) << where;
            EXPECT_EQ(fresh_rights, fen_field(fen, 2)) << where;
        }

        // perft split against Stockfish's
        const std::vector<split_entry> ours = engine_split(p, depth());
        std::vector<split_entry> theirs;
        uint64_t total = 0;
        if (!oracle_perft(&sf, fen, {}, depth(), &theirs, &total)) {
            lost_oracle(where);
            return false;
        }
        uint64_t sum = 0;
        for (const split_entry& e : ours) sum += e.second;
        std::string first;
        if (sum == total && compare_splits(ours, theirs, &first).empty()) return true;
        report("vorn " + std::to_string(sum) + ", stockfish " + std::to_string(total) + "; " + where + "\n" +
               describe_mismatch(&sf, p, fen, depth(), chess960));
        return false;
    }

    // One seeded walk from root: moves chosen at random with captures,
    // castling, en passant, promotions and checks favoured, a position
    // compared every few plies and at a mate or stalemate.
    void walk(const std::string& root, bool chess960, unsigned seed) {
        if (stopped) return;
        if (!oracle_set_chess960(&sf, chess960)) return lost_oracle(root);
        static position p;
        init(&p, testutil::shared_record);
        p.chess960 = chess960 ? 1 : 0;
        ASSERT_EQ(fenread(&p, root.c_str()), FEN_OK) << root;
        ASSERT_EQ(castling_text(&p, chess960), fen_field(root, 2)) << root;

        std::mt19937 rng(seed);
        std::vector<std::string> moves;
        std::vector<walk_step> history{step_of(&p, chess960)};
        int ep = p.ep_square;
        int next_sample = static_cast<int>(rng() % MAX_GAP);
        for (int samples = 0; samples < SAMPLES_PER_WALK;) {
            move_entry list[MAX_MOVES];
            const int n = generate_legal_moves(&p, list);
            const int walked = static_cast<int>(moves.size());
            if (walked == next_sample || n == 0) {
                if (!check_position(&p, root, moves, history, ep, chess960)) break;
                ++samples;
                next_sample = walked + 2 + static_cast<int>(rng() % (MAX_GAP - 1));
            }
            if (n == 0) break;

            // weigh the moves; the special ones are picked far more often, and
            // so are double steps that offer an en-passant capture
            unsigned weights[MAX_MOVES];
            unsigned sum = 0;
            for (int i = 0; i < n; ++i) {
                const move_entry& m = list[i];
                const int mover = p.board[m.from];
                const bool double_step = (mover == 1 || mover == -1) && (m.to - m.from == 20 || m.from - m.to == 20);
                unsigned w = 1;
                if (m.type >= MV_CASTLE_WK && m.type <= MV_CASTLE_BQ) w += 16;
                else if (m.type == MV_EP) w += 30;
                else if (m.type >= MV_PROMO_WQ) w += 6;
                else if (m.captured != 0) w += 4;
                else if (double_step && (p.board[m.to - 1] == -mover || p.board[m.to + 1] == -mover)) w += 10;
                domove(m, &p);
                if (mailbox_in_check(&p)) w += 4;
                undomove(&p);
                weights[i] = w;
                sum += w;
            }
            unsigned r = rng() % sum;
            int pick = 0;
            while (r >= weights[pick]) r -= weights[pick++];

            const move_entry m = list[pick];
            const bool pawn = p.board[m.from] == 1 || p.board[m.from] == -1;
            const bool double_step = pawn && (m.to - m.from == 20 || m.from - m.to == 20);
            ep = double_step ? (m.from + m.to) / 2 : 0;
            moves.push_back(move_text(m));
            domove(m, &p);
            history.push_back(step_of(&p, chess960));
        }
    }

    int compared = 0;
    int failures = 0;
    bool stopped = false;
};

oracle OracleTest::sf;
bool OracleTest::started = false;
bool OracleTest::missing = false;
std::string OracleTest::start_error;

}  // namespace

TEST_F(OracleTest, StandardWalksAgree) {
    unsigned seed = 1;
    for (const walk_root& r : standard_roots)
        for (int i = 0; i < r.walks && !HasFatalFailure(); ++i) walk(r.fen, false, seed++);
    EXPECT_EQ(failures, 0) << "positions that differ, of " << compared << " compared";
    std::printf("compared %d positions at depth %d\n", compared, depth());
}

TEST_F(OracleTest, Chess960WalksAgree) {
    unsigned seed = 1001;
    for (const walk_root& r : chess960_roots)
        for (int i = 0; i < r.walks && !HasFatalFailure(); ++i) walk(r.fen, true, seed++);
    std::mt19937 arrays(960);
    for (int i = 0; i < CHESS960_ARRAYS && !HasFatalFailure(); ++i)
        walk(chess960_fen(chess960_back_rank(arrays)), true, seed++);
    EXPECT_EQ(failures, 0) << "positions that differ, of " << compared << " compared";
    std::printf("compared %d positions at depth %d\n", compared, depth());
}
