#include "search/engine.h"

#include <string>

#include "search/driver.h"
#include "search/threads.h"

const search_engine& engine_for(search_kind k) {
    return k == search_kind::modern ? modern_engine() : classic_engine();
}

namespace {

// Every engine, for what concerns all of them (a new game).
const search_engine* const* all_engines() {
    static const search_engine* const list[] = {&classic_engine(), &modern_engine(), nullptr};
    return list;
}

}  // namespace

hash_table& stand_in_table() {
    static hash_table t;
    return t;
}

namespace {

// The remark last made about the stand-in table: a GUI hears it once, not at
// every search, and again after Hash or Search is set.
std::string stand_in_remark;

}  // namespace

hash_table* choose_table(search_context* s, go_reporter* out, bool threaded) {
    hash_table* const had = s->table;
    const bool wants = engine_of(*s).wants_a_table();
    if ((!wants && !threaded) || table_in_use(s) != nullptr) return had;
    hash_table& own = stand_in_table();
    if (own.clusters == nullptr && !tt_resize(&own, MODERN_DEFAULT_HASH_MB)) return had;
    s->table = &own;
    if (out != nullptr) {
        const std::string remark = std::string("Hash is 0: the ") + (wants ? "Modern search uses" : "threads share") +
                                   " a table of " + std::to_string(MODERN_DEFAULT_HASH_MB) + " MB";
        if (remark != stand_in_remark) out->remark(remark);
        stand_in_remark = remark;
    }
    return had;
}

void remark_stand_in_table_again() { stand_in_remark.clear(); }

void engines_begin_search(search_context* s, const search_setup& setup) {
    for (const search_engine* const* e = all_engines(); *e != nullptr; ++e) (*e)->begin_search(s, setup);
}

void forget_learning(search_context* s) {
    for (const search_engine* const* e = all_engines(); *e != nullptr; ++e) (*e)->forget(s);
}

void search_new_game(search_context* s) {
    hash_table& own = stand_in_table();
    if (own.clusters != nullptr) tt_clear(&own);
    for (const search_engine* const* e = all_engines(); *e != nullptr; ++e) {
        if (s != nullptr) (*e)->new_game(s);
        for_each_helper_context([e](search_context* h) { (*e)->new_game(h); });
    }
}
