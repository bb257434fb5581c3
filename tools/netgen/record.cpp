/*
 * Converts a training position from FEN text to a 32-byte record and back. pack parses and checks
 * into locals and copies the finished record out only after the last check, and unpack likewise
 * fills its output only once the whole record has passed. Both visit the squares from a1 to h8
 * with a running piece count, and that count alone ties a 4-bit code to its square, so the two
 * loops must keep the same order.
 */
#include "tools/netgen/record.h"

#include <sstream>

namespace netgen {

namespace {

constexpr char PIECE_LETTERS[] = "PNBRQK";

// The 4-bit code of a FEN piece letter, or -1.
int code_of(char c) {
    // Bit 3 of the code is the colour: 'N' is found at index 1 and gives 1, 'n' gives 8 + 1 = 9.
    for (int t = 0; t < 6; ++t) {
        if (c == PIECE_LETTERS[t]) return t;
        if (c == PIECE_LETTERS[t] + ('a' - 'A')) return 8 + t;
    }
    return -1;
}

char letter_of(int code) {
    // The low three bits must be 0..5, or the index leaves the six letters; unpack refuses other
    // codes before it gets here.
    const char c = PIECE_LETTERS[code & 7];
    return (code & 8) != 0 ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool read_number(const std::string& word, long max, long* out) {
    // Nine digits at most keep v below 1000000000, which fits even a 32-bit long, so the sum
    // cannot overflow before it is compared with max.
    if (word.empty() || word.size() > 9) return false;
    long v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    *out = v;
    return true;
}

}  // namespace

bool pack(const training_position& p, record_bytes* out) {
    std::istringstream in(p.fen);
    std::string placement, side, castling, ep, fifty_word, move_word;
    if (!(in >> placement >> side >> castling >> ep >> fifty_word >> move_word)) return false;
    if (p.score < -32768 || p.score > 32767 || p.result < 0 || p.result > 2) return false;

    int squares[64];
    // A FEN begins with rank 8 while squares count from a1, so rank runs down from 7.
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') {
            // A slash is valid only after a full rank and never after rank 1. With the final test
            // below, this ensures that every entry of squares has been written before it is read.
            if (file != 8 || rank == 0) return false;
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            for (int k = 0; k < c - '0'; ++k) {
                if (file > 7) return false;
                squares[rank * 8 + file++] = -1;
            }
        } else {
            const int code = code_of(c);
            if (code < 0 || file > 7) return false;
            squares[rank * 8 + file++] = code;
        }
    }
    if (rank != 0 || file != 8) return false;

    // The zeros matter: the codes are ORed in, and unpack refuses a record whose unused halves are
    // not zero.
    record_bytes r{};
    uint64_t occupancy = 0;
    int count = 0, white_kings = 0, black_kings = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (squares[sq] < 0) continue;
        // Thirty-two codes fill bytes 8..23; another would run into the score at byte 24.
        if (count == 32) return false;
        occupancy |= uint64_t{1} << sq;
        r[8 + count / 2] |= static_cast<uint8_t>(squares[sq] << (count % 2 == 0 ? 0 : 4));
        white_kings += squares[sq] == 5;
        black_kings += squares[sq] == 13;
        ++count;
    }
    if (white_kings != 1 || black_kings != 1) return false;
    for (int b = 0; b < 8; ++b) r[b] = static_cast<uint8_t>(occupancy >> (8 * b));

    uint8_t flags = static_cast<uint8_t>(p.result);
    if (side == "b") flags |= 4;
    else if (side != "w") return false;
    if (castling != "-") {
        static const char rights[] = "KQkq";
        int last = -1;
        for (char c : castling) {
            int k = 0;
            while (k < 4 && rights[k] != c) ++k;
            // last makes the letters strictly ascending in "KQkq": "Kq" passes with 0 then 3, "QK"
            // fails because 0 <= 1.
            if (k == 4 || k <= last) return false;  // unknown, repeated or out of order
            last = k;
            flags |= static_cast<uint8_t>(8 << k);
        }
    }
    int ep_file = 0;
    if (ep != "-") {
        // The en-passant square lies behind a pawn the opponent has just moved two squares, hence
        // rank 6 when White is to move.
        const char ep_rank = side == "w" ? '6' : '3';
        if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] != ep_rank) return false;
        ep_file = ep[0] - 'a' + 1;
    }
    long fifty = 0, move_number = 0;
    if (!read_number(fifty_word, 100, &fifty) || !read_number(move_word, 99999999, &move_number)) return false;
    if (move_number > 255) move_number = 255;
    const std::string& m = p.move;
    if (m.size() != 4 || m[0] < 'a' || m[0] > 'h' || m[1] < '1' || m[1] > '8' || m[2] < 'a' || m[2] > 'h' ||
        m[3] < '1' || m[3] > '8')
        return false;
    const int from = (m[1] - '1') * 8 + (m[0] - 'a'), to = (m[3] - '1') * 8 + (m[2] - 'a');
    if (from == to) return false;

    // Going through int16_t gives two's complement bytes: -100 becomes 0xff9c, stored as 0x9c,
    // 0xff.
    const auto score = static_cast<uint16_t>(static_cast<int16_t>(p.score));
    r[24] = static_cast<uint8_t>(score & 0xff);
    r[25] = static_cast<uint8_t>(score >> 8);
    r[26] = flags;
    r[27] = static_cast<uint8_t>(ep_file);
    r[28] = static_cast<uint8_t>(fifty);
    r[29] = static_cast<uint8_t>(move_number);
    // For e2e4, from is 12 and to is 28, so the bits are 12 + 28 * 64 = 1804, stored as 0x0c,
    // 0x07.
    const int move_bits = from | (to << 6);
    r[30] = static_cast<uint8_t>(move_bits & 0xff);
    r[31] = static_cast<uint8_t>(move_bits >> 8);
    *out = r;
    return true;
}

// A record accepted here packs back to the same bytes, because every spare bit must be zero and
// each field has one spelling in the FEN.
bool unpack(const record_bytes& r, training_position* out) {
    uint64_t occupancy = 0;
    for (int b = 0; b < 8; ++b) occupancy |= uint64_t{r[b]} << (8 * b);
    int squares[64];
    int count = 0, white_kings = 0, black_kings = 0;
    for (int sq = 0; sq < 64; ++sq) {
        squares[sq] = -1;
        if ((occupancy >> sq & 1) == 0) continue;
        if (count == 32) return false;
        const int code = (r[8 + count / 2] >> (count % 2 == 0 ? 0 : 4)) & 15;
        if ((code & 7) > 5) return false;
        squares[sq] = code;
        white_kings += code == 5;
        black_kings += code == 13;
        ++count;
    }
    if (white_kings != 1 || black_kings != 1) return false;
    // the nibbles behind the last piece are zero, as the writer leaves them
    for (int k = count; k < 32; ++k)
        if (((r[8 + k / 2] >> (k % 2 == 0 ? 0 : 4)) & 15) != 0) return false;
    const uint8_t flags = r[26];
    const int move_bits = r[30] | (r[31] << 8);
    const int from = move_bits & 63, to = (move_bits >> 6) & 63;
    if ((flags & 0x80) != 0 || (flags & 3) > 2 || r[27] > 8 || r[28] > 100 || (move_bits >> 12) != 0 || from == to)
        return false;

    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = squares[rank * 8 + file];
            if (code < 0) {
                ++empty;
                continue;
            }
            // The run of empty squares is written before the piece that ends it; a run reaching
            // the h-file is written after the loop.
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += letter_of(code);
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    const bool black = (flags & 4) != 0;
    fen += black ? " b " : " w ";
    std::string rights;
    for (int k = 0; k < 4; ++k)
        if ((flags & (8 << k)) != 0) rights += "KQkq"[k];
    fen += rights.empty() ? "-" : rights;
    fen += ' ';
    if (r[27] == 0) {
        fen += '-';
    } else {
        // Only the file is stored, since the side to move settles the rank: 5 with Black to move
        // gives "e3".
        fen += static_cast<char>('a' + r[27] - 1);
        fen += black ? '3' : '6';
    }
    fen += ' ' + std::to_string(r[28]) + ' ' + std::to_string(r[29]);

    const auto square_name = [](int sq) {
        return std::string{static_cast<char>('a' + sq % 8), static_cast<char>('1' + sq / 8)};
    };
    out->fen = fen;
    out->score = static_cast<int16_t>(static_cast<uint16_t>(r[24] | (r[25] << 8)));
    out->result = flags & 3;
    out->move = square_name(from) + square_name(to);
    return true;
}

}  // namespace netgen
