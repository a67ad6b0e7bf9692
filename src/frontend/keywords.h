// The keyword table of the Scanner and its map, built once on first use.
#pragma once

#include <cstddef>

#include "frontend/keyword_map.h"

namespace tarvokit {

struct keyword_row_st {
    char32_t const* name;        // in capitals
    int token;                   // parser token number
    size_t minimum_abbreviation; // 0: only the full name is accepted
};

// All keywords in token order, ended by a row whose name is null.
extern keyword_row_st const keyword_table[];

// The map over keyword_table. Built on the first call, also when several
// threads make it at once; read-only afterwards.
KeywordMap<keyword_row_st> const& keyword_map();

}  // namespace tarvokit
