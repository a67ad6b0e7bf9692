// Actions of the expression rules: operators, operands, calls, variables.
#include "frontend/grammar/expressions_actions.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {
namespace {

// Last step of the helpers here that yield an expression. Taking the owner by value lets callers
// pass one of a derived node, such as a FunctionCall or Variable.
void set_expr(XBASESTYPE* out, Own<Operand> node, Text text) noexcept {
    out->expr = release(std::move(node), std::move(text));
}

// The operands come by reference and are let go only after the constructor has returned, so a
// throw leaves them with their owners. Their texts are not touched; callers join those separately.
Own<Operand> make_binary(Loc const& span, int op, Expr& left, Expr& right) {
    auto node = std::make_unique<BinaryOperator>(span, op, left.node.get(), right.node.get());
    left.node.release();
    right.node.release();
    return node;
}

// Same hand-over as in make_binary, with one operand: the caller's owner is empty afterwards.
Own<Operand> make_unary(Loc const& span, int op, Own<Operand>& operand) {
    auto node = std::make_unique<UnaryOperator>(span, op, operand.get());
    operand.release();
    return node;
}

void set_m_prefix(Operand* variable) noexcept {
    static_cast<Variable*>(variable)->m_prefix = true;
}

}  // namespace

// Node and text are built side by side. For "a + b" the left text "a" is extended by the blank,
// "+", the blank and "b", while the node links the two operand nodes. In a chain such as "a + b +
// c" the left text is already "a + b", so the source spelling survives at each level.
void binary(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Expr left,
            Piece const& b1, Loc const& op_at, Piece const& op_piece, Piece const& b2, Expr right) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_OPERATOR, op_at);
    Text text = extend(std::move(left.text), b1, op_piece, b2, right.text);
    set_expr(out, make_binary(span, op, left, right), std::move(text));
}

void binary2(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Expr left,
             Piece const& b1, Loc const& first_at, Piece const& first, Loc const& second_at,
             Piece const& second, Piece const& b2, Expr right) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_OPERATOR, first_at);
    send_class(ctx, SYNTAXINFO_OPERATOR, second_at);
    // No blank can be passed for the gap between the two characters, so "<=" is put back as one
    // unbroken operator.
    Text text = extend(std::move(left.text), b1, first, second, b2, right.text);
    set_expr(out, make_binary(span, op, left, right), std::move(text));
}

// The operator comes as a list of pieces, not as a single one, so its whole text is spliced in
// between the blanks.
void word_binary(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Expr left,
                 Piece const& b1, Loc const& op_at, Words op_text, Piece const& b2, Expr right) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_OPERATOR, op_at);
    Text text = extend(std::move(left.text), b1, op_text.text, b2, right.text);
    set_expr(out, make_binary(span, op, left, right), std::move(text));
}

void dotted_binary(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Expr left,
                   Piece const& b1, Loc const& first_dot, Loc const& last_dot,
                   std::initializer_list<Piece> op_pieces, Piece const& b2, Expr right) {
    TARVOKIT_TRACE();
    // The event location is made from the start of the first dot and the end of the last, so
    // ".AND." is reported once, dots included.
    send_class(ctx, SYNTAXINFO_OPERATOR, Loc{first_dot.start, last_dot.end});
    // The pieces of the operator come as a list, so they are added one by one in a loop, between
    // the two blanks.
    TextBuilder b(std::move(left.text));
    b.add(b1);
    for (Piece const& p : op_pieces) b.add(p);
    b.add(b2).add(right.text);
    set_expr(out, make_binary(span, op, left, right), b.take());
}

void not_equal(Context const& ctx, XBASESTYPE* out, Loc const& span, Expr left, Piece const& b1,
               Loc const& op_at, Piece const& op_piece, Piece const& b2, Expr right) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_OPERATOR, op_at);
    Text text = extend(std::move(left.text), b1, op_piece, b2, right.text);
    // "a # b" becomes Not(Eq(a, b)). The Eq node must come first, as it empties both operand
    // owners and is then itself handed to the Not node. The text still reads "a # b", so tree and
    // text differ in shape here.
    Own<Operand> equal = make_binary(span, BinaryOperator::Eq, left, right);
    set_expr(out, make_unary(span, UnaryOperator::Not, equal), std::move(text));
}

void word_not(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& op_at,
              Words op_text, Piece const& blank, Expr operand) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_OPERATOR, op_at);
    // The operator's own text is the start that the blank and the operand's text are added to.
    Text text = extend(std::move(op_text.text), blank, operand.text);
    set_expr(out, make_unary(span, UnaryOperator::Not, operand.node), std::move(text));
}

// The caller picks the operator through `op`. The text starts from a single piece, hence text_of
// and not extend.
void prefix(Context const& ctx, XBASESTYPE* out, Loc const& span, int op, Loc const& op_at,
            Piece const& op_piece, Piece const& blank, Expr operand) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_OPERATOR, op_at);
    Text text = text_of(op_piece, blank, operand.text);
    set_expr(out, make_unary(span, op, operand.node), std::move(text));
}

void unary_plus(Context const& ctx, XBASESTYPE* out, Loc const& op_at, Piece const& op_piece,
                Piece const& blank, Expr operand) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_OPERATOR, op_at);
    Text text = text_of(op_piece, blank, operand.text);
    // No node is made for the plus, so the tree has the operand alone, at its own location; only
    // the text shows the sign.
    set_expr(out, std::move(operand.node), std::move(text));
}

// Parentheses get a node of their own, so the tree keeps the grouping that was written. Blanks
// inside them go into the text: "( a )" stays "( a )".
void parens(XBASESTYPE* out, Loc const& span, Piece const& open, Piece const& b1, Expr inner,
            Piece const& b2, Piece const& close) {
    TARVOKIT_TRACE();
    Text text = text_of(open, b1, inner.text, b2, close);
    set_expr(out, make_unary(span, UnaryOperator::Parens, inner.node), std::move(text));
}

namespace {

// Shared end of the three call forms. The raw pointer is taken before the node is moved into
// `out`, and the event goes out last, when the call is complete. The event only lends the call:
// `out` still holds it, unlike a delivered statement, which changes hands.
void finish_call(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& event_at,
                 String name, Own<OperandList> args, Text text) {
    auto node = std::make_unique<FunctionCall>(span, std::move(name), args.get());
    args.release();
    FunctionCall* call = node.get();
    set_expr(out, std::move(node), std::move(text));
    send_event(ctx, EVENT_FUNCTION_CALL, parse_event_st{.call = call}, event_at);
}

}  // namespace

void empty_call(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& name_at,
                Piece const& name, Piece const& b1, Piece const& open, Loc const& blank_at,
                Piece const& b2, Piece const& close) {
    TARVOKIT_TRACE();
    Text text = text_of(name, b1, open, b2, close);
    // A call without arguments gets an empty OperandList placed at the blank, not a null one, so
    // code that walks the arguments needs no special case for it.
    finish_call(ctx, out, span, name_at, name_of(ctx, name), std::make_unique<OperandList>(blank_at),
                std::move(text));
}

void call(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& name_at,
          Piece const& name, Piece const& b1, Piece const& open, Piece const& b2, Expr args,
          Piece const& b3, Piece const& close) {
    TARVOKIT_TRACE();
    Text text = text_of(name, b1, open, b2, args.text, b3, close);
    // The cast is unchecked: `args` must hold an OperandList. Its owner is switched to the derived
    // type here, as finish_call requires.
    Own<OperandList> list(static_cast<OperandList*>(args.node.release()));
    finish_call(ctx, out, span, name_at, name_of(ctx, name), std::move(list), std::move(text));
}

// A cast becomes an ordinary call named CAST with two arguments. "cast(x as I)" gives the operand
// x and the string constant "I", while the text keeps the spelling of the source. The name is
// fixed, whatever case was typed.
void cast_call(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& cast_at,
               std::initializer_list<Piece> head, Expr operand, std::initializer_list<Piece> as,
               Loc const& type_at, Piece const& type, std::initializer_list<Piece> tail) {
    TARVOKIT_TRACE();
    TextBuilder b;
    for (Piece const& p : head) b.add(p);
    b.add(operand.text);
    for (Piece const& p : as) b.add(p);
    b.add(type);
    for (Piece const& p : tail) b.add(p);

    auto args = std::make_unique<ptr_list<Operand>>();
    // The order matters: operand first, then type. The operand's text was copied into the builder
    // above, so only its node is moved here.
    args->push_back(std::move(operand.node));
    args->push_back(Own<Operand>(ctx.scanner->create_const_string(type_at, type)));
    finish_call(ctx, out, span, cast_at, String::fromBytes("CAST", Charset::ascii),
                operand_list(span, std::move(args)), b.take());
}

void variable(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& name_at,
              Piece const& name) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_VARIABLE, name_at);
    // The flag starts out false; mark_variable or indexed_variable may set it later on this same
    // node.
    auto node = std::make_unique<Variable>(span, name_of(ctx, name), false);
    set_expr(out, std::move(node), text_of(name));
}

// Only the M is reported, as a keyword; unlike in variable, the name gets no class event here. The
// flag is true from the start, and the prefix remains visible in the text.
void m_variable(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& m_at,
                Piece const& m, Piece const& b1, Words op, Piece const& b2, Piece const& name) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, m_at);
    Text text = text_of(m, b1, op.text, b2, name);
    auto node = std::make_unique<Variable>(span, name_of(ctx, name), true);
    set_expr(out, std::move(node), std::move(text));
}

// The node is changed in place and passed on with its text; no new node is made.
void mark_variable(XBASESTYPE* out, Expr var) {
    set_m_prefix(var.node.get());
    set_expr(out, std::move(var.node), std::move(var.text));
}

void indexed_variable(XBASESTYPE* out, Loc const& span, Expr var, Piece const& b1,
                      Piece const& open, Piece const& b2, Expr index, Piece const& b3,
                      Piece const& close) {
    TARVOKIT_TRACE();
    Text text = extend(std::move(var.text), b1, open, b2, index.text, b3, close);
    // The flag goes on the inner variable before it is wrapped, since the new node is a
    // VariableWithIndex and not that Variable.
    set_m_prefix(var.node.get());
    // `index` must hold an OperandList, as the cast is unchecked. Both parts are released only
    // once the new node has them.
    auto node = std::make_unique<VariableWithIndex>(span, var.node.get(),
                                                    static_cast<OperandList*>(index.node.get()));
    var.node.release();
    index.node.release();
    set_expr(out, std::move(node), std::move(text));
}

}  // namespace tarvokit::grammar
