// Cost of member operations: a read and a write of a built-in property, a
// read of a property added to the object (behind the part's lock), a miss
// along a two-part chain, and copying and releasing an object value.
// Release build; prints nanoseconds per operation.
#include <chrono>
#include <cstdio>

#include "builtins/builtin_class_table.h"
#include "vm/objects/class_registry.h"
#include "vm/objects/member_stack.h"
#include "vm/objects/object.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/object.h"
#include "tarvokit/runtime_error.h"
#include "vm/vm_stack.h"

using namespace tarvokit;

namespace {

constexpr int rounds = 10'000'000;

template <typename Fn>
void measure(char const* what, Fn fn) {
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) fn();
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    std::printf("%-40s %8.2f ns\n", what, took.count() / rounds);
}

}  // namespace

int main() {
    Runtime runtime(nullptr);
    register_class_table(runtime.vm, builtin_class_table);
    VmStack stack(runtime.vm, 1024, 64);
    Symtable& symbols = runtime.vm->symbols;
    object_ptr<Object> custom = CreateObject(&stack, String("Custom"), nullptr, 0);
    object_ptr<Object> empty = CreateObject(&stack, String("Empty"), nullptr, 0);
    Variant value;
    value.set(custom.get());
    Variant five;
    five.set_integer(5);
    empty->addproperty(&stack, String("x"), &five);
    unsigned left = symbols.symbolize("Left"), x = symbols.symbolize("x");
    unsigned missing = symbols.symbolize("NoSuchMember");

    Object* object = custom.get();
    push_copy(&stack, &value);  // the object value below the arguments
    measure("read Custom.Left", [&] {
        Variant result;
        object->virtual_access(&stack, left, 0, &result);
    });
    push_copy(&stack, &five);
    measure("write Custom.Left", [&] { object->virtual_assign(&stack, left, 1); });
    pop_release(&stack, 2);

    Variant empty_value;
    empty_value.set(empty.get());
    push_copy(&stack, &empty_value);
    measure("read an added property", [&] {
        Variant result;
        empty->virtual_access(&stack, x, 0, &result);
    });
    pop_release(&stack);
    measure("miss (error 1734 thrown and caught)", [&] {
        Variant result;
        try {
            object->virtual_access(&stack, missing, 0, &result);
        } catch (RuntimeError const&) {
        }
    });
    measure("copy and release an object value", [&] {
        Variant copy(value);
        copy.release(&stack);
    });
    value.release(&stack);
    empty_value.release(&stack);
    return 0;
}
