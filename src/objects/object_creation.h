// Finding classes by name for object creation.
#pragma once

#include "tarvokit/object.h"

namespace tarvokit {

// The class named `name` in the runtime's class registry, or null. (Classes
// of the running module, which come first, join with user classes.)
Class* getclass(VmStack* stack, String const& name);

}  // namespace tarvokit
