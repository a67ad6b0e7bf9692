// DataSession_Object: one data session, with the SET values that are kept
// per session (EXACT, POINT, SEPARATOR, DECIMALS and the date settings).
//
// The value layer reads these settings through the current session of the
// VmStack (values/session_settings.h). Work areas, aliases and open tables
// join the session later.
#pragma once

#include <cstdint>

#include "values/session_settings.h"

namespace tarvokit {

class DataSession_Object : public SessionSettings {
public:
    explicit DataSession_Object(int32_t id) noexcept;
    DataSession_Object(DataSession_Object const&) = delete;
    DataSession_Object& operator=(DataSession_Object const&) = delete;

    int32_t session_id;
};

}  // namespace tarvokit
