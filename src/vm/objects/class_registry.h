// The runtime's class registry: classes by the symbol id of their name,
// filled by registering a library's class table (and by automation classes
// made on first use), behind a reader/writer lock. The built-in library's
// rows are only named at start-up; each class is built the first time it
// is looked up.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "tarvokit/object.h"

namespace tarvokit {

struct VmState;

class ClassRegistry {
public:
    ClassRegistry();
    ~ClassRegistry();
    ClassRegistry(ClassRegistry const&) = delete;
    ClassRegistry& operator=(ClassRegistry const&) = delete;

    // The class registered under the symbol, or null.
    Class* find(uint32_t symbol) const;
    // Registers and owns `cls`; a name registered first keeps its class
    // (the later one is still owned, but not found). Returns the class found
    // under the name afterwards.
    Class* add(std::unique_ptr<Class> cls);
    // Registers the rows of a class table under their names, to be built
    // (for `runtime`) when first found; a name registered first keeps its
    // class, as with add.
    void defer(VmState* vm, builtin_class_st const* table);

private:
    // The class deferred under the symbol, built now (exclusive lock held).
    Class* build_deferred(uint32_t symbol);

    mutable std::shared_mutex lock;  // exclusive only while a class is added
    std::unordered_map<uint32_t, Class*> by_symbol;
    std::unordered_map<uint32_t, builtin_class_st const*> deferred;
    VmState* deferred_for = nullptr;
    std::vector<std::unique_ptr<Class>> owned;
};

// The generation of the set of classes names can find: it moves whenever a
// class is registered or deferred, a module gets a class, or a module or a
// registry goes. A class found by name for one generation is what the same
// lookup would find again while the generation lasts (getclass keeps such
// answers). Process-wide, so that no two states of the class set share one.
uint64_t class_set_generation() noexcept;
void class_set_changed() noexcept;

// Builds, compiles and registers every class of a library's class table.
void register_class_table(VmState* vm, builtin_class_st const* table);
// Registers a class table whose classes are built on first lookup.
void defer_class_table(VmState* vm, builtin_class_st const* table);

}  // namespace tarvokit
