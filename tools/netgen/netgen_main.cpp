// The network's training data from the engine's own games (doc/network-data.md).
//
//   vorn_netgen play --out FILE --book PATH [--seed N] [--worker N]
//                    [--games N] [--positions N] [--nodes N]
//                    [--random-min N] [--random-max N] [--opening-limit CP]
//                    [--hash MB] [--report-every N] [--seconds N]
//                    [--net FILE|built-in]
//       Plays the Modern search against itself, one game at a time, and
//       writes the kept positions of every finished game to FILE (replaced,
//       never appended to) as 32-byte records. It stops after --games games,
//       after the game that brings the positions to --positions, or after
//       the game that runs past --seconds seconds, whichever comes first.
//       With the same seed, worker and settings the file is the same on every
//       run; a run stopped by the clock writes the same games up to where it
//       stopped, so that two runs agree on the shorter one's length. Progress
//       and a summary go to standard error. With --net the searches
//       evaluate by the network of FILE (or the one built into the program)
//       instead of the hand-made evaluation.
//   vorn_netgen dump FILE     each record as a line "FEN;score;result;move"
//   vorn_netgen check FILE    every record against the layout and the board:
//                             a legal position, not in check, a legal quiet
//                             move; the counts; exit 1 on a bad record
//   vorn_netgen score --net FILE|built-in --records FILE [--first N]
//   vorn_netgen score --net FILE|built-in --fen FEN
//       The network's score of each record's position (of the first N), as
//       the engine computes it from freshly made accumulators: a line
//       "FEN;score;network's score" a record, the same lines as
//       tools/train/nnue_eval.py's, or for a FEN the network's score alone;
//       centipawns from the side to move's view. Any bad input (a net the
//       engine refuses, a file that cannot be read, a bad record or FEN, a
//       piece of a record at the end) is a line on standard error and exit 1.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "eval/nnue/builtin.h"
#include "eval/nnue/network.h"
#include "tools/netgen/record.h"
#include "tools/netgen/selfplay.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vorn_netgen play --out FILE --book PATH [--seed N] [--worker N] [--games N]\n"
                 "                        [--positions N] [--nodes N] [--random-min N] [--random-max N]\n"
                 "                        [--opening-limit CP] [--hash MB] [--report-every N] [--seconds N]\n"
                 "                        [--net FILE|built-in]\n"
                 "       vorn_netgen dump FILE\n"
                 "       vorn_netgen check FILE\n"
                 "       vorn_netgen score --net FILE|built-in (--records FILE [--first N] | --fen FEN)\n");
    return 2;
}

// A whole decimal number within [low, high], or false.
bool read_count(const char* text, uint64_t low, uint64_t high, uint64_t* out) {
    if (text == nullptr || *text == '\0') return false;
    uint64_t v = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        if (v > (high - (*c - '0')) / 10) return false;
        v = v * 10 + static_cast<uint64_t>(*c - '0');
    }
    if (v < low) return false;
    *out = v;
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int play(int argc, char** argv) {
    std::string out_path, book_path;
    uint64_t seed = 1, worker = 0, games = UINT64_MAX, positions = UINT64_MAX, report_every = 100;
    uint64_t seconds = UINT64_MAX;
    netgen::play_settings settings;
    std::string net_path;
    nnue::network net;
    // the words come in pairs: a name and its value
    for (int i = 2; i < argc; i += 2) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t n = 0;
        bool ok = v != nullptr;
        if (a == "--out" && ok) out_path = v;
        else if (a == "--book" && ok) book_path = v;
        else if (a == "--seed" && (ok = read_count(v, 0, UINT64_MAX, &n))) seed = n;
        else if (a == "--worker" && (ok = read_count(v, 0, UINT64_MAX, &n))) worker = n;
        else if (a == "--games" && (ok = read_count(v, 1, UINT64_MAX, &n))) games = n;
        else if (a == "--positions" && (ok = read_count(v, 1, UINT64_MAX, &n))) positions = n;
        else if (a == "--nodes" && (ok = read_count(v, 1, 1000000000, &n))) settings.nodes = n;
        else if (a == "--random-min" && (ok = read_count(v, 0, 100, &n))) settings.random_min = static_cast<int>(n);
        else if (a == "--random-max" && (ok = read_count(v, 0, 100, &n))) settings.random_max = static_cast<int>(n);
        else if (a == "--opening-limit" && (ok = read_count(v, 0, 100000, &n))) settings.opening_limit = static_cast<int>(n);
        else if (a == "--hash" && (ok = read_count(v, 1, 4096, &n))) settings.hash_mb = static_cast<int>(n);
        else if (a == "--report-every" && (ok = read_count(v, 1, UINT64_MAX, &n))) report_every = n;
        else if (a == "--seconds" && (ok = read_count(v, 1, UINT64_MAX, &n))) seconds = n;
        else if (a == "--net" && ok) net_path = v;
        else {
            std::fprintf(stderr, "vorn_netgen: %s %s\n", ok ? "unknown word" : "a missing or wrong value for", a.c_str());
            return usage();
        }
    }
    if (out_path.empty() || book_path.empty()) return usage();
    if (!net_path.empty()) {
        // the games evaluate by a network: the built-in one or a file
        settings.by_network = true;
        std::string reason;
        if (net_path == "built-in") {
            if (nnue::builtin_network() == nullptr) {
                std::fprintf(stderr, "vorn_netgen: the built-in network is unusable: %s\n",
                             nnue::builtin_network_problem().c_str());
                return 2;
            }
        } else if (nnue::load_network(net_path, &net, &reason)) {
            settings.network = &net;
        } else {
            std::fprintf(stderr, "vorn_netgen: --net %s refused: %s\n", net_path.c_str(), reason.c_str());
            return 2;
        }
    }
    if (settings.random_max < settings.random_min) {
        std::fprintf(stderr, "vorn_netgen: --random-max below --random-min\n");
        return 2;
    }
    if (games == UINT64_MAX && positions == UINT64_MAX && seconds == UINT64_MAX) {
        std::fprintf(stderr, "vorn_netgen: give --games, --positions or --seconds\n");
        return 2;
    }

    netgen::prepare_engine();
    std::vector<std::string> book;
    long skipped = 0;
    std::string error;
    if (!netgen::load_book(book_path, &book, &skipped, &error)) {
        std::fprintf(stderr, "vorn_netgen: %s\n", error.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(out_path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "vorn_netgen: cannot write %s\n", out_path.c_str());
        return 1;
    }
    std::fprintf(stderr, "book %s: %zu positions (%ld skipped); seed %llu worker %llu; %llu nodes a move\n",
                 book_path.c_str(), book.size(), skipped, static_cast<unsigned long long>(seed),
                 static_cast<unsigned long long>(worker), static_cast<unsigned long long>(settings.nodes));

    netgen::random_source rng(netgen::worker_seed(seed, worker));
    const auto t0 = std::chrono::steady_clock::now();
    uint64_t played = 0, kept = 0, given_up = 0, plies = 0;
    uint64_t white_results[3] = {};
    std::map<std::string, uint64_t> ends;
    while (played < games && kept < positions && seconds_since(t0) < static_cast<double>(seconds)) {
        const std::string& opening = book[rng.below(book.size())];
        netgen::game_outcome g = netgen::play_game(opening, settings, &rng);
        if (g.plies == 0) {
            ++given_up;
            // a book without one playable opening would loop for ever
            if (given_up > 1000 && given_up > 10 * (played + 1)) {
                std::fprintf(stderr, "vorn_netgen: nearly every opening is given up; see --opening-limit\n");
                std::fclose(out);
                return 1;
            }
            continue;
        }
        for (const netgen::training_position& t : g.kept) {
            netgen::record_bytes r;
            if (!netgen::pack(t, &r)) {
                std::fprintf(stderr, "vorn_netgen: cannot pack %s\n", t.fen.c_str());
                std::fclose(out);
                return 1;
            }
            std::fwrite(r.data(), 1, r.size(), out);
        }
        if (std::fflush(out) != 0) {
            std::fprintf(stderr, "vorn_netgen: cannot write %s\n", out_path.c_str());
            std::fclose(out);
            return 1;
        }
        ++played;
        kept += g.kept.size();
        plies += static_cast<uint64_t>(g.plies);
        ++white_results[g.white_result];
        ++ends[netgen::game_end_name(g.end)];
        if (played % report_every == 0) {
            const double s = seconds_since(t0);
            std::fprintf(stderr, "games %llu positions %llu  %.1f positions/s  %.0f s\n",
                         static_cast<unsigned long long>(played), static_cast<unsigned long long>(kept),
                         s > 0 ? static_cast<double>(kept) / s : 0.0, s);
        }
    }
    std::fclose(out);
    const double s = seconds_since(t0);
    std::fprintf(stderr,
                 "done: %llu games (%llu openings given up), %llu plies, %llu positions in %.1f s: %.1f positions/s, "
                 "%.1f plies/s\n",
                 static_cast<unsigned long long>(played), static_cast<unsigned long long>(given_up),
                 static_cast<unsigned long long>(plies), static_cast<unsigned long long>(kept), s,
                 s > 0 ? static_cast<double>(kept) / s : 0.0, s > 0 ? static_cast<double>(plies) / s : 0.0);
    std::fprintf(stderr, "White won %llu, drew %llu, lost %llu\n", static_cast<unsigned long long>(white_results[2]),
                 static_cast<unsigned long long>(white_results[1]), static_cast<unsigned long long>(white_results[0]));
    for (const auto& [name, count] : ends)
        std::fprintf(stderr, "  %-20s %llu\n", name.c_str(), static_cast<unsigned long long>(count));
    return 0;
}

// Reads every record of a file in turn; false when the file cannot be read.
// A last piece shorter than a record (a run stopped while writing) is
// counted in *partial and not read.
template <typename Each>
bool each_record(const char* path, long* partial, Each each) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return false;
    netgen::record_bytes r;
    std::size_t got = 0;
    *partial = 0;
    while ((got = std::fread(r.data(), 1, r.size(), in)) == r.size()) each(r);
    if (got > 0) *partial = static_cast<long>(got);
    std::fclose(in);
    return true;
}

int dump(const char* path) {
    long partial = 0, bad = 0, index = 0;
    const bool read = each_record(path, &partial, [&](const netgen::record_bytes& r) {
        netgen::training_position t;
        if (netgen::unpack(r, &t)) std::printf("%s;%d;%d;%s\n", t.fen.c_str(), t.score, t.result, t.move.c_str());
        else {
            std::fprintf(stderr, "record %ld: not a valid record\n", index);
            ++bad;
        }
        ++index;
    });
    if (!read) {
        std::fprintf(stderr, "vorn_netgen: cannot read %s\n", path);
        return 1;
    }
    if (partial > 0) std::fprintf(stderr, "vorn_netgen: %ld bytes at the end are no whole record\n", partial);
    return bad == 0 ? 0 : 1;
}

int check(const char* path) {
    netgen::prepare_engine();
    long partial = 0, bad = 0, index = 0;
    long results[3] = {};
    double score_sum = 0;
    const bool read = each_record(path, &partial, [&](const netgen::record_bytes& r) {
        netgen::training_position t;
        std::string why;
        if (!netgen::unpack(r, &t)) why = "not a valid record";
        else if (netgen::verify_position(t, &why)) {
            ++results[t.result];
            score_sum += t.score;
        }
        if (!why.empty()) {
            if (bad < 20) std::printf("record %ld: %s%s%s\n", index, why.c_str(), t.fen.empty() ? "" : ": ", t.fen.c_str());
            ++bad;
        }
        ++index;
    });
    if (!read) {
        std::fprintf(stderr, "vorn_netgen: cannot read %s\n", path);
        return 1;
    }
    const long good = results[0] + results[1] + results[2];
    std::printf("%ld records: %ld good, %ld bad; side to move won %ld, drew %ld, lost %ld; mean score %.1f\n", index,
                good, bad, results[2], results[1], results[0], good > 0 ? score_sum / static_cast<double>(good) : 0.0);
    if (partial > 0) std::printf("%ld bytes at the end are no whole record\n", partial);
    return bad == 0 ? 0 : 1;
}

int score(int argc, char** argv) {
    std::string net_path, records_path, fen;
    uint64_t first = UINT64_MAX;
    auto fail = [](const std::string& text) {
        std::fprintf(stderr, "vorn_netgen: %s\n", text.c_str());
        return 1;
    };
    for (int i = 2; i < argc; i += 2) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t n = 0;
        bool ok = v != nullptr && *v != '\0';
        if (a == "--net" && ok) net_path = v;
        else if (a == "--records" && ok) records_path = v;
        else if (a == "--fen" && ok) fen = v;
        else if (a == "--first" && (ok = read_count(v, 1, UINT64_MAX, &n))) first = n;
        else {
            fail((ok ? "unknown word " : "a missing or wrong value for ") + a);
            usage();
            return 1;
        }
    }
    if (net_path.empty()) return fail("score needs --net FILE or --net built-in");
    if (records_path.empty() == fen.empty()) return fail("score needs either --records FILE or --fen FEN");
    if (!fen.empty() && first != UINT64_MAX) return fail("--first goes with --records");

    nnue::network loaded;
    const nnue::network* net = &loaded;
    std::string reason;
    if (net_path == "built-in") {
        net = nnue::builtin_network();
        if (net == nullptr) return fail("the built-in network is unusable: " + nnue::builtin_network_problem());
    } else if (!nnue::load_network(net_path, &loaded, &reason)) {
        return fail("--net " + net_path + " refused: " + reason);
    }
    netgen::prepare_engine();
    int value = 0;
    if (!fen.empty()) {
        if (!netgen::network_score(*net, fen, &value, &reason)) return fail("--fen " + fen + ": " + reason);
        std::printf("%d\n", value);
        return 0;
    }
    std::FILE* in = std::fopen(records_path.c_str(), "rb");
    if (in == nullptr) return fail("cannot read " + records_path);
    netgen::record_bytes r;
    uint64_t index = 0;
    std::size_t got = 0;
    while (index < first && (got = std::fread(r.data(), 1, r.size(), in)) == r.size()) {
        netgen::training_position t;
        if (!netgen::unpack(r, &t)) reason = "not a valid record";
        else if (netgen::network_score(*net, t.fen, &value, &reason)) reason.clear();
        if (!reason.empty()) {
            std::fclose(in);
            return fail("record " + std::to_string(index) + " of " + records_path + ": " + reason +
                        (t.fen.empty() ? "" : ": " + t.fen));
        }
        std::printf("%s;%d;%d\n", t.fen.c_str(), t.score, value);
        ++index;
    }
    const bool read_error = std::ferror(in) != 0;
    std::fclose(in);
    if (read_error) return fail("cannot read " + records_path);
    if (index < first && got > 0)
        return fail(records_path + ": " + std::to_string(got) + " bytes at the end are no whole record");
    if (index == 0) return fail(records_path + " holds no record");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return play(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return dump(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) return check(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "score") == 0) return score(argc, argv);
    return usage();
}
