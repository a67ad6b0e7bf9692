// GO n and SKIP [n] without IN as the operation RECORD_MOVE runs them
// (program/vm_op.h): the number comes straight from the stack, so an
// integer takes no argument window and no conversion on its way to the
// cursor. The code generator puts CAST_INTEGER before a number it does not
// know to be an integer, as for the statement functions' integer argument,
// so that a number that does not convert fails where it is written; a
// value that still is no integer is converted here the same way.
#pragma once

namespace tarvokit {

class Variant;
class VmStack;

// GO n: moves the cursor of the current work area to record n (52 when
// the area holds no table; 11 for .NULL.).
void go_record_number(VmStack* stack, Variant* record);

// SKIP n: n records forward, or back when negative, in the current table
// (the table override first); .NULL. is one record, 0 is refused (11), a
// count beyond 32 bits overflows (39).
void skip_records(VmStack* stack, Variant* count);

}  // namespace tarvokit
