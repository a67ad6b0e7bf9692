// The Exception objects of the error handling: one per handled error, with
// ErrorNo, Message and Detail, and one per THROW, with UserValue.
#include "vm/objects/exception_object.h"
#include "tarvokit/object.h"
#include "vm/error_handling.h"

namespace tarvokit {
namespace {

Exception_Object* new_exception(VmStack* stack, Variant* out) {
    object_ptr<Object> handle = CreateObject(stack, String("exception"), nullptr, 0);
    out->set(handle.get());
    return static_cast<Exception_Object*>(handle.get());
}

}  // namespace

void make_error_exception(VmStack* stack, int32_t number, String const& message,
                          String const& detail, Variant* out) {
    Exception_Object* e = new_exception(stack, out);
    e->ErrorNo = number;
    // An error without a parameter carries the empty String, labelled
    // binary: the members keep their empty character text instead.
    if (message.size() > 0) e->Message = message;
    if (detail.size() > 0) e->Detail = detail;
}

void make_thrown_exception(VmStack* stack, Variant const* user_value, Variant* out) {
    Exception_Object* e = new_exception(stack, out);
    user_value->copy(&e->UserValue);
}

}  // namespace tarvokit
