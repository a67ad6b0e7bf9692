// The order ASORT puts keys in: .NULL. keys first in their original order,
// then the others ascending by variant_cmp with the stack (texts follow SET
// EXACT), equal keys keeping their original order.
//
// A merge sort (std::stable_sort) of key numbers: O(n log n) comparisons,
// and safe for any answers of the comparison, which is not a strict weak
// order for every set of texts (under SET EXACT ON "a" equals "a " and
// "a\t" while those two differ).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvokit {

class Variant;
class VmStack;

// The positions (0-based) of keys[0..n) in sorted order. A comparison that
// raises (107 for keys that cannot be compared) propagates. When
// `comparisons` is given it receives the number of key comparisons made.
std::vector<size_t> asort_order(Variant const* const* keys, size_t n, VmStack const* stack,
                                uint64_t* comparisons = nullptr);

}  // namespace tarvokit
