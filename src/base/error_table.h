// The static table of numbered runtime errors (generated into
// error_table.cpp by tools/gen_error_table.py).
#pragma once

#include "tarvokit/error_table.h"

namespace tarvokit {

// The rows in their fixed order, closed by a row whose number is 0.
extern error_st const error_table[];

}  // namespace tarvokit
