// The member operations of the interpreter (CALL_METHOD, CALL_METHOD_POINTER,
// READ_PROPERTY, READ_PROPERTY_POINTER, WRITE_PROPERTY) in terms of the
// object layer: each finds the object in the slot below its argument
// slots, asks it through its virtual operation and leaves the stack as the
// operation's table row says.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvokit {

struct Memvar;
class UserObject;
class Variant;
class VmOpCallMethod;
class VmOpReadProperty;
class VmOpWriteProperty;
class VmStack;

// [result][object][args] -> [result]; with `pointer` the result must be a
// reference (9004).
void vm_call_method(VmStack* stack, uint32_t member, size_t argc, bool pointer);
// The same without `pointer`, through the operation's member site.
void vm_call_method_at(VmStack* stack, VmOpCallMethod const* op);
// [result][object][subscripts] -> [result]; with `pointer` 9014 unless the
// result is a reference.
void vm_read_property(VmStack* stack, uint32_t member, size_t argc, bool pointer);
// The same without `pointer`, through the operation's member site: a plain
// property read without subscripts is copied by its index.
void vm_read_property_at(VmStack* stack, VmOpReadProperty const* op);
// [object][value][subscripts] -> nothing; argc counts value and subscripts.
void vm_write_property(VmStack* stack, uint32_t member, size_t argc);
// The same through the operation's member site.
void vm_write_property_at(VmStack* stack, VmOpWriteProperty const* op);
// A path root held by a frame slot and read at once by a property read
// without subscripts: the value of a plain property goes straight into the
// result slot, without a counted copy of the object pushed and popped.
// False, nothing changed, when the full push and read are needed.
bool vm_read_root_property(VmStack* stack, Variant const* root, VmOpReadProperty const* op,
                           Variant* result);
// A write without subscripts whose object the path root left in its LOCAL
// (VmOpWriteProperty::root): [empty][value] -> nothing. A plain property
// takes the value at once; otherwise the object goes into the empty slot
// and the write runs as vm_write_property_at runs it (and raises).
void vm_write_root_property(VmStack* stack, Memvar const* root, VmOpWriteProperty const* op);
// The same write once the member site found the property at `index` of
// `part` (vm/site_properties.h): the value is stored unless the value it
// replaces is an object or array, whose release may run code, and the
// slots are popped. False, nothing changed, when the full write must run.
bool vm_store_site_property(VmStack* stack, UserObject* part, uint64_t index);

}  // namespace tarvokit

namespace tarvokit {

// Subscripts on an object, sent to its "[]" member: n subscripts on top of
// the stack (reading), or the value and n - 1 subscripts (writing).
void vm_object_subscript_read(VmStack* stack, size_t n, Variant* object, Variant* result);
void vm_object_subscript_write(VmStack* stack, size_t n, Variant* object);

}  // namespace tarvokit
