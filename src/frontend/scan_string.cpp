// The list operations on phrase texts used by the grammar actions.
#include "frontend/scan_string.h"

#include "tarvokit/trace.h"

namespace tarvokit {

scan_string_list_st* make_text(scan_string_st const& piece) {
    return new scan_string_list_st{{piece}};
}

scan_string_list_st* make_text(scan_string_st const& first, scan_string_st const& second) {
    return new scan_string_list_st{{first, second}};
}

scan_string_list_st* make_text(scan_string_st const* begin, scan_string_st const* end) {
    return new scan_string_list_st{std::vector<scan_string_st>(begin, end)};
}

scan_string_list_st* append_text(scan_string_list_st* list, scan_string_st const& piece) {
    if (!list) return make_text(piece);
    list->pieces.push_back(piece);
    return list;
}

scan_string_list_st* prepend_text(scan_string_list_st* list, scan_string_st const& piece) {
    if (!list) return make_text(piece);
    list->pieces.insert(list->pieces.begin(), piece);
    return list;
}

scan_string_list_st* append_text(scan_string_list_st* list, scan_string_list_st* other) {
    if (!list) return other;
    if (!other) return list;
    list->pieces.insert(list->pieces.end(), other->pieces.begin(), other->pieces.end());
    delete other;
    return list;
}

void free_text(scan_string_list_st* list) noexcept { delete list; }

}  // namespace tarvokit
