// The module the front-end benchmark compiles: generated source text that
// mixes every kind of statement with comments, continuations, text blocks,
// runtime-macro lines and #define uses, as real programs do.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// A module of at least `min_lines` physical lines, made of a prologue and
// numbered copies of one block of procedures and a class.
std::string generate_module(size_t min_lines);

// A module of at least `min_lines` physical lines shaped like hand-written
// programs: about 13 tokens per line, four tokens in ten inside comments
// ("*" lines, "&&" tails, NOTE), long TEXT blocks, #define and #if.
std::string generate_real_module(size_t min_lines);

// The number of physical lines of a text (line breaks, plus a last line
// without one).
size_t count_lines(std::string const& text);

}  // namespace bench
