#include "tb/syzygy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "board/attack.h"
#include "board/makemove.h"
#include "io/files.h"

namespace tb {

std::atomic<uint64_t> hits{0};

namespace {

// The first four bytes of each kind of file, read as a little-endian number.
constexpr uint32_t WDL_MAGIC = 0x5d23e871;
constexpr uint32_t DTZ_MAGIC = 0xa50c66d7;
// The largest tables that exist hold seven pieces.
constexpr int MAX_PIECES = 7;
// Room on the undo stack a probe needs: one move per capture of the capture
// search, and two more for the distance probe's own step.
constexpr int PROBE_PLIES = 2 * MAX_PIECES + 4;

// ---------------------------------------------------------------------------
// Square numbering of the tables: a1 = 0, b1 = 1, ..., h8 = 63. Pieces in
// the files are 1..6 pawn, knight, bishop, rook, queen, king for the side
// written first in the file's name, the same plus 8 for the other side.

int tb_square(int sq) { return (rank_of(sq) - 1) * 8 + file_of(sq) - 1; }
int file8(int s) { return s & 7; }
int rank8(int s) { return s >> 3; }
// Negative below the a1-h8 diagonal, 0 on it, positive above.
int off_diagonal(int s) { return rank8(s) - file8(s); }
int transpose(int s) { return ((s >> 3) | (s << 3)) & 63; }

// The counting tables of the index, filled once.
struct index_tables {
    int below_diagonal[64] = {};  // b1..h7 below the diagonal numbered 0..27
    int triangle[64] = {};        // the a1-d1-d4 triangle: 0..5 off the diagonal, 6..9 on it
    int two_kings[10][64] = {};   // the 462 placements of two kings, the first in the triangle
    uint64_t choose[MAX_PIECES][65] = {};
    int pawn_order[64] = {};      // a2 = 47, h2 = 46, a3 = 45, ... e7 = 0
    uint64_t lead_pawn_index[MAX_PIECES][64] = {};
    uint64_t lead_pawn_count[MAX_PIECES][4] = {};

    index_tables() {
        int code = 0;
        for (int s = 0; s < 64; ++s)
            if (off_diagonal(s) < 0) below_diagonal[s] = code++;
        code = 0;
        for (int s = 0; s < 64; ++s)
            if (off_diagonal(s) < 0 && file8(s) <= 3 && rank8(s) <= 3) triangle[s] = code++;
        for (int s = 0; s < 64; ++s)
            if (off_diagonal(s) == 0 && file8(s) <= 3) triangle[s] = code++;

        // Two kings: the first in the triangle, the second anywhere not next
        // to it; with the first on the diagonal the second is not above it.
        // Placements with both on the diagonal are numbered last.
        for (auto& row : two_kings)
            for (int& v : row) v = -1;
        code = 0;
        std::vector<std::pair<int, int>> both_on_diagonal;
        for (int t = 0; t < 10; ++t)
            for (int s1 = 0; s1 < 64; ++s1) {
                if (file8(s1) > 3 || rank8(s1) > 3 || off_diagonal(s1) > 0 || triangle[s1] != t) continue;
                for (int s2 = 0; s2 < 64; ++s2) {
                    const bool near = std::abs(file8(s1) - file8(s2)) <= 1 && std::abs(rank8(s1) - rank8(s2)) <= 1;
                    if (near) continue;
                    if (off_diagonal(s1) == 0 && off_diagonal(s2) > 0) continue;
                    if (off_diagonal(s1) == 0 && off_diagonal(s2) == 0) both_on_diagonal.emplace_back(t, s2);
                    else two_kings[t][s2] = code++;
                }
            }
        for (const auto& p : both_on_diagonal) two_kings[p.first][p.second] = code++;

        choose[0][0] = 1;
        for (int n = 1; n <= 64; ++n)
            for (int k = 0; k < MAX_PIECES && k <= n; ++k)
                choose[k][n] = (k > 0 ? choose[k - 1][n - 1] : 0) + (k < n ? choose[k][n - 1] : 0);

        // Pawn squares a2..h7 in the order of the leading pawn: nearest the
        // edge first, then lowest rank, each square before its mirror.
        int available = 47;
        for (int f = 0; f < 4; ++f)
            for (int r = 1; r <= 6; ++r) {
                pawn_order[r * 8 + f] = available--;
                pawn_order[r * 8 + 7 - f] = available--;
            }
        for (int lead = 1; lead < MAX_PIECES; ++lead)
            for (int f = 0; f < 4; ++f) {
                uint64_t idx = 0;
                for (int r = 1; r <= 6; ++r) {
                    const int s = r * 8 + f;
                    lead_pawn_index[lead][s] = idx;
                    idx += choose[lead - 1][pawn_order[s]];
                }
                lead_pawn_count[lead][f] = idx;
            }
    }
};

const index_tables& idx_tables() {
    static const index_tables t;
    return t;
}

// ---------------------------------------------------------------------------
// A file mapped into memory, read only through bounds-checked readers.

struct mapping {
    const uint8_t* data = nullptr;
    size_t size = 0;
    mapping() = default;
    mapping(const mapping&) = delete;
    mapping& operator=(const mapping&) = delete;
    ~mapping() {
        if (data != nullptr) munmap(const_cast<uint8_t*>(data), size);
    }
    bool fits(uint64_t at, uint64_t len) const { return at <= size && len <= size - at; }
    uint8_t u8(uint64_t at) const { return at < size ? data[at] : 0; }
    uint32_t u16(uint64_t at) const { return u8(at) | (u8(at + 1) << 8); }
    uint32_t u32(uint64_t at) const { return u16(at) | (u16(at + 2) << 16); }
    // Big-endian, with bytes beyond the end read as zero.
    uint32_t u32_big(uint64_t at) const {
        return (static_cast<uint32_t>(u8(at)) << 24) | (u8(at + 1) << 16) | (u8(at + 2) << 8) | u8(at + 3);
    }
};

// One compressed stream of values: the table of one side to move, for one
// file of the leading pawn, with the order of its pieces.
struct part {
    int pieces[MAX_PIECES] = {};
    int group_len[MAX_PIECES + 1] = {};  // pieces in each group, 0 after the last
    uint64_t group_factor[MAX_PIECES + 1] = {};
    int groups = 0;
    uint64_t positions = 0;  // the number of indexes

    int flags = 0;
    bool single = false;  // every position has the same value
    int single_value = 0;
    uint64_t block_size = 0;
    uint64_t span = 0;  // indexes between two entries of the sparse index
    uint64_t sparse_count = 0;
    uint64_t sparse_at = 0;
    uint64_t block_length_count = 0;
    uint64_t block_lengths_at = 0;
    uint64_t blocks = 0;
    uint64_t blocks_at = 0;
    int min_len = 0;
    uint64_t lowest_at = 0;            // lowest code of each length, 16 bits each
    std::vector<uint64_t> base;        // lowest code of each length, left-aligned in 64 bits
    uint64_t tree_at = 0;              // the pair tree, 3 bytes a symbol
    std::vector<uint64_t> expansion;   // values a symbol stands for, less one
    std::vector<uint16_t> left, right;

    // distance files: where each result's value map starts and its length
    uint64_t map_at[4] = {};
    uint32_t map_len[4] = {};
    bool wide_map = false;
};

// Flags of a part.
constexpr int FLAG_STM = 1, FLAG_MAPPED = 2, FLAG_WIN_PLIES = 4, FLAG_LOSS_PLIES = 8, FLAG_WIDE = 16,
              FLAG_SINGLE = 128;

struct table_file {
    mapping map;
    int sides = 0;
    part parts[2][4];
};

// One material balance, as its file name writes it: side 0 first.
struct table {
    std::string name;
    int count[2][7] = {};  // [side][kind 1..6]
    int pieces = 0;
    bool pawns = false;
    bool symmetric = false;
    bool unique = false;  // some piece other than a king is alone of its kind and colour
    int pawn_count[2] = {};  // leading colour's pawns first
    std::unique_ptr<table_file> wdl, dtz;
};

std::vector<std::unique_ptr<table>> tables;
// Material key of the position's White and Black pieces: the table and
// whether the table's first side is Black.
struct lookup {
    table* t;
    bool swapped;
};
std::unordered_map<uint64_t, lookup> by_material;
int largest_pieces = 0;
bool tables_aside = false;

uint64_t material_key(const int white[7], const int black[7]) {
    uint64_t k = 0;
    for (int kind = 1; kind <= 5; ++kind) {
        k |= static_cast<uint64_t>(white[kind] & 15) << (4 * kind);
        k |= static_cast<uint64_t>(black[kind] & 15) << (32 + 4 * kind);
    }
    return k;
}

// ---------------------------------------------------------------------------
// Reading a file's layout. Every offset is checked against the file's size
// here, so that a probe later reads only inside the checked areas.

struct layout_reader {
    const mapping& m;
    uint64_t at;
    bool ok = true;
    bool need(uint64_t len) {
        if (!m.fits(at, len)) ok = false;
        return ok;
    }
    int byte() {
        if (!need(1)) return 0;
        return m.u8(at++);
    }
};

// The groups a part's piece order makes and the factor of each group in the
// index. The first group is the leading pawns, or the first two or three
// pieces; then the other side's pawns; then each run of equal pieces.
bool set_groups(const table& t, part* p, const int order[2], int file) {
    const index_tables& it = idx_tables();
    int first = t.pawns ? 0 : t.unique ? 3 : 2;
    int n = 0;
    p->group_len[0] = 1;
    for (int i = 1; i < t.pieces; ++i) {
        if (--first > 0 || p->pieces[i] == p->pieces[i - 1]) ++p->group_len[n];
        else p->group_len[++n] = 1;
    }
    p->groups = ++n;
    p->group_len[n] = 0;

    const bool other_pawns = t.pawns && t.pawn_count[1] > 0;
    if (t.pawns) {
        // the leading group is the leading pawns, then the other side's
        if (p->group_len[0] != t.pawn_count[0] || (p->pieces[0] & 7) != 1) return false;
        if (other_pawns && (n < 2 || p->group_len[1] != t.pawn_count[1] || (p->pieces[p->group_len[0]] & 7) != 1))
            return false;
    } else if (t.unique) {
        // the three leading pieces are each alone of their kind
        if (p->group_len[0] != 3) return false;
        for (int i = 0; i < 3; ++i) {
            const int pc = p->pieces[i];
            if (t.count[pc >> 3][pc & 7] != 1) return false;
        }
    } else if (p->group_len[0] != 2 || (p->pieces[0] & 7) != 6 || (p->pieces[1] & 7) != 6) {
        return false;
    }

    int next = other_pawns ? 2 : 1;
    int free_squares = 64 - p->group_len[0] - (other_pawns ? p->group_len[1] : 0);
    uint64_t factor = 1;
    bool set_first = false, set_second = !other_pawns;
    for (int k = 0; next < n || k == order[0] || k == order[1]; ++k) {
        if (k == order[0]) {
            p->group_factor[0] = factor;
            factor *= t.pawns ? it.lead_pawn_count[p->group_len[0]][file] : t.unique ? 31332 : 462;
            set_first = true;
        } else if (k == order[1]) {
            p->group_factor[1] = factor;
            factor *= it.choose[p->group_len[1]][48 - p->group_len[0]];
            set_second = true;
        } else {
            if (free_squares < 0) return false;
            p->group_factor[next] = factor;
            factor *= it.choose[p->group_len[next]][free_squares];
            free_squares -= p->group_len[next++];
        }
    }
    if (!set_first || !set_second || next != n) return false;
    p->group_factor[n] = factor;
    p->positions = factor;
    return factor > 0;
}

// The part's piece order: the file's pieces must be the table's.
bool pieces_match(const table& t, const part& p) {
    int seen[2][7] = {};
    for (int i = 0; i < t.pieces; ++i) {
        const int pc = p.pieces[i];
        if ((pc & 7) < 1 || (pc & 7) > 6) return false;
        ++seen[pc >> 3][pc & 7];
    }
    for (int s = 0; s < 2; ++s)
        for (int k = 1; k <= 6; ++k)
            if (seen[s][k] != t.count[s][k]) return false;
    return true;
}

// The lengths each symbol expands to, from the pair tree: a symbol whose
// right half is 0xFFF is a value itself. A tree that refers to a symbol that
// is not there, or to one of its own ancestors, is refused.
bool set_expansions(part* p) {
    const size_t n = p->left.size();
    p->expansion.assign(n, 0);
    std::vector<uint8_t> state(n, 0);  // 0 unseen, 1 on the path, 2 done
    std::vector<std::pair<size_t, int>> stack;
    for (size_t s0 = 0; s0 < n; ++s0) {
        if (state[s0] == 2) continue;
        stack.assign(1, {s0, 0});
        state[s0] = 1;
        while (!stack.empty()) {
            auto& [s, step] = stack.back();
            if (p->right[s] == 0xFFF) {
                p->expansion[s] = 0;
                state[s] = 2;
                stack.pop_back();
                continue;
            }
            const size_t l = p->left[s], r = p->right[s];
            if (l >= n || r >= n) return false;
            if (step < 2) {
                const size_t c = step == 0 ? l : r;
                ++step;
                if (state[c] == 1) return false;
                if (state[c] == 0) {
                    state[c] = 1;
                    stack.push_back({c, 0});
                }
                continue;
            }
            const uint64_t e = p->expansion[l] + p->expansion[r] + 1;
            // far more than any block holds: the file is broken
            if (e > (uint64_t{1} << 40)) return false;
            p->expansion[s] = e;
            state[s] = 2;
            stack.pop_back();
        }
    }
    return true;
}

// The header of a part: block and index sizes, the code lengths and the
// pair tree.
bool read_sizes(layout_reader* r, part* p) {
    p->flags = r->byte();
    if (!r->ok) return false;
    if (p->flags & FLAG_SINGLE) {
        p->single = true;
        p->single_value = r->byte();
        return r->ok;
    }
    const int block_bits = r->byte();
    const int span_bits = r->byte();
    const int padding = r->byte();
    if (!r->need(4)) return false;
    p->blocks = r->m.u32(r->at);
    r->at += 4;
    const int max_len = r->byte();
    p->min_len = r->byte();
    if (!r->ok || block_bits > 30 || span_bits < 1 || span_bits > 40) return false;
    if (p->min_len < 1 || max_len < p->min_len || max_len > 32) return false;
    p->block_size = uint64_t{1} << block_bits;
    p->span = uint64_t{1} << span_bits;
    p->sparse_count = (p->positions + p->span - 1) / p->span;
    p->block_length_count = p->blocks + static_cast<uint64_t>(padding);

    const int lengths = max_len - p->min_len + 1;
    p->lowest_at = r->at;
    if (!r->need(2 * static_cast<uint64_t>(lengths))) return false;
    r->at += 2 * static_cast<uint64_t>(lengths);
    p->base.assign(static_cast<size_t>(lengths), 0);
    for (int i = lengths - 2; i >= 0; --i)
        p->base[i] = (p->base[i + 1] + r->m.u16(p->lowest_at + 2 * i) - r->m.u16(p->lowest_at + 2 * (i + 1))) / 2;
    for (int i = 0; i < lengths; ++i) p->base[i] <<= 64 - i - p->min_len;

    if (!r->need(2)) return false;
    const uint32_t symbols = r->m.u16(r->at);
    r->at += 2;
    p->tree_at = r->at;
    if (!r->need(3 * static_cast<uint64_t>(symbols) + (symbols & 1))) return false;
    p->left.resize(symbols);
    p->right.resize(symbols);
    for (uint32_t s = 0; s < symbols; ++s) {
        const uint64_t a = p->tree_at + 3 * s;
        const uint32_t b0 = r->m.u8(a), b1 = r->m.u8(a + 1), b2 = r->m.u8(a + 2);
        p->left[s] = static_cast<uint16_t>(((b1 & 15) << 8) | b0);
        p->right[s] = static_cast<uint16_t>((b2 << 4) | (b1 >> 4));
    }
    r->at += 3 * static_cast<uint64_t>(symbols) + (symbols & 1);
    return set_expansions(p);
}

// The value maps of a distance file, one per part that has them.
bool read_maps(layout_reader* r, table_file* f, int files) {
    for (int file = 0; file < files; ++file) {
        part& p = f->parts[0][file];
        if (!(p.flags & FLAG_MAPPED) || p.single) continue;
        p.wide_map = (p.flags & FLAG_WIDE) != 0;
        if (p.wide_map) r->at += r->at & 1;
        for (int i = 0; i < 4; ++i) {
            const uint64_t width = p.wide_map ? 2 : 1;
            if (!r->need(width)) return false;
            const uint32_t len = p.wide_map ? r->m.u16(r->at) : r->m.u8(r->at);
            p.map_at[i] = r->at + width;
            p.map_len[i] = len;
            r->at += width;
            if (!r->need(width * len)) return false;
            r->at += width * len;
        }
    }
    r->at += r->at & 1;
    return true;
}

// Reads the whole layout of a mapped file; an empty text when it is sound,
// else why it is refused.
std::string read_layout(const table& t, table_file* f, bool distance) {
    const mapping& m = f->map;
    if (m.size < 6) return "too short to be a table";
    if (m.u32(0) != (distance ? DTZ_MAGIC : WDL_MAGIC)) return "not a table file (wrong magic bytes)";
    const int flags = m.u8(4);
    if (((flags & 2) != 0) != t.pawns) return "not the table its name says";
    if (!distance && ((flags & 1) != 0) == t.symmetric) return "not the table its name says";
    f->sides = distance || t.symmetric ? 1 : 2;
    const int files = t.pawns ? 4 : 1;
    const bool other_pawns = t.pawns && t.pawn_count[1] > 0;

    layout_reader r{m, 5};
    for (int file = 0; file < files; ++file) {
        const int b0 = r.byte();
        const int b1 = other_pawns ? r.byte() : 0xFF;
        const int order[2][2] = {{b0 & 15, other_pawns ? b1 & 15 : 15}, {b0 >> 4, other_pawns ? b1 >> 4 : 15}};
        for (int k = 0; k < t.pieces; ++k) {
            const int b = r.byte();
            for (int s = 0; s < f->sides; ++s) f->parts[s][file].pieces[k] = s ? b >> 4 : b & 15;
        }
        if (!r.ok) return "cut short";
        for (int s = 0; s < f->sides; ++s) {
            part& p = f->parts[s][file];
            if (!pieces_match(t, p) || !set_groups(t, &p, order[s], file)) return "its piece order does not fit its name";
        }
    }
    r.at += r.at & 1;
    for (int file = 0; file < files; ++file)
        for (int s = 0; s < f->sides; ++s)
            if (!read_sizes(&r, &f->parts[s][file])) return r.ok ? "broken compression header" : "cut short";
    if (distance && !read_maps(&r, f, files)) return "cut short";
    for (int file = 0; file < files; ++file)
        for (int s = 0; s < f->sides; ++s) {
            part& p = f->parts[s][file];
            p.sparse_at = r.at;
            if (!r.need(6 * p.sparse_count)) return "cut short";
            r.at += 6 * p.sparse_count;
        }
    for (int file = 0; file < files; ++file)
        for (int s = 0; s < f->sides; ++s) {
            part& p = f->parts[s][file];
            p.block_lengths_at = r.at;
            if (!r.need(2 * p.block_length_count)) return "cut short";
            r.at += 2 * p.block_length_count;
        }
    for (int file = 0; file < files; ++file)
        for (int s = 0; s < f->sides; ++s) {
            part& p = f->parts[s][file];
            r.at = (r.at + 63) & ~uint64_t{63};
            p.blocks_at = r.at;
            if (p.blocks > 0 && (p.block_size == 0 || !r.need(p.blocks * p.block_size))) return "cut short";
            r.at += p.blocks * p.block_size;
        }
    return "";
}

// ---------------------------------------------------------------------------
// Decompressing one value.

bool decompress(const mapping& m, const part& p, uint64_t idx, int* value) {
    if (p.single) {
        *value = p.single_value;
        return true;
    }
    if (idx >= p.positions) return false;
    const uint64_t k = idx / p.span;
    if (k >= p.sparse_count) return false;
    uint64_t block = m.u32(p.sparse_at + 6 * k);
    int64_t offset = m.u16(p.sparse_at + 6 * k + 4);
    offset += static_cast<int64_t>(idx % p.span) - static_cast<int64_t>(p.span / 2);
    auto length = [&](uint64_t b) { return static_cast<int64_t>(m.u16(p.block_lengths_at + 2 * b)); };
    if (block >= p.block_length_count) return false;
    while (offset < 0) {
        if (block == 0) return false;
        offset += length(--block) + 1;
    }
    while (offset > length(block)) {
        offset -= length(block++) + 1;
        if (block >= p.block_length_count) return false;
    }
    if (block >= p.blocks) return false;

    const uint64_t start = p.blocks_at + block * p.block_size;
    const uint64_t end = start + p.block_size;
    uint64_t at = start + 8;
    uint64_t bits = (static_cast<uint64_t>(m.u32_big(start)) << 32) | m.u32_big(start + 4);
    int have = 64;
    const size_t lengths = p.base.size();
    size_t sym = 0;
    for (;;) {
        size_t len = 0;
        while (len + 1 < lengths && bits < p.base[len]) ++len;
        sym = static_cast<size_t>((bits - p.base[len]) >> (64 - len - p.min_len)) + m.u16(p.lowest_at + 2 * len);
        if (sym >= p.expansion.size()) return false;
        if (static_cast<uint64_t>(offset) <= p.expansion[sym]) break;
        offset -= static_cast<int64_t>(p.expansion[sym]) + 1;
        const int used = static_cast<int>(len) + p.min_len;
        bits <<= used;
        have -= used;
        if (have <= 32) {
            have += 32;
            bits |= static_cast<uint64_t>(m.u32_big(at)) << (64 - have);
            at += 4;
            // a block's codes never reach far past its end
            if (at > end + 8) return false;
        }
    }
    // Down the pair tree to the value at the offset.
    while (p.expansion[sym] != 0) {
        const size_t l = p.left[sym];
        if (static_cast<uint64_t>(offset) <= p.expansion[l]) {
            sym = l;
        } else {
            offset -= static_cast<int64_t>(p.expansion[l]) + 1;
            sym = p.right[sym];
        }
    }
    *value = p.left[sym];
    return true;
}

// ---------------------------------------------------------------------------
// The index of a position in a part.

enum probe_status { PROBE_OK, PROBE_FAIL, PROBE_OTHER_SIDE };

bool by_pawn_order(int a, int b) { return idx_tables().pawn_order[a] < idx_tables().pawn_order[b]; }

// The pieces of a position as one of a table's files orders them: square
// (0..63, a1 = 0, after the flips) and piece code of each, the leading
// pawns first in a table with pawns.
struct table_squares {
    int sq[MAX_PIECES];
    int pc[MAX_PIECES];
    int size = 0;
    int lead = 0;  // leading pawns, 0 without pawns
    int file = 0;  // the leading pawn's file folded onto a-d, which picks the part
};

// The table's code of the piece on a mailbox square, seen from the table's
// first side.
int table_piece(int code, int colour_flip) { return (code > 0 ? code : 8 - code) ^ colour_flip; }

// Adds the pieces on the board that `wanted` picks; false when there are
// more than a table holds.
template <typename Wanted>
bool add_pieces(const position* pos, int colour_flip, int square_flip, Wanted wanted, table_squares& ts) {
    for (int s = 21; s <= 98; ++s) {
        const int code = pos->board[s];
        if (code == 0 || code == BORDER) continue;
        const int piece = table_piece(code, colour_flip);
        if (!wanted(piece)) continue;
        if (ts.size >= MAX_PIECES) return false;
        ts.pc[ts.size] = piece;
        ts.sq[ts.size++] = tb_square(s) ^ square_flip;
    }
    return true;
}

// The leading pawns (those of the file's first piece code), the most
// advanced in the pawn order first, and the file that picks the part.
bool add_lead_pawns(const table_file& f, const position* pos, int colour_flip, int square_flip, table_squares& ts) {
    const int lead_piece = f.parts[0][0].pieces[0];
    if (!add_pieces(pos, colour_flip, square_flip, [lead_piece](int piece) { return piece == lead_piece; }, ts))
        return false;
    ts.lead = ts.size;
    if (ts.lead == 0) return false;
    std::swap(ts.sq[0], *std::max_element(ts.sq, ts.sq + ts.lead, by_pawn_order));
    ts.file = std::min(file8(ts.sq[0]), 7 - file8(ts.sq[0]));
    return true;
}

// Puts the pieces after the leading pawns in the part's order, then mirrors
// the board so that the first piece stands on files a-d; false when the
// position has a piece the part does not.
bool order_as_part(const part& p, table_squares& ts) {
    for (int i = ts.lead; i < ts.size; ++i) {
        int j = i;
        while (j < ts.size && ts.pc[j] != p.pieces[i]) ++j;
        if (j == ts.size) return false;
        std::swap(ts.pc[i], ts.pc[j]);
        std::swap(ts.sq[i], ts.sq[j]);
    }
    if (file8(ts.sq[0]) > 3)
        for (int i = 0; i < ts.size; ++i) ts.sq[i] ^= 7;
    return true;
}

// The index of the leading pawns: the first one's square, then the others
// as a combination in the pawn order.
uint64_t lead_pawn_index(table_squares& ts) {
    const index_tables& it = idx_tables();
    uint64_t idx = it.lead_pawn_index[ts.lead][ts.sq[0]];
    std::stable_sort(ts.sq + 1, ts.sq + ts.lead, by_pawn_order);
    for (int i = 1; i < ts.lead; ++i) idx += it.choose[i][it.pawn_order[ts.sq[i]]];
    return idx;
}

// The index of three unlike leading pieces on a, b and c, the first in the
// a1-d1-d4 triangle: which of them leaves the diagonal first decides the
// range, and each later square counts only the squares the earlier ones do
// not take.
uint64_t unique_three_index(int a, int b, int c) {
    const index_tables& it = idx_tables();
    const int b_after = b > a ? 1 : 0;                       // squares before b already taken
    const int c_after = (c > a ? 1 : 0) + (c > b ? 1 : 0);  // squares before c already taken
    if (off_diagonal(a) != 0)
        return (static_cast<uint64_t>(it.triangle[a]) * 63 + (b - b_after)) * 62 + (c - c_after);
    if (off_diagonal(b) != 0)
        return (6 * 63 + static_cast<uint64_t>(rank8(a)) * 28 + it.below_diagonal[b]) * 62 + (c - c_after);
    if (off_diagonal(c) != 0)
        return 6 * 63 * 62 + 4 * 28 * 62 + rank8(a) * 7 * 28 + (rank8(b) - b_after) * 28 + it.below_diagonal[c];
    return 6 * 63 * 62 + 4 * 28 * 62 + 4 * 7 * 28 + rank8(a) * 7 * 6 + (rank8(b) - b_after) * 6 + (rank8(c) - c_after);
}

// The index of the leading pieces of a table without pawns: the board turned
// so that the first piece stands on ranks 1-4 and the first piece off the
// diagonal below it; then three unlike pieces, or the two kings. False for a
// placement of the kings the table does not hold.
bool lead_piece_index(const table& t, const part& p, table_squares& ts, uint64_t* idx) {
    const index_tables& it = idx_tables();
    int* sq = ts.sq;
    if (rank8(sq[0]) > 3)
        for (int i = 0; i < ts.size; ++i) sq[i] ^= 56;
    for (int i = 0; i < p.group_len[0]; ++i) {
        if (off_diagonal(sq[i]) == 0) continue;
        if (off_diagonal(sq[i]) > 0)
            for (int j = i; j < ts.size; ++j) sq[j] = transpose(sq[j]);
        break;
    }
    if (t.unique) {
        *idx = unique_three_index(sq[0], sq[1], sq[2]);
        return true;
    }
    const int k = it.two_kings[it.triangle[sq[0]]][sq[1]];
    if (k < 0) return false;
    *idx = static_cast<uint64_t>(k);
    return true;
}

// Adds the other groups to the index, each as a combination of the squares
// left to it; the second group of a table with pawns on both sides counts the
// pawns' 48 squares only.
bool add_group_indexes(const table& t, const part& p, table_squares& ts, uint64_t* idx) {
    const index_tables& it = idx_tables();
    int* sq = ts.sq;
    int start = p.group_len[0];
    bool other_pawns = t.pawns && t.pawn_count[1] > 0;
    for (int g = 1; g < p.groups; ++g) {
        const int len = p.group_len[g];
        std::sort(sq + start, sq + start + len);
        uint64_t n = 0;
        for (int i = 0; i < len; ++i) {
            int below = 0;
            for (int j = 0; j < start; ++j) below += sq[start + i] > sq[j] ? 1 : 0;
            const int s = sq[start + i] - below - (other_pawns ? 8 : 0);
            if (s < 0 || s > 64) return false;
            n += it.choose[i + 1][s];
        }
        other_pawns = false;
        *idx += n * p.group_factor[g];
        start += len;
    }
    return true;
}

// Looks the position up in one of the table's files: the raw value stored
// for it. For a distance file PROBE_OTHER_SIDE says the file holds the other
// side to move only.
probe_status probe_file(const table& t, bool swapped, const position* pos, bool distance, int* value, int* file_out,
                        const part** part_out) {
    const table_file* f = distance ? t.dtz.get() : t.wdl.get();
    if (f == nullptr) return PROBE_FAIL;
    // The table's first side is White unless the position's Black has its
    // pieces; a symmetric table holds White to move only.
    const bool flip = swapped || (t.symmetric && pos->color == BLACK);
    const int stm = (flip ? 1 : 0) ^ (pos->color == BLACK ? 1 : 0);
    const int colour_flip = flip ? 8 : 0, square_flip = flip ? 56 : 0;

    table_squares ts;
    if (t.pawns && !add_lead_pawns(*f, pos, colour_flip, square_flip, ts)) return PROBE_FAIL;
    if (distance) {
        const part& p = f->parts[0][ts.file];
        if ((p.flags & FLAG_STM) != stm && !(t.symmetric && !t.pawns)) return PROBE_OTHER_SIDE;
    }
    const int lead_piece = t.pawns ? f->parts[0][0].pieces[0] : -1;
    if (!add_pieces(pos, colour_flip, square_flip, [lead_piece](int piece) { return piece != lead_piece; }, ts))
        return PROBE_FAIL;
    if (ts.size != t.pieces) return PROBE_FAIL;
    const part& p = f->parts[distance ? 0 : stm % f->sides][ts.file];
    if (!order_as_part(p, ts)) return PROBE_FAIL;

    uint64_t idx = 0;
    if (t.pawns) idx = lead_pawn_index(ts);
    else if (!lead_piece_index(t, p, ts, &idx)) return PROBE_FAIL;
    idx *= p.group_factor[0];
    if (!add_group_indexes(t, p, ts, &idx)) return PROBE_FAIL;

    if (!decompress(f->map, p, idx, value)) return PROBE_FAIL;
    *file_out = ts.file;
    *part_out = &p;
    return PROBE_OK;
}

// The table of the position's material, or null.
const lookup* find_table(const position* pos) {
    int count[2][7] = {};
    for (int s = 21; s <= 98; ++s) {
        const int code = pos->board[s];
        if (code == 0 || code == BORDER) continue;
        ++count[code > 0 ? 0 : 1][code > 0 ? code : -code];
    }
    const auto it = by_material.find(material_key(count[0], count[1]));
    return it == by_material.end() ? nullptr : &it->second;
}

int piece_total(const position* pos) {
    int n = 0;
    for (int s = 21; s <= 98; ++s) n += pos->board[s] != 0 && pos->board[s] != BORDER ? 1 : 0;
    return n;
}

bool only_kings(const position* pos) { return piece_total(pos) == 2; }

// The stored win/draw/loss value of the position, without the capture search.
probe_status table_wdl(const position* pos, int* wdl) {
    if (only_kings(pos)) {
        *wdl = DRAW;
        return PROBE_OK;
    }
    const lookup* l = find_table(pos);
    if (l == nullptr || l->t->wdl == nullptr) return PROBE_FAIL;
    int v = 0, file = 0;
    const part* p = nullptr;
    if (probe_file(*l->t, l->swapped, pos, false, &v, &file, &p) != PROBE_OK || v > 4) return PROBE_FAIL;
    *wdl = v - 2;
    return PROBE_OK;
}

// The stored distance of the position, in plies, for the result wdl (not a
// draw); PROBE_OTHER_SIDE when the file holds the other side to move.
probe_status table_dtz(const position* pos, int wdl, int* dtz) {
    const lookup* l = find_table(pos);
    if (l == nullptr || l->t->dtz == nullptr) return PROBE_FAIL;
    int v = 0, file = 0;
    const part* p = nullptr;
    const probe_status st = probe_file(*l->t, l->swapped, pos, true, &v, &file, &p);
    if (st != PROBE_OK) return st;
    if (p->flags & FLAG_MAPPED) {
        // the maps are in the order win, loss, cursed win, blessed loss
        const int which = wdl == WIN ? 0 : wdl == LOSS ? 1 : wdl == CURSED_WIN ? 2 : 3;
        if (static_cast<uint32_t>(v) >= p->map_len[which]) return PROBE_FAIL;
        const mapping& m = l->t->dtz->map;
        v = p->wide_map ? static_cast<int>(m.u16(p->map_at[which] + 2 * static_cast<uint64_t>(v)))
                        : m.u8(p->map_at[which] + static_cast<uint64_t>(v));
    }
    const bool in_moves = (wdl == WIN && !(p->flags & FLAG_WIN_PLIES)) || (wdl == LOSS && !(p->flags & FLAG_LOSS_PLIES)) ||
                          wdl == CURSED_WIN || wdl == BLESSED_LOSS;
    if (in_moves) v *= 2;
    *dtz = v + 1;
    return PROBE_OK;
}

bool is_zeroing(const position* pos, const move_entry& m) {
    return m.captured != 0 || pos->board[m.from] == PAWN || pos->board[m.from] == -PAWN;
}

bool in_check(const position* pos) {
    return pos->color == WHITE ? attacked_by_black(pos, pos->w_king) : attacked_by_white(pos, pos->b_king);
}

// The result of the position on the working copy p: the stored value, unless
// a capture (with zeroing_moves, also a pawn move) does better, since the
// tables may keep any value not above the best capture's for a position
// where a capture is best, and know nothing of en-passant rights. *zeroing
// is set when a capture or pawn move gives the result, so that the stored
// distance is not to be read.
bool search_wdl(position* p, bool zeroing_moves, int* result, bool* zeroing) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    *zeroing = false;
    if (n == 0) {
        *result = in_check(p) ? LOSS : DRAW;
        return true;
    }
    int best = LOSS - 1, searched = 0;
    for (int i = 0; i < n; ++i) {
        if (list[i].captured == 0 && !(zeroing_moves && is_zeroing(p, list[i]))) continue;
        ++searched;
        domove(list[i], p);
        int v = 0;
        bool z = false;
        const bool ok = search_wdl(p, false, &v, &z);
        undomove(p);
        if (!ok) return false;
        v = -v;
        if (v > best) {
            best = v;
            if (v == WIN) {
                *result = WIN;
                *zeroing = true;
                return true;
            }
        }
    }
    const bool all_searched = searched == n;
    int value = best;
    if (!all_searched && table_wdl(p, &value) != PROBE_OK) return false;
    if (best >= value) {
        *result = best;
        *zeroing = best > DRAW || all_searched;
        return true;
    }
    *result = value;
    return true;
}

// The distance a position has just before a capture or pawn move that keeps
// the result wdl.
int dtz_before_zeroing(int wdl) {
    switch (wdl) {
        case WIN: return 1;
        case CURSED_WIN: return 101;
        case BLESSED_LOSS: return -101;
        case LOSS: return -1;
        default: return 0;
    }
}

int sign(int v) { return (v > 0) - (v < 0); }

bool search_dtz(position* p, int* dtz, int depth) {
    int wdl = 0;
    bool zeroing = false;
    if (!search_wdl(p, true, &wdl, &zeroing)) return false;
    if (wdl == DRAW) {
        *dtz = 0;
        return true;
    }
    if (zeroing) {
        *dtz = dtz_before_zeroing(wdl);
        return true;
    }
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    if (n == 0) {
        // mated: lost at once
        *dtz = -1;
        return true;
    }
    int stored = 0;
    const probe_status st = table_dtz(p, wdl, &stored);
    if (st == PROBE_FAIL) return false;
    if (st == PROBE_OK) {
        *dtz = (stored + (wdl == BLESSED_LOSS || wdl == CURSED_WIN ? 100 : 0)) * sign(wdl);
        return true;
    }
    // The file holds the other side to move: one move more, the best of the
    // moves that keep the result.
    if (depth > 2) return false;
    int best = 0xFFFF;
    for (int i = 0; i < n; ++i) {
        const bool z = is_zeroing(p, list[i]);
        domove(list[i], p);
        int v = 0;
        bool ok = true;
        if (z) {
            int w = 0;
            bool zz = false;
            ok = search_wdl(p, false, &w, &zz);
            v = -dtz_before_zeroing(w);
        } else {
            ok = search_dtz(p, &v, depth + 1);
            v = -v;
            if (ok && v == 1 && in_check(p)) {
                move_entry replies[MAX_MOVES];
                if (generate_legal_moves(p, replies) == 0) best = 1;  // the move mates
            }
            v += sign(v);
        }
        undomove(p);
        if (!ok) return false;
        if (v < best && sign(v) == sign(wdl)) best = v;
    }
    *dtz = best == 0xFFFF ? -1 : best;
    return true;
}

bool has_castling(const position* pos) {
    const bool white = pos->w_no_castling == 0 && (pos->w_short_rook_moved == 0 || pos->w_long_rook_moved == 0);
    const bool black = pos->b_no_castling == 0 && (pos->b_short_rook_moved == 0 || pos->b_long_rook_moved == 0);
    return white || black;
}

// ---------------------------------------------------------------------------
// Loading.

// The material of a file name such as "KRPvKR": false for any other name.
bool parse_name(const std::string& name, table* t) {
    const size_t v = name.find('v');
    if (v == std::string::npos || v == 0 || v + 1 >= name.size()) return false;
    const std::string side[2] = {name.substr(0, v), name.substr(v + 1)};
    static const char order[] = "KQRBNP";
    static const int kind_of[] = {KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    for (int s = 0; s < 2; ++s) {
        if (side[s].empty() || side[s][0] != 'K') return false;
        int last = 0;
        for (size_t i = 0; i < side[s].size(); ++i) {
            const char* c = std::strchr(order, side[s][i]);
            if (c == nullptr || *c == '\0') return false;
            const int k = static_cast<int>(c - order);
            if (i > 0 && (k == 0 || k < last)) return false;
            last = k;
            ++t->count[s][kind_of[k]];
        }
        t->pieces += static_cast<int>(side[s].size());
    }
    if (t->pieces > MAX_PIECES) return false;
    t->name = name;
    t->pawns = t->count[0][PAWN] + t->count[1][PAWN] > 0;
    t->symmetric = true;
    for (int k = 1; k <= 6; ++k) t->symmetric = t->symmetric && t->count[0][k] == t->count[1][k];
    for (int s = 0; s < 2; ++s)
        for (int k = PAWN; k < KING; ++k) t->unique = t->unique || t->count[s][k] == 1;
    // The leading pawns are the side with fewer (White's when equal), or the
    // only side with pawns.
    const int w = t->count[0][PAWN], b = t->count[1][PAWN];
    const bool white_leads = b == 0 || (w > 0 && b >= w);
    t->pawn_count[0] = white_leads ? w : b;
    t->pawn_count[1] = white_leads ? b : w;
    return true;
}

// Maps a file read-only; an empty text when it is mapped, else why not.
std::string map_file(const std::string& path, mapping* m) {
    // a FIFO among the tables would block the open until a writer came
    const char* why = nullptr;
    const int fd = io::open_regular(path.c_str(), O_RDONLY, &why);
    if (fd < 0) return why;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return io::CANNOT_OPEN;
    }
    if (st.st_size == 0) {
        close(fd);
        return "empty";
    }
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return "cannot be mapped";
    m->data = static_cast<const uint8_t*>(p);
    m->size = static_cast<size_t>(st.st_size);
    return "";
}

std::unique_ptr<table_file> open_table_file(const table& t, const std::string& path, bool distance,
                                            std::string* why) {
    auto f = std::make_unique<table_file>();
    *why = map_file(path, &f->map);
    if (why->empty()) *why = read_layout(t, f.get(), distance);
    if (!why->empty()) return nullptr;
    return f;
}

}  // namespace

load_result load(const std::string& path) {
    by_material.clear();
    tables.clear();
    largest_pieces = 0;
    usable_pieces = 0;
    load_result result;
    if (path.empty() || path == "<empty>") return result;
    idx_tables();

    size_t from = 0;
    while (from <= path.size()) {
        size_t to = path.find(':', from);
        if (to == std::string::npos) to = path.size();
        const std::string folder = path.substr(from, to - from);
        from = to + 1;
        if (folder.empty()) continue;
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            result.problems.push_back("Syzygy folder not found: " + folder);
            continue;
        }
        std::vector<std::string> names;
        for (std::filesystem::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
            const std::string name = d->path().filename().string();
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".rtbw") == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& file_name : names) {
            auto t = std::make_unique<table>();
            if (!parse_name(file_name.substr(0, file_name.size() - 5), t.get())) continue;
            int white[7] = {}, black[7] = {};
            for (int k = 1; k <= 6; ++k) {
                white[k] = t->count[0][k];
                black[k] = t->count[1][k];
            }
            const uint64_t key = material_key(white, black), key2 = material_key(black, white);
            if (by_material.count(key) != 0) continue;  // an earlier folder has it
            const std::string base = folder + "/" + t->name;
            std::string why;
            t->wdl = open_table_file(*t, base + ".rtbw", false, &why);
            if (t->wdl == nullptr) {
                result.problems.push_back("Syzygy file refused: " + base + ".rtbw (" + why + ")");
                continue;
            }
            std::error_code ec2;
            if (std::filesystem::exists(base + ".rtbz", ec2)) {
                t->dtz = open_table_file(*t, base + ".rtbz", true, &why);
                if (t->dtz == nullptr) result.problems.push_back("Syzygy file refused: " + base + ".rtbz (" + why + ")");
            }
            ++result.tables;
            if (t->dtz != nullptr) ++result.dtz_tables;
            largest_pieces = std::max(largest_pieces, t->pieces);
            by_material[key] = {t.get(), false};
            if (key2 != key) by_material[key2] = {t.get(), true};
            tables.push_back(std::move(t));
        }
    }
    result.largest = largest_pieces;
    usable_pieces = tables_aside ? 0 : largest_pieces;
    return result;
}

int usable_pieces = 0;

bool set_aside(bool aside) {
    const bool before = tables_aside;
    tables_aside = aside;
    usable_pieces = tables_aside ? 0 : largest_pieces;
    return before;
}

bool probeable(const position* pos) {
    if (largest() == 0 || has_castling(pos)) return false;
    if (pos->stack_ply + PROBE_PLIES >= STACK_SIZE) return false;
    return piece_total(pos) <= largest_pieces;
}

bool probe_wdl(const position* pos, int* result) {
    if (!probeable(pos)) return false;
    position p = *pos;
    bool zeroing = false;
    if (!search_wdl(&p, false, result, &zeroing)) return false;
    hits.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool probe_dtz(const position* pos, int* result) {
    if (!probeable(pos)) return false;
    position p = *pos;
    if (!search_dtz(&p, result, 0)) return false;
    hits.fetch_add(1, std::memory_order_relaxed);
    return true;
}

int rank_root_moves(const position* pos, move_entry* moves, int n, bool use_rule50, root_rank* ranks) {
    if (n <= 0 || !probeable(pos)) return -1;
    position p = *pos;
    for (int i = 0; i < n; ++i) {
        const bool z = is_zeroing(&p, moves[i]);
        domove(moves[i], &p);
        int dtz = 0;
        bool ok = true;
        if (z) {
            int w = 0;
            bool zz = false;
            ok = search_wdl(&p, false, &w, &zz);
            dtz = dtz_before_zeroing(-w);
        } else {
            ok = search_dtz(&p, &dtz, 0);
            dtz = -dtz;
            dtz += sign(dtz);
        }
        // a mate is one ply away
        if (ok && dtz == 2 && in_check(&p)) {
            move_entry replies[MAX_MOVES];
            if (generate_legal_moves(&p, replies) == 0) dtz = 1;
        }
        undomove(&p);
        if (!ok) return -1;
        hits.fetch_add(1, std::memory_order_relaxed);
        // Sure wins before spoiled ones, the nearest first; losses that the
        // fifty-move rule saves before sure ones, the longest first.
        const int fifty = use_rule50 ? pos->fifty : 0;
        int rank = 0;
        if (dtz > 0) {
            const bool sure = !use_rule50 || dtz + fifty <= 100;
            rank = (sure ? 2000000 : 1000000) - std::min(dtz, 999999);
        } else if (dtz < 0) {
            const bool saved = use_rule50 && -dtz + fifty > 100;
            rank = (saved ? -1000000 : -2000000) + std::min(-dtz, 999999);
        }
        ranks[i] = {dtz, rank};
    }
    int best = ranks[0].rank;
    for (int i = 1; i < n; ++i) best = std::max(best, ranks[i].rank);
    // a draw keeps every drawing move, wins and losses only the best distance
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (ranks[i].rank == best) {
            std::swap(moves[kept], moves[i]);
            std::swap(ranks[kept], ranks[i]);
            ++kept;
        }
    return kept;
}

}  // namespace tb
