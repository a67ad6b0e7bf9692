// SCATTER and GATHER: the current record into an array, into variables
// named like the fields or into an object with a property per field, and
// back.
//
// Memo (M) and blob (W) fields take part only when MEMO is written; the
// fields that take part are visited in field order, the n-th of them going
// with the n-th array element. GATHER commits the record after the fields
// are set; a field refused part way (a read-only field, a value of the
// wrong type or too wide) takes back the fields set before it, so a
// refused GATHER changes nothing, neither the record shown nor the one
// stored.
#include <cstdint>

#include "builtins/builtin_arguments.h"
#include "builtins/null_argument.h"
#include "builtins/table_areas.h"
#include "vm/objects/class_member.h"
#include "vm/objects/object.h"
#include "tables/cursor/table_object.h"
#include "tarvokit/array.h"
#include "tarvokit/object.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/memvar.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// Clause flags: MEMO 1 and BLANK 2 for every SCATTER, MEMO 1 for GATHER;
// SCATTER NAME adds ADDITIVE 4.
enum ScatterFlag : int64_t { WithMemo = 1, WithBlank = 2, NameAdditive = 4 };

constexpr int field_code_blob = 1;   // W
constexpr int field_code_memo = 10;  // M

bool takes_part(Table_Object* table, size_t field, bool memo) {
    if (memo) return true;
    int code = table->get_field_type(field);
    return code != field_code_memo && code != field_code_blob;
}

// Calls visit(field) for every field that takes part, in field order.
template <class Visit>
void for_each_field(Table_Object* table, bool memo, Visit visit) {
    size_t count = table->cnt_fields();
    for (size_t field = 0; field < count; ++field)
        if (takes_part(table, field, memo)) visit(static_cast<unsigned short>(field));
}

// The blank or the current value of a field into `out`, replacing its value.
void field_value(VmStack* stack, Table_Object* table, unsigned short field, bool blank,
                 Variant* out) {
    Variant value;
    if (blank)
        table->get_blank(field, &value);
    else
        table->get_value(field, &value);
    out->assign_move(value, stack);
}

// The variable a by-reference argument names.
Variant* referenced(VmStack* stack, uint64_t i) {
    Variant* v = Param(stack, i);
    return v->type == type_pointer ? v->pointer_target() : v;
}

// Sets the fields with `set_fields` and commits the record. The cursor
// does not buffer: its record holds no change but this statement's, which
// a failure takes back whole.
template <class SetFields>
void gather(VmStack* stack, Table_Object* table, SetFields&& set_fields) {
    try {
        set_fields();
    } catch (...) {
        table->revert();
        throw;
    }
    table->update(stack);
}

}  // namespace

// SCATTER TO array [MEMO] [BLANK]: the array gets one element per field
// that takes part; it is created when it does not exist.
void void_stackcall_scatter_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = count_argument(stack, 1);
    Table_Object* table = current_area_table(stack, nullptr, true);
    bool memo = flags & WithMemo;
    size_t count = 0;
    for_each_field(table, memo, [&](unsigned short) { ++count; });
    Array* array = VarDimArray(stack, referenced(stack, 2), count);
    size_t n = 0;
    for_each_field(table, memo, [&](unsigned short field) {
        field_value(stack, table, field, flags & WithBlank, array->write(stack, ++n));
    });
}

// SCATTER MEMVAR [MEMO] [BLANK]: a variable per field, a visible one of
// that name reused, else a new private of the calling program.
void void_stackcall_scatter_memvar(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = count_argument(stack, 1);
    Table_Object* table = current_area_table(stack, nullptr, true);
    for_each_field(table, flags & WithMemo, [&](unsigned short field) {
        Memvar* variable = nullptr;
        stack->alloc_undefined_memvar(table->get_symbol_id_by_field(field), &variable);
        field_value(stack, table, field, flags & WithBlank, &variable->value);
    });
}

// SCATTER NAME object [MEMO] [BLANK] [ADDITIVE]: a new object of the class
// "empty" unless ADDITIVE finds an object in the variable already; a
// property per field, added or set.
void void_scatter_name(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = count_argument(stack, 1);
    Table_Object* table = current_area_table(stack, nullptr, true);
    Variant* target = referenced(stack, 2);
    if (!(flags & NameAdditive) || target->type != type_object || is_null_argument(target)) {
        object_ptr<Object> fresh = CreateObject(stack, String("empty"), nullptr, 0);
        Variant value;
        value.set(fresh.get());
        target->assign_move(value, stack);
    }
    Object* object = payload_object(*target);
    for_each_field(table, flags & WithMemo, [&](unsigned short field) {
        Variant value;
        field_value(stack, table, field, flags & WithBlank, &value);
        try {
            object->addproperty(stack, table->get_symbol_id_by_field(field), &value);
        } catch (...) {
            value.release(stack);
            throw;
        }
        value.release(stack);
    });
}

// GATHER FROM array [MEMO]: 1234 at the first element the array lacks.
void void_stackcall_gather_from(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = count_argument(stack, 1);
    Table_Object* table = current_area_table(stack, nullptr, true);
    Array const* array = VarGetArray(static_cast<Variant const*>(referenced(stack, 2)));
    if (array == nullptr) throw RuntimeError(error_invalid_argument);
    size_t n = 0;
    gather(stack, table, [&] {
        for_each_field(table, flags & WithMemo, [&](unsigned short field) {
            table->set_field(field, array->read(++n));
        });
    });
}

// GATHER MEMVAR [MEMO]: fields without a visible variable of their name
// keep their values; the record is committed either way.
void void_stackcall_gather_memvar(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = count_argument(stack, 1);
    Table_Object* table = current_area_table(stack, nullptr, true);
    gather(stack, table, [&] {
        for_each_field(table, flags & WithMemo, [&](unsigned short field) {
            Memvar* variable = nullptr;
            if (stack->get_memvar(table->get_symbol_id_by_field(field), &variable))
                table->set_field(field, &variable->value);
        });
    });
}

// GATHER NAME object [MEMO]: fields for which the object has a readable
// property of their name take its value, read as the program would read it.
void void_stackcall_gather_name(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = count_argument(stack, 1);
    Table_Object* table = current_area_table(stack, nullptr, true);
    Variant const* argument = referenced(stack, 2);
    if (argument->type != type_object || is_null_argument(argument)) throw RuntimeError(error_invalid_argument);
    Object* object = payload_object(*argument);
    gather(stack, table, [&] {
        for_each_field(table, flags & WithMemo, [&](unsigned short field) {
            unsigned symbol = table->get_symbol_id_by_field(field);
            ClassMember const* member = nullptr;
            Object* part = nullptr;
            if (!object->get_member(symbol, &member, &part) || member->kind != MEMBER_PROPERTY ||
                member->access == nullptr)
                return;
            Variant value;
            try {
                object->virtual_access(stack, symbol, 0, &value);
                table->set_field(field, &value);
            } catch (...) {
                value.release(stack);
                throw;
            }
            value.release(stack);
        });
    });
}

}  // namespace tarvokit
