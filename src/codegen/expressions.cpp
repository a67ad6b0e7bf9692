// Expression code generation: dispatch on operand kind, constants, bare
// names, unary and binary operators with short-circuit AND and OR, the
// containment operator, and operands compiled by reference.
#include <cstring>
#include <iterator>

#include "codegen/codegen.h"
#include "vm/library.h"
#include "services/service_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

using operand_compiler_fn = void (*)(Operand const*, bool, bool, CompiledCodeCollection*,
                                     CodePath&, compiler_type_info_st*);
using operand_ref_compiler_fn = void (*)(Operand const*, bool, CompiledCodeCollection*,
                                         CodePath&, compiler_type_info_st*);
using binary_compiler_fn = void (*)(BinaryOperator const*, CompiledCodeCollection*, CodePath&,
                                    compiler_type_info_st*);

// The starting state of a result: type 0 for not known, not constant, and length -1 for unknown.
// Compilers below fill in only what they can tell, so a result has to start from these values.
constexpr compiler_type_info_st fresh_info{0, false, -1};

// Thrown rather than recorded in the compiler, so an operand no table entry covers ends the
// compilation at once.
[[noreturn]] void not_available() { throw RuntimeError(error_feature_not_available); }

// ---- constants ----

void compile_const_boolean(Operand const* o, bool, bool, CompiledCodeCollection* c, CodePath&,
                           compiler_type_info_st* r) {
    auto const* k = static_cast<Const_Logical const*>(o);
    c->push_back(o->location, k->value ? static_cast<VmOp*>(new VmOpReadConstTrue())
                                       : static_cast<VmOp*>(new VmOpReadConstFalse()));
    r->type = 1;
    r->is_constant = true;
}

// Type 20 is 0x14, so it carries the 0x10 bit that set_logical and the arithmetic operators pass
// on from their operands: an expression with a null literal in it stays marked as possibly null.
void compile_const_null(Operand const* o, bool, bool, CompiledCodeCollection* c, CodePath&,
                        compiler_type_info_st* r) {
    c->push_back(o->location, new VmOpReadConstNull());
    r->type = 20;
    r->is_constant = true;
}

// Serves the constants whose node value goes into the operation unchanged. Type is the number
// reported to the enclosing operator and equals the entry's index in constant_compilers, as 5 for
// integers.
template <class Node, class Op, int Type>
void compile_const_value(Operand const* o, bool, bool, CompiledCodeCollection* c, CodePath&,
                         compiler_type_info_st* r) {
    c->push_back(o->location, new Op(static_cast<Node const*>(o)->value));
    r->type = Type;
    r->is_constant = true;
}

void compile_const_date(Operand const* o, bool, bool, CompiledCodeCollection* c, CodePath&,
                        compiler_type_info_st* r) {
    c->push_back(o->location, new VmOpReadConstDate(date_st{static_cast<Const_Date const*>(o)->value}));
    r->type = 8;
    r->is_constant = true;
}

void compile_const_datetime(Operand const* o, bool, bool, CompiledCodeCollection* c, CodePath&,
                            compiler_type_info_st* r) {
    // The constant holds the bit pattern of a datetime_st.
    datetime_st t{};
    int64_t bits = static_cast<Const_Datetime const*>(o)->value;
    // Copying the bytes reinterprets the integer without a pointer cast, which the aliasing rules
    // forbid. It relies on datetime_st being no larger than the eight bytes of `bits`.
    std::memcpy(&t, &bits, sizeof t);
    c->push_back(o->location, new VmOpReadConstDatetime(t));
    r->type = 9;
    r->is_constant = true;
}

void compile_const_string(Operand const* o, bool, bool, CompiledCodeCollection* c, CodePath&,
                          compiler_type_info_st* r) {
    String const& text = static_cast<Const_String const*>(o)->value;
    c->push_back(o->location, new VmOpReadConstString(text));
    r->type = 10;
    r->is_constant = true;
    // A literal's length is exact, which lets a concatenation work out its own length from its two
    // sides.
    r->length = static_cast<int64_t>(text.length());
}

// Indexed by constant_type, so an entry's position is its meaning; a null entry marks a type that
// has no constant operation and is refused by the lookup below.
constexpr operand_compiler_fn constant_compilers[] = {
    nullptr,                  // 0
    compile_const_boolean,    // 1 Const_Logical
    nullptr,                  // 2
    nullptr,                  // 3
    compile_const_null,       // 4 Const_Null
    compile_const_value<Const_Integer, VmOpReadConstInteger, 5>,
    compile_const_value<Const_Numeric, VmOpReadConstNumeric, 6>,
    compile_const_value<Const_Money, VmOpReadConstMoney, 7>,
    compile_const_date,       // 8
    compile_const_datetime,   // 9
    compile_const_string,     // 10
};

void compile_operand_const_value(Operand const* o, bool u, bool w, CompiledCodeCollection* c,
                                 CodePath& p, compiler_type_info_st* r) {
    int type = static_cast<Constant const*>(o)->constant_type;
    // The negative test has to come before the cast to size_t. Types 0, 2 and 3 lie within the
    // table but are null, and 11 lies past its end; both cases raise the same error.
    if (type < 0 || static_cast<size_t>(type) >= std::size(constant_compilers) ||
        !constant_compilers[type])
        not_available();
    constant_compilers[type](o, u, w, c, p, r);
}

// A bare name stands for its own text, never a constant to fold.
void compile_operand_name(Operand const* o, bool, bool, CompiledCodeCollection* c, CodePath&,
                          compiler_type_info_st* r) {
    String const& name = static_cast<NameOperand const*>(o)->name;
    c->push_back(o->location, new VmOpReadConstString(name));
    r->type = 10;
    r->length = static_cast<int64_t>(name.length());
}

// ---- unary operators ----

void compile_operand_unary(Operand const* o, bool, bool, CompiledCodeCollection* c, CodePath& p,
                           compiler_type_info_st* r) {
    auto const* u = static_cast<UnaryOperator const*>(o);
    if (u->op < 0 || u->op > 2) not_available();
    // The operand writes straight into `r`, so the operator keeps its type and constancy: the
    // negation of the literal 5 is still type 5 and constant. The one operator of 0 to 2 not named
    // below adds no operation, and the operand's value stands as the result.
    compile_operand(u->operand, false, true, c, p, r);
    if (u->op == UnaryOperator::Not)
        c->push_back(o->location, new VmOpUnaryNot());
    else if (u->op == UnaryOperator::Negate)
        c->push_back(o->location, new VmOpUnaryNeg());
}

// ---- binary operators ----

void compile_sides(BinaryOperator const* b, CompiledCodeCollection* c, CodePath& p,
                   compiler_type_info_st* left, compiler_type_info_st* right) {
    // Left is compiled before right, so it is evaluated first and lies deeper on the stack, where
    // the binary operation that follows expects it. Each side has its own info so that the
    // operator can compare them.
    compile_operand(b->left, false, true, c, p, left);
    compile_operand(b->right, false, true, c, p, right);
}

// A logical result is type 1, plus the 0x10 bit if either side has it. Comparing .NULL. (20) with
// an integer (5) gives ((20 | 5) & 0x10) | 1 = 17; two integers give 1.
void set_logical(compiler_type_info_st const& l, compiler_type_info_st const& rt,
                 compiler_type_info_st* r) {
    r->type = ((l.type | rt.type) & 0x10) | 1;
}

// Comparisons: logical, never folded.
template <class Op>
void compile_binary_default(BinaryOperator const* b, CompiledCodeCollection* c, CodePath& p,
                            compiler_type_info_st* r) {
    compiler_type_info_st l = fresh_info, rt = fresh_info;
    compile_sides(b, c, p, &l, &rt);
    c->push_back(b->location, new Op());
    set_logical(l, rt, r);
}

// Arithmetic is constant when both sides are. The result type is worked out only for two strings
// under + or -; in other cases it stays as the caller passed it, apart from the 0x10 bit.
template <class Op>
void compile_constexpr_binary_default(BinaryOperator const* b, CompiledCodeCollection* c,
                                      CodePath& p, compiler_type_info_st* r) {
    compiler_type_info_st l = fresh_info, rt = fresh_info;
    compile_sides(b, c, p, &l, &rt);
    c->push_back(b->location, new Op());
    r->is_constant = l.is_constant && rt.is_constant;
    if ((b->op == BinaryOperator::Add || b->op == BinaryOperator::Sub) && l.type == 10 &&
        rt.type == 10) {
        r->type = 10;
        // The length is known only when both sides have one: "ab" + "cde" gives 2 + 3 = 5. With
        // one side at -1 the sum would be a wrong number, so the result's length is left alone.
        if (l.length != -1 && rt.length != -1) r->length = l.length + rt.length;
    }
    // The bit is added after the type is set, so that the assignment of 10 above cannot wipe it
    // out. For .NULL. + 5 from a fresh result the type becomes 16.
    r->type |= (l.type | rt.type) & 0x10;
}

// Short-circuit AND: a false or null left side jumps to `done`, so the right side and its side
// effects do not run. When the left side is true the right value alone decides, which is why no
// merging operation follows, unlike in OR.
void compile_constexpr_binary_and(BinaryOperator const* b, CompiledCodeCollection* c,
                                  CodePath& p, compiler_type_info_st* r) {
    AddressLabelRecord* done = c->compiler()->create_addresslabel("and false or null");
    compiler_type_info_st l = fresh_info, rt = fresh_info;
    compile_operand(b->left, false, true, c, p, &l);
    auto* jump = new VmOpCondFalseOrNullJumpKeepEsp();
    // The jump goes forward to a place not yet reached, so it carries the label's id; push_label
    // fixes the position after the right side has been compiled.
    jump->target.label = done->id();
    c->push_back(b->left->location, jump);
    compile_operand(b->right, false, true, c, p, &rt);
    c->push_label(done);
    set_logical(l, rt, r);
    r->is_constant = l.is_constant && rt.is_constant;
}

// Short-circuit OR: only a true left side skips the right one. A null left side must go on, since
// .NULL. OR .T. is true, so both values are needed and an extra operation combines them.
void compile_constexpr_binary_or(BinaryOperator const* b, CompiledCodeCollection* c,
                                 CodePath& p, compiler_type_info_st* r) {
    compiler_type_info_st l = fresh_info, rt = fresh_info;
    compile_operand(b->left, false, true, c, p, &l);
    AddressLabelRecord* done = c->compiler()->create_addresslabel("or true");
    auto* jump = new VmOpCondTrueJumpKeepEsp();
    jump->target.label = done->id();
    c->push_back(b->left->location, jump);
    compile_operand(b->right, false, true, c, p, &rt);
    // Has to stand before the label: the path that falls through brings two values to merge, while
    // the jump from a true left side arrives with just the one.
    c->push_back(b->right->location, new VmOpCondTrueOrNullMerge2P());
    c->push_label(done);
    set_logical(l, rt, r);
    r->is_constant = l.is_constant && rt.is_constant;
}

// left $ right is AT(left, right) > 0.
void compile_binary_in_str(BinaryOperator const* b, CompiledCodeCollection* c, CodePath& p,
                           compiler_type_info_st*) {
    Operand const* args[2] = {b->left, b->right};
    // Takes the type of AT's number, which is of no use to the caller. The caller's own info is
    // not touched, so the containment test is never reported as constant. For "b" $ "abc" the code
    // computes 2 > 0.
    compiler_type_info_st info = fresh_info;
    compile_call_spec_do(b->location, args, 2, "at", c, p, &info);
    c->push_back(b->location, new VmOpReadConstInteger(0));
    c->push_back(b->location, new VmOpBinaryGt());
}

// Indexed by BinaryOperator's op, so the order of the entries must follow the operator numbers; a
// new operator needs its entry at its own number.
constexpr binary_compiler_fn binary_operator_compilers[] = {
    compile_constexpr_binary_default<VmOpBinaryAdd>,  // 0 +
    compile_constexpr_binary_default<VmOpBinarySub>,  // 1 -
    compile_constexpr_binary_default<VmOpBinaryMul>,  // 2 *
    compile_constexpr_binary_default<VmOpBinaryDiv>,  // 3 /
    compile_constexpr_binary_default<VmOpBinaryMod>,  // 4 %
    compile_constexpr_binary_default<VmOpBinaryPow>,  // 5 ** ^
    compile_binary_default<VmOpBinaryEq>,             // 6 =
    compile_binary_default<VmOpBinaryLt>,             // 7 <
    compile_binary_default<VmOpBinaryLtEq>,           // 8 <=
    compile_binary_default<VmOpBinaryGt>,             // 9 >
    compile_binary_default<VmOpBinaryGtEq>,           // 10 >=
    compile_binary_default<VmOpBinaryLtGt>,           // 11 <>
    compile_binary_default<VmOpBinaryEqEq>,           // 12 ==
    compile_constexpr_binary_and,                     // 13 AND
    compile_constexpr_binary_or,                      // 14 OR
    compile_binary_in_str,                            // 15 $
};

void compile_binary_operator(Operand const* o, bool, bool, CompiledCodeCollection* c,
                             CodePath& p, compiler_type_info_st* r) {
    auto const* b = static_cast<BinaryOperator const*>(o);
    if (b->op < 0 || static_cast<size_t>(b->op) >= std::size(binary_operator_compilers))
        not_available();
    binary_operator_compilers[b->op](b, c, p, r);
}

// ---- references ----

void compile_operand_reference(Operand const* o, bool allow_undefined, bool want_value,
                               CompiledCodeCollection* c, CodePath& p,
                               compiler_type_info_st* r) {
    // Where a value is wanted the reference is dropped and its target compiled instead. Otherwise
    // the target is compiled by reference with no value fallback, so a reference to a sum such as
    // a + b records an error.
    if (want_value)
        compile_operand(static_cast<Reference const*>(o)->target, allow_undefined, false, c, p, r);
    else
        compile_operand_ref(o, allow_undefined, false, c, p, r);
}

// Indexed by the operand's kind. The null entries are refused in compile_operand, so an operand
// list reaching it as a single operand raises an error instead of calling through null.
constexpr operand_compiler_fn operand_compilers[] = {
    nullptr,                      // 0
    nullptr,                      // 1 OperandList: no value of its own
    compile_operand_name,         // 2
    compile_operand_const_value,  // 3
    compile_operand_variable,     // 4
    compile_variable_with_index,  // 5
    compile_operand_path,         // 6
    compile_operand_reference,    // 7
    compile_operand_unary,        // 8
    compile_binary_operator,      // 9
    compile_operand_call,         // 10
};

// Only variables and paths can be passed by reference. Null entries and kinds past the end, such
// as a call (10), take the value fallback or the error in compile_operand_ref.
constexpr operand_ref_compiler_fn operand_ref_compilers[] = {
    nullptr, nullptr, nullptr, nullptr,
    compile_operand_variable_ref,  // 4
    nullptr,
    compile_operand_path_ref,      // 6
};

// Counts the operand nesting of one compilation; a deeper operand than the
// bound is refused before its children are visited.
class DepthGuard {
public:
    explicit DepthGuard(Compiler* c) noexcept : c_(c) { ++c_->depth; }
    // Runs on every way out, including the exception from not_available, so the shared counter
    // stays balanced for the operands compiled next.
    ~DepthGuard() { --c_->depth; }
    // The operand has already counted itself, so nesting of exactly max_operand_depth is still
    // accepted and the next level is the first refused.
    bool too_deep() const noexcept { return c_->depth > max_operand_depth; }
    DepthGuard(DepthGuard const&) = delete;
    DepthGuard& operator=(DepthGuard const&) = delete;

private:
    Compiler* c_;
};

}  // namespace

void compile_operand(Operand const* operand, bool allow_undefined, bool want_value,
                     CompiledCodeCollection* collection, CodePath& path,
                     compiler_type_info_st* result) {
    DepthGuard guard(path.compiler);
    if (guard.too_deep()) {
        // Recorded once, at the first operand past the bound.
        if (path.compiler->depth == max_operand_depth + 1)
            path.compiler->error(error_nesting_level_exceeded, operand->location);
        // No code is emitted and `result` is left as it was, so the operations around it lack a
        // value. The caller must check the compiler's errors before running the program.
        return;
    }
    int kind = operand->kind;
    if (kind < 0 || static_cast<size_t>(kind) >= std::size(operand_compilers) ||
        !operand_compilers[kind])
        not_available();
    operand_compilers[kind](operand, allow_undefined, want_value, collection, path, result);
}

void compile_operand_ref(Operand const* operand, bool allow_undefined, bool value_fallback,
                         CompiledCodeCollection* collection, CodePath& path,
                         compiler_type_info_st* result) {
    // One reference is unwrapped here, so the kind looked up is the target's. A reference directly
    // inside another still has the reference kind and finds no entry.
    if (operand->kind == OPERAND_REFERENCE) operand = static_cast<Reference const*>(operand)->target;
    int kind = operand->kind;
    if (kind >= 0 && static_cast<size_t>(kind) < std::size(operand_ref_compilers) &&
        operand_ref_compilers[kind]) {
        operand_ref_compilers[kind](operand, allow_undefined, collection, path, result);
    } else if (value_fallback) {
        // The fallback compiles a plain value and passes false for allow_undefined, whatever the
        // caller asked for.
        compile_operand(operand, false, true, collection, path, result);
    } else {
        // Recorded, not thrown, so compilation continues and can report further errors; no code is
        // emitted for this operand.
        path.compiler->error(error_temporary_by_reference, operand->location);
    }
}

void compile_operand_list(Operand const* const* items, size_t count,
                          CompiledCodeCollection* collection, CodePath& path) {
    for (size_t i = 0; i < count; ++i) {
        // A new info for each item keeps the type, constancy or length of one from leaking into
        // the next. The values are left on the stack in list order, and a count of 0 emits
        // nothing.
        compiler_type_info_st info = fresh_info;
        compile_operand(items[i], false, true, collection, path, &info);
    }
}

// Emits a value that is already computed, with the same operation and type number as the literal
// compilers above, so that an enclosing operator cannot tell the two apart.
void compile_const_generic(document_location_st const& location, Variant const* value,
                           CompiledCodeCollection* c, CodePath&, compiler_type_info_st* r) {
    switch (value->type) {
    case type_false: c->push_back(location, new VmOpReadConstFalse()); r->type = 1; break;
    case type_null: c->push_back(location, new VmOpReadConstNull()); r->type = 20; break;
    case type_true: c->push_back(location, new VmOpReadConstTrue()); r->type = 1; break;
    case type_integer:
        c->push_back(location, new VmOpReadConstInteger(value->i.value));
        r->type = 5;
        break;
    case type_numeric: c->push_back(location, new VmOpReadConstNumeric(value->n)); r->type = 6; break;
    case type_money: c->push_back(location, new VmOpReadConstMoney(value->y)); r->type = 7; break;
    case type_date: c->push_back(location, new VmOpReadConstDate(value->d)); r->type = 8; break;
    case type_datetime:
        c->push_back(location, new VmOpReadConstDatetime(value->t));
        r->type = 9;
        break;
    case type_string: {
        String text = static_cast<String>(*value);
        r->type = 10;
        r->length = static_cast<int64_t>(text.length());
        // The text is moved into the operation, so its length has to be read first.
        c->push_back(location, new VmOpReadConstString(static_cast<String&&>(text)));
        break;
    }
    default:
        // Objects, arrays and references have no constant operation.
        throw RuntimeError(error_operand_type_mismatch);
    }
    // Reached only for the types that have a constant operation, since the default case throws and
    // leaves `r` unmarked.
    r->is_constant = true;
}

// Compiles a whole expression as a program: the code goes into the compiler's main collection, its
// type into the path, and the closing operation hands the value left on the stack to whoever runs
// the program.
void compile_operand(Operand const* operand, CodePath& path) {
    compile_operand_folded(operand, &path.compiler->code, path, &path.value_type);
    path.compiler->code.push_back(operand->location, new VmOpReturnValue());
}

}  // namespace tarvokit
