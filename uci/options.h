// The transposition table and opening book as the GUI sees them: their
// options, the emptying of the table for a new game, and a go answered from
// the book.
#pragma once

#include <string>

#include "position/data.h"
#include "search/driver.h"

// Acts on a setoption line's name and value for Hash, Clear Hash, OwnBook or
// BookFile (names and the words true and false without regard to case; a
// book file's name as written). Returns false for any other option.
bool set_table_or_book_option(const std::string& name, const std::string& value);

// A new game: the table forgets what it holds.
void table_new_game();

// Answers a go line from the book when the book is on and knows the game
// position: plays the move on game, answers with it through out and writes
// it to the log. An analysis or a ponder search is never answered from the
// book. Returns false when the search must run.
bool answer_go_from_book(position* game, const std::string& line, go_reporter* out);
