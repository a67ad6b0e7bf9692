// Variant::to_string, to_string_regional and vartype: the text and the type
// letter of a value.
//
// The fixed text is locale-independent (conversion built-ins); the regional
// text follows the SET values of the stack's current data session
// (TRANSFORM()). Both are tables by tag. Output (?, ??, text merge) shows
// them with one change: a numeric without fraction digits has no point.
#include <cstdio>
#include <cstdlib>

#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "values/date.h"
#include "values/date_format.h"
#include "values/session_settings.h"
#include "values/value_text.h"

namespace tarvokit {
namespace {

// A null control means no object was ever attached, so it is tested before the load. A strong
// count of 0 means the object is destroyed and only its control block is kept by remaining
// handles.
bool object_alive(Variant const& v) { return v.o.control && v.o.control->strong.load() != 0; }

// The length comes from snprintf and must be the count of a text that fitted: a negative count
// would turn into a huge size_t.
String ascii(char const* text, int length) {
    return String::fromBytes(text, static_cast<size_t>(length), Charset::ascii);
}

String utf8(char const* text, size_t length) { return String::fromBytes(text, length, Charset::utf8); }

String integer_text(Variant const& v) {
    // The longest value, -9223372036854775808, takes 20 characters and the NUL.
    char buffer[32];
    return ascii(buffer, std::snprintf(buffer, sizeof buffer, "%lld",
                                       static_cast<long long>(v.i.value)));
}

// "-" and the magnitude for a negative year.
int write_date_fields(char* out, size_t size, int year, int month, int day) {
    // The sign is written apart from the padded digits because %04d counts a minus in its width:
    // year -44 gives -0044 here, where a plain %04d would give -044.
    return std::snprintf(out, size, year < 0 ? "-%04d-%02d-%02d" : "%04d-%02d-%02d", std::abs(year),
                         month, day);
}

String date_text(Variant const& v) {
    // Day 0 is the empty date and gets a fixed text without conversion to year, month and day.
    if (v.d.day == 0) return String::fromBytes("0000-00-00", Charset::ascii);
    int year, month, day;
    unserial_julian_date(v.d, &year, &month, &day);
    // Room for the widest int fields: a sign and 10 digits for the year, 11 characters each for
    // month and day, two dashes and the NUL make 36.
    char buffer[36];
    return ascii(buffer, write_date_fields(buffer, sizeof buffer, year, month, day));
}

String datetime_text(Variant const& v) {
    // Both parts must be 0 for the empty text; day 0 with a time of day goes through the
    // conversion below.
    if (v.t.day == 0 && v.t.milliseconds == 0)
        return String::fromBytes("0000-00-00 00:00:00", Charset::ascii);
    int year, month, day;
    unserial_julian_date(date_st{v.t.day}, &year, &month, &day);
    int32_t ms = v.t.milliseconds;
    char buffer[72];
    int n = write_date_fields(buffer, sizeof buffer, year, month, day);
    // The time starts at n, over the NUL that ended the date, and n grows to the full length.
    // Hours are not reduced modulo 24, so the milliseconds must stay below 86,400,000. Fractions
    // of a second are cut off: 45,296,789 gives 12:34:56.
    n += std::snprintf(buffer + n, sizeof buffer - static_cast<size_t>(n), " %02d:%02d:%02d",
                       ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60);
    return ascii(buffer, n);
}

// The point can be any code point a session sets, so the text is built as UTF-8 and not as ASCII.
String numeric_text(Variant const& v, char32_t point, int default_decimals, bool trim) {
    char buffer[128];
    return utf8(buffer, numeric_to_text(v.n, buffer, sizeof buffer, point, 0, default_decimals, trim));
}

// The room is passed on as the buffer's limit, so it must not exceed the 64 bytes declared here.
String money_text(Variant const& v, char32_t point, size_t room) {
    char buffer[64];
    return utf8(buffer, money_to_text(v.y, buffer, room, point, 0));
}

String regional_date(Variant const& v, VmStack* stack) {
    date_format_st format = session_date_format(stack);
    char buffer[128];
    return utf8(buffer, format_date(v.d.day, buffer, sizeof buffer, &format));
}

String regional_datetime(Variant const& v, VmStack* stack) {
    datetime_format_st format = session_datetime_format(stack);
    char buffer[256];
    return utf8(buffer, format_datetime(v.t, buffer, sizeof buffer, &format));
}

// The type letters, indexed by tag; 8 and 9 have none.
char const* const type_letters[14] = {
    "L", "X", "L", "N", "N", "Y", "D", "T", nullptr, nullptr, "C", "O", "A", nullptr,
};

}  // namespace

String Variant::to_string() const { return to_string(false); }

String Variant::to_string(bool trim) const {
    TARVOKIT_TRACE();
    switch (type) {
    case type_false: return String("false");
    case type_null: return String("null");
    case type_true: return String("true");
    case type_integer: return integer_text(*this);
    case type_numeric: return numeric_text(*this, U'.', 15, trim);
    case type_money: return money_text(*this, U'.', 32);
    case type_date: return date_text(*this);
    case type_datetime: return datetime_text(*this);
    case type_string: return string();
    // A destroyed object reads as null although the value still has the object tag.
    case type_object: return String(object_alive(*this) ? "object" : "null");
    case type_array: return String("array");
    case type_pointer: return pointer_target()->to_string(trim);
    default: throw RuntimeError(error_feature_not_available);
    }
}

// Only the types whose text depends on the session are handled here, and they need a stack with
// current settings; the rest take the fixed text and never touch the stack. Pointers need their
// own case, since the default would format their target without the settings.
String Variant::to_string_regional(VmStack* stack, bool trim) const {
    TARVOKIT_TRACE();
    switch (type) {
    case type_numeric: {
        SessionSettings const& s = session_settings(stack);
        return numeric_text(*this, s.point, s.decimals, trim);
    }
    case type_money: return money_text(*this, session_settings(stack).point, 64);
    case type_date: return regional_date(*this, stack);
    case type_datetime: return regional_datetime(*this, stack);
    case type_pointer: return pointer_target()->to_string_regional(stack, trim);
    default: return to_string(trim);
    }
}

String display_text(Variant const& value, VmStack* stack) {
    // The pointer is followed before the type test, so that a numeric behind it also gets the
    // display form and not the one from to_string_regional.
    Variant const* v = value.type == type_pointer ? value.pointer_target() : &value;
    if (v->type != type_numeric) return v->to_string_regional(stack, false);
    SessionSettings const& s = session_settings(stack);
    char buffer[128];
    return utf8(buffer, numeric_to_display_text(v->n, buffer, sizeof buffer, s.point, s.decimals));
}

String merge_text(Variant const& value) {
    Variant const* v = value.type == type_pointer ? value.pointer_target() : &value;
    // No session is consulted: the point and the 15 decimals are those of to_string.
    if (v->type != type_numeric) return v->to_string(false);
    char buffer[128];
    return utf8(buffer, numeric_to_display_text(v->n, buffer, sizeof buffer, U'.', 15));
}

String Variant::vartype() const {
    TARVOKIT_TRACE();
    if (type == type_pointer) return pointer_target()->vartype();
    // The range test comes first, as it keeps a tag of 14 or more from indexing past the table.
    if (type >= 14 || !type_letters[type]) throw_assert_failed();
    // The table knows only the tag, so a binary string, told apart by its character set, is
    // answered before the lookup.
    if (type == type_string && string().get_charset() == Charset::binary) return String("Q");
    if (type == type_object && !object_alive(*this)) return String("X");
    return String(type_letters[type]);
}

}  // namespace tarvokit
