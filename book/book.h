// The opening book: a Polyglot .bin file of 16-byte big-endian entries (key,
// move, weight, learn) sorted by key. The file is checked once when it is
// opened and then read by binary search; nothing of it is held in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "board/movegen.h"
#include "position/data.h"

struct book_entry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn;
};

struct polyglot_book {
    FILE* file = nullptr;  // null: no book
    long entries = 0;
    std::string path;
};

// Opens the book at path and checks it: a file that is not a regular file
// (a folder, a FIFO, a device), cannot be read, is empty, is no whole number of entries or is not sorted by key is refused,
// with the reason in *why, and the book stays closed. An open book is closed
// first.
bool book_open(polyglot_book* b, const std::string& path, std::string* why);
void book_close(polyglot_book* b);

// The entries of a key, in the file's order, into out (room for max); returns
// their number.
int book_entries(const polyglot_book* b, uint64_t key, book_entry* out, int max);

// The book's move for pos: among the entries of its key whose move is legal
// here and whose weight is not 0, the one that r falls on when each takes a
// share of [0, total weight) in proportion to its weight (r is taken modulo
// the total). Null when there is none. Legal moves go into `legal`. With a
// list of allowed moves (allowed_count > 0) only the entries whose move is
// among them take part.
const move_entry* book_choice(const polyglot_book* b, position* pos, uint64_t r, move_entry* legal,
                              const move_entry* allowed = nullptr, int allowed_count = 0);

// The engine's book and when it answers.
struct book_settings {
    bool on = false;   // OwnBook
    int depth = 0;     // answer while the game is within this many moves; 0: no limit
    std::string file;  // BookFile
};

// The book the engine answers from: its settings, the open file, the random
// numbers that choose among its moves, and whether the GUI was told that the
// book is on without a file (told again only after OwnBook or BookFile
// changes).
struct engine_book {
    book_settings settings;
    polyglot_book file;
    std::mt19937_64 random{std::random_device{}()};
    bool gap_told = false;
};

// Opens the engine's book as its settings say, or closes it when the book is
// off or names no file. Returns the refusal's text, or an empty text.
std::string engine_book_update(engine_book* b);
// The engine's book move for the game position pos, chosen at random, or null
// when the book is off, the game is past the book's depth, the position is
// not in the book, or the rules are Chess960's. With a list of allowed moves
// (the GUI's "searchmoves") the book answers only with one of them.
const move_entry* engine_book_move(engine_book* b, position* pos, move_entry* legal,
                                   const move_entry* allowed = nullptr, int allowed_count = 0);
