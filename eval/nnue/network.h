// The evaluation network: its weights as the file gives them, reading and
// checking the file, the feature index of a piece on a square and the
// output bucket of a position.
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

// The output buckets a file may give: each bucket is one output layer, and
// a position is scored by the bucket its number of pieces chooses. Up to 16
// every bucket is chosen by some number of pieces (output_bucket below).
constexpr int MAX_OUTPUT_BUCKETS = 16;

// The file's fixed values and its layout. Architecture 1 has one output
// layer and a 48-byte header; architecture 2 has output buckets, their count
// in a u32 after the header of architecture 1.
inline constexpr char MAGIC[8] = {'V', 'O', 'R', 'N', 'N', 'N', 'U', 'E'};
constexpr uint32_t FILE_VERSION = 1;
constexpr uint32_t ARCHITECTURE = 1;
constexpr uint32_t ARCHITECTURE_BUCKETS = 2;
constexpr size_t HEADER_BYTES = 48;
constexpr size_t HEADER_BYTES_BUCKETS = 52;

// Payload bytes for a hidden size h and n output buckets: W1, b1, and for
// each bucket W2 (both halves) and b2.
constexpr size_t payload_bytes(size_t h, size_t n = 1) { return 2 * INPUTS * h + 2 * h + n * (2 * 2 * h + 4); }

// The output bucket of a position of `pieces` pieces, kings included, for a
// net of `buckets` buckets: (pieces - 2) * buckets / 32, so that the counts
// 2 to 32 share the buckets evenly (four counts a bucket of 8). Any count
// from 2 to 32 gives a bucket inside the net; the clamp keeps a board of
// other counts, which no legal position has, inside it too.
constexpr int output_bucket(int pieces, int buckets) {
    const int b = (pieces - 2) * buckets / MAX_PIECES;
    return b < 0 ? 0 : b >= buckets ? buckets - 1 : b;
}

static_assert(output_bucket(2, 8) == 0 && output_bucket(5, 8) == 0 && output_bucket(6, 8) == 1);
static_assert(output_bucket(29, 8) == 6 && output_bucket(30, 8) == 7 && output_bucket(32, 8) == 7);
static_assert(output_bucket(32, MAX_OUTPUT_BUCKETS) == MAX_OUTPUT_BUCKETS - 1 && output_bucket(32, 1) == 0);

// FNV-1a, 64 bits, over a run of bytes: the file's checksum of its payload.
uint64_t fnv1a64(const uint8_t* data, size_t size);

// A network ready for inference. Empty (hidden 0) until a file is loaded.
struct network {
    int hidden = 0;
    int buckets = 1;
    int32_t qa = 0, qb = 0, scale = 0;
    std::vector<int16_t> w1;  // [INPUTS][hidden], feature-major
    std::vector<int16_t> b1;  // [hidden]
    std::vector<int16_t> w2;  // [buckets][2 * hidden]: each bucket the side to move's half first
    std::vector<int32_t> b2;  // [buckets]

    bool empty() const { return hidden == 0; }
    // The hidden-size weights of one feature.
    const int16_t* feature_weights(int feature) const { return w1.data() + static_cast<size_t>(feature) * hidden; }
    // The 2 * hidden output weights of one bucket.
    const int16_t* output_weights(int bucket) const { return w2.data() + static_cast<size_t>(bucket) * 2 * hidden; }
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
