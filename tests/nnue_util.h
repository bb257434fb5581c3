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
// to anything to make a file the engine must refuse.
struct net_weights {
    uint32_t version = 1, arch = 1, inputs = 768, hidden = 0;
    int32_t qa = 255, qb = 64, scale = 400;
    std::vector<int16_t> w1, b1, w2;  // [768][hidden], [hidden], [2 * hidden]
    int32_t b2 = 0;
};

// Random weights in the ranges a trained network has: |W1|, |b1| <= 505 and
// |W2| <= 126 (the trainer's clamp at 1.98).
inline net_weights random_spec(uint32_t hidden, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> first(-505, 505), second(-126, 126), bias(-200000, 200000);
    net_weights s;
    s.hidden = hidden;
    s.w1.resize(768 * hidden);
    s.b1.resize(hidden);
    s.w2.resize(2 * hidden);
    for (auto& w : s.w1) w = static_cast<int16_t>(first(rng));
    for (auto& w : s.b1) w = static_cast<int16_t>(first(rng));
    for (auto& w : s.w2) w = static_cast<int16_t>(second(rng));
    s.b2 = bias(rng);
    return s;
}

// An all-zero network of the given size, for hand-made weights.
inline net_weights zero_spec(uint32_t hidden) {
    net_weights s;
    s.hidden = hidden;
    s.w1.assign(768 * hidden, 0);
    s.b1.assign(hidden, 0);
    s.w2.assign(2 * hidden, 0);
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
    put_u32(payload, static_cast<uint32_t>(s.b2));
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
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The bytes as the text a test's file holds.
inline std::string file_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace nnueutil
