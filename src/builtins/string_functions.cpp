// The text functions: case, trims, slices, padding, repetition,
// replacement, PROPER, ASC and CHR, and the first-character tests.
//
// Positions and counts are characters of the text's own character set, and
// a result keeps that set unless the function says otherwise. Slices and
// trims return views of the argument's buffer; functions that build text
// allocate one buffer, sized (and checked for overflow) before anything is
// written.
#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "builtins/builtin_arguments.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "text/string_case.h"
#include "vm/vm_stack.h"
#include "services/service_state.h"

namespace tarvokit {
namespace {

// The empty text in a character set (no allocation).
String empty_in(Charset const* cs) { return String(0, cs); }

// a * b, or 39 when the product does not fit.
size_t checked_product(size_t a, size_t b) {
    size_t out;
    if (__builtin_mul_overflow(a, b, &out)) throw RuntimeError(error_numeric_overflow);
    return out;
}

size_t checked_sum(size_t a, size_t b) {
    size_t out;
    if (__builtin_add_overflow(a, b, &out)) throw RuntimeError(error_numeric_overflow);
    return out;
}

// A text of `size` bytes to be filled by the caller, followed by zeros of the
// character set's narrowest width that are not counted in the size.
String fresh_text(size_t size, Charset const* cs, char** out) {
    size_t zeros = cs->get_row().min_bytes;
    String s(checked_sum(size, zeros), cs);
    *out = s.write();
    std::memset(*out + size, 0, zeros);
    s.resize(size);
    return s;
}

// `text` repeated `n` times into one new buffer.
String repeat(char const* bytes, size_t size, size_t n, Charset const* cs) {
    size_t total = checked_product(size, n);
    if (total == 0) return empty_in(cs);
    char* out;
    String s = fresh_text(total, cs, &out);
    if (size == 1) {
        std::memset(out, bytes[0], n);
    } else {
        for (size_t i = 0; i < n; ++i, out += size) std::memcpy(out, bytes, size);
    }
    return s;
}

// ---- the trim family ----

// The cursor over the trim-string arguments: the first argument that holds
// a trim string, the call's argument count, the current one, the stack.
struct enum_string_info_st {
    uint64_t first;
    uint64_t argc;
    uint64_t current;
    VmStack* stack;
};

String const* current_trim_string(enum_string_info_st* info) {
    if (info->current > info->argc) return nullptr;
    return &text_argument(info->stack, info->current);
}

String const* get_first_string_func(void* ctx) {
    auto* info = static_cast<enum_string_info_st*>(ctx);
    info->current = info->first;
    return current_trim_string(info);
}

String const* get_next_string_func(void* ctx) {
    auto* info = static_cast<enum_string_info_st*>(ctx);
    ++info->current;
    return current_trim_string(info);
}

enum TrimSides { TrimLeft = 1, TrimRight = 2, TrimBoth = 3 };

void trim(VmStack* stack, uint64_t argc, Variant* result, TrimSides sides) {
    if (is_null_argument(Param(stack, 1))) {
        result->set_null();
        return;
    }
    String s = text_argument(stack, 1);
    if (argc == 1) {
        if (sides & TrimLeft) s.ltrim();
        if (sides & TrimRight) s.rtrim();
        result->set(s);
        return;
    }
    // A number in second place is the case flag; trim strings follow it.
    Variant const* second = argument(stack, 2);
    enum_string_info_st info{2, argc, 2, stack};
    Collation const* coll = Collation::unicode_machine;
    if (second->is_number()) {
        info.first = 3;
        if (static_cast<integer_type_st>(*second).value == 1) coll = Collation::unicode_machine_ci;
    }
    if (sides & TrimLeft) s.ltrim(coll, get_first_string_func, get_next_string_func, &info);
    if (sides & TrimRight) s.rtrim(coll, get_first_string_func, get_next_string_func, &info);
    result->set(s);
}

// ---- PADL and PADR ----

void pad(VmStack* stack, uint64_t argc, Variant* result, bool on_left) {
    if (any_null_argument(stack, argc)) {
        result->set_null();
        return;
    }
    String const& text = text_argument(stack, 1);
    int64_t n = count_argument(stack, 2);
    String fill_text = argc >= 3 ? text_argument(stack, 3) : String(" ");
    Charset const* cs = text.get_charset();
    if (n <= 0) {
        result->set(empty_in(cs));
        return;
    }
    size_t want = static_cast<size_t>(n);
    size_t len = text.length();
    if (len >= want) {
        result->set(text.substr(0, want));
        return;
    }
    // An empty pad would fill nothing: it pads with blanks instead.
    if (fill_text.size() == 0) fill_text = String(" ");
    fill_text.convert(cs, ConNone, CstranSubstitute);
    size_t pad_chars = fill_text.length();
    if (pad_chars == 0) throw RuntimeError(error_invalid_argument);
    size_t missing = want - len;
    size_t copies = missing / pad_chars;
    String tail = fill_text.substr(0, missing % pad_chars);
    size_t fill_size = checked_sum(checked_product(copies, fill_text.size()), tail.size());
    char* out;
    String s = fresh_text(checked_sum(fill_size, text.size()), cs, &out);
    if (!on_left) {
        std::memcpy(out, text.read(), text.size());
        out += text.size();
    }
    for (size_t i = 0; i < copies; ++i, out += fill_text.size())
        std::memcpy(out, fill_text.read(), fill_text.size());
    std::memcpy(out, tail.read(), tail.size());
    out += tail.size();
    if (on_left) std::memcpy(out, text.read(), text.size());
    result->set(s);
}

// ---- CHRTRAN's byte table ----

// Whether every byte of [b, e) is one valid character of a text in `cs`
// (a one-byte set, or UTF-8, where only ASCII bytes qualify: no UTF-8 unit,
// valid or not, ever swallows one). Bytes that read as U+FFFD are refused,
// since every invalid byte of the text would read as that same character.
bool single_byte_chars(char const* b, char const* e, Charset const* cs) {
    for (; b < e; ++b) {
        char const* q = b;
        if (cs->next(&q, b + 1) == 0xFFFD) return false;
    }
    return true;
}

// Whether text in `given` has the same bytes in `text`, the text's set.
bool same_bytes(Charset const* given, Charset const* text) {
    if (given == text) return true;
    return (given == Charset::ascii || given == Charset::utf8) &&
           (text == Charset::ascii || text == Charset::utf8);
}

// CHRTRAN when each search character and each replacement character is a
// single byte of the text: a 256-entry table replaces the per-character
// walk. Returns false (nothing done) when the texts do not allow it.
bool chrtran_by_table(String const& s, String const& search, String const& replacement,
                      Variant* result) {
    Charset const* cs = s.get_charset();
    if (!same_bytes(search.get_charset(), cs) || !same_bytes(replacement.get_charset(), cs))
        return false;
    if (cs->get_row().max_bytes != 1 && cs != Charset::utf8) return false;
    size_t n = search.size();
    char const* used_end = replacement.read() + (replacement.size() < n ? replacement.size() : n);
    if (!single_byte_chars(search.read(), search.end(), cs) ||
        !single_byte_chars(replacement.read(), used_end, cs))
        return false;
    constexpr int16_t keep = -1, drop = -2;
    int16_t table[256];
    std::fill(table, table + 256, keep);
    for (size_t k = 0; k < n; ++k) {
        int16_t& entry = table[static_cast<unsigned char>(search.read()[k])];
        if (entry != keep) continue;  // the first occurrence decides
        entry = k < replacement.size() ? static_cast<unsigned char>(replacement.read()[k]) : drop;
    }
    size_t size = 0;
    for (char const* p = s.read(); p < s.end(); ++p)
        size += table[static_cast<unsigned char>(*p)] != drop;
    char* out;
    String text = fresh_text(size, cs, &out);
    for (char const* p = s.read(); p < s.end(); ++p) {
        int16_t t = table[static_cast<unsigned char>(*p)];
        if (t == keep) *out++ = *p;
        else if (t != drop) *out++ = static_cast<char>(t);
    }
    result->set(text);
    return true;
}

Charset const* windows_1252() {
    static Charset const* const cs = GetCharsetByWindowsCodepage(1252);
    return cs;
}

// ---- the first-character tests ----

struct IsAlnum { static bool test(UChar32 c) { return u_isalnum(c); } };
struct IsAlpha { static bool test(UChar32 c) { return u_isalpha(c); } };
struct IsDigit { static bool test(UChar32 c) { return u_isdigit(c); } };
struct IsLower { static bool test(UChar32 c) { return u_islower(c); } };
struct IsUpper { static bool test(UChar32 c) { return u_isupper(c); } };
struct IsGraphical { static bool test(UChar32 c) { return u_isgraph(c); } };

template <typename Test>
void first_cu_test(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) {
        result->set_null();
        return;
    }
    String const& s = text_argument(stack, 1);
    if (s.size() == 0) return;  // .F.: no character to test
    char const* p = s.read();
    result->set_bool(Test::test(static_cast<UChar32>(s.get_charset()->next(&p, s.end()))));
}

}  // namespace

// UPPER() and LOWER(): an argument that alone holds its text (not a
// reference, not a copy of a variable) is mapped in place and handed on as
// the result.
namespace {
void map_case_argument(VmStack* stack, Variant* result, bool to_upper) {
    Variant* v = Param(stack, 1);
    if (v->type == type_string && map_case_in_place(v->string(), to_upper))
        return result->set(std::move(v->string()));
    if (is_null_argument(v)) return result->set_null();
    String const& s = text_argument(stack, 1);
    result->set(to_upper ? s.upper() : s.lower());
}
}  // namespace

void upper(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    map_case_argument(stack, result, true);
}

void lower(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    map_case_argument(stack, result, false);
}

void ltrim(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    trim(stack, argc, result, TrimLeft);
}

void rtrim(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    trim(stack, argc, result, TrimRight);
}

void alltrim(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    trim(stack, argc, result, TrimBoth);
}

void len(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) return result->set_null();
    result->set_integer(static_cast<int64_t>(text_argument(stack, 1).length()));
}

void substr(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (any_null_argument(stack, argc)) return result->set_null();
    String const& s = text_argument(stack, 1);
    int64_t start = count_argument(stack, 2);
    int64_t length = argc >= 3 ? count_argument(stack, 3) : -1;
    if (start < 0 || (argc >= 3 && length < 0)) throw RuntimeError(error_numeric_overflow);
    if (start == 0) return result->set(empty_in(s.get_charset()));
    size_t count = argc >= 3 ? static_cast<size_t>(length) : std::numeric_limits<size_t>::max();
    result->set(s.substr(static_cast<size_t>(start - 1), count));
}

void left(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (any_null_argument(stack, argc)) return result->set_null();
    String const& s = text_argument(stack, 1);
    int64_t n = count_argument(stack, 2);
    if (n <= 0) return result->set(empty_in(s.get_charset()));
    result->set(s.substr(0, static_cast<size_t>(n)));
}

void right(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (any_null_argument(stack, argc)) return result->set_null();
    String const& s = text_argument(stack, 1);
    int64_t n = count_argument(stack, 2);
    if (n <= 0) return result->set(empty_in(s.get_charset()));
    size_t length = s.length();
    if (static_cast<uint64_t>(n) >= length) return result->set(s);
    result->set(s.substr(length - static_cast<size_t>(n), static_cast<size_t>(n)));
}

void replicate(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (any_null_argument(stack, argc)) return result->set_null();
    String const& s = text_argument(stack, 1);
    int64_t n = count_argument(stack, 2);
    if (n <= 0 || s.size() == 0) return result->set(empty_in(s.get_charset()));
    result->set(repeat(s.read(), s.size(), static_cast<size_t>(n), s.get_charset()));
}

void space(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) return result->set_null();
    int64_t n = count_argument(stack, 1);
    Charset const* cs = stack->services->default_charset;
    if (argc >= 2) {
        cs = get_charset_by_name(text_argument(stack, 2));
        if (cs == nullptr) throw RuntimeError(error_charset_not_supported);
    }
    if (cs == nullptr) cs = Charset::utf8;
    // One blank in the chosen set (two or four bytes in the wide sets).
    char blank[8] = {};
    size_t blank_size = 0;
    Charset::ascii->calculate(" ", " " + 1, cs, &blank_size, CstranStop);
    if (blank_size == 0 || blank_size > 4 ||
        String::fromBytes(" ", 1, Charset::ascii).strcpy(blank, sizeof blank, cs, CstranStop) !=
            CstranDone)
        throw RuntimeError(error_character_set_translation_failed);
    if (n <= 0) return result->set(empty_in(cs));
    result->set(repeat(blank, blank_size, static_cast<size_t>(n), cs));
}

void padl(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    pad(stack, argc, result, true);
}
void padr(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    pad(stack, argc, result, false);
}

void strtran(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (any_null_argument(stack, argc)) return result->set_null();
    String const& s = text_argument(stack, 1);
    String const& search = text_argument(stack, 2);
    String replacement = argc >= 3 ? text_argument(stack, 3) : empty_in(search.get_charset());
    if (search.size() == 0) return result->set(s);
    result->set(s.strtran(search, replacement));
}

void chrtran(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (any_null_argument(stack, argc)) return result->set_null();
    String const& s = text_argument(stack, 1);
    String const& search = text_argument(stack, 2);
    String const& replacement = text_argument(stack, 3);
    size_t n = search.length();
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        replacement.length() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw RuntimeError(error_numeric_overflow);
    if (n == 0) return result->set(s);
    if (chrtran_by_table(s, search, replacement, result)) return;
    // One slice per search character, and the replacement character of the
    // same position or an empty slice (the character is deleted).
    std::vector<const_string_st> from(n), to(n);
    char const* p = search.read();
    char const* q = replacement.read();
    for (size_t k = 0; k < n; ++k) {
        char const* b = p;
        search.get_charset()->next(&p, search.end());
        from[k] = {b, p, search.get_charset()};
        char const* r = q;
        if (q < replacement.end()) replacement.get_charset()->next(&q, replacement.end());
        to[k] = {r, q, replacement.get_charset()};
    }
    result->set(s.strmultitran(from.data(), n, to.data()));
}

void proper(VmStack* stack, uint64_t, Variant* result) {
    if (is_null_argument(Param(stack, 1))) throw RuntimeError(error_invalid_argument);
    String const& s = text_argument(stack, 1);
    if (s.size() == 0) return result->set(s);
    result->set(proper_case(s));
}

void asc(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) throw RuntimeError(error_invalid_argument);
    String const& s = text_argument(stack, 1);
    if (s.size() == 0) return result->set_integer(0);
    char byte[8] = {};
    s.substr(0, 1).strcpy(byte, sizeof byte, windows_1252(), CstranSubstitute);
    result->set_integer(static_cast<int>(static_cast<unsigned char>(byte[0])));
}

void chr(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) return result->set_null();
    int64_t n = count_argument(stack, 1);
    if (n < 0 || n > 255) throw RuntimeError(error_numeric_overflow);
    char byte = static_cast<char>(n);
    result->set(String::fromBytes(&byte, 1, windows_1252()));
}

void isalnum(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    first_cu_test<IsAlnum>(stack, argc, result);
}

void isalpha(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    first_cu_test<IsAlpha>(stack, argc, result);
}

void isdigit(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    first_cu_test<IsDigit>(stack, argc, result);
}

void islower(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    first_cu_test<IsLower>(stack, argc, result);
}

void isupper(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    first_cu_test<IsUpper>(stack, argc, result);
}

void isgraph(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    first_cu_test<IsGraphical>(stack, argc, result);
}

}  // namespace tarvokit
