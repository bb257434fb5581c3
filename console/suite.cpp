#include "console/suite.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/perft.h"
#include "io/clock.h"
#include "io/files.h"
#include "io/lines.h"
#include "position/tables.h"
#include "search/state.h"

namespace {

constexpr const char* SUITE_FILE = "perftsuite.epd";
constexpr const char* REPORT_FILE = "log_epd.txt";
// Characters kept of each suite line; the rest of a longer line is dropped.
constexpr int LINE_CHARS = 249;
// Expected counts are kept for the depths 1 to 100, though only 1 to 9 can
// be given in a suite line.
constexpr int MAX_DEPTHS = 100;
// The expected count of a depth the line does not list.
constexpr uint64_t NOT_GIVEN = static_cast<uint64_t>(-100);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the entries ";Dd count" of a suite line into expected. Returns the
// depth of the last entry, or 0 when the line has none. Entries whose depth
// is not a digit from 1 to 9 are skipped.
int read_expected(const char* line, uint64_t* expected) {
    int last = 0;
    const char* s = line;
    while (*s != '\0') {
        if (s[0] != ';' || s[1] != 'D') {
            ++s;
            continue;
        }
        s += 2;
        if (*s < '1' || *s > '9') continue;
        const int depth = *s - '0';
        ++s;
        // the count begins after one separator character
        if (*s != '\0') ++s;
        uint64_t count = 0;
        for (; is_digit(*s); ++s) {
            const uint64_t digit = static_cast<uint64_t>(*s - '0');
            count = count > (UINT64_MAX - digit) / 10 ? UINT64_MAX : count * 10 + digit;
        }
        expected[depth] = count;
        last = depth;
    }
    return last;
}

// Prints a text on standard output and writes it into the report.
void both(FILE* report, const char* text) {
    std::fputs(text, stdout);
    std::fputs(text, report);
}

// Prints the verdict of one depth check and counts it.
void verdict(FILE* report, bool ok, int* matched, int* failed) {
    both(report, ok ? ", OK" : ", FALSE");
    ++*(ok ? matched : failed);
}

// Runs the checks of one position for the depths 1 to last.
void check_position(position* pos, FILE* report, int last, const uint64_t* expected, int* matched, int* failed) {
    char text[160];

    // depth 1 is the number of legal moves
    perft_counts one;
    uint64_t start = now_ms();
    const int r = perft(pos, 1, &one);
    double seconds = seconds_since(start);
    std::snprintf(text, sizeof text, "\nPerft (1): %d nodes, Time: %2.3f s, [%llu]", r, seconds,
                  static_cast<unsigned long long>(expected[1]));
    both(report, text);
    verdict(report, static_cast<uint64_t>(r) == expected[1], matched, failed);

    // deeper counts are the difference of two runs one ply apart
    for (int d = 2; d <= last; ++d) {
        perft_counts c;
        start = now_ms();
        bench(pos, d - 1, &c);
        seconds = seconds_since(start);
        const uint64_t count = c.upper - c.lower;
        std::snprintf(text, sizeof text, "\nPerft (%d): %llu nodes, Time %2.3f s, [%llu]", d,
                      static_cast<unsigned long long>(count), seconds, static_cast<unsigned long long>(expected[d]));
        both(report, text);
        verdict(report, count == expected[d], matched, failed);
    }
}

// Sets up one suite line and runs its checks. A line the FEN reader refuses
// leaves pos as it was and runs none.
void run_line(position* pos, FILE* report, const char* line, int* matched, int* failed) {
    uint64_t expected[MAX_DEPTHS + 1];
    for (uint64_t& e : expected) e = NOT_GIVEN;

    // an empty line (the last line of a file, say) holds no position
    if (line[std::strspn(line, " \t\r\n")] == '\0') return;

    // a refused FEN must not leave the console with a half-built position
    position trial = *pos;
    init(&trial, pos->record);
    const int r = fenread(&trial, line);
    if (r != FEN_OK) {
        const int len = static_cast<int>(std::strcspn(line, "\r\n"));
        std::printf("\n\nFEN refused (%s): %.*s", fen_error_text(r), len, line);
        std::fprintf(report, "\n\nFEN refused (%s): %.*s", fen_error_text(r), len, line);
        return;
    }
    *pos = trial;

    char fen[96];
    fenwrite(pos, fen);
    std::printf("\n\nfen: %s", fen);
    std::fprintf(report, "\n\nfen: %s", line);
    std::printf("%d", pos->fifty);

    const int last = read_expected(line, expected);
    if (last > 1) check_position(pos, report, last, expected, matched, failed);
}

}  // namespace

void testmovegen(position* pos) {
    // neither file may be a FIFO or a device, whose open or reading could
    // wait for ever: such a file is named and the command ends
    const char* why = nullptr;
    FILE* report = io::open_regular_stream(REPORT_FILE, "w", &why);
    if (report == nullptr) {
        if (why == io::NOT_REGULAR) std::printf("\nerror writing to file %s (%s)", REPORT_FILE, why);
        else std::printf("\nerror writing to file");
        return;
    }
    FILE* suite = io::open_regular_stream(SUITE_FILE, "r", &why);
    if (suite == nullptr) {
        if (why == io::NOT_REGULAR) std::printf("\nerror opening file %s (%s)\n", SUITE_FILE, why);
        else std::printf("\nerror opening file\n");
        if (std::fclose(report) != 0) std::printf("\nerror while closing the file\n");
        return;
    }

    int tested = 0, matched = 0, failed = 0;
    char line[LINE_CHARS + 2];
    while (read_text_line(suite, line, LINE_CHARS)) {
        run_line(pos, report, line, &matched, &failed);
        ++tested;
    }

    std::printf("\nlog written to %s\n", REPORT_FILE);
    std::printf("\nsummary:\n");
    std::printf("tested %d different position(s) and made %d perft call(s)\n", tested, matched);
    std::printf("%d position(s) failed\n", failed);
    std::fprintf(report, "\n\ntested %d different position(s) and made %d perft call(s)\n", tested, matched);
    std::fprintf(report, "%d position(s) failed", failed);

    if (std::fclose(suite) != 0) std::printf("\nerror while closing the file\n");
    if (std::fclose(report) != 0) std::printf("\nerror while closing the file\n");
}
