// The member callbacks of properties added to single objects at run time.
#pragma once

#include <cstddef>

namespace tarvokit {

class Variant;
class VmStack;

void added_property_access(VmStack* stack, size_t argc, Variant* result);
// References to added properties are refused: the result stays as it is (a
// property that REMOVEPROPERTY can free must not be pointed at).
void added_property_access_ref(VmStack* stack, size_t argc, Variant* result);
void added_property_assign(VmStack* stack, size_t argc);

}  // namespace tarvokit
