// Exception: the object that TRY ... CATCH TO receives. The virtual machine
// fills it from a caught error; THROW stores its value in UserValue.
#pragma once

#include <cstdint>

#include "vm/objects/object.h"

namespace tarvokit {

class Exception_Object : public Object {
public:
    explicit Exception_Object(Class* cls) : Object(cls) {}
    // Releases UserValue with the stack.
    void destroy(VmStack* stack) override;

    // Message and Detail are character values, empty ones too (an empty
    // String is otherwise labelled binary, which reads as varbinary).
    int32_t ErrorNo = 0;
    String Message{""};
    String Detail{""};
    Variant UserValue;
};

}  // namespace tarvokit
