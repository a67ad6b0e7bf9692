// token_st: one token of a tokenized text, and the token kinds.
//
// Tokens never own text: begin/end point into the text given to tokenize(),
// which the caller keeps alive as long as the tokens are used. Tokens made by
// macro expansion have a null `source`.
#pragma once

#include <cstdint>

#include "frontend/location.h"

namespace tarvokit {

class Charset;

// Kinds tokenize() produces. Each punctuation character ! " # $ % & ' ( ) * + ,
// - . / : ; < = > ? @ [ \ ] ^ { } is a token of its own, with its code as kind.
enum TokenKind : int {
    TOKEN_LINE_END = 10,     // LF, CR, CR LF or LF CR
    TOKEN_BLANK = 32,        // a run of blanks starting with a space or tab
    TOKEN_IDENTIFIER = 1024, // letter, "_" or U+FFFD, then letters, digits, "_", U+FFFD
    TOKEN_BINARY = 1025,     // "0h" and the hexadecimal digits after it
    TOKEN_OTHER = 1026,      // any other single character
    TOKEN_DIGITS = 1028,     // "0"-"9" and the decimal digits after it
    TOKEN_HEX = 1029,        // "0x" and the hexadecimal digits after it
};

struct token_st {
    int kind;                      // TokenKind, a punctuation code, or a parser start symbol
    char const* source;            // start of the whole tokenized text; null when generated
    char const* begin;             // the token's bytes
    char const* end;
    Charset const* charset;        // character set of those bytes
    int64_t byte_length;           // end - begin
    document_location_st location; // the token's span
};

static_assert(sizeof(token_st) == 80, "token_st is an 80-byte record");

}  // namespace tarvokit
