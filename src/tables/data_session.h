// DataSession_Object: one data session, an object of the built-in class
// "Session", with the SET values that are kept per session (EXACT, POINT,
// SEPARATOR, DECIMALS and the date settings).
//
// A session is made on a stack, which gives it the next session id and
// finds it again by that id; the value layer reads the settings through the
// stack's current session. Work areas, aliases and open tables join the
// session later.
#pragma once

#include <cstdint>

#include "objects/object.h"

namespace tarvokit {

class VmStack;

// SET DATE kinds, AMERICAN (0) to YMD (13); defined with the date formats.
enum DateTimeFormat : int32_t;

class DataSession_Object : public Object {
public:
    // The next id of the stack, registered in the stack's sessions.
    DataSession_Object(VmStack* stack, Class* cls);
    // Leaves the registry of its stack (while that stack exists).
    ~DataSession_Object() override;

    int32_t id;          // DataSessionId
    VmStack* stack;      // where the session was made; null once it is gone

    bool exact = false;             // SET EXACT
    char32_t point = U'.';          // SET POINT
    char point_bytes[8] = ".";      // the point as NUL-terminated UTF-8
    char32_t separator = U',';      // SET SEPARATOR
    int decimals = 2;               // SET DECIMALS
    DateTimeFormat date_format = static_cast<DateTimeFormat>(0);  // SET DATE AMERICAN
    bool century = false;           // SET CENTURY
    char mark[8] = "/";             // SET MARK, NUL-terminated
    int hours = 12;                 // SET HOURS
    bool seconds = true;            // SET SECONDS
};

}  // namespace tarvokit
