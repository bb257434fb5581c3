// Replays the games of PGN files (moves in coordinate notation, as the match
// runner writes them) and writes their quiet positions with the game's result,
// one "FEN;result" line each, for the tuner.
//   vorn_extract OUT.txt GAMES.pgn [MORE.pgn ...]
#include <cstdio>
#include <fstream>
#include <sstream>

#include "board/setup.h"
#include "position/tables.h"
#include "tools/tune/tune_data.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vorn_extract OUT.txt GAMES.pgn [MORE.pgn ...]\n");
        return 2;
    }
    setup_tables();
    set_default_values();
    std::ofstream out(argv[1]);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    long games = 0, positions = 0;
    for (int a = 2; a < argc; ++a) {
        std::ifstream in(argv[a]);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[a]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        for (const tune::game_record& g : tune::read_pgn(text.str())) {
            ++games;
            for (const std::string& line : tune::quiet_positions(g)) {
                out << line << '\n';
                ++positions;
            }
        }
    }
    std::printf("%ld games, %ld quiet positions written to %s\n", games, positions, argv[1]);
    return 0;
}
