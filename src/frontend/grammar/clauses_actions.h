// Actions of the shared clause rules: runtime-macro text, comment text,
// DECLARE parameters and the CODEPAGE/ENGINE options.
#pragma once

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

void start_macro_text(XBASESTYPE* out, char kind, Piece const& piece);
void append_macro_text(XBASESTYPE* out, Take<std::list<macro_item_st>> list, char kind,
                       Piece const& piece);
// Compiles the items into the line's MacroItems; returns 1 when the line has
// no "&name" (it is then no runtime-macro line), else 0 after event 4.
int macro_line(Context const& ctx, XBASESTYPE* out, Loc const& at,
               Take<std::list<macro_item_st>> items);

// Free text after a keyword: reported as a comment and dropped.
void comment_text(Context const& ctx, Loc const& at, Words text);

void start_declare_params(XBASESTYPE* out, Take<DeclareParameter> first);
void prepend_declare_param(XBASESTYPE* out, Take<DeclareParameter> first,
                           Take<ptr_list<DeclareParameter>> rest);
void declare_param(XBASESTYPE* out, int type, bool by_reference);

// KEYWORD = value: class 1 at the keyword, 2 at "="; located at the value.
void assigned_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& keyword_at,
                     Loc const& equals_at, Expr value);

}  // namespace tarvokit::grammar
