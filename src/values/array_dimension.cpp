// Variant::dimension: DIMENSION and DECLARE, VarDimArray and the array
// built-ins make or re-dimension an array in place, keeping the elements
// that still have a position; dimension_sizes reads DIMENSION's sizes. An array held alone whose rows keep their
// width changes size in its own storage (Array::redimension_in_place);
// any other is copied into a new array.
#include <algorithm>

#include "tarvokit/array.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "values/array_sizes.h"

namespace tarvokit {
namespace {

// Copies the elements of `from` that keep a position into `to`: the first
// k elements of each row, k being the smaller row length. A one-dimensional
// array counts as an array of one column.
void copy_kept_elements(VmStack* stack, Array const& from, Array& to) {
    uint64_t old_width = std::max<uint64_t>(from.columns, 1);
    uint64_t new_width = std::max<uint64_t>(to.columns, 1);
    uint64_t kept = std::min(old_width, new_width);
    for (uint64_t o = 1, n = 1; o <= from.count && n <= to.count; o += old_width, n += new_width)
        for (uint64_t j = 0; j < kept; ++j) from.read(o + j)->copy(to.write(stack, n + j));
}

}  // namespace

ArraySizes dimension_sizes(Variant const* rows, Variant const* columns) {
    int64_t r = VarGetInt64(rows);
    int64_t c = columns->is_null() ? 0 : VarGetInt64(columns);
    if (r < 0 || c < 0) throw RuntimeError(error_invalid_argument);
    return {static_cast<size_t>(r), static_cast<size_t>(c)};
}

Array* Variant::dimension(VmStack* stack, size_t rows, size_t cols) {
    TARVOKIT_TRACE();
    Variant* target = type == type_pointer ? pointer_target() : this;
    if (target->type == type_array && target->array().redimension_in_place(stack, rows, cols))
        return &target->array();
    Array fresh = cols ? Array(rows, cols) : Array(rows);
    try {
        if (fresh.count > 0 && target->type == type_array)
            copy_kept_elements(stack, target->array(), fresh);
        target->release(stack);
    } catch (...) {
        fresh.release(stack);
        throw;
    }
    target->set(fresh);
    fresh.release(stack);
    return &target->array();
}

}  // namespace tarvokit
