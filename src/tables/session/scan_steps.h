// The record steps of SCAN ... ENDSCAN, called by the loop's compiled code
// with the number of the work area the loop scans, taken by SELECT() when
// the loop began.
//
// Each step makes that area current again first (the body may have
// selected another one), so the loop needs no separate SELECT, EOF() and
// SKIP per record.
#pragma once

#include <cstddef>

namespace tarvokit {

class Variant;
class VmStack;

// Before the first record, a built-in function with the area as its one
// argument: selects the area; .T. when its cursor is at EOF, the loop over
// before it began (52 when the area holds no table).
void scan_at_end(VmStack* stack, size_t argc, Variant* result);

// After a record, the step of SCAN_NEXT (program/vm_op.h): selects the
// area, skips one record as SKIP does (in the current table), selects the
// area again; true while its cursor has a record, the loop going on.
bool scan_step(VmStack* stack, Variant const* area);

}  // namespace tarvokit
