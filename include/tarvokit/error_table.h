// The table of numbered runtime errors: one row per error number, with its
// plain message and, for rows that take a parameter text, a format.
//
// It is plain data with no engine type in it, so every layer (the text
// layer's RuntimeError first of all) can look rows up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/export.h"

namespace tarvokit {

// One row of the error table; format holds one %s, or is null.
struct error_st {
    int32_t number;
    char const* message;
    char const* format;
};

// 0 and the row, or -1 with `row` unchanged when the number is not listed;
// 11 for a null `row`.
TARVOKIT_API int find_error_entry(int number, error_st const** row);
// The first row into *table (not written when `table` is null); returns the
// number of rows before the closing 0 row.
TARVOKIT_API size_t get_list_of_errors(error_st const** table);

}  // namespace tarvokit
