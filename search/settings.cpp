#include "search/settings.h"

#include "io/words.h"

const char* search_kind_name(search_kind k) { return k == search_kind::modern ? "Modern" : "Classic"; }

bool read_search_kind(const std::string& text, search_kind* out) {
    if (io::same_text(text, "Classic")) *out = search_kind::classic;
    else if (io::same_text(text, "Modern")) *out = search_kind::modern;
    else return false;
    return true;
}
