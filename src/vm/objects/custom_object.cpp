// Custom: its factory and member callbacks. The callbacks take no lock:
// each works on the part that holds the member.
#include "vm/objects/custom_object.h"

#include "vm/objects/class.h"
#include "vm/objects/member_part.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

using Settings = Custom_Object::Settings;

Custom_Object* custom(VmStack* stack) { return member_part<Custom_Object>(stack); }

// The member pointer picks the field, so one function serves all the numbers.
void read_int(VmStack* stack, Variant* result, int32_t Settings::*which) {
    result->set_integer(custom(stack)->number(which));
}

// The value is converted before settings_to_write runs, so if the conversion raises an error no
// settings are created or changed.
void write_int(VmStack* stack, size_t argc, int32_t Settings::*which) {
    auto value = static_cast<int32_t>(static_cast<int64_t>(*assigned_value(stack, argc)));
    custom(stack)->settings_to_write().*which = value;
}

// Puts the member's name into the error, so that the message tells which one was asked for.
[[noreturn]] void not_available(char const* member) {
    throw RuntimeError(error_feature_not_available, String::fromBytes(member, Charset::ascii));
}

}  // namespace

Custom_Object::Custom_Object(Class* cls) : Object(cls) {}

// Until the first write there are no settings, and the defaults are worked out on each read: Name
// gives the class's name, or an empty string without a class, and the other texts are empty.
String Custom_Object::text(String Settings::*which) const {
    if (settings_) return (*settings_).*which;
    if (which == &Settings::Name) return cls != nullptr ? cls->name.name : String();
    return String::fromBytes("", Charset::ascii);
}

// Creates the settings on the first write to any member. Writing Tag, for instance, also stores
// the class's name as Name, so that Name reads the same afterwards.
Custom_Object::Settings& Custom_Object::settings_to_write() {
    if (!settings_)
        settings_.reset(new Settings{text(&Settings::Comment), text(&Settings::Name),
                                     text(&Settings::Tag)});
    return *settings_;
}

Object* create_custom(VmStack*, Class* cls) { return new Custom_Object(cls); }

// Takes the class of the part that holds the member and ignores the settings, so a changed Name
// does not show here.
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

// These members exist so that reading them raises an error with their name.
void custom_ControlCount_read(VmStack*, size_t, Variant*) { not_available("ControlCount"); }
void custom_Controls_read(VmStack*, size_t, Variant*) { not_available("Controls"); }
void custom_Objects_read(VmStack*, size_t, Variant*) { not_available("Objects"); }
void custom_Parent_read(VmStack*, size_t, Variant*) { not_available("Parent"); }
void custom_ParentClass_read(VmStack*, size_t, Variant*) { not_available("ParentClass"); }
void custom_Picture_read(VmStack*, size_t, Variant*) { not_available("Picture"); }

void custom_Comment_read(VmStack* stack, size_t, Variant* result) {
    result->set(custom(stack)->text(&Settings::Comment));
}
void custom_Comment_write(VmStack* stack, size_t argc) {
    // The text is fetched before the settings are touched, so an error in fetching it leaves them
    // unchanged; the other text writes do the same.
    String text = assigned_text(stack, argc);
    custom(stack)->settings_to_write().Comment = text;
}
void custom_Name_read(VmStack* stack, size_t, Variant* result) {
    result->set(custom(stack)->text(&Settings::Name));
}
// From here on Name reads the stored text and no longer follows the class.
void custom_Name_write(VmStack* stack, size_t argc) {
    String text = assigned_text(stack, argc);
    custom(stack)->settings_to_write().Name = text;
}
void custom_Tag_read(VmStack* stack, size_t, Variant* result) {
    result->set(custom(stack)->text(&Settings::Tag));
}
void custom_Tag_write(VmStack* stack, size_t argc) {
    String text = assigned_text(stack, argc);
    custom(stack)->settings_to_write().Tag = text;
}

// The numbers: a read and a write callback each, on the part's settings.
#define CUSTOM_NUMBER(name)                                                       \
    void custom_##name##_read(VmStack* stack, size_t, Variant* result) {          \
        read_int(stack, result, &Settings::name);                                 \
    }                                                                             \
    void custom_##name##_write(VmStack* stack, size_t argc) {                     \
        write_int(stack, argc, &Settings::name);                                  \
    }
// Each line defines a read and a write callback. The name has to be an int32_t field of Settings,
// or the member pointer does not compile.
CUSTOM_NUMBER(Height)
CUSTOM_NUMBER(HelpContextID)
CUSTOM_NUMBER(Left)
CUSTOM_NUMBER(Top)
CUSTOM_NUMBER(WhatsThisHelpID)
CUSTOM_NUMBER(Width)
#undef CUSTOM_NUMBER

}  // namespace tarvokit
