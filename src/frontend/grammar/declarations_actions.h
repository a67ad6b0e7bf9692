// Actions of the declaration rules: declared items and their lists, AS and
// OF clauses, and names taken as literals.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

void declared_var(XBASESTYPE* out, Expr var, Take<AsClause> type);
void array_declarator(XBASESTYPE* out, Expr var, Expr dimensions, Take<AsClause> type);
void start_definitions(XBASESTYPE* out, Take<Definition> first);
void append_definition(XBASESTYPE* out, Take<ptr_list<Definition>> list, Take<Definition> item);

void as_clause(Context const& ctx, XBASESTYPE* out, Loc const& as_at, Words type, Expr of_library);
void of_clause(Context const& ctx, XBASESTYPE* out, Loc const& of_at, Piece const& of,
               Piece const& blank, Loc const& name_at, Words name);
void append_pieces(XBASESTYPE* out, Words list, std::initializer_list<Piece> pieces);

// identifier as a NameOperand (class 3).
void name_operand(Context const& ctx, XBASESTYPE* out, Loc const& at, Piece const& name);
// A dotted name or raw word as a string constant of its text (class 3).
void literal_name(Context const& ctx, XBASESTYPE* out, Loc const& at, Words text);

}  // namespace tarvokit::grammar
