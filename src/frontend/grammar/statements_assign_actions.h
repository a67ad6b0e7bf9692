// Actions of the assignment, output and text-merge statements.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

// target = value; an absent target for "= expression".
void assign(XBASESTYPE* out, Loc const& span, Expr target, Expr value);
// ? and ??; an absent list gives an empty list located all zero.
void echo(XBASESTYPE* out, Loc const& span, Expr values, int new_line);
// \ and \\ lines: class 2 at each backslash; the text of `text` joined, or
// an empty text in the character set of the first backslash.
void backslash_line(Context const& ctx, XBASESTYPE* out, Loc const& span,
                    std::initializer_list<Loc> backslashes, int new_line, Piece const& first,
                    Words text);
// TEXT [options]: class 1 at TEXT; a null list gives a new empty one.
void text_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& keyword_at,
                  Take<option_ptr_list> options);
void store(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& store_at,
           Loc const& to_at, Expr value, Expr targets);

}  // namespace tarvokit::grammar
