// Custom: the usual root of classes defined in programs, holding the
// visual-control properties of the language as plain values.
#pragma once

#include <cstdint>
#include <memory>

#include "vm/objects/object.h"

namespace tarvokit {

class Custom_Object : public Object {
public:
    explicit Custom_Object(Class* cls);

    // The properties a part holds, made when one is first written, so that
    // a part that never writes them pays one pointer. Until then the
    // numbers are 0, Comment and Tag "" and Name is the name of the class
    // the part was made for.
    struct Settings {
        String Comment;
        String Name;
        String Tag;
        int32_t Height = 0;
        int32_t HelpContextID = 0;
        int32_t Left = 0;
        int32_t Top = 0;
        int32_t WhatsThisHelpID = 0;
        int32_t Width = 0;
    };
    String text(String Settings::*which) const;
    int32_t number(int32_t Settings::*which) const { return settings_ ? (*settings_).*which : 0; }
    Settings& settings_to_write();

private:
    std::unique_ptr<Settings> settings_;
};

// The name of the class of the part that answers ("Class" of user classes
// answers with it too).
void custom_Class_read(VmStack* stack, size_t argc, Variant* result);

}  // namespace tarvokit
