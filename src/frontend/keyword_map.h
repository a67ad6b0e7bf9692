// KeywordMap: case-insensitive lookup of a static table of names, each
// accepted in full or from a minimum abbreviation on.
//
// The map's keys are views into the table's names (UTF-32), so nothing is
// copied; lookups hash and compare the text in place, in whatever character
// set it is written. Besides the keyword table of the Scanner, the built-in
// functions build it over tables of their own. A row type needs
// `char32_t const* name` as its first field and `size_t minimum_abbreviation`
// (0: only the full name); the table ends with a row whose name is null.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "frontend/scanner.h"
#include "tarvokit/charset.h"
#include "text/name_map.h"

namespace tarvokit {

// A view of the first `chars` characters of a UTF-32 name.
inline text_view_st utf32_view(char32_t const* name, size_t chars) {
    return {reinterpret_cast<char const*>(name), chars * sizeof(char32_t), Charset::utf32le};
}

template <class Row>
class KeywordMap {
public:
    // Inserts each full name (a name already present keeps its first row),
    // then every allowed abbreviation; an abbreviation that is already a key
    // throws duplicate_keyword_exception.
    explicit KeywordMap(Row const* table) {
        // Sized once for every key: the keyword table's two thousand keys
        // are built at every start.
        size_t keys = 0;
        for (Row const* row = table; row->name; ++row) {
            size_t length = std::char_traits<char32_t>::length(row->name);
            size_t shortest = row->minimum_abbreviation == 0 ? length : row->minimum_abbreviation;
            keys += 1 + (shortest < length ? length - shortest : 0);
        }
        map_.reserve(keys);
        for (Row const* row = table; row->name; ++row) {
            size_t length = std::char_traits<char32_t>::length(row->name);
            map_.emplace(utf32_view(row->name, length), row);
            if (row->minimum_abbreviation == 0) continue;
            for (size_t k = row->minimum_abbreviation; k < length; ++k) {
                auto inserted = map_.emplace(utf32_view(row->name, k), row);
                if (!inserted.second) throw duplicate_keyword_exception();
            }
        }
    }

    Row const* find(char const* bytes, size_t byte_length, Charset const* charset) const {
        auto it = map_.find(text_view_st{bytes, byte_length, charset});
        return it == map_.end() ? nullptr : it->second;
    }

    size_t size() const { return map_.size(); }

private:
    std::unordered_map<text_view_st, Row const*, StringHash_Unicode_Machine_CI,
                       StringEqual_Unicode_Machine_CI>
        map_;
};

}  // namespace tarvokit
