// Actions of the declaration rules.
#include "frontend/grammar/declarations_actions.h"

#include "tarvokit/trace.h"

namespace tarvokit::grammar {
namespace {

// Common end of declared_var and array_declarator; a null `dimensions` means a plain variable.
// Both casts are unchecked, so `var` must hold a Variable and `dimensions`, when given, an
// OperandList. The parts are passed with get() and released only once the Definition exists, so if
// building it throws, their owners still free them.
void set_definition(XBASESTYPE* out, Expr& var, Expr* dimensions, Take<AsClause>& type) {
    static_cast<Variable*>(var.node.get())->m_prefix = true;
    auto* list = dimensions ? static_cast<OperandList*>(dimensions->node.get()) : nullptr;
    auto definition = std::make_unique<Definition>(var.node.get(), list, type.get());
    var.node.release();
    if (dimensions) dimensions->node.release();
    type.release();
    out->definition = definition.release();
}

}  // namespace

void declared_var(XBASESTYPE* out, Expr var, Take<AsClause> type) {
    TARVOKIT_TRACE();
    set_definition(out, var, nullptr, type);
}

void array_declarator(XBASESTYPE* out, Expr var, Expr dimensions, Take<AsClause> type) {
    TARVOKIT_TRACE();
    set_definition(out, var, &dimensions, type);
}

void start_definitions(XBASESTYPE* out, Take<Definition> first) {
    out->definitions = list_of<Definition>(std::move(first)).release();
}

// The list that came in goes back out with one more item at its end, so definitions stay in source
// order.
void append_definition(XBASESTYPE* out, Take<ptr_list<Definition>> list, Take<Definition> item) {
    list->push_back(std::move(item));
    out->definitions = list.release();
}

// The pieces of the type are joined into one string for the node. Only the node of `of_library` is
// used here; its text is not carried on.
void as_clause(Context const& ctx, XBASESTYPE* out, Loc const& as_at, Words type,
               Expr of_library) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, as_at);
    auto clause = std::make_unique<AsClause>(ctx.scanner->join_text(*type.text), of_library.node.get());
    of_library.node.release();
    out->as_clause = clause.release();
}

void of_clause(Context const& ctx, XBASESTYPE* out, Loc const& of_at, Piece const& of,
               Piece const& blank, Loc const& name_at, Words name) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, of_at);
    // The node holds the name alone, while the text keeps OF, the blank and the name as written.
    Own<Operand> node(ctx.scanner->create_const_string(name_at, *name.text));
    Text text = text_of(of, blank, name.text);
    out->expr = release(std::move(node), std::move(text));
}

// The builder takes over the text already in `list`, so the new pieces follow it in order. The
// result is text only, with no node.
void append_pieces(XBASESTYPE* out, Words list, std::initializer_list<Piece> pieces) {
    TextBuilder b(std::move(list.text));
    for (Piece const& p : pieces) b.add(p);
    out->pieces = b.take().release();
}

void name_operand(Context const& ctx, XBASESTYPE* out, Loc const& at, Piece const& name) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_NUMBER, at);
    // Operand is spelled out in the release call because the owner is of the derived type
    // NameOperand.
    auto node = std::make_unique<NameOperand>(at, name_of(ctx, name));
    out->expr = release<Operand>(std::move(node), text_of(name));
}

void literal_name(Context const& ctx, XBASESTYPE* out, Loc const& at, Words text) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_NUMBER, at);
    // The constant must be made first: the next line moves the same text away.
    Own<Operand> node(ctx.scanner->create_const_string(at, *text.text));
    out->expr = release(std::move(node), std::move(text.text));
}

}  // namespace tarvokit::grammar
