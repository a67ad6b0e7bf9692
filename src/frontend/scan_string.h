// scan_string_st: the text of one token as the grammar sees it.
#pragma once

#include <cstdint>

namespace tarvokit {

class Charset;

struct scan_string_st {
    char const* begin;
    char const* end;
    Charset const* charset;
    int64_t byte_length;
};

}  // namespace tarvokit
