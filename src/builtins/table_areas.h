// How the table statements find the cursor of a work area.
//
// The current way follows `VmStack::current_table`: the table override
// first, then the area an IN value names, then the session's current table.
// The session way reads the session only: the area the IN value names, else
// the session's current table; the override is not consulted. An IN value
// that is null (no value), .NULL. or an object that no longer exists
// counts as absent.
#pragma once

#include "tarvokit/error_numbers.h"
#include "tarvokit/variant.h"

namespace tarvokit {

class Table_Object;
class VmStack;

// The current way; 52 when no table results and one is required.
Table_Object* current_area_table(VmStack* stack, Variant const* in, bool required);
// The session way; 52 when the current area is empty, 13 for an empty named area.
Table_Object* session_area_table(VmStack* stack, Variant const* in);

}  // namespace tarvokit
