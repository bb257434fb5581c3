// Opening the files a user names: the configuration, the log, the perft
// suite and its report, books and endgame tables.
#pragma once

#include <cstdio>

namespace io {

// Why a file was not opened, in the words the refusals print; one text
// each, so that a caller may compare the pointer it was given.
inline constexpr char CANNOT_OPEN[] = "cannot be opened";
inline constexpr char NOT_REGULAR[] = "not a regular file";

// Opens path with the given open(2) flags (O_RDONLY, or O_WRONLY with
// O_CREAT) and keeps it only when it is a regular file. The open never
// waits: a FIFO would block it until a process opens the other end, which
// may never happen, and reading a device may never end. The question is put
// to the opened file itself, so that nothing can be swapped in between the
// test and the use. Returns the descriptor, with waiting reads and writes
// again and closed on exec, or -1 with *why saying why not (NOT_REGULAR or
// CANNOT_OPEN).
int open_regular(const char* path, int flags, const char** why);

// The same as a stream: mode "r" reads the file, "w" writes it from empty
// (made when missing).
FILE* open_regular_stream(const char* path, const char* mode, const char** why);

}  // namespace io
