// Case mapping of text: PROPER's mapping beside String::upper and
// String::lower, the rules of one character, the byte tables of the
// single-byte character sets and the character walk they are made from.
//
// In a set of one byte per character the mapping of a character is a
// function of its byte, so each such set gets tables of 256 bytes, made
// once, on first use, by the character walk itself (case_tables.cpp): a
// text in the set then maps by one look-up per byte and gives exactly the
// bytes the walk gives, also where the mapped character is not in the set
// (the walk keeps the character as it is) or the byte is undefined in it.
#pragma once

#include "tarvokit/string.h"

namespace tarvokit {

// PROPER: each word's first letter upper-cased, every other character
// lower-cased, in the text's own set (string_case.cpp).
String proper_case(String const& s);

// s.upper() or s.lower(), mapped in s's own buffer when no other value
// holds it and its set maps byte for byte (a field just read, the result
// of another function): UPPER() and LOWER() of such an argument allocate
// nothing. map_case_in_place maps such a text where it is and says so;
// it leaves any other text as it is and answers false.
bool map_case_in_place(String& s, bool to_upper);
String map_case_owned(String s, bool to_upper);

// The mappings of one character (ICU's simple case mappings).
char32_t upper_char(char32_t c);
char32_t lower_char(char32_t c);

// PROPER's rule for one character: a white-space character ends a word and
// stays as it is; a letter that starts a word is upper-cased; every other
// character is lower-cased. *word_start says whether a word starts at c and
// becomes whether one starts at the next character.
bool ends_word(char32_t c);
char32_t proper_char(char32_t c, bool* word_start);

struct ByteCaseTable {
    unsigned char upper[256];
    unsigned char lower[256];
    unsigned char title[256];  // PROPER of the byte where a word starts
    bool ends_word[256];       // the byte's character is white space
    // A byte whose mapping the walk does not write as one byte: a text
    // holding it takes the walk (no set the engine knows has one).
    bool walk[256];
    bool any_walk;
};

// The tables of a set of one byte per character (binary excepted), made on
// the first call for that set and kept for the life of the process; null
// for every other set.
ByteCaseTable const* byte_case_table(Charset const* cs);

// The character walk, which every set can take: each character decoded,
// mapped, and the mapped code points converted back into the text's set
// (a character whose mapping the set cannot hold stays as it is).
// walk_each maps each character alone; walk_proper carries PROPER's word
// state.
String walk_each(String const& s, char32_t (*map)(char32_t));
String walk_proper(String const& s);

}  // namespace tarvokit
