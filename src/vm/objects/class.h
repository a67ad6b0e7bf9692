// Class: a class of language objects (name, members by name and by symbol,
// factory, live instances), and the registration of a library's class table.
//
// A class is built (define, callbacks set), compiled once (symbols), and
// from then on only read, without locks, except its live-instance set.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "vm/objects/class_member.h"
#include "vm/objects/object.h"
#include "vm/objects/part_lock.h"
#include "tarvokit/object.h"
#include "text/name_map.h"
#include "text/symtable.h"

namespace tarvokit {

class Module;
struct VmState;
struct AsClause;

class Class {
public:
    // Takes ownership of `parent` (may be null).
    Class(SymbolName const& name, AsClause* parent);
    Class(Class const&) = delete;
    Class& operator=(Class const&) = delete;
    virtual ~Class();

    // Symbols for every member (the first member keeps a symbol).
    virtual void compile(VmState* vm);
    // One part made by the factory; 9005 without one.
    virtual void create_instance(VmStack* stack, Object** out);

    // The member with that name (case-insensitive), created when absent.
    ClassMember* define(String const& name);

    // The live-instance set: a list threaded through the parts themselves,
    // so that adding and removing allocate nothing and cost a few stores.
    // Removing a part that is not in the set does nothing.
    // Inline, and the lock taken by hand: each runs once or twice for every
    // object made and released, and neither section can throw.
    void add_instance(Object* part) noexcept {
        instances_lock.lock();
        part->instance_before = last_instance;
        part->instance_after = nullptr;
        (last_instance != nullptr ? last_instance->instance_after : first_instance) = part;
        last_instance = part;
        ++instances_;
        instances_lock.unlock();
    }
    void remove_instance(VmStack*, Object* part) noexcept {
        instances_lock.lock();
        if (part->instance_before != nullptr || first_instance == part) {
            (part->instance_before != nullptr ? part->instance_before->instance_after
                                              : first_instance) = part->instance_after;
            (part->instance_after != nullptr ? part->instance_after->instance_before
                                             : last_instance) = part->instance_before;
            part->instance_before = part->instance_after = nullptr;
            --instances_;
        }
        instances_lock.unlock();
    }
    size_t instance_count();
    // Calls fn(part) on every live instance, oldest first, under the set's
    // lock: fn must not run program code.
    template <typename Fn>
    void for_each_instance(Fn fn) {
        std::unique_lock guard(instances_lock);
        for (Object* p = first_instance; p != nullptr; p = p->instance_after) fn(p);
    }

    // Whether objects of the class answer INIT or DESTROY with a method while
    // none of their parts has tables of its own: learnt from the first
    // object asked and kept, since the parts a class makes and their
    // members never change. Two bits an event: known, and the answer.
    std::atomic<uint8_t> event_methods{0};

    member_list members;  // owned, in order of definition
    std::map<String, size_t, StringLessThan_Unicode_Machine_CI> member_names;
    member_symbol_map symbols;
    Module* module = nullptr;
    // Unique among every class the process ever makes: member sites know a
    // class by it, never by an address a later class may reuse.
    uint64_t const serial;
    SymbolName name;
    AsClause* parent;
    class_factory_fn factory = nullptr;
    bool compiled = false;

private:
    // Sections never run code, so the part lock's single-thread shortcut
    // holds for it too.
    PartLock instances_lock;
    Object* first_instance = nullptr;
    Object* last_instance = nullptr;
    size_t instances_ = 0;
};

}  // namespace tarvokit
