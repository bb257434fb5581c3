// The opening book: the Polyglot key of a position, the book's moves as the
// engine's moves, the weighted choice, the checks of a book file, and the
// book as the GUI and the console use it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "book/book.h"
#include "book/polyglot.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "cli_util.h"
#include "test_util.h"
#include "text/output.h"
#include "uci_util.h"

using testutil::move_text;
using testutil::setup;

namespace {

// The position after the coordinate moves from the start (or from fen).
position after(const std::vector<std::string>& moves, const char* fen = START_FEN) {
    position p = setup(fen);
    for (const std::string& m : moves) {
        const std::optional<move_entry> move = scan_input(m.c_str(), p);
        if (!move) {
            ADD_FAILURE() << "illegal move " << m;
            break;
        }
        domove(*move, &p);
    }
    return p;
}

// A book move's 16 bits from its text: "e1h1", "a7a8q".
uint16_t code_of(const std::string& t) {
    const int from = 8 * (t[1] - '1') + (t[0] - 'a');
    const int to = 8 * (t[3] - '1') + (t[2] - 'a');
    int promo = 0;
    if (t.size() > 4) promo = std::string(" nbrq").find(t[4]);
    return static_cast<uint16_t>(to | (from << 6) | (promo << 12));
}

// The 16 bytes of one entry, big-endian.
std::string entry_bytes(uint64_t key, uint16_t move, uint16_t weight, uint32_t learn = 0) {
    std::string s;
    for (int i = 7; i >= 0; --i) s += static_cast<char>((key >> (8 * i)) & 0xff);
    s += static_cast<char>(move >> 8);
    s += static_cast<char>(move & 0xff);
    s += static_cast<char>(weight >> 8);
    s += static_cast<char>(weight & 0xff);
    for (int i = 3; i >= 0; --i) s += static_cast<char>((learn >> (8 * i)) & 0xff);
    return s;
}

std::string move_text_of(const move_entry* m) {
    if (m == nullptr) return "none";
    return move_text(m->from, m->to, m->type);
}

constexpr uint64_t START_KEY = 0x463b96181691fc9cULL;

}  // namespace

// The example keys that the format's description lists.
TEST(PolyglotKey, ExamplePositionsOfTheFormat) {
    struct Case {
        std::vector<std::string> moves;
        uint64_t key;
    };
    const Case cases[] = {
        {{}, 0x463b96181691fc9cULL},
        {{"e2e4"}, 0x823c9b50fd114196ULL},
        {{"e2e4", "d7d5"}, 0x0756b94461c50fb0ULL},
        {{"e2e4", "d7d5", "e4e5"}, 0x662fafb965db29d4ULL},
        // a white pawn beside the double step: the en-passant file counts
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22a48b5a8e47ff78ULL},
        // the king's step takes White's castling rights away
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652a607ca3f242c1ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00fdd303c946bdd9ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3c8123ea7b067637ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5c3f9b829b279560ULL},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& m : c.moves) trace += m + " ";
        SCOPED_TRACE(trace);
        const position p = after(c.moves);
        EXPECT_EQ(polyglot_key(&p), c.key);
    }
}

TEST(PolyglotKey, EnPassantFileOnlyWhenAPawnCanTake) {
    // after e2e4 no black pawn stands beside e4: the same key as without the
    // en-passant square
    position with_ep = after({"e2e4"});
    position without = setup("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(polyglot_key(&with_ep), polyglot_key(&without));
    // a black pawn on d4 can take: the keys differ
    position can_take = setup("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    position no_square = setup("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_NE(polyglot_key(&can_take), polyglot_key(&no_square));
}

TEST(PolyglotMove, BookMovesBecomeTheEnginesMoves) {
    struct Case {
        const char* fen;
        const char* book;     // the move as the book writes it
        const char* engine;   // the engine's move, or "none"
        int type;
    };
    const Case cases[] = {
        // castling is written as the king taking its own rook
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1", MV_CASTLE_WK},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1", MV_CASTLE_WQ},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8", MV_CASTLE_BK},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8", MV_CASTLE_BQ},
        // without the right there is no such move
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", "e1h1", "none", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQ - 0 1", "e8a8", "none", 0},
        // promotions, by the piece the book names
        {"1n5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8q", "a7a8q", 7},
        {"1n5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8r", "a7a8r", 8},
        {"1n5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8b", "a7a8b", 9},
        {"1n5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8n", "a7b8n", 10},
        {"k7/8/8/8/8/8/7p/K7 b - - 0 1", "h2h1q", "h2h1q", 17},
        {"k7/8/8/8/8/8/7p/K7 b - - 0 1", "h2h1n", "h2h1n", 20},
        // broken entries: a promotion without its piece, a piece on a move
        // that promotes nothing, an illegal move
        {"1n5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8", "none", 0},
        {START_FEN, "e2e4q", "none", 0},
        {START_FEN, "e2e5", "none", 0},
        {START_FEN, "e1g1", "none", 0},
        {START_FEN, "g1f3", "g1f3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.book);
        position p = setup(c.fen);
        move_entry legal[MAX_MOVES];
        const move_entry* m = polyglot_move(&p, code_of(c.book), legal);
        EXPECT_EQ(move_text_of(m), c.engine);
        if (m != nullptr) {
            EXPECT_EQ(m->type, c.type);
        }
    }
    // promotion kinds above a queen are no moves at all
    position p = setup("1n5k/P7/8/8/8/8/8/K7 w - - 0 1");
    move_entry legal[MAX_MOVES];
    EXPECT_EQ(polyglot_move(&p, static_cast<uint16_t>(code_of("a7a8") | (5 << 12)), legal), nullptr);
    EXPECT_EQ(polyglot_move_text(code_of("a7b8n")), "a7b8n");
    EXPECT_EQ(polyglot_move_text(code_of("e1h1")), "e1h1");
    EXPECT_EQ(polyglot_move_text(code_of("h2h1q")), "h2h1q");
    EXPECT_EQ(polyglot_move_text(static_cast<uint16_t>(code_of("a7a8") | (5 << 12))), "a7a8");
}

TEST(BookFile, ChoosesInProportionToTheWeights) {
    testutil::scratch_dir d("vorn_book");
    const uint64_t after_e4 = 0x823c9b50fd114196ULL;
    // weights 3 and 1; a move of weight 0 and an illegal move are never chosen
    const std::string path = d.write("small.bin", entry_bytes(START_KEY, code_of("e2e4"), 3) +
                                                      entry_bytes(START_KEY, code_of("g1f3"), 0) +
                                                      entry_bytes(START_KEY, code_of("e2e5"), 50) +
                                                      entry_bytes(START_KEY, code_of("d2d4"), 1) +
                                                      entry_bytes(after_e4, code_of("c7c5"), 0));
    polyglot_book b;
    std::string why;
    ASSERT_TRUE(book_open(&b, path, &why)) << why;
    EXPECT_EQ(b.entries, 5);
    position start = setup(START_FEN);
    move_entry legal[MAX_MOVES];
    std::vector<std::string> picks;
    for (uint64_t r = 0; r < 8; ++r) picks.push_back(move_text_of(book_choice(&b, &start, r, legal)));
    EXPECT_EQ(picks, (std::vector<std::string>{"e2e4", "e2e4", "e2e4", "d2d4", "e2e4", "e2e4", "e2e4", "d2d4"}));
    // every move of the position has weight 0: no book move
    position e4 = after({"e2e4"});
    EXPECT_EQ(book_choice(&b, &e4, 0, legal), nullptr);
    // a position the book does not hold
    position d4 = after({"d2d4"});
    EXPECT_EQ(book_choice(&b, &d4, 0, legal), nullptr);
    book_close(&b);
}

TEST(BookFile, MalformedFilesAreRefused) {
    testutil::scratch_dir d("vorn_book");
    const std::string two = entry_bytes(1, code_of("e2e4"), 1) + entry_bytes(2, code_of("e2e4"), 1);
    struct Case {
        const char* name;
        std::string content;
        const char* why;  // "" when the file is a book
    };
    const Case cases[] = {
        {"empty.bin", "", "holds no entries"},
        {"short.bin", two.substr(0, 15), "is cut short: 15 bytes are no whole number of 16-byte entries"},
        {"cut.bin", two.substr(0, 24), "is cut short: 24 bytes are no whole number of 16-byte entries"},
        {"unsorted.bin", entry_bytes(2, code_of("e2e4"), 1) + entry_bytes(1, code_of("e2e4"), 1) + two,
         "is not sorted by key (entry 2)"},
        {"late_unsorted.bin", two + entry_bytes(1, 0, 1), "is not sorted by key (entry 3)"},
        // equal keys side by side are in order
        {"equal_keys.bin", entry_bytes(2, 1, 1) + entry_bytes(2, 2, 1), ""},
        {"one.bin", entry_bytes(7, 1, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        polyglot_book b;
        std::string why;
        const bool ok = book_open(&b, d.write(c.name, c.content), &why);
        EXPECT_EQ(ok, std::string(c.why).empty());
        if (!ok) {
            EXPECT_EQ(why, c.why);
            EXPECT_EQ(b.file, nullptr);
        }
        book_close(&b);
    }
    polyglot_book b;
    std::string why;
    EXPECT_FALSE(book_open(&b, d.path + "/missing.bin", &why));
    EXPECT_EQ(why, "cannot be opened");
    EXPECT_FALSE(book_open(&b, d.path, &why)) << "a directory is no book";
    // a refused file closes the book that was open
    ASSERT_TRUE(book_open(&b, d.write("good.bin", entry_bytes(START_KEY, code_of("e2e4"), 1)), &why));
    EXPECT_FALSE(book_open(&b, d.write("bad.bin", "x"), &why));
    EXPECT_EQ(b.file, nullptr);
    position start = setup(START_FEN);
    move_entry legal[MAX_MOVES];
    EXPECT_EQ(book_choice(&b, &start, 0, legal), nullptr);
}

// A book made by Debian's polyglot from a PGN: its keys and moves are those
// of an independent program, and the weights follow from the results (two
// for a win, one for a draw, nothing for the loser's moves).
TEST(BookFile, BookBuiltByPolyglotIsReadAsItWasMade) {
    const char* polyglot = "/usr/games/polyglot";
    if (access(polyglot, X_OK) != 0) GTEST_SKIP() << "polyglot is not installed";
    testutil::scratch_dir d("vorn_book");
    d.write("games.pgn",
            "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 1-0\n\n"
            "[Result \"1/2-1/2\"]\n\n1. d4 d5 1/2-1/2\n\n"
            "[Result \"0-1\"]\n\n1. b3 e5 2. Bb2 Nc6 3. c3 d5 4. d3 Be6 5. e3 Qd7 6. f3 O-O-O 0-1\n\n"
            "[Result \"1-0\"]\n\n1. h4 a5 2. h5 a4 3. b4 axb3 4. h6 b2 5. hxg7 bxa1=N 6. gxh8=R 1-0\n\n");
    const std::string cmd = std::string(polyglot) + " make-book -pgn " + d.path + "/games.pgn -bin " + d.path +
                            "/games.bin -min-game 1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    polyglot_book b;
    std::string why;
    ASSERT_TRUE(book_open(&b, d.path + "/games.bin", &why)) << why;
    struct Case {
        std::vector<std::string> moves;
        std::vector<std::string> picks;  // for r = 0, 1, 2, ...
    };
    const Case cases[] = {
        // e4 won (2), d4 drew (1), b3 lost and h4 won (2): in the book's
        // order, which puts the heavier moves first
        {{}, {"e2e4", "e2e4", "h2h4", "h2h4", "d2d4"}},
        {{"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5"}, {"e1g1"}},
        {{"b2b3", "e7e5", "c1b2", "b8c6", "c2c3", "d7d5", "d2d3", "c8e6", "e2e3", "d8d7", "f2f3"}, {"e8c8"}},
        {{"h2h4", "a7a5", "h4h5", "a5a4", "b2b4", "a4b3", "h5h6", "b3b2", "h6g7"}, {}},  // the loser's move
        {{"h2h4", "a7a5", "h4h5", "a5a4", "b2b4", "a4b3", "h5h6", "b3b2", "h6g7", "b2a1n"}, {"g7h8r"}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& m : c.moves) trace += m + " ";
        SCOPED_TRACE(trace);
        position p = after(c.moves);
        move_entry legal[MAX_MOVES];
        std::vector<std::string> picks;
        for (size_t r = 0; r < c.picks.size(); ++r) picks.push_back(move_text_of(book_choice(&b, &p, r, legal)));
        EXPECT_EQ(picks, c.picks);
        if (c.picks.empty()) {
            EXPECT_EQ(book_choice(&b, &p, 0, legal), nullptr);
        }
    }
    book_close(&b);
}

// Debian's gnuchess-book: a large book whose start position must be found,
// and every move it offers there is legal.
TEST(BookFile, DebianBookKnowsTheStartPosition) {
    const char* path = "/usr/share/games/gnuchess/book.bin";
    if (access(path, R_OK) != 0) GTEST_SKIP() << "gnuchess-book is not installed";
    polyglot_book b;
    std::string why;
    ASSERT_TRUE(book_open(&b, path, &why)) << why;
    book_entry entries[MAX_MOVES];
    const int n = book_entries(&b, START_KEY, entries, MAX_MOVES);
    EXPECT_GT(n, 3);
    position start = setup(START_FEN);
    for (int i = 0; i < n; ++i) {
        move_entry legal[MAX_MOVES];
        EXPECT_NE(polyglot_move(&start, entries[i].move, legal), nullptr) << polyglot_move_text(entries[i].move);
    }
    book_close(&b);
}

// ------------------------------------------------------- through the program

namespace {

// A book for the program's run directory: 1. e4 (weight 1) from the start,
// and after 1. e4 only the answer c5.
std::string small_book() {
    return entry_bytes(START_KEY, code_of("e2e4"), 1) + entry_bytes(0x823c9b50fd114196ULL, code_of("c7c5"), 5);
}

}  // namespace

TEST(BookUci, AnswersFromTheBookWhenOnAndSearchesOtherwise) {
    uci::engine e({{"small.bin", small_book()}, {"broken.bin", "not a book"}});
    ASSERT_TRUE(e.started());
    // off: the search answers, with its depth lines
    e.send("position startpos");
    e.send("go depth 2");
    std::string r = e.answer();
    EXPECT_NE(r.find("info depth 2 "), std::string::npos) << r;
    // a refused file: one line, and the search plays on
    e.send("setoption name OwnBook value true");
    e.send("setoption name BookFile value broken.bin");
    EXPECT_EQ(e.sync(),
              "\narg1: OwnBook\narg2: value\narg3: true\narg4: \narg5: \n"
              "\narg1: BookFile\narg2: value\narg3: broken.bin\narg4: \narg5: \n"
              "info string book broken.bin refused: it is cut short: 10 bytes are no whole number of 16-byte "
              "entries; the engine searches instead\n"
              "readyok\n");
    e.send("position startpos");
    e.send("go depth 2");
    r = e.answer();
    EXPECT_NE(r.find("info depth 2 "), std::string::npos) << r;
    // a good book answers at once, without a search
    e.send("setoption name bookfile value small.bin");
    e.send("position startpos");
    e.send("go wtime 1000 btime 1000");
    EXPECT_EQ(e.answer(), "\narg1: bookfile\narg2: value\narg3: small.bin\narg4: \narg5: \nbestmove e2e4\n");
    e.send("position startpos moves e2e4");
    e.send("go depth 3");
    EXPECT_EQ(e.answer(), "bestmove c7c5\n");
    // a depth-limited go plays a game move: the book answers; an analysis
    // is never answered from the book
    e.send("position startpos");
    e.send("go depth 2");
    EXPECT_EQ(e.answer(), "bestmove e2e4\n");
    e.send("position startpos");
    e.send("go infinite");
    EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 300));
    e.send("stop");
    r = e.answer();
    EXPECT_NE(r.find("info depth 1 "), std::string::npos) << r;
    // out of the book: the search
    e.send("position startpos moves d2d4");
    e.send("go depth 2");
    r = e.answer();
    EXPECT_NE(r.find("info depth 2 "), std::string::npos) << r;
    // switched off again
    e.send("setoption name OwnBook value false");
    e.send("position startpos");
    e.send("go depth 2");
    r = e.answer();
    EXPECT_NE(r.find("info depth 2 "), std::string::npos) << r;
}

TEST(BookUci, BookDepthOfVornCfgEndsTheBook) {
    uci::engine e({{"small.bin", small_book()}, {"Vorn.cfg", "OwnBook=true\nBookFile = small.bin\nBookDepth=1\n"}});
    ASSERT_TRUE(e.started());
    e.send("position startpos");
    e.send("go wtime 1000 btime 1000");
    EXPECT_EQ(e.answer(), "bestmove e2e4\n");
    // Black's first move is still move 1
    e.send("position startpos moves e2e4");
    e.send("go wtime 1000 btime 1000");
    EXPECT_EQ(e.answer(), "bestmove c7c5\n");
    // move 2 is past the book's depth
    e.send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2");
    e.send("go depth 2");
    const std::string r = e.answer();
    EXPECT_NE(r.find("info depth 2 "), std::string::npos) << r;
    const std::string log = cli::read_file(e.dir() + "/Vorn.log");
    EXPECT_NE(log.find("\nhashsize: 0 MB\nown book: 1 [small.bin, 2 entries]\nuse book to depth: 1\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\n{book move} <<< SENT TO GUI <<< bestmove e2e4\n"), std::string::npos) << log;
}

TEST(BookConsole, EngineReplyComesFromTheBook) {
    const cli::result r =
        cli::run("sd 2\ne2e4\nquit\n", {{"small.bin", small_book()}, {"Vorn.cfg", "OwnBook\nBookFile=small.bin\n"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nVorn moves: c7c5 (book)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Best line"), std::string::npos) << "no search ran";
}

// "searchmoves" bounds the book: a book move is played only when it is among
// them, and otherwise the engine searches the moves given.
TEST(BookUci, SearchmovesBoundTheBook) {
    uci::engine e({{"small.bin", small_book()}});
    e.send("setoption name OwnBook value true");
    e.send("setoption name BookFile value small.bin");
    e.sync();
    const struct {
        const char* go;
        const char* best;
        bool from_book;
    } rows[] = {
        {"go depth 3 searchmoves a2a3", "a2a3", false},
        {"go wtime 1000 btime 1000 searchmoves d2d4 g1f3", "", false},
        {"go depth 2 searchmoves a2a3 e2e4", "e2e4", true},
        {"go depth 2 searchmoves e2e4", "e2e4", true},
        // no word is a legal move: every move may be played, the book's too
        {"go depth 2 searchmoves e2e5 x", "e2e4", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.go);
        e.send("position startpos");
        e.send(row.go);
        const std::string r = e.answer();
        const std::string best = r.substr(r.rfind("bestmove ") + 9, 4);
        if (*row.best != '\0') EXPECT_EQ(best, row.best) << r;
        else EXPECT_TRUE(best == "d2d4" || best == "g1f3") << r;
        EXPECT_EQ(r.find("info depth") == std::string::npos, row.from_book) << r;
    }
}

// OwnBook in Vorn.cfg: a bare key or true/1 switch the book on, false/0 off.
TEST(BookUci, OwnBookValuesOfVornCfg) {
    const struct {
        const char* line;
        bool on;
    } rows[] = {
        {"OwnBook", true}, {"OwnBook=true", true}, {"OwnBook = 1", true},
        {"OwnBook=false", false}, {"OwnBook=0", false}, {"OwnBook = FALSE", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        uci::engine e({{"small.bin", small_book()}, {"Vorn.cfg", std::string(row.line) + "\nBookFile=small.bin\n"}});
        e.send("position startpos");
        e.send("go depth 2");
        const std::string r = e.answer();
        EXPECT_EQ(r.find("info depth") == std::string::npos, row.on) << r;
        EXPECT_NE(r.find("bestmove "), std::string::npos) << r;
    }
}

// A book file that is no regular file (a FIFO, which would block the open
// until somebody writes to it, or a folder) is refused with one line, from
// the option and from Vorn.cfg, and the engine goes on answering.
TEST(BookUci, OnlyARegularFileIsOpened) {
    testutil::scratch_dir dir("vorn_book");
    const std::string fifo = dir.path + "/book.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path}) {
        SCOPED_TRACE(path);
        {
            uci::engine e;
            ASSERT_TRUE(e.started());
            e.send("setoption name OwnBook value true");
            e.send("setoption name BookFile value " + path);
            const std::string r = e.sync(10000);
            EXPECT_NE(r.find("\ninfo string book " + path +
                             " refused: it is not a regular file; the engine searches instead\nreadyok\n"),
                      std::string::npos)
                << r;
            e.send("position startpos");
            e.send("go depth 2");
            EXPECT_NE(e.answer().find("info depth 2 "), std::string::npos);
        }
        {
            std::string startup;
            uci::engine e({{"Vorn.cfg", "OwnBook\nBookFile=" + path + "\n"}}, &startup);
            EXPECT_NE(startup.find("uciok"), std::string::npos) << "no uciok: " << startup;
            EXPECT_EQ(e.sync(10000), "readyok\n");
        }
    }
}

// OwnBook on with no BookFile: one line at the first game move that would
// have come from the book, then the search as usual; again only after the
// options change.
TEST(BookUci, OwnBookWithoutAFileSaysSoOnce) {
    uci::engine e;
    e.send("setoption name OwnBook value true");
    EXPECT_EQ(e.sync(), "\narg1: OwnBook\narg2: value\narg3: true\narg4: \narg5: \nreadyok\n");
    const std::string notice = "info string OwnBook is on but no BookFile is set; the engine searches instead\n";
    int told = 0;
    for (int i = 0; i < 3; ++i) {
        e.send("position startpos");
        e.send("go depth 2");
        const std::string r = e.answer();
        EXPECT_NE(r.find("info depth 2 "), std::string::npos) << r;
        if (r.find(notice) != std::string::npos) ++told;
    }
    EXPECT_EQ(told, 1);
    // an analysis would never use the book: no line for it
    e.send("setoption name BookFile value <empty>");
    e.send("go infinite");
    EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 200));
    e.send("stop");
    EXPECT_EQ(e.answer().find(notice), std::string::npos);
    e.send("go depth 1");
    EXPECT_NE(e.answer().find(notice), std::string::npos);
}
