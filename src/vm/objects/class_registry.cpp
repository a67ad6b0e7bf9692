// The runtime's class registry and the registration of a library's class
// table.
#include "vm/objects/class_registry.h"

#include <atomic>
#include <mutex>

#include "vm/objects/class.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// Starts at 1: a lookup kept at generation 0 is never taken.
std::atomic<uint64_t> class_generation{1};

}  // namespace

// The acquire load pairs with the increment in class_set_changed: a thread that sees the new
// number also sees what was written before it was raised.
uint64_t class_set_generation() noexcept { return class_generation.load(std::memory_order_acquire); }

void class_set_changed() noexcept { class_generation.fetch_add(1, std::memory_order_acq_rel); }

ClassRegistry::ClassRegistry() = default;
// Raised before the classes are destroyed, so that lookups kept under the old number are no longer
// taken.
ClassRegistry::~ClassRegistry() { class_set_changed(); }

namespace {

// A class of a table row, its members defined and compiled.
std::unique_ptr<Class> build_class(VmState* vm, builtin_class_st const* row) {
    auto cls = std::make_unique<Class>(
        SymbolName(String::fromBytes(row->name, Charset::ascii), &vm->symbols), nullptr);
    // A row may have no member list at all; otherwise the list ends at an entry with a null name.
    for (builtin_member_st const* m = row->members; m != nullptr && m->name != nullptr; ++m) {
        ClassMember* member = cls->define(String::fromBytes(m->name, Charset::ascii));
        member->kind = MEMBER_PROPERTY;  // methods of built-in classes too
        member->visibility = m->visibility;
        member->access = m->access;
        member->assign = m->assign;
        member->call = m->call;
    }
    cls->factory = row->factory;
    // Comes after the loop because compile gives symbols only to members already defined.
    cls->compile(vm);
    return cls;
}

}  // namespace

// The shared lock covers the common cases: a class already built, or a symbol that is not known at
// all. Only a deferred row needs the exclusive lock. A shared lock can't be upgraded, so there is
// a gap between the two in which another thread may build the class; build_deferred therefore
// looks again.
Class* ClassRegistry::find(uint32_t symbol) const {
    {
        std::shared_lock guard(lock);
        auto it = by_symbol.find(symbol);
        if (it != by_symbol.end()) return it->second;
        if (deferred.find(symbol) == deferred.end()) return nullptr;
    }
    std::unique_lock guard(lock);
    return const_cast<ClassRegistry*>(this)->build_deferred(symbol);
}

// The caller must hold the lock exclusively. The generation is not raised here, because the name
// could already be found through its deferred row.
Class* ClassRegistry::build_deferred(uint32_t symbol) {
    auto it = by_symbol.find(symbol);
    if (it != by_symbol.end()) return it->second;  // another thread built it
    auto row = deferred.find(symbol);
    if (row == deferred.end()) return nullptr;
    std::unique_ptr<Class> cls = build_class(deferred_for, row->second);
    // The row is dropped only once its class is built, so if building throws, a later lookup can
    // try again.
    deferred.erase(row);
    Class* built = cls.get();
    owned.push_back(std::move(cls));
    by_symbol.emplace(symbol, built);
    return built;
}

Class* ClassRegistry::add(std::unique_ptr<Class> cls) {
    std::unique_lock guard(lock);
    class_set_changed();
    build_deferred(cls->name.id);  // a deferred row came first and keeps its name
    Class* added = cls.get();
    owned.push_back(std::move(cls));
    // When the symbol is taken, emplace changes nothing and the earlier class is returned. The new
    // one stays in the owned list, alive but not findable by symbol, so callers should use the
    // returned pointer.
    return by_symbol.emplace(added->name.id, added).first->second;
}

// Keeps pointers to the rows instead of copies, so the table must outlive the registry's use of
// it.
void ClassRegistry::defer(VmState* vm, builtin_class_st const* table) {
    Symtable* symbols = &vm->symbols;
    std::unique_lock guard(lock);
    class_set_changed();
    // One VmState serves all deferred rows, including those from earlier tables.
    deferred_for = vm;
    for (builtin_class_st const* row = table; row->name != nullptr; ++row) {
        uint32_t symbol = symbols->symbolize(String::fromBytes(row->name, Charset::ascii));
        // A class already registered under the symbol wins, and the row is ignored.
        if (by_symbol.find(symbol) == by_symbol.end()) deferred.emplace(symbol, row);
    }
}

// Builds every row at once, whereas defer_class_table leaves each until its first lookup.
void register_class_table(VmState* vm, builtin_class_st const* table) {
    TARVOKIT_TRACE();
    for (builtin_class_st const* row = table; row->name != nullptr; ++row)
        vm->classes.add(build_class(vm, row));
}

void defer_class_table(VmState* vm, builtin_class_st const* table) {
    TARVOKIT_TRACE();
    vm->classes.defer(vm, table);
}

}  // namespace tarvokit
