// DataSession_Object: a data session and its per-session settings.
#include "tables/data_session.h"

namespace tarvokit {

DataSession_Object::DataSession_Object(int32_t id) noexcept : session_id(id) {}

}  // namespace tarvokit
