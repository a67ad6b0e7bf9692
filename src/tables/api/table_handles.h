// The handles of tables opened through the exported table functions: each
// holds a reference to its cursor until the table is closed.
#pragma once

#include "tarvokit/object.h"
#include "tables/cursor/table_object.h"

namespace tarvokit {

void table_handle_add(object_ptr<Table_Object> cursor);
// The held cursor, removed from the handles; null for an unknown handle.
object_ptr<Table_Object> table_handle_take(void* handle);

}  // namespace tarvokit
