// The value interface of plug-in libraries: thin, stable entries over the
// value layer. Param and Pointer read the stack's argument window and live
// with the virtual machine (vm/native_window.cpp). A null value, array or
// out-parameter raises 11 (text/required_pointer.h), as the other exported
// functions do, instead of being read through.
#include "tarvokit/value_interface.h"

#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/required_pointer.h"

namespace tarvokit {
namespace {

// The test is on the value's own tag: a reference to a string is not followed and raises the type
// mismatch like a number would. Callers may use v->string() afterwards without checking v again.
void require_string(Variant const* v) {
    if (required(v)->type != type_string) throw RuntimeError(error_operand_type_mismatch);
}

}  // namespace

// Releasing the last reference to an object can run its DESTROY, which may throw; the stack is
// handed on for that.
void ReleaseVar(VmStack* stack, Variant* v) { required(v)->release(stack); }

int32_t VarGetInt32(Variant const* v) {
    TARVOKIT_TRACE();
    // The value is read as 64 bits first and then cut to its low 32 bits, not saturated:
    // 4294967298 comes back as 2.
    return static_cast<int32_t>(static_cast<integer_type_st>(*required(v)).value);
}

int VarGetInt(Variant const* v) { return VarGetInt32(v); }

// A numeric loses its fraction toward zero (-2.9 gives -2), saturates at the int64 limits and
// reads as 0 when NaN; strings, dates and logicals raise the type mismatch.
int64_t VarGetInt64(Variant const* v) {
    TARVOKIT_TRACE();
    return static_cast<integer_type_st>(*required(v)).value;
}

String VarGetString(Variant const* v) {
    TARVOKIT_TRACE();
    require_string(v);
    return v->string();
}

char const* VarReadString(Variant const* v, size_t* size) {
    TARVOKIT_TRACE();
    require_string(v);
    *required(size) = v->string().size();
    return v->string().read();
}

// String buffers are shared by count, so text must be changed through this pointer and not through
// the one from VarReadString.
char* VarWriteString(Variant* v, size_t* size) {
    TARVOKIT_TRACE();
    require_string(v);
    *required(size) = v->string().size();
    return v->string().write();
}

// Returns the array held in v itself and adds no count. A value that is not an array raises
// error_not_array, also when it is a reference to one.
Array* VarGetArray(Variant* v) {
    TARVOKIT_TRACE();
    return static_cast<Array*>(*required(v));
}

Array const* VarGetArray(Variant const* v) {
    TARVOKIT_TRACE();
    return static_cast<Array const*>(*required(v));
}

void VarSetNull(Variant* v) { required(v)->set_null(); }
void VarSetTrue(Variant* v) { required(v)->set_true(); }
void VarSetFalse(Variant* v) { required(v)->set_false(); }

void VarSetBool(Variant* v, bool b) {
    required(v);
    if (b) v->set_true();
}

void VarSetInt(Variant* v, int x) { required(v)->set_integer(x); }
void VarSetDouble(Variant* v, double x) {
    // With decimals unspecified, the number's text takes the default decimals instead of a count
    // stored with the value.
    required(v)->set_float(x, decimals_unspecified);
}
void VarSetString(Variant* v, String const& s) { required(v)->set(s); }

void VarSetUtf8(Variant* v, char const* text) {
    TARVOKIT_TRACE();
    // The length ends at the first NUL; bytes that may contain one need VarSetUtf8Len.
    required(v)->set(String::fromBytes(text, std::strlen(required(text)), Charset::utf8));
}

void VarSetUtf8Len(Variant* v, char const* bytes, size_t length) {
    TARVOKIT_TRACE();
    // Null bytes are accepted with length 0 and give an empty string.
    if (bytes == nullptr && length != 0) throw RuntimeError(error_invalid_argument);
    required(v)->set(String::fromBytes(length != 0 ? bytes : "", length, Charset::utf8));
}

void VarSetVariant(Variant* target, Variant const* value) {
    required(value)->copy(required(target));
}

Array* VarDimArray(VmStack* stack, Variant* v, size_t rows, size_t cols) {
    TARVOKIT_TRACE();
    return required(v)->dimension(required(stack), rows, cols);
}

Array* VarDimArray(VmStack* stack, Variant* v, size_t count) {
    TARVOKIT_TRACE();
    // Same call as the two-dimensional form, with count as the rows and 0 columns.
    return required(v)->dimension(required(stack), count, 0);
}

size_t ArrayNumElements(Array const* a) { return required(a)->count; }
size_t ArrayNumColumns(Array const* a) { return required(a)->columns; }
size_t ArrayNumRows(Array const* a) { return required(a)->rows(); }

// The stack is ignored and may be null here, whereas WriteArrayItem raises 11 without one.
Variant const* ReadArrayItem(VmStack*, Array const* a, size_t n) {
    TARVOKIT_TRACE();
    return required(a)->read(n);
}

Variant const* ReadArrayItem(Array const* a, size_t row, size_t col) {
    TARVOKIT_TRACE();
    return required(a)->read(row, col);
}

Variant* WriteArrayItem(VmStack* stack, Array* a, size_t row, size_t col) {
    TARVOKIT_TRACE();
    return required(a)->write(required(stack), row, col);
}

}  // namespace tarvokit
