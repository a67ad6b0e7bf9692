// What every grammar action helper shares: the run's context, owners for
// the parts of semantic values, the text-list builder, event senders and the
// guard that keeps C++ exceptions out of the parser.
//
// The generated parser is C code compiled as C++: an exception that left an
// action would unwind through the parser's own frames and leak its whole
// stack. So every action calls its helper through run_action(), which turns
// any exception into a failed action (the parse then fails cleanly), and
// each helper takes its right-hand values as owners (parameters constructed,
// without throwing, from the raw values), so that whatever it does not hand
// on is freed also when it throws.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <utility>

#include "frontend/ast_declaration.h"
#include "frontend/operand.h"
#include "frontend/operand_path.h"
#include "frontend/option.h"
#include "frontend/parse_events.h"
#include "frontend/parse_value.h"
#include "frontend/scanner.h"
#include "frontend/statement.h"

namespace tarvokit::grammar {

using Loc = document_location_st;
using Piece = scan_string_st;

// The run's arguments, which every action may need.
struct Context {
    Scanner* scanner;
    void* user;
    parse_event_callback callback;
};

// ---- owners ----

struct TextDeleter {
    void operator()(scan_string_list_st* text) const noexcept { free_text(text); }
};
using Text = std::unique_ptr<scan_string_list_st, TextDeleter>;

template <typename T>
using Own = std::unique_ptr<T>;

// An owned node (or list) with the text of its phrase.
template <typename T>
struct WithText {
    Own<T> node;
    Text text;
    WithText() noexcept = default;
    WithText(with_text_st<T*> v) noexcept : node(v.value), text(v.text) {}
    WithText(Own<T> n, Text t) noexcept : node(std::move(n)), text(std::move(t)) {}
};
using Expr = WithText<Operand>;
using Item = WithText<PathItem>;
using Operands = WithText<ptr_list<Operand>>;
using Items = WithText<ptr_list<PathItem>>;

// An owned pointer taken over from a raw value without throwing, so that it
// can be a helper's parameter.
template <typename T>
struct Take : Own<T> {
    Take(T* p) noexcept : Own<T>(p) {}
};

// A plain value with the text of its phrase.
template <typename T>
struct ValueText {
    T value;
    Text text;
    ValueText(with_text_st<T> v) noexcept : value(v.value), text(v.text) {}
};
using IntegerText = ValueText<int64_t>;
using MoneyText = ValueText<money_type_st>;
using NumericText = ValueText<numeric_type_st>;

// A text-only value.
struct Words {
    Text text;
    Words() noexcept = default;
    Words(scan_string_list_st* t) noexcept : text(t) {}
};

// ---- results ----

template <typename T>
with_text_st<T*> release(Own<T> node, Text text) noexcept {
    return {node.release(), text.release()};
}

// ---- text lists ----

// Builds a text list from pieces (copied) and other lists (moved in), in
// order. An empty opt_blank contributes its empty piece like any other.
class TextBuilder {
public:
    TextBuilder() : text_(new scan_string_list_st) {}
    explicit TextBuilder(Text start) : text_(start ? std::move(start) : Text(new scan_string_list_st)) {}

    TextBuilder& add(Piece const& piece) {
        text_->pieces.push_back(piece);
        return *this;
    }
    TextBuilder& add(Text& other) {
        if (other) {
            text_->pieces.append(other->pieces.begin(), other->pieces.end());
            other.reset();
        }
        return *this;
    }
    TextBuilder& add(Text&& other) { return add(other); }

    template <typename... Parts>
    TextBuilder& add_all(Parts&&... parts) {
        (add(std::forward<Parts>(parts)), ...);
        return *this;
    }

    Text take() noexcept { return std::move(text_); }

private:
    Text text_;
};

namespace detail {

// One part of a phrase's text: a piece (copied) or a list (moved in).
struct TextPart {
    Piece const* piece;
    Text* text;
};
inline TextPart text_part(Piece const& piece) noexcept { return {&piece, nullptr}; }
inline TextPart text_part(Text& text) noexcept { return {nullptr, &text}; }

// `start` (which may be null) followed by the parts, built around the
// longest list among them: the other parts are added before and after it,
// so that nesting costs the length of the outer pieces only.
Text build_text(Text start, TextPart const* parts, size_t n);

}  // namespace detail

// A new text list of the given parts in order.
template <typename... Parts>
Text text_of(Parts&&... parts) {
    if constexpr (sizeof...(Parts) == 0) {
        return Text(new scan_string_list_st);
    } else {
        detail::TextPart list[] = {detail::text_part(parts)...};
        return detail::build_text(Text(), list, sizeof...(Parts));
    }
}

// `start` extended by the parts (a null start is an empty list).
template <typename... Parts>
Text extend(Text start, Parts&&... parts) {
    if constexpr (sizeof...(Parts) == 0) {
        return start ? std::move(start) : Text(new scan_string_list_st);
    } else {
        detail::TextPart list[] = {detail::text_part(parts)...};
        return detail::build_text(std::move(start), list, sizeof...(Parts));
    }
}

// `start` with one piece after it: the step of every run of free text, one
// per token, so it skips build_text's search for the longest list.
inline Text extend(Text start, Piece const& piece) {
    if (!start) start.reset(new scan_string_list_st);
    start->pieces.push_back(piece);
    return start;
}

// ---- events ----

void send_class(Context const& ctx, SyntaxInfoClass syntax_class, Loc const& where);
// Event 0: a semantic error whose two spans are both `where`.
void send_error(Context const& ctx, Loc const& where);
void send_event(Context const& ctx, ParseEvent event, parse_event_st const& value,
                Loc const& where);
// Class 1 (keyword) at each location, in the order given.
using Keywords = std::initializer_list<Loc>;
void send_keywords(Context const& ctx, Keywords keywords);

// ---- small node helpers ----

String name_of(Context const& ctx, Piece const& piece);
// Drops the blank runs at the end of a free text: trailing blanks belong to
// the line end, not to the text.
void drop_trailing_blanks(scan_string_list_st& text);
// An OperandList from a list, taking its elements.
Own<OperandList> operand_list(Loc const& where, Own<ptr_list<Operand>> list);
// A new list holding one element.
template <typename T>
Own<ptr_list<T>> list_of(Own<T> first) {
    auto list = std::make_unique<ptr_list<T>>();
    list->push_back(std::move(first));
    return list;
}

// ---- options and commands ----

// Option names are stored as ASCII text ("IN", "TO", "FOR" ...).
String option_name(char const* name);
// Pushes an option without a report (a name already in the list keeps its
// first option); the list owns the option from the call on.
void push_unreported(option_ptr_list& list, Own<Option> option);
// A valued option located at its value, and a flag located at `at`.
void push_value(option_ptr_list& list, char const* name, Own<Operand> value);
void push_flag(option_ptr_list& list, char const* name, Loc const& at);
// A BasicCommand of `code` at `span` holding `options`.
void basic_command(XBASESTYPE* out, Loc const& span, int code, Own<option_ptr_list> options);

// ---- the guard ----

// Called by the ACTION macro of the grammar when a helper threw: records a
// syntax error at the rule's span in the Scanner.
void action_failed(Context const& ctx, Loc const& where) noexcept;

template <typename F>
bool run_action(F&& body) noexcept {
    try {
        body();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tarvokit::grammar
