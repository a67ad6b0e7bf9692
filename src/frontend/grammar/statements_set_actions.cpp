// Actions of the SET and environment commands.
#include "frontend/grammar/statements_set_actions.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {
namespace {

void send_keywords(Context const& ctx, SetKeywords keywords) {
    for (Loc const& k : keywords) send_class(ctx, SYNTAX_KEYWORD, k);
}

String option_name(char const* name) { return String::fromBytes(name, Charset::ascii); }

void push_value(option_ptr_list& list, char const* name, Own<Operand> value) {
    auto option = std::make_unique<Option>(option_name(name), value.get());
    value.release();
    list.push(option.release(), nullptr, nullptr);
}

void push_flag(option_ptr_list& list, char const* name, Loc const& at) {
    list.push(new Option(option_name(name), at), nullptr, nullptr);
}

void set_command(XBASESTYPE* out, Loc const& span, int code, Own<option_ptr_list> options) {
    out->statement = new BasicCommand(span, code, options.get());
    options.release();
}

// A blank-run piece starts with a space or a tab (the tokenizer's rule).
bool is_blank_piece(Piece const& piece) {
    if (piece.byte_length == 0) return true;
    char32_t c = piece.charset->peek_next(piece.begin, piece.end);
    return c == U' ' || c == U'\t';
}

}  // namespace

void set_flag(Context const& ctx, XBASESTYPE* out, Loc const& span, SetKeywords keywords,
              char const* setting, Loc const& setting_at, Expr value) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    auto options = std::make_unique<option_ptr_list>();
    push_flag(*options, setting, setting_at);
    push_value(*options, "TO", std::move(value.node));
    set_command(out, span, STMT_SET, std::move(options));
}

void valued_command(Context const& ctx, XBASESTYPE* out, Loc const& span, SetKeywords keywords,
                    int code, char const* name, Expr value) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    auto options = std::make_unique<option_ptr_list>();
    push_value(*options, name, std::move(value.node));
    set_command(out, span, code, std::move(options));
}

void set_file_list(Context const& ctx, XBASESTYPE* out, Loc const& span, SetKeywords keywords,
                   int code, Expr files, bool additive, Loc const& additive_at) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    auto options = std::make_unique<option_ptr_list>();
    if (files.node) push_value(*options, "PATH", std::move(files.node));
    if (additive) push_flag(*options, "ADDITIVE", additive_at);
    set_command(out, span, code, std::move(options));
}

void set_textmerge(Context const& ctx, XBASESTYPE* out, Loc const& span, SetKeywords keywords,
                   Take<option_ptr_list> options) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    set_command(out, span, STMT_SET_TEXTMERGE_TO, std::move(options));
}

void free_text_command(Context const& ctx, XBASESTYPE* out, Loc const& span, SetKeywords keywords,
                       int code, char const* name, Loc const& text_at, Words text, bool literal,
                       bool trim) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    if (literal) send_class(ctx, SYNTAX_LITERAL, text_at);
    if (trim) {
        auto& pieces = text.text->pieces;
        while (!pieces.empty() && is_blank_piece(pieces.back())) pieces.pop_back();
    }
    Own<Operand> value(ctx.scanner->create_const_string(text_at, *text.text));
    auto options = std::make_unique<option_ptr_list>();
    push_value(*options, name, std::move(value));
    set_command(out, span, code, std::move(options));
}

}  // namespace tarvokit::grammar
