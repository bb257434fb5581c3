// The transposition table and opening book as the GUI sees them: their
// options, the emptying of the table for a new game, and a go answered from
// the book.
#pragma once

#include <string>

#include "book/book.h"
#include "position/data.h"
#include "search/driver.h"

struct engine;
struct setting;

// The Hash option (o is its row): the engine's table made a size in MB within
// the row's range. A value that is no size is refused in one line and the
// table stays; a size beyond the range is taken as its largest, said in one
// line.
void set_hash_option(engine& e, const setting& o, const std::string& value);

// The OwnBook and BookFile options: the book switched on or off and its file
// (empty: none), then opened or closed; a refused file is named in one line.
void set_book_option(engine_book* book, bool on, const std::string& file);

// A new game: the engine's table forgets what it holds.
void table_new_game(engine& e);

// Answers a go line from the book when the book is on and knows the game
// position: plays the move on game, answers with it through out and writes
// it to the log. An analysis or a ponder search is never answered from the
// book. Returns false when the search must run.
bool answer_go_from_book(engine_book* book, position* game, const std::string& line, go_reporter* out);
