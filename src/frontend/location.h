// document_location_st: a source span, the position type of the whole front
// end. Tokens, syntax-tree nodes, debug records and error reports carry it.
#pragma once

#include <cstdint>

namespace tarvokit {

struct document_position_st {
    int32_t char_index;   // code points from the start of the text, from 0
    int32_t byte_offset;  // bytes from the start of the text, from 0
    int32_t line;         // from 1
    int32_t column;       // code points within the line, from 1
};

// start is the first character of the span, end the position just after it.
struct document_location_st {
    document_position_st start;
    document_position_st end;
};

// A located error: the span of the text in error, then a span whose start
// marks where the text printed before the error begins (the start of the
// rejected line or statement).
struct error_location_st {
    document_location_st error;
    document_location_st span;
};

}  // namespace tarvokit
