// The regional settings the runtime takes from the locale: the default
// character set at start-up and whenever the host passes an environment
// (program files need it), and the first day of the week, decimal point
// and thousands separator when something first asks for them (SET
// SYSFORMATS, SET("SYSFORMATS")): a program that never does spares ICU
// opening a calendar and the locale's number data. An ICU failure leaves a
// field as it was.
//
// The default character set is UTF-8 when the environment's locale says its
// characters are UTF-8; else it is the code page of the language and
// country of ICU's default locale (the regional character set).
#include <unicode/ucal.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <strings.h>

#include <cstring>
#include <string>
#include <mutex>

#include "services/service_state.h"
#include "tarvokit/charset.h"

namespace tarvokit {
namespace {

// The first weekday depends on the locale's region alone: the calendar is
// opened in UTC, which spares ICU finding and loading the host's time zone.
void read_first_weekday(ServiceState* services, char const* locale) {
    static UChar const utc[] = u"UTC";
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(utc, -1, locale, UCAL_DEFAULT, &status);
    if (!calendar)
        return;
    if (U_SUCCESS(status))
        services->system_first_weekday = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
    ucal_close(calendar);
}

// The first code point of one of the format's number symbols; false when
// there is none.
bool first_code_point(UNumberFormat const* format, UNumberFormatSymbol symbol, UChar32* out) {
    UChar text[16];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = unum_getSymbol(format, symbol, text, 16, &status);
    if (U_FAILURE(status) || length <= 0)
        return false;
    int32_t i = 0;
    U16_NEXT(text, i, length, *out);
    return true;
}

// The point as bytes: one ASCII byte when it is ASCII, else its UTF-8.
void set_point(ServiceState* services, UChar32 c) {
    services->point_char = c;
    std::memset(services->point_bytes, 0, sizeof services->point_bytes);
    if (c < 0x80) {
        services->point_bytes[0] = static_cast<char>(c);
        services->point_is_ascii = true;
        return;
    }
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(services->point_bytes), n, 4, c, error);
    if (error)
        services->point_bytes[0] = '.';
    services->point_is_ascii = false;
}

// The number symbols of the locale's decimal format.
void read_separators(ServiceState* services, char const* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &status);
    if (U_FAILURE(status)) {
        unum_close(format);
        return;
    }
    UChar32 c;
    if (first_code_point(format, UNUM_DECIMAL_SEPARATOR_SYMBOL, &c)) {
        set_point(services, c);
        if (first_code_point(format, UNUM_GROUPING_SEPARATOR_SYMBOL, &c))
            services->separator_char = c;
    }
    unum_close(format);
}

// The locale that rules character classification in the runtime's
// environment: LC_ALL, else LC_CTYPE, else LANG, the first that is set
// and not empty (as the C library chooses); false when none is.
bool character_locale(ServiceState const* services, String* locale) {
    for (char const* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (services->getenv(String(name), locale) && locale->size() > 0)
            return true;
    return false;
}

// True for a locale name "language_COUNTRY.codeset@modifier" whose codeset
// is UTF-8, spelled "UTF-8" or "utf8" in any case.
bool names_utf8_codeset(std::string const& locale) {
    size_t dot = locale.find('.');
    if (dot == std::string::npos)
        return false;
    std::string codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
    return strcasecmp(codeset.c_str(), "utf-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
}

}  // namespace

void read_locale_charset(ServiceState* services) {
    Charset const* regional = get_charset_by_country_lang(uloc_getDefault());
    services->regional_charset = regional;
    String locale;
    bool utf8 = character_locale(services, &locale) && names_utf8_codeset(locale.u8str());
    services->default_charset = utf8 ? Charset::utf8 : regional;
}

Charset const* regional_charset(ServiceState const* services) {
    return services->regional_charset;
}

void read_system_formats(ServiceState* services) {
    std::call_once(services->system_formats_read, [services] {
        char const* locale = uloc_getDefault();
        read_first_weekday(services, locale);
        read_separators(services, locale);
    });
}

}  // namespace tarvokit
