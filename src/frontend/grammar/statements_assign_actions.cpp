// Actions of the assignment, output and text-merge statements.
#include "frontend/grammar/statements_assign_actions.h"

#include "tarvokit/trace.h"

namespace tarvokit::grammar {

// Turns assignment, output, backslash, TEXT and STORE lines into statement nodes, left as raw
// pointers in out->statement. Operands and option lists stay with their owners until the node's
// constructor has returned, so an exception before that frees them. Class events are sent before
// the node is built. Operand texts are dropped; only backslash_line keeps its text, as the content
// of the line.
void assign(XBASESTYPE* out, Loc const& span, Expr target, Expr value) {
    TARVOKIT_TRACE();
    out->statement = new Cmd_Assign(span, target.node.get(), value.node.get());
    target.node.release();
    value.node.release();
}

void echo(XBASESTYPE* out, Loc const& span, Expr values, int new_line) {
    TARVOKIT_TRACE();
    // Cmd_Echo gets a list in both cases. A node that is present must be an OperandList, because
    // the cast below does not check it.
    Own<Operand> list = values.node ? std::move(values.node)
                                    : std::make_unique<OperandList>(document_location_st{});
    out->statement = new Cmd_Echo(span, static_cast<OperandList*>(list.get()), new_line);
    list.release();
}

void backslash_line(Context const& ctx, XBASESTYPE* out, Loc const& span,
                    std::initializer_list<Loc> backslashes, int new_line, Piece const& first,
                    Words text) {
    TARVOKIT_TRACE();
    for (Loc const& at : backslashes) send_class(ctx, SYNTAXINFO_OPERATOR, at);
    String line = text.text ? ctx.scanner->join_text(*text.text) : String(size_t{0}, first.charset);
    out->statement = new Cmd_TextLine(span, new_line, std::move(line));
}

void text_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& keyword_at,
                  Take<option_ptr_list> options) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    // Filled in before the constructor call, so a TEXT without options still has a list to hand
    // over.
    if (!options) options.reset(new option_ptr_list());
    out->statement = new BasicCommand(span, STMT_TEXT, options.get());
    options.release();
}

void store(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& store_at,
           Loc const& to_at, Expr value, Expr targets) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, store_at);
    send_class(ctx, SYNTAXINFO_KEYWORD, to_at);
    out->statement = new Cmd_Store(span, value.node.get(), static_cast<OperandList*>(targets.node.get()));
    value.node.release();
    targets.node.release();
}

}  // namespace tarvokit::grammar
