// REPLACE field WITH value without IN, as the operation REPLACE_FIELD runs it
// (program/vm_op.h): the field's name is a symbol fixed when the statement
// is compiled and the value comes straight from the stack, so the statement
// takes no argument window and no call of a statement function.
#pragma once

#include <cstdint>

namespace tarvokit {

class Variant;
class VmStack;

// Sets the field named by `symbol` of the current table (the table
// override first; 52 when there is none, 12 naming the field when it has
// no such field) to *value, committed at once unless the table buffers.
void replace_field_of_name(VmStack* stack, uint32_t symbol, Variant* value);

}  // namespace tarvokit
