// The evaluation network: its weights as the file gives them, reading and
// checking the file, and the feature index of a piece on a square.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "position/data.h"

namespace nnue {

// Inputs of one perspective: 2 colours x 6 piece types x 64 squares.
constexpr int INPUTS = 768;
// The hidden sizes a file may give.
constexpr int MIN_HIDDEN = 16;
constexpr int MAX_HIDDEN = 2048;
constexpr int HIDDEN_STEP = 16;
// Pieces on the board of a legal position, which bounds an accumulator.
constexpr int MAX_PIECES = 32;

// The file's fixed values and its layout.
inline constexpr char MAGIC[8] = {'V', 'O', 'R', 'N', 'N', 'N', 'U', 'E'};
constexpr uint32_t FILE_VERSION = 1;
constexpr uint32_t ARCHITECTURE = 1;
constexpr size_t HEADER_BYTES = 48;

// Payload bytes for a hidden size h: W1, b1, W2 (both halves) and b2.
constexpr size_t payload_bytes(size_t h) { return 2 * INPUTS * h + 2 * h + 2 * 2 * h + 4; }

// FNV-1a, 64 bits, over a run of bytes: the file's checksum of its payload.
uint64_t fnv1a64(const uint8_t* data, size_t size);

// A network ready for inference. Empty (hidden 0) until a file is loaded.
struct network {
    int hidden = 0;
    int32_t qa = 0, qb = 0, scale = 0;
    std::vector<int16_t> w1;  // [INPUTS][hidden], feature-major
    std::vector<int16_t> b1;  // [hidden]
    std::vector<int16_t> w2;  // [2 * hidden]: the side to move's half first
    int32_t b2 = 0;

    bool empty() const { return hidden == 0; }
    // The hidden-size weights of one feature.
    const int16_t* feature_weights(int feature) const { return w1.data() + static_cast<size_t>(feature) * hidden; }
};

// Reads a network from the bytes of a file. Every field of the header is
// checked, then the payload's size and checksum, then that the weights keep
// the integer inference exact (no accumulator of a legal position leaves
// int16, no output product leaves int16). On success *net is replaced and
// true returned; on refusal *net stays as it was and *reason says why in one
// line.
bool load_network(const void* data, size_t size, network* net, std::string* reason);
// The same from a file.
bool load_network(const std::string& path, network* net, std::string* reason);

// The format's square 0..63 (a1 = 0, b1 = 1, ..., h8 = 63) of a playing
// square of the engine's 10x12 board.
constexpr int square64(int sq) { return (file_of(sq) - 1) + 8 * (rank_of(sq) - 1); }

// The input index, for perspective `persp` (WHITE or BLACK), of the piece
// with engine code `code` (1..6 White, -1..-6 Black) on engine square sq:
// the perspective's own pieces first, and the board seen from its own side.
constexpr int feature_index(int persp, int code, int sq) {
    const int colour = code > 0 ? WHITE : BLACK;
    const int type = (code > 0 ? code : -code) - 1;
    const int s = square64(sq);
    return (colour == persp ? 0 : 384) + 64 * type + (persp == WHITE ? s : s ^ 56);
}

static_assert(square64(91) == 0 && square64(98) == 7 && square64(21) == 56 && square64(28) == 63);
static_assert(feature_index(WHITE, PAWN, 85) == 12 && feature_index(BLACK, -PAWN, 35) == 12);
static_assert(feature_index(BLACK, KING, 95) == 384 + 5 * 64 + 60);

}  // namespace nnue
