// Field definitions for the tables benchmark's programs: one field of a
// type code, a name and, when given, a width and decimals.
#pragma once

#include <cstdint>
#include <cstring>

#include "tarvokit/table_defs.h"

namespace tarvokit::bench {

inline fielddef_st def(int code, char const* name, uint64_t width = 0, int64_t decimals = -1) {
    fielddef_st d{};
    d.type = static_cast<uint8_t>(code);
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.width_omitted = width == 0;
    d.width = width;
    d.decimals_omitted = decimals < 0;
    d.decimals = decimals < 0 ? 0 : static_cast<uint64_t>(decimals);
    d.null_mode = 2;
    return d;
}

}  // namespace tarvokit::bench
