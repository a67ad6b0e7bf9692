// ServiceState::dateFormat and ServiceState::dateTimeFormat: building, caching and
// handing out the ICU formatters of the language's date settings, with the
// blank template printed for an empty date or datetime.
//
// SET DATE kinds with a field order get a pattern of their own ("MM/dd/yy",
// "yyyy.MM.dd", ...); LONG and SHORT take the ICU full and medium styles of
// the default locale. The template is the formatter's pattern read back from
// ICU with its field letters replaced by underscores.
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <string>
#include <string_view>

#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// Turns a date setting into a shared ICU formatter plus the matching blank text. A request packs
// its settings into a key and asks the cache for an entry; the build function passed along opens a
// formatter, reads its pattern back and derives the blank from that pattern. Ownership of the
// formatter moves from a scoped handle to the cached entry, whose destructor closes it. Callers
// receive the raw formatter, the blank and a pointer to the entry's lock.
enum class FieldOrder { MonthDayYear, YearMonthDay, DayMonthYear, FullStyle, MediumStyle };

// Indexed by DateTimeFormat.
constexpr FieldOrder field_orders[date_format_kinds] = {
    FieldOrder::MonthDayYear,  // AMERICAN
    FieldOrder::YearMonthDay,  // ANSI
    FieldOrder::DayMonthYear,  // BRITISH
    FieldOrder::DayMonthYear,  // DMY
    FieldOrder::DayMonthYear,  // FRENCH
    FieldOrder::DayMonthYear,  // GERMAN
    FieldOrder::DayMonthYear,  // ITALIAN
    FieldOrder::YearMonthDay,  // JAPAN
    FieldOrder::FullStyle,     // LONG
    FieldOrder::MonthDayYear,  // MDY
    FieldOrder::MediumStyle,   // SHORT
    FieldOrder::YearMonthDay,  // TAIWAN
    FieldOrder::MonthDayYear,  // USA
    FieldOrder::YearMonthDay,  // YMD
};

// Counted in UTF-16 units, not bytes; a pattern that does not fit makes the build fail instead of
// being cut short.
constexpr int32_t date_pattern_room = 128;
constexpr int32_t datetime_pattern_room = 256;

// The kind is used as an array index, so negative values and values from date_format_kinds up are
// refused before the table is read.
FieldOrder field_order(DateTimeFormat kind) {
    if (kind < 0 || kind >= date_format_kinds) throw RuntimeError(error_feature_not_available);
    return field_orders[kind];
}

[[noreturn]] void throw_format_failure() { throw RuntimeError(error_feature_not_available, String("date format")); }

// unique_ptr skips its deleter for a null pointer, so a handle from a failed open closes nothing.
struct FormatterCloser {
    void operator()(UDateFormat* f) const { udat_close(f); }
};
// Owns a formatter until the cache takes it.
using FormatterHandle = std::unique_ptr<UDateFormat, FormatterCloser>;

// The date part of a pattern in the kind's field order.
std::string date_pattern(FieldOrder order, bool century, char const* mark) {
    // For example, DayMonthYear with century and the mark "-" gives "dd-MM-yyyy"; without century
    // it ends in "yy".
    std::string year = century ? "yyyy" : "yy";
    std::string m = mark;
    switch (order) {
    case FieldOrder::MonthDayYear: return "MM" + m + "dd" + m + year;
    case FieldOrder::YearMonthDay: return year + m + "MM" + m + "dd";
    case FieldOrder::DayMonthYear: return "dd" + m + "MM" + m + year;
    default: break;
    }
    // The two style orders end here; both build functions send them to open_style first, so they
    // have no pattern to return.
    throw_assert_failed();
}

// Only 12 selects the 12-hour clock with its AM/PM field; any other value gives "HH". With 12,
// seconds and ":" the result is "hh:mm:ss aa".
std::string time_pattern(int hours, bool seconds, char const* time_separator) {
    std::string text = hours == 12 ? "hh" : "HH";
    text += time_separator;
    text += "mm";
    if (seconds) text += std::string(time_separator) + "ss";
    if (hours == 12) text += " aa";
    return text;
}

// Converts in two passes, the first only measuring the length. Malformed UTF-8 becomes U+FFFD
// instead of failing.
std::u16string to_utf16(std::string const& text) {
    int32_t needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &needed, text.data(), static_cast<int32_t>(text.size()),
                         0xFFFD, nullptr, &status);
    std::u16string out(static_cast<size_t>(needed), u'\0');
    // The measuring pass leaves a buffer-overflow error in status, and ICU functions do nothing
    // when entered with a failure code, so it must be cleared here.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), needed, &needed, text.data(), static_cast<int32_t>(text.size()),
                         0xFFFD, nullptr, &status);
    return out;
}

FormatterHandle open_pattern(std::string const& pattern, DateTimeFormat kind) {
    std::u16string units = to_utf16(pattern);
    // The calendar decides the year number: 2024 prints as 113 under the ROC calendar used for
    // Taiwan.
    char const* locale = kind == DateFormatTaiwan ? "@calendar=roc" : "@calendar=gregorian";
    UErrorCode status = U_ZERO_ERROR;
    FormatterHandle f(udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, nullptr, -1, units.data(),
                                static_cast<int32_t>(units.size()), &status));
    if (U_FAILURE(status) || !f) throw_format_failure();
    return f;
}

// A null locale means ICU's default locale. The time style comes before the date style, as in
// udat_open; UDAT_NONE leaves that part out.
FormatterHandle open_style(UDateFormatStyle time_style, UDateFormatStyle date_style,
                           char const* locale) {
    UErrorCode status = U_ZERO_ERROR;
    FormatterHandle f(udat_open(time_style, date_style, locale, nullptr, -1, nullptr, -1, &status));
    if (U_FAILURE(status) || !f) throw_format_failure();
    return f;
}

// The formatter's pattern; a pattern longer than `room` units is a failure.
std::u16string read_pattern(UDateFormat* f, int32_t room) {
    std::u16string buffer(static_cast<size_t>(room), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = udat_toPattern(f, false, buffer.data(), room, &status);
    // ICU reports the full length even when the buffer is too small. A pattern of exactly `room`
    // units passes, as a missing terminator is only a warning and the length is taken from n.
    if (U_FAILURE(status) || n > room) throw_format_failure();
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

void replace_all(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    // The search resumes after the inserted text, so a replacement is never scanned again; `from`
    // must not be empty.
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void trim_blanks(std::u16string& text) {
    size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) {
        text.clear();
        return;
    }
    size_t last = text.find_last_not_of(u' ');
    text = text.substr(first, last - first + 1);
}

// Letters go one at a time, then the blank left at the end: "HH:mm:ss zzzz" becomes "HH:mm:ss".
std::u16string without_zones(std::u16string pattern) {
    replace_all(pattern, u"z", u"");
    trim_blanks(pattern);
    return pattern;
}

struct Replacement {
    std::u16string_view from, to;
};

// The date template's replacements, in order.
constexpr Replacement date_blanks[] = {
    {u"yyyy", u"____"}, {u"yy", u"__"},         {u"y", u"____"}, {u"MMMM", u"________"},
    {u"MM", u"__"},     {u"dd", u"__"},         {u"d", u"__"},   {u"EEEE", u"________"},
    {u"\u202F", u" "},
};

// The datetime template's replacements, in order.
constexpr Replacement datetime_blanks[] = {
    {u"yyyy", u"____"}, {u"yy", u"__"}, {u"y", u"____"}, {u"EEEE", u"________"},
    {u"MMMM", u"________"}, {u"MM", u"__"}, {u"dd", u"__"}, {u"d", u"__"},
    {u"hh", u"__"}, {u"HH", u"__"}, {u"mm", u"__"}, {u"ss", u"__"},
    {u"aa", u"AM"}, {u"'", u""}, {u"\u202F", u" "},
};

template <size_t N>
String blank_template(std::u16string text, Replacement const (&replacements)[N]) {
    // Table order matters: "yyyy" must go before "yy" and "yy" before "y", or a long field would
    // be replaced piecemeal. "EEEE, MMMM d, y" becomes "________, ________ __, ____".
    for (auto const& r : replacements) replace_all(text, r.from, r.to);
    trim_blanks(text);
    // The length is in bytes, two per UTF-16 unit, and the units are taken as they lie in memory.
    return String::fromBytes(reinterpret_cast<char const*>(text.data()), text.size() * 2,
                             Charset::utf16le);
}

std::unique_ptr<CachedFormat> build_date_format(DateTimeFormat kind, bool century,
                                                char const* mark) {
    FieldOrder order = field_order(kind);
    FormatterHandle f;
    if (order == FieldOrder::FullStyle)
        f = open_style(UDAT_NONE, UDAT_FULL, nullptr);
    else if (order == FieldOrder::MediumStyle)
        f = open_style(UDAT_NONE, UDAT_MEDIUM, nullptr);
    else
        f = open_pattern(date_pattern(order, century, mark), kind);

    std::u16string pattern = read_pattern(f.get(), date_pattern_room);
    String blank = blank_template(without_zones(pattern), date_blanks);
    auto entry = std::make_unique<CachedFormat>(f.get(), blank);
    // Released only once the entry exists: if creating it throws, the handle still closes the
    // formatter, and afterwards the entry alone does.
    f.release();
    return entry;
}

std::unique_ptr<CachedFormat> build_datetime_format(DateTimeFormatKey const& key,
                                                    DateTimeFormat kind) {
    FieldOrder order = field_order(kind);
    FormatterHandle f;
    if (order == FieldOrder::FullStyle) {
        // The locale is fixed here, so unlike the date-only form this one does not follow the
        // default locale.
        f = open_style(UDAT_FULL, UDAT_FULL, "en_US");
    } else if (order == FieldOrder::MediumStyle) {
        f = open_style(UDAT_MEDIUM, UDAT_MEDIUM, nullptr);
    } else {
        std::string pattern = date_pattern(order, key.date.century, key.date.mark) +
                              key.date_time_separator +
                              time_pattern(key.hours, key.seconds, key.time_separator.c_str());
        f = open_pattern(pattern, kind);
    }

    // Without its time-zone fields the formatter prints no zone.
    std::u16string pattern =
        without_zones(read_pattern(f.get(), datetime_pattern_room));
    // The formatter is changed before it enters the cache, so no other caller can hold it yet, and
    // it prints by the same pattern the blank is made from.
    udat_applyPattern(f.get(), false, pattern.data(),
                      static_cast<int32_t>(pattern.size()));
    // "MM/dd/yyyy hh:mm:ss aa" gives "__/__/____ __:__:__ AM".
    String blank = blank_template(pattern, datetime_blanks);
    auto entry = std::make_unique<CachedFormat>(f.get(), blank);
    f.release();
    return entry;
}

DateFormatKey date_key(DateTimeFormat kind, bool century, char const* mark) {
    // The mark array starts zeroed, so no indeterminate bytes follow a short mark in the key.
    DateFormatKey key{kind, century, {}};
    copy_cstring_checked(key.mark, sizeof key.mark, mark);
    return key;
}

}  // namespace

CachedFormat::~CachedFormat() {
    if (formatter) udat_close(formatter);
}

date_format_st ServiceState::dateFormat(DateTimeFormat kind, bool century, char const* mark) {
    TARVOKIT_TRACE();
    // The build reads the mark from the key, not from the argument, so the formatter matches what
    // it is cached under.
    DateFormatKey key = date_key(kind, century, mark);
    CachedFormat& entry = date_formats.find_or_build(
        key, [&] { return build_date_format(kind, century, key.mark); });
    // The formatter and lock pointers refer into the cache entry and are valid only as long as it
    // lives; the caller must not close the formatter.
    return date_format_st{entry.formatter, entry.blank, &entry.lock};
}

datetime_format_st ServiceState::dateTimeFormat(DateTimeFormat kind, bool century, char const* mark,
                                           int hours, bool seconds,
                                           char const* date_time_separator,
                                           char const* time_separator) {
    TARVOKIT_TRACE();
    // Every setting that shapes the pattern is part of the key, since a cached formatter is
    // returned without rebuilding.
    DateTimeFormatKey key{date_key(kind, century, mark), hours, seconds, date_time_separator,
                          time_separator};
    CachedFormat& entry = datetime_formats.find_or_build(
        key, [&] { return build_datetime_format(key, kind); });
    return datetime_format_st{entry.formatter, entry.blank, &entry.lock};
}

}  // namespace tarvokit
