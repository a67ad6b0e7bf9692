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

    // The text properties, made when one is first written, so that a part
    // that never writes them pays one pointer. Until then Comment and Tag
    // are "" and Name is the name of the class the part was made for.
    struct Texts {
        String Comment;
        String Name;
        String Tag;
    };
    String text(String Texts::*which) const;
    Texts& texts_to_write();

    int32_t Height = 0;
    int32_t HelpContextID = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t WhatsThisHelpID = 0;
    int32_t Width = 0;

private:
    std::unique_ptr<Texts> texts_;
};

// The name of the class of the part that answers ("Class" of user classes
// answers with it too).
void custom_Class_read(VmStack* stack, size_t argc, Variant* result);

}  // namespace tarvokit
