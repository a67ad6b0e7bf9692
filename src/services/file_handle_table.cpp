// The registry of file-handle tables and the last-error records.
#include "services/file_handle_table.h"

#include <mutex>

#include "services/file_handle.h"

namespace tarvokit {

namespace {

// Keeps one FileHandleTable per Runtime in a process-wide map and, inside each table, the last
// error code of each stack. Lookups take the registry lock shared, while entering and removing
// take it exclusively. The table pointer is handed out after that lock is released, so a caller
// may use it only until remove_file_handle_table runs for the same runtime.
struct Registry {
    std::shared_mutex lock;
    std::unordered_map<Runtime*, FileHandleTable*> tables;
};

Registry& registry() {
    static Registry the_registry;
    return the_registry;
}

}  // namespace

FileHandleTable::~FileHandleTable() {
    for (auto& [number, handle] : handles) __fclose(handle);
}

FileHandleTable* enter_file_handle_table(Runtime* runtime) {
    Registry& r = registry();
    std::unique_lock lock(r.lock);
    auto [at, inserted] = r.tables.try_emplace(runtime, nullptr);
    if (inserted) {
        try {
            at->second = new FileHandleTable;
        } catch (...) {
            // Without this erase the null placeholder would stay, and the next enter would find
            // the key and return null instead of trying again.
            r.tables.erase(at);
            throw;
        }
    }
    return at->second;
}

void remove_file_handle_table(Runtime* runtime) {
    FileHandleTable* table = nullptr;
    {
        Registry& r = registry();
        std::unique_lock lock(r.lock);
        auto at = r.tables.find(runtime);
        if (at == r.tables.end()) return;
        table = at->second;
        r.tables.erase(at);
    }
    // Runs after the registry lock is released, since the destructor closes every remaining handle
    // and other runtimes need not wait for that.
    delete table;
}

FileHandleTable* file_handle_table_of(Runtime* runtime) {
    Registry& r = registry();
    std::shared_lock lock(r.lock);
    auto at = r.tables.find(runtime);
    return at == r.tables.end() ? nullptr : at->second;
}

void set_last_file_error(FileHandleTable* table, VmStack* stack, int code) {
    {
        std::shared_lock lock(table->last_error_lock);
        auto at = table->last_error.find(stack);
        if (at != table->last_error.end()) {
            // Only this stack's thread writes its entry.
            at->second = code;
            return;
        }
    }
    // A first record inserts a node and may rehash the map, so it needs the exclusive lock;
    // overwriting an existing entry above does not.
    std::unique_lock lock(table->last_error_lock);
    table->last_error[stack] = code;
}

int last_file_error(FileHandleTable* table, VmStack* stack) {
    std::shared_lock lock(table->last_error_lock);
    auto at = table->last_error.find(stack);
    return at == table->last_error.end() ? 0 : at->second;
}

void forget_last_file_error(Runtime* runtime, VmStack* stack) {
    // The registry stays locked so that the table cannot be freed meanwhile.
    Registry& r = registry();
    std::shared_lock lock(r.lock);
    auto at = r.tables.find(runtime);
    if (at == r.tables.end()) return;
    FileHandleTable* table = at->second;
    // Taken while the registry lock is held; keep this order wherever both are needed.
    std::unique_lock error_lock(table->last_error_lock);
    table->last_error.erase(stack);
}

}  // namespace tarvokit
