// A runtime with the built-in classes registered and a stack on it, and the
// member operations as the virtual machine performs them (push the object
// and the arguments, dispatch, pop).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "builtins/builtin_class_table.h"
#include "vm/objects/class.h"
#include "vm/objects/class_registry.h"
#include "vm/objects/member_stack.h"
#include "vm/objects/object.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/error_of.h"
#include "tarvokit/object.h"
#include "tarvokit/runtime_error.h"
#include "vm/vm_stack.h"

namespace tarvokit::test {

inline std::string text_of(String const& s) { return std::string(s.read(), s.size()); }

inline Variant int_value(int64_t x) {
    Variant v;
    v.set_integer(x);
    return v;
}

inline Variant text_value(char const* text) {
    Variant v;
    v.set(String(text));
    return v;
}

// A text of the given bytes in the character set `cs`.
inline Variant text_in(char const* bytes, size_t n, Charset const* cs) {
    Variant v;
    v.set(String::fromBytes(bytes, n, cs));
    return v;
}

// The message of the RuntimeError a call raises, "" when none.
template <typename Fn>
std::string message_of(Fn&& fn) {
    try {
        fn();
    } catch (RuntimeError const& e) {
        return text_of(e.message);
    }
    return "";
}

struct ObjectFixture : ::testing::Test {
    Runtime runtime{nullptr};
    VmStack* stack;

    ObjectFixture() {
        register_class_table(runtime.vm, builtin_class_table);
        stack = new VmStack(runtime.vm, 256, 32);
    }
    ~ObjectFixture() override { delete stack; }

    unsigned sym(char const* name) { return runtime.vm->symbols.symbolize(name); }
    Class* class_named(char const* name) { return runtime.vm->classes.find(sym(name)); }

    // An object value of a new object of the built-in class.
    Variant make(char const* class_name) {
        object_ptr<Object> p = CreateObject(stack, String(class_name), nullptr, 0);
        Variant v;
        v.set(p.get());
        return v;
    }

    Variant read(Variant const& object, char const* member) {
        Variant result;
        push_copy(stack, &object);
        Memvar* top = stack->esp;
        try {
            static_cast<Object*>(object)->virtual_access(stack, sym(member), 0, &result);
        } catch (...) {
            pop_release(stack);
            throw;
        }
        EXPECT_EQ(stack->esp, top);
        pop_release(stack);
        return result;
    }

    void write(Variant const& object, char const* member, Variant const& value) {
        push_copy(stack, &object);
        push_copy(stack, &value);
        try {
            static_cast<Object*>(object)->virtual_assign(stack, sym(member), 1);
        } catch (...) {
            pop_release(stack, 2);
            throw;
        }
        pop_release(stack, 2);
    }

    Variant call(Variant const& object, char const* member) {
        Variant result;
        push_copy(stack, &object);
        try {
            static_cast<Object*>(object)->virtual_call(stack, sym(member), 0, &result);
        } catch (...) {
            pop_release(stack);
            throw;
        }
        pop_release(stack);
        return result;
    }

    // The stack holds no more values than before.
    bool stack_empty() const { return stack->esp == stack->slots + stack->slot_count; }
};

}  // namespace tarvokit::test
