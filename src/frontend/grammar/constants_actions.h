// Actions of the constant, literal, free-text and column-definition rules.
//
// Each helper builds the value of one rule family into `out`. Literal
// conversions that fail (a number out of range, a date that does not exist)
// send a semantic error event and still build the node.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

using Pieces = std::initializer_list<Piece>;

void null_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Pieces pieces);
void logical_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, bool value,
                      Pieces pieces);
void integer_constant(Context const& ctx, XBASESTYPE* out, Loc const& at, IntegerText value);
void numeric_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& at,
                      NumericText value);
void money_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& at,
                    MoneyText value);
void binary_constant(Context const& ctx, XBASESTYPE* out, Loc const& at, Piece const& piece);
void utf32_string(Context const& ctx, XBASESTYPE* out, Piece const& prefix, Expr string);

void quoted_string(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& open,
                   Loc const& inner_at, Words inner, Piece const& close);
void empty_quoted_string(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& open,
                         Piece const& close);

// Text-only values.
void start_pieces(XBASESTYPE* out, Piece const& piece);
void append_piece(XBASESTYPE* out, Words list, Piece const& piece);
void pieces_of(XBASESTYPE* out, Pieces pieces);
// digits "." digits, with either list absent.
void decimal_digits(XBASESTYPE* out, Words before, Piece const& point, Words after);

// Dates and datetimes: the pieces around the numbers, in source order.
void date_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Pieces p1,
                   IntegerText year, Pieces p2, IntegerText month, Pieces p3, IntegerText day,
                   Pieces p4);
void empty_date_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Words text);
void datetime_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Pieces p1,
                       IntegerText year, Pieces p2, IntegerText month, Pieces p3, IntegerText day,
                       Pieces p4, IntegerText hour, Pieces p5, IntegerText minute, Pieces p6,
                       IntegerText second, Pieces p7);
void empty_datetime_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Words text);

// Numbers.
void decimal_integer(Context const& ctx, XBASESTYPE* out, Loc const& span, Words digits);
void hex_integer(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& piece);
void negative_integer(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& minus,
                      Words digits);
void money_literal(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& dollar,
                   Piece const& blank, Words digits);
void decimal_literal(Context const& ctx, XBASESTYPE* out, Loc const& span, Words digits);

// Options: a flag option (class 1 at its keyword), a valued one whose value
// is the expression's node.
void flag_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& span,
                 Loc const& keyword_at);
// A flag option whose keyword reported its class itself.
void flag_option(XBASESTYPE* out, char const* name, Loc const& span);
void value_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& span,
                  Loc const& keyword_at, Expr value);
void not_null_option(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& not_at,
                     Loc const& null_at);
void start_options(XBASESTYPE* out, Take<Option> option);
void push_option(Context const& ctx, XBASESTYPE* out, Take<option_ptr_list> list,
                 Take<Option> option);
void empty_options(XBASESTYPE* out);

// Column definitions.
void column(Context const& ctx, XBASESTYPE* out, int code, Expr name, Loc const& type_at,
            Take<option_ptr_list> options);
void column_width(Context const& ctx, XBASESTYPE* out, int code, Expr name, Loc const& type_at,
                  Expr width, Take<option_ptr_list> options);
void column_width_decimals(Context const& ctx, XBASESTYPE* out, int code, Expr name,
                           Loc const& type_at, Expr width, Expr decimals,
                           Take<option_ptr_list> options);
// B(d): no width, the decimals in parentheses; the width is a null constant
// at the parenthesis.
void column_decimals(Context const& ctx, XBASESTYPE* out, int code, Expr name,
                     Loc const& type_at, Loc const& paren_at, Expr decimals,
                     Take<option_ptr_list> options);
void start_columns(XBASESTYPE* out, Take<ColumnDefinition> column);
void append_column(XBASESTYPE* out, Take<ptr_list<ColumnDefinition>> list,
                   Take<ColumnDefinition> column);

}  // namespace tarvokit::grammar
