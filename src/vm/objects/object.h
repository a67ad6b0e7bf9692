// Object: one class part of a language object, and the virtual protocol of
// members (call, read, reference, write, enumerate) that the virtual
// machine, the built-ins and plug-ins use.
//
// An object is the chain of the parts of its class and its parents, most
// derived first; only the first part has a control block. Each part is an
// ObjectCore first (values/object_link.h): what object values point at, and
// through which they have the object destroyed on their last release. Members are read
// through the class's tables until the part gets a property of its own
// (ADDPROPERTY), when it copies them into tables it allocates then; from then
// on its tables are guarded by the part's reader/writer lock. A part without
// added properties pays one pointer for them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "vm/objects/class_member.h"
#include "vm/objects/part_lock.h"
#include "tarvokit/object.h"
#include "tarvokit/string.h"
#include "values/object_link.h"

namespace tarvokit {

class Class;
class Operand;
namespace automation {
class Dispatch;
}

// Called for each member by enum_properties; a non-zero result stops.
using enum_properties_fn = int (*)(void* user, Object* part, unsigned symbol,
                                   ClassMember const& member);

// What the dispatch needs of a member, copied while the tables are read.
struct member_view_st {
    Object* part;
    int32_t visibility;
    member_call_fn call;
    member_call_fn access;
    member_call_fn access_ref;
    member_assign_fn assign;
};

class Object : public ObjectCore {
public:
    explicit Object(Class* cls);
    // Deletes the next part, then the added members and own tables.
    ~Object() override;

    // The release protocol's end (object_release.cpp): DESTROY on this first
    // part, then each part's destroy step, then deleting the chain.
    void destroy_unreferenced(object_ctl_st* control, VmStack* stack) final;

    // Releases with the stack what this part holds that may run code when
    // released; called once on every part when the object is destroyed.
    virtual void destroy(VmStack* stack);
    virtual void virtual_call(VmStack* stack, unsigned symbol, size_t argc, Variant* result);
    virtual void virtual_access(VmStack* stack, unsigned symbol, size_t argc, Variant* result);
    virtual void virtual_access_ref(VmStack* stack, unsigned symbol, size_t argc, Variant* result);
    virtual void virtual_assign(VmStack* stack, unsigned symbol, size_t argc);
    // A read of a plain property of a user class (no access hook), visible
    // to the running code: its value copied into the cleared *result
    // without the member context, since no code runs. False, with *result
    // untouched, for every other member, which needs virtual_access.
    bool read_plain_property(VmStack* stack, unsigned symbol, Variant* result);
    // The same for a write of *value without subscripts, taken only when
    // the value it replaces can be released without running code (no
    // object or array); false, nothing changed, otherwise.
    bool write_plain_property(VmStack* stack, unsigned symbol, Variant const* value);
    // Every member of this part's list in use, in order.
    virtual int enum_properties(enum_properties_fn fn, void* user);
    // Automation objects hand out their dispatch interface (one reference
    // added); nothing else can be.
    virtual bool get_dispatch(automation::Dispatch** out);

    // enum_properties on each part, first to last.
    int virtual_enum_properties(enum_properties_fn fn, void* user);

    // The first part holding `symbol` decides. `member` is valid only while
    // the part's tables do not change (class members always are).
    bool get_member(unsigned symbol, ClassMember const** member, Object** part);
    // The same, copying what the dispatch needs under the part's lock.
    bool find_member(unsigned symbol, member_view_st* out);

    // Raises DESTROY on this (first) part: no visibility check, result
    // discarded, the member context restored.
    void call_destroy_event(VmStack* stack);
    // Whether this (first) part answers `event` (SYM_INIT or SYM_DESTROY)
    // with a method: its class's kept answer while no part has tables of
    // its own, a lookup otherwise.
    bool has_event_method(unsigned event);

    // Copies the class's member tables into this part (once).
    void detach_member_tables();
    bool has_own_tables() const { return own.get() != nullptr; }

    // ---- properties added at run time ----
    void addproperty(VmStack* stack, unsigned symbol, Variant const* value);
    void addproperty(VmStack* stack, Operand const* target, Variant const* value);
    void addproperty(VmStack* stack, String name, Variant const* value);
    void removeproperty(VmStack* stack, String name);

    // The tables of a part that has properties of its own: copies of its
    // class's member tables with the added members in them, and the added
    // members themselves (owned).
    struct OwnTables {
        SymbolMap<AddedMember*> added;
        member_list members;
        member_symbol_map symbols;
    };

    // The pointer to a part's own tables (owned): set once, under the
    // lock, and read without it, so that a part whose tables are its
    // class's looks a member up without the lock.
    class OwnTablesPointer {
    public:
        OwnTables* get() const { return tables_.load(std::memory_order_acquire); }
        OwnTables* operator->() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }
        void publish(OwnTables* tables) { tables_.store(tables, std::memory_order_release); }

    private:
        std::atomic<OwnTables*> tables_{nullptr};
    };

    // The added property `symbol` of this part, or null; under the lock.
    AddedMember* added_member(unsigned symbol) const {
        OwnTables* tables = own.get();
        return tables != nullptr ? tables->added.find(symbol) : nullptr;
    }

    PartLock lock;
    int32_t session_id = 0;
    Class* cls;
    Object* next = nullptr;  // owned
    uint64_t creator_stack = 0;
    OwnTablesPointer own;  // null until detach_member_tables
    // Neighbours in its class's live-instance list (class.h), under the
    // class's lock.
    Object* instance_before = nullptr;
    Object* instance_after = nullptr;
};

// The Variant's checked conversions to an Object (declared in variant.h):
// the value layer checks that the object exists, the core is the Object.
inline void Variant::val_object(Object** out) const {
    *out = static_cast<Object*>(live_object());
}

inline Variant::operator Object*() const { return static_cast<Object*>(live_object()); }

// The Object of an object value's payload, unchecked: for callers that have
// seen the value hold a live object.
inline Object* payload_object(Variant const& value) noexcept {
    return static_cast<Object*>(value.o.object);
}

}  // namespace tarvokit
