// Result-type hooks of the text functions that keep a known width: the trim
// family, LEFT, SUBSTR, and BINTOC (whose width depends on its flags).
//
// The compiler calls a hook with what it knows of each argument (type, the
// null-able bit 0x10, whether it is a constant, width in characters) and
// the values of the constant ones; the hook refines the call's record. A
// call is marked constant only when every argument is, so that evaluating
// it while compiling sees exactly the values the program would.
#include <cstdint>

#include "tarvokit/plugin.h"
#include "tarvokit/variant.h"

namespace tarvokit {
namespace {

constexpr int32_t type_character = 10;
constexpr int32_t nullable_bit = 0x10;

bool all_constant(uint64_t argc, compiler_type_info_st const* args) {
    for (uint64_t i = 0; i < argc; ++i)
        if (!args[i].is_constant) return false;
    return true;
}

int32_t nullable(compiler_type_info_st const& arg) { return arg.type & nullable_bit; }

// The whole number a constant argument holds, when it holds one.
bool constant_count(compiler_type_info_st const& type, Variant const& value, int64_t* out) {
    if (!type.is_constant || !value.is_number()) return false;
    *out = static_cast<integer_type_st>(value).value;
    return true;
}

}  // namespace

void trim_result_type(uint64_t argc, compiler_type_info_st const* args, Variant const*,
                      compiler_type_info_st* result) {
    if (argc == 0) return;
    result->length = args[0].length;
    result->type = type_character | nullable(args[0]);
    result->is_constant = all_constant(argc, args);
}

void left_result_type(uint64_t argc, compiler_type_info_st const* args, Variant const* values,
                      compiler_type_info_st* result) {
    if (argc < 2) return;
    result->length = args[0].length;
    result->type = type_character | nullable(args[0]) | nullable(args[1]);
    result->is_constant = all_constant(argc, args);
    int64_t n;
    if (constant_count(args[1], values[1], &n)) result->length = n < 0 ? 0 : n;
}

void substr_result_type(uint64_t argc, compiler_type_info_st const* args, Variant const* values,
                        compiler_type_info_st* result) {
    if (argc < 2) return;
    int64_t width = args[0].length;
    result->length = width;
    result->type = type_character;
    for (uint64_t i = 0; i < argc; ++i) result->type |= nullable(args[i]);
    result->is_constant = all_constant(argc, args);
    int64_t n;
    if (argc >= 3) {
        if (constant_count(args[2], values[2], &n)) result->length = n < 0 ? 0 : n;
    } else if (width >= 0 && constant_count(args[1], values[1], &n)) {
        result->length = n >= 1 && n <= width ? width - n + 1 : 0;
    }
}

void bintoc_result_type(uint64_t argc, compiler_type_info_st const* args, Variant const*,
                        compiler_type_info_st* result) {
    result->type = type_character;
    for (uint64_t i = 0; i < argc; ++i) result->type |= nullable(args[i]);
    result->is_constant = all_constant(argc, args);
    result->length = -1;
}

}  // namespace tarvokit
