/* Expressions, from the loosest operator to the operands.
 *
 * One nonterminal per precedence level, each left-recursive over the next
 * tighter one: OR, AND, NOT and "!", the comparisons, "+" "-", "*" "/" "%",
 * "**" "^", then prefix "-" and "+". Every value pairs the node with the
 * list of source pieces that spell the expression, so that a command can
 * take an expression as a node or as its exact text.
 *
 * Dotted operators need help to stay unambiguous:
 * - "a .AND. b" could also read as the object path a.AND.b; AND, OR and NOT
 *   are therefore no member names (see member_name), and the AND and OR
 *   rules rank above the single-operand rules of their level.
 * - "x=1.AND.y" could also read as the number "1." AND the WITH path ".y";
 *   the dotted operators therefore have binary rules of their own, ranked
 *   above those of the operator words (and_operator and or_operator hold
 *   the words only, so that a dotted operator has exactly one reading).
 * Without these changes such lines would fail as ambiguous. */

%code {
#include "frontend/grammar/expressions_actions.h"
}

%type <expr> assign_target expression or_expression and_expression not_expression
%type <expr> comparison_expression additive_expression multiplicative_expression
%type <expr> power_expression unary_expression function_call var_name
%type <expr> bracket_indexed_var paren_indexed_var
%type <pieces> and_operator or_operator not_operator

%%

assign_target
    : var_name %dprec 2             { ACTION(g::mark_variable(OUT($$), $1)); }
    | bracket_indexed_var %dprec 2
    | paren_indexed_var %dprec 2
    | object_path %dprec 1
    ;

/* The dotted spellings .AND. and .OR. have rules of their own below. */
and_operator
    : "AND"             { ACTION(g::operator_text(OUT($$), {$1})); }
    ;

or_operator
    : "OR"              { ACTION(g::operator_text(OUT($$), {$1})); }
    ;

not_operator
    : "NOT"             { ACTION(g::operator_text(OUT($$), {$1})); }
    | '.' "NOT" '.'     { ACTION(g::operator_text(OUT($$), {$1, $2, $3})); }
    ;

expression
    : or_expression
    ;

or_expression
    : and_expression %dprec 1
    | or_expression opt_blank or_operator opt_blank and_expression %dprec 2
        { ACTION(g::word_binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Or, $1, $2, @3, $3, $4, $5)); }
    | or_expression opt_blank '.' "OR" '.' opt_blank and_expression %dprec 3
        { ACTION(g::dotted_binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Or, $1, $2, @3, @5,
                                  {$3, $4, $5}, $6, $7)); }
    ;

and_expression
    : not_expression %dprec 1
    | and_expression opt_blank and_operator opt_blank not_expression %dprec 2
        { ACTION(g::word_binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::And, $1, $2, @3, $3, $4, $5)); }
    | and_expression opt_blank '.' "AND" '.' opt_blank not_expression %dprec 3
        { ACTION(g::dotted_binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::And, $1, $2, @3, @5,
                                  {$3, $4, $5}, $6, $7)); }
    ;

not_expression
    : not_operator opt_blank not_expression %dprec 2
        { ACTION(g::word_not(CTX, OUT($$), @$, @1, $1, $2, $3)); }
    | '!' opt_blank not_expression
        { ACTION(g::prefix(CTX, OUT($$), @$, tarvokit::UnaryOperator::Not, @1, $1, $2, $3)); }
    | comparison_expression %dprec 1
    ;

comparison_expression
    : additive_expression
    | comparison_expression opt_blank '=' '=' opt_blank additive_expression
        { ACTION(g::binary2(CTX, OUT($$), @$, tarvokit::BinaryOperator::EqEq, $1, $2, @3, $3, @4, $4, $5, $6)); }
    | comparison_expression opt_blank '=' opt_blank additive_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Eq, $1, $2, @3, $3, $4, $5)); }
    | comparison_expression opt_blank '#' opt_blank additive_expression
        { ACTION(g::not_equal(CTX, OUT($$), @$, $1, $2, @3, $3, $4, $5)); }
    | comparison_expression opt_blank '<' opt_blank additive_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Lt, $1, $2, @3, $3, $4, $5)); }
    | comparison_expression opt_blank '<' '=' opt_blank additive_expression
        { ACTION(g::binary2(CTX, OUT($$), @$, tarvokit::BinaryOperator::LtEq, $1, $2, @3, $3, @4, $4, $5, $6)); }
    | comparison_expression opt_blank '=' '<' opt_blank additive_expression
        { ACTION(g::binary2(CTX, OUT($$), @$, tarvokit::BinaryOperator::LtEq, $1, $2, @3, $3, @4, $4, $5, $6)); }
    | comparison_expression opt_blank '>' opt_blank additive_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Gt, $1, $2, @3, $3, $4, $5)); }
    | comparison_expression opt_blank '>' '=' opt_blank additive_expression
        { ACTION(g::binary2(CTX, OUT($$), @$, tarvokit::BinaryOperator::GtEq, $1, $2, @3, $3, @4, $4, $5, $6)); }
    | comparison_expression opt_blank '=' '>' opt_blank additive_expression
        { ACTION(g::binary2(CTX, OUT($$), @$, tarvokit::BinaryOperator::GtEq, $1, $2, @3, $3, @4, $4, $5, $6)); }
    | comparison_expression opt_blank '<' '>' opt_blank additive_expression
        { ACTION(g::binary2(CTX, OUT($$), @$, tarvokit::BinaryOperator::LtGt, $1, $2, @3, $3, @4, $4, $5, $6)); }
    | comparison_expression opt_blank '!' '=' opt_blank additive_expression
        { ACTION(g::binary2(CTX, OUT($$), @$, tarvokit::BinaryOperator::LtGt, $1, $2, @3, $3, @4, $4, $5, $6)); }
    | comparison_expression opt_blank '$' opt_blank additive_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Dollar, $1, $2, @3, $3, $4, $5)); }
    ;

additive_expression
    : multiplicative_expression
    | additive_expression opt_blank '+' opt_blank multiplicative_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Add, $1, $2, @3, $3, $4, $5)); }
    | additive_expression opt_blank '-' opt_blank multiplicative_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Sub, $1, $2, @3, $3, $4, $5)); }
    ;

multiplicative_expression
    : power_expression
    | multiplicative_expression opt_blank '*' opt_blank power_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Mul, $1, $2, @3, $3, $4, $5)); }
    | multiplicative_expression opt_blank '/' opt_blank power_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Div, $1, $2, @3, $3, $4, $5)); }
    | multiplicative_expression opt_blank '%' opt_blank power_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Mod, $1, $2, @3, $3, $4, $5)); }
    ;

power_expression
    : unary_expression
    | power_expression opt_blank '*' '*' opt_blank unary_expression
        { ACTION(g::binary2(CTX, OUT($$), @$, tarvokit::BinaryOperator::Pow, $1, $2, @3, $3, @4, $4, $5, $6)); }
    | power_expression opt_blank '^' opt_blank unary_expression
        { ACTION(g::binary(CTX, OUT($$), @$, tarvokit::BinaryOperator::Pow, $1, $2, @3, $3, $4, $5)); }
    ;

unary_expression
    : '(' opt_blank expression opt_blank ')'
        { ACTION(g::parens(OUT($$), @$, $1, $2, $3, $4, $5)); }
    | '-' opt_blank unary_expression %dprec 1
        { ACTION(g::prefix(CTX, OUT($$), @$, tarvokit::UnaryOperator::Negate, @1, $1, $2, $3)); }
    | '+' opt_blank unary_expression
        { ACTION(g::unary_plus(CTX, OUT($$), @1, $1, $2, $3)); }
    | constant %dprec 3
    | var_name %dprec 2
    | bracket_indexed_var %dprec 2
    | object_path %dprec 1
    | function_call
    ;

function_call
    : identifier opt_blank '(' opt_blank ')'
        { ACTION(g::empty_call(CTX, OUT($$), @$, @1, $1, $2, $3, @4, $4, $5)); }
    | identifier opt_blank '(' opt_blank argument_list opt_blank ')'
        { ACTION(g::call(CTX, OUT($$), @$, @1, $1, $2, $3, $4, $5, $6, $7)); }
    | "CAST" opt_blank '(' opt_blank unary_expression BLANK "AS" BLANK identifier opt_blank ')'
        { ACTION(g::cast_call(CTX, OUT($$), @$, @1, {$1, $2, $3, $4}, $5, {$6, $7, $8}, @9, $9,
                              {$10, $11})); }
    ;

var_name
    : identifier
        { ACTION(g::variable(CTX, OUT($$), @$, @1, $1)); }
    | "M" opt_blank member_operator opt_blank identifier
        { ACTION(g::m_variable(CTX, OUT($$), @$, @1, $1, $2, $3, $4, $5)); }
    ;

bracket_indexed_var
    : var_name opt_blank '[' opt_blank expression_list opt_blank ']'
        { ACTION(g::indexed_variable(OUT($$), @$, $1, $2, $3, $4, $5, $6, $7)); }
    ;

paren_indexed_var
    : var_name opt_blank '(' opt_blank expression_list opt_blank ')'
        { ACTION(g::indexed_variable(OUT($$), @$, $1, $2, $3, $4, $5, $6, $7)); }
    ;
