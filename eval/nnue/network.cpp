/*
 * Turns the bytes of a network file into a checked set of weights ready for inference. The path
 * overload of load_network reads a bounded regular file into memory and hands the buffer to the
 * other overload, which does the parsing. That one tests the header fields, then the exact size
 * and the checksum, and only then decodes the weights and tests their magnitudes. Each step relies
 * on the ones before it, so the order matters. Refusals go through one helper that fills in the
 * reason and yields false, and the caller's network is replaced only after the last test.
 */
#include "eval/nnue/network.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/files.h"

namespace nnue {

namespace {

// Little-endian fields, read byte by byte whatever the machine's order.
uint32_t read_u32(const uint8_t* p) {
    // Each byte is widened before its shift: a plain uint8_t promotes to signed int, where a top
    // byte of 128 or more shifted by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
int32_t read_i32(const uint8_t* p) { return static_cast<int32_t>(read_u32(p)); }
uint64_t read_u64(const uint8_t* p) { return read_u32(p) | static_cast<uint64_t>(read_u32(p + 4)) << 32; }
int16_t read_i16(const uint8_t* p) {
    // Joined as unsigned, cut to 16 bits, then read as signed: bytes FF FF give 65535 and so -1.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | static_cast<unsigned>(p[1]) << 8));
}

// The largest file any accepted header describes.
constexpr size_t MAX_FILE_BYTES = HEADER_BYTES_BUCKETS + payload_bytes(MAX_HIDDEN, MAX_OUTPUT_BUCKETS);

// The constant false lets a caller refuse in one return statement; a null reason drops the text.
bool refuse(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return false;
}

}  // namespace

uint64_t fnv1a64(const uint8_t* data, size_t size) {
    uint64_t h = 0xcbf29ce484222325ULL;
    // Xor comes before multiply, and the product wraps modulo 2^64. An empty run returns the
    // starting value.
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

bool load_network(const void* data, size_t size, network* net, std::string* reason) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Covers all the fixed-offset reads below, the last being the checksum in bytes 40 to 47.
    if (size < HEADER_BYTES || bytes == nullptr)
        return refuse(reason, "the file is " + std::to_string(size) + " bytes, shorter than the " +
                                  std::to_string(HEADER_BYTES) + "-byte header");
    if (std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) return refuse(reason, "not a network file (wrong magic)");
    const uint32_t version = read_u32(bytes + 8);
    const uint32_t arch = read_u32(bytes + 12);
    const uint32_t inputs = read_u32(bytes + 16);
    const uint32_t hidden = read_u32(bytes + 20);
    const int32_t qa = read_i32(bytes + 24), qb = read_i32(bytes + 28), scale = read_i32(bytes + 32);
    const uint32_t payload = read_u32(bytes + 36);
    const uint64_t checksum = read_u64(bytes + 40);
    if (version != FILE_VERSION)
        return refuse(reason, "format version " + std::to_string(version) + " is not supported (this engine reads " +
                                  std::to_string(FILE_VERSION) + ")");
    if (arch != ARCHITECTURE && arch != ARCHITECTURE_BUCKETS)
        return refuse(reason, "architecture " + std::to_string(arch) + " is not supported (this engine runs " +
                                  std::to_string(ARCHITECTURE) + " and " + std::to_string(ARCHITECTURE_BUCKETS) +
                                  ")");
    // architecture 2 gives its output buckets after the common header
    const size_t header = arch == ARCHITECTURE ? HEADER_BYTES : HEADER_BYTES_BUCKETS;
    // Must precede the bucket count, which architecture 2 keeps in bytes 48 to 51, past what the
    // first size test covers.
    if (size < header)
        return refuse(reason, "the file is " + std::to_string(size) + " bytes, shorter than the " +
                                  std::to_string(header) + "-byte header of architecture " + std::to_string(arch));
    const uint32_t buckets = arch == ARCHITECTURE ? 1 : read_u32(bytes + HEADER_BYTES);
    if (inputs != static_cast<uint32_t>(INPUTS))
        return refuse(reason, "the network has " + std::to_string(inputs) + " inputs, not " + std::to_string(INPUTS));
    // The AVX2 output loop takes 16 neurons a step and has no tail loop, so it depends on this
    // multiple.
    if (hidden < static_cast<uint32_t>(MIN_HIDDEN) || hidden > static_cast<uint32_t>(MAX_HIDDEN) ||
        hidden % HIDDEN_STEP != 0)
        return refuse(reason, "hidden size " + std::to_string(hidden) + " is not one of " +
                                  std::to_string(MIN_HIDDEN) + " to " + std::to_string(MAX_HIDDEN) +
                                  " in steps of " + std::to_string(HIDDEN_STEP));
    if (buckets < 1 || buckets > static_cast<uint32_t>(MAX_OUTPUT_BUCKETS))
        return refuse(reason, "output bucket count " + std::to_string(buckets) + " is not one of 1 to " +
                                  std::to_string(MAX_OUTPUT_BUCKETS));
    // The integer inference clamps to QA in int16 and divides by QA and QB;
    // SCALE is bounded so that the final product stays in 64 bits.
    if (qa < 1 || qa > 32767 || qb < 1 || qb > 32767 || scale < 1 || scale > 1000000)
        return refuse(reason, "quantisation QA " + std::to_string(qa) + ", QB " + std::to_string(qb) + ", SCALE " +
                                  std::to_string(scale) + " out of range (QA and QB 1 to 32767, SCALE 1 to 1000000)");
    // Both factors are bounded by now, so the sum cannot overflow. Hidden size 16 with one bucket
    // gives 24576 + 32 + 68 = 24676 bytes.
    const size_t want = payload_bytes(hidden, buckets);
    if (payload != want)
        return refuse(reason, "payload size " + std::to_string(payload) + " does not match hidden size " +
                                  std::to_string(hidden) +
                                  (buckets > 1 ? " and " + std::to_string(buckets) + " output buckets" : "") + " (" +
                                  std::to_string(want) + " bytes)");
    // Equality refuses trailing bytes as well as missing ones, and lets the hash and the decoding
    // below run without bounds checks.
    if (size != header + want)
        return refuse(reason, "the file is " + std::to_string(size) + " bytes, its header says " +
                                  std::to_string(header + want));
    const uint8_t* p = bytes + header;
    const uint64_t actual = fnv1a64(p, want);
    if (actual != checksum) return refuse(reason, "checksum mismatch: the payload is damaged");

    // Filled as a local, so that a refusal by the weight tests below leaves the caller's network
    // untouched.
    network n;
    const int h = static_cast<int>(hidden);
    n.hidden = h;
    n.buckets = static_cast<int>(buckets);
    n.qa = qa;
    n.qb = qb;
    n.scale = scale;
    n.w1.resize(static_cast<size_t>(INPUTS) * h);
    n.b1.resize(h);
    n.w2.resize(2 * static_cast<size_t>(h) * buckets);
    n.b2.resize(buckets);
    // The four loops follow the payload's order, W1, b1, W2, b2, each moving p on by its entry
    // size; together they consume exactly the bytes counted in want.
    for (auto& w : n.w1) w = read_i16(p), p += 2;
    for (auto& w : n.b1) w = read_i16(p), p += 2;
    for (auto& w : n.w2) w = read_i16(p), p += 2;
    for (auto& b : n.b2) b = read_i32(p), p += 4;

    // Exactness of the integer inference: the accumulator of a legal
    // position (the bias and at most 32 pieces) stays inside int16, and the
    // product clamp(x) * W2 that the vector path forms in int16 fits.
    std::vector<int> largest(h, 0);
    // Finds each neuron's largest absolute weight over all features. Widening to int first
    // matters, since the absolute value of -32768 does not fit int16.
    for (int f = 0; f < INPUTS; ++f) {
        const int16_t* w = n.feature_weights(f);
        for (int i = 0; i < h; ++i) largest[i] = std::max(largest[i], std::abs(static_cast<int>(w[i])));
    }
    // Assumes the worst case, every piece adding the neuron's largest weight with the bias's sign.
    // With a largest weight of 1000, a bias of 700 gives 32700 and passes, while 800 gives 32800
    // and is refused.
    for (int i = 0; i < h; ++i)
        if (std::abs(static_cast<int>(n.b1[i])) + MAX_PIECES * largest[i] > 32767)
            return refuse(reason, "feature weights of neuron " + std::to_string(i) +
                                      " are too large: its accumulator could overflow 16 bits");
    // A clamped activation is at most qa, so this bounds every product. For qa 255, a weight of
    // 128 gives 32640 and passes; 129 gives 32895 and is refused.
    for (size_t i = 0; i < n.w2.size(); ++i)
        if (std::abs(static_cast<int>(n.w2[i])) * qa > 32767)
            return refuse(reason, "output weight " + std::to_string(i) + " (" + std::to_string(n.w2[i]) +
                                      ") is too large for QA " + std::to_string(qa));
    *net = std::move(n);
    return true;
}

bool load_network(const std::string& path, network* net, std::string* reason) {
    // only a regular file: a FIFO or a device could keep the read waiting
    const char* why = nullptr;
    const int fd = io::open_regular(path.c_str(), O_RDONLY, &why);
    if (fd < 0) return refuse(reason, path + ": " + why);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return refuse(reason, path + ": cannot be read");
    }
    const auto size = static_cast<size_t>(st.st_size);
    // a file larger than any network is refused before it is read
    if (size > MAX_FILE_BYTES) {
        close(fd);
        return refuse(reason, "the file is " + std::to_string(size) + " bytes, larger than any network (" +
                                  std::to_string(MAX_FILE_BYTES) + ")");
    }
    // Allocated only after the size limit, so a huge file cannot demand a huge buffer.
    std::vector<uint8_t> bytes(size);
    size_t got = 0;
    // One read may deliver fewer bytes than asked for, so the loop goes on from where the last one
    // ended.
    while (got < size) {
        const ssize_t n = read(fd, bytes.data() + got, size - got);
        // A call interrupted by a signal is retried; this test has to come before the next one,
        // which would end the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // a file that shrank while it was read is judged by what was there
    bytes.resize(got);
    // An empty file arrives here with size 0 and is refused by the header length test.
    return load_network(bytes.data(), bytes.size(), net, reason);
}

}  // namespace nnue
