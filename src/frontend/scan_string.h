// scan_string_st: the text of one token as the grammar sees it, and
// scan_string_list_st: the text of a grammar phrase, a list of such pieces.
//
// Pieces point into the tokenized text and never own bytes. The text of a
// list is its pieces' texts concatenated (Scanner::join_text).
#pragma once

#include <cstdint>
#include <vector>

namespace tarvokit {

class Charset;

struct scan_string_st {
    char const* begin;
    char const* end;
    Charset const* charset;
    int64_t byte_length;
};

// The pieces of a phrase in source order. Grammar values hold it through an
// owned pointer; a null pointer is a phrase without text.
struct scan_string_list_st {
    std::vector<scan_string_st> pieces;
};

// The six list operations of the grammar actions. Each returns the list it
// built or changed; a null list argument stands for an empty list.
scan_string_list_st* make_text(scan_string_st const& piece);
scan_string_list_st* make_text(scan_string_st const& first, scan_string_st const& second);
scan_string_list_st* make_text(scan_string_st const* begin, scan_string_st const* end);
scan_string_list_st* append_text(scan_string_list_st* list, scan_string_st const& piece);
scan_string_list_st* prepend_text(scan_string_list_st* list, scan_string_st const& piece);
// Moves the pieces of `other` to the end of `list` and frees `other`.
scan_string_list_st* append_text(scan_string_list_st* list, scan_string_list_st* other);
void free_text(scan_string_list_st* list) noexcept;

}  // namespace tarvokit
