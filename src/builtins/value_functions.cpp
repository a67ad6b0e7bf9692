// Functions that test, choose between and compare values: VARTYPE, ISNULL,
// EMPTY, IIF, NVL, EVL, INLIST, BETWEEN, MIN, MAX, and the type changes
// CAST and CREATEBINARY.
//
// Comparisons go through variant_cmp. INLIST passes the stack, so texts
// compare under the session's SET EXACT; BETWEEN, MIN and MAX pass none and
// compare texts exactly, a longer text being greater than its prefix.
#include <strings.h>

#include <cstring>
#include <initializer_list>

#include "builtins/builtin_arguments.h"
#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// variant_cmp of two arguments; *null is set when .NULL. takes part.
int compare(Variant const* a, Variant const* b, bool* null, VmStack const* stack) {
    *null = false;
    return variant_cmp(a, b, null, stack);
}

// MIN and MAX: the earliest of the smallest (sign -1) or largest (+1).
void extreme(VmStack* stack, uint64_t argc, Variant* result, int sign) {
    uint64_t best = 1;
    for (uint64_t i = 2; i <= argc; ++i) {
        bool null;
        int c = compare(argument(stack, i), argument(stack, best), &null, nullptr);
        if (null) return result->set_null();
        if (c * sign > 0) best = i;
    }
    result->set_variant(argument(stack, best));
}

// Whether `name` is one of the names given, letter case aside.
bool names(String const& name, std::initializer_list<char const*> list) {
    for (char const* n : list)
        if (name.size() == std::strlen(n) && strncasecmp(name.read(), n, name.size()) == 0)
            return true;
    return false;
}

}  // namespace

void vartype(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set(Param(stack, 1)->vartype());
}

void isnull(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_bool(is_null_argument(Param(stack, 1)));
}

void empty(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_bool(argument(stack, 1)->is_empty());
}

// The run-time form of IIF: all three arguments are evaluated already.
void iif(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    bool yes = argument(stack, 1)->type == type_true;
    result->set_variant(argument(stack, yes ? 2 : 3));
}

void nvl(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_variant(argument(stack, is_null_argument(Param(stack, 1)) ? 2 : 1));
}

void evl(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) return result->set_null();
    Variant const* first = argument(stack, 1);
    result->set_variant(first->is_empty() ? argument(stack, 2) : first);
}

void inlist(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) return result->set_null();
    Variant const* value = argument(stack, 1);
    bool saw_null = false;
    for (uint64_t i = 2; i <= argc; ++i) {
        bool null;
        int c = compare(value, argument(stack, i), &null, stack);
        if (null) {
            saw_null = true;
        } else if (c == 0) {
            return result->set_true();
        }
    }
    if (saw_null) result->set_null();
}

void between(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant const* value = argument(stack, 1);
    bool low_null, high_null;
    int low = compare(value, argument(stack, 2), &low_null, nullptr);
    int high = compare(value, argument(stack, 3), &high_null, nullptr);
    if (low_null || high_null) return result->set_null();
    result->set_bool(low >= 0 && high <= 0);
}

void _non_window_min(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    extreme(stack, argc, result, -1);
}

void _non_window_max(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    extreme(stack, argc, result, 1);
}

// CAST(value AS type): the type name is compared as it stands, not kept as
// a symbol, since a program may pass any text there.
void cast(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant const* value = argument(stack, 1);
    String name = text_argument(stack, 2);
    name.convert(Charset::utf8);
    if (names(name, {"I", "INTEGER"})) {
        result->set(static_cast<integer_type_st>(*value));
    } else if (names(name, {"Y", "CURRENCY"})) {
        result->set(static_cast<money_type_st>(*value));
    } else if (names(name, {"B", "DOUBLE"})) {
        result->set(static_cast<numeric_type_st>(*value));
    } else {
        String feature("cast to ");
        feature.add(&name);
        throw RuntimeError(error_feature_not_available, feature);
    }
}

void createbinary(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) return result->set_null();
    String s = text_argument(stack, 1);
    s.convert(Charset::binary);
    result->set(s);
}

}  // namespace tarvokit
