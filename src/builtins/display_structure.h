// The field lines of DISPLAY STRUCTURE, shared with the tests of their
// columns.
#pragma once

#include <cstddef>
#include <string>

#include "tarvokit/table_defs.h"

namespace tarvokit {

// The line of field `number` (from 1), ending in a line feed: the name cut
// to 44 bytes on a character boundary, the type, width, decimals, 'Y' or
// '_' for nullability, and the autoincrement next value and step.
std::string structure_field_line(size_t number, fielddef_st const& def);

}  // namespace tarvokit
