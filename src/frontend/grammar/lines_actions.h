// Actions of the start rules and of the statement-line rules.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

// Event 1 with the statement (null for a NOTE line); ownership passes to the
// receiver. Without a callback the statement is freed.
void deliver_statement(Context const& ctx, Loc const& at, Take<Statement> statement);
// Event 2 with the operand; its text is released.
void deliver_operand(Context const& ctx, Loc const& at, Expr operand);

// Lines inside TEXT ... ENDTEXT.
void empty_text_line(Context const& ctx, Loc const& span, Loc const& end_at);
void text_line(Context const& ctx, Loc const& span, Loc const& text_at, Words text);
void endtext_line(Context const& ctx, Loc const& span, Loc const& keyword_at);

// Runtime-macro lines. `keywords` are the leading keywords (class 1); the
// node is located at the first.
void macro_statement(Context const& ctx, Loc const& at, Take<ptr_list<MacroItem>> items);
void macro_condition(Context const& ctx, int code, std::initializer_list<Loc> keywords,
                     Take<ptr_list<MacroItem>> items);
void macro_scan(Context const& ctx, Loc const& keyword_at, Take<ptr_list<MacroItem>> items);

// A call or object path alone on a line: an assignment without target.
void bare_operand(XBASESTYPE* out, Loc const& span, Expr operand);

// A keyword line whose trailing text is a comment: a bare Statement, or a
// BasicCommand with an empty option list.
void keyword_statement(Context const& ctx, XBASESTYPE* out, Loc const& span,
                       Loc const& keyword_at, int code);
void keyword_command(Context const& ctx, XBASESTYPE* out, Loc const& span,
                     Loc const& keyword_at, int code);
void note_line(Context const& ctx, XBASESTYPE* out, Loc const& note_at, Loc const& text_at,
               Words text);

}  // namespace tarvokit::grammar
