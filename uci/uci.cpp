#include "uci/uci.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "engine/table_and_book.h"
#include "io/input.h"
#include "io/log.h"
#include "io/words.h"
#include "position/tables.h"
#include "search/driver.h"
#include "search/engine.h"
#include "search/multipv.h"
#include "search/poll.h"
#include "search/settings.h"
#include "search/signature.h"
#include "search/state.h"
#include "search/strength.h"
#include "text/display.h"
#include "text/output.h"
#include "search/wdl_model.h"
#include "uci/report.h"

namespace {

// Characters of a fen text that the reader is given.
constexpr size_t FEN_CHARS = 187;

using io::words_of;

// A game keeps this much of its history once it outgrows the record: a
// repetition can only reach back to the last capture or pawn move, and a
// game without one for more than a hundred half-moves is drawn anyway.
constexpr int HISTORY_KEPT = 101;

// The start position, under Chess960 rules when the UCI_Chess960 option
// (`chess960`) is on.
void set_start_position(position* game, int chess960) {
    init(game, game->record);
    game->chess960 = chess960;
    fenread(game, START_FEN);
}

// The log's record of a position set up with moves.
void log_position(const position& uci_game) {
    write_log_board(uci_game, log_stream);
    char text[96];
    fenwrite(&uci_game, text);
    std::fprintf(log_stream, "\nfen: %s", text);
    std::fprintf(log_stream, "%d", fen_number(uci_game.fifty));
    if (uci_game.halfmove_nr > 0)
        std::fprintf(log_stream, " %d\n", fen_number(uci_game.color == WHITE ? (uci_game.halfmove_nr + 1) / 2 : uci_game.halfmove_nr / 2));
    log_flush();
}

// Plays the move words of a position line on uci_game. A game of any length
// is played whole: when the record fills up, the moves before the last
// capture or pawn move (at most HISTORY_KEPT half-moves back) are dropped
// from it, since no repetition can reach them.
void play_moves(position& uci_game, const std::vector<std::string>& moves) {
    for (const std::string& m : moves) {
        if (uci_game.stack_ply >= MAX_GAME_PLY)
            trim_history(&uci_game, uci_game.fifty < HISTORY_KEPT ? uci_game.fifty : HISTORY_KEPT);
        const std::optional<move_entry> move = scan_input(m.c_str(), uci_game);
        if (!move) {
            std::printf("\nIllegal move: %s\n", m.c_str());
            continue;
        }
        domove(*move, &uci_game);
    }
}

// "position startpos [moves ...]" or "position fen <FEN> [moves ...]", read
// as words: any run of blanks or tabs separates them. A FEN that is refused
// leaves the position as it was and plays none of the moves.
void cmd_position(position& uci_game, const std::vector<std::string>& words, int chess960) {
    size_t moves_at = words.size();
    for (size_t k = 2; k < words.size(); ++k)
        if (words[k] == "moves") {
            moves_at = k;
            break;
        }
    const std::vector<std::string> moves(words.begin() + static_cast<long>(std::min(moves_at + 1, words.size())),
                                         words.end());
    const std::string kind = words.size() > 1 ? words[1] : "";
    if (kind == "fen") {
        std::string fen;
        for (size_t k = 2; k < moves_at; ++k) fen += (k > 2 ? " " : "") + words[k];
        const int r = fenread(&uci_game, fen.substr(0, FEN_CHARS).c_str());
        if (r != FEN_OK) {
            std::printf("info string FEN refused (%s), position unchanged%s\n", fen_error_text(r),
                        moves.empty() ? "" : ", no move played");
            return;
        }
        play_moves(uci_game, moves);
    } else if (kind == "startpos") {
        set_start_position(&uci_game, chess960);
        if (moves_at < words.size()) {
            play_moves(uci_game, moves);
            if (log_dialogue && log_stream != nullptr) log_position(uci_game);
        }
    }
}

void cmd_moves(position& uci_game) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(&uci_game, list);
    std::printf("\n%d legal moves:\n", n);
    for (int i = 0; i < n; ++i) {
        write_move(stdout, list[i], promotion_mark::none);
        std::printf("\n");
    }
}

// Lists the moves of the undo stack, numbered from 1; the German lines keep
// the original output.
void cmd_stack(const position& uci_game) {
    std::printf("fuer Debug-Zwecke\n");
    const bool to_log = log_dialogue && log_stream != nullptr;
    if (to_log) std::fprintf(log_stream, "stack");
    for (int i = 1; i <= uci_game.stack_ply; ++i) {
        const undo_record& r = uci_game.record[i];
        std::printf("\nvon: %d nach: %d", r.from, r.to);
        std::printf(" [%d", i);
        std::printf(" %s-", square_text(r.from).c_str());
        std::printf("%s]", square_text(r.to).c_str());
        std::printf("\nzug_nr: %d", uci_game.halfmove_nr);
        if (to_log) {
            std::fprintf(log_stream, "\nvon: %d nach: %d", r.from, r.to);
            std::fprintf(log_stream, " [%d", i);
            std::fprintf(log_stream, " %s-", square_text(r.from).c_str());
            std::fprintf(log_stream, "%s]", square_text(r.to).c_str());
            std::fprintf(log_stream, "\nzug_nr: %d", uci_game.halfmove_nr);
        }
    }
    // the listing ends its last line, so that the next answer is a line of its own
    std::printf("\n");
    if (to_log) log_flush();
}

void cmd_val() {
    std::printf("\n");
    for (int k = 1; k <= 13; ++k) {
        std::printf("\nk: %d", k);  // keeps the original output
        for (int rank = 8; rank >= 1; --rank) {
            std::printf("\n\n%d   ", rank);
            for (int file = 1; file <= 8; ++file) std::printf("%3d", square_value[k][sq_of(file, rank)]);
        }
    }
    std::printf("\n\n    ");
    for (int file = 0; file < 8; ++file) std::printf("%2c ", file_coord[file]);
    std::printf("\n\n    \n");
}

// "bench [depth]": the signature positions searched as at the command line,
// with the line of nodes and speed. The game position and the search context
// stay as they were, so the GUI's next "go" searches as if no bench had run.
// Lines that arrive meanwhile ("isready", "quit") are answered after it.
void cmd_bench(const std::vector<std::string>& words, search_kind search) {
    int depth = 0;
    if (!signature::read_bench_words(words, &depth)) {
        std::printf("info string bench depth must be 1 to %d\n", signature::MAX_BENCH_DEPTH);
        return;
    }
    std::printf("%s\n", signature::bench_line(signature::run_bench(depth, search)).c_str());
}

// "go perft N": each legal move with the number of positions N plies below
// the game position that begin with it, in the generator's order, then the
// total, as the tools that compare move generators read it. No search starts.
// While it counts, the input's reader answers "isready" and takes "stop"
// and "quit", as during a search. A "stop" ends the count: the moves counted
// in full stay listed, and one info string line says that the count was cut
// short in place of the total, so that no tool takes a part for the whole.
// True when a "quit" came: the program ends without another line. The end of
// input does not stop the count, so that a script that pipes "go perft N" in
// gets the whole count.
bool cmd_go_perft(position& uci_game, const std::vector<std::string>& words) {
    const std::string depth_word = words.size() > 2 ? words[2] : "";
    const bool digits = !depth_word.empty() && depth_word.size() <= 3 &&
                        depth_word.find_first_not_of("0123456789") == std::string::npos;
    const int depth = digits ? std::stoi(depth_word) : 0;
    if (words.size() != 3 || depth < 1 || depth > MAX_PERFT_DEPTH) {
        std::printf("info string go perft: the depth must be a number from 1 to %d\n", MAX_PERFT_DEPTH);
        return false;
    }
    // the lines that came after the go are acted on now, and from here on
    // as they come
    io::search_signals said = io::take_signals();
    const std::atomic<bool>& stop = io::stop_raised();
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(&uci_game, list);
    uint64_t total = 0;
    int counted = 0;
    for (; counted < n && !said.stop && !said.quit; ++counted) {
        const move_entry& m = list[counted];
        uint64_t count = 1;
        if (depth > 1) {
            domove_counting(m, &uci_game);
            count = perft_leaves(&uci_game, depth - 1, stop);
            undomove_counting(&uci_game);
        }
        // a stop or quit that came during this move's count leaves it partial
        if (stop.load(std::memory_order_relaxed)) {
            said = io::take_signals();
            break;
        }
        total += count;
        std::printf("%s: %llu\n", move_text(m).c_str(), static_cast<unsigned long long>(count));
        // each line goes out as it is counted: a deep count shows its progress
        std::fflush(stdout);
        // nobody reads the answer any more
        if (std::ferror(stdout)) break;
    }
    io::search_over();
    if (said.quit) return true;
    if (said.stop)
        std::printf("info string go perft stopped: %d of %d moves counted, %llu nodes below them\n", counted, n,
                    static_cast<unsigned long long>(total));
    else
        std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
    std::fflush(stdout);
    return false;
}

}  // namespace

void uci(engine& e) {
    position& uci_game = e.uci_game;
    search_context* search = &e.search;
    e.settings.chess960 = 0;
    init(&uci_game, e.record);
    log_dialogue = 1;
    e.settings.ponder = 1;

    std::printf("\nVORN-Travunel");
    std::printf("\nby Delvo Skarrit");
    std::printf("\nhave fun\n");
    std::printf("id name Vorn 0.0380\n");
    std::printf("id author Delvo Skarrit\n");
    for (const setting& o : settings_table())
        if ((o.front_ends & TAKEN_BY_UCI) != 0) std::printf("%s\n", option_line(o).c_str());
    fenread(&uci_game, START_FEN);
    std::printf("uciok\n");

    // from here on a thread of its own reads the input: during a search it
    // answers isready and signals stop, quit and ponderhit to the search
    io::start_reader();
    uci_reporter out;
    std::string line;
    // the loop ends at the end of input, and when nobody reads our output
    while (!std::ferror(stdout) && io::next_line(&line)) {
        const std::vector<std::string> words = words_of(line);
        // an empty line, or one of blanks only, is no command
        if (words.empty()) continue;
        log_received(line);
        const std::string& word = words[0];
        if (word == "quit") return;
        if (word == "new" || word == "ucinewgame") {
            set_start_position(&uci_game, e.settings.chess960);
            table_new_game(e);
            search_new_game(search);
        } else if (word == "isready") {
            std::printf("readyok\n");
        } else if (word == "debug") {
        } else if (word == "go" && words.size() > 1 && words[1] == "perft") {
            // a "quit" that arrived during the count ends the program now
            if (cmd_go_perft(uci_game, words)) return;
        } else if (word == "go") {
            // A GUI that leaves Ponder at its announced default (true)
            // sends no setoption for it and still wants the expected reply;
            // the modern search offers it whenever the option is on.
            out.offer_ponder = e.settings.offer_ponder ||
                               (e.settings.search == search_kind::modern && e.settings.ponder == 1);
            out.root_material = wdl_material(&uci_game);
            if (!answer_go_from_book(&e.book, &uci_game, line, &out)) go(search, &uci_game, line.c_str(), &out);
            // a "quit" that arrived during the search ends the program now
            if (search->quit_requested) return;
        } else if (word == "bench") {
            cmd_bench(words, e.settings.search);
        } else if (word == "setoption") {
            apply_setoption(e, words, line);
        } else if (word == "stack") {
            cmd_stack(uci_game);
        } else if (word == "disp") {
            std::printf("\n");
            output_board(&uci_game);
            std::printf("\n");
        } else if (word == "val") {
            cmd_val();
        } else if (word == "moves") {
            cmd_moves(uci_game);
        } else if (word == "position") {
            cmd_position(uci_game, words, e.settings.chess960);
        } else if (!scan_input(word.c_str(), uci_game)) {
            // every answer ends its line: a GUI reads lines, and a reply glued
            // to the next one ("...readyok") would never be seen
            std::printf("\nIllegal move: %s\n", word.c_str());
        } else {
            // a legal move typed as a command is not played; keeps the original output
            std::printf("\not yet implemented\n");
        }
    }
}
