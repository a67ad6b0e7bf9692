// ExpressionReads: the fields of a record that a tag's key or FOR
// expression reads, learnt once from its compiled program.
//
// A change of a record moves a tag's entry only when a field its
// expressions read differs between the old and the new image: the old and
// the new key are computed at the same moment, so an expression whose value
// depends on nothing but those fields gives the same key for both and the
// entry stays. An expression that may read anything else (a variable, a
// user function, a macro, a built-in whose value depends on more than its
// arguments, an operation not known to read nothing else) is marked as
// reading everything, and any change of the record evaluates it.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvokit {

struct ExpressionReads {
    bool everything = true;
    // Visible field numbers of the table, when `everything` is false.
    std::vector<uint32_t> fields;

    static ExpressionReads field(uint32_t n) { return ExpressionReads{false, {n}}; }
    static ExpressionReads none() { return ExpressionReads{false, {}}; }
};

}  // namespace tarvokit
