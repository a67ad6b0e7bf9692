// Array built-ins: ARRAY(), ALEN(), AELEMENT(), ASUBSCRIPT(), ACOPY(),
// ADEL(), ASCAN(), ASORT() and ALINES().
//
// Arrays share their element storage until written (copy on write), so an
// array argument passed by value is a snapshot: ACOPY(a, a, ...) reads the
// elements as they were before the call. ADEL and ASORT move elements by
// swapping their bits; no element is copied and released on the way.
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "builtins/array_sort.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"

namespace tarvokit {
namespace {
constexpr size_t max_line_separators = 23;

// The variable a by-reference argument names (the argument itself when it
// came by value).
Variant* variable_argument(VmStack* stack, size_t i) {
    Variant* v = Param(stack, i);
    return v->type == type_pointer ? v->pointer_target() : v;
}

// Argument i as an array; 11 when it holds none.
Array& array_argument(VmStack* stack, size_t i) {
    Variant* v = variable_argument(stack, i);
    if (v->type != type_array) throw RuntimeError(error_invalid_argument);
    return v->array();
}

int64_t integer_argument(VmStack* stack, size_t i) { return VarGetInt64(Param(stack, i)); }

// A 1-based position argument as a size_t; 0 (out of every range) for a
// value below 1.
size_t position_argument(VmStack* stack, size_t i) {
    int64_t v = integer_argument(stack, i);
    return v < 1 ? 0 : static_cast<size_t>(v);
}

// ASCAN's equality: variant_cmp without a stack (texts compare exactly),
// inline for integers and for texts of one character set.
bool scan_equal(Variant const* element, Variant const* value) {
    if (element->type == value->type) {
        if (element->type == type_integer) return element->i.value == value->i.value;
        if (element->type == type_string) {
            String const& a = element->string();
            String const& b = value->string();
            if (a.get_charset() == b.get_charset())
                return a.size() == b.size() && std::memcmp(a.read(), b.read(), a.size()) == 0;
        }
    }
    bool is_null = false;
    try {
        int c = variant_cmp(element, value, &is_null, nullptr);
        return !is_null && c == 0;
    } catch (RuntimeError const& e) {
        if (e.number == error_operand_type_mismatch) return false;
        throw;
    }
}

}  // namespace

// ARRAY(value, ...): a one-dimensional array of the arguments.
void _array(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Variant fresh;
    Array* a = fresh.dimension(stack, argc, 0);
    for (uint64_t i = 1; i <= argc; ++i) a->store(stack, i, *Param(stack, i));
    result->assign_move(fresh, stack);
}

// ALEN(array [, what]): 0 or none the elements, 1 the rows, 2 the columns.
void alen(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Array const& a = array_argument(stack, 1);
    int64_t what = argc >= 2 ? integer_argument(stack, 2) : 0;
    switch (what) {
    case 0: result->set_integer(static_cast<uint64_t>(a.count)); return;
    case 1: result->set_integer(static_cast<uint64_t>(a.rows())); return;
    case 2: result->set_integer(static_cast<uint64_t>(a.columns)); return;
    default: throw RuntimeError(error_invalid_argument);
    }
}

// AELEMENT(array, row [, column]): the element number.
void aelement(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Array const& a = array_argument(stack, 1);
    size_t row = position_argument(stack, 2);
    size_t n = argc >= 3 ? a.element_number(row, position_argument(stack, 3))
                         : a.element_number(row);
    result->set_integer(static_cast<uint64_t>(n));
}

// ASUBSCRIPT(array, n, what): the row (1) or the column (2) of element n.
void asubscript(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Array const& a = array_argument(stack, 1);
    int64_t what = integer_argument(stack, 3);
    if (what != 1 && what != 2) throw RuntimeError(error_invalid_argument);
    size_t n = position_argument(stack, 2);
    result->set_integer(
        static_cast<uint64_t>(what == 1 ? a.asubscript_row(n) : a.asubscript_column(n)));
}

// ACOPY(source, @target [, first [, count [, target first]]]): the number
// of elements copied. A negative count never runs out.
void acopy(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Variant snapshot(*variable_argument(stack, 1));  // shares the storage
    if (snapshot.type != type_array) throw RuntimeError(error_invalid_argument);
    Array const& source = snapshot.array();

    Variant* target = variable_argument(stack, 2);
    if (target->type != type_array) {
        target->release(stack);
        target->dimension(stack, source.rows(), source.columns);
    }
    size_t first = argc >= 3 ? position_argument(stack, 3) : 1;
    int64_t count = argc >= 4 ? integer_argument(stack, 4) : static_cast<int64_t>(source.count);
    size_t to = argc >= 5 ? position_argument(stack, 5) : 1;
    if (first == 0) throw RuntimeError(error_subscript_out_of_range);

    int64_t copied = 0;
    for (size_t i = first; i <= source.count && count != 0 && to >= 1; ++i, ++to) {
        Array& t = target->array();
        if (to > t.count) break;
        t.store(stack, to, *source.read(i));
        ++copied;
        if (count > 0) --count;
    }
    result->set_integer(copied);
}

// ADEL(@array, n): deletes element n of a one-dimensional array or row n of
// a two-dimensional one; the rest move up and the freed tail is .F.
void adel(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Array& a = array_argument(stack, 1);
    size_t width = a.columns ? a.columns : 1;
    size_t n = position_argument(stack, 2);
    if (n == 0 || n > a.count / width) throw RuntimeError(error_subscript_out_of_range);
    a.shm_cow_on_demand(stack);
    Variant* items = a.storage->items;
    for (size_t k = (n - 1) * width; k + width < a.count; ++k) swap(items[k], items[k + width]);
    for (size_t k = a.count - width; k < a.count; ++k) items[k].release(stack);
    result->set_true();
}

// ASCAN(array, value [, start]): the first element equal to value, or 0.
void ascan(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc > 3) throw RuntimeError(error_feature_not_available);
    Array const& a = array_argument(stack, 1);
    Variant const* value = Param(stack, 2);
    int64_t start = argc >= 3 ? integer_argument(stack, 3) : 1;
    if (start == 0) throw RuntimeError(error_subscript_out_of_range);
    result->set_integer(0);
    if (start < 0 || value->type == type_null) return;
    Variant const* items = a.storage ? a.storage->items : nullptr;
    for (size_t i = static_cast<size_t>(start); i <= a.count; ++i)
        if (scan_equal(&items[i - 1], value)) {
            result->set_integer(static_cast<uint64_t>(i));
            return;
        }
}

// ASORT(@array [, start]): sorts elements (or rows by one column) from
// start on; the result is 1. A comparison error leaves the array as it was.
void asort(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Variant* variable = variable_argument(stack, 1);
    Array& a = array_argument(stack, 1);
    int64_t start = argc >= 2 ? integer_argument(stack, 2) : 1;
    size_t width = a.columns ? a.columns : 1;
    size_t first_row = 1, key_column = 1;
    if (a.columns == 0) {
        first_row = start < 1 ? 1 : static_cast<size_t>(start);
    } else if (start >= 1) {
        first_row = a.asubscript_row(static_cast<size_t>(start));
        key_column = a.asubscript_column(static_cast<size_t>(start));
    }
    size_t rows = a.count / width;
    size_t sorted = first_row <= rows ? rows - first_row + 1 : 0;

    std::vector<Variant const*> keys(sorted);
    for (size_t r = 0; r < sorted; ++r)
        keys[r] = &a.storage->items[(first_row - 1 + r) * width + key_column - 1];
    std::vector<size_t> order = asort_order(keys.data(), sorted, stack);

    a.shm_cow_on_demand(stack);
    Variant fresh;
    Array* out = fresh.dimension(stack, a.columns ? rows : a.count, a.columns);
    Variant* from = a.storage->items;
    Variant* to = out->storage->items;
    size_t kept = sorted ? (first_row - 1) * width : a.count;
    for (size_t k = 0; k < kept; ++k) swap(to[k], from[k]);
    for (size_t r = 0; r < sorted; ++r) {
        size_t source_row = first_row - 1 + order[r];
        for (size_t c = 0; c < width; ++c)
            swap(to[kept + r * width + c], from[source_row * width + c]);
    }
    variable->assign_move(fresh, stack);
    result->set_integer(1);
}

// ALINES(@array, text [, flags [, separator ...]]): the lines of the text
// in a one-dimensional array; their number. Flags: 1 trims each line, 4
// drops empty lines, 16 keeps each line's separator.
void alines(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    int64_t flags = argc >= 3 ? integer_argument(stack, 3) : 0;
    if (flags < std::numeric_limits<int32_t>::min() || flags > std::numeric_limits<int32_t>::max())
        throw RuntimeError(error_numeric_overflow);
    if (flags & 2)
        throw RuntimeError(error_feature_not_available,
                           String("alines parameter 3 flag 1 (force last empty)"));
    if (flags & 8) throw RuntimeError(error_feature_not_available);
    if (argc > 3 + max_line_separators)
        throw RuntimeError(error_feature_not_available, String("parsechar count > 23"));

    static const_string_st const default_separators[] = {
        {"\r\n", "\r\n" + 2, Charset::ascii},
        {"\n\r", "\n\r" + 2, Charset::ascii},
        {"\n", "\n" + 1, Charset::ascii},
    };
    const_string_st separators[max_line_separators];
    const_string_st const* used = default_separators;
    size_t count = 3;
    if (argc > 3) {
        count = argc - 3;
        for (size_t i = 0; i < count; ++i) {
            Variant const* s = Param(stack, 4 + i);
            if (!s->is_string()) throw RuntimeError(error_invalid_argument);
            String const& text = s->type == type_pointer ? s->pointer_target()->string()
                                                         : s->string();
            separators[i] = const_string_st{text.read(), text.end(), text.get_charset()};
        }
        used = separators;
    }

    Variant const* text_value = Param(stack, 2);
    if (!text_value->is_string()) throw RuntimeError(error_invalid_argument);
    String text = VarGetString(text_value);
    struct Lines {
        std::vector<String> kept;
        int64_t flags;
    } lines{{}, flags};
    text.explode(
        used, count, (flags & 16) != 0,
        [](String const& cut, void* ctx) {
            auto* l = static_cast<Lines*>(ctx);
            String line = cut;
            if (l->flags & 1) line.alltrim();
            if ((l->flags & 4) && line.is_empty()) return;
            l->kept.push_back(line);
        },
        &lines);

    Variant* target = variable_argument(stack, 1);
    target->release(stack);
    Array* a = target->dimension(stack, lines.kept.size(), 0);
    for (size_t i = 0; i < lines.kept.size(); ++i) a->write(stack, i + 1)->set(lines.kept[i]);
    result->set_integer(static_cast<uint64_t>(lines.kept.size()));
}

}  // namespace tarvokit
