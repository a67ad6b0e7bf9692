// Actions of the command option lists: the Option records of the clauses
// that table and environment commands take in any order, the lists that
// collect them, the ON/OFF value and the STEP of FOR.
//
// Flag and valued options come from flag_option() and value_option()
// (constants_actions.h). A list either reports a repeated option (event 0,
// push_option) or drops it silently (push_silently); the first occurrence
// always stays.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

// An option whose value is the exact source text of `value`, as a string
// constant located at `value_at`; the parsed node is dropped. Class 1 at the
// keyword.
void text_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& span,
                 Loc const& keyword_at, Loc const& value_at, Expr value);
// An option located at `at` holding the node of `value`, with class 1 at
// each of `keywords` (none for a positional operand).
void located_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& at,
                    std::initializer_list<Loc> keywords, Expr value);
// A flag option spelled by several keywords (class 1 at each).
void words_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& span,
                  std::initializer_list<Loc> keywords);

// A new list of two options; the second is dropped silently when it
// repeats the first.
void options_of(XBASESTYPE* out, Take<Option> first, Take<Option> second);
// A new list of one option located at `value_at` holding the node of
// `value` (an operand written without a keyword), before or after another
// option; a repeat is dropped silently.
void positional_options(XBASESTYPE* out, char const* name, Loc const& value_at, Expr value);
void option_then_positional(XBASESTYPE* out, Take<Option> first, char const* name,
                            Loc const& value_at, Expr value);
void positional_then_option(XBASESTYPE* out, char const* name, Loc const& value_at, Expr value,
                            Take<Option> second);
// Adds the option without a report of a repeat.
void push_silently(XBASESTYPE* out, Take<option_ptr_list> list, Take<Option> option);

// ON or OFF: class 1 at the word; a logical constant located at it, whose
// text is the word.
void on_off(Context const& ctx, XBASESTYPE* out, Loc const& at, bool value, Piece const& word);
// No STEP: no node and an empty text.
void no_step(XBASESTYPE* out);
// [blank] STEP [blank] expression: class 1 at STEP; the expression's node,
// with the text of the whole clause.
void step(Context const& ctx, XBASESTYPE* out, Loc const& step_at, Piece const& blank_before,
          Piece const& keyword, Piece const& blank_after, Expr value);

}  // namespace tarvokit::grammar
