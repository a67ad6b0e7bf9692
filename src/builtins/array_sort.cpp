// ASORT's key order (array_sort.h).
#include "builtins/array_sort.h"

#include <algorithm>

#include "tarvokit/variant.h"

namespace tarvokit {

std::vector<size_t> asort_order(Variant const* const* keys, size_t n, VmStack const* stack,
                                uint64_t* comparisons) {
    std::vector<size_t> order;
    order.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (keys[i]->type == type_null) order.push_back(i);
    size_t nulls = order.size();
    for (size_t i = 0; i < n; ++i)
        if (keys[i]->type != type_null) order.push_back(i);

    uint64_t count = 0;
    auto less = [&](size_t a, size_t b) {
        ++count;
        Variant const* x = keys[a];
        Variant const* y = keys[b];
        if (x->type == type_integer && y->type == type_integer) return x->i.value < y->i.value;
        bool is_null = false;
        return variant_cmp(x, y, &is_null, stack) < 0;
    };
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(nulls), order.end(), less);
    if (comparisons) *comparisons = count;
    return order;
}

}  // namespace tarvokit
