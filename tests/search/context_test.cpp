// What each caller of a search keeps from the search before: the GUI's go,
// the console's reply and the console's analysis start on one context, each
// in its own way. And which engine's own tables a context carries: those of
// the engines that searched on it.
#include "search/context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/play.h"
#include "engine/engine.h"
#include "search/classic/classic_state.h"
#include "search/threads.h"
#include "search_util.h"
#include "test_util.h"

namespace {

using searchutil::ctx;
using testutil::setup;

// The side to move is mated: every caller begins its search, then finds no
// move and ends before a single node, so what it kept or reset shows.
constexpr const char* MATED = "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1";

constexpr int MARK_PROGRESS = 12345;
constexpr uint64_t MARK_QNODES = 777;
constexpr int MARK_QS_POLL = 321;

// Leaves marks in every table and counter of s that some caller keeps.
void leave_marks(search_context* s) {
    classic_state& c = classic_of(s);
    c.killer[3] = move_entry{81, 71, 0, 0, 0};
    c.mate_killer2[5] = move_entry{82, 72, 0, 0, 0};
    s->pv[0][0] = move_entry{83, 73, 0, 0, 0};
    s->progress_countdown = MARK_PROGRESS;
    s->qnodes = MARK_QNODES;
    c.qs_poll_countdown = MARK_QS_POLL;
    c.stats.null_move_calls = 9;
    c.null_cut[4] = 1;
}

struct kept {
    bool killers, null_flags, progress, qnodes, stats, best_move;
    int first_poll;
};

void expect_kept(const search_context* s, const kept& k, const char* caller) {
    SCOPED_TRACE(caller);
    const classic_state& c = classic_of(const_cast<search_context*>(s));
    EXPECT_EQ(c.killer[3].from == 81 && c.mate_killer2[5].from == 82, k.killers);
    EXPECT_EQ(c.null_cut[4] == 1, k.null_flags);
    EXPECT_EQ(s->progress_countdown == MARK_PROGRESS, k.progress);
    EXPECT_EQ(s->qnodes == MARK_QNODES, k.qnodes);
    EXPECT_EQ(c.stats.null_move_calls == 9, k.stats);
    EXPECT_EQ(s->pv[0][0].from == 83, k.best_move);
    EXPECT_EQ(s->poll_countdown, k.first_poll);
    // no caller resets the quiescence poll count
    EXPECT_EQ(c.qs_poll_countdown, MARK_QS_POLL);
    EXPECT_EQ(s->nodes, 0u);
    EXPECT_EQ(s->exit_search, 0);
}

// An engine whose console position is set up at fen, with its search
// context marked.
std::unique_ptr<engine> marked_engine(const char* fen) {
    auto e = std::make_unique<engine>();
    e->console_position = setup(fen);
    leave_marks(&e->search);
    return e;
}

TEST(SearchStart, GoStartsAfresh) {
    position p = setup(MATED);
    leave_marks(ctx);
    const searchutil::go_output out = searchutil::run_go(&p, "go depth 3");
    EXPECT_EQ(out.bestmove, "(none)");
    expect_kept(ctx, {false, false, false, false, false, false, 256}, "go");
    // its first progress line comes sooner than a console search's
    EXPECT_EQ(ctx->progress_countdown, 16384);
}

TEST(SearchStart, ConsoleReplyKeepsItsTables) {
    const std::unique_ptr<engine> e = marked_engine(MATED);
    testing::internal::CaptureStdout();
    engine_reply(*e);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("1-0 {White mates}"), std::string::npos) << text;
    expect_kept(&e->search, {true, true, true, true, true, true, 16384}, "reply");
}

TEST(SearchStart, AnalysisClearsKillersOnly) {
    const std::unique_ptr<engine> e = marked_engine(MATED);
    testing::internal::CaptureStdout();
    analyze(*e);
    testing::internal::GetCapturedStdout();
    expect_kept(&e->search, {false, false, true, true, true, true, 4096}, "analysis");
}

// A search in three threads: the main context and every helper's carry the
// tables of the engine that searched and, when that is the modern search,
// none of the Classic search's; every helper, made afresh, took the search
// (a helper without its engine's tables sits it out).
TEST(ThreadsTables, EachContextCarriesTheTablesOfTheEngineThatSearched) {
    struct {
        search_kind search;
        bool classic, modern;  // whose tables a context carries afterwards
    } const cases[] = {{search_kind::modern, false, true}, {search_kind::classic, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(search_kind_name(c.search));
        searchutil::test_settings.search = c.search;
        ctx->classic.reset();
        ctx->modern.reset();
        ASSERT_TRUE(set_search_threads(1, c.search));
        ASSERT_TRUE(set_search_threads(3, c.search));
        searchutil::test_settings.threads = 3;
        position p = setup(START_FEN);
        const searchutil::go_output out = searchutil::run_go(&p, "go depth 5");
        EXPECT_FALSE(out.bestmove.empty());
        EXPECT_EQ(ctx->classic != nullptr, c.classic);
        EXPECT_EQ(ctx->modern != nullptr, c.modern);
        int helpers = 0;
        for_each_helper_context([&](search_context* h) {
            ++helpers;
            EXPECT_EQ(h->classic != nullptr, c.classic);
            EXPECT_EQ(h->modern != nullptr, c.modern);
            EXPECT_NE(h->stop_signal, nullptr);
        });
        EXPECT_EQ(helpers, 2);
    }
    searchutil::test_settings.search = search_kind::classic;
    searchutil::test_settings.threads = 1;
    ASSERT_TRUE(set_search_threads(1, search_kind::classic));
}

}  // namespace
