// The runtime's class registry: classes by the symbol id of their name,
// filled by registering a library's class table (and by automation classes
// made on first use), behind a reader/writer lock.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "tarvokit/object.h"

namespace tarvokit {

class Runtime;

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

private:
    mutable std::shared_mutex lock;  // exclusive only while a class is added
    std::unordered_map<uint32_t, Class*> by_symbol;
    std::vector<std::unique_ptr<Class>> owned;
};

// Builds, compiles and registers every class of a library's class table.
void register_class_table(Runtime* runtime, builtin_class_st const* table);

}  // namespace tarvokit
