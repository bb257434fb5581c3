// Helpers shared by the unit tests: records set up from FEN, the Chess960
// switch for one scope, colour-flipped FEN, the FEN text of a record, finding
// and drawing legal moves, and a from-scratch check of the record's layout.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/validate.h"
#include "position/data.h"
#include "position/tables.h"
#include "text/output.h"

namespace testutil {

// A temporary folder for a test's files, removed with everything in it at
// the end of the test. Without one (mkdtemp failed) path is empty, writes
// fail and nothing is removed.
struct scratch_dir {
    std::string path;
    explicit scratch_dir(const std::string& prefix = "vorn") {
        std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
        if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    ~scratch_dir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    // Writes the file `name` in the folder and returns its path.
    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(path + "/" + name, std::ios::binary) << content;
        return path + "/" + name;
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
};

// The undo stack the tests' positions share, as a front end's games share
// theirs: a position's copy made and taken back on only one at a time.
inline undo_record shared_record[STACK_SIZE];

// The castling rules the positions the tests set up are given (setup and
// reset_position below): 1 for Chess960.
inline int chess960_rules = 0;

// Switches the Chess960 castling rules for one scope and always back off.
struct chess960_on {
    explicit chess960_on(bool on = true) { chess960_rules = on ? 1 : 0; }
    ~chess960_on() { chess960_rules = 0; }
    chess960_on(const chess960_on&) = delete;
    chess960_on& operator=(const chess960_on&) = delete;
};

// True for the 64 playing squares of the 10x12 board.
inline bool playing(int sq) { return sq >= 21 && sq <= 98 && sq % 10 >= 1 && sq % 10 <= 8; }

// A fresh record set up from FEN, under the castling rules now in force (init
// also puts both colours back on the middlegame tables). A refused text fails
// the test.
inline position setup(const std::string& fen) {
    position p{};
    init(&p, shared_record);
    p.chess960 = chess960_rules;
    if (fenread(&p, fen.c_str()) != FEN_OK) {
        // carry on from a sound record so that one bad case cannot crash the rest
        ADD_FAILURE() << "refused: " << fen;
        fenread(&p, START_FEN);
    }
    return p;
}

// What fenwrite writes for the record.
inline std::string fen_of(const position* p) {
    char text[100];
    fenwrite(p, text);
    return text;
}

// The position with colours exchanged: ranks mirrored, piece colours, side,
// castling letters and the en-passant rank swapped.
inline std::string flip_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling = "-", ep = "-", rest;
    in >> placement >> side >> castling >> ep;
    std::getline(in, rest);
    std::vector<std::string> ranks(1);
    for (char c : placement) {
        if (c == '/') ranks.emplace_back();
        else ranks.back() += c;
    }
    auto swap_case = [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                           : static_cast<char>(std::toupper(c));
    };
    std::string out;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (!out.empty()) out += '/';
        for (char c : *it) out += swap_case(c);
    }
    if (castling != "-") {
        for (char& c : castling) c = swap_case(c);
        // the reader wants White's letters first, K before Q, files from h down
        auto rank_key = [](char c) {
            const char u = static_cast<char>(std::toupper(c));
            const int within = u == 'K' ? 0 : u == 'Q' ? 1 : 2 + ('H' - u);
            return (std::islower(static_cast<unsigned char>(c)) ? 100 : 0) + within;
        };
        std::sort(castling.begin(), castling.end(), [&](char a, char b) { return rank_key(a) < rank_key(b); });
    }
    if (ep.size() == 2) ep[1] = ep[1] == '3' ? '6' : ep[1] == '6' ? '3' : ep[1];
    return out + " " + (side == "w" ? "b" : "w") + " " + castling + " " + ep + rest;
}

// The fields a generator writes: from, to, captured, type.
using move4 = std::tuple<int, int, int, int>;

// The generator's fields of one move.
inline move4 fields_of(const move_entry& m) { return {m.from, m.to, m.captured, m.type}; }

// Coordinate text of a move, with the promotion letter.
inline std::string move_text(int from, int to, int type) {
    move_entry m{};
    m.from = static_cast<int16_t>(from);
    m.to = static_cast<int16_t>(to);
    m.type = static_cast<int16_t>(type);
    return ::move_text(m);
}

// The legal move from -> to (of the given type, or the first one); a missing
// move fails the test.
inline move_entry find_move(position* p, int from, int to, int type = -1) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    for (int i = 0; i < n; ++i)
        if (list[i].from == from && list[i].to == to && (type < 0 || list[i].type == type)) return list[i];
    ADD_FAILURE() << "no move " << from << "-" << to << " type " << type;
    return move_entry{};
}

// Draws one of the legal moves of p with one draw of rng, every move alike;
// false when there is none.
inline bool random_move(position* p, std::mt19937& rng, move_entry* out) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    if (n == 0) return false;
    *out = list[rng() % static_cast<unsigned>(n)];
    return true;
}

// Plays `games` random games of at most `plies` moves, from the starts in
// turn (FEN, and whether under the Chess960 rules), and calls visit(&p) at
// every position on the way. Every other move is drawn among the captures,
// promotions, castlings and en-passant captures when there are any, so that
// the games reach the rare kinds of move often.
template <class Visit>
inline void random_walks(const std::vector<std::pair<std::string, bool>>& starts, int games, int plies, unsigned seed,
                         Visit&& visit) {
    std::mt19937 rng(seed);
    for (int g = 0; g < games; ++g) {
        const auto& [fen, rules] = starts[static_cast<size_t>(g) % starts.size()];
        chess960_on guard(rules);
        position p = setup(fen);
        for (int ply = 0; ply <= plies; ++ply) {
            visit(&p);
            move_entry list[MAX_MOVES];
            const int n = generate_legal_moves(&p, list);
            if (n == 0 || ply == plies) break;
            std::vector<int> sharp;
            for (int i = 0; i < n; ++i)
                if (list[i].captured != 0 || list[i].type != MV_NORMAL) sharp.push_back(i);
            const unsigned i = !sharp.empty() && rng() % 2 == 0 ? static_cast<unsigned>(sharp[rng() % sharp.size()])
                                                                : rng() % static_cast<unsigned>(n);
            domove(list[i], &p);
        }
    }
}

// The layout rules of the record, checked from scratch: board <-> slot <->
// piece list, colour ranges, counts, king squares and the square sets. Empty
// when all hold.
inline std::string layout_problems(const position* p) { return record_problem(p); }

}  // namespace testutil
