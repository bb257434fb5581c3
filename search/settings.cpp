/*
 * Converts the two search options to their names and back; an unknown name returns false and
 * leaves *out untouched, so the caller's old value survives.
 */
#include "search/settings.h"

#include "io/words.h"

const char* search_kind_name(search_kind k) { return k == search_kind::modern ? "Modern" : "Classic"; }

bool read_search_kind(const std::string& text, search_kind* out) {
    if (io::same_text(text, "Classic")) *out = search_kind::classic;
    else if (io::same_text(text, "Modern")) *out = search_kind::modern;
    else return false;
    return true;
}

// These spellings must match those read_modern_evaluation accepts, or a printed value could not be
// read back.
const char* modern_evaluation_name(modern_evaluation e) {
    return e == modern_evaluation::network ? "Network" : "Hand-made";
}

bool read_modern_evaluation(const std::string& text, modern_evaluation* out) {
    if (io::same_text(text, "Network")) *out = modern_evaluation::network;
    else if (io::same_text(text, "Hand-made")) *out = modern_evaluation::hand_made;
    else return false;
    return true;
}
