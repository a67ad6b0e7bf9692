// Actions of the control-flow, error and program-call statements: the lines
// that open, continue and close blocks (IF, DO WHILE, DO CASE, FOR, FOR
// EACH, SCAN, TRY, WITH), RETURN, ERROR, THROW, ASSERT, CANCEL, SUSPEND and
// DO of a program file.
//
// Each helper sends class 1 for the keywords it is given, in the order
// given, moves the nodes of its sub-values into the new statement and frees
// their source pieces. Options a statement adds itself are pushed without a
// report: a name already in the list keeps its first option.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

// A bare Statement, or a BasicCommand with a new empty option list.
void plain_statement(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                     int code);
void plain_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                   int code);

// IF and DO WHILE.
void condition_statement(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                         int code, Expr condition);
// CASE, WITH and RETURN value.
void operand_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                     int code, Expr operand);
// RETURN alone: a true constant at the span.
void return_true(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& return_at);
// RETURN @ call or path: a Reference at the span over the target.
void return_reference(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& return_at,
                      Expr target);

// ASSERT expression: "EXPR" with the node, "EXPRTEXT" with its exact text.
void assert_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& assert_at,
                    Loc const& expression_at, Expr expression);
// ERROR code [, message]: an absent message gives "CODE" alone.
void error_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& error_at,
                   Expr code, Expr message);
void throw_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& throw_at,
                   Expr value);

// CATCH [TO target [WHEN condition]]: an absent condition is true.
void catch_statement(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                     Expr target, Expr when);

// FOR counter = from TO limit [STEP step]: keywords FOR and TO, then the
// "=" operator; an absent step is filled in by the node.
void for_statement(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& for_at,
                   Loc const& equals_at, Loc const& to_at, Expr counter, Expr from, Expr limit,
                   Expr step);
// FOR EACH: `bindings` (KEY/VALUE options) or, when null, "VALUE" with the
// single variable; then "IN" and, when `foxobject`, the flag at `fox_at`.
void for_each(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
              Take<option_ptr_list> bindings, Expr variable, Expr collection, bool foxobject,
              Loc const& fox_at);
// FOXOBJECT after FOR EACH: class 1 at the word.
void object_clause(Context const& ctx, XBASESTYPE* out, Loc const& word_at);

// SCAN [options]: a null list gives a new empty one.
void scan_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& scan_at,
                  Take<option_ptr_list> options);
// DO file [clauses]: the clause list (or a new one) gains "FILENAME".
void do_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& do_at,
                Expr file, Take<option_ptr_list> clauses);

}  // namespace tarvokit::grammar
