// Network files made by the tests: weights of a chosen size, random in the
// ranges a trained network has or all zero, written in the engine's file
// format with any header field a test wants, to be read or refused.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace nnueutil {

// The weights of a network file and its header fields, which a test may set
// to anything to make a file the engine must refuse. Architecture 1 is one
// output layer; architecture 2 writes `buckets` after the common header and
// holds that many output layers.
struct net_weights {
    uint32_t version = 1, arch = 1, inputs = 768, hidden = 0, buckets = 1;
    int32_t qa = 255, qb = 64, scale = 400;
    std::vector<int16_t> w1, b1, w2;  // [768][hidden], [hidden], [buckets][2 * hidden]
    std::vector<int32_t> b2;          // [buckets]
};

// Random weights in the ranges a trained network has: |W1|, |b1| <= 505 and
// |W2| <= 126 (the trainer's clamp at 1.98); more than one bucket makes an
// architecture 2 file.
inline net_weights random_spec(uint32_t hidden, uint32_t seed, uint32_t buckets = 1) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> first(-505, 505), second(-126, 126), bias(-200000, 200000);
    net_weights s;
    s.hidden = hidden;
    s.buckets = buckets;
    s.arch = buckets > 1 ? 2 : 1;
    s.w1.resize(768 * hidden);
    s.b1.resize(hidden);
    s.w2.resize(2 * hidden * buckets);
    s.b2.resize(buckets);
    for (auto& w : s.w1) w = static_cast<int16_t>(first(rng));
    for (auto& w : s.b1) w = static_cast<int16_t>(first(rng));
    for (auto& w : s.w2) w = static_cast<int16_t>(second(rng));
    for (auto& b : s.b2) b = bias(rng);
    return s;
}

// An all-zero network of the given size, for hand-made weights.
inline net_weights zero_spec(uint32_t hidden, uint32_t buckets = 1) {
    net_weights s;
    s.hidden = hidden;
    s.buckets = buckets;
    s.arch = buckets > 1 ? 2 : 1;
    s.w1.assign(768 * hidden, 0);
    s.b1.assign(hidden, 0);
    s.w2.assign(2 * hidden * buckets, 0);
    s.b2.assign(buckets, 0);
    return s;
}

inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
inline void put_u64(std::vector<uint8_t>& out, uint64_t v) {
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
inline void put_i16(std::vector<uint8_t>& out, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
}

// FNV-1a 64, written here from its definition.
inline uint64_t fnv(const uint8_t* p, size_t n) {
    uint64_t h = 14695981039346656037ULL;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

// The bytes of a network file: the header as the format lays it out, the
// payload in the given weights and the checksum over the payload.
inline std::vector<uint8_t> file_bytes(const net_weights& s) {
    std::vector<uint8_t> payload;
    for (int16_t w : s.w1) put_i16(payload, w);
    for (int16_t w : s.b1) put_i16(payload, w);
    for (int16_t w : s.w2) put_i16(payload, w);
    for (int32_t b : s.b2) put_u32(payload, static_cast<uint32_t>(b));
    std::vector<uint8_t> out = {'V', 'O', 'R', 'N', 'N', 'N', 'U', 'E'};
    put_u32(out, s.version);
    put_u32(out, s.arch);
    put_u32(out, s.inputs);
    put_u32(out, s.hidden);
    put_u32(out, static_cast<uint32_t>(s.qa));
    put_u32(out, static_cast<uint32_t>(s.qb));
    put_u32(out, static_cast<uint32_t>(s.scale));
    put_u32(out, static_cast<uint32_t>(payload.size()));
    put_u64(out, fnv(payload.data(), payload.size()));
    if (s.arch != 1) put_u32(out, s.buckets);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The bytes as the text a test's file holds.
inline std::string file_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace nnueutil
