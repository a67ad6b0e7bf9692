// The value semantics of the interpreter's operations beyond the inline fast
// paths: arithmetic and comparison with their .NULL. rules, implicit casts,
// argument checks, the FOR test, assignment, reads by name and elements.
#include "vm/operations.h"

#include <cmath>
#include <cstring>

#include "vm/vm_state.h"
#include "tarvokit/array.h"
#include "tarvokit/trace.h"
#include "values/arith_muldiv.h"
#include "values/array_sizes.h"
#include "values/operators.h"
#include "vm/interpreter.h"
#include "vm/session_core.h"
#include "vm/table_host.h"

namespace tarvokit {
namespace {

void move_bits(Variant* dst, Variant* src) noexcept {
    std::memcpy(static_cast<void*>(dst), static_cast<void const*>(src), sizeof(Variant));
    src->type = type_false;
}

void pop(VmStack* stack) {
    stack->esp->value.release(stack);
    ++stack->esp;
}

void push_room(VmStack* stack) {
    if (stack->esp == stack->slots) vm_throw(error_stack_overflow);
}

Variant* follow(Variant* v) { return v->type == type_pointer ? v->p.target : v; }

// a := .NULL. (a's old value released).
void set_null(VmStack* stack, Variant* a) {
    a->release(stack);
    a->set_null();
}

// The table engine, as the stack's runtime connected it; null without one.
TableHost* table_host(VmStack const* stack) {
    return stack->vm != nullptr ? stack->vm->tables : nullptr;
}

}  // namespace

void vm_throw(int number) { throw RuntimeError(number); }

void vm_throw_named(VmStack* stack, int number, uint32_t symbol) {
    throw RuntimeError(number, vm_symbol_name(stack, symbol));
}

void op_arithmetic(VmStack* stack, uint8_t opcode) {
    TARVOKIT_TRACE();
    Variant* a = &stack->esp[1].value;
    Variant* b = &stack->esp[0].value;
    if (opcode == OP_ADD) {
        inline_variant_add(a, b);
    } else if (b->type == type_null || a->type == type_null) {
        set_null(stack, a);
    } else {
        switch (opcode) {
        case OP_SUB: a->sub(b); break;
        case OP_MUL: a->mul(b); break;
        case OP_DIV: a->div(b); break;
        case OP_POW: a->pow(b); break;
        default: {
            Variant r;
            variant_mod(stack, a, b, &r);
            a->release(stack);
            move_bits(a, &r);
            break;
        }
        }
    }
    pop(stack);
}

void op_compare(VmStack* stack, uint8_t opcode) {
    TARVOKIT_TRACE();
    Variant* a = &stack->esp[1].value;
    Variant* b = &stack->esp[0].value;
    bool is_null = false;
    int c = inline_variant_cmp(a, b, &is_null, opcode == OP_EQEQ ? nullptr : stack);
    bool r;
    switch (opcode) {
    case OP_LT: r = c < 0; break;
    case OP_LTEQ: r = c <= 0; break;
    case OP_GT: r = c > 0; break;
    case OP_GTEQ: r = c >= 0; break;
    case OP_LTGT: r = c != 0; break;
    default: r = c == 0; break;  // = and ==
    }
    a->release(stack);
    if (is_null) a->set_null();
    else a->set_bool(r);
    pop(stack);
}

void op_cast(VmStack* stack, uint8_t opcode, bool null_allowed) {
    TARVOKIT_TRACE();
    Variant* v = &stack->esp->value;
    static uint8_t const target[] = {type_false, type_integer, type_numeric, type_money,
                                     type_date,  type_datetime, type_string, type_object};
    uint8_t want = target[opcode - OP_CAST_BOOLEAN];
    if (v->type == type_null) {
        if (!null_allowed) vm_throw(error_invalid_argument);
        return;
    }
    if (opcode == OP_CAST_BOOLEAN) {
        if (v->type != type_false && v->type != type_true) vm_throw(error_invalid_argument);
        return;
    }
    if (v->type == want) return;
    if (opcode == OP_CAST_OBJECT) vm_throw(error_invalid_argument);
    Variant r;
    switch (opcode) {
    case OP_CAST_INTEGER: { integer_type_st x; v->cast(&x); r.set(x); break; }
    case OP_CAST_NUMERIC: { numeric_type_st x; v->cast(&x); r.set(x); break; }
    case OP_CAST_MONEY: { money_type_st x; v->cast(&x); r.set(x); break; }
    case OP_CAST_DATE: { date_st x; v->cast(&x); r.set(x); break; }
    case OP_CAST_DATETIME: { datetime_st x; v->cast(&x); r.set(x); break; }
    default: { String x; v->cast(&x); r.set(x); break; }
    }
    v->release(stack);
    move_bits(v, &r);
}

void op_check_not_null(VmStack* stack) {
    if (stack->esp->value.type == type_null) vm_throw(error_invalid_argument);
}

void op_check_argument(VmStack* stack, VmOpCheckArgument const* op) {
    Variant const* v = &stack->esp->value;
    if (v->type == type_pointer) {
        if ((op->flags & (check_reference_required | check_reference_accepted)) == 0)
            vm_throw(error_invalid_argument);
        v = v->p.target;
    } else if (op->flags & check_reference_required) {
        vm_throw(error_invalid_argument);
    }
    if (v->type == op->expected) return;
    if (v->type == type_null && (op->flags & check_null_accepted)) return;
    vm_throw(error_invalid_argument);
}

bool op_for_finished(VmStack* stack) {
    TARVOKIT_TRACE();
    Variant const* step = &stack->esp[2].value;
    Variant const* limit = &stack->esp[1].value;
    Variant const* counter = &stack->esp[0].value;
    bool is_null = false;
    int c = inline_variant_cmp(counter, limit, &is_null, stack);
    c = (c > 0) - (c < 0);
    int s = 0;
    if (step->type == type_null) is_null = true;
    else s = cmp_double_with_tollerance(static_cast<double>(*step), 0.0);
    pop(stack);
    pop(stack);
    pop(stack);
    return is_null || c == s;
}

void op_not(VmStack* stack) {
    Variant* v = &stack->esp->value;
    if (v->type == type_null) return;
    if (v->type == type_false || v->type == type_true) {
        v->type = v->type == type_true ? type_false : type_true;
        return;
    }
    vm_throw(error_invalid_argument);
}

void op_negate(VmStack* stack) {
    TARVOKIT_TRACE();
    Variant* v = &stack->esp->value;
    if (v->is_null()) return;
    Variant r;
    v->val_negative(stack, &r);
    v->release(stack);
    move_bits(v, &r);
}

void op_add_to(VmStack* stack, Memvar* variable) {
    TARVOKIT_TRACE();
    inline_variant_add(follow(&variable->value), &stack->esp->value);
    pop(stack);
}

void op_append_past(VmStack* stack, Memvar* local, uint32_t symbol) {
    TARVOKIT_TRACE();
    Variant* a = &stack->esp[1].value;
    Variant const* b = &stack->esp->value;
    Memvar* holder = local;
    if (a->type == type_string && b->type == type_string &&
        (holder != nullptr || stack->get_memvar(symbol, &holder))) {
        Variant const* held = follow(&holder->value);
        if (held->type == type_string) {
            add_strings_past(a, b, held->string());
            pop(stack);
            return;
        }
    }
    inline_variant_add(a, b);
    pop(stack);
}

namespace {

// The field number of a plain name in `table`, -1 for none. The site of
// the operation answers for the session's current cursor while its field
// layout is the one the site remembers, and learns it otherwise.
int field_of_name(VmStack* stack, TableHost* tables, Table_Object* table, uint32_t symbol,
                  FieldSite const* site) {
    SessionCore const* session = stack->data_session;
    bool current = site != nullptr && stack->table_override == nullptr && session != nullptr &&
                   session->current_cursor() == table;
    uint64_t layout = current ? session->cursor_field_layout() : 0;
    int field = current ? site->lookup(layout) : FieldSite::unknown;
    if (field == FieldSite::unknown) {
        field = tables->field_number(table, symbol);
        if (current) site->remember(layout, field);
    }
    return field;
}

// The value of the plain name's field of the current table into *out;
// false, *out untouched, when there is no table or no such field.
bool read_field_of_name(VmStack* stack, uint32_t symbol, FieldSite const* site, Variant* out) {
    Table_Object* table = stack->table_override;
    if (table == nullptr && stack->data_session != nullptr)
        table = stack->data_session->current_cursor();
    TableHost* tables = table != nullptr ? table_host(stack) : nullptr;
    if (tables == nullptr) return false;
    int field = field_of_name(stack, tables, table, symbol, site);
    if (field < 0) return false;
    tables->field_by_index(stack, table, static_cast<uint16_t>(field), out);
    return true;
}

}  // namespace

void op_read_add_write_plain(VmStack* stack, uint32_t symbol, uint64_t slot, FieldSite const* site) {
    TARVOKIT_TRACE();
    Memvar* local = slot != 0 ? stack->frame_slot(slot) : nullptr;
    if (local != nullptr && local->state != memvar_local) local = nullptr;
    Variant field;
    if (read_field_of_name(stack, symbol, site, &field)) {
        try {
            inline_variant_add(&field, &stack->esp->value);
        } catch (...) {
            field.release(stack);
            throw;
        }
        stack->esp->value.release(stack);
        move_bits(&stack->esp->value, &field);
        Memvar* target = local;
        if (target == nullptr) stack->alloc_undefined_memvar(symbol, &target);
        op_assign(stack, target);
        return;
    }
    if (local != nullptr) return op_add_to(stack, local);
    Memvar* m;
    if (!stack->get_memvar(symbol, &m)) vm_throw_named(stack, error_variable_not_found, symbol);
    op_add_to(stack, m);
}

void op_store(VmStack* stack) {
    TARVOKIT_TRACE();
    Variant* value = &stack->esp[1].value;
    stack->esp->value.store_recursive(stack, value);
    pop(stack);
}

namespace {

// The variable (through a reference) takes `fresh`, left .F.; it holds its
// new value before the old one is released, so that code the release runs
// (DESTROY of an object the old value held) finds the variable whole.
void replace_value(VmStack* stack, Memvar* variable, Variant* fresh) {
    Variant* dst = follow(&variable->value);
    Variant old;
    move_bits(&old, dst);
    move_bits(dst, fresh);
    old.release(stack);
}

}  // namespace

void op_assign(VmStack* stack, Memvar* variable) {
    Variant* src = &stack->esp->value;
    if (src->type == type_pointer) {
        Variant fresh;
        src->copy(&fresh);
        replace_value(stack, variable, &fresh);
        pop(stack);
        return;
    }
    Variant fresh;
    move_bits(&fresh, src);
    ++stack->esp;  // its slot was left .F.
    replace_value(stack, variable, &fresh);
}

// An array of the variable's own that can take the sizes changes in place;
// anything else is read, made an array of the sizes (a copy of an array
// keeps the elements with a position) and written back as an assignment
// writes, which creates the variable when there is none.
void op_dimension(VmStack* stack, VmOpDimension const* op) {
    TARVOKIT_TRACE();
    ArraySizes sizes = dimension_sizes(&stack->esp[1].value, &stack->esp[0].value);
    Memvar* m = nullptr;
    if (op->local)
        m = stack->frame_slot(op->slot);
    else if (!stack->get_memvar(op->symbol, &m))
        m = nullptr;
    Variant fresh;
    if (m != nullptr) {
        Variant* now = follow(&m->value);
        if (now->type == type_null) vm_throw(error_invalid_argument);
        if (now->type == type_array && now->array().redimension_in_place(stack, sizes.rows, sizes.columns)) {
            pop(stack);
            pop(stack);
            return;
        }
        now->copy(&fresh);
    }
    try {
        fresh.dimension(stack, sizes.rows, sizes.columns);
        if (m == nullptr) stack->alloc_undefined_memvar(op->symbol, &m);
    } catch (...) {
        fresh.release(stack);
        throw;
    }
    replace_value(stack, m, &fresh);
    pop(stack);
    pop(stack);
}

void op_push_copy(VmStack* stack, Variant const* value) {
    push_room(stack);
    value->copy(&stack->esp[-1].value);
    --stack->esp;
}

void op_push_reference(VmStack* stack, Memvar* variable) {
    push_room(stack);
    variable->value.ref(stack, &stack->esp[-1].value, nullptr);
    --stack->esp;
}

void op_read_name(VmStack* stack, uint8_t opcode, uint32_t symbol, uint64_t slot,
                  FieldSite const* site) {
    TARVOKIT_TRACE();
    push_room(stack);
    if (opcode == OP_READ_BY_NAME) {
        Variant v;
        if (read_field_of_name(stack, symbol, site, &v)) {
            move_bits(&stack->esp[-1].value, &v);
            --stack->esp;
            return;
        }
        if (slot != 0) {
            Memvar* m = stack->frame_slot(slot);
            if (m->state == memvar_local) return op_push_copy(stack, &m->value);
        }
    }
    if (opcode == OP_READ_FILE_OBJECT_OR_MEMVAR) {
        // The root of alias.field: an alias of the current data session
        // names its work area's cursor, whose members are the fields, before
        // any variable of that name.
        SessionCore const* session = stack->data_session;
        if (Object* cursor = session ? session->cursor_object_of_alias(symbol) : nullptr) {
            stack->esp[-1].value.set(cursor);
            --stack->esp;
            return;
        }
    }
    Memvar* m;
    if (stack->get_memvar(symbol, &m)) return op_push_copy(stack, &m->value);
    if (opcode == OP_TRY_READ_MEMVAR) {
        --stack->esp;  // a released slot is .F.
        return;
    }
    vm_throw_named(stack, error_variable_not_found, symbol);
}

void op_push_table_object(VmStack* stack, Object* cursor) {
    push_room(stack);
    stack->esp[-1].value.set(cursor);
    --stack->esp;
}

void op_read_item(VmStack* stack, Memvar* variable, size_t count) {
    TARVOKIT_TRACE();
    read_array_item(stack, count, follow(&variable->value), &stack->esp[count].value);
    for (size_t i = 0; i < count; ++i) pop(stack);
}

void op_write_item(VmStack* stack, Memvar* variable, size_t count) {
    TARVOKIT_TRACE();
    write_array_item(stack, count + 1, follow(&variable->value));
    for (size_t i = 0; i <= count; ++i) pop(stack);
}

void op_read_field(VmStack* stack, uint64_t field) {
    if (stack->table_override == nullptr) vm_throw(error_no_table_open);
    TableHost* tables = table_host(stack);
    if (tables == nullptr) vm_throw(error_feature_not_available);
    Variant v;
    tables->field_by_index(stack, stack->table_override, static_cast<uint16_t>(field), &v);
    push_room(stack);
    move_bits(&stack->esp[-1].value, &v);
    --stack->esp;
}

void op_try(VmStack* stack, VmOpTry const* op) {
    VmFrame* frame = stack->frame;
    if (frame == nullptr) return;
    // A TRY run again (in a loop) moves to the front instead of adding an
    // entry: the ranges nest, so the order of the CATCH search is unchanged.
    FrameTryEntry** link = &frame->tries;
    for (FrameTryEntry* e = frame->tries; e != nullptr; link = &e->next, e = e->next) {
        if (e->op == op) {
            *link = e->next;
            e->next = frame->tries;
            frame->tries = e;
            return;
        }
    }
    FrameTryEntry* e = stack->take_try_entry();
    e->op = op;
    e->next = frame->tries;
    frame->tries = e;
}

void op_unresolved_call(VmStack* stack, VmOpUnresolvedCall const* op) {
    TARVOKIT_TRACE();
    uint32_t symbol = stack->vm->symbols.symbolize(op->name);
    call_by_name(stack, symbol, op->argc, stack->esp + op->argc);
    pop_arguments(stack, op->argc);
}

void op_return_value(VmStack* stack, Variant* result, bool reference) {
    Variant* v = &stack->esp->value;
    result->release(stack);
    if (v->type == type_pointer && !reference) {
        v->copy(result);
        pop(stack);
        return;
    }
    move_bits(result, v);  // a reference keeps its owner alive as it moves
    ++stack->esp;
}

}  // namespace tarvokit
