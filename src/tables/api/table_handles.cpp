// The handles of tables opened through the exported table functions: a
// process-wide map from handle to the held cursor, guarded by a mutex so
// hosts may open and close tables from several threads.
#include "tables/api/table_handles.h"

#include <mutex>
#include <unordered_map>

namespace tarvokit {

namespace {

std::mutex handles_lock;

std::unordered_map<void*, object_ptr<Table_Object>>& handles() {
    static auto* map = new std::unordered_map<void*, object_ptr<Table_Object>>();
    return *map;
}

}  // namespace

void table_handle_add(object_ptr<Table_Object> cursor) {
    std::lock_guard<std::mutex> hold(handles_lock);
    void* key = cursor.get();
    handles().emplace(key, cursor);
}

object_ptr<Table_Object> table_handle_take(void* handle) {
    std::lock_guard<std::mutex> hold(handles_lock);
    auto it = handles().find(handle);
    if (it == handles().end()) return object_ptr<Table_Object>();
    object_ptr<Table_Object> held(it->second);
    handles().erase(it);
    return held;
}

}  // namespace tarvokit
