// UserClass and UserObject: classes defined in programs (DEFINE CLASS) and
// the parts their objects are made of.
//
// The compiler fills a UserClass (properties, one method entry per
// procedure), the linker sets its chain (the class, its parent, ... the
// root) and compiles it. An object of the class is one UserObject part per
// user class of the chain followed by the part of the class at the root.
// Property values of a part sit under the part's lock: reads shared, writes
// exclusive, and no program code ever runs under it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vm/objects/class.h"
#include "vm/objects/object.h"

namespace tarvokit {

class UserFunction;

// A procedure of a class body.
struct UserMethod {
    int32_t visibility = VISIBLE_PUBLIC;
    UserFunction* function = nullptr;  // owned
};

class UserClass : public Class {
public:
    UserClass(SymbolName const& name, AsClause* parent);
    ~UserClass() override;

    // Connects properties and procedures to the generic callbacks: name +
    // "_access" / "_assign" procedures become hooks of the property name,
    // every other procedure a method; "Class" answers the class's name.
    void compile(VmState* vm) override;
    // The whole chain of parts; 9005 with the name of a class of the chain
    // that cannot make parts.
    void create_instance(VmStack* stack, Object** out) override;

    // Adds a procedure (owning `function`); the first of two procedures of
    // one name keeps it, the later one is deleted.
    void add_method(uint32_t symbol, int32_t visibility, UserFunction* function);
    // The chain, this class first. RuntimeError 96 when a class appears in it
    // twice (the chain would never end) or it does not start with this class;
    // the chain is unchanged then.
    void set_chain(std::vector<Class*> const& classes);
    std::vector<Class*> const& chain() const { return chain_; }
    // How many values a part of the class stores: one a member up to the
    // last property that keeps a value (members are numbered as defined,
    // properties of the class body first; "Class" answers without one).
    size_t value_count() const { return value_count_; }

    UserMethod const* method(uint32_t symbol) const { return methods_.find(symbol); }
    // Every procedure of the class body, in order (the linker links them).
    std::vector<std::unique_ptr<UserMethod>> const& methods() const { return owned_methods_; }
    UserMethod const* access_hook(uint32_t symbol) const { return access_hooks_.find(symbol); }
    UserMethod const* assign_hook(uint32_t symbol) const { return assign_hooks_.find(symbol); }

private:
    std::vector<Class*> chain_;
    size_t value_count_ = 0;
    std::vector<std::unique_ptr<UserMethod>> owned_methods_;
    SymbolMap<UserMethod*> methods_;
    SymbolMap<UserMethod*> access_hooks_;
    SymbolMap<UserMethod*> assign_hooks_;
};

// The part's property values sit in the same block, right after it: one
// allocation a part, and no pointer to them.
class UserObject final : public Object {
public:
    // A part for `cls` in a block with room for its values, the class's
    // defaults copied in and the part listed among the class's instances.
    static UserObject* make(UserClass* cls);
    ~UserObject() override;
    // Blocks come from make: the size the compiler knows is not theirs.
    static void operator delete(void* block) { ::operator delete(block); }

    // Object::destroy, then every property value is released with the stack
    // (DESTROY of objects held in properties runs now).
    void destroy(VmStack* stack) override;

    // The stored value of a property of this part, or null. The class's
    // table says where it sits: every part of a class keeps its values at
    // the positions of the class's members.
    Variant* property(uint32_t symbol) const {
        ClassMember const* m = cls->symbols.find(symbol);
        return m != nullptr && m->kind == MEMBER_PROPERTY &&
                       static_cast<size_t>(m->index) < value_count()
                   ? value_at(static_cast<size_t>(m->index))
                   : nullptr;
    }
    // Values by their position in the part, the same for every part of the
    // class: value_at(value_index(property(s))) is property(s).
    Variant* value_at(size_t index) const { return values() + index; }
    size_t value_index(Variant const* v) const { return static_cast<size_t>(v - values()); }

private:
    explicit UserObject(UserClass* cls);
    size_t value_count() const { return static_cast<UserClass const*>(cls)->value_count(); }
    Variant* values() const {
        return reinterpret_cast<Variant*>(const_cast<UserObject*>(this) + 1);
    }
};
static_assert(sizeof(UserObject) % alignof(Variant) == 0, "the values follow the part");

// The factory of every user class.
Object* create_user_object(VmStack* stack, Class* cls);

// Member callbacks of user classes (the forms of member_call_fn and
// member_assign_fn).
void user_class_generic_call(VmStack* stack, size_t argc, Variant* result);
void user_class_generic_access(VmStack* stack, size_t argc, Variant* result);
void user_class_generic_access_ref(VmStack* stack, size_t argc, Variant* result);
void user_class_generic_assign(VmStack* stack, size_t argc);
void user_class_generic_read(VmStack* stack, size_t argc, Variant* result);
void user_class_generic_read_ref(VmStack* stack, size_t argc, Variant* result);
void user_class_generic_write(VmStack* stack, size_t argc);
// Copies the property's value into the cleared *out under the part's lock;
// false when the part has no such property.
bool user_class_copy_property(UserObject* part, uint32_t symbol, Variant* out);
// Replaces the property's value with a copy of *value under the part's lock
// when the old one is a plain value or a string, whose release runs no
// code; false, nothing changed, otherwise or when there is no property.
bool user_class_store_property(UserObject* part, uint32_t symbol, Variant const* value);
// The same for the property value at `index` in the part.
bool user_class_store_value(UserObject* part, size_t index, Variant const* value);

}  // namespace tarvokit
