// Program control built-ins the compiled statements call: ASSERT and the
// assertion flag, PRIVATE ALL LIKE/EXCEPT, DECLARE, the ERROR statement,
// QUIT, CANCEL, THROW, PCOUNT() and PARAMETERS().
#include <memory>
#include <string>
#include <vector>

#include "builtins/null_argument.h"
#include "builtins/regex.h"
#include "services/service_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "text/symtable.h"
#include "vm/error_handling.h"
#include "vm/vm_frame.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

RegexPtr compile_pattern(String const& text) {
    // ICU calls return at once when status already holds a failure, so it must start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::u16string u = text.u16str();
    RegexPtr pattern =
        compile_regex(u.data(), static_cast<int32_t>(u.size()), UREGEX_CASE_INSENSITIVE, &status);
    if (U_FAILURE(status)) throw RuntimeError(error_invalid_argument);
    return pattern;
}

// The match has to cover the entire name: "a." fits "ab" but not "abc". An ICU failure counts as
// no match. uregex_setText keeps a pointer to the name's buffer without copying it, so the name
// must outlive the match, and a pattern used again needs its text set first.
bool whole_match(URegularExpression* pattern, std::u16string const& name) {
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(pattern, name.data(), static_cast<int32_t>(name.size()), &status);
    if (U_FAILURE(status)) return false;
    bool matched = uregex_matches(pattern, 0, &status);
    return U_SUCCESS(status) && matched;
}

}  // namespace

// assert(condition, source text)
void void_stackcall_assert(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Variant const* condition = Param(stack, 1);
    // An argument passed by reference arrives as a pointer, so the test has to look at its target.
    if (condition->type == type_pointer) condition = condition->pointer_target();
    // Only type_true passes. A value of another type, null and numbers included, fails the
    // assertion.
    if (condition->type == type_true) return;
    Screen* screen = stack->screen();
    {
        // One lock over both writes keeps other threads' output from landing between the prefix
        // and the text. The block releases it before the throw.
        ScreenOutputLock lock(screen);
        screen->out(String("ASSERT FAILED: "));
        screen->outendl(VarGetString(Param(stack, 2)));
    }
    throw RuntimeError(error_user_defined);
}

// void_stackcall_assert does not consult this flag, so code that wants assertions skipped has to
// test it before calling.
void test_asserts_on(VmStack* stack, uint64_t, Variant* result) {
    result->set_bool(stack->services->asserts);
}

// private(LIKE pattern, EXCEPT pattern): both anchored regular expressions.
// Every visible variable whose name matches the first and not the second
// is hidden until the current frame ends.
void void_stackcall_private(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    // Both patterns compile before a variable is touched, so a malformed one throws with
    // everything still visible.
    RegexPtr like = compile_pattern(VarGetString(Param(stack, 1)));
    RegexPtr except = compile_pattern(VarGetString(Param(stack, 2)));
    Symtable* symbols = vm_symbol_table(stack);
    // Matches are collected first because erasing from visible inside the range loop would
    // invalidate the iterator the loop stands on.
    std::vector<uint32_t> hidden;
    for (auto const& [symbol, binding] : stack->visible) {
        std::u16string name = symbols->resolve(symbol).u16str();
        if (whole_match(like.get(), name) && !whole_match(except.get(), name))
            hidden.push_back(symbol);
    }
    for (uint32_t symbol : hidden) {
        auto it = stack->visible.find(symbol);
        // The binding must be recorded before the erase, which destroys it->second. The iterator
        // is used again afterwards, so alloc_undo_memvar must not remove this entry from visible.
        stack->alloc_undo_memvar(symbol, it->second);
        stack->visible.erase(it);
    }
}

// DECLARE binds functions of native libraries, which this engine does not
// load this way.
void void_stackcall_declare(VmStack*, uint64_t) {
    TARVOKIT_TRACE();
    throw RuntimeError(error_feature_not_available);
}

// ERROR text | number [, text]
void void_stackcall_error(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    Variant const* first = Param(stack, 1);
    if (first->type == type_pointer) first = first->pointer_target();
    // A string in first place is the message itself, and further arguments are then ignored.
    if (first->type == type_string) throw RuntimeError(error_user_defined, VarGetString(first));
    int64_t number = VarGetInt64(first);
    // Checked before the cast to int: 2147483648 raises a numeric overflow and does not turn into
    // a different error number.
    if (number < INT32_MIN || number > INT32_MAX) throw RuntimeError(error_numeric_overflow);
    // argc is tested first so that the second parameter is read only when it was passed. A null
    // text counts as none.
    if (argc < 2 || is_null_argument(Param(stack, 2)))
        throw RuntimeError(static_cast<int>(number));
    throw RuntimeError(static_cast<int>(number), VarGetString(Param(stack, 2)));
}

// Leaves by exception, so destructors on the way up still run. CANCEL takes the same route and
// differs only in its code, 1 against 0.
void void_stackcall_quit(VmStack*, uint64_t) {
    TARVOKIT_TRACE();
    throw RuntimeQuit(0);
}

void void_stackcall_cancel(VmStack*, uint64_t) {
    TARVOKIT_TRACE();
    throw RuntimeQuit(1);
}

void void_stackcall_throw(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Variant const* value = Param(stack, 1);
    // Unwrapped so that vm_throw_value receives the variable's value and not a reference to it.
    if (value->type == type_pointer) value = value->pointer_target();
    vm_throw_value(stack, value);
}

// The unnamed count parameter belongs to the call of PCOUNT() itself, so the answer has to come
// from the stack.
void pcount(VmStack* stack, uint64_t, Variant* result) {
    result->set_integer(stack->frame_argc());
}

// Reads the stack's call_argc field directly, where PCOUNT() goes through frame_argc().
void parameters(VmStack* stack, uint64_t, Variant* result) {
    result->set_integer(stack->call_argc);
}

}  // namespace tarvokit
