// ASORT's key order (array_sort.h).
//
// Keys all of one number kind, or all ASCII texts, are copied with their positions into a
// compact vector and sorted there, which keeps the comparisons in cache;
// other keys are sorted by position through variant_cmp.
#include "builtins/array_sort.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tarvokit/charset.h"
#include "tarvokit/variant.h"
#include "values/operators.h"
#include "values/session_settings.h"

namespace tarvokit {
namespace {

// Sorts the keys at order[from..) when all are of type T (read by `field`),
// comparing with `less`; false when some key is of another type.
template <typename T, typename Field, typename Less>
bool sort_uniform(Variant const* const* keys, std::vector<size_t>& order, size_t from,
                  uint8_t type, Field field, Less less, uint64_t& count) {
    std::vector<std::pair<T, size_t>> entries;
    entries.reserve(order.size() - from);
    for (size_t k = from; k < order.size(); ++k) {
        Variant const* v = keys[order[k]];
        if (v->type != type) return false;
        entries.emplace_back(field(v), order[k]);
    }
    std::stable_sort(entries.begin(), entries.end(), [&](auto const& a, auto const& b) {
        ++count;
        return less(a.first, b.first);
    });
    for (size_t k = 0; k < entries.size(); ++k) order[from + k] = entries[k].second;
    return true;
}

// cmp_double_with_tollerance(a, b) < 0, with the division left for the
// pairs that lie close together.
inline bool numeric_less(double a, double b) {
    if (!(a < b)) return false;
    double gap = b - a;
    double scale = b < 0 ? -b : b;
    if (b != 0 && gap > 8.881784197001252e-16 * scale && gap == gap) return true;  // 2 x 2^-51
    return cmp_double_with_tollerance(a, b) < 0;
}

// How texts compare: SET EXACT OFF, ON, or exactly (no stack).
enum class TextRule { ExactOff, ExactOn, Plain };

struct AsciiText {
    char const* bytes;
    size_t size;
};

bool all_blank(char const* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\t') return false;
    return true;
}

// variant_cmp of two ASCII texts: code points are bytes, so the first
// differing byte decides, then the rule for the longer text.
int compare_ascii(AsciiText const& a, AsciiText const& b, TextRule rule) {
    size_t n = a.size < b.size ? a.size : b.size;
    if (int c = std::memcmp(a.bytes, b.bytes, n)) return c < 0 ? -1 : 1;
    switch (rule) {
    case TextRule::ExactOff: return a.size < b.size ? -1 : 0;
    case TextRule::ExactOn:
        if (a.size > n) return all_blank(a.bytes + n, a.size - n) ? 0 : 1;
        if (b.size > n) return all_blank(b.bytes + n, b.size - n) ? 0 : -1;
        return 0;
    case TextRule::Plain: break;
    }
    return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
}

// The text of a key when it is a UTF-8 or ASCII text of ASCII bytes only.
bool ascii_text(Variant const* v, AsciiText* out) {
    if (v->type != type_string) return false;
    String const& s = v->string();
    if (s.get_charset() != Charset::utf8 && s.get_charset() != Charset::ascii) return false;
    for (char const* p = s.read(); p < s.end(); ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    *out = AsciiText{s.read(), s.size()};
    return true;
}

bool sort_ascii_texts(Variant const* const* keys, std::vector<size_t>& order, size_t from,
                      VmStack const* stack, uint64_t& count) {
    std::vector<std::pair<AsciiText, size_t>> entries;
    entries.reserve(order.size() - from);
    for (size_t k = from; k < order.size(); ++k) {
        AsciiText text;
        if (!ascii_text(keys[order[k]], &text)) return false;
        entries.emplace_back(text, order[k]);
    }
    TextRule rule = stack == nullptr                  ? TextRule::Plain
                    : session_settings(stack).exact ? TextRule::ExactOn
                                                    : TextRule::ExactOff;
    std::stable_sort(entries.begin(), entries.end(), [&](auto const& a, auto const& b) {
        ++count;
        return compare_ascii(a.first, b.first, rule) < 0;
    });
    for (size_t k = 0; k < entries.size(); ++k) order[from + k] = entries[k].second;
    return true;
}

}  // namespace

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
    bool done = nulls < n &&
                (sort_uniform<int64_t>(
                     keys, order, nulls, type_integer, [](Variant const* v) { return v->i.value; },
                     [](int64_t a, int64_t b) { return a < b; }, count) ||
                 sort_uniform<double>(
                     keys, order, nulls, type_numeric, [](Variant const* v) { return v->n.value; },
                     numeric_less,
                     count) ||
                 sort_ascii_texts(keys, order, nulls, stack, count));
    if (!done) {
        auto less = [&](size_t a, size_t b) {
            ++count;
            bool is_null = false;
            return variant_cmp(keys[a], keys[b], &is_null, stack) < 0;
        };
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(nulls), order.end(), less);
    }
    if (comparisons) *comparisons = count;
    return order;
}

}  // namespace tarvokit
