// EMPTY(): whether a value is the empty value of its type.
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "tarvokit/wide_integer.h"
#include "values/array_link.h"
#include "values/operators.h"

namespace tarvokit {

// An array is empty when it has no elements or its first element is empty.
bool Variant::is_empty() const {
    switch (type) {
    case type_false: return true;
    case type_null: case type_true: case type_object: return false;
    case type_integer: return i.value == 0;
    case type_numeric: return cmp_double_with_tollerance(n.value, 0) == 0;
    case type_money: return !wide96_is_nonzero(y);
    case type_date: return d.day == 0;
    case type_datetime: return t.day == 0 && t.milliseconds == 0;
    case type_string: return string().is_empty();
    case type_array:
        return array_count(array()) == 0 || array_element(array(), 1)->is_empty();
    default: throw RuntimeError(error_invalid_argument);
    }
}

}  // namespace tarvokit
