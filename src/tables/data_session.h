// DataSession_Object: one data session, an object of the built-in class
// "Session", with the SET values that are kept per session (EXACT, POINT,
// SEPARATOR, DECIMALS and the date settings).
//
// A session is made on a stack, which gives it the next session id and
// finds it again by that id; the value layer reads the settings through the
// stack's current session (values/session_settings.h). Work areas, aliases
// and open tables join the session later.
#pragma once

#include <cstdint>

#include "objects/object.h"
#include "values/session_settings.h"

namespace tarvokit {

class VmStack;

class DataSession_Object : public Object, public SessionSettings {
public:
    // The next id of the stack, registered in the stack's sessions.
    DataSession_Object(VmStack* stack, Class* cls);
    // Leaves the registry of its stack (while that stack exists).
    ~DataSession_Object() override;

    int32_t id;      // DataSessionId
    VmStack* stack;  // where the session was made; null once it is gone
};

}  // namespace tarvokit
