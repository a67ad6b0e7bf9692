// The keyword table, from the generated keyword list, and its map.
#include "frontend/keywords.h"

#include "frontend/token_numbers.h"

namespace tarvokit {

keyword_row_st const keyword_table[] = {
#define TARVOKIT_KEYWORD_ROW(id, spelling, number, abbreviation) \
    {U"" spelling, number, abbreviation},
    TARVOKIT_KEYWORD_TOKENS(TARVOKIT_KEYWORD_ROW)
#undef TARVOKIT_KEYWORD_ROW
    {nullptr, 0, 0},
};

KeywordMap<keyword_row_st> const& keyword_map() {
    // A function-local static: constructed exactly once; a thread arriving
    // while another builds it waits.
    static KeywordMap<keyword_row_st> const map(keyword_table);
    return map;
}

}  // namespace tarvokit
