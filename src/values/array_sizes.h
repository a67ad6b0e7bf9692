// The sizes a DIMENSION statement gives an array, from the values of its
// subscripts: the one rule the built-in call and the interpreter's own
// DIMENSION operation share.
#pragma once

#include <cstddef>

namespace tarvokit {

class Variant;

struct ArraySizes {
    size_t rows;
    size_t columns;  // 0: a one-dimensional array
};

// Rows, and columns unless .NULL.; each converted as an integer argument
// is. 11 for a negative size.
ArraySizes dimension_sizes(Variant const* rows, Variant const* columns);

}  // namespace tarvokit
