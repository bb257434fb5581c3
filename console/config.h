// The configuration file read once at start-up.
#pragma once

// Settings that are only reported in the log.
extern int own_book;
extern int book_depth;
extern int hash_size;

// Reads Vorn.cfg from the current directory and prints one status text
// without a line end.
int config();
