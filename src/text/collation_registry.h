// The rows of the collation table, for code that walks all of them.
#pragma once

#include <span>

#include "tarvokit/collation.h"

namespace tarvokit {

// The 77 rows in table order.
std::span<collation_st const> collation_table();

}  // namespace tarvokit
