// Actions of the declaration, procedure and class statements.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

void define_class(Context const& ctx, XBASESTYPE* out, Loc const& define_at, Loc const& class_at,
                  Piece const& name, Take<AsClause> parent, bool olepublic);
// A null parameter list for FUNCTION f and FUNCTION f().
void function_header(Context const& ctx, XBASESTYPE* out, Loc const& span, int visibility,
                     Piece const& name, Take<ptr_list<Definition>> parameters,
                     Take<AsClause> result_type);
// class 1 at each keyword; a Cmd_DeclarationList of `code` located at `at`.
void declaration_list(Context const& ctx, XBASESTYPE* out, Loc const& at,
                      std::initializer_list<Loc> keywords, int code,
                      Take<ptr_list<Definition>> items);
// PRIVATE ALL [LIKE | EXCEPT text]: `clause` is null, "LIKE" or "EXCEPT".
void private_pattern(Context const& ctx, XBASESTYPE* out, Loc const& span,
                     std::initializer_list<Loc> keywords, char const* clause, Words text);
// A null parameter list gives no parameter array.
void declare(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& declare_at,
             Loc const& in_at, int result_type, Piece const& name, Expr library,
             Take<ptr_list<DeclareParameter>> parameters);
void operand_statement(Context const& ctx, XBASESTYPE* out, Loc const& span,
                       std::initializer_list<Loc> keywords, int code, Expr operand);
void pragma(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name, Expr args);

}  // namespace tarvokit::grammar
