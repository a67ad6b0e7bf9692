// The record steps of SCAN ... ENDSCAN, called by the loop's compiled code
// as built-in functions with one argument: the number of the work area the
// loop scans, taken by SELECT() when the loop began.
//
// Each step makes that area current again first (the body may have
// selected another one), so the loop needs no separate SELECT, EOF() and
// SKIP calls per record. Both answer .T. when the loop is over: the area's
// cursor stands at its end.
#pragma once

#include <cstddef>

namespace tarvokit {

class Variant;
class VmStack;

// Before the first record: selects the area; whether its cursor is at EOF
// (52 when the area holds no table).
void scan_at_end(VmStack* stack, size_t argc, Variant* result);

// After a record: selects the area, skips one record as SKIP does (in the
// current table), selects the area again and answers as scan_at_end.
void scan_next(VmStack* stack, size_t argc, Variant* result);

}  // namespace tarvokit
