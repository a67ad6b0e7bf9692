// Actions of the start rules and of the statement-line rules.
#include "frontend/grammar/lines_actions.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {
namespace {

// The statement changes hands here: it is released before the call, and nothing on this side frees
// it afterwards, so the callback must take it over.
void deliver(Context const& ctx, Own<Statement> statement, Loc const& at) {
    if (ctx.callback == nullptr) return;  // nobody takes it: freed here
    Statement* s = statement.release();
    ctx.callback(ctx.user, EVENT_STATEMENT, parse_event_st{.statement = s}, at);
}

}  // namespace

void deliver_statement(Context const& ctx, Loc const& at, Take<Statement> statement) {
    deliver(ctx, std::move(statement), at);
}

// Same hand-over as in deliver, for an expression. Only the node goes out; the text that came with
// it is dropped.
void deliver_operand(Context const& ctx, Loc const& at, Expr operand) {
    if (ctx.callback == nullptr) return;
    Operand* node = operand.node.release();
    ctx.callback(ctx.user, EVENT_OPERAND, parse_event_st{.operand = node}, at);
}

// The lines inside TEXT start with a token that stands in no source: their
// statements are placed at their own text (an empty line at its end), so
// that a report about one quotes that line.
void empty_text_line(Context const& ctx, Loc const&, Loc const& end_at) {
    TARVOKIT_TRACE();
    // An empty line still gives a statement, with a string of length zero, so blank lines inside
    // the text are not lost.
    deliver(ctx, std::make_unique<Cmd_TextLine>(end_at, 1, String(size_t{0}, Charset::ascii)),
            end_at);
}

void text_line(Context const& ctx, Loc const&, Loc const& text_at, Words text) {
    TARVOKIT_TRACE();
    // The pieces of the line are joined into one string, which the statement carries.
    auto line = std::make_unique<Cmd_TextLine>(text_at, 1, ctx.scanner->join_text(*text.text));
    deliver(ctx, std::move(line), text_at);
}

// The keyword is reported first, then the statement is delivered at the same place. The unnamed
// location is not used.
void endtext_line(Context const& ctx, Loc const&, Loc const& keyword_at) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    deliver(ctx, std::make_unique<BasicCommand>(keyword_at, STMT_ENDTEXT), keyword_at);
}

void macro_statement(Context const& ctx, Loc const& at, Take<ptr_list<MacroItem>> items) {
    TARVOKIT_TRACE();
    // The items stay owned by `items` until the statement exists, so a throw while it is built
    // does not leak them.
    auto line = std::make_unique<Cmd_MacroLine>(at, items.get(), STMT_MACRO_LINE);
    items.release();
    deliver(ctx, std::move(line), at);
}

// `code` selects which condition this is. With two keywords, two class events go out but a single
// statement, placed at the first of them. `keywords` must not be empty, because its first element
// is read without a check.
void macro_condition(Context const& ctx, int code, std::initializer_list<Loc> keywords,
                     Take<ptr_list<MacroItem>> items) {
    TARVOKIT_TRACE();
    for (Loc const& k : keywords) send_class(ctx, SYNTAXINFO_KEYWORD, k);
    Loc const& at = *keywords.begin();
    auto condition = std::make_unique<Cmd_Condition>(at, code, items.get());
    items.release();
    deliver(ctx, std::move(condition), at);
}

void macro_scan(Context const& ctx, Loc const& keyword_at, Take<ptr_list<MacroItem>> items) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    // The same BasicCommand type as for ENDTEXT, here with the macro items as a third argument.
    auto scan = std::make_unique<BasicCommand>(keyword_at, STMT_SCAN, items.get());
    items.release();
    deliver(ctx, std::move(scan), keyword_at);
}

// An expression standing alone becomes an assignment with a null target: "f(x)" gives
// Cmd_Assign(span, nullptr, f(x)). The operand is released only after the new statement has been
// built.
void bare_operand(XBASESTYPE* out, Loc const& span, Expr operand) {
    TARVOKIT_TRACE();
    out->statement = new Cmd_Assign(span, nullptr, operand.node.get());
    operand.node.release();
}

// The class event covers the keyword alone, while the statement is placed at the whole span.
// Nothing is delivered here; the statement is left in `out`.
void keyword_statement(Context const& ctx, XBASESTYPE* out, Loc const& span,
                       Loc const& keyword_at, int code) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    out->statement = new Statement(span, code);
}

// Differs from keyword_statement only in the type of the node, so choose between them by what the
// receiver of that code expects.
void keyword_command(Context const& ctx, XBASESTYPE* out, Loc const& span,
                     Loc const& keyword_at, int code) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    out->statement = new BasicCommand(span, code);
}

// A note gives two comment events, one for its keyword and one for its text, but no statement. The
// null is stored explicitly, so whoever reads `out` must allow for it.
void note_line(Context const& ctx, XBASESTYPE* out, Loc const& note_at, Loc const& text_at,
               Words text) {
    send_class(ctx, SYNTAXINFO_COMMENT, note_at);
    send_class(ctx, SYNTAXINFO_COMMENT, text_at);
    out->statement = nullptr;
}

}  // namespace tarvokit::grammar
