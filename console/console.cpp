#include "console/console.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "book/book.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board/setup.h"
#include "console/config.h"
#include "console/help.h"
#include "console/play.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "io/clock.h"
#include "io/input.h"
#include "io/log.h"
#include "io/words.h"
#include "position/tables.h"
#include "search/state.h"
#include "search/tt.h"
#include "text/output.h"

namespace {

constexpr int LINE_CHARS = 249;

bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// A perft depth from the line, or 0 when it is missing or out of range.
int perft_depth(const char* line) {
    int n = 0;
    if (!io::read_int_argument(line, &n) || n > MAX_PERFT_DEPTH) return 0;
    return n;
}

// One line of a split: the move's squares and its count.
void print_split_line(const move_entry& m, uint64_t count) {
    write_move(stdout, m, promotion_mark::none);
    std::printf(" %llu\n", static_cast<unsigned long long>(count));
}

// Lists the legal moves of the position each with the count 1, as the split
// of one ply.
int list_one_ply(position* pos) {
    std::printf("\n");
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    for (int i = 0; i < n; ++i) print_split_line(list[i], 1);
    return n;
}

// The split of the positions 1 to depth plies below each move, printed; the
// sum of the counts goes to total.
int print_divide(position* pos, int depth, uint64_t* total) {
    move_entry list[MAX_MOVES];
    uint64_t counts[MAX_MOVES];
    const int n = divide(pos, depth, list, counts);
    *total = 0;
    for (int i = 0; i < n; ++i) {
        print_split_line(list[i], counts[i]);
        *total += counts[i];
    }
    return n;
}

// "perft N" prints the count N plies deep, "perft2 N" the total of all plies
// up to N; both time the run.
void run_perft(position* pos, const char* line, bool total) {
    perft_counts c;
    const int n = perft_depth(line);
    if (n <= 0) {
        std::printf(total ? "\nwrong input for perft2\n" : "\nwrong input for perft\n");
        return;
    }
    const uint64_t start = now_ms();
    if (n == 1) {
        const int r = perft(pos, 1, &c);
        std::printf("\nPerft (1): %d nodes", r);
    } else {
        bench(pos, n - 1, &c);
        if (total)
            std::printf("\nPerft (2): %d total nodes: %llu", n, static_cast<unsigned long long>(c.upper));
        else
            std::printf("\nPerft (%d): %llu", n, static_cast<unsigned long long>(c.upper - c.lower));
    }
    std::printf(", Time: %3.3f s", seconds_since(start));
}

void cmd_perft(position* pos, const char* line) { run_perft(pos, line, false); }
void cmd_perft_total(position* pos, const char* line) { run_perft(pos, line, true); }

// "divide N": each move's share of the count N plies deep, the difference of
// the splits N - 1 and N - 2 plies below it.
void cmd_divide(position* pos, const char* line) {
    const int n = perft_depth(line);
    if (n <= 0) {
        std::printf("\nwrong input for divide\n");
    } else if (n == 1) {
        const int m = list_one_ply(pos);
        std::printf("Moves: %d\n", m);
    } else if (n == 2) {
        uint64_t total = 0;
        const int m = print_divide(pos, 1, &total);
        std::printf("Moves: %d\n", m);
        std::printf("Nodes: %llu\n", static_cast<unsigned long long>(total));
    } else {
        move_entry list[MAX_MOVES];
        uint64_t deeper[MAX_MOVES], shallower[MAX_MOVES];
        const int m = divide(pos, n - 1, list, deeper);
        divide(pos, n - 2, list, shallower);
        uint64_t total = 0;
        std::printf("\n");
        for (int i = 0; i < m; ++i) {
            print_split_line(list[i], deeper[i] - shallower[i]);
            total += deeper[i] - shallower[i];
        }
        std::printf("\nMoves: %u", static_cast<unsigned>(m));
        std::printf("\nNodes: %llu", static_cast<unsigned long long>(total));
    }
}

// "divide2 N": each move's total over the plies below it, up to N plies
// from the position, and the grand total.
void cmd_divide_total(position* pos, const char* line) {
    std::printf("\n");
    const int n = perft_depth(line);
    if (n <= 0) return;
    if (n == 1) {
        const int m = list_one_ply(pos);
        std::printf("Nodes: %d\n", m);
    } else {
        uint64_t total = 0;
        const int m = print_divide(pos, n - 1, &total);
        std::printf("Nodes: %llu\n", static_cast<unsigned long long>(total + static_cast<uint64_t>(m)));
    }
}

// Sets up a FEN; a text the engine cannot represent leaves the position as it
// was and says why.
void set_up(position* pos, const char* text) {
    const int r = fenread(pos, text);
    if (r != FEN_OK) std::printf("\nFEN refused (%s), position unchanged\n", fen_error_text(r));
}

void cmd_new(position* pos, const char*) {
    init(pos, pos->record);
    fenread(pos, START_FEN);
}

// The FEN of the position with the halfmove clock and the full-move number.
// The move number follows the game's half-move count, so a position set up at
// move 40 is written as move 40, not as move 1.
void cmd_fen(position* pos, const char*) {
    char text[96];
    fenwrite(pos, text);
    const int move_number = pos->color == 1 ? (pos->halfmove_nr + 1) / 2 : pos->halfmove_nr / 2;
    std::printf("\nfen: %s", text);
    std::printf("%d", fen_number(pos->fifty));
    std::printf(" %d\n", fen_number(move_number));
}

const console_command position_commands[] = {
    {"new", cmd_new},
    {"fen", cmd_fen},
    {"perft", cmd_perft},
    {"perft2", cmd_perft_total},
    {"divide", cmd_divide},
    {"divide2", cmd_divide_total},
};

// Runs the command for word, or returns false when word is no command.
bool run_command(engine& e, const char* word, const char* line) {
    position* pos = &e.console_position;
    if (apply_console_word(e, word, line)) return true;
    for (const console_command& c : position_commands)
        if (std::strcmp(word, c.word) == 0) {
            c.run(pos, line);
            return true;
        }
    for (int i = 0; i < diagnostic_command_count; ++i)
        if (std::strcmp(word, diagnostic_commands[i].word) == 0) {
            diagnostic_commands[i].run(pos, line);
            return true;
        }
    for (int i = 0; i < play_command_count; ++i)
        if (std::strcmp(word, play_commands[i].word) == 0) {
            play_commands[i].run(e, line);
            return true;
        }
    return false;
}

}  // namespace


// The log's header records the settings as they stand after Vorn.cfg.
// Vorn.cfg's Hash, OwnBook and BookDepth keys put into force: the table's
// size and the book. Returns what the log's header says of the book.
static std::string start_table_and_book(engine& e) {
    const int mb = e.config.hash_size > TT_MAX_MB ? TT_MAX_MB : e.config.hash_size;
    if (!tt_resize(&e.table, mb)) std::printf("\nwarning: no memory for a hash table of %d MB", mb);
    e.book.settings.on = e.config.own_book != 0;
    e.book.settings.depth = e.config.book_depth;
    const std::string refused = engine_book_update(&e.book);
    if (!refused.empty()) {
        std::printf("\nwarning: %s", refused.c_str());
        return refused;
    }
    if (e.book.file.file != nullptr) return e.book.file.path + ", " + std::to_string(e.book.file.entries) + " entries";
    return e.config.own_book ? "no book file named (BookFile)" : "off";
}

static log_header header_of_settings(const engine& e, const std::string& book_state) {
    const config_values& c = e.config;
    log_header h{};
    h.null_move = e.settings.null_move_reduction;
    h.hash_size = c.hash_size;
    h.own_book = c.own_book;
    h.book_depth = c.book_depth;
    h.table_or_book_on = c.hash_size > 0 || c.own_book != 0;
    h.table_mb = e.table.size_mb;
    h.book = book_state.c_str();
    for (int k = 0; k < 5; ++k) {
        h.white_values[k] = value_piece[PAWN + k + 7];
        h.black_values[k] = -value_piece[-(PAWN + k) + 7];
    }
    return h;
}

void start_up(engine& e) {
    position* console_pos = &e.console_position;
    // Every line reaches the screen or the GUI at once, and in one write, so
    // that a reader never sees half a line; what is left of an unfinished
    // line (a prompt) goes out before the program waits for input
    // (io/input). The mode is set before anything is written, as the stream
    // requires. Input needs no such switch: it is read from the descriptor
    // through one buffer of our own, which the search polls too.
    static char output_buffer[1 << 16];
    std::setvbuf(stdout, output_buffer, _IOLBF, sizeof output_buffer);
    e.settings.chess960 = 0;
    e.settings.null_move_reduction = START_NULL_MOVE;
    e.settings.quiescence = 1;
    e.reply = reply_limits{};

    // the keys exist before the first position is read and hashed
    setup_tables();
    init(console_pos, e.record);
    fenread(console_pos, START_FEN);

    std::printf("Vorn version: %s - Travunel\n", VERSION);
    std::printf("a chess engine for the console and UCI; type help for the commands\n");

    log_wanted = 1;
    std::strcpy(log_file, "Vorn.log");
    set_default_values();
    config(e);
    const std::string book_state = start_table_and_book(e);
    std::printf("\n");
    open_log(header_of_settings(e, book_state));

    // A GUI that dies closes the pipe of our output: writing then fails
    // instead of killing the program, and the loops end in order, with the
    // log written out.
    std::signal(SIGPIPE, SIG_IGN);
}

console_end console_loop(engine& e) {
    position* console_pos = &e.console_position;
    std::string input;
    for (;;) {
        std::printf("\nvorn: ");
        // nobody reads our output any more
        if (std::ferror(stdout)) return console_end::quit;
        if (!io::next_line(&input)) return console_end::quit;  // the end of input ends the program as "quit" does
        // the console takes the first LINE_CHARS characters of a line; a NUL
        // byte ends the line's text
        char line[LINE_CHARS + 1];
        const size_t keep = input.size() < LINE_CHARS ? input.size() : LINE_CHARS;
        input.copy(line, keep);
        line[keep] = '\0';

        // the command word: up to the first blank, tab or line end
        const char* start = line;
        while (is_space(*start)) ++start;
        char word[LINE_CHARS + 1];
        int len = 0;
        while (!is_space(start[len]) && !is_line_end(start[len])) {
            word[len] = start[len];
            ++len;
        }
        word[len] = '\0';
        log_console_command(word);
        if (len == 0) continue;

        if (std::strcmp(word, "quit") == 0) return console_end::quit;
        if (std::strcmp(word, "uci") == 0) return console_end::uci;
        // the FEN reader is handed the line from the command word on, so that
        // blanks in front of the word cannot garble the position
        if (std::strcmp(word, "setboard") == 0) {
            set_up(console_pos, start);
            continue;
        }
        if (run_command(e, word, line)) continue;
        typed_move(e, word);
    }
}
