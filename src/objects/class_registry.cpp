// The runtime's class registry and the registration of a library's class
// table.
#include "objects/class_registry.h"

#include <mutex>

#include "objects/class.h"
#include "services/runtime.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

ClassRegistry::ClassRegistry() = default;
ClassRegistry::~ClassRegistry() = default;

Class* ClassRegistry::find(uint32_t symbol) const {
    // The lock covers the lookup alone. The pointer stays good after it is let go, because no code
    // here removes a class from the registry before the registry itself goes.
    std::shared_lock guard(lock);
    auto it = by_symbol.find(symbol);
    return it != by_symbol.end() ? it->second : nullptr;
}

Class* ClassRegistry::add(std::unique_ptr<Class> cls) {
    std::unique_lock guard(lock);
    // Taken before the move below leaves cls empty. The class is owned before it is entered by
    // name, so the map never points at a class without an owner.
    Class* added = cls.get();
    owned.push_back(std::move(cls));
    return by_symbol.emplace(added->name.id, added).first->second;
}

void register_class_table(Runtime* runtime, builtin_class_st const* table) {
    TARVOKIT_TRACE();
    Symtable* symbols = &runtime->vm->symbols;
    // A row with a null name ends the table; a row's member list may be null or ends the same way.
    for (builtin_class_st const* row = table; row->name != nullptr; ++row) {
        auto cls = std::make_unique<Class>(
            SymbolName(String::fromBytes(row->name, Charset::ascii), symbols), nullptr);
        for (builtin_member_st const* m = row->members; m != nullptr && m->name != nullptr; ++m) {
            ClassMember* member = cls->define(String::fromBytes(m->name, Charset::ascii));
            member->kind = MEMBER_PROPERTY;  // methods of built-in classes too
            member->visibility = m->visibility;
            member->access = m->access;
            member->assign = m->assign;
            member->call = m->call;
        }
        cls->factory = row->factory;
        // Compiled once its members and factory are in place, and before add() lets other threads
        // find it.
        cls->compile(runtime);
        runtime->vm->classes.add(std::move(cls));
    }
}

}  // namespace tarvokit
