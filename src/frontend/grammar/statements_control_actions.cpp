// Actions of the control-flow, error and program-call statements.
#include "frontend/grammar/statements_control_actions.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {
// Builds the statements of control flow, error handling and program calls, sending the class
// events of their keywords before the node is made. Simple statements get a node class of their
// own and take operands as raw pointers, which the owners release once the constructor has
// returned. The others collect named options in a list and pass it to basic_command with a
// statement code. Where clauses were parsed earlier, their list is taken over and extended; a null
// list is replaced by an empty one.
void plain_statement(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                     int code) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    out->statement = new Statement(span, code);
}

// Differs from plain_statement only in the node's type: a BasicCommand, here built without an
// option list.
void plain_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                   int code) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    out->statement = new BasicCommand(span, code);
}

// Only the condition's node goes into the statement; its source text is dropped.
void condition_statement(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                         int code, Expr condition) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    out->statement = new Cmd_Condition(span, code, condition.node.get());
    condition.node.release();
}

void operand_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                     int code, Expr operand) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    out->statement = new Cmd_Operand(span, code, operand.node.get());
    operand.node.release();
}

void return_true(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& return_at) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, return_at);
    // RETURN without a value gets an explicit logical true. It is located at the whole statement,
    // as there is no operand to point to.
    auto value = std::make_unique<Const_Logical>(span, true);
    out->statement = new Cmd_Operand(span, STMT_RETURN, value.get());
    value.release();
}

void return_reference(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& return_at,
                      Expr target) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, return_at);
    auto reference = std::make_unique<Reference>(span, target.node.get());
    // From here `reference` owns the target, so if creating the statement throws, both are freed
    // through it.
    target.node.release();
    out->statement = new Cmd_Operand(span, STMT_RETURN, reference.get());
    reference.release();
}

void assert_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& assert_at,
                    Loc const& expression_at, Expr expression) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, assert_at);
    // expression.text must be present, since it is dereferenced here. For ASSERT x > 0, EXPR holds
    // the comparison's node and EXPRTEXT the string x > 0.
    Own<Operand> text(ctx.scanner->create_const_string(expression_at, *expression.text));
    auto options = std::make_unique<option_ptr_list>();
    push_value(*options, "EXPR", std::move(expression.node));
    push_value(*options, "EXPRTEXT", std::move(text));
    basic_command(out, span, STMT_ASSERT, std::move(options));
}

void error_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& error_at,
                   Expr code, Expr message) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, error_at);
    auto options = std::make_unique<option_ptr_list>();
    push_value(*options, "CODE", std::move(code.node));
    // Without a message the option is left out altogether, so the list then holds CODE alone.
    if (message.node) push_value(*options, "MESSAGE", std::move(message.node));
    basic_command(out, span, STMT_ERROR, std::move(options));
}

void throw_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& throw_at,
                   Expr value) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, throw_at);
    auto options = std::make_unique<option_ptr_list>();
    push_value(*options, "EXPRESSION", std::move(value.node));
    basic_command(out, span, STMT_THROW, std::move(options));
}

// Both nodes are passed as they are, so an absent target or condition reaches Cmd_CatchTo as a
// null pointer.
void catch_statement(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                     Expr target, Expr when) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    out->statement = new Cmd_CatchTo(span, target.node.get(), when.node.get());
    target.node.release();
    when.node.release();
}

void for_statement(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& for_at,
                   Loc const& equals_at, Loc const& to_at, Expr counter, Expr from, Expr limit,
                   Expr step) {
    TARVOKIT_TRACE();
    send_keywords(ctx, {for_at, to_at});
    // The events do not follow the order of the line: FOR and TO go out first, then the = that
    // stands between them.
    send_class(ctx, SYNTAXINFO_OPERATOR, equals_at);
    // For i = 1 TO 10 without STEP the last argument is null, as no_step leaves it. The event for
    // a written STEP comes from step, not from here.
    out->statement = new Cmd_For(span, counter.node.get(), from.node.get(), limit.node.get(),
                                 step.node.get());
    counter.node.release();
    from.node.release();
    limit.node.release();
    step.node.release();
}

void for_each(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
              Take<option_ptr_list> bindings, Expr variable, Expr collection, bool foxobject,
              Loc const& fox_at) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    // The list of bindings is reused, not copied, so its options are already in it when VALUE, IN
    // and FOXOBJECT are pushed.
    Own<option_ptr_list> options(bindings ? bindings.release() : new option_ptr_list());
    if (variable.node) push_value(*options, "VALUE", std::move(variable.node));
    push_value(*options, "IN", std::move(collection.node));
    // fox_at is used only when the flag is set; otherwise its value does not matter.
    if (foxobject) push_flag(*options, "FOXOBJECT", fox_at);
    basic_command(out, span, STMT_FOR_EACH, std::move(options));
}

// The word leaves no node, only its class event and a flag for the enclosing rule to read.
void object_clause(Context const& ctx, XBASESTYPE* out, Loc const& word_at) {
    send_class(ctx, SYNTAXINFO_KEYWORD, word_at);
    out->flag = true;
}

void scan_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& scan_at,
                  Take<option_ptr_list> options) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, scan_at);
    // A SCAN without clauses passes an empty list, not a null one.
    basic_command(out, span, STMT_SCAN, Own<option_ptr_list>(options ? options.release() : new option_ptr_list()));
}

void do_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& do_at,
                Expr file, Take<option_ptr_list> clauses) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, do_at);
    Own<option_ptr_list> options(clauses ? clauses.release() : new option_ptr_list());
    // Pushed after the options of the clauses, so FILENAME is not the first option when clauses
    // are present.
    push_value(*options, "FILENAME", std::move(file.node));
    basic_command(out, span, STMT_DO, std::move(options));
}

}  // namespace tarvokit::grammar
