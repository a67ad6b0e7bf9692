// tokenize: the only lexical pass of the front end.
//
// It knows blanks, line ends, single punctuation characters, digit runs,
// identifiers and the "0h"/"0x" prefixes, and nothing else: strings, numbers
// with a point, comments and keywords are left to the preprocessor, the
// Scanner and the grammar.
#pragma once

#include <vector>

#include "frontend/token.h"

namespace tarvokit {

class Charset;

// Appends the tokens of the bytes [begin, end), read in `charset`, to `out`
// (existing elements stay). Locations count from `begin`. Every byte sequence
// tokenizes; the tokens point into the text.
void tokenize(char const* begin, char const* end, Charset const* charset,
              std::vector<token_st>* out);

}  // namespace tarvokit
