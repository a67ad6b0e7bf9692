// Custom: its factory and member callbacks. The callbacks take no lock:
// each works on the part that holds the member.
#include "vm/objects/custom_object.h"

#include "vm/objects/class.h"
#include "vm/objects/member_part.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

Custom_Object* custom(VmStack* stack) { return member_part<Custom_Object>(stack); }

void read_int(Variant* result, int32_t value) { result->set_integer(value); }

void write_int(VmStack* stack, size_t argc, int32_t* field) {
    *field = static_cast<int32_t>(static_cast<int64_t>(*assigned_value(stack, argc)));
}

[[noreturn]] void not_available(char const* member) {
    throw RuntimeError(error_feature_not_available, String::fromBytes(member, Charset::ascii));
}

}  // namespace

Custom_Object::Custom_Object(Class* cls) : Object(cls) {}

String Custom_Object::text(String Texts::*which) const {
    if (texts_) return (*texts_).*which;
    if (which == &Texts::Name) return cls != nullptr ? cls->name.name : String();
    return String::fromBytes("", Charset::ascii);
}

Custom_Object::Texts& Custom_Object::texts_to_write() {
    if (!texts_)
        texts_.reset(new Texts{text(&Texts::Comment), text(&Texts::Name), text(&Texts::Tag)});
    return *texts_;
}

Object* create_custom(VmStack*, Class* cls) { return new Custom_Object(cls); }

void custom_Class_read(VmStack* stack, size_t, Variant* result) {
    Class const* cls = stack->class_part->cls;
    result->set(cls != nullptr ? cls->name.name : String());
}

void custom_BaseClass_read(VmStack* stack, size_t argc, Variant* result) {
    custom_Class_read(stack, argc, result);
}

void custom_ClassLibrary_read(VmStack*, size_t, Variant*) {
    throw RuntimeError(error_feature_not_available);
}

void custom_ControlCount_read(VmStack*, size_t, Variant*) { not_available("ControlCount"); }
void custom_Controls_read(VmStack*, size_t, Variant*) { not_available("Controls"); }
void custom_Objects_read(VmStack*, size_t, Variant*) { not_available("Objects"); }
void custom_Parent_read(VmStack*, size_t, Variant*) { not_available("Parent"); }
void custom_ParentClass_read(VmStack*, size_t, Variant*) { not_available("ParentClass"); }
void custom_Picture_read(VmStack*, size_t, Variant*) { not_available("Picture"); }

void custom_Comment_read(VmStack* stack, size_t, Variant* result) {
    result->set(custom(stack)->text(&Custom_Object::Texts::Comment));
}
void custom_Comment_write(VmStack* stack, size_t argc) {
    String text = assigned_text(stack, argc);
    custom(stack)->texts_to_write().Comment = text;
}
void custom_Name_read(VmStack* stack, size_t, Variant* result) {
    result->set(custom(stack)->text(&Custom_Object::Texts::Name));
}
void custom_Name_write(VmStack* stack, size_t argc) {
    String text = assigned_text(stack, argc);
    custom(stack)->texts_to_write().Name = text;
}
void custom_Tag_read(VmStack* stack, size_t, Variant* result) {
    result->set(custom(stack)->text(&Custom_Object::Texts::Tag));
}
void custom_Tag_write(VmStack* stack, size_t argc) {
    String text = assigned_text(stack, argc);
    custom(stack)->texts_to_write().Tag = text;
}

void custom_Height_read(VmStack* stack, size_t, Variant* r) { read_int(r, custom(stack)->Height); }
void custom_Height_write(VmStack* stack, size_t argc) { write_int(stack, argc, &custom(stack)->Height); }
void custom_HelpContextID_read(VmStack* stack, size_t, Variant* r) {
    read_int(r, custom(stack)->HelpContextID);
}
void custom_HelpContextID_write(VmStack* stack, size_t argc) {
    write_int(stack, argc, &custom(stack)->HelpContextID);
}
void custom_Left_read(VmStack* stack, size_t, Variant* r) { read_int(r, custom(stack)->Left); }
void custom_Left_write(VmStack* stack, size_t argc) { write_int(stack, argc, &custom(stack)->Left); }
void custom_Top_read(VmStack* stack, size_t, Variant* r) { read_int(r, custom(stack)->Top); }
void custom_Top_write(VmStack* stack, size_t argc) { write_int(stack, argc, &custom(stack)->Top); }
void custom_WhatsThisHelpID_read(VmStack* stack, size_t, Variant* r) {
    read_int(r, custom(stack)->WhatsThisHelpID);
}
void custom_WhatsThisHelpID_write(VmStack* stack, size_t argc) {
    write_int(stack, argc, &custom(stack)->WhatsThisHelpID);
}
void custom_Width_read(VmStack* stack, size_t, Variant* r) { read_int(r, custom(stack)->Width); }
void custom_Width_write(VmStack* stack, size_t argc) { write_int(stack, argc, &custom(stack)->Width); }

}  // namespace tarvokit
