// Bytes as endgame-table files: whatever a file holds, loading it reads
// nothing outside it, a file the loader keeps answers every probe without a
// read outside it, and every answer is a result the tables can give.
//
// Input: the first byte chooses the table (its name gives the material);
// the next two, little-endian, the length of the win/draw/loss file that
// follows; the rest is the distance file (none when empty).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/setup.h"
#include "fuzz/fuzz_support.h"
#include "position/tables.h"
#include "tb/syzygy.h"

namespace {

// Tables of every kind of layout: no pawns with two, three or four unique
// pieces, equal material, pawns on one side and on both.
const char* const NAMES[] = {"KBvK", "KNvK", "KQvK", "KRvK", "KPvK", "KBvKB", "KNvKN", "KNNvK",
                             "KBNvK", "KQvKR", "KPPvK", "KPvKP", "KRvKP", "KQQvK", "KBvKP", "KRvKR"};
constexpr int NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

// Legal positions of a table's material, both sides to move, some with the
// colours the other way round; made once.
std::vector<std::string> positions_of(const std::string& name) {
    std::vector<std::string> fens;
    std::mt19937 rng(7);
    const size_t v = name.find('v');
    for (int k = 0; k < 400 && fens.size() < 24; ++k) {
        std::string side[2] = {name.substr(0, v), name.substr(v + 1)};
        if (k & 1) std::swap(side[0], side[1]);
        char board[64];
        std::fill(board, board + 64, '.');
        for (int s = 0; s < 2; ++s)
            for (char c : side[s]) {
                int sq = 0;
                do sq = static_cast<int>(rng() % 64);
                while (board[sq] != '.' || (c == 'P' && (sq < 8 || sq >= 56)));
                board[sq] = s == 0 ? c : static_cast<char>(c + ('a' - 'A'));
            }
        std::string fen;
        for (int r = 7; r >= 0; --r) {
            for (int f = 0; f < 8; ++f) fen += board[r * 8 + f] == '.' ? '1' : board[r * 8 + f];
            if (r > 0) fen += '/';
        }
        fen += (k & 2) ? " b - - 0 1" : " w - - 0 1";
        position p{};
        init(&p, fuzz::shared_record);
        if (fenread(&p, fen.c_str()) == FEN_OK) fens.push_back(fen);
    }
    return fens;
}

std::vector<std::string> positions[NAME_COUNT];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_scratch_dir(argc, argv);
    setup_tables();
    set_default_values();
    for (int i = 0; i < NAME_COUNT; ++i) positions[i] = positions_of(NAMES[i]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int which = data[0] % NAME_COUNT;
    const size_t wdl_len = std::min<size_t>(data[1] | (static_cast<size_t>(data[2]) << 8), size - 3);
    const std::string name = NAMES[which];
    // the folder holds this input's files only
    std::error_code ec;
    std::filesystem::remove_all("t", ec);
    std::filesystem::create_directory("t", ec);
    fuzz::write_file(("t/" + name + ".rtbw").c_str(), data + 3, wdl_len);
    if (size - 3 > wdl_len) fuzz::write_file(("t/" + name + ".rtbz").c_str(), data + 3 + wdl_len, size - 3 - wdl_len);

    const tb::load_result r = tb::load("t");
    fuzz::check(r.tables <= 1 && r.dtz_tables <= r.tables, "one table at most");
    fuzz::check(r.tables + r.problems.size() >= 1, "a file neither kept nor refused");
    for (const std::string& fen : positions[which]) {
        position p{};
        init(&p, fuzz::shared_record);
        if (fenread(&p, fen.c_str()) != FEN_OK) fuzz::fail("a prepared position was refused", fen);
        int wdl = 0, dtz = 0;
        if (tb::probe_wdl(&p, &wdl)) fuzz::check(wdl >= tb::LOSS && wdl <= tb::WIN, "a result out of range", fen);
        if (tb::probe_dtz(&p, &dtz)) fuzz::check(dtz > -100000 && dtz < 100000, "a distance out of range", fen);
        move_entry moves[MAX_MOVES];
        tb::root_rank ranks[MAX_MOVES];
        const int n = generate_legal_moves(&p, moves);
        const int kept = tb::rank_root_moves(&p, moves, n, (data[0] & 128) != 0, ranks);
        fuzz::check(kept == -1 || (kept >= 1 && kept <= n), "a root kept no move or too many", fen);
    }
    tb::load("");
    return 0;
}
