// The value interface of plug-in libraries.
//
// A plug-in function is called as fn(VmStack*, argument count, Variant*
// result) with a cleared result. It reads its arguments through Param and
// Pointer (they stay owned by the virtual machine), reads and converts them
// with the Var* readers, fills the result with one setter, and works on
// arrays through the Array* functions. Errors are RuntimeError exceptions
// that travel through the plug-in to the virtual machine: 107 for type
// mismatches of the readers, 232 for a non-array, 1234 and 11 for bad
// subscripts, and 11 for a null pointer a function would read or write
// through (a stack, value, array, text of a length or out-parameter).
// ReleaseVar takes a null stack (objects are then released without
// DESTROY), and ReadArrayItem does not read its stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/array.h"
#include "tarvokit/export.h"
#include "tarvokit/string.h"
#include "tarvokit/variant.h"

namespace tarvokit {

class VmStack;

// ---- arguments and references ----
// Argument i of the running native call (1 is the first); not checked.
TARVOKIT_API Variant* Param(VmStack* stack, size_t i);
// The Variant that the reference passed as argument i points at; the slot
// is not checked to hold a reference.
TARVOKIT_API Variant* Pointer(VmStack* stack, size_t i);
// Releases what the value holds (objects with the stack) and leaves .F.
TARVOKIT_API void ReleaseVar(VmStack* stack, Variant* v);

// ---- reading values (no reference is followed) ----
// The low 32 bits of the integer value (N truncated, Y divided by 10,000).
TARVOKIT_API int32_t VarGetInt32(Variant const* v);
TARVOKIT_API int VarGetInt(Variant const* v);
TARVOKIT_API int64_t VarGetInt64(Variant const* v);
// A String sharing the value's buffer.
TARVOKIT_API String VarGetString(Variant const* v);
// The bytes of the value's string (its own character set, not necessarily
// terminated); valid while the Variant holds that string unchanged.
TARVOKIT_API char const* VarReadString(Variant const* v, size_t* size);
// The value's own string made writable (copied first when shared): the
// bytes may change in place, the size may not.
TARVOKIT_API char* VarWriteString(Variant* v, size_t* size);
TARVOKIT_API Array* VarGetArray(Variant* v);
TARVOKIT_API Array const* VarGetArray(Variant const* v);

// ---- setting values: the target must be cleared; nothing is released ----
TARVOKIT_API void VarSetNull(Variant* v);
TARVOKIT_API void VarSetTrue(Variant* v);
TARVOKIT_API void VarSetFalse(Variant* v);
TARVOKIT_API void VarSetBool(Variant* v, bool b);
TARVOKIT_API void VarSetInt(Variant* v, int x);
TARVOKIT_API void VarSetDouble(Variant* v, double x);
TARVOKIT_API void VarSetString(Variant* v, String const& s);
TARVOKIT_API void VarSetUtf8(Variant* v, char const* text);
TARVOKIT_API void VarSetUtf8Len(Variant* v, char const* bytes, size_t length);
// A copy of value (a reference gives its target's value).
TARVOKIT_API void VarSetVariant(Variant* target, Variant const* value);

// ---- arrays ----
// The value (or its reference's target) becomes a rows x cols array keeping
// its old elements by position.
TARVOKIT_API Array* VarDimArray(VmStack* stack, Variant* v, size_t rows, size_t cols);
TARVOKIT_API Array* VarDimArray(VmStack* stack, Variant* v, size_t count);
TARVOKIT_API size_t ArrayNumElements(Array const* a);
TARVOKIT_API size_t ArrayNumColumns(Array const* a);
TARVOKIT_API size_t ArrayNumRows(Array const* a);
// Element n (1-based); not a copy.
TARVOKIT_API Variant const* ReadArrayItem(VmStack* stack, Array const* a, size_t n);
// Element (row, col); col 0 reads element row.
TARVOKIT_API Variant const* ReadArrayItem(Array const* a, size_t row, size_t col);
// The element made private, released to .F. and returned to be filled.
TARVOKIT_API Variant* WriteArrayItem(VmStack* stack, Array* a, size_t row, size_t col);

}  // namespace tarvokit
