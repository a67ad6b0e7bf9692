// Subscripted reads and writes of property values.
#include "vm/objects/property_item.h"

#include "vm/objects/member_stack.h"
#include "vm/objects/object.h"
#include "tarvokit/array.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/symtable.h"

namespace tarvokit {

namespace {
constexpr unsigned symbol_default_member = SYM_INDEX_OPERATOR;  // "[]"

// Gives argument k of the running member as an array index. An argument that arrives as a pointer
// is followed one level to its target before the conversion.
size_t subscript(VmStack* stack, size_t argc, size_t k) {
    Variant const* v = member_argument(stack, argc, k);
    if (v->type == type_pointer) v = v->pointer_target();
    // Going through int64_t, a negative subscript wraps to a huge size_t, -1 to the largest one;
    // the range check is left to the array.
    return static_cast<size_t>(static_cast<int64_t>(*v));
}

// Pushes the object value and copies of the argc arguments, runs the member
// "[]" of the object, pops what was pushed.
template <typename Run>
void through_default_member(VmStack* stack, size_t argc, Variant const* object_value, Run run) {
    Object* object;
    object_value->val_object(&object);
    push_copy(stack, object_value);
    // Counts the values pushed here, the object value first. It grows only after a push has
    // succeeded, so both exits pop exactly what is there. It also corrects the argument lookup:
    // with argc 2, argument 1 is read as (3, 1) and argument 2 as (4, 2).
    size_t pushed = 1;
    try {
        // The arguments move down by one slot with each push.
        for (size_t k = 1; k <= argc; ++k, ++pushed)
            push_copy(stack, member_argument(stack, argc + pushed, k));
        run(object, symbol_default_member);
    } catch (...) {
        pop_release(stack, pushed);
        throw;
    }
    pop_release(stack, pushed);
}

}  // namespace

void read_property_item(VmStack* stack, size_t argc, Variant const* stored, Variant* result) {
    TARVOKIT_TRACE();
    if (stored->type == type_array) {
        Array const& a = stored->array();
        if (argc == 1) {
            a.read(subscript(stack, argc, 1))->copy(result);
        } else if (argc == 2) {
            a.read(subscript(stack, argc, 1), subscript(stack, argc, 2))->copy(result);
        } else {
            throw RuntimeError(error_invalid_argument);
        }
        return;
    }
    if (stored->type == type_object) {
        through_default_member(stack, argc, stored, [&](Object* object, unsigned symbol) {
            object->virtual_access(stack, symbol, argc, result);
        });
        return;
    }
    throw RuntimeError(error_not_array);
}

void write_property_item(VmStack* stack, size_t argc, Variant* stored,
                         std::unique_lock<PartLock>& lock) {
    TARVOKIT_TRACE();
    if (stored->type == type_array) {
        // argc includes the new value, so 3 means a row and a column, and 2 a row alone.
        if (argc > 3) throw RuntimeError(error_invalid_argument);
        Array& a = stored->array();
        size_t row = subscript(stack, argc, 2);
        size_t col = argc == 3 ? subscript(stack, argc, 3) : 0;
        // Private storage first, so that the old element can leave the array
        // bitwise and be released once the lock is gone.
        a.shm_cow_on_demand(stack);
        Variant old;
        move_value(&old, const_cast<Variant*>(argc == 3 ? a.read(row, col) : a.read(row)));
        Variant* element = argc == 3 ? a.write(stack, row, col) : a.write(stack, row);
        member_argument(stack, argc, 1)->copy(element);
        lock.unlock();
        old.release(stack);
        return;
    }
    if (stored->type == type_object) {
        Variant held;
        // Once the lock is gone another thread may replace the stored value, so the member runs on
        // this copy and stored is not touched again.
        stored->copy(&held);
        lock.unlock();
        try {
            through_default_member(stack, argc, &held, [&](Object* object, unsigned symbol) {
                // The arguments keep their order: the new value first, the subscripts after it.
                object->virtual_assign(stack, symbol, argc);
            });
        } catch (...) {
            held.release(stack);
            throw;
        }
        held.release(stack);
        return;
    }
    throw RuntimeError(error_not_array);
}

}  // namespace tarvokit
