// The display names of the table field type codes.
#include "tables/fields/field_type_name.h"

#include <iterator>

#include "tarvokit/trace.h"

namespace tarvokit {

String* field_type_name(String* out, uint8_t code) {
    TARVOKIT_TRACE();
    static char const* const names[] = {
        "?",       "Blob",   "Char",   "Integer", "Currency", "Date",      "Datetime", "Double",
        "General", "Logical", "Memo",  "Numeric", "Float",    "Varbinary", "Varchar",
    };
    *out = String(code < std::size(names) ? names[code] : "?");
    return out;
}

}  // namespace tarvokit
