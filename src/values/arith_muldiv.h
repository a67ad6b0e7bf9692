// MOD of two values, and what the interpreter needs besides the Variant
// members mul, div, pow, val_negative, sqrt, floor and ceil.
#pragma once

namespace tarvokit {

class Variant;
class VmStack;

// result := a - FLOOR(a / b) x b, with the operations of the value layer on
// temporaries released with the stack; the result takes the sign of b.
// `result` must be cleared.
void variant_mod(VmStack* stack, Variant const* a, Variant const* b, Variant* result);

}  // namespace tarvokit
