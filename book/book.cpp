/*
 * Opens a book file, finds the entries for a position's key and picks one of their moves by
 * weighted chance. engine_book_update has to open the file before engine_book_move can answer; the
 * latter applies the settings and hands a random number to book_choice. That function gets the raw
 * entries from book_entries and matches them against the legal moves. A null move means that the
 * book has no answer.
 */
#include "book/book.h"

#include <random>

#include "book/polyglot.h"
#include "io/files.h"


namespace {

constexpr int ENTRY_BYTES = 16;

// The first byte ends up highest whatever the host's byte order: bytes 1 and 2 give 1 * 256 + 2 =
// 258.
uint64_t big_endian(const unsigned char* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Seeks before it reads, so entries can be fetched in any order; this moves the stream's position,
// so two reads of one book must not overlap.
bool read_entry(FILE* f, long index, book_entry* e) {
    unsigned char raw[ENTRY_BYTES];
    if (std::fseek(f, index * ENTRY_BYTES, SEEK_SET) != 0) return false;
    if (std::fread(raw, 1, ENTRY_BYTES, f) != ENTRY_BYTES) return false;
    e->key = big_endian(raw, 8);
    e->move = static_cast<uint16_t>(big_endian(raw + 8, 2));
    e->weight = static_cast<uint16_t>(big_endian(raw + 10, 2));
    e->learn = static_cast<uint32_t>(big_endian(raw + 12, 4));
    return true;
}

}  // namespace

void book_close(polyglot_book* b) {
    if (b->file != nullptr) std::fclose(b->file);
    b->file = nullptr;
    b->entries = 0;
    b->path.clear();
}

bool book_open(polyglot_book* b, const std::string& path, std::string* why) {
    // Closing first means that a refusal further down leaves no older book in use.
    book_close(b);
    // a FIFO would block the open, a device the reading: only a regular
    // file is a book
    const char* refused = nullptr;
    FILE* f = io::open_regular_stream(path.c_str(), "r", &refused);
    if (f == nullptr) {
        *why = std::string(refused == io::NOT_REGULAR ? "is " : "") + refused;
        return false;
    }
    // Until the checks are over, the stream belongs to this function and not to b, so each refusal
    // from here on must close it.
    auto refuse = [&](const std::string& reason) {
        std::fclose(f);
        *why = reason;
        return false;
    };
    if (std::fseek(f, 0, SEEK_END) != 0) return refuse("cannot be read");
    const long size = std::ftell(f);
    if (size < 0) return refuse("cannot be read");
    if (size == 0) return refuse("holds no entries");
    if (size % ENTRY_BYTES != 0)
        return refuse("is cut short: " + std::to_string(size) + " bytes are no whole number of 16-byte entries");
    // one pass over the file: every key at least the one before
    if (std::fseek(f, 0, SEEK_SET) != 0) return refuse("cannot be read");
    const long n = size / ENTRY_BYTES;
    uint64_t last = 0;
    unsigned char raw[ENTRY_BYTES];
    for (long i = 0; i < n; ++i) {
        if (std::fread(raw, 1, ENTRY_BYTES, f) != ENTRY_BYTES) return refuse("cannot be read");
        const uint64_t key = big_endian(raw, 8);
        // Equal neighbours pass, since one position may have several moves. The number in the
        // message counts from 1.
        if (i > 0 && key < last) return refuse("is not sorted by key (entry " + std::to_string(i + 1) + ")");
        last = key;
    }
    b->file = f;
    b->entries = n;
    b->path = path;
    return true;
}

// With keys 5, 7, 7, 9 and key 7, the search narrows [0, 4) to [0, 2), [0, 1) and then [1, 1), so
// reading starts at index 1 and returns two entries. A key above the last one leaves lo at the end
// and gives 0. A failed read gives 0 during the search, but afterwards only ends the list early.
int book_entries(const polyglot_book* b, uint64_t key, book_entry* out, int max) {
    if (b->file == nullptr) return 0;
    // the first entry whose key is not below key
    long lo = 0, hi = b->entries;
    book_entry e;
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        if (!read_entry(b->file, mid, &e)) return 0;
        if (e.key < key) lo = mid + 1;
        else hi = mid;
    }
    int n = 0;
    for (long i = lo; i < b->entries && n < max; ++i) {
        if (!read_entry(b->file, i, &e) || e.key != key) break;
        out[n++] = e;
    }
    return n;
}

const move_entry* book_choice(const polyglot_book* b, position* pos, uint64_t r, move_entry* legal,
                              const move_entry* allowed, int allowed_count) {
    book_entry entries[MAX_MOVES];
    const int n = book_entries(b, polyglot_key(pos), entries, MAX_MOVES);
    // the candidates: the entries with a weight that name a legal move the
    // caller allows; a move the book lists twice is a candidate twice, with
    // each entry's weight
    move_entry scratch[MAX_MOVES];
    int cand_index[MAX_MOVES];
    uint32_t cand_weight[MAX_MOVES];
    int count = 0;
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        if (entries[i].weight == 0) continue;
        // Each call generates the legal moves into scratch again, so what is kept of a match is
        // its index and not the pointer.
        const move_entry* m = polyglot_move(pos, entries[i].move, scratch);
        if (m == nullptr) continue;
        bool is_allowed = allowed_count == 0;
        for (int k = 0; k < allowed_count && !is_allowed; ++k) is_allowed = same_move_of(allowed[k], *m);
        if (!is_allowed) continue;
        cand_index[count] = static_cast<int>(m - scratch);
        cand_weight[count] = entries[i].weight;
        total += entries[i].weight;
        ++count;
    }
    // This must come before the modulo: without candidates total is 0. With one, total is
    // positive, as zero weights were skipped.
    if (count == 0) return nullptr;
    // With weights 3 and 1 the total is 4. r = 7 gives x = 3, which is not below 3, so x drops to
    // 0 and the second candidate is picked; x from 0 to 2 picks the first.
    uint64_t x = r % total;
    int pick = count - 1;
    for (int i = 0; i < count; ++i) {
        if (x < cand_weight[i]) {
            pick = i;
            break;
        }
        x -= cand_weight[i];
    }
    // the list the caller gets is generated the same way, so the index holds
    generate_legal_moves(pos, legal);
    return &legal[cand_index[pick]];
}

std::string engine_book_update(engine_book* b) {
    const book_settings& s = b->settings;
    if (!s.on || s.file.empty()) {
        book_close(&b->file);
        return "";
    }
    std::string why;
    // An opened book also returns an empty text, so the caller can't tell it from a book that is
    // off by the result alone.
    if (book_open(&b->file, s.file, &why)) return "";
    return "book " + s.file + " refused: it " + why + "; the engine searches instead";
}

const move_entry* engine_book_move(engine_book* b, position* pos, move_entry* legal, const move_entry* allowed,
                                   int allowed_count) {
    const book_settings& s = b->settings;
    if (!s.on || b->file.file == nullptr || pos->chess960) return nullptr;
    // Two half-moves make one move: half-move numbers 1 and 2 give 1, and 3 gives 2. With depth 1
    // the book therefore answers at 1 and 2 and is silent from 3 on.
    const int move_number = (pos->halfmove_nr + 1) / 2;
    if (s.depth > 0 && move_number > s.depth) return nullptr;
    // The random number is drawn only after the tests above pass, so a call they turn away leaves
    // the generator's state and legal untouched.
    return book_choice(&b->file, pos, b->random(), legal, allowed, allowed_count);
}
