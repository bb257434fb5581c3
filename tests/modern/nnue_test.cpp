// The evaluation network: reading and refusing files, the accumulators kept
// move by move against a fresh computation, the inference against an
// independent computation and hand-worked values, colour symmetry, and the
// plain and AVX2 output loops against each other.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/builtin.h"
#include "eval/nnue/inference.h"
#include "eval/nnue/network.h"
#include "nnue_util.h"
#include "test_util.h"
#include "tools/netgen/record.h"
#include "tools/netgen/selfplay.h"

// The AVX2 loop on the output weights w2 of a net with `hidden` neurons
// (tests/modern/nnue_avx2.cpp); false on a build for no x86 processor.
bool nnue_avx2_output_sum(const int16_t* w2, int hidden, int qa, const int16_t* us, const int16_t* them,
                          int32_t* out);

namespace {

using nnueutil::file_bytes;
using nnueutil::fnv;
using nnueutil::net_weights;
using nnueutil::random_spec;
using nnueutil::zero_spec;

nnue::network load(const net_weights& s) {
    const std::vector<uint8_t> bytes = file_bytes(s);
    nnue::network net;
    std::string reason;
    EXPECT_TRUE(nnue::load_network(bytes.data(), bytes.size(), &net, &reason)) << reason;
    return net;
}

// Lines of a book file, every `step`-th of the first `count * step`.
std::vector<std::string> book_lines(const std::string& name, int count, int step) {
    std::ifstream in(std::string(VORN_SOURCE_DIR) + "/../shared/books/" + name);
    std::vector<std::string> out;
    std::string line;
    for (int i = 0; std::getline(in, line) && static_cast<int>(out.size()) < count; ++i)
        if (i % step == 0 && !line.empty()) out.push_back(line);
    EXPECT_EQ(static_cast<int>(out.size()), count) << "book " << name;
    return out;
}

// The positions after the openings of the first `count` games of the PGN book.
std::vector<std::string> pgn_positions(int count) {
    std::ifstream in(VORN_SOURCE_DIR "/../shared/books/8moves_v3.pgn");
    std::vector<std::string> fens;
    std::string line, movetext;
    auto finish = [&] {
        std::string fen;
        if (!movetext.empty() && netgen::play_movetext(movetext, &fen)) fens.push_back(fen);
        movetext.clear();
    };
    while (static_cast<int>(fens.size()) < count && std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') finish();
        else movetext += line + " ";
    }
    if (static_cast<int>(fens.size()) < count) finish();
    EXPECT_EQ(static_cast<int>(fens.size()), count);
    return fens;
}

// The FENs of every `step`-th record of the committed training sample: the
// engine's own games, openings to endgames.
std::vector<std::string> sample_fens(int step) {
    std::vector<std::string> fens;
    std::ifstream in(VORN_SOURCE_DIR "/tests/train/sample.bin", std::ios::binary);
    netgen::record_bytes r;
    for (int i = 0; in.read(reinterpret_cast<char*>(r.data()), r.size()); ++i) {
        netgen::training_position t;
        EXPECT_TRUE(netgen::unpack(r, &t)) << "record " << i;
        if (i % step == 0) fens.push_back(t.fen);
    }
    EXPECT_GT(fens.size(), 4000u / step);
    return fens;
}

// The score of pos from a fresh refresh, by the path asked for, in the
// bucket the position's pieces choose.
int fresh_score(const nnue::network& net, const position& pos, bool vector_path = true) {
    std::vector<int16_t> w(net.hidden), b(net.hidden);
    nnue::refresh_accumulators(net, pos, w.data(), b.data());
    const int bucket = nnue::output_bucket(net, pos);
    return pos.color == WHITE ? nnue::evaluate(net, bucket, w.data(), b.data(), vector_path)
                              : nnue::evaluate(net, bucket, b.data(), w.data(), vector_path);
}

// The inference worked out from a FEN text and the weights alone: squares
// from the FEN's own coordinates, the feature index as the format defines
// it, the bucket (pieces - 2) * buckets / 32 from the pieces counted in the
// FEN, sums in 64 bits.
int64_t reference_score(const net_weights& s, const std::string& fen) {
    const int h = static_cast<int>(s.hidden);
    int pieces = 0;
    std::vector<int64_t> acc[2] = {std::vector<int64_t>(s.b1.begin(), s.b1.end()),
                                   std::vector<int64_t>(s.b1.begin(), s.b1.end())};  // [0] White, [1] Black
    int rank = 7, file = 0;
    for (char c : fen.substr(0, fen.find(' '))) {
        if (c == '/') rank -= 1, file = 0;
        else if (c >= '1' && c <= '8') file += c - '0';
        else {
            const int colour = std::isupper(static_cast<unsigned char>(c)) ? 0 : 1;
            const int type = static_cast<int>(std::string("pnbrqk").find(static_cast<char>(std::tolower(c))));
            const int sq = rank * 8 + file;
            pieces += 1;
            for (int p = 0; p < 2; ++p) {
                const int index = (colour == p ? 0 : 384) + 64 * type + (p == 0 ? sq : sq ^ 56);
                for (int i = 0; i < h; ++i) acc[p][i] += s.w1[static_cast<size_t>(index) * h + i];
            }
            file += 1;
        }
    }
    const int stm = fen.find(" b") != std::string::npos ? 1 : 0;
    const size_t bucket = static_cast<size_t>((pieces - 2) * static_cast<int>(s.buckets) / 32);
    const int16_t* w2 = s.w2.data() + bucket * 2 * h;
    int64_t out = 0;
    for (int i = 0; i < h; ++i) {
        const int64_t a = std::clamp<int64_t>(acc[stm][i], 0, s.qa), b = std::clamp<int64_t>(acc[1 - stm][i], 0, s.qa);
        out += a * a * w2[i] + b * b * w2[h + i];
    }
    out = out / s.qa + s.b2.at(bucket);
    return out * s.scale / (static_cast<int64_t>(s.qa) * s.qb);
}

bool machine_has_avx2() { return __builtin_cpu_supports("avx2"); }

// The plain loop, the build's own path and (on an AVX2 processor) the AVX2
// loop give one output sum for these accumulators in every bucket.
void expect_paths_agree(const nnue::network& net, const int16_t* us, const int16_t* them) {
    for (int bucket = 0; bucket < net.buckets; ++bucket) {
        const int32_t plain = nnue::output_sum(net, bucket, us, them, false);
        EXPECT_EQ(nnue::output_sum(net, bucket, us, them, true), plain) << "bucket " << bucket;
        int32_t avx2 = 0;
        if (machine_has_avx2() &&
            nnue_avx2_output_sum(net.output_weights(bucket), net.hidden, net.qa, us, them, &avx2)) {
            EXPECT_EQ(avx2, plain) << "bucket " << bucket;
        }
    }
}

// ---------------------------------------------------------------------------

TEST(NnueFile, LoadsFromMemoryAndFromFileAlike) {
    // one output layer (architecture 1) and eight output buckets (architecture 2):
    // 48 + 1542 * 32 + 4 bytes, and 52 + 1538 * 32 + 8 * (4 * 32 + 4)
    const struct {
        uint32_t buckets;
        size_t size, header;
    } cases[] = {{1, 49396, 48}, {8, 50324, 52}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buckets);
        const net_weights s = random_spec(32, 1, c.buckets);
        const std::vector<uint8_t> bytes = file_bytes(s);
        ASSERT_EQ(bytes.size(), c.size);
        testutil::scratch_dir dir("vorn_nnue");
        nnue::network from_file, from_memory;
        std::string reason;
        ASSERT_TRUE(nnue::load_network(dir.write("net.bin", bytes), &from_file, &reason)) << reason;
        ASSERT_TRUE(nnue::load_network(bytes.data(), bytes.size(), &from_memory, &reason)) << reason;
        for (const nnue::network* n : {&from_file, &from_memory}) {
            EXPECT_EQ(n->hidden, 32);
            EXPECT_EQ(n->buckets, static_cast<int>(c.buckets));
            EXPECT_EQ(n->qa, 255);
            EXPECT_EQ(n->qb, 64);
            EXPECT_EQ(n->scale, 400);
            EXPECT_EQ(n->w1, s.w1);
            EXPECT_EQ(n->b1, s.b1);
            EXPECT_EQ(n->w2, s.w2);
            EXPECT_EQ(n->b2, s.b2);
        }
        // the checksum the engine computes is the format's
        EXPECT_EQ(nnue::fnv1a64(bytes.data() + c.header, bytes.size() - c.header),
                  fnv(bytes.data() + c.header, bytes.size() - c.header));
    }
}

TEST(NnueFile, RefusalsSayWhyAndKeepTheNetInUse) {
    const net_weights good = random_spec(16, 2);
    auto with = [&](const std::function<void(net_weights&)>& edit) {
        net_weights s = good;
        edit(s);
        return file_bytes(s);
    };
    // the file of a net with one byte changed, and with its last byte gone
    auto patched = [](const net_weights& s, size_t offset, uint8_t value) {
        std::vector<uint8_t> b = file_bytes(s);
        b[offset] = value;
        return b;
    };
    auto cut_short = [](const net_weights& s) {
        std::vector<uint8_t> b = file_bytes(s);
        b.pop_back();
        return b;
    };
    const std::vector<uint8_t> cut = cut_short(good);
    std::vector<uint8_t> longer = file_bytes(good);
    longer.push_back(0);
    std::vector<uint8_t> payload_field = file_bytes(good);
    payload_field[36] ^= 2;
    std::vector<uint8_t> header_only = file_bytes(good);
    header_only.resize(47);
    // a net of 4 output buckets: 52 + 24576 + 32 + 4 * 68 = 24932 bytes
    const net_weights bucketed = random_spec(16, 2, 4);
    const std::vector<uint8_t> bucketed_cut = cut_short(bucketed);
    std::vector<uint8_t> bucketed_header = file_bytes(bucketed);
    bucketed_header.resize(50);
    net_weights wide_output = bucketed;
    wide_output.w2[3 * 32 + 5] = 129;
    struct refusal {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    const std::vector<refusal> cases = {
        {"empty", {}, "the file is 0 bytes, shorter than the 48-byte header"},
        {"header cut short", header_only, "the file is 47 bytes, shorter than the 48-byte header"},
        {"payload cut short", cut, "the file is 24723 bytes, its header says 24724"},
        {"a byte too many", longer, "the file is 24725 bytes, its header says 24724"},
        {"wrong magic", patched(good, 3, 'X'), "not a network file (wrong magic)"},
        {"wrong version", with([](net_weights& s) { s.version = 2; }),
         "format version 2 is not supported (this engine reads 1)"},
        {"wrong architecture", with([](net_weights& s) { s.arch = 7; }),
         "architecture 7 is not supported (this engine runs 1 and 2)"},
        {"wrong inputs", with([](net_weights& s) { s.inputs = 769; }), "the network has 769 inputs, not 768"},
        {"hidden not a multiple of 16", patched(good, 20, 17), "hidden size 17 is not one of 16 to 2048 in steps of 16"},
        {"hidden zero", patched(good, 20, 0), "hidden size 0 is not one of 16 to 2048 in steps of 16"},
        {"hidden too large", with([](net_weights& s) { s.hidden = 4096; }),
         "hidden size 4096 is not one of 16 to 2048 in steps of 16"},
        {"payload size field", payload_field, "payload size 24678 does not match hidden size 16 (24676 bytes)"},
        {"hidden size against payload", patched(good, 20, 32),
         "payload size 24676 does not match hidden size 32 (49348 bytes)"},
        {"checksum", patched(good, 1000, static_cast<uint8_t>(file_bytes(good)[1000] ^ 1)),
         "checksum mismatch: the payload is damaged"},
        {"checksum field", patched(good, 40, static_cast<uint8_t>(file_bytes(good)[40] ^ 1)),
         "checksum mismatch: the payload is damaged"},
        {"QA zero", with([](net_weights& s) { s.qa = 0; }),
         "quantisation QA 0, QB 64, SCALE 400 out of range (QA and QB 1 to 32767, SCALE 1 to 1000000)"},
        {"SCALE negative", with([](net_weights& s) { s.scale = -400; }),
         "quantisation QA 255, QB 64, SCALE -400 out of range (QA and QB 1 to 32767, SCALE 1 to 1000000)"},
        {"output weight beyond int16 products", with([](net_weights& s) { s.w2[5] = 129; }),
         "output weight 5 (129) is too large for QA 255"},
        {"feature weight that overflows an accumulator", with([](net_weights& s) { s.w1[100 * 16 + 3] = 2000; }),
         "feature weights of neuron 3 are too large: its accumulator could overflow 16 bits"},
        {"no output bucket", patched(bucketed, 48, 0), "output bucket count 0 is not one of 1 to 16"},
        {"too many output buckets", patched(bucketed, 48, 17), "output bucket count 17 is not one of 1 to 16"},
        {"bucket count against payload", patched(bucketed, 48, 5),
         "payload size 24880 does not match hidden size 16 and 5 output buckets (24948 bytes)"},
        {"one bucket fewer than the payload holds", patched(bucketed, 48, 3),
         "payload size 24880 does not match hidden size 16 and 3 output buckets (24812 bytes)"},
        {"bucketed net cut short", bucketed_cut, "the file is 24931 bytes, its header says 24932"},
        {"bucketed header cut short", bucketed_header,
         "the file is 50 bytes, shorter than the 52-byte header of architecture 2"},
        {"a bucketed net's last b2", patched(bucketed, 24931, static_cast<uint8_t>(file_bytes(bucketed)[24931] ^ 1)),
         "checksum mismatch: the payload is damaged"},
        {"the last bucket's output weight", file_bytes(wide_output), "output weight 101 (129) is too large for QA 255"},
    };
    // the net in use before each refusal: another size, so a partial change shows
    const net_weights in_use = random_spec(32, 3);
    for (const refusal& c : cases) {
        nnue::network net = load(in_use);
        std::string reason;
        EXPECT_FALSE(nnue::load_network(c.bytes.data(), c.bytes.size(), &net, &reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(net.hidden, 32) << c.what;
        EXPECT_EQ(net.w1, in_use.w1) << c.what;
        EXPECT_EQ(net.b2, in_use.b2) << c.what;
    }
    // and from a path
    testutil::scratch_dir dir("vorn_nnue");
    nnue::network net = load(in_use);
    std::string reason;
    EXPECT_FALSE(nnue::load_network(dir.path + "/missing.bin", &net, &reason));
    EXPECT_EQ(reason, dir.path + "/missing.bin: cannot be opened");
    EXPECT_FALSE(nnue::load_network(dir.write("cut.bin", cut), &net, &reason));
    EXPECT_EQ(reason, "the file is 24723 bytes, its header says 24724");
    EXPECT_FALSE(nnue::load_network(dir.path, &net, &reason)) << "a directory";
    EXPECT_EQ(reason, dir.path + ": not a regular file");
    // a FIFO nobody writes to is refused at once instead of waiting forever
    const std::string fifo = dir.path + "/fifo.nnue";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(nnue::load_network(fifo, &net, &reason));
    EXPECT_EQ(reason, fifo + ": not a regular file");
    EXPECT_EQ(net.hidden, 32);
    EXPECT_EQ(net.w1, in_use.w1);
    // the largest weights a trained file has are accepted
    const std::vector<uint8_t> largest = with([](net_weights& s) {
        s.w2[0] = 128, s.w2[1] = -128, s.b1[0] = 505;
        for (int f = 0; f < 768; ++f) s.w1[f * 16] = -505;
    });
    EXPECT_TRUE(nnue::load_network(largest.data(), largest.size(), &net, &reason)) << reason;
    EXPECT_EQ(net.hidden, 16);
}

// The incremental accumulators against a fresh refresh after every move and
// every unmake, on random walks that go down and back up the way a search
// does, choosing castling, en passant, promotions and captures whenever they
// come up half of the time.
struct walk_counts {
    int moves = 0, captures = 0, en_passant = 0, promotions = 0, castlings = 0, unmakes = 0;
};

void check_walk(const nnue::network& net, position pos, std::mt19937& rng, int steps, walk_counts* counts) {
    nnue::accumulator_stack stack(64);
    stack.reset(net, pos);
    std::vector<int16_t> w(net.hidden), b(net.hidden);
    auto same_as_fresh = [&](const char* after) {
        nnue::refresh_accumulators(net, pos, w.data(), b.data());
        const nnue::accumulator_view acc = stack.current();
        const bool same = std::memcmp(acc.white, w.data(), w.size() * 2) == 0 &&
                          std::memcmp(acc.black, b.data(), b.size() * 2) == 0;
        EXPECT_TRUE(same) << "after " << after << " at " << testutil::fen_of(&pos);
        return same;
    };
    for (int step = 0; step < steps; ++step) {
        move_entry list[MAX_MOVES];
        const int n = stack.depth() < 60 ? generate_legal_moves(&pos, list) : 0;
        if (n == 0 || (stack.depth() > 0 && rng() % 3 == 0)) {
            if (stack.depth() == 0) return;
            undomove(&pos);
            stack.pop();
            counts->unmakes += 1;
            if (!same_as_fresh("unmake")) return;
            continue;
        }
        std::vector<move_entry> special;
        for (int i = 0; i < n; ++i)
            if (list[i].type != MV_NORMAL || list[i].captured != EMPTY) special.push_back(list[i]);
        const move_entry m = !special.empty() && rng() % 2 == 0 ? special[rng() % special.size()] : list[rng() % n];
        domove(m, &pos);
        ASSERT_TRUE(stack.push(pos, m));
        counts->moves += 1;
        if (m.type >= MV_CASTLE_WK && m.type <= MV_CASTLE_BQ) counts->castlings += 1;
        else if (m.type == MV_EP) counts->en_passant += 1;
        else if (m.type >= MV_PROMO_WQ) counts->promotions += 1;
        if (m.captured != EMPTY && m.type != MV_EP && !(m.type >= MV_CASTLE_WK && m.type <= MV_CASTLE_BQ))
            counts->captures += 1;
        if (!same_as_fresh(testutil::move_text(m.from, m.to, m.type).c_str())) return;
    }
    while (stack.depth() > 0) {
        undomove(&pos);
        stack.pop();
        if (!same_as_fresh("unmake")) return;
    }
}

TEST(NnueAccumulator, IncrementalEqualsRefreshAlongRandomWalks) {
    const nnue::network net = load(random_spec(32, 4));
    std::mt19937 rng(5);
    walk_counts counts;
    std::vector<std::string> starts = book_lines("2moves_v1.epd", 60, 613);
    // positions rich in the rarer moves, each walked several times: both
    // castlings of both sides, en passant at once, promotions with and
    // without capture
    for (int again = 0; again < 12; ++again)
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
                            "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
                            "r1b1k2r/1P4P1/8/8/8/8/1p4p1/R1B1K2R w KQkq - 0 1"})
        starts.push_back(fen);
    for (const std::string& fen : starts) check_walk(net, testutil::setup(fen), rng, 120, &counts);
    walk_counts frc;
    {
        testutil::chess960_on on;
        // Chess960 castling where king and rook land on each other's squares
        // or stay where they are
        std::vector<std::string> frc_starts = book_lines("3moves_FRC.epd", 60, 2087);
        for (int again = 0; again < 5; ++again)
        for (const char* fen : {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1",
                                "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1",
                                "5rkr/pppppppp/8/8/8/8/PPPPPPPP/5RKR w KQkq - 0 1",
                                "2r1kr2/8/8/8/8/8/8/2R1KR2 b KQkq - 0 1"})
            frc_starts.push_back(fen);
        for (const std::string& fen : frc_starts) check_walk(net, testutil::setup(fen), rng, 120, &frc);
    }
    std::printf("moves %d + %d, unmakes %d + %d, captures %d, en passant %d, promotions %d, castlings %d + %d\n",
                counts.moves, frc.moves, counts.unmakes, frc.unmakes, counts.captures, counts.en_passant,
                counts.promotions, counts.castlings, frc.castlings);
    EXPECT_GT(counts.moves + frc.moves, 5000);
    EXPECT_GT(counts.unmakes + frc.unmakes, 2000);
    EXPECT_GT(counts.captures, 300);
    EXPECT_GT(counts.en_passant, 10);
    EXPECT_GT(counts.promotions, 30);
    EXPECT_GT(counts.castlings, 20);
    EXPECT_GT(frc.castlings, 20);
}

TEST(NnueAccumulator, FullStackRefusesAndPopStopsAtTheRoot) {
    const nnue::network net = load(random_spec(16, 6));
    position pos = testutil::setup(START_FEN);
    nnue::accumulator_stack stack(2);
    stack.reset(net, pos);
    const std::vector<int16_t> root(stack.current().white, stack.current().white + 16);
    const char* moves[][2] = {{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}};
    for (int k = 0; k < 3; ++k) {
        const move_entry m = testutil::find_move(&pos, sq_of(moves[k][0][0] - 'a' + 1, moves[k][0][1] - '0'),
                                                 sq_of(moves[k][1][0] - 'a' + 1, moves[k][1][1] - '0'));
        domove(m, &pos);
        EXPECT_EQ(stack.push(pos, m), k < 2) << k;
    }
    EXPECT_EQ(stack.depth(), 2);
    for (int k = 0; k < 4; ++k) stack.pop();
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(std::vector<int16_t>(stack.current().white, stack.current().white + 16), root);
}

// ---------------------------------------------------------------------------

// A network of 16 neurons with a few weights set by hand, on kings on e1 and
// e8 and a White pawn on e2. White's view: the pawn (feature 12) drives
// neuron 0 to 300, clamped to 255; Black's view: the pawn (feature 384 +
// (12 ^ 56) = 436) drives neuron 1 to 10; neuron 2's bias of -5 clamps to 0.
//   White to move: (255^2 * 64 + 10^2 * -32) = 4158400; / 255 = 16307; + b2
//   Black to move: (10^2 * 0 + 255^2 * 10) = 650250;     / 255 = 2550;  + b2
// then * 400 / (255 * 64), toward zero.
TEST(NnueInference, HandWorkedValuesOfATinyNet) {
    struct hand_case {
        const char* fen;
        int w2_first, b2, expected;
    };
    const hand_case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 64, 1000, 424},     // 17307 * 400 / 16320 = 424.19
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 64, 1000, 87},      // 3550 * 400 / 16320 = 87.01
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 64, -3000, -11},    // -450 * 400 / 16320 = -11.03
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", -64, 1000, -375},   // (-16332 + 1000) * 400 / 16320 = -375.78
    };
    for (const hand_case& c : cases) {
        net_weights s = zero_spec(16);
        s.w1[12 * 16 + 0] = 300;
        s.w1[436 * 16 + 1] = 10;
        s.b1[2] = -5;
        s.w2[0] = static_cast<int16_t>(c.w2_first);
        s.w2[16 + 0] = 10;
        s.w2[16 + 1] = -32;
        s.b2 = {c.b2};
        const nnue::network net = load(s);
        const position pos = testutil::setup(c.fen);
        EXPECT_EQ(fresh_score(net, pos, false), c.expected) << c.fen;
        EXPECT_EQ(fresh_score(net, pos, true), c.expected) << c.fen;
        EXPECT_EQ(reference_score(s, c.fen), c.expected) << c.fen;
    }
}

TEST(NnueInference, MatchesAnIndependentComputationFromTheFen) {
    std::vector<std::string> fens = pgn_positions(40);
    for (const std::string& f : book_lines("2moves_v1.epd", 40, 997)) fens.push_back(f);
    // positions of every phase, so that every output bucket is met
    for (const std::string& f : sample_fens(40)) fens.push_back(f);
    for (const auto& [seed, buckets] : {std::pair{7u, 1u}, std::pair{8u, 8u}}) {
        const net_weights s = random_spec(16, seed, buckets);
        const nnue::network net = load(s);
        std::set<int> distinct;
        for (const std::string& fen : fens) {
            const position pos = testutil::setup(fen);
            const int score = fresh_score(net, pos);
            EXPECT_EQ(score, reference_score(s, fen)) << fen;
            distinct.insert(score);
        }
        EXPECT_GT(distinct.size(), fens.size() / 2) << "the scores hardly depend on the position";
    }
}

TEST(NnueInference, ScoreOfAPositionEqualsThatOfItsColourFlippedMirror) {
    const nnue::network net = load(random_spec(64, 9));
    std::vector<std::string> fens = pgn_positions(150);
    for (const std::string& f : book_lines("2moves_v1.epd", 50, 811)) fens.push_back(f);
    std::mt19937 rng(10);
    int checked = 0;
    for (const std::string& start : fens) {
        position pos = testutil::setup(start);
        // the book position and the middlegame a few random moves on
        for (int ply = 0; ply < 12; ++ply) {
            if (ply % 4 == 0) {
                const std::string fen = testutil::fen_of(&pos);
                const position flipped = testutil::setup(testutil::flip_fen(fen));
                EXPECT_EQ(fresh_score(net, pos), fresh_score(net, flipped)) << fen;
                checked += 1;
            }
            move_entry m;
            if (!testutil::random_move(&pos, rng, &m)) break;
            domove(m, &pos);
        }
    }
    EXPECT_GT(checked, 500);
}

// The network built into the program scores a position and its
// colour-flipped mirror alike, on positions of real games: every fifth
// position of the committed training sample (the engine's own games) and
// the book openings, by both output paths.
TEST(NnueInference, BuiltInNetworkScoresTheColourFlippedMirrorAlike) {
    const nnue::network* net = nnue::builtin_network();
    ASSERT_NE(net, nullptr) << nnue::builtin_network_problem();
    std::vector<std::string> fens = pgn_positions(100);
    for (const std::string& f : sample_fens(5)) fens.push_back(f);
    ASSERT_GT(fens.size(), 900u);
    std::set<int> distinct;
    for (const std::string& fen : fens) {
        const position pos = testutil::setup(fen);
        const position flipped = testutil::setup(testutil::flip_fen(fen));
        const int score = fresh_score(*net, pos);
        EXPECT_EQ(fresh_score(*net, flipped), score) << fen;
        EXPECT_EQ(fresh_score(*net, flipped, false), score) << fen;
        distinct.insert(score);
    }
    EXPECT_GT(distinct.size(), fens.size() / 4) << "the scores hardly depend on the position";
}

// The plain and the AVX2 output loops on accumulators from real positions
// and on every corner of the clamp (negative, zero, inside, QA, beyond) with
// the largest output weights the loader takes.
TEST(NnueInference, PlainAndVectorPathsAgree) {
    if (!machine_has_avx2()) std::printf("this processor has no AVX2: the plain loop and the build's own path only\n");
    for (const auto& [hidden, buckets] : {std::pair{16u, 1u}, std::pair{256u, 1u}, std::pair{512u, 1u},
                                         std::pair{256u, 8u}}) {
        const nnue::network net = load(random_spec(hidden, 11 + hidden, buckets));
        for (const std::string& fen : book_lines("2moves_v1.epd", 30, 1301)) {
            const position pos = testutil::setup(fen);
            std::vector<int16_t> w(hidden), b(hidden);
            nnue::refresh_accumulators(net, pos, w.data(), b.data());
            expect_paths_agree(net, w.data(), b.data());
            expect_paths_agree(net, b.data(), w.data());
        }
    }
    net_weights s = zero_spec(32, 4);
    std::mt19937 rng(12);
    for (auto& w : s.w2) w = static_cast<int16_t>(rng() % 2 ? 128 : -128);
    const nnue::network net = load(s);
    const int16_t corners[] = {-32768, -1, 0, 1, 100, 254, 255, 256, 16665, 32767};
    std::vector<int16_t> us(32), them(32);
    for (int round = 0; round < 200; ++round) {
        for (auto& v : us) v = corners[rng() % 10];
        for (auto& v : them) v = corners[rng() % 10];
        expect_paths_agree(net, us.data(), them.data());
    }
}

// The built-in network's scores, pinned on every record of the committed
// sample: their sum, a sum weighted by the record's place and the first
// twelve, by both output paths (the figures of the trainer's integer
// inference, tools/train/nnue_eval.py, on eval/nnue/default.nnue). A change
// of the inference that moves any score of a net of one output layer shows
// here.
TEST(NnueInference, BuiltInNetworkKeepsItsScores) {
    const nnue::network* net = nnue::builtin_network();
    ASSERT_NE(net, nullptr) << nnue::builtin_network_problem();
    EXPECT_EQ(net->buckets, 1);
    const std::vector<std::string> fens = sample_fens(1);
    ASSERT_EQ(fens.size(), 4213u);
    for (const bool vector_path : {false, true}) {
        SCOPED_TRACE(vector_path);
        int64_t sum = 0, weighted = 0;
        std::vector<int> first;
        for (size_t i = 0; i < fens.size(); ++i) {
            const int score = fresh_score(*net, testutil::setup(fens[i]), vector_path);
            sum += score;
            weighted += score * static_cast<int64_t>(i);
            if (i < 12) first.push_back(score);
        }
        EXPECT_EQ(sum, 20573);
        EXPECT_EQ(weighted, 30261722);
        EXPECT_EQ(first, (std::vector<int>{-72, 54, -6, 87, -75, 39, -1, 24, -8, 35, 7, 1}));
    }
}

// ---------------------------------------------------------------------------

// The output bucket of each number of pieces, kings included, at the edges of
// the buckets: 2 pieces (kings alone) the first, 32 (the start) the last.
TEST(NnueBuckets, EachNumberOfPiecesHasItsBucket) {
    const struct {
        int pieces, buckets, bucket;
    } cases[] = {
        {2, 1, 0}, {32, 1, 0},
        {2, 8, 0}, {5, 8, 0}, {6, 8, 1}, {9, 8, 1}, {10, 8, 2}, {17, 8, 3}, {18, 8, 4}, {29, 8, 6}, {30, 8, 7},
        {32, 8, 7},
        {2, 4, 0}, {9, 4, 0}, {10, 4, 1}, {25, 4, 2}, {26, 4, 3}, {32, 4, 3},
        {3, 16, 0}, {4, 16, 1}, {31, 16, 14}, {32, 16, 15},
        {12, 3, 0}, {13, 3, 1}, {32, 3, 2},
        // counts no legal board has stay inside the net
        {0, 8, 0}, {1, 8, 0}, {40, 8, 7}, {64, 16, 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nnue::output_bucket(c.pieces, c.buckets), c.bucket) << c.pieces << " pieces, " << c.buckets;
    // every bucket of every count the format allows is met by some board
    for (int buckets = 1; buckets <= nnue::MAX_OUTPUT_BUCKETS; ++buckets) {
        std::set<int> met;
        for (int pieces = 2; pieces <= 32; ++pieces) met.insert(nnue::output_bucket(pieces, buckets));
        EXPECT_EQ(static_cast<int>(met.size()), buckets) << buckets;
        EXPECT_EQ(*met.rbegin(), buckets - 1) << buckets;
    }
}

// A net of 8 buckets that differ only in b2, so that the score names the
// bucket: 100 cp for the first, 800 for the last. The start position with
// pieces taken off one by one, down to the kings alone, is scored in the
// bucket its count gives, by both output paths; a capture along the
// accumulator stack (the search's way) moves to the next bucket down and
// its unmake back up.
TEST(NnueBuckets, ThePiecesOnTheBoardChooseTheBucket) {
    net_weights s = zero_spec(16, 8);
    for (int k = 0; k < 8; ++k) s.b2[k] = 4080 * (k + 1);  // 4080 (k + 1) * 400 / (255 * 64) = 100 (k + 1)
    const nnue::network net = load(s);
    // the bucket of 2, 3, ..., 32 pieces
    const std::string expected = "0000111122223333444455556666777";
    // start-position squares in the order their pieces are taken off; no
    // king is ever in check
    const char* const order[] = {"a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a2", "b2", "c2", "d2", "e2", "f2",
                                 "g2", "h2", "b8", "g8", "b1", "g1", "c8", "f8", "c1", "f1", "a8", "h8", "a1", "h1",
                                 "d8", "d1"};
    std::string board[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                            "........", "........", "PPPPPPPP", "RNBQKBNR"};  // rank 8 first
    auto fen = [&] {
        std::string f;
        for (int r = 0; r < 8; ++r) {
            int empty = 0;
            for (char c : board[r]) {
                if (c == '.') {
                    empty += 1;
                    continue;
                }
                if (empty) f += static_cast<char>('0' + empty), empty = 0;
                f += c;
            }
            if (empty) f += static_cast<char>('0' + empty);
            f += r < 7 ? "/" : "";
        }
        return f + " w - - 0 1";
    };
    for (int pieces = 32, next = 0; pieces >= 2; --pieces) {
        const position pos = testutil::setup(fen());
        const int want = 100 * (expected[pieces - 2] - '0' + 1);
        EXPECT_EQ(fresh_score(net, pos, false), want) << pieces << " pieces: " << fen();
        EXPECT_EQ(fresh_score(net, pos, true), want) << pieces << " pieces: " << fen();
        EXPECT_EQ(reference_score(s, fen()), want) << pieces << " pieces: " << fen();
        if (pieces > 2) {
            const char* sq = order[next++];
            board['8' - sq[1]][sq[0] - 'a'] = '.';
        }
    }
    // six pieces (bucket 1), then c2xd3 leaves five (bucket 0)
    position pos = testutil::setup("4k3/8/8/8/8/3p4/PPP5/4K3 w - - 0 1");
    nnue::accumulator_stack stack(4);
    ASSERT_TRUE(stack.reset(net, pos));
    EXPECT_EQ(nnue::evaluate(net, stack.current(), pos), 200);
    const move_entry capture = testutil::find_move(&pos, sq_of(3, 2), sq_of(4, 3));
    domove(capture, &pos);
    ASSERT_TRUE(stack.push(pos, capture));
    EXPECT_EQ(nnue::evaluate(net, stack.current(), pos), 100);
    EXPECT_EQ(nnue::evaluate(net, stack.current(), pos, false), 100);
    undomove(&pos);
    stack.pop();
    EXPECT_EQ(nnue::evaluate(net, stack.current(), pos), 200);
}

// A file of architecture 2 with one bucket holds the same net as the file of
// architecture 1 with the same weights, and scores every position alike.
TEST(NnueBuckets, OneBucketOfArchitectureTwoScoresAsArchitectureOne) {
    net_weights s = random_spec(32, 14);
    const nnue::network one = load(s);
    s.arch = 2;
    const nnue::network two = load(s);
    EXPECT_EQ(file_bytes(s).size(), file_bytes(random_spec(32, 14)).size() + 4);
    EXPECT_EQ(two.buckets, 1);
    for (const std::string& fen : sample_fens(50)) {
        const position pos = testutil::setup(fen);
        EXPECT_EQ(fresh_score(two, pos), fresh_score(one, pos)) << fen;
    }
}

}  // namespace
