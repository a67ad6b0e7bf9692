// Actions of the expression rules: operators, operands, calls, variables.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

// left, blank, one-character operator, blank, right.
void binary(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Expr left,
            Piece const& b1, Loc const& op_at, Piece const& op_piece, Piece const& b2, Expr right);
// The same with a two-character operator (one class event per character).
void binary2(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Expr left,
             Piece const& b1, Loc const& first_at, Piece const& first, Loc const& second_at,
             Piece const& second, Piece const& b2, Expr right);
// AND / OR in either spelling (one class event over the whole word).
void word_binary(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Expr left,
                 Piece const& b1, Loc const& op_at, Words op_text, Piece const& b2, Expr right);
// The same with the dotted spelling written out: the three pieces . WORD .
void dotted_binary(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Expr left,
                   Piece const& b1, Loc const& first_dot, Loc const& last_dot,
                   std::initializer_list<Piece> op_pieces, Piece const& b2, Expr right);
// a # b: Not over Eq, both at the span.
void not_equal(Context const& ctx, XBASESTYPE* out, Loc const& span, Expr left, Piece const& b1,
               Loc const& op_at, Piece const& op_piece, Piece const& b2, Expr right);

void word_not(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& op_at,
              Words op_text, Piece const& blank, Expr operand);
void prefix(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Loc const& op_at,
            Piece const& op_piece, Piece const& blank, Expr operand);
// Prefix "+": the operand's own node, its text preceded by "+" and the blank.
void unary_plus(Context const& ctx, XBASESTYPE* out, Loc const& op_at, Piece const& op_piece,
                Piece const& blank, Expr operand);
void parens(XBASESTYPE* out, Loc const& span, Piece const& open, Piece const& b1, Expr inner,
            Piece const& b2, Piece const& close);

// Calls.
void empty_call(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& name_at,
                Piece const& name, Piece const& b1, Piece const& open, Loc const& blank_at,
                Piece const& b2, Piece const& close);
void call(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& name_at,
          Piece const& name, Piece const& b1, Piece const& open, Piece const& b2, Expr args,
          Piece const& b3, Piece const& close);
void cast_call(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& cast_at,
               std::initializer_list<Piece> head, Expr operand, std::initializer_list<Piece> as,
               Loc const& type_at, Piece const& type, std::initializer_list<Piece> tail);

// Variables.
void variable(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& name_at,
              Piece const& name);
void m_variable(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& m_at,
                Piece const& m, Piece const& b1, Words op, Piece const& b2, Piece const& name);
// Sets the M flag of a var_name's Variable, as declarations and targets do.
void mark_variable(XBASESTYPE* out, Expr var);
void indexed_variable(XBASESTYPE* out, Loc const& span, Expr var, Piece const& b1,
                      Piece const& open, Piece const& b2, Expr index, Piece const& b3,
                      Piece const& close);

}  // namespace tarvokit::grammar
