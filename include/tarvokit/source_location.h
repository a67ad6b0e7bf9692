// Positions and spans in source text, and the records of syntax
// classification. The front end locates tokens, syntax-tree nodes, debug
// records and errors with these; hosts receive them from
// SyntaxFetchClassifications (tarvokit/syntax.h) as arrays of fixed-size,
// little-endian records, so their layout is part of the interface.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// Syntax classes of classified spans, the same numbers the parser reports
// them with. A character no span covers is of class 0.
enum SyntaxInfoClass : int32_t {
    SYNTAXINFO_VARIABLE = 0,   // a name, and any text without another class
    SYNTAXINFO_KEYWORD = 1,    // a command or clause keyword, .AND. and the like
    SYNTAXINFO_OPERATOR = 2,   // an operator, "=" of an assignment
    SYNTAXINFO_NUMBER = 3,     // a constant: number, string, date, logical, .NULL.
    SYNTAXINFO_COMMENT = 4,    // a "*" line, NOTE, an "&&" comment
    SYNTAXINFO_FUNCTION = 5,   // a called function the built-in library knows
    SYNTAXINFO_MACRO = 6,      // a macro use or a use of a #define name
    SYNTAXINFO_DIRECTIVE = 7,  // a directive line ("#" and its name too) or
                               // code of an inactive branch
};

// One classified span.
struct syntax_info_st {
    int32_t syntax_class;
    document_location_st span;
};

static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(document_position_st) == 16);
static_assert(sizeof(document_location_st) == 32);
static_assert(sizeof(error_location_st) == 64);
static_assert(sizeof(syntax_info_st) == 36);
static_assert(offsetof(syntax_info_st, span) == 4);
static_assert(offsetof(error_location_st, span) == 32);
static_assert(std::is_standard_layout_v<syntax_info_st> &&
              std::is_trivially_copyable_v<syntax_info_st>);

}  // namespace tarvokit
