// Actions of the SET and environment commands.
#include "frontend/grammar/statements_set_actions.h"

#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {

namespace {

// A free-text file name written as one quoted string ("...", '...' or
// [...]) names the file inside the quotes.
void drop_enclosing_quotes(Operand* node) {
    // Unchecked cast: the node must be a string constant, as the one free_text_command creates is.
    auto* constant = static_cast<Const_String*>(node);
    // In UTF-8 a quote or bracket is one byte that cannot occur inside a longer character, so the
    // byte tests below are sound for non-ASCII names too.
    std::string bytes = constant->value.u8str();
    // A lone quote would otherwise count as both the opening and the closing one.
    if (bytes.size() < 2) return;
    char open = bytes.front();
    char close = open == '[' ? ']' : open;
    if ((open != '"' && open != '\'' && open != '[') || bytes.back() != close) return;
    // The first closing quote after the opening one must also be the last byte. "a.txt" has it at
    // index 6 of 7 bytes and becomes a.txt, but "a" + "b" has it at index 2 of 9 and stays whole.
    if (bytes.find(close, 1) != bytes.size() - 1) return;
    // Read before the value is replaced, so the shortened text can be converted back to the
    // character set the constant had.
    Charset const* charset = constant->value.get_charset();
    String inner = String::fromBytes(bytes.data() + 1, bytes.size() - 2, Charset::utf8);
    inner.convert(charset);
    constant->value = inner;
}

}  // namespace
void set_flag(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
              char const* setting, Loc const& setting_at, Expr value) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    // The list stays owned here until basic_command receives it, so an exception while an option
    // is pushed frees it.
    auto options = std::make_unique<option_ptr_list>();
    push_flag(*options, setting, setting_at);
    push_value(*options, "TO", std::move(value.node));
    basic_command(out, span, STMT_SET, std::move(options));
}

void valued_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                    int code, char const* name, Expr value) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    auto options = std::make_unique<option_ptr_list>();
    push_value(*options, name, std::move(value.node));
    basic_command(out, span, code, std::move(options));
}

void set_file_list(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                   int code, Expr files, bool additive, Loc const& additive_at) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    auto options = std::make_unique<option_ptr_list>();
    // The two tests are independent: ADDITIVE without files gives a list holding the flag alone.
    if (files.node) push_value(*options, "PATH", std::move(files.node));
    if (additive) push_flag(*options, "ADDITIVE", additive_at);
    basic_command(out, span, code, std::move(options));
}

void set_textmerge(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                   Take<option_ptr_list> options) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    // The caller's list is handed on as it came; no option is added here.
    basic_command(out, span, STMT_SET_TEXTMERGE_TO, std::move(options));
}

void free_text_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                       int code, char const* name, Loc const& text_at, Words text, bool literal,
                       bool trim) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    if (literal) send_class(ctx, SYNTAXINFO_NUMBER, text_at);
    // Must come before the constant is made, which is built from these pieces. It also lets the
    // quote test work: with a blank left after "a.txt" the last byte would not be the closing
    // quote, and the quotes would stay.
    if (trim) drop_trailing_blanks(*text.text);
    Own<Operand> value(ctx.scanner->create_const_string(text_at, *text.text));
    // RUN keeps its text: it is a command line, where quotes have a meaning.
    if (code != STMT_RUN) drop_enclosing_quotes(value.get());
    auto options = std::make_unique<option_ptr_list>();
    push_value(*options, name, std::move(value));
    basic_command(out, span, code, std::move(options));
}

}  // namespace tarvokit::grammar
