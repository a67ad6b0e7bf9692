// Actions shared by the table and environment commands: a BasicCommand
// from an option list, with the command's positional operands pushed
// after the clause options.
//
// Positional operands (the file of USE, the alias of SELECT, the value of
// SEEK ...) are options located at their value. They are pushed without a
// report: when a clause already gave an option of that name, the clause's
// option stays and the positional one is dropped.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

// One positional operand: the option's name, where its value is written
// and the value.
struct Positional {
    char const* name;
    Loc at;
    Expr value;
};

// A BasicCommand of `code` at `span` with class 1 at each keyword, holding
// `options` (a null list gives a new empty one).
void command(Context const& ctx, XBASESTYPE* out, Loc const& span,
             std::initializer_list<Loc> keywords, int code, Take<option_ptr_list> options);
// The same after pushing the positional operands, in this order.
void command(Context const& ctx, XBASESTYPE* out, Loc const& span,
             std::initializer_list<Loc> keywords, int code, Take<option_ptr_list> options,
             Positional first);
void command(Context const& ctx, XBASESTYPE* out, Loc const& span,
             std::initializer_list<Loc> keywords, int code, Take<option_ptr_list> options,
             Positional first, Positional second);
void command(Context const& ctx, XBASESTYPE* out, Loc const& span,
             std::initializer_list<Loc> keywords, int code, Take<option_ptr_list> options,
             Positional first, Positional second, Positional third);

}  // namespace tarvokit::grammar
