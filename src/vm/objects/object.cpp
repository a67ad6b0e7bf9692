// Object: construction and deletion of parts, member lookup along the
// chain, the copy on write of member tables, destroy steps and the DESTROY
// event.
#include "vm/objects/object.h"

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "vm/objects/class.h"
#include "vm/objects/member_scope.h"
#include "vm/objects/member_stack.h"
#include "tarvokit/trace.h"
#include "values/release_all.h"

namespace tarvokit {

namespace {

member_list const empty_members;
member_symbol_map const empty_symbols;

member_list const* class_members(Class const* cls) {
    return cls != nullptr ? &cls->members : &empty_members;
}

member_symbol_map const* class_symbols(Class const* cls) {
    return cls != nullptr ? &cls->symbols : &empty_symbols;
}

void fill_view(Object* part, ClassMember const* m, member_view_st* out) {
    *out = {part, m->visibility, m->call, m->access, m->access_ref, m->assign};
}

}  // namespace

Object::Object(Class* cls)
    : cls(cls) {}

Object::~Object() {
    delete next;
    if (OwnTables* tables = own.get()) {  // values released without a stack
        tables->added.for_each([](uint32_t, AddedMember* m) { delete m; });
        delete tables;
    }
}

void Object::destroy(VmStack* stack) {
    OwnTables* tables = own.get();
    if (tables == nullptr) {
        if (cls != nullptr) cls->remove_instance(stack, this);
        return;
    }
    TARVOKIT_TRACE();
    // Values leave under the lock and are released after it: DESTROY of an
    // object they hold must not run under it.
    std::vector<Variant> leaving;
    {
        std::unique_lock guard(lock);
        leaving.resize(tables->added.size());
        size_t k = 0;
        tables->added.for_each([&](uint32_t, AddedMember* m) { move_value(&leaving[k++], &m->value); });
    }
    std::exception_ptr failure;
    try {
        release_all(stack, leaving.data(), leaving.size());
    } catch (...) {
        failure = std::current_exception();
    }
    if (cls != nullptr) cls->remove_instance(stack, this);
    if (failure) std::rethrow_exception(failure);
}

// Lookups without a lock while a part reads its class's tables (which never
// change after compilation); under the part's shared lock once it has its
// own.
bool Object::get_member(unsigned symbol, ClassMember const** member, Object** part) {
    for (Object* p = this; p != nullptr; p = p->next) {
        ClassMember const* m;
        if (OwnTables const* tables = p->own.get()) {
            std::shared_lock guard(p->lock);
            m = tables->symbols.find(symbol);
        } else {
            m = class_symbols(p->cls)->find(symbol);
        }
        if (m == nullptr) continue;
        *member = m;
        *part = p;
        return true;
    }
    return false;
}

bool Object::find_member(unsigned symbol, member_view_st* out) {
    for (Object* p = this; p != nullptr; p = p->next) {
        if (OwnTables const* tables = p->own.get()) {
            std::shared_lock guard(p->lock);
            ClassMember const* m = tables->symbols.find(symbol);
            if (m == nullptr) continue;
            fill_view(p, m, out);
        } else {
            ClassMember const* m = class_symbols(p->cls)->find(symbol);
            if (m == nullptr) continue;
            fill_view(p, m, out);
        }
        return true;
    }
    return false;
}

// Called with the part's lock held exclusive.
void Object::detach_member_tables() {
    if (has_own_tables()) return;
    auto tables = std::make_unique<OwnTables>();
    tables->members = *class_members(cls);
    tables->symbols = *class_symbols(cls);
    own.publish(tables.release());
}

int Object::enum_properties(enum_properties_fn fn, void* user) {
    TARVOKIT_TRACE();
    if (!has_own_tables()) {
        for (ClassMember const* m : *class_members(cls)) {
            if (int r = fn(user, this, m->symbol, *m)) return r;
        }
        return 0;
    }
    // A snapshot under the lock, since fn may run code that adds or removes
    // properties: class members are shared and never freed, added ones are
    // copied (without their values).
    std::vector<ClassMember const*> snapshot;
    std::vector<std::unique_ptr<ClassMember>> copies;
    {
        std::shared_lock guard(lock);
        OwnTables const* tables = own.get();
        snapshot.reserve(tables->members.size());
        for (ClassMember const* m : tables->members) {
            if (tables->added.find(m->symbol) != m) {
                snapshot.push_back(m);
                continue;
            }
            auto copy = std::make_unique<ClassMember>();
            copy->index = m->index;
            copy->kind = m->kind;
            copy->name = m->name;
            copy->symbol = m->symbol;
            copy->visibility = m->visibility;
            copy->call = m->call;
            copy->access = m->access;
            copy->access_ref = m->access_ref;
            copy->assign = m->assign;
            snapshot.push_back(copy.get());
            copies.push_back(std::move(copy));
        }
    }
    for (ClassMember const* m : snapshot) {
        if (int r = fn(user, this, m->symbol, *m)) return r;
    }
    return 0;
}

int Object::virtual_enum_properties(enum_properties_fn fn, void* user) {
    for (Object* p = this; p != nullptr; p = p->next) {
        if (int r = p->enum_properties(fn, user)) return r;
    }
    return 0;
}

bool Object::get_dispatch(automation::Dispatch**) { return false; }

namespace {

// The two bits of Class::event_methods that keep the answer for `event`.
uint8_t event_known_bit(unsigned event) { return event == SYM_INIT ? 1 : 4; }

bool no_part_has_own_tables(Object const* first) {
    for (Object const* p = first; p != nullptr; p = p->next)
        if (p->has_own_tables()) return false;
    return true;
}

}  // namespace

bool Object::has_event_method(unsigned event) {
    uint8_t known = event_known_bit(event);
    if (cls != nullptr) {
        uint8_t kept = cls->event_methods.load(std::memory_order_relaxed);
        if ((kept & known) != 0 && no_part_has_own_tables(this)) return (kept & known << 1) != 0;
    }
    member_view_st m;
    bool found = find_member(event, &m) && m.call != nullptr;
    if (cls != nullptr && no_part_has_own_tables(this))
        cls->event_methods.fetch_or(static_cast<uint8_t>(found ? known | known << 1 : known),
                                    std::memory_order_relaxed);
    return found;
}

void Object::call_destroy_event(VmStack* stack) {
    if (!has_event_method(SYM_DESTROY)) return;
    TARVOKIT_TRACE();
    member_view_st m;
    if (!find_member(SYM_DESTROY, &m) || m.call == nullptr) return;
    Variant result;
    push_object(stack, this);
    MemberCallScope scope(stack);
    scope.set(this, m.part, SYM_DESTROY, ACCESS_CALL);
    try {
        m.call(stack, 0, &result);
    } catch (...) {
        result.release(nullptr);
        pop_release(stack);
        throw;
    }
    std::exception_ptr failure;
    try {
        pop_release(stack);
    } catch (...) {
        failure = std::current_exception();
    }
    result.release(stack);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvokit
