// GO n without IN as the operation GO_RECORD runs it (program/vm_op.h):
// the record number comes straight from the stack, so an integer takes no
// argument window, no cast and no conversion on its way to the cursor.
#pragma once

namespace tarvokit {

class Variant;
class VmStack;

// Moves the cursor of the current work area to record `record` (52 when
// the area holds no table). A number that is no integer is converted as a
// cast to integer converts it first (11 for .NULL.).
void go_record_number(VmStack* stack, Variant* record);

}  // namespace tarvokit
