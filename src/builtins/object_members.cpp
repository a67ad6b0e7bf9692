// The object member functions: ADDPROPERTY(), REMOVEPROPERTY(), GETPEM(),
// PEMSTATUS(), AMEMBERS(), AINSTANCE() and the reference-count test hooks
// INCREMENTREF() and DECREMENTREF().
//
// They are thin layers over the object model: objects are reached only
// through the checked path of object values (a dead reference is an
// argument error), members through the parts' enumeration and the virtual
// access protocol.
#include <map>
#include <memory>
#include <vector>

#include "builtins/null_argument.h"
#include "codegen/build_input.h"
#include "frontend/operand.h"
#include "frontend/tokenizer.h"
#include "vm/objects/class.h"
#include "vm/objects/class_member.h"
#include "vm/objects/member_stack.h"
#include "vm/objects/object.h"
#include "vm/objects/object_creation.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "text/name_map.h"
#include "text/symtable.h"
#include "vm/interpreter.h"
#include "vm/memvar.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {
constexpr int member_event = 3;

Variant const* argument(VmStack* stack, size_t i) {
    Variant const* v = Param(stack, i);
    return v->type == type_pointer ? v->pointer_target() : v;
}

// The live object of argument i; .NULL., a dead reference or no object: 11.
Object* object_argument(VmStack* stack, size_t i) {
    Variant const* v = argument(stack, i);
    if (v->type != type_object || is_null_argument(v)) throw RuntimeError(error_invalid_argument);
    Object* object = nullptr;
    v->val_object(&object);
    return object;
}

String text_argument(VmStack* stack, size_t i) {
    Variant const* v = argument(stack, i);
    if (!v->is_string()) throw RuntimeError(error_invalid_argument);
    return VarGetString(v);
}

// The by-reference argument i, which must already hold an array.
Variant* array_argument(VmStack* stack, size_t i) {
    Variant* v = Param(stack, i);
    if (v->type == type_pointer) v = v->pointer_target();
    if (v->type != type_array) throw RuntimeError(error_invalid_argument);
    return v;
}

// The object value pushed as the slot below the (absent) arguments of a
// member call, popped again on every path.
class PushedObject {
public:
    PushedObject(VmStack* stack, Variant const* object) : stack_(stack) {
        object->copy(&(--stack->esp)->value);
    }
    ~PushedObject() { pop_arguments(stack_, 1); }
    PushedObject(PushedObject const&) = delete;
    PushedObject& operator=(PushedObject const&) = delete;

private:
    VmStack* stack_;
};

// The name text of ADDPROPERTY as one operand: a name, or a name with
// dimensions in square brackets. Anything else (or trailing text) is 11.
std::unique_ptr<Operand> parse_property_target(VmStack* stack, String const& text) {
    BuildInput input(stack);
    input.texts.push_back(text);
    String const& kept = input.texts.back();
    tokenize(kept.read(), kept.end(), kept.get_charset(), &input.tokens);
    token_st* begin = input.tokens.data();
    token_st* end = begin + input.tokens.size();
    std::unique_ptr<Operand> operand;
    try {
        operand.reset(input.parse_operand(begin, end, false));
    } catch (RuntimeError const&) {
        throw RuntimeError(error_invalid_argument);
    }
    if (operand == nullptr) throw RuntimeError(error_invalid_argument);
    return operand;
}

// The kind of a member as PEMSTATUS names it.
String property_get_type(int32_t kind) {
    switch (kind) {
    case MEMBER_PROPERTY: return String("Property");
    case MEMBER_METHOD: return String("Method");
    case member_event: return String("Event");
    default: return String("");
    }
}

// What PEMSTATUS looks for while the parts' members are enumerated.
struct pem_query_st {
    unsigned symbol;
    int attribute;
    int32_t kind;  // of the first member found
};

int pem_test(void* user, Object*, unsigned symbol, ClassMember const& member) {
    auto* q = static_cast<pem_query_st*>(user);
    if (symbol != q->symbol) return 0;
    if (q->attribute == 2 && !(member.visibility & VISIBLE_PROTECTED)) return 0;
    q->kind = member.kind;
    return 1;
}

// AMEMBERS' map: names in code-point order, case-sensitive; the first part
// to enter a name (the most derived) keeps it.
struct member_names_st {
    bool all_kinds;
    std::map<String, int32_t, StringLessThan_Unicode_Machine> names;
};

int collect_member(void* user, Object*, unsigned, ClassMember const& member) {
    auto* c = static_cast<member_names_st*>(user);
    if (c->all_kinds || member.kind == MEMBER_PROPERTY) c->names.emplace(member.name, member.kind);
    return 0;
}

void set_kind_name(Variant* item, int32_t kind) {
    switch (kind) {
    case MEMBER_PROPERTY: item->set(String("PROPERTY")); return;
    case MEMBER_METHOD: item->set(String("METHOD")); return;
    case member_event: item->set(String("EVENT")); return;
    default: item->set_null(); return;
    }
}

// True while the object behind a value can be handed out: alive and not
// being destroyed.
bool handed_out(Variant const& v) {
    object_ctl_st const* c = v.o.control;
    return c != nullptr && c->strong.load() > 0 &&
           !c->destroying.load(std::memory_order_acquire);
}

}  // namespace

// ADDPROPERTY(object, name [, value]): a public property added to the
// object, or the value assigned to an existing assignable member.
void addproperty(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Object* object = object_argument(stack, 1);
    std::unique_ptr<Operand> target = parse_property_target(stack, text_argument(stack, 2));
    Variant const* value = argc >= 3 ? argument(stack, 3) : nullptr;
    object->addproperty(stack, target.get(), value);
    result->set_bool(true);
}

// REMOVEPROPERTY(object, name): only properties added at run time; any
// other name raises 1760.
void removeproperty(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Object* object = object_argument(stack, 1);
    object->removeproperty(stack, text_argument(stack, 2));
    result->set_bool(true);
}

// GETPEM(object, name): the member read as a property read would.
void getpem(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Object* object = object_argument(stack, 1);
    unsigned symbol = object_symbols(stack).symbolize(text_argument(stack, 2));
    PushedObject self(stack, argument(stack, 1));
    object->virtual_access(stack, symbol, 0, result);
}

// PEMSTATUS(object, name, attribute): 1 or 5 exists, 2 is protected,
// 3 the member's kind.
void pemstatus(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Object* object = object_argument(stack, 1);
    String name = text_argument(stack, 2);
    int64_t attribute = VarGetInt64(argument(stack, 3));
    if (attribute != 1 && attribute != 2 && attribute != 3 && attribute != 5)
        throw RuntimeError(error_feature_not_available);
    pem_query_st q{object_symbols(stack).symbolize(name), static_cast<int>(attribute), 0};
    bool found = object->virtual_enum_properties(pem_test, &q) != 0;
    if (attribute == 3) {
        if (!found) throw RuntimeError(error_invalid_argument);
        result->set(property_get_type(q.kind));
        return;
    }
    result->set_bool(found);
}

// AMEMBERS(array, object [, flag]): flag 0 the property names; flag 1 every
// member with its kind in a second column.
void amembers(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Object* object = object_argument(stack, 2);
    int64_t flag = argc >= 3 ? VarGetInt64(argument(stack, 3)) : 0;
    if (flag != 0 && flag != 1) throw RuntimeError(error_invalid_argument);
    member_names_st c{flag == 1, {}};
    object->virtual_enum_properties(collect_member, &c);
    size_t count = c.names.size();
    Array* a = flag == 1 ? VarDimArray(stack, Param(stack, 1), count, 2)
                         : VarDimArray(stack, Param(stack, 1), count);
    size_t row = 1;
    for (auto const& [name, kind] : c.names) {
        if (flag == 1) {
            WriteArrayItem(stack, a, row, 1)->set(name);
            set_kind_name(WriteArrayItem(stack, a, row, 2), kind);
        } else {
            WriteArrayItem(stack, a, row, 0)->set(name);
        }
        ++row;
    }
    result->set_integer(static_cast<int64_t>(count));
}

// AINSTANCE(array, class): the live instances of the class. The set is read
// under the class's lock, each instance taken by a reference that never
// revives a destroyed object; one whose DESTROY runs is left out. An
// unknown class answers 0 and leaves the array alone.
void ainstance(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant* target = array_argument(stack, 1);
    Class* cls = getclass(stack, text_argument(stack, 2));
    result->set_integer(0);
    if (cls == nullptr) return;
    std::vector<Variant> held;
    held.reserve(cls->instance_count());
    cls->for_each_instance([&](Object* part) {
        if (part->control == nullptr) return;
        held.emplace_back();
        Variant& v = held.back();
        v.set(part);
        // Only a reference to a dead or dying object is dropped here,
        // which runs no code.
        if (!handed_out(v)) {
            v.release(stack);
            held.pop_back();
        }
    });
    Array* a = VarDimArray(stack, target, held.size());
    for (size_t i = 0; i < held.size(); ++i)
        WriteArrayItem(stack, a, i + 1, 0)->assign_move(held[i], stack);
    result->set_integer(static_cast<int64_t>(held.size()));
}

// INCREMENTREF(object): one strong reference more, counted as added by the
// program; the strong count before, minus the variable and the argument.
void incrementref(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    object_argument(stack, 1);
    object_ctl_st* control = argument(stack, 1)->o.control;
    result->set_integer(try_add_object_reference(&control) - 2);
}

// DECREMENTREF(object): drops one reference INCREMENTREF added (none left:
// nothing changes); the strong count before, minus 2.
void decrementref(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Object* object = object_argument(stack, 1);
    object_ctl_st* control = argument(stack, 1)->o.control;
    result->set_integer(release_added_object_reference(control, object, stack) - 2);
}

}  // namespace tarvokit
