// FEN text into the FEN reader, and everything an accepted position must then
// bear: a sound record, a written FEN that reads back the same, the two move
// counters agreeing, and every move taken back leaving the record exactly as
// it was. A refused text must leave the position and the castling squares as
// they were.
//
// Input: the first byte chooses the castling rules (low bit: Chess960) and
// the position set up before the text is read (the next bits); the rest is
// the FEN text.
#include <cstdint>
#include <cstring>
#include <string>

#include "board/countmoves.h"
#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/setup.h"
#include "board/validate.h"
#include "fuzz/fuzz_support.h"
#include "position/tables.h"

namespace {

// Positions the text is read over; a refusal must leave each of them whole.
const char* const previous_positions[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};
constexpr int PREVIOUS_COUNT = sizeof previous_positions / sizeof previous_positions[0];

std::string fen_text(const position* p) {
    char text[100];
    fenwrite(p, text);
    return text;
}

std::string record_fault(const position* p) { return record_problem(p); }

// The material balance from scratch: what every piece is worth on its square
// under the tables in force, White's view.
int material_of(const position* p) {
    int m = 0;
    for (int sq = 21; sq <= 98; ++sq) {
        const int x = p->board[sq];
        if (x == 0 || x == BORDER) continue;
        m += x > 0 ? value_piece[x + 7] + square_value[x + 7][sq] : value_piece[x + 7] - square_value[x + 7][sq];
    }
    return m;
}

// Both counters give the same number of moves; each move keeps the key and
// the running balance in step with the board, and taking it back restores the
// record byte for byte. The key must equal the one built from scratch, and
// the balance must move by what the board's worth moved. With depth 2 the
// same holds one ply further down, which reaches castling, en passant and
// promotion states the text alone rarely gives.
void check_moves(position* p, int depth, const std::string& fen) {
    move_entry moves[MAX_MOVES];
    const int n = generate_legal_moves(p, moves);
    const int counted = count_legal_moves(p);
    fuzz::check(n == counted, "generate_legal_moves and count_legal_moves disagree",
                fen + " list " + std::to_string(n) + " count " + std::to_string(counted));
    for (int i = 0; i < n; ++i) {
        const position before = *p;
        // the record is checked inside domove and undomove in this build
        domove(moves[i], p);
        position rebuilt = *p;
        compute_hash_key(&rebuilt);
        fuzz::check(rebuilt.hash_key == p->hash_key, "key after a move differs from the rebuilt one", fen);
        fuzz::check(p->material - before.material == material_of(p) - material_of(&before),
                    "running balance after a move is off", fen);
        if (depth > 1) check_moves(p, depth - 1, fen);
        undomove(p);
        fuzz::check(std::memcmp(&before, p, sizeof before) == 0, "undomove does not restore the record", fen);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_scratch_dir(argc, argv);
    setup_tables();
    set_default_values();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int chess960 = data[0] & 1;
    const int previous = (data[0] >> 1) % PREVIOUS_COUNT;
    // the text in a buffer of exactly its length, so that a read past its
    // end is caught
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    char* exact = new char[text.size() + 1];
    std::memcpy(exact, text.c_str(), text.size() + 1);

    static position pos;
    init(&pos, fuzz::shared_record);
    pos.chess960 = chess960;
    fuzz::check(fenread(&pos, previous_positions[previous]) == FEN_OK, "a previous position is refused");
    const position saved = pos;

    const int r = fenread(&pos, exact);
    delete[] exact;
    if (r != FEN_OK) {
        fuzz::check(std::memcmp(&saved, &pos, sizeof pos) == 0, "a refused text changed the position");
        fuzz::check(std::strlen(fen_error_text(r)) > 0, "a refusal without a reason");
        return 0;
    }

    fuzz::check(record_problem(&pos).empty(), "accepted position has a broken record", record_fault(&pos));

    check_moves(&pos, 2, fen_text(&pos));

    // written, read back and written again: the same text
    const std::string written = fen_text(&pos);
    fuzz::check(written.size() < 84, "written FEN too long", written);
    static position again;
    init(&again, fuzz::shared_record);
    again.chess960 = chess960;
    fuzz::check(fenread(&again, written.c_str()) == FEN_OK, "written FEN is refused", written);
    const std::string rewritten = fen_text(&again);
    fuzz::check(written == rewritten, "written FEN reads back differently", written + " / " + rewritten);
    fuzz::check(std::memcmp(pos.board, again.board, sizeof pos.board) == 0, "board differs after the round trip",
                written);
    fuzz::check(pos.color == again.color && pos.ep_square == again.ep_square, "side or en passant differs", written);
    if (!chess960) {
        // the standard rules give every right a letter, so the rights survive too
        fuzz::check(pos.w_no_castling == again.w_no_castling && pos.b_no_castling == again.b_no_castling &&
                        pos.w_short_rook_moved == again.w_short_rook_moved &&
                        pos.w_long_rook_moved == again.w_long_rook_moved &&
                        pos.b_short_rook_moved == again.b_short_rook_moved &&
                        pos.b_long_rook_moved == again.b_long_rook_moved,
                    "castling rights differ after the round trip", written);
    }
    return 0;
}
