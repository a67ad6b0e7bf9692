// BINTOC(): a number as bytes that sort as the numbers do.
//
// Integers of 1, 2, 4 or 8 bytes are stored big-endian with the sign bit
// inverted, so that unsigned byte order is the order of the signed values
// ("R" reverses the bytes, "S" keeps the sign bit). "B" and "F" store the
// value as an IEEE double or float, little-endian unless "R". A numeric in
// 8 bytes is the index key of a double. The result is binary text, never
// translated between character sets.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "builtins/builtin_arguments.h"
#include "tables/index/key_codecs.h"
#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "tarvokit/wide_integer.h"
#include "values/numeric.h"

namespace tarvokit {
namespace {

struct BintocForm {
    int64_t size = 4;
    bool reverse = false;   // R
    bool keep_sign = false; // S
    bool as_double = false; // B
    bool as_float = false;  // F
};

BintocForm read_form(VmStack* stack, uint64_t argc) {
    BintocForm f;
    if (argc < 2) return f;
    Variant const* v = argument(stack, 2);
    if (v->is_number()) {
        f.size = static_cast<integer_type_st>(*v).value;
        return f;
    }
    if (v->type != type_string) throw RuntimeError(error_invalid_argument);
    std::string flags = v->string().u8str();
    for (char c : {'1', '2', '4', '8'})
        if (flags.find(c) != std::string::npos) {
            f.size = c - '0';
            break;
        }
    for (char c : flags) {
        switch (c) {
        case 'r': case 'R': f.reverse = true; break;
        case 's': case 'S': f.keep_sign = true; break;
        case 'b': case 'B': f.as_double = true; break;
        case 'f': case 'F': f.as_float = true; break;
        default: break;
        }
    }
    if (f.as_double && f.as_float) throw RuntimeError(error_invalid_argument);
    return f;
}

String binary(uint8_t const* bytes, size_t n) {
    return String::fromBytes(reinterpret_cast<char const*>(bytes), n, Charset::binary);
}

// The n low bytes of v, big-endian, or little-endian when reversed.
String integer_bytes(uint64_t v, size_t n, bool reverse) {
    uint8_t out[8];
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
        out[reverse ? n - 1 - i : i] = b;
    }
    return binary(out, n);
}

// __bintoc_I_cast: a value within the signed range of T, sign bit inverted
// unless kept.
template <typename T>
String __bintoc_I_cast(int64_t v, BintocForm const& f) {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        throw RuntimeError(error_invalid_argument);
    uint64_t bits = static_cast<uint64_t>(v);
    if (!f.keep_sign) bits ^= uint64_t{1} << (8 * sizeof(T) - 1);
    return integer_bytes(bits, sizeof(T), f.reverse);
}

// __bintoc_Y: currency in 8 bytes, its count of ten-thousandths.
String __bintoc_Y(money_type_st const& m, BintocForm const& f) {
    if (!money_in_range(m)) throw RuntimeError(error_invalid_argument);
    return __bintoc_I_cast<int64_t>(wide96_to_int64(m), f);
}

// The whole value of a number for the 1-, 2- and 4-byte forms; 11 for a
// numeric outside the 64-bit range or not a number at all.
int64_t whole_value(Variant const* v) {
    switch (v->type) {
    case type_integer: return v->i.value;
    case type_numeric: {
        double t = std::trunc(v->n.value);
        if (!(t >= -9.2e18 && t <= 9.2e18)) throw RuntimeError(error_invalid_argument);
        return static_cast<int64_t>(t);
    }
    case type_money: return static_cast<integer_type_st>(*v).value;
    default: throw RuntimeError(error_invalid_argument);
    }
}

String floating(Variant const* v, BintocForm const& f) {
    double d = static_cast<double>(*v);
    uint8_t out[8];
    size_t n = 8;
    if (f.as_float) {
        float x = static_cast<float>(d);
        std::memcpy(out, &x, 4);
        n = 4;
        if (f.keep_sign) out[3] ^= 0x80;
    } else {
        std::memcpy(out, &d, 8);
        if (f.keep_sign) out[7] ^= 0x80;
    }
    if (f.reverse)
        for (size_t i = 0; i < n / 2; ++i) std::swap(out[i], out[n - 1 - i]);
    return binary(out, n);
}

}  // namespace

void bintoc(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    BintocForm f = read_form(stack, argc);
    Variant const* v = argument(stack, 1);
    if (is_null_argument(Param(stack, 1))) throw RuntimeError(error_invalid_argument);
    if (f.as_double || f.as_float) return result->set(floating(v, f));
    switch (f.size) {
    case 1: return result->set(__bintoc_I_cast<int8_t>(whole_value(v), f));
    case 2: return result->set(__bintoc_I_cast<int16_t>(whole_value(v), f));
    case 4: return result->set(__bintoc_I_cast<int32_t>(whole_value(v), f));
    case 8: break;
    default: throw RuntimeError(error_invalid_argument);
    }
    switch (v->type) {
    case type_integer: return result->set(__bintoc_I_cast<int64_t>(v->i.value, f));
    case type_money: return result->set(__bintoc_Y(v->y, f));
    case type_numeric: {
        uint8_t key[8];
        keyN8(v->n.value, key, sizeof key);
        return result->set(binary(key, 8));
    }
    default: throw RuntimeError(error_invalid_argument);
    }
}

}  // namespace tarvokit
