// Small builders and checks of values for the operator tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "tarvokit/wide_integer.h"

namespace tarvokit::test {

// Builds a Variant of a chosen tag in one call and turns values back into short strings, so that a
// test can compare the result of an operation with a literal. The builders fill a default Variant,
// whose tag is already false; describe writes the tag and the raw stored fields. Wrapping a
// callable that returns such a string in outcome makes a failed operation comparable in the same
// way as a successful one.
inline Variant F() { return Variant(); }
inline Variant L(bool b) {
    Variant v;
    v.set_bool(b);
    return v;
}
inline Variant X() {
    Variant v;
    v.set_null();
    return v;
}
inline Variant I(int64_t x) {
    Variant v;
    v.set_integer(x);
    return v;
}
inline Variant N(double x, uint64_t decimals = decimals_unspecified) {
    Variant v;
    v.set_float(x, decimals);
    return v;
}
// Currency from its count of ten-thousandths.
inline Variant Y(int64_t count) {
    Variant v;
    v.set(wide96_from_int64(count));
    return v;
}
inline Variant D(int32_t day) {
    Variant v;
    v.set(date_st{day});
    return v;
}
inline Variant T(int32_t day, int32_t ms) {
    Variant v;
    v.set(datetime_st{day, ms});
    return v;
}
inline Variant C(char const* text) {
    Variant v;
    v.set_string(String(text));
    return v;
}

inline std::string describe(Variant const& v) {
    switch (v.type) {
    case type_false: return ".F.";
    case type_true: return ".T.";
    case type_null: return ".NULL.";
    case type_integer: return "I " + std::to_string(v.i.value);
    case type_numeric: {
        char text[64];
        // Seventeen significant digits tell any two different doubles apart: 0.1 with one decimal
        // gives "N 0.10000000000000001 (1)".
        std::snprintf(text, sizeof text, "N %.17g (%lld)", v.n.value,
                      static_cast<long long>(v.n.decimals));
        return text;
    }
    // Prints the stored count and not the amount, so 1.5 appears as "Y 15000".
    case type_money: return "Y " + std::to_string(static_cast<long long>(wide96_to_int64(v.y)));
    case type_date: return "D " + std::to_string(v.d.day);
    case type_datetime: return "T " + std::to_string(v.t.day) + " " + std::to_string(v.t.milliseconds);
    case type_string: return "C '" + std::string(v.string().read(), v.string().size()) + "'";
    case type_object: return "O";
    case type_array: return "A";
    case type_pointer: return "P -> " + describe(*v.p.target);
    default: return "tag " + std::to_string(v.type);
    }
}

// The result of an operation: its value described, or "error N".
template <typename Fn>
std::string outcome(Fn&& fn) {
    try {
        // The callable must return something that converts to std::string. Exceptions other than
        // RuntimeError pass through to the test.
        return fn();
    } catch (RuntimeError const& e) {
        return "error " + std::to_string(e.number);
    }
}

}  // namespace tarvokit::test
