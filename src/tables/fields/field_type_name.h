// The display names of the table field type codes, as the structure
// listings of tables show them.
#pragma once

#include <cstdint>

#include "tarvokit/string.h"

namespace tarvokit {

// The display name of a table field type code ("Char", "Date", ...; "?" for
// an unknown code), stored in *out; returns out.
String* field_type_name(String* out, uint8_t code);

}  // namespace tarvokit
