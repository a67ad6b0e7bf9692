// The preprocessor's two tables: directives (the name after "#") and
// predefined macros (names replaced wherever they are used).
//
// Both are built once, on first use, also when several threads start at the
// same time, and are only read afterwards. Names are compared without regard
// to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/keyword_map.h"
#include "frontend/token.h"
#include "tarvokit/error_numbers.h"

namespace tarvokit {

class Preprocessor;

// Called with *cur on the first non-blank token after the directive's name.
// Returns 0 when the line is done, a positive value to have the rest of the
// line (from *cur) parsed as an ordinary line, -1 for #else, -2 for #endif.
using directive_handler = int (*)(Preprocessor* pp, token_st** cur, token_st* stop);

struct directive_row_st {
    char32_t const* name;
    size_t minimum_abbreviation;  // always 0: names are written in full
    directive_handler handler;
};

// Appends the replacement of one use of the macro to `out`.
using macro_handler = int (*)(Preprocessor* pp, token_st const* use, std::vector<token_st>* out);

struct macro_row_st {
    char32_t const* name;
    size_t minimum_abbreviation;  // always 0
    macro_handler handler;
};

enum DirectiveResult : int {
    DIRECTIVE_DONE = 0,
    DIRECTIVE_PARSE_REST = 1,
    DIRECTIVE_ELSE = -1,
    DIRECTIVE_ENDIF = -2,
};

// The bounds of #define replacement: tokens in one definition, tokens added
// to one logical line, and tokens added in a whole module (a fixed number
// plus a number per token of the module's text).
inline constexpr size_t max_definition_tokens = 16'384;
inline constexpr size_t max_line_expansion = 65'536;
inline constexpr int64_t module_expansion_base = 4'000'000;
inline constexpr int64_t module_expansion_per_token = 32;
// A definition or a line that grows past those bounds is reported as
// error_recursive_macro_definition.

KeywordMap<directive_row_st> const& directive_map();
KeywordMap<macro_row_st> const& predefined_macro_map();

}  // namespace tarvokit
