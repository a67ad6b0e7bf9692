// Actions of the declaration, procedure and class statements.
#include "frontend/grammar/statements_declarations_actions.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {
void define_class(Context const& ctx, XBASESTYPE* out, Loc const& define_at, Loc const& class_at,
                  Piece const& name, Take<AsClause> parent, bool olepublic) {
    TARVOKIT_TRACE();
    send_keywords(ctx, {define_at, class_at});
    out->statement = new Cmd_DefineClass(define_at, name_of(ctx, name), parent.get(), olepublic ? 1 : 0);
    parent.release();
}

// Sends no keyword classes, unlike its neighbours. A null parameter list or result type goes to
// the node as null; no empty list is put in its place, as declare does.
void function_header(Context const& ctx, XBASESTYPE* out, Loc const& span, int visibility,
                     Piece const& name, Take<ptr_list<Definition>> parameters,
                     Take<AsClause> result_type) {
    TARVOKIT_TRACE();
    out->statement = new Cmd_Function(span, name_of(ctx, name), parameters.get(), visibility,
                                      result_type.get());
    parameters.release();
    result_type.release();
}

void declaration_list(Context const& ctx, XBASESTYPE* out, Loc const& at,
                      std::initializer_list<Loc> keywords, int code,
                      Take<ptr_list<Definition>> items) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    out->statement = new Cmd_DeclarationList(at, code, items.get());
    items.release();
}

void private_pattern(Context const& ctx, XBASESTYPE* out, Loc const& span,
                     std::initializer_list<Loc> keywords, char const* clause, Words text) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    // The node takes the pattern to include and the pattern to exclude, so these two are the
    // defaults for whichever side the clause leaves out.
    String all = String::fromBytes("*", Charset::ascii);
    String none(size_t{0}, Charset::ascii);
    if (clause == nullptr) {
        out->statement = new Cmd_PrivatePattern(span, std::move(all), std::move(none));
        return;
    }
    // Trailing blanks end the line; they are not part of the pattern.
    drop_trailing_blanks(*text.text);
    String pattern = ctx.scanner->join_text(*text.text);
    // Only the first letter is tested, so a non-null clause must be one of the two capitalised
    // words; whatever does not start with L is treated as EXCEPT.
    bool like = clause[0] == 'L';
    // LIKE a* gives the pair "a*" and none, while EXCEPT a* gives "*" and "a*".
    out->statement = like ? new Cmd_PrivatePattern(span, std::move(pattern), std::move(none))
                          : new Cmd_PrivatePattern(span, std::move(all), std::move(pattern));
}

void declare(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& declare_at,
             Loc const& in_at, int result_type, Piece const& name, Expr library,
             Take<ptr_list<DeclareParameter>> parameters) {
    TARVOKIT_TRACE();
    send_keywords(ctx, {declare_at, in_at});
    // The node is handed a list object even when the statement has no parameters; here that list
    // is simply empty.
    if (!parameters) parameters.reset(new ptr_list<DeclareParameter>());
    out->statement = new Cmd_Declare(span, result_type, name_of(ctx, name), library.node.get(),
                                     parameters.get());
    library.node.release();
    parameters.release();
}

void operand_statement(Context const& ctx, XBASESTYPE* out, Loc const& span,
                       std::initializer_list<Loc> keywords, int code, Expr operand) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    out->statement = new Cmd_Operand(span, code, operand.node.get());
    operand.node.release();
}

void pragma(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name, Expr args) {
    TARVOKIT_TRACE();
    // The cast is unchecked: args must hold an OperandList or be null, and a null pointer stays
    // null through it.
    out->statement = new Cmd_Pragma(span, name_of(ctx, name), static_cast<OperandList*>(args.node.get()));
    args.node.release();
}

}  // namespace tarvokit::grammar
