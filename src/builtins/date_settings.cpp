// The regional SET statements: SET DATE, CENTURY, HOURS, SECONDS, POINT,
// SEPARATOR, FDOW and SYSFORMATS.
//
// The settings live in the current data session (values/session_settings.h),
// except the first day of the week, which the runtime keeps next to the
// system's. The formatters that print dates pick them up from there.
#include <unicode/uchar.h>

#include <strings.h>

#include <cstring>

#include "services/service_state.h"
#include "tables/data_session.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// One row of SET DATE: the kind, the mark it sets (null: keeps the mark)
// and the hours it sets (0: keeps them).
struct DateKindRow {
    // Compared without regard to case and as a whole word, so "british" finds BRITISH but "BRIT"
    // finds no row.
    char const* name;
    DateTimeFormat kind;
    char const* mark;
    int hours;
};

// Rows are found by name and carry their kind with them, so their order here need not follow the
// enum.
constexpr DateKindRow date_kinds[] = {
    {"AMERICAN", DateFormatAmerican, "/", 12}, {"ANSI", DateFormatAnsi, ".", 24},
    {"BRITISH", DateFormatBritish, "/", 12},   {"DMY", DateFormatDmy, "/", 12},
    {"FRENCH", DateFormatFrench, "/", 24},     {"GERMAN", DateFormatGerman, ".", 24},
    {"ITALIAN", DateFormatItalian, "-", 24},   {"JAPAN", DateFormatJapan, "/", 24},
    {"LONG", DateFormatLong, nullptr, 0},      {"MDY", DateFormatMdy, "/", 12},
    {"SHORT", DateFormatShort, nullptr, 0},    {"TAIWAN", DateFormatTaiwan, "/", 24},
    {"USA", DateFormatUsa, "-", 12},           {"YMD", DateFormatYmd, "/", 12},
};
// Stops the build when a kind is added without a row. It compares counts only, so a kind listed
// twice in place of another still passes.
static_assert(sizeof(date_kinds) / sizeof(date_kinds[0]) == date_format_kinds);

DateKindRow const* find_date_kind(String const& name) {
    std::string wanted = name.u8str();
    for (DateKindRow const& row : date_kinds)
        if (strcasecmp(row.name, wanted.c_str()) == 0)
            return &row;
    return nullptr;
}

// Returns a reference into the current session, so an assignment through it takes effect at once.
SessionSettings& session(VmStack* stack) { return *current_session(stack); }

// Decodes just the first character, by the text's own charset, and ignores the rest; empty text
// gives 0.
char32_t first_code_point(String const& text) {
    if (text.size() == 0)
        return 0;
    return text.get_charset()->peek_next(text.read(), text.end());
}

// The point as at most three bytes in `cs`; false when it does not fit.
bool point_bytes_in(String const& text, Charset const* cs, char (&out)[8]) {
    char bytes[4] = {};
    if (text.strcpy(bytes, sizeof bytes, cs, CstranStop) != 0)
        return false;
    // Copies four bytes and only on success: after a failed try the caller's buffer is as it was,
    // and its last four bytes are never written here, so the caller has to zero them.
    std::memcpy(out, bytes, sizeof bytes);
    return true;
}

}  // namespace

void void_stackcall_set_date_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    // The name is resolved before the session is touched, so an unknown one leaves every setting
    // as it was.
    DateKindRow const* row = find_date_kind(VarGetString(Param(stack, 1)));
    if (!row)
        throw RuntimeError(error_invalid_argument);
    SessionSettings& s = session(stack);
    s.date_format = row->kind;
    // LONG and SHORT have neither mark nor hours: SET DATE GERMAN followed by LONG still leaves
    // "." and 24 in the session.
    if (row->mark)
        std::strcpy(s.mark, row->mark);
    if (row->hours)
        s.hours = row->hours;
}

void void_stackcall_set_century_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    // Decides the year's width in DTOC and TTOC: 2034 is written as 2034 when on and as 34 when
    // off.
    session(stack).century = bool(*Param(stack, 1));
}

void void_stackcall_set_seconds_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    session(stack).seconds = bool(*Param(stack, 1));
}

void void_stackcall_set_hours_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t hours = VarGetInt64(Param(stack, 1));
    // Checked on the 64-bit value, before the cast to int could cut it down. The text writers test
    // for 12 and treat any other value as 24.
    if (hours != 12 && hours != 24)
        throw RuntimeError(error_invalid_argument);
    session(stack).hours = static_cast<int>(hours);
}

void void_stackcall_set_fdow_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t day = VarGetInt64(Param(stack, 1));
    // 1 is Sunday. 0 is refused because DOW() takes a first day of 0 as the request to read this
    // very setting.
    if (day < 1 || day > 7)
        throw RuntimeError(error_invalid_argument);
    stack->services->fdow = static_cast<int32_t>(day);
}

void void_stackcall_set_point_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    String text = VarGetString(Param(stack, 1));
    SessionSettings& s = session(stack);
    char bytes[8] = {};
    // ASCII is tried first, and the outcome is kept as point_is_ascii; only when it fails are the
    // bytes taken as UTF-8.
    bool ascii = point_bytes_in(text, Charset::ascii, bytes);
    if (!ascii && !point_bytes_in(text, Charset::utf8, bytes))
        throw RuntimeError(error_invalid_argument);
    s.point = first_code_point(text);
    // All eight bytes are copied, so the zeros after a short point wipe what a longer earlier one
    // left behind.
    std::memcpy(s.point_bytes, bytes, sizeof bytes);
    s.point_is_ascii = ascii;
}

void void_stackcall_set_separator_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    char32_t c = first_code_point(VarGetString(Param(stack, 1)));
    // u_isdigit accepts decimal digits of any script, not just 0 to 9. Empty text arrives as 0,
    // which is no digit, and is stored as separator 0.
    if (u_isdigit(static_cast<UChar32>(c)))
        throw RuntimeError(error_invalid_argument);
    session(stack).separator = c;
}

void void_stackcall_set_sysformats_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    // Turning it off returns early: values taken from the system earlier stay in force.
    if (!bool(*Param(stack, 1)))
        return;
    ServiceState* services = stack->services;
    // Has to come first, since everything copied below is read from the fields of services.
    read_system_formats(services);
    SessionSettings& s = session(stack);
    // The copy is sized by the services' array, so clearing first leaves no old bytes beyond it.
    // The session's array must be at least that large; the same holds for mark.
    std::memset(s.point_bytes, 0, sizeof s.point_bytes);
    std::memcpy(s.point_bytes, services->point_bytes, sizeof services->point_bytes);
    s.point = static_cast<char32_t>(services->point_char);
    s.point_is_ascii = services->point_is_ascii;
    s.separator = static_cast<char32_t>(services->separator_char);
    s.decimals = services->decimals;
    s.date_format = static_cast<DateTimeFormat>(services->date_format);
    std::memset(s.mark, 0, sizeof s.mark);
    std::memcpy(s.mark, services->mark, sizeof services->mark);
    s.century = services->century;
    s.hours = services->hours;
    s.seconds = services->seconds;
    // Replaces a day chosen with SET FDOW. The system's day sits in a field of its own, which SET
    // FDOW does not write.
    services->fdow = services->system_first_weekday;
}

}  // namespace tarvokit
