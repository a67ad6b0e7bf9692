// Properties added to single objects at run time (ADDPROPERTY, SCATTER NAME,
// JSON decoding), their removal and their callbacks.
//
// An added property always goes to the first part and is public; one whose
// name is a counted symbol (a JSON member name) holds a count of it until
// the property goes. The part
// copies its class's member tables before its first one; from then on its
// tables, its added map and the values of added properties are guarded by
// its lock, and values leaving a property are released after the lock.
#include "vm/objects/added_property.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "frontend/operand.h"
#include "vm/objects/member_scope.h"
#include "vm/objects/member_stack.h"
#include "vm/objects/object.h"
#include "vm/objects/property_item.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/symtable.h"

namespace tarvokit {

namespace {

std::unique_ptr<AddedMember> new_added_member(unsigned symbol, String const& name) {
    auto m = std::make_unique<AddedMember>();
    m->kind = MEMBER_PROPERTY;
    m->name = name;
    m->symbol = symbol;
    m->access = added_property_access;
    m->access_ref = added_property_access_ref;
    m->assign = added_property_assign;
    return m;
}

// Appends the member to the part's own tables unless the part holds the
// symbol by now (another thread added it); false then, and `m` stays.
bool insert_added_member(Object* self, std::unique_ptr<AddedMember>& m) {
    std::unique_lock guard(self->lock);
    self->detach_member_tables();
    Object::OwnTables& own = *self->own.get();
    if (own.symbols.contains(m->symbol)) return false;
    m->index = static_cast<int64_t>(own.members.size());
    own.members.push_back(m.get());
    own.symbols.insert(m->symbol, m.get());
    own.added.insert(m->symbol, m.get());
    m.release();
    return true;
}

// ADDPROPERTY of a name the object already holds: a member that can be
// written is assigned through the ordinary write (with its visibility
// check); any other is refused, so that a method or a read-only property is
// never shadowed by a value the reads cannot reach.
void assign_existing(VmStack* stack, Object* self, unsigned symbol, member_view_st const& m,
                     Variant const* value) {
    if (m.assign == nullptr) throw RuntimeError(error_property_read_only, object_symbols(stack).resolve(symbol));
    Variant none;
    push_object(stack, self);
    size_t pushed = 1;
    try {
        push_copy(stack, value != nullptr ? value : &none);
        ++pushed;
        self->virtual_assign(stack, symbol, 1);
    } catch (...) {
        pop_release(stack, pushed);
        throw;
    }
    pop_release(stack, pushed);
}

AddedMember* find_added(Object* part, unsigned symbol) {
    AddedMember* m = part->added_member(symbol);
    if (m == nullptr) throw RuntimeError(error_property_not_found);
    return m;
}

// Index expressions of name(rows[, columns]): numeric constants; anything
// else needs the expression evaluator of the virtual machine.
void eval_dimensions(OperandList const* index, int32_t out[2]) {
    out[0] = out[1] = 0;
    if (index == nullptr) return;
    if (index->count > 2) throw RuntimeError(error_invalid_argument);
    for (size_t k = 0; k < index->count; ++k) {
        Operand const* item = index->items[k];
        if (item->kind != OPERAND_CONSTANT) throw RuntimeError(error_invalid_argument);
        auto const* c = static_cast<Constant const*>(item);
        if (c->constant_type == CONST_INTEGER)
            out[k] = static_cast<int32_t>(static_cast<Const_Integer const*>(c)->value);
        else if (c->constant_type == CONST_NUMERIC)
            out[k] = static_cast<int32_t>(static_cast<Const_Numeric const*>(c)->value.value);
        else
            throw RuntimeError(error_invalid_argument);
    }
}

// The name and the subscripts of the array form: "a[3]" reads as a
// subscripted name, "a(3)" as a call of a function a; both add the array a.
void array_target(Operand const* target, String* name, OperandList const** index) {
    if (target->kind == OPERAND_FUNCTION_CALL) {
        auto const* call = static_cast<FunctionCall const*>(target);
        if (call->args == nullptr || call->args->count == 0) throw RuntimeError(error_invalid_argument);
        *name = call->name;
        *index = call->args;
        return;
    }
    if (target->kind != OPERAND_VARIABLE_WITH_INDEX) throw RuntimeError(error_invalid_argument);
    auto const* indexed = static_cast<VariableWithIndex const*>(target);
    if (indexed->variable == nullptr || indexed->variable->kind != OPERAND_VARIABLE)
        throw RuntimeError(error_invalid_argument);
    *name = static_cast<Variable const*>(indexed->variable)->name;
    *index = indexed->index;
}

}  // namespace

AddedMember::~AddedMember() {
    if (counted_in != nullptr) counted_in->release(symbol);
}

void Object::addproperty(VmStack* stack, unsigned symbol, Variant const* value) {
    TARVOKIT_TRACE();
    for (;;) {
        member_view_st m;
        if (find_member(symbol, &m)) return assign_existing(stack, this, symbol, m, value);
        Symtable& symbols = object_symbols(stack);
        auto member = new_added_member(symbol, symbols.resolve(symbol));
        if (Symtable::is_counted(symbol)) {
            symbols.retain(symbol);
            member->counted_in = &symbols;
        }
        if (value != nullptr) value->copy(&member->value);
        if (insert_added_member(this, member)) return;
    }
}

void Object::addproperty(VmStack* stack, String name, Variant const* value) {
    addproperty(stack, object_symbols(stack).symbolize(name), value);
}

void Object::addproperty(VmStack* stack, Operand const* target, Variant const* value) {
    TARVOKIT_TRACE();
    if (target->kind == OPERAND_VARIABLE) {
        String const& name = static_cast<Variable const*>(target)->name;
        return addproperty(stack, object_symbols(stack).symbolize(name), value);
    }
    String name;
    OperandList const* index;
    array_target(target, &name, &index);
    unsigned symbol = object_symbols(stack).symbolize(name);
    for (;;) {
        member_view_st m;
        if (find_member(symbol, &m)) {
            if (m.assign != nullptr) throw RuntimeError(error_feature_not_available);
            throw RuntimeError(error_property_read_only, object_symbols(stack).resolve(symbol));
        }
        int32_t dims[2];
        eval_dimensions(index, dims);
        auto member = new_added_member(symbol, name);
        member->value.dimension(stack, static_cast<size_t>(dims[0]), static_cast<size_t>(dims[1]));
        if (insert_added_member(this, member)) return;
    }
}

void Object::removeproperty(VmStack* stack, String name) {
    TARVOKIT_TRACE();
    unsigned symbol = object_symbols(stack).symbolize(name);
    std::unique_ptr<AddedMember> gone;
    Variant leaving;
    {
        std::unique_lock guard(lock);
        AddedMember* m = added_member(symbol);
        if (m == nullptr) throw RuntimeError(error_property_class_member, name);
        gone.reset(m);
        move_value(&leaving, &m->value);
        Object::OwnTables* tables = own.get();
        member_list& members = tables->members;
        auto pos = std::find(members.begin(), members.end(), m);
        if (pos != members.end()) {
            for (auto later = pos + 1; later != members.end(); ++later) --(*later)->index;
            members.erase(pos);
        }
        if (tables->symbols.find(symbol) == m) tables->symbols.erase(symbol);
        tables->added.erase(symbol);
    }
    leaving.release(stack);
}

// ---- callbacks: the part and the member symbol come from the context ----

void added_property_access(VmStack* stack, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Object* part = stack->class_part;
    Variant held;
    {
        std::shared_lock guard(part->lock);
        find_added(part, stack->member_symbol)->value.copy(&held);
    }
    if (argc == 0) return move_value(result, &held);
    try {
        read_property_item(stack, argc, &held, result);
    } catch (...) {
        held.release(stack);
        throw;
    }
    held.release(stack);
}

void added_property_access_ref(VmStack*, size_t, Variant*) {}

void added_property_assign(VmStack* stack, size_t argc) {
    TARVOKIT_TRACE();
    Object* part = stack->class_part;
    std::unique_lock guard(part->lock);
    AddedMember* m = find_added(part, stack->member_symbol);
    if (argc > 1) return write_property_item(stack, argc, &m->value, guard);
    Variant old;
    move_value(&old, &m->value);
    member_argument(stack, argc, 1)->copy(&m->value);
    guard.unlock();
    old.release(stack);
}

}  // namespace tarvokit
