// Calls rows of the built-in library the way the VM does, with arguments
// pushed by hand: statement rows through the void convention, function rows
// with a result slot. Used by the tests of built-in handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vm/library.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "vm/interpreter.h"
#include "vm/vm_harness.h"

namespace tarvokit::test {

// One argument: writes its value into the slot it is given.
using Arg = std::function<void(Variant&)>;
inline Arg I(int64_t v) { return [=](Variant& x) { x.set_integer(v); }; }
inline Arg N(double v) { return [=](Variant& x) { x.set(numeric_type_st{v, 2}); }; }
inline Arg C(char const* s) { return [=](Variant& x) { x.set(str(s)); }; }
inline Arg L(bool b) { return [=](Variant& x) { x.set_bool(b); }; }
inline Arg Null() { return [](Variant& x) { x.set_null(); }; }
inline Arg Ref(Variant* target) { return [=](Variant& x) { target->ref(nullptr, &x, nullptr); }; }

inline void push_args(VmStack* stack, std::vector<Arg> const& args) {
    for (Arg const& a : args) a((--stack->esp)->value);
}

// Runs a statement row; the error number it raised (0 for none), its
// message into `message` when given.
inline int call_statement_row(Runtime* rt, VmStack* stack, char const* name,
                              std::vector<Arg> const& args, std::string* message = nullptr) {
    auto row = rt->vm->builtin_library->statements().find(String(name));
    EXPECT_NE(row, rt->vm->builtin_library->statements().end()) << name;
    push_args(stack, args);
    int error = 0;
    try {
        call_native_void(stack, row->second.handler, args.size());
    } catch (RuntimeError const& e) {
        error = e.number;
        if (message) *message = e.message.u8str();
    }
    pop_arguments(stack, args.size());
    return error;
}

// Runs a function row; its value shown ("C:text", "I:7", "X"), or "error N".
inline std::string call_function_row(Runtime* rt, VmStack* stack, char const* name,
                                     std::vector<Arg> const& args) {
    library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
    EXPECT_NE(f, nullptr) << name;
    Memvar* result = --stack->esp;
    push_args(stack, args);
    std::string shown;
    try {
        call_native(stack, f->handler, args.size(), result);
        shown = show(result->value);
    } catch (RuntimeError const& e) {
        shown = "error " + std::to_string(e.number);
    }
    pop_arguments(stack, args.size() + 1);
    return shown;
}

}  // namespace tarvokit::test
