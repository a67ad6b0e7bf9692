// Actions of the command option lists.
#include "frontend/grammar/options_actions.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {
namespace {

// Builds Option records from command clauses and collects them into lists that drop repeats.
// Single options leave through out->option; the list actions push them with push_unreported, so
// the order of the pushes decides which of two options with the same name stays. An operand
// written without a keyword is wrapped by positional, which sends no class event and leaves the
// operand's text behind. The ON/OFF and STEP actions give expressions instead of options: a node
// together with its source text.
Own<Option> positional(char const* name, Loc const& at, Expr& value) {
    auto option = std::make_unique<Option>(option_name(name), at, value.node.get());
    value.node.release();
    return option;
}

}  // namespace

void text_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& span,
                 Loc const& keyword_at, Loc const& value_at, Expr value) {
    TARVOKIT_TRACE();
    // Stands in when value.text is null, so that the string constant is then made from an empty
    // list of pieces.
    scan_string_list_st none;
    Own<Operand> text(ctx.scanner->create_const_string(value_at, value.text ? *value.text : none));
    auto option = std::make_unique<Option>(option_name(name), span, text.get());
    text.release();
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    out->option = option.release();
}

void located_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& at,
                    std::initializer_list<Loc> keywords, Expr value) {
    TARVOKIT_TRACE();
    auto option = std::make_unique<Option>(option_name(name), at, value.node.get());
    value.node.release();
    // The events go out after the option has taken over its value, in the order in which the
    // caller lists the keywords.
    for (Loc const& k : keywords) send_class(ctx, SYNTAXINFO_KEYWORD, k);
    out->option = option.release();
}

void words_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& span,
                  std::initializer_list<Loc> keywords) {
    TARVOKIT_TRACE();
    auto option = std::make_unique<Option>(option_name(name), span);
    for (Loc const& k : keywords) send_class(ctx, SYNTAXINFO_KEYWORD, k);
    out->option = option.release();
}

void options_of(XBASESTYPE* out, Take<Option> first, Take<Option> second) {
    TARVOKIT_TRACE();
    auto list = std::make_unique<option_ptr_list>();
    push_unreported(*list, std::move(first));
    push_unreported(*list, std::move(second));
    out->options = list.release();
}

void positional_options(XBASESTYPE* out, char const* name, Loc const& value_at, Expr value) {
    TARVOKIT_TRACE();
    auto list = std::make_unique<option_ptr_list>();
    push_unreported(*list, positional(name, value_at, value));
    out->options = list.release();
}

void option_then_positional(XBASESTYPE* out, Take<Option> first, char const* name,
                            Loc const& value_at, Expr value) {
    TARVOKIT_TRACE();
    auto list = std::make_unique<option_ptr_list>();
    push_unreported(*list, std::move(first));
    push_unreported(*list, positional(name, value_at, value));
    out->options = list.release();
}

// The operand is pushed first, so it stays if `second` has the same name; in
// option_then_positional the keyword option would stay.
void positional_then_option(XBASESTYPE* out, char const* name, Loc const& value_at, Expr value,
                            Take<Option> second) {
    TARVOKIT_TRACE();
    auto list = std::make_unique<option_ptr_list>();
    push_unreported(*list, positional(name, value_at, value));
    push_unreported(*list, std::move(second));
    out->options = list.release();
}

// `list` must not be null, since it is dereferenced at once. The same list object is passed on,
// not a copy.
void push_silently(XBASESTYPE* out, Take<option_ptr_list> list, Take<Option> option) {
    TARVOKIT_TRACE();
    push_unreported(*list, std::move(option));
    out->options = list.release();
}

void on_off(Context const& ctx, XBASESTYPE* out, Loc const& at, bool value, Piece const& word) {
    TARVOKIT_TRACE();
    Text text = text_of(word);
    Own<Operand> node = std::make_unique<Const_Logical>(at, value);
    send_class(ctx, SYNTAXINFO_KEYWORD, at);
    out->expr = release(std::move(node), std::move(text));
}

void no_step(XBASESTYPE* out) {
    TARVOKIT_TRACE();
    // The missing node alone shows that STEP was not written; the text is a new empty list, not a
    // null pointer.
    out->expr = {nullptr, new scan_string_list_st};
}

void step(Context const& ctx, XBASESTYPE* out, Loc const& step_at, Piece const& blank_before,
          Piece const& keyword, Piece const& blank_after, Expr value) {
    TARVOKIT_TRACE();
    // The text covers more than the node: for STEP 2 the node is just the 2, while the text also
    // has the keyword and both blanks.
    Text text = text_of(blank_before, keyword, blank_after, value.text);
    send_class(ctx, SYNTAXINFO_KEYWORD, step_at);
    out->expr = release(std::move(value.node), std::move(text));
}

}  // namespace tarvokit::grammar
