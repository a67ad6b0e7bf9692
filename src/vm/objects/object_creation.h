// Object creation: finding classes by name, and making objects of them with
// INIT (CREATEOBJECT, NEWOBJECT) or without (CreateObject).
#pragma once

#include <cstddef>

#include "tarvokit/object.h"

namespace tarvokit {

struct Memvar;

// The class named `name`: a class of the module of the running program
// first, then the runtime's class registry, then an automation class made
// from a ProgID (added to the registry); null when none has the name. A
// class found is kept for the text of the name and the running module until
// the class set changes (class_set_generation), so a call site naming its
// class by a literal looks it up once.
Class* getclass(VmStack* stack, String const& name);

// Makes an object of `cls` stamped with the stack and its data session,
// registers it as a live instance, stores an object value of it in *result
// (which must hold no resource) and runs INIT with the argc values on top of
// the stack as arguments. `holder` is the slot just below them: it receives
// an object value of the object (THIS for INIT). INIT's return value is
// ignored; its errors pass through with the object held by result and holder.
void createobject_internal(VmStack* stack, Class* cls, Memvar* holder, size_t argc, Variant* result);

}  // namespace tarvokit
