// The settings table: the rules its readers rely on, and what a Vorn.cfg
// line and a console setting word do to an engine object of the test's own.
#include "engine/settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine/engine.h"
#include "io/words.h"

namespace {

bool taken_by(const setting& o, unsigned front_end) { return (o.front_ends & front_end) != 0; }

// Vorn.cfg's reader tests every key against every line: a key that began
// another would let one line set two settings. Setoption stops at the first
// option it names and the console at the first word, so a name taken twice
// would hide the later row. Every row has the means of each front end that
// takes it, and a spin option's default lies within the range it announces.
TEST(SettingsTable, RowsAreSoundForTheirFrontEnds) {
    std::set<std::string> uci_names, words;
    for (const setting& o : settings_table()) {
        SCOPED_TRACE(o.name);
        if (taken_by(o, TAKEN_BY_UCI)) {
            std::string lower;
            for (const char* c = o.name; *c != '\0'; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            EXPECT_TRUE(uci_names.insert(lower).second) << "a second option of the name";
            if (o.type == option_type::spin) {
                EXPECT_LE(o.min, o.default_value);
                EXPECT_LE(o.default_value, o.max);
            }
            if (o.type == option_type::combo) {
                EXPECT_NE(o.vars[0], nullptr);
                EXPECT_TRUE(std::strcmp(o.default_text, o.vars[0]) == 0 ||
                            (o.vars[1] != nullptr && std::strcmp(o.default_text, o.vars[1]) == 0));
            }
        }
        if (taken_by(o, TAKEN_BY_CONFIG)) {
            ASSERT_NE(o.config_key, nullptr);
            for (const setting& other : settings_table()) {
                if (&other == &o || !taken_by(other, TAKEN_BY_CONFIG)) continue;
                EXPECT_NE(std::strncmp(other.config_key, o.config_key, std::strlen(o.config_key)), 0)
                    << other.config_key << " begins with " << o.config_key;
            }
        }
        if (taken_by(o, TAKEN_BY_CONSOLE)) {
            ASSERT_NE(o.console_word, nullptr);
            EXPECT_NE(o.run_word, nullptr);
            EXPECT_TRUE(words.insert(o.console_word).second) << "a second row of the word";
        }
    }
}

// Vorn.cfg's book and table keys land in the engine given, as the log's
// header and the start-up read them; a line for another key, or one whose
// key is not at its start, leaves them.
TEST(SettingsTable, ConfigLinesSetTheEnginesValues) {
    const struct {
        const char* line;
        int own_book, book_depth, hash_size;
        const char* book_file;
    } cases[] = {
        {"Hashsize=64\n", 0, 0, 64, ""},
        {"Hash = 12abc\r\n", 0, 0, 12, ""},
        {"Hash\n", 0, 0, 0, ""},
        {"OwnBook\n", 1, 0, 0, ""},
        {"OwnBook = OFF\n", 0, 0, 0, ""},
        {"OwnBook=yes\n", 1, 0, 0, ""},
        {"BookDepth=12\n", 0, 12, 0, ""},
        {"BookDepth=-3\n", 0, 0, 0, ""},
        {"BookFile = my book.bin \r\n", 0, 0, 0, "my book.bin"},
        {"# Hash=64\n", 0, 0, 0, ""},
        {"hash=64\n", 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto e = std::make_unique<engine>();
        apply_config_line(*e, c.line);
        EXPECT_EQ(e->config.own_book, c.own_book);
        EXPECT_EQ(e->config.book_depth, c.book_depth);
        EXPECT_EQ(e->config.hash_size, c.hash_size);
        EXPECT_EQ(e->book.settings.file, c.book_file);
    }
}

// "st" and "sd" set the engine's reply limits within their ranges, each
// putting the other limit out of the way; a refused value leaves both.
TEST(SettingsTable, ConsoleWordsSetTheReplyLimits) {
    const struct {
        const char* line;
        int64_t time_ms;
        int depth;
    } cases[] = {
        {"st 5", 5000, 64},        {"st 300", 300000, 64},      {"st 0", 15000, 64},
        {"st 301", 15000, 64},     {"st", 15000, 64},           {"sd 2", 99999999999999, 2},
        {"sd 63", 99999999999999, 63}, {"sd 1", 15000, 64},     {"sd 64", 15000, 64},
        {"sd 3abc", 15000, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto e = std::make_unique<engine>();
        const std::string word = io::words_of(c.line)[0];
        testing::internal::CaptureStdout();
        EXPECT_TRUE(apply_console_word(*e, word.c_str(), c.line));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(e->reply.time_ms, c.time_ms);
        EXPECT_EQ(e->reply.depth, c.depth);
    }
    const auto e = std::make_unique<engine>();
    EXPECT_FALSE(apply_console_word(*e, "Hash", "Hash 4"));
    EXPECT_FALSE(apply_console_word(*e, "ST", "ST 4"));
}

}  // namespace
