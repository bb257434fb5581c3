#include "search/threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "board/makemove.h"
#include "eval/modern_eval.h"
#include "search/deepen.h"
#include "search/engine.h"

namespace {

// What a search hands its helpers.
struct search_job {
    const position* root = nullptr;  // the pool's copy of the root
    hash_table* table = nullptr;
    const engine_settings* settings = nullptr;
    int root_filter_count = 0;
    const move_entry* root_filter = nullptr;
    int root_table = ROOT_NOT_IN_TABLES;
    int last_depth = 0;
};

// One helper: its thread, and everything it searches with, made once and
// kept from search to search.
struct helper {
    int number = 0;  // 1, 2, ...: the main thread is 0
    search_context context;
    position pos{};
    undo_record record[STACK_SIZE] = {};
    meval::eval_context eval;
    std::atomic<uint64_t> nodes{0};     // published at every poll
    std::atomic<int> completed{0};      // deepest completed iteration of this search
    std::thread thread;
};

struct helper_pool {
    std::vector<std::unique_ptr<helper>> helpers;
    std::mutex lock;
    std::condition_variable wake;   // a search begins, or the pool ends
    std::condition_variable done;   // a helper finished its search
    uint64_t search_number = 0;     // counts the searches started, under lock
    int busy = 0;                   // helpers still searching, under lock
    bool closing = false;           // under lock
    search_job job;                 // written under lock before a search starts
    // the root as the search began, which the helpers copy: the main
    // thread's own position changes as soon as it searches
    position root{};
    undo_record root_record[STACK_SIZE] = {};
    std::atomic<bool> stop{false};  // the main thread's signal to stop
    bool running = false;           // the main thread's own record

    ~helper_pool() { resize(0, classic_engine()); }
    void resize(int count, const search_engine& engine);
    bool ready_for(const search_engine& engine);
    void run(helper* h, uint64_t seen);
};

helper_pool& pool() {
    static helper_pool p;
    return p;
}

// A helper's duties beside its depths: it looks at the main thread's signal
// before each depth and records the depths it completes.
struct helper_duties final : deepening_duties {
    helper* h;
    const std::atomic<bool>* stop;
    helper_duties(helper* owner, const std::atomic<bool>* signal) : h(owner), stop(signal) {}
    bool may_start_depth(const search_context&) override { return !stop->load(std::memory_order_relaxed); }
    bool depth_completed(search_context*, position*, int depth, int) override {
        h->completed.store(depth, std::memory_order_relaxed);
        return false;
    }
};

// A helper's search of the job: iterations from its first depth on, until
// the last depth is done or the main thread says stop.
void search_as_helper(helper* h, const search_job& job, const std::atomic<bool>* stop) {
    search_context* s = &h->context;
    // A helper never allocates while it searches: one whose engine's tables
    // could not be made sits this search out (ready_for lets it go before).
    const search_engine& engine = engine_for(job.settings->search);
    if (!engine.has_tables(*s)) return;
    position* pos = &h->pos;
    std::memcpy(pos, job.root, sizeof *pos);
    std::memcpy(h->record, job.root->record, static_cast<size_t>(job.root->stack_ply + 1) * sizeof(undo_record));
    pos->record = h->record;
    search_setup setup;  // killers and counts afresh, the first poll soon
    setup.first_progress = 262144;
    reset_search_state(s, setup);
    s->table = job.table;
    s->settings = job.settings;
    s->eval = &h->eval;
    s->stop_signal = stop;
    s->published_nodes = &h->nodes;
    s->reporter = nullptr;
    s->pondering = 0;
    s->root_filter_count = job.root_filter_count;
    for (int i = 0; i < job.root_filter_count; ++i) s->root_filter[i] = job.root_filter[i];
    s->root_table = job.root_table;
    // odd helpers one depth ahead of the iteration count
    deepening d;
    d.first_depth = 1 + h->number % 2;
    d.last_depth = job.last_depth;
    helper_duties duties(h, stop);
    deepen(s, pos, d, duties);
    h->nodes.store(s->nodes, std::memory_order_relaxed);
}

// A helper's thread: it waits for the searches after the `seen`th. The
// number is taken when the thread is made, between searches, so that a
// helper made after some searches waits for the next one, not the last,
// and one that starts late still takes the search begun meanwhile.
void helper_pool::run(helper* h, uint64_t seen) {
    for (;;) {
        search_job j;
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [&] { return closing || search_number != seen; });
            if (closing) return;
            seen = search_number;
            j = job;
        }
        search_as_helper(h, j, &stop);
        {
            std::lock_guard<std::mutex> guard(lock);
            --busy;
        }
        done.notify_all();
    }
}

// Makes `count` helpers, each with the tables of `engine`, so that no helper
// allocates once a search runs. When memory or a
// thread runs out, the helpers made so far stay and the exception goes on.
void helper_pool::resize(int count, const search_engine& engine) {
    if (count == static_cast<int>(helpers.size())) {
        ready_for(engine);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        closing = true;
    }
    // a helper still searching (the program ending in the middle of a
    // search) unwinds first
    stop.store(true, std::memory_order_relaxed);
    wake.notify_all();
    for (auto& h : helpers) h->thread.join();
    helpers.clear();
    closing = false;
    // room first, so that no helper with a running thread is dropped
    helpers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto h = std::make_unique<helper>();
        h->number = i + 1;
        engine.make_tables(&h->context);
        h->thread = std::thread([this, p = h.get(), n = search_number] { run(p, n); });
        helpers.push_back(std::move(h));
    }
}

// Gives every helper the tables of `engine`; the helpers from the first that
// cannot have them on are let go. False when any was.
bool helper_pool::ready_for(const search_engine& engine) {
    size_t ready = 0;
    try {
        for (; ready < helpers.size(); ++ready)
            if (!engine.has_tables(helpers[ready]->context)) engine.make_tables(&helpers[ready]->context);
    } catch (const std::exception&) {
    }
    if (ready == helpers.size()) return true;
    // the idle helpers beyond the ready ones end; the others wait on
    {
        std::lock_guard<std::mutex> guard(lock);
        closing = true;
    }
    wake.notify_all();
    for (size_t i = ready; i < helpers.size(); ++i) helpers[i]->thread.join();
    // the ready helpers woke too: they saw closing and ended, so all restart
    for (size_t i = 0; i < ready; ++i) helpers[i]->thread.join();
    closing = false;
    size_t started = 0;
    try {
        for (; started < ready; ++started) {
            helper* p = helpers[started].get();
            p->thread = std::thread([this, p, n = search_number] { run(p, n); });
        }
    } catch (const std::exception&) {
    }
    helpers.resize(started);
    return false;
}

}  // namespace

bool set_search_threads(int threads, search_kind search) {
    threads = std::clamp(threads, 1, MAX_THREADS);
    helper_pool& p = pool();
    try {
        p.resize(threads - 1, engine_for(search));
    } catch (const std::exception&) {
        // no memory or no thread: the helpers made so far, each with all it
        // needs, stay
        return false;
    }
    return true;
}

bool ready_search_threads(search_kind search) { return pool().ready_for(engine_for(search)); }

void for_each_helper_context(const std::function<void(search_context*)>& act) {
    for (auto& h : pool().helpers) act(&h->context);
}

int search_threads() { return static_cast<int>(pool().helpers.size()) + 1; }

void start_helpers(const search_context* main, const position* pos, int last_depth) {
    helper_pool& p = pool();
    if (p.helpers.empty()) return;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        std::memcpy(&p.root, pos, sizeof p.root);
        std::memcpy(p.root_record, pos->record, static_cast<size_t>(pos->stack_ply + 1) * sizeof(undo_record));
        p.root.record = p.root_record;
        p.job.root = &p.root;
        p.job.table = main->table;
        p.job.settings = main->settings;
        p.job.root_filter_count = main->root_filter_count;
        p.job.root_filter = main->root_filter;
        p.job.root_table = main->root_table;
        p.job.last_depth = last_depth;
        p.stop.store(false, std::memory_order_relaxed);
        for (auto& h : p.helpers) {
            h->nodes.store(0, std::memory_order_relaxed);
            h->completed.store(0, std::memory_order_relaxed);
        }
        p.busy = static_cast<int>(p.helpers.size());
        ++p.search_number;
    }
    p.running = true;
    p.wake.notify_all();
}

void stop_helpers() {
    helper_pool& p = pool();
    if (!p.running) return;
    p.stop.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> guard(p.lock);
    p.done.wait(guard, [&] { return p.busy == 0; });
    p.running = false;
}

bool helpers_running() { return pool().running; }

uint64_t all_nodes(const search_context& s) {
    uint64_t n = s.nodes;
    const helper_pool& p = pool();
    if (s.stop_signal == nullptr && p.running)
        for (const auto& h : p.helpers) n += h->nodes.load(std::memory_order_relaxed);
    return n;
}

int helpers_completed_depth() {
    int d = 0;
    for (const auto& h : pool().helpers) d = std::max(d, h->completed.load(std::memory_order_relaxed));
    return d;
}
