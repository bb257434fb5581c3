/*
 * Turns PGN text into quiet "FEN;result" lines, and such lines into the sparse samples the tuner
 * fits. read_pgn only collects words shaped like moves; quiet_positions replays them on a board
 * and keeps what is_quiet passes. parse_positions later traces the evaluation of each stored
 * position, and sample_score rebuilds a score from that trace for other weights. Replay and
 * parsing share one undo stack, positions_record, so the two must not run at the same time or on
 * several threads.
 */
#include "tools/tune/tune_data.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "board/attack.h"
#include "board/captures.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "position/tables.h"
#include "text/output.h"

namespace tune {

namespace {

// The undo stack of the positions the reader plays through, one at a time.
undo_record positions_record[STACK_SIZE];

// Any other text, such as "*", gives -1, which makes read_pgn drop the game.
double result_of(const std::string& r) {
    if (r == "1-0") return 1.0;
    if (r == "0-1") return 0.0;
    if (r == "1/2-1/2") return 0.5;
    return -1;
}

// Checks the shape only: "e7e8q" passes with its fifth character unread, while "12." and "1-0" are
// too short. Legality is left to scan_input during the replay.
bool is_move_word(const std::string& w) {
    return w.size() >= 4 && w.size() <= 5 && w[0] >= 'a' && w[0] <= 'h' && w[1] >= '1' && w[1] <= '8' &&
           w[2] >= 'a' && w[2] <= 'h' && w[3] >= '1' && w[3] <= '8';
}

// The side that just moved left its king attacked: the move was not legal.
bool mover_in_check(const position* pos) {
    // domove has already passed the turn, so BLACK to move means White moved and White's king is
    // the one to test.
    return pos->color == BLACK ? attacked_by_black(pos, pos->w_king) != 0 : attacked_by_white(pos, pos->b_king) != 0;
}

constexpr int QUIET_DEPTH = 12;

// Negamax over captures, where either side may stand on the static score instead of capturing. The
// generated moves are pseudo-legal, so each is played first and then tested. Both branches undo
// the move before any return, which leaves pos as the caller gave it.
int quiescence(position* pos, int alpha, int beta, int depth) {
    const int stand = meval::modern_eval(pos);
    if (stand >= beta || depth == 0) return stand;
    if (stand > alpha) alpha = stand;
    move_entry list[MAX_MOVES];
    const int n = makepseudocaptures(pos, list);
    for (int i = 0; i < n; ++i) {
        domove(list[i], pos);
        if (!mover_in_check(pos)) {
            const int v = -quiescence(pos, -beta, -alpha, depth - 1);
            undomove(pos);
            if (v >= beta) return v;
            if (v > alpha) alpha = v;
        } else {
            undomove(pos);
        }
    }
    return alpha;
}

}  // namespace

std::vector<game_record> read_pgn(const std::string& text) {
    std::vector<game_record> games;
    std::istringstream in(text);
    std::string line;
    game_record g;
    bool in_moves = false;
    auto flush = [&]() {
        // Runs at the first tag line after some moves, and once more at the end of the text, since
        // no tag follows the last game.
        if (!g.moves.empty() && g.result >= 0) games.push_back(g);
        g = game_record{};
        in_moves = false;
    };
    bool in_comment = false;
    while (std::getline(in, line)) {
        if (!in_comment && !line.empty() && line[0] == '[') {
            if (in_moves) flush();
            const auto q1 = line.find('"'), q2 = line.rfind('"');
            if (line.rfind("[Result ", 0) == 0 && q1 != std::string::npos && q2 > q1)
                g.result = result_of(line.substr(q1 + 1, q2 - q1 - 1));
            continue;
        }
        std::size_t i = 0;
        while (i < line.size()) {
            if (in_comment) {
                const auto end = line.find('}', i);
                const std::string part = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
                // A comment belongs to the move before it; the empty test covers a comment that
                // precedes the first move. in_comment outlives the line, so a comment may span
                // several.
                if (part.find("book") != std::string::npos && !g.book.empty()) g.book.back() = true;
                if (end == std::string::npos) break;
                in_comment = false;
                i = end + 1;
                continue;
            }
            if (line[i] == '{') {
                in_comment = true;
                ++i;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(line[i]))) {
                ++i;
                continue;
            }
            // A word also ends at '{', so "e2e4{book}" gives the move and then its comment.
            std::size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != '{') ++j;
            const std::string word = line.substr(i, j - i);
            i = j;
            if (is_move_word(word)) {
                in_moves = true;
                g.moves.push_back(word);
                g.book.push_back(false);
            }
        }
    }
    flush();
    return games;
}

bool is_quiet(position* pos) {
    if (mailbox_in_check(pos)) return false;
    const int stand = meval::modern_eval(pos);
    constexpr int INF = 1000000;
    // With the window fully open the search returns the best of standing and capturing. With a
    // static score of 30, a capture leading to 130 returns 130 and the position is dropped; one
    // leading to -70 leaves 30 and it is kept.
    return quiescence(pos, -INF, INF, QUIET_DEPTH) == stand;
}

std::vector<std::string> quiet_positions(const game_record& game) {
    std::vector<std::string> out;
    position pos{};
    init(&pos, positions_record);
    fenread(&pos, START_FEN);
    char result[8];
    std::snprintf(result, sizeof(result), "%g", game.result);
    for (std::size_t k = 0; k < game.moves.size(); ++k) {
        if (pos.stack_ply >= MAX_GAME_PLY) trim_history(&pos, 0);
        const std::optional<move_entry> move = scan_input(game.moves[k].c_str(), pos);
        if (!move) break;  // a move the board does not know: the rest of the game is unusable
        domove(*move, &pos);
        if (game.book[k]) continue;
        // Also skips a position from which a book move was played. With marks book, own, book,
        // own, only the position after the fourth move can be kept.
        if (k + 1 < game.moves.size() && game.book[k + 1]) continue;
        if (!is_quiet(&pos)) continue;
        char fen[100];
        fenwrite(&pos, fen);
        out.push_back(std::string(fen) + ";" + result);
    }
    return out;
}

data_set parse_positions(const std::string& text, long* skipped) {
    data_set d;
    std::istringstream in(text);
    std::string line;
    position pos{};
    init(&pos, positions_record);
    meval::eval_trace trace;
    *skipped = 0;
    while (std::getline(in, line)) {
        const auto semi = line.rfind(';');
        if (semi == std::string::npos) {
            if (!line.empty()) ++*skipped;
            continue;
        }
        const std::string fen = line.substr(0, semi);
        char* end = nullptr;
        const double label = std::strtod(line.c_str() + semi + 1, &end);
        // strtod leaves end at its start when it finds no number, so a missing label is told apart
        // from a real 0.
        if (end == line.c_str() + semi + 1 || label < 0 || label > 1) {
            ++*skipped;
            continue;
        }
        init(&pos, positions_record);
        if (fenread(&pos, fen.c_str()) != FEN_OK) {
            ++*skipped;
            continue;
        }
        meval::modern_eval_trace(&pos, &meval::hand_weights, &trace);
        sample s{};
        // index and coef grow in step and are shared by all samples. If they hold 40 entries and
        // this position adds 12, first is 40 and count is 12.
        s.first = static_cast<uint32_t>(d.index.size());
        for (int i = 0; i < meval::WEIGHT_COUNT; ++i) {
            if (trace.coef[i] == 0) continue;
            d.index.push_back(static_cast<int16_t>(i));
            d.coef.push_back(static_cast<int16_t>(trace.coef[i]));
        }
        s.count = static_cast<uint16_t>(d.index.size() - s.first);
        s.phase = static_cast<uint8_t>(trace.phase);
        s.scale_white = static_cast<uint8_t>(trace.scale_white);
        s.scale_black = static_cast<uint8_t>(trace.scale_black);
        s.label = static_cast<float>(label);
        d.samples.push_back(s);
    }
    return d;
}

// A file that cannot be opened reads as empty text, giving no samples and *skipped at 0.
data_set load_positions(const std::string& path, long* skipped) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return parse_positions(text.str(), skipped);
}

double sample_score(const data_set& d, const sample& s, const std::vector<double>& w) {
    double mg = 0, eg = 0;
    for (uint32_t k = s.first; k < s.first + s.count; ++k) {
        mg += w[2 * d.index[k]] * d.coef[k];
        eg += w[2 * d.index[k] + 1] * d.coef[k];
    }
    // The sign of eg tells which side the endgame favours, and that side's scale applies. With mg
    // 40, eg 80, and both phase and White's scale at half their maximum, the score is 20 + 20 =
    // 40.
    const double scale = (eg > 0 ? s.scale_white : s.scale_black) / double(meval::SCALE_MAX);
    return (mg * s.phase + eg * scale * (meval::PHASE_MAX - s.phase)) / meval::PHASE_MAX;
}

}  // namespace tune
