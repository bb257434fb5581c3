// The start position's fingerprint: what "go depth 5" from the start position
// reports at each depth with default options and no table. A change of the
// search's behaviour changes it, as it changes the signature's total
// (search/signature.h); such a change must be deliberate and update these
// lines. The tests that hold a search against the fingerprint build their
// expected text from here.
#pragma once

#include <cstdint>
#include <string>

namespace fingerprint {

struct depth_line {
    int depth;
    int seldepth;
    uint64_t nodes;     // moves searched up to the end of this depth
    const char* score;  // "cp 28"
    const char* pv;     // the line, moves apart by one blank
};

inline constexpr depth_line start[] = {
    {1, 2, 20, "cp 28", "e2e4"},
    {2, 4, 85, "cp 0", "e2e4 e7e5"},
    {3, 4, 298, "cp 18", "e2e4 d7d5 b1c3"},
    {4, 8, 2672, "cp 0", "e2e4 g8f6 f1d3 e7e5"},
    {5, 6, 8721, "cp 18", "e2e4 b8c6 g1f3 d7d5 b1c3"},
};
inline constexpr int DEPTHS = static_cast<int>(sizeof start / sizeof start[0]);

// The info line of depth d (1 to DEPTHS) as the GUI gets it, without its
// line end, with the two fields that depend on the clock written as nps and
// time: "info depth 1 seldepth 2 nodes 20 nps <nps> score cp 28 time <time> pv e2e4 ".
inline std::string info_line(int d, const std::string& nps, const std::string& time) {
    const depth_line& l = start[d - 1];
    return "info depth " + std::to_string(l.depth) + " seldepth " + std::to_string(l.seldepth) + " nodes " +
           std::to_string(l.nodes) + " nps " + nps + " score " + l.score + " time " + time + " pv " + l.pv + " ";
}

// The whole answer to "go depth d" from the start position: the info lines
// of depths 1 to d and the bestmove line, each ended by a line end.
inline std::string answer(int d, const std::string& nps, const std::string& time) {
    std::string out;
    for (int i = 1; i <= d; ++i) out += info_line(i, nps, time) + "\n";
    const std::string pv = start[d - 1].pv;
    return out + "bestmove " + pv.substr(0, pv.find(' ')) + "\n";
}

}  // namespace fingerprint
