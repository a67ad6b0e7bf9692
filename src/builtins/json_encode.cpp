// The JSON writer: json_encode.
//
// Compact text without blanks: logicals, .NULL. and numbers as their plain
// text (numerics so that they read back as the same double; a non-finite
// number, which JSON cannot hold, as null), dates and
// datetimes as quoted ISO text, strings quoted with JSON's escapes (control
// characters as \u with lower-case hex digits), arrays as one flat list in
// storage order and objects as their members read through the object (an
// object met again inside itself is a cycle, 103 where it is met). The
// result is always valid UTF-8: text in any character set is converted and
// each invalid sequence becomes U+FFFD. Everything goes into one growing
// buffer; runs of bytes that need no escape are copied at once.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/json.h"
#include "tarvokit/value_interface.h"
#include "vm/objects/object.h"
#include "vm/vm_state.h"
#include "tarvokit/array.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/symtable.h"
#include "values/date.h"
#include "values/value_text.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// Bytes that end a plain run: controls, the quote and the backslash, and
// every non-ASCII byte (checked as UTF-8).
struct PlainTable {
    bool plain[256];
    constexpr PlainTable() : plain() {
        for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainTable plain_bytes;

void escape_control(unsigned char c, std::string* out) {
    static char const hex[] = "0123456789abcdef";
    switch (c) {
    case '"': out->append("\\\""); return;
    case '\\': out->append("\\\\"); return;
    case '\b': out->append("\\b"); return;
    case '\f': out->append("\\f"); return;
    case '\n': out->append("\\n"); return;
    case '\r': out->append("\\r"); return;
    case '\t': out->append("\\t"); return;
    default: {
        char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        out->append(u, 6);
    }
    }
}

// Quoted, escaped UTF-8 bytes; invalid sequences become U+FFFD.
void quote_utf8(char const* p, char const* end, std::string* out) {
    out->push_back('"');
    while (p < end) {
        char const* run = p;
        while (p < end && plain_bytes.plain[static_cast<unsigned char>(*p)]) ++p;
        out->append(run, p);
        if (p == end) break;
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            escape_control(c, out);
            ++p;
            continue;
        }
        // A run of non-ASCII text up to the next ASCII byte.
        char const* text_end = p;
        while (text_end < end && static_cast<unsigned char>(*text_end) >= 0x80) ++text_end;
        json_append_valid_utf8(p, text_end, out);
        p = text_end;
    }
    out->push_back('"');
}

void quote_string(String const& s, std::string* out) {
    Charset const* cs = s.get_charset();
    if (cs == Charset::utf8 || cs == Charset::binary || cs == Charset::ascii)
        return quote_utf8(s.read(), s.end(), out);
    String u8 = s;
    u8.convert(Charset::utf8);
    quote_utf8(u8.read(), u8.end(), out);
}

void append_date(date_st d, std::string* out) {
    if (d.day == 0) {
        out->append("\"____-__-__\"");
        return;
    }
    int year, month, day;
    unserial_julian_date(d, &year, &month, &day);
    char buffer[32];
    int n = std::snprintf(buffer, sizeof buffer, "\"%04d-%02d-%02d\"", year, month, day);
    out->append(buffer, static_cast<size_t>(n));
}

void append_datetime(datetime_st t, std::string* out) {
    if (t.day == 0 && t.milliseconds == 0) {
        out->append("\"____-__-__T__:__:__\"");
        return;
    }
    int year, month, day, hour, minute, second, ms;
    unserial_julian_date(t, &year, &month, &day, &hour, &minute, &second, &ms);
    char buffer[48];
    int n = std::snprintf(buffer, sizeof buffer, "\"%04d-%02d-%02dT%02d:%02d:%02d\"", year, month,
                          day, hour, minute, second);
    out->append(buffer, static_cast<size_t>(n));
}

// A numeric as a JSON number that reads back as the same double: its text
// at its own decimals ("1.50") when that text is exact, else the shortest
// text that round-trips ("0.001", "1e-10", "1.2345678901234567e+20"). A
// non-finite number, which JSON cannot hold, is null.
void append_number(numeric_type_st n, std::string* out) {
    double x = n.value;
    if (!std::isfinite(x)) {
        out->append("null");
        return;
    }
    char buffer[128];
    if (n.decimals != decimals_unspecified && n.decimals > 0 && std::fabs(x) < 1e15) {
        size_t length = numeric_to_text(n, buffer, sizeof buffer, U'.', 0, 0, false);
        double back = 0;
        std::from_chars_result read = std::from_chars(buffer, buffer + length, back);
        if (read.ec == std::errc() && read.ptr == buffer + length &&
            std::bit_cast<uint64_t>(back) == std::bit_cast<uint64_t>(x)) {
            out->append(buffer, length);
            return;
        }
    }
    std::to_chars_result shortest = std::to_chars(buffer, buffer + sizeof buffer, x);
    // Whole numbers beyond the exact integers of a double keep the exponent
    // form, so that readers take them as doubles, not as long integers.
    if (std::fabs(x) >= 1e16 && std::find_if(buffer, shortest.ptr, [](char c) {
                                    return c == '.' || c == 'e';
                                }) == shortest.ptr)
        shortest = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    out->append(buffer, shortest.ptr);
}

struct Encoder {
    void value(Variant const* v);
    void array(Array const* a);
    void object(Object* o);

    VmStack* stack;
    std::string out;
    int depth = 0;
    // The objects being written, outermost first: an object met again
    // inside itself is a cycle, refused at once rather than at the depth
    // limit.
    std::vector<Object const*> open_objects;
};

void Encoder::value(Variant const* v) {
    if (v->type == type_pointer) v = v->pointer_target();
    char buffer[128];
    switch (v->type) {
    case type_false: out.append("false"); return;
    case type_true: out.append("true"); return;
    case type_null: out.append("null"); return;
    case type_integer:
        out.append(buffer, static_cast<size_t>(std::snprintf(buffer, sizeof buffer, "%lld",
                                                             static_cast<long long>(v->i.value))));
        return;
    case type_numeric: return append_number(v->n, &out);
    case type_money: out.append(buffer, money_to_text(v->y, buffer, sizeof buffer, U'.', 0)); return;
    case type_date: return append_date(v->d, &out);
    case type_datetime: return append_datetime(v->t, &out);
    case type_string: return quote_string(v->string(), &out);
    case type_array: return array(static_cast<Array const*>(*v));
    case type_object:
        if (v->o.control == nullptr || v->o.control->strong.load() == 0) out.append("null");
        else object(payload_object(*v));
        return;
    default: out.append("null"); return;
    }
}

void Encoder::array(Array const* a) {
    if (++depth > json_max_depth) throw RuntimeError(error_nesting_level_exceeded);
    out.push_back('[');
    for (uint64_t i = 0; i < a->count; ++i) {
        if (i > 0) out.push_back(',');
        value(&a->storage->items[i]);
    }
    out.push_back(']');
    --depth;
}

int collect_member(void* user, Object*, unsigned symbol, ClassMember const&) {
    static_cast<std::vector<unsigned>*>(user)->push_back(symbol);
    return 0;
}

void Encoder::object(Object* o) {
    if (++depth > json_max_depth ||
        std::find(open_objects.begin(), open_objects.end(), o) != open_objects.end())
        throw RuntimeError(error_nesting_level_exceeded);
    open_objects.push_back(o);
    std::vector<unsigned> members;
    o->virtual_enum_properties(collect_member, &members);
    Symtable const& symbols = stack->vm->symbols;
    out.push_back('{');
    bool first = true;
    for (unsigned symbol : members) {
        if (!first) out.push_back(',');
        first = false;
        quote_string(symbols.resolve(symbol), &out);
        out.push_back(':');
        Variant member;
        try {
            o->virtual_access(stack, symbol, 0, &member);
        } catch (RuntimeError const& e) {
            member.release(stack);
            member.set(e.message);
        }
        try {
            value(&member);
        } catch (...) {
            member.release(stack);
            throw;
        }
        member.release(stack);
    }
    out.push_back('}');
    open_objects.pop_back();
    --depth;
}

}  // namespace

String json_encode(VmStack* stack, Variant const* value) {
    TARVOKIT_TRACE();
    Encoder e{stack, {}, 0, {}};
    e.value(value);
    return String::fromBytes(e.out.data(), e.out.size(), Charset::utf8);
}

// Json.Encode(value): the JSON text of any value.
void _json_encode(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set(json_encode(stack, Param(stack, 1)));
}

}  // namespace tarvokit
