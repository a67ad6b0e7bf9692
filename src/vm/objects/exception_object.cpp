// Exception: factory, destroy step and the four read-only members.
#include "vm/objects/exception_object.h"

#include "vm/objects/member_part.h"

namespace tarvokit {

namespace {
// Hands the fields of the running Exception part to the language as read-only members; each
// callback gets its part through member_part, so the member context must be set first.
Exception_Object* exception(VmStack* stack) { return member_part<Exception_Object>(stack); }
}  // namespace

Object* create_exception(VmStack*, Class* cls) { return new Exception_Object(cls); }

void Exception_Object::destroy(VmStack* stack) {
    Object::destroy(stack);
    // Released with the stack so that DESTROY of an object thrown as the value can run.
    UserValue.release(stack);
}

void exception_ErrorNo_read(VmStack* stack, size_t, Variant* result) {
    result->set_integer(exception(stack)->ErrorNo);
}
void exception_Message_read(VmStack* stack, size_t, Variant* result) {
    result->set(exception(stack)->Message);
}
void exception_Detail_read(VmStack* stack, size_t, Variant* result) {
    result->set(exception(stack)->Detail);
}
void exception_UserValue_read(VmStack* stack, size_t, Variant* result) {
    exception(stack)->UserValue.copy(result);
}

}  // namespace tarvokit
