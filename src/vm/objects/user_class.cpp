// UserClass: compilation (hooks, methods, generic callbacks), the chain and
// the creation of the parts of an object; UserObject: the part of one user
// class with its property values.
#include "vm/objects/user_class.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "program/program.h"
#include "values/release_all.h"
#include "vm/objects/custom_object.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// True when `name` is longer than the suffix and ends with it, ASCII letters
// compared without case.
bool ends_with_suffix(std::string const& name, char const* suffix) {
    size_t n = std::strlen(suffix);
    // A name that is nothing but the suffix is refused, so the property name cut from a hook is
    // never empty.
    if (name.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
        // Only the name is folded to upper case, so the suffix must be given in capitals. For
        // total_access, 12 characters, the comparison starts at index 5.
        char c = name[name.size() - n + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != suffix[i]) return false;
    }
    return true;
}

constexpr size_t hook_suffix_length = 7;  // "_ACCESS", "_ASSIGN"

}  // namespace

// ---- UserClass ----

UserClass::UserClass(SymbolName const& name, AsClause* parent) : Class(name, parent) {}

// UserMethod does not free its function, so that happens here; the three symbol maps only borrow
// the entries.
UserClass::~UserClass() {
    for (auto& m : owned_methods_) delete m->function;
}

// Takes ownership of function on the duplicate path too, so the caller must not use the pointer
// after a duplicate.
void UserClass::add_method(uint32_t symbol, int32_t visibility, UserFunction* function) {
    if (methods_.contains(symbol)) {
        delete function;
        return;
    }
    auto entry = std::make_unique<UserMethod>();
    entry->visibility = visibility;
    entry->function = function;
    // The map keeps the entry's heap address, which stays valid when the vector grows.
    methods_.insert(symbol, entry.get());
    owned_methods_.push_back(std::move(entry));
}

void UserClass::set_chain(std::vector<Class*> const& classes) {
    if (classes.empty() || classes.front() != this) throw RuntimeError(error_nesting);
    // Looks for each class among those before it: in A, B, A the third is found at position 0 and
    // refused. The chain is stored only after every check has passed.
    for (size_t i = 1; i < classes.size(); ++i)
        if (std::find(classes.begin(), classes.begin() + i, classes[i]) != classes.begin() + i)
            throw RuntimeError(error_nesting);
    chain_ = classes;
}

void UserClass::compile(VmState* vm) {
    TARVOKIT_TRACE();
    Symtable& table = vm->symbols;
    for (auto const& entry : owned_methods_) {
        String const& program_name = entry->function->program->name;
        std::string bytes = program_name.u8str();
        bool access = ends_with_suffix(bytes, "_ACCESS");
        bool assign = !access && ends_with_suffix(bytes, "_ASSIGN");
        if (access || assign) {
            String property = String(bytes.substr(0, bytes.size() - hook_suffix_length).c_str());
            ClassMember* m = define(property);
            m->kind = MEMBER_PROPERTY;
            uint32_t symbol = table.symbolize(property);
            if (access) {
                m->access = user_class_generic_access;
                m->access_ref = user_class_generic_access_ref;
                access_hooks_.insert(symbol, entry.get());
            } else {
                m->assign = user_class_generic_assign;
                assign_hooks_.insert(symbol, entry.get());
            }
            continue;
        }
        ClassMember* m = define(program_name);
        m->kind = MEMBER_METHOD;
        m->visibility = entry->visibility;
        m->call = user_class_generic_call;
    }
    // Fills in what the hooks left open: a property with only an access hook still gets the
    // generic write. The last property sets the value count, so property, method, property gives
    // 3, and the method's position holds an unused value.
    for (ClassMember* m : members) {
        if (m->kind != MEMBER_PROPERTY) continue;
        if (m->access == nullptr) m->access = user_class_generic_read;
        if (m->access_ref == nullptr) m->access_ref = user_class_generic_read_ref;
        if (m->assign == nullptr) m->assign = user_class_generic_write;
        value_count_ = static_cast<size_t>(m->index) + 1;
    }
    // Set up after the loop, which would otherwise count a value for it and give it the generic
    // callbacks.
    ClassMember* class_name = define(String("Class"));
    class_name->kind = MEMBER_PROPERTY;
    class_name->access = custom_Class_read;
    factory = create_user_object;
    Class::compile(vm);
}

void UserClass::create_instance(VmStack* stack, Object** out) {
    TARVOKIT_TRACE();
    // A compiled class makes its own part (compile sets the factory).
    if (factory == nullptr) throw RuntimeError(error_class_abstract, name.name);
    // This class's own part is made directly, so the loop starts at chain position 1 and appends
    // one part per class. The caller's pointer is written only when the whole chain exists.
    Object* first = UserObject::make(this);
    Object* last = first;
    try {
        for (size_t i = 1; i < chain_.size(); ++i) {
            Class* c = chain_[i];
            if (c->factory == nullptr) throw RuntimeError(error_class_abstract, c->name.name);
            Object* part = c->factory(stack, c);
            last->next = part;
            last = part;
        }
    } catch (...) {
        // The parts made so far leave their classes' instance sets (the
        // destroy steps that would have taken them out never run) and go.
        for (Object* part = first; part != nullptr; part = part->next)
            if (part->cls != nullptr) part->cls->remove_instance(stack, part);
        delete first;
        throw;
    }
    *out = first;
}

// ---- UserObject ----

UserObject::UserObject(UserClass* cls) : Object(cls) {
    // The memory behind the part is raw until each value is constructed here. Positions of methods
    // get an empty value, which keeps value positions equal to member positions.
    Variant* values = this->values();
    size_t count = cls->value_count();
    size_t i = 0;
    try {
        for (; i < count; ++i) {
            ClassMember const* m = cls->members[i];  // the member at position i
            new (&values[i]) Variant();
            if (m->kind == MEMBER_PROPERTY) m->default_value.copy(&values[i]);
        }
    } catch (...) {
        while (i > 0) values[--i].~Variant();
        throw;
    }
    // Done last, so the part enters the instance set only with all its values in place.
    cls->add_instance(this);
}

UserObject* UserObject::make(UserClass* cls) {
    // The size depends on the class's value count, so the class must be compiled before its first
    // part is made.
    void* block = ::operator new(sizeof(UserObject) + cls->value_count() * sizeof(Variant));
    try {
        return new (block) UserObject(cls);
    } catch (...) {
        ::operator delete(block);
        throw;
    }
}

// Out of its class's instance set by now: its destroy step, or the failed
// creation that deletes it, took it out.
UserObject::~UserObject() {
    // The count is read through cls, so the class must outlive its parts.
    Variant* values = this->values();
    for (size_t i = 0, n = value_count(); i < n; ++i) values[i].~Variant();
}

void UserObject::destroy(VmStack* stack) {
    TARVOKIT_TRACE();
    // A step that throws does not stop the ones after it: the first exception is kept and rethrown
    // at the end, so one failing release does not leave later values unreleased.
    std::exception_ptr failure;
    keep_first_failure(failure, [&] { Object::destroy(stack); });
    Variant* values = this->values();
    for (size_t i = 0, n = value_count(); i < n; ++i)
        keep_first_failure(failure, [&] { values[i].release(stack); });
    if (failure) std::rethrow_exception(failure);
}

Object* create_user_object(VmStack*, Class* cls) {
    // The cast holds because UserClass::compile installs this factory on its own class.
    return UserObject::make(static_cast<UserClass*>(cls));
}

}  // namespace tarvokit
