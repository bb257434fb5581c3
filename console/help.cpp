/*
 * Holds the engine's version text, which the start-up banner prints too, and writes the console
 * help as one fixed block of text headed by that version.
 */
#include "console/help.h"

#include <cstdio>

const char* const VERSION = "0.0380";

// The list is not built from the command tables, so a new command word must be added here by hand.
void print_help() {
    std::printf("Vorn %s - Travunel", VERSION);
    // The adjacent literals join into one printf format, so a literal percent sign must be
    // doubled. Each entry starts with its own line break, which also ends the version line.
    std::printf(
        "\nquit............terminates the program"
        "\nuci.............switch to uci-mode"
        "\ne2e4............moves piece"
        "\ne7e8Q...........promotion move resulting in Queen [Q,R,B,N]"
        "\nst #............sets search time per move (1-300s)"
        "\nsd #............sets search depth (1-9)"
        "\nundo............takes back last move"
        "\nnew.............resets board to initial state"
        "\nclear...........redraws the console"
        "\ndisp............shows the board"
        "\ndivide #........outputs the numbers of child moves"
        "\ndivide2 #.......outputs the total numbers of child moves"
        "\nperft #.........counts nodes at given depth"
        "\nperft2 #........counts all nodes to given depth"
        "\nsetboard <FEN>..reads a fen-string"
        "\nfen.............outputs FEN of board position"
        "\ninfo............outputs data-structure"
        "\neval............evaluates position"
        "\nanalyze.........infinite analysis"
        "\ntestmovegen.....runs a testsuite file (perft for different positions)"
        "\nstack...........shows move-stack"
        "\nsort............gives sorted move-list for Alpha-Beta"
        "\nshow............gives valid moves for current pos."
        "\n");
}
