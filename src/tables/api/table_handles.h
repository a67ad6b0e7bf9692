// The handles of tables opened through the exported table functions: each
// holds a reference to its cursor until the table is closed, and belongs to
// the runtime whose stack opened it, so that releasing the runtime can close
// what its host left open. A handle whose table was closed, or whose
// runtime was released, names nothing any more, as does any value never
// issued: each of them is refused with 11.
#pragma once

#include <vector>

#include "tarvokit/object.h"
#include "tables/cursor/table_object.h"

namespace tarvokit {

struct VmState;

// The new handle holding the cursor for the runtime of `owner`.
void* table_handle_add(object_ptr<Table_Object> cursor, VmState const* owner);
// The cursor a handle holds; 11 for a handle that holds none.
Table_Object* table_handle_cursor(void* handle);
// The held cursor, removed from the handles; 11 for a handle that holds none.
object_ptr<Table_Object> table_handle_take(void* handle);
// Every cursor the runtime of `owner` still holds, removed from the handles.
std::vector<object_ptr<Table_Object>> table_handles_take_all(VmState const* owner);

}  // namespace tarvokit
