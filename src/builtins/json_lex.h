// jsonlex: the tokens of JSON text for the decoder.
//
// The lexer reads [pos, end) and never past it. Literals compare without
// regard to case and numbers are read in decimal notation only, whatever the
// process locale; see json_lex.cpp for what each token spans.
#pragma once

#include <cstdint>

namespace tarvokit {

// Token kinds; ",", ":", "[", "]", "{" and "}" are their own characters.
enum JsonToken : int {
    json_no_token = 0,  // end of text, or a character that starts no token
    json_string = 1,
    json_true = 2,
    json_null = 3,
    json_false = 4,
    json_integer = 5,
    json_number = 6,
};

// The value of the last token.
struct jsonstype_st {
    char const* start;  // string: the bytes between the quotes
    char const* end;
    bool escaped;       // string: holds at least one backslash
    bool ascii;         // string: holds only ASCII bytes
    int64_t integer;
    double number;
    uint64_t decimals;  // number: digits after the point, 0 with an exponent
};

// The token at *pos (blanks, tabs and line ends skipped first); *pos moves
// behind it.
int jsonlex(char const** pos, char const* end, jsonstype_st* value);

}  // namespace tarvokit
