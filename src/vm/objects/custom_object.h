// Custom: the usual root of classes defined in programs, holding the
// visual-control properties of the language as plain values.
#pragma once

#include <cstdint>

#include "vm/objects/object.h"

namespace tarvokit {

class Custom_Object : public Object {
public:
    explicit Custom_Object(Class* cls);

    String Comment;
    int32_t Height = 0;
    int32_t HelpContextID = 0;
    int32_t Left = 0;
    String Name;  // initially the name of the class the part was made for
    String Tag;
    int32_t Top = 0;
    int32_t WhatsThisHelpID = 0;
    int32_t Width = 0;
};

// The name of the class of the part that answers ("Class" of user classes
// answers with it too).
void custom_Class_read(VmStack* stack, size_t argc, Variant* result);

}  // namespace tarvokit
