/*
 * Plays games of the engine against itself and keeps the quiet positions with their scores and
 * results as training data. Openings come from load_book, which turns PGN games or EPD lines into
 * full FENs, and play_game adds random moves before it lets the search play both sides.
 * prepare_engine sets up the tables and silences the input, so it belongs before the games.
 * verify_position and network_score check a stored position against the board code and the
 * network. The boards and the engine are function statics shared by successive calls, so these
 * functions are not for concurrent use.
 */
#include "tools/netgen/selfplay.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "board/attack.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/setup.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/inference.h"
#include "io/input.h"
#include "position/tables.h"
#include "search/driver.h"
#include "search/engine.h"
#include "search/state.h"
#include "search/tt.h"
#include "text/output.h"

namespace netgen {

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A position with an undo stack of its own.
struct board_with_stack {
    // init is handed this array for pos, so the two are kept in one object and last equally long.
    undo_record stack[STACK_SIZE];
    position pos;
};

// Resets the board before reading, so nothing of an earlier position remains in the static boards
// that are used again and again. The result is false for any answer of the reader but FEN_OK.
bool set_up(board_with_stack* b, const std::string& fen) {
    init(&b->pos, b->stack);
    b->pos.chess960 = 0;
    return fenread(&b->pos, fen.c_str()) == FEN_OK;
}

// The FEN of pos with all six fields (fenwrite writes the first four).
std::string full_fen(const position& pos) {
    char text[100];
    fenwrite(&pos, text);
    // fenwrite's text already ends in a space, so the half-move count follows directly.
    // halfmove_nr counts from 1: 1 and 2 both give move 1, 3 gives move 2.
    return std::string(text) + std::to_string(pos.fifty) + " " + std::to_string((pos.halfmove_nr + 1) / 2);
}

// Files and ranks count from 1 here, so file 1 becomes 'a' and rank 1 becomes '1'.
char square_file(int sq) { return static_cast<char>('a' + file_of(sq) - 1); }
char square_rank(int sq) { return static_cast<char>('0' + rank_of(sq)); }


bool is_promotion(const move_entry& m) { return promotion_letter(m.type) != 0; }

// The castling rights as fenwrite reads them, one bit each, for the
// repetition test: the key leaves the rights out.
int castling_bits(const position& p) {
    // A right needs more than its flags: the king and the rook must also stand on their home
    // squares, White's pieces being positive and Black's negative. All four rights together give 1
    // + 2 + 4 + 8 = 15.
    const int* b = p.board;
    int bits = 0;
    if (p.w_no_castling == 0 && p.w_king == 95) {
        if (p.w_short_rook_moved == 0 && b[98] == ROOK) bits |= 1;
        if (p.w_long_rook_moved == 0 && b[91] == ROOK) bits |= 2;
    }
    if (p.b_no_castling == 0 && p.b_king == 25) {
        if (p.b_short_rook_moved == 0 && b[28] == -ROOK) bits |= 4;
        if (p.b_long_rook_moved == 0 && b[21] == -ROOK) bits |= 8;
    }
    return bits;
}

// Neither side has the material to mate: kings alone, a king and one minor
// piece against a king, or one bishop each on squares of the same colour.
bool no_mating_material(const position& p) {
    // One pawn, rook or queen settles the answer at once. Otherwise bishop_colours collects bit 0
    // for squares with an even file plus rank and bit 1 for odd ones. Bishops on c1 (3 + 1) and f8
    // (6 + 8) set only bit 0, so that is a draw; a value of 3 means both colours. Two knights
    // against a bare king return false, so such a game goes on.
    int minors = 0, white_bishops = 0, black_bishops = 0, bishop_colours = 0;
    for (int rank = 1; rank <= 8; ++rank)
        for (int file = 1; file <= 8; ++file) {
            const int code = p.board[sq_of(file, rank)];
            const int kind = code < 0 ? -code : code;
            if (kind == PAWN || kind == ROOK || kind == QUEEN) return false;
            if (kind == KNIGHT) ++minors;
            if (kind == BISHOP) {
                ++minors;
                ++(code > 0 ? white_bishops : black_bishops);
                bishop_colours |= 1 << ((file + rank) % 2);
            }
        }
    if (minors <= 1) return true;
    return minors == 2 && white_bishops == 1 && black_bishops == 1 && bishop_colours != 3;
}

// A front end that prints nothing and keeps the last completed depth's
// score and the answer.
struct game_reporter : go_reporter {
    // Stays false when the search answers without reporting an iteration; play_game then counts
    // the score as 0 and does not keep the position.
    bool scored = false;
    int score = 0;
    bool answered = false;
    move_entry best{};
    void progress(const search_context&) override {}
    void iteration(const search_context&, int, int s, uint64_t) override {
        scored = true;
        score = s;
    }
    void answer(const move_entry* b, const move_entry*) override {
        answered = b != nullptr;
        // Copied rather than pointed to, so that best can be read after go has returned.
        if (b != nullptr) best = *b;
    }
};

// What the games search with: one context, its own settings (the Modern
// search, one thread, the rest as the program starts) and its own table.
struct selfplay_engine {
    engine_settings settings;
    std::unique_ptr<search_context> context = std::make_unique<search_context>();
    hash_table table;
    board_with_stack board;
    // The context holds the addresses of settings and table in this same object, so an engine must
    // never be copied or moved once built.
    selfplay_engine() {
        settings.search = search_kind::modern;
        settings.threads = 1;
        context->settings = &settings;
        context->table = &table;
    }
};

// Built on the first call and then used for every game; play_game clears what the last game left
// in it.
selfplay_engine& the_engine() {
    static selfplay_engine e;
    return e;
}

// Strips what follows a move in PGN: check and mate signs, annotations.
std::string bare_move(std::string w) {
    while (!w.empty() && (w.back() == '+' || w.back() == '#' || w.back() == '!' || w.back() == '?')) w.pop_back();
    return w;
}

// The legal move that a word of standard algebraic notation names, or false.
bool find_san(position* pos, const std::string& word, move_entry* out) {
    // The word is only matched against the legal moves, so no rule of chess has to be checked
    // again here. pos itself is not moved; the caller plays the move found.
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    const std::string w = bare_move(word);
    if (w == "O-O" || w == "0-0" || w == "O-O-O" || w == "0-0-0") {
        // Signs are already stripped, so the length tells the two apart: "O-O" has three
        // characters, "O-O-O" five.
        const bool longside = w.size() == 5;
        const int wanted = pos->color == WHITE ? (longside ? MV_CASTLE_WQ : MV_CASTLE_WK)
                                               : (longside ? MV_CASTLE_BQ : MV_CASTLE_BK);
        for (int i = 0; i < n; ++i)
            if (list[i].type == wanted) {
                *out = list[i];
                return true;
            }
        return false;
    }
    std::string body = w;
    char promotion = 0;
    const auto eq = body.find('=');
    if (eq != std::string::npos) {
        // Exactly one letter may follow the sign: in "e8=Q" it stands at 2 and the length is 4.
        // The letter is lowered to compare with promotion_letter.
        if (eq + 2 != body.size()) return false;
        promotion = static_cast<char>(std::tolower(static_cast<unsigned char>(body[eq + 1])));
        body.erase(eq);
    } else if (body.size() >= 3 && std::string("QRBN").find(body.back()) != std::string::npos &&
               body[body.size() - 2] >= '1' && body[body.size() - 2] <= '8') {
        promotion = static_cast<char>(std::tolower(static_cast<unsigned char>(body.back())));
        body.pop_back();
    }
    int kind = PAWN;
    std::size_t start = 0;
    // The search is for capitals only, so "bxc3" stays a pawn move from the b-file while "Bxc3" is
    // a bishop's. The sum relies on the piece codes running knight, bishop, rook, queen, king
    // without a gap.
    if (!body.empty() && std::string("NBRQK").find(body[0]) != std::string::npos) {
        kind = KNIGHT + static_cast<int>(std::string("NBRQK").find(body[0]));
        start = 1;
    }
    if (body.size() < start + 2) return false;
    const char to_file = body[body.size() - 2], to_rank = body[body.size() - 1];
    if (to_file < 'a' || to_file > 'h' || to_rank < '1' || to_rank > '8') return false;
    const int to = sq_of(to_file - 'a' + 1, to_rank - '0');
    char from_file = 0, from_rank = 0;
    // What stands between the piece letter and the target square says where the piece comes from:
    // "Nbxd7" leaves "bx" and sets from_file, "R1e2" leaves "1" and sets from_rank.
    for (std::size_t k = start; k + 2 < body.size(); ++k) {
        const char c = body[k];
        if (c >= 'a' && c <= 'h') from_file = c;
        else if (c >= '1' && c <= '8') from_rank = c;
        else if (c != 'x') return false;
    }
    int found = -1;
    for (int i = 0; i < n; ++i) {
        const move_entry& m = list[i];
        // Castling counts only in its own notation, so a king's move such as "Kg1" can never pick
        // it.
        if (m.type >= MV_CASTLE_WK && m.type <= MV_CASTLE_BQ) continue;
        const int code = pos->board[m.from];
        if ((code < 0 ? -code : code) != kind || m.to != to) continue;
        if (from_file != 0 && square_file(m.from) != from_file) continue;
        if (from_rank != 0 && square_rank(m.from) != from_rank) continue;
        // Both sides are 0 for ordinary moves. A pawn move to the last rank that names no piece
        // therefore matches nothing and is refused.
        if (promotion_letter(m.type) != promotion) continue;
        if (found >= 0) return false;  // ambiguous
        found = i;
    }
    if (found < 0) return false;
    *out = list[found];
    return true;
}

}  // namespace

// The multiplier is odd, so different workers give different products modulo 2^64 and each starts
// its source from a different value; worker 0 starts from run_seed itself. The first number drawn
// is dropped.
uint64_t worker_seed(uint64_t run_seed, uint64_t worker) {
    random_source r(run_seed ^ (worker * 0xd1b54a32d192ed03ULL));
    r.next();
    return r.next();
}

const char* game_end_name(game_end e) {
    switch (e) {
        case game_end::checkmate: return "checkmate";
        case game_end::stalemate: return "stalemate";
        case game_end::fifty_moves: return "fifty moves";
        case game_end::repetition: return "repetition";
        case game_end::material: return "no mating material";
        case game_end::adjudged_win: return "adjudged win";
        case game_end::adjudged_draw: return "adjudged draw";
        case game_end::ply_limit: return "ply limit";
        case game_end::unbalanced: return "unbalanced opening";
    }
    return "?";
}

// Plays the moves of one PGN game from the standard start and gives the FEN of the final position.
// One word that names no single legal move fails the whole game and leaves fen untouched.
bool play_movetext(const std::string& movetext, std::string* fen) {
    static board_with_stack b;
    if (!set_up(&b, START_FEN)) return false;
    // comments and variations are no moves of the game
    std::string text;
    // Parentheses inside a comment are not counted, and variations may nest. "e4 (d4 {x)} d5) e5"
    // keeps only "e4" and "e5", because the first closing parenthesis is inside the braces.
    int braces = 0, parens = 0;
    for (char c : movetext) {
        if (c == '{') ++braces;
        else if (c == '}' && braces > 0) --braces;
        else if (braces == 0 && c == '(') ++parens;
        else if (braces == 0 && c == ')' && parens > 0) --parens;
        else if (braces == 0 && parens == 0) text += c;
    }
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // move numbers, also joined to the move ("12.Nf3", "12...Nf6")
        std::size_t k = 0;
        while (k < word.size() && std::isdigit(static_cast<unsigned char>(word[k]))) ++k;
        // The digits go only when a dot follows, so "1-0" and "0-0" stay whole for the tests
        // below. "12...Nf6" becomes "Nf6", and a lone "12." becomes empty and is passed over.
        if (k < word.size() && word[k] == '.') {
            while (k < word.size() && word[k] == '.') ++k;
            word.erase(0, k);
        }
        if (word.empty() || word[0] == '$' || word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*")
            continue;
        move_entry m{};
        // The room on the undo stack is tested before domove adds to it, so an overlong game fails
        // instead of running past the end.
        if (b.pos.stack_ply >= MAX_GAME_PLY || !find_san(&b.pos, word, &m)) return false;
        domove(m, &b.pos);
    }
    *fen = full_fen(b.pos);
    return true;
}

// Reads openings from a file of PGN games or EPD lines. Unusable entries are counted in skipped
// and do not stop the reading; only an unreadable file or one without any usable position fails.
// An unreadable file leaves fens and skipped as they were.
bool load_book(const std::string& path, std::vector<std::string>* fens, long* skipped, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    fens->clear();
    *skipped = 0;
    static board_with_stack b;
    std::string line, movetext;
    bool pgn = false, in_movetext = false;
    // Finishes the game gathered so far, if there is one. The flag lets it be called at every tag
    // line: the first tag after the moves ends the game and the following ones do nothing.
    const auto end_game = [&]() {
        if (!in_movetext) return;
        std::string fen;
        if (play_movetext(movetext, &fen)) fens->push_back(fen);
        else ++*skipped;
        movetext.clear();
        in_movetext = false;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first tag line decides the format: from then on every line is taken as PGN.
        if (!line.empty() && line[0] == '[') {
            pgn = true;
            end_game();
            continue;
        }
        if (pgn) {
            // A blank line opens no game, so the gap between tags and moves is harmless, and tags
            // without moves count neither as a position nor as skipped.
            if (line.find_first_not_of(" \t") != std::string::npos) {
                movetext += line + "\n";
                in_movetext = true;
            }
            continue;
        }
        // an EPD line: the first four fields of a FEN, then operations
        std::istringstream words(line);
        std::string f[4];
        if (!(words >> f[0] >> f[1] >> f[2] >> f[3])) {
            if (line.find_first_not_of(" \t") != std::string::npos) ++*skipped;
            continue;
        }
        // EPD has no counters, so "0 1" stands in for them. The FEN stored is the one written back
        // from the board, not the text of the line.
        if (set_up(&b, f[0] + " " + f[1] + " " + f[2] + " " + f[3] + " 0 1")) fens->push_back(full_fen(b.pos));
        else ++*skipped;
    }
    // No tag follows the last game, so it has to be finished here.
    end_game();
    if (fens->empty()) {
        *error = "no position in " + path;
        return false;
    }
    return true;
}

void prepare_engine() {
    setup_tables();
    set_default_values();
    // The search polls its input: an empty pipe that stays open, held back
    // besides, never gives it a line nor an end.
    int quiet_input[2];
    // Only the reading end is handed over. The writing end must not be closed, as a reader would
    // then see the end of the input.
    if (pipe(quiet_input) == 0) io::use_input(quiet_input[0]);
    io::hold_input(true);
}

// Plays one game from opening and returns its positions with their results. A game that cannot be
// set up or is given up comes back as a plain game_outcome with nothing kept, so callers must
// expect that.
game_outcome play_game(const std::string& opening, const play_settings& settings, random_source* rng) {
    game_outcome o;
    selfplay_engine& e = the_engine();
    position& pos = e.board.pos;
    if (!set_up(&e.board, opening)) return o;
    move_entry list[MAX_MOVES];
    // span is at least 1, so below always has a number to choose from. With a minimum of 4 and a
    // maximum of 7 it is 4, giving 4 to 7 random plies; a maximum not above the minimum gives
    // exactly the minimum.
    const int span = settings.random_max > settings.random_min ? settings.random_max - settings.random_min + 1 : 1;
    const int random_plies = settings.random_min + static_cast<int>(rng->below(static_cast<uint64_t>(span)));
    for (int k = 0; k < random_plies; ++k) {
        const int n = generate_legal_moves(&pos, list);
        // The random moves have already ended the game, so there is nothing to search.
        if (n == 0) return o;
        domove(list[rng->below(static_cast<uint64_t>(n))], &pos);
    }

    // every game starts on an empty table with nothing learnt
    if (e.table.size_mb != settings.hash_mb && !tt_resize(&e.table, settings.hash_mb)) return o;
    tt_clear(&e.table);
    modern_engine().forget(e.context.get());
    e.settings.evaluation = settings.by_network ? modern_evaluation::network : modern_evaluation::hand_made;
    e.settings.eval_file = settings.network;

    const std::string go_line = "go nodes " + std::to_string(settings.nodes);
    // the positions since the last capture or pawn move, for the repetitions
    std::vector<std::pair<uint64_t, int>> since_reset;
    // Runs parallel to o.kept, one side for each position, because the result is known only when
    // the game is over.
    std::vector<int> kept_sides;
    int white_ahead = 0, black_ahead = 0, level = 0;
    for (;;) {
        const bool in_check = mailbox_in_check(&pos) != 0;
        const std::pair<uint64_t, int> here{pos.hash_key, castling_bits(pos)};
        // After a capture or pawn move no earlier position can come back, so the list starts anew.
        // The present position is added before counting, so seen is at least 1 and 3 means the
        // third occurrence.
        if (pos.fifty == 0) since_reset.clear();
        since_reset.push_back(here);
        int seen = 0;
        for (const auto& k : since_reset) seen += k == here;

        // This comes before the draw tests because a mate delivered on the hundredth half-move
        // still wins. The side to move is the one mated, so White to move means a loss for White.
        if (generate_legal_moves(&pos, list) == 0) {
            o.end = in_check ? game_end::checkmate : game_end::stalemate;
            o.white_result = !in_check ? RESULT_DRAW : pos.color == WHITE ? RESULT_LOSS : RESULT_WIN;
            break;
        }
        if (pos.fifty >= 100) {
            o.end = game_end::fifty_moves;
            break;
        }
        if (seen >= 3) {
            o.end = game_end::repetition;
            break;
        }
        if (no_mating_material(pos)) {
            o.end = game_end::material;
            break;
        }
        if (o.plies >= settings.max_plies) {
            o.end = game_end::ply_limit;
            break;
        }
        // Makes room for the move that go is about to play. ply_before is read after this call, so
        // the test on stack_ply below does not depend on what the trimming does to it.
        if (pos.stack_ply >= MAX_GAME_PLY - 1) trim_history(&pos, 0);

        // go plays its move on pos, so the FEN and the mover must be taken before the search.
        const std::string fen = full_fen(pos);
        const int mover = pos.color;
        const int ply_before = pos.stack_ply;
        game_reporter report;
        go(e.context.get(), &pos, go_line.c_str(), &report);
        if (!report.answered || pos.stack_ply != ply_before + 1) {
            // no move came back: nothing of this game can be trusted
            o = game_outcome{};
            return o;
        }
        const int score = report.scored ? report.score : 0;
        // Only the first search judges the opening. With a limit of 150, scores of 151 and -151
        // give the game up while 150 plays on.
        if (o.plies == 0 && (score > settings.opening_limit || score < -settings.opening_limit)) {
            o = game_outcome{};
            return o;
        }
        ++o.plies;

        const bool quiet = report.best.captured == 0 && report.best.type != MV_EP && !is_promotion(report.best);
        // mate scores, and the endgame tables' (never loaded here), carry no
        // centipawns
        const bool decided = score >= TB_BOUND || score <= -TB_BOUND;
        // Other positions are still played, just not kept. verify_position asks for the same when
        // it reads a position back: no check, and a quiet move.
        if (report.scored && !in_check && quiet && !decided) {
            training_position t;
            t.fen = fen;
            // Keeps the score within the int16 range, outside which pack would refuse the
            // position.
            t.score = score > 32000 ? 32000 : score < -32000 ? -32000 : score;
            t.move = move_text(report.best, promotion_mark::none);
            o.kept.push_back(t);
            kept_sides.push_back(mover);
        }

        // adjudication on the scores of consecutive plies, White's view
        const int white_view = mover == WHITE ? score : -score;
        white_ahead = white_view >= settings.win_score ? white_ahead + 1 : 0;
        black_ahead = white_view <= -settings.win_score ? black_ahead + 1 : 0;
        level = white_view <= settings.draw_score && white_view >= -settings.draw_score ? level + 1 : 0;
        if (white_ahead >= settings.win_plies || black_ahead >= settings.win_plies) {
            o.end = game_end::adjudged_win;
            o.white_result = white_ahead >= settings.win_plies ? RESULT_WIN : RESULT_LOSS;
            break;
        }
        // level also counts plies before draw_from_ply, so a long even stretch can end the game as
        // soon as that ply is reached.
        if (o.plies >= settings.draw_from_ply && level >= settings.draw_plies) {
            o.end = game_end::adjudged_draw;
            break;
        }
    }
    // Results become those of the side to move. For Black, 2 minus White's result turns a win (2)
    // into a loss (0) and leaves a draw at 1.
    for (std::size_t k = 0; k < o.kept.size(); ++k)
        o.kept[k].result = kept_sides[k] == WHITE ? o.white_result : RESULT_WIN - o.white_result;
    return o;
}

// Tells whether a stored position is one that play_game could have kept, and puts the reason in
// why if not. The score and the result are not looked at.
bool verify_position(const training_position& t, std::string* why) {
    static board_with_stack b;
    if (!set_up(&b, t.fen)) {
        *why = "not a legal position";
        return false;
    }
    // the reader is forgiving; the position must write back as stored
    if (full_fen(b.pos) != t.fen) {
        *why = "reads back as " + full_fen(b.pos);
        return false;
    }
    if (mailbox_in_check(&b.pos) != 0) {
        *why = "the side to move is in check";
        return false;
    }
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(&b.pos, list);
    // The first legal move whose text equals the stored one decides; reaching the end of the list
    // means that none does.
    for (int i = 0; i < n; ++i) {
        if (move_text(list[i], promotion_mark::none) != t.move) continue;
        if (list[i].captured != 0 || list[i].type == MV_EP || is_promotion(list[i])) {
            *why = "the move " + t.move + " is not quiet";
            return false;
        }
        return true;
    }
    *why = "the move " + t.move + " is not legal";
    return false;
}

// Evaluates a position with the network alone, without a search. Unlike verify_position it
// compares just the first four fields, so the two counters may be absent or different.
bool network_score(const nnue::network& net, const std::string& fen, int* score, std::string* why) {
    static board_with_stack b;
    if (!set_up(&b, fen)) {
        *why = "not a legal position";
        return false;
    }
    // the first four fields as the reader took them, against those written
    std::istringstream words(fen);
    std::string field, given;
    // Each field gets a space after it because fenwrite ends its text with one. With fewer than
    // four fields given stays shorter and the comparison fails.
    for (int k = 0; k < 4 && words >> field; ++k) given += field + " ";
    char text[100];
    fenwrite(&b.pos, text);
    if (given != text) {
        *why = "reads back as " + std::string(text, std::strlen(text) - 1);
        return false;
    }
    // Both accumulators are computed afresh from the board, so nothing carries over from an
    // earlier call. The side to move's goes first into evaluate, hence the exchange for Black.
    std::vector<int16_t> white(static_cast<std::size_t>(net.hidden)), black(white.size());
    nnue::refresh_accumulators(net, b.pos, white.data(), black.data());
    const int bucket = nnue::output_bucket(net, b.pos);
    *score = b.pos.color == WHITE ? nnue::evaluate(net, bucket, white.data(), black.data())
                                  : nnue::evaluate(net, bucket, black.data(), white.data());
    return true;
}

}  // namespace netgen
