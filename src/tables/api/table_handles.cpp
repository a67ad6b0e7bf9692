// The handles of tables opened through the exported table functions: a
// process-wide map from handle to the held cursor and the runtime that
// opened it, guarded by a mutex so hosts may open and close tables from
// several threads.
#include "tables/api/table_handles.h"

#include <mutex>
#include <unordered_map>

namespace tarvokit {

namespace {

struct Held {
    object_ptr<Table_Object> cursor;
    VmState const* owner;
};

std::mutex handles_lock;

std::unordered_map<void*, Held>& handles() {
    static auto* map = new std::unordered_map<void*, Held>();
    return *map;
}

}  // namespace

void table_handle_add(object_ptr<Table_Object> cursor, VmState const* owner) {
    std::lock_guard<std::mutex> hold(handles_lock);
    void* key = cursor.get();
    handles().emplace(key, Held{cursor, owner});
}

object_ptr<Table_Object> table_handle_take(void* handle) {
    std::lock_guard<std::mutex> hold(handles_lock);
    auto it = handles().find(handle);
    if (it == handles().end()) return object_ptr<Table_Object>();
    object_ptr<Table_Object> held(it->second.cursor);
    handles().erase(it);
    return held;
}

std::vector<object_ptr<Table_Object>> table_handles_take_all(VmState const* owner) {
    std::lock_guard<std::mutex> hold(handles_lock);
    std::vector<object_ptr<Table_Object>> taken;
    for (auto it = handles().begin(); it != handles().end();) {
        if (it->second.owner != owner) {
            ++it;
            continue;
        }
        taken.emplace_back(it->second.cursor);
        it = handles().erase(it);
    }
    return taken;
}

}  // namespace tarvokit
