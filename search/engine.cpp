/*
 * Picks the engine for a search and passes new searches, forgetting and new games on to both
 * engines. It also lends a context a table of its own when none is in use: choose_table swaps it
 * in and returns the former pointer, which the driver gives to restore_table once the helpers have
 * stopped.
 */
#include "search/engine.h"

#include <new>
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

table_stand_in* stand_in_of(search_context* s) {
    if (s->stand_in == nullptr) {
        try {
            s->stand_in = std::make_shared<table_stand_in>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return s->stand_in.get();
}

hash_table* choose_table(search_context* s, go_reporter* out, bool threaded) {
    hash_table* const had = s->table;
    const bool wants = engine_of(*s).wants_a_table();
    if ((!wants && !threaded) || table_in_use(s) != nullptr) return had;
    table_stand_in* const own = stand_in_of(s);
    // The table is sized only while it has no clusters, so later searches reuse it as it stands.
    // On failure s->table stays unchanged.
    if (own == nullptr || (own->table.clusters == nullptr && !tt_resize(&own->table, MODERN_DEFAULT_HASH_MB)))
        return had;
    s->table = &own->table;
    if (out != nullptr) {
        const std::string remark = std::string("Hash is 0: the ") + (wants ? "Modern search uses" : "threads share") +
                                   " a table of " + std::to_string(MODERN_DEFAULT_HASH_MB) + " MB";
        // Sent only when the text differs from the last one, so repeated searches stay quiet until
        // the wording changes or the remark is cleared.
        if (remark != own->remark) out->remark(remark);
        own->remark = remark;
    }
    return had;
}

void remark_stand_in_table_again(search_context* s) {
    if (s->stand_in != nullptr) s->stand_in->remark.clear();
}

void engines_begin_search(search_context* s, const search_setup& setup) {
    for (const search_engine* const* e = all_engines(); *e != nullptr; ++e) (*e)->begin_search(s, setup);
}

void forget_learning(search_context* s) {
    for (const search_engine* const* e = all_engines(); *e != nullptr; ++e) (*e)->forget(s);
}

void search_new_game(search_context* s) {
    if (s != nullptr && s->stand_in != nullptr) tt_clear(&s->stand_in->table);
    for (const search_engine* const* e = all_engines(); *e != nullptr; ++e) {
        // A null s skips only the caller's own context; the helpers are still reset.
        if (s != nullptr) (*e)->new_game(s);
        for_each_helper_context([e](search_context* h) { (*e)->new_game(h); });
    }
}
