// The runtime's date and datetime formatters, their blank templates and the
// regional rendering of dates and datetimes through them.
#include <gtest/gtest.h>

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/shared_object.h"
#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "values/date.h"
#include "values/date_format.h"

using namespace tarvokit;

namespace {

// Converts n UTF-16 units, with no terminator needed on either side: the input length is given and
// the result is cut to the length ICU reports. The UTF-8 form has to fit in the 1024-byte buffer,
// because that length is the size the whole text needs.
std::string utf8_of(char16_t const* units, size_t n) {
    char buffer[1024];
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(buffer, sizeof buffer, &length, units, static_cast<int32_t>(n), &status);
    return std::string(buffer, static_cast<size_t>(length));
}

// Passing false asks ICU for the pattern in its standard letters instead of the locale's own, so
// the expected patterns in the tables hold under any default locale.
std::string pattern_of(UDateFormat* f) {
    char16_t units[300];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = udat_toPattern(f, false, units, 300, &status);
    return utf8_of(units, static_cast<size_t>(n));
}

// The template is stored as UTF-16 in a byte string, so size() counts bytes and half of it is the
// number of units. "__/__/__" is 8 units in 16 bytes.
std::string blank_of(String const& blank) {
    return utf8_of(reinterpret_cast<char16_t const*>(blank.read()), blank.size() / 2);
}

// A return value of 0 from serial_julian_date means the date was accepted. The EXPECT records a
// bad date but does not stop the test, which then goes on with whatever day is in out.
int32_t day_of(int y, unsigned m, unsigned d) {
    date_st out{};
    EXPECT_EQ(serial_julian_date(y, m, d, &out), 0);
    return out.day;
}

datetime_st moment(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
    datetime_st out{};
    EXPECT_EQ(serial_julian_date(y, mo, d, h, mi, s, &out), 0);
    return out;
}

// The buffer starts full of '#', so a zero at out[n] has to come from format_date itself. The room
// passed on includes that terminator, which leaves at most room - 1 bytes of text. The format is
// taken by value so that a temporary can be passed and its address handed on.
std::string date_text(date_format_st f, int32_t day, size_t room = 128) {
    std::string out(room, '#');
    size_t n = format_date(day, out.data(), room, &f);
    EXPECT_EQ(out[n], '\0');
    return out.substr(0, n);
}

// The returned length alone delimits the text here; unlike date_text, this helper does not look at
// the terminator.
std::string datetime_text(datetime_format_st f, datetime_st t) {
    char out[256];
    size_t n = format_datetime(t, out, sizeof out, &f);
    return std::string(out, n);
}

// Each test gets a fresh runtime and an English default locale; the
// previous locale is put back afterwards.
class DateFormats : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a std::string because uloc_getDefault returns a pointer to storage owned by
        // ICU, and the name is needed again after the default has been changed.
        saved_locale_ = uloc_getDefault();
        set_locale("en_US");
        runtime_ = new Runtime(nullptr);
    }
    void TearDown() override {
        // The runtime goes first, so its cached formatters are released while the test's locale is
        // still the default.
        delete runtime_;
        set_locale(saved_locale_.c_str());
    }
    // Returns void because ASSERT_TRUE can only be used in such a function. A failure leaves this
    // helper alone; the calling test carries on.
    static void set_locale(char const* name) {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(name, &status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

    Runtime* runtime_ = nullptr;
    std::string saved_locale_;
};

}  // namespace

TEST_F(DateFormats, DatePatternsTemplatesAndText) {
    struct Case {
        DateTimeFormat kind;
        // Picks four year digits over two for the numeric kinds. The SHORT and LONG rows pass
        // false and still show the full year, since their whole pattern comes from the locale and
        // the mark is not used in it either.
        bool century;
        char const* mark;
        char const* pattern;
        // Each numeric field of the pattern becomes underscores, and a bare y becomes four of
        // them. Month names have their own form: MMM gives "__M", while MMMM and EEEE give eight
        // underscores.
        char const* blank;
        char const* text;  // of 2024-03-07
    } const cases[] = {
        {DateFormatAmerican, true, "/", "MM/dd/yyyy", "__/__/____", "03/07/2024"},
        {DateFormatAmerican, false, "/", "MM/dd/yy", "__/__/__", "03/07/24"},
        {DateFormatBritish, false, ".", "dd.MM.yy", "__.__.__", "07.03.24"},
        {DateFormatAnsi, true, ".", "yyyy.MM.dd", "____.__.__", "2024.03.07"},
        {DateFormatGerman, true, ".", "dd.MM.yyyy", "__.__.____", "07.03.2024"},
        {DateFormatJapan, true, "/", "yyyy/MM/dd", "____/__/__", "2024/03/07"},
        {DateFormatUsa, false, "-", "MM-dd-yy", "__-__-__", "03-07-24"},
        {DateFormatYmd, true, "", "yyyyMMdd", "________", "20240307"},
        {DateFormatTaiwan, false, "/", "yy/MM/dd", "__/__/__", "13/03/07"},
        {DateFormatTaiwan, true, "/", "yyyy/MM/dd", "____/__/__", "0113/03/07"},
        // ICU's medium and full styles of the default locale (en_US here).
        {DateFormatShort, false, "/", "MMM d, y", "__M __, ____", "Mar 7, 2024"},
        {DateFormatLong, false, "/", "EEEE, MMMM d, y", "________, ________ __, ____",
         "Thursday, March 7, 2024"},
    };
    // For TAIWAN the year is counted from 1912 as year 1, so 2024 - 1911 = 113. With century that
    // is padded to "0113"; without it only the last two digits, "13", are left.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pattern);
        date_format_st f = runtime_->services->dateFormat(c.kind, c.century, c.mark);
        ASSERT_NE(f.formatter, nullptr);
        ASSERT_NE(f.lock, nullptr);
        EXPECT_EQ(pattern_of(f.formatter), c.pattern);
        EXPECT_EQ(blank_of(f.blank), c.blank);
        EXPECT_EQ(date_text(f, day_of(2024, 3, 7)), c.text);
        EXPECT_EQ(date_text(f, 0), c.blank);  // the empty date prints the template
    }
}

TEST_F(DateFormats, DatetimePatternsTemplatesAndText) {
    struct Case {
        DateTimeFormat kind;
        bool century;
        char const* mark;
        // 12 selects hh and adds an AM/PM marker at the end; 24 selects HH with no marker. So
        // 15:04:05 prints as "03:04:05 PM" in one form and "15:04:05" in the other.
        int hours;
        bool seconds;
        // Goes into the ICU pattern as it stands, so letters need ICU's quotes: a bare T would be
        // read as a pattern letter. The quotes show up in neither the template nor the text, where
        // 'T' is just T.
        char const* date_time_separator;
        char const* time_separator;
        char const* pattern;
        char const* blank;
        char const* text;  // of 2024-03-07 15:04:05
    } const cases[] = {
        {DateFormatAmerican, true, "/", 12, true, ", ", ":", "MM/dd/yyyy, hh:mm:ss aa",
         "__/__/____, __:__:__ AM", "03/07/2024, 03:04:05 PM"},
        {DateFormatBritish, false, ".", 24, false, " ", ":", "dd.MM.yy HH:mm", "__.__.__ __:__",
         "07.03.24 15:04"},
        // The ISO form and TTOC's compact form.
        {DateFormatYmd, true, "-", 24, true, "'T'", ":", "yyyy-MM-dd'T'HH:mm:ss",
         "____-__-__T__:__:__", "2024-03-07T15:04:05"},
        {DateFormatYmd, true, "", 24, true, "", "", "yyyyMMddHHmmss", "______________",
         "20240307150405"},
        // ICU 72 puts U+202F before the marker; the text carries a space.
        {DateFormatShort, false, "/", 12, true, ", ", ":", "MMM d, y, h:mm:ss\u202Fa",
         "__M __, ____, h:__:__ a", "Mar 7, 2024, 3:04:05 PM"},
        // The full styles lose their time zone.
        {DateFormatLong, false, "/", 12, true, ", ", ":", "EEEE, MMMM d, y 'at' h:mm:ss\u202Fa",
         "________, ________ __, ____ at h:__:__ a", "Thursday, March 7, 2024 at 3:04:05 PM"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pattern);
        datetime_format_st f = runtime_->services->dateTimeFormat(c.kind, c.century, c.mark, c.hours,
                                                        c.seconds, c.date_time_separator,
                                                        c.time_separator);
        EXPECT_EQ(pattern_of(f.formatter), c.pattern);
        // The marker appears in the template as "AM" where the pattern was built with "aa", and as
        // a plain "a" where it came from the locale's style. That style's single h is likewise
        // kept as a letter while mm and ss turn into underscores.
        EXPECT_EQ(blank_of(f.blank), c.blank);
        EXPECT_EQ(datetime_text(f, moment(2024, 3, 7, 15, 4, 5)), c.text);
        // Day and time both zero make the empty datetime, which prints the template just as day 0
        // does for dates.
        EXPECT_EQ(datetime_text(f, datetime_st{0, 0}), c.blank);
    }
}

TEST_F(DateFormats, SameInputsShareAFormatterAnyChangeMakesAnother) {
    date_format_st a = runtime_->services->dateFormat(DateFormatAmerican, false, "/");
    date_format_st b = runtime_->services->dateFormat(DateFormatAmerican, false, "/");
    EXPECT_EQ(a.formatter, b.formatter);
    // Whoever shares a formatter has to share its lock too, because two calls may not use one
    // UDateFormat at the same time.
    EXPECT_EQ(a.lock, b.lock);
    EXPECT_NE(runtime_->services->dateFormat(DateFormatAmerican, true, "/").formatter, a.formatter);
    EXPECT_NE(runtime_->services->dateFormat(DateFormatAmerican, false, "-").formatter, a.formatter);
    EXPECT_NE(runtime_->services->dateFormat(DateFormatMdy, false, "/").formatter, a.formatter);
    // One entry for the first request, none for its repeat, and one for each of the three
    // variations.
    EXPECT_EQ(runtime_->services->date_formats.size(), 4u);

    // Fixes kind, century and mark, so that each call below differs from base in exactly one of
    // the four remaining inputs.
    auto datetime = [&](int hours, bool seconds, char const* dts, char const* ts) {
        return runtime_->services->dateTimeFormat(DateFormatAmerican, false, "/", hours, seconds, dts, ts)
            .formatter;
    };
    UDateFormat* base = datetime(12, true, ", ", ":");
    EXPECT_EQ(datetime(12, true, ", ", ":"), base);
    EXPECT_NE(datetime(24, true, ", ", ":"), base);
    EXPECT_NE(datetime(12, false, ", ", ":"), base);
    EXPECT_NE(datetime(12, true, " ", ":"), base);
    EXPECT_NE(datetime(12, true, ", ", "."), base);
    // The base entry and its four variations; the repeated request adds none. Datetimes are cached
    // apart from dates, so the four date entries above do not count here.
    EXPECT_EQ(runtime_->services->datetime_formats.size(), 5u);
}

TEST_F(DateFormats, Failures) {
    // Values that name no date kind. They reach the service through a cast, so it has to check the
    // range itself and answer with error 1001 and an empty parameter.
    for (int kind : {14, 99, -1}) {
        try {
            runtime_->services->dateFormat(static_cast<DateTimeFormat>(kind), false, "/");
            // Records the failure without throwing, so the catch block below is not involved and
            // the remaining kinds are still tried.
            ADD_FAILURE() << "kind " << kind << " accepted";
        } catch (RuntimeError const& e) {
            EXPECT_EQ(e.number, 1001);
            EXPECT_EQ(e.parameter.size(), 0u);
        }
        EXPECT_THROW(runtime_->services->dateTimeFormat(static_cast<DateTimeFormat>(kind), false, "/", 12,
                                              true, ", ", ":"),
                     RuntimeError);
    }
    // The mark is kept in the key as at most 7 bytes.
    EXPECT_NO_THROW(runtime_->services->dateFormat(DateFormatAmerican, false, "1234567"));
    EXPECT_THROW(runtime_->services->dateFormat(DateFormatAmerican, false, "12345678"), copy_buffer_too_small);
    // The single entry belongs to the seven-byte mark. The three bad kinds and the eight-byte mark
    // left nothing behind.
    EXPECT_EQ(runtime_->services->date_formats.size(), 1u);  // nothing cached for a failure
}

TEST_F(DateFormats, TextIsCutAtWholeCharacters) {
    // The runtime already exists at this point, yet the text comes out in German: the default
    // locale is read when a formatter is first made, not when the runtime is.
    set_locale("de_DE");
    date_format_st f = runtime_->services->dateFormat(DateFormatLong, false, ".");
    int32_t day = day_of(2024, 3, 7);
    EXPECT_EQ(date_text(f, day), "Donnerstag, 7. M\u00e4rz 2024");
    // 17 bytes would end inside the two bytes of the umlaut.
    EXPECT_EQ(date_text(f, day, 18), "Donnerstag, 7. M");
    // "Donnerstag, 7. M" takes 16 bytes and the umlaut is bytes 17 and 18. Room 18 leaves 17 bytes
    // for text, so the half character is dropped and 16 remain; room 19 leaves 18 and the umlaut
    // fits whole.
    EXPECT_EQ(date_text(f, day, 19), "Donnerstag, 7. M\u00e4");
    // Room for the terminator only: the result is the empty string, still properly ended.
    EXPECT_EQ(date_text(f, day, 1), "");
}

TEST_F(DateFormats, CalendarIsProlepticGregorian) {
    // Days that ICU's default calendar skips in October 1582, and weekdays
    // before it, follow the engine's proleptic day numbers.
    date_format_st american = runtime_->services->dateFormat(DateFormatAmerican, true, "/");
    // ICU's default calendar goes from 4 October 1582 straight to 15 October, so the 10th can only
    // print if the formatter's switch from the Julian calendar has been moved out of the way.
    EXPECT_EQ(date_text(american, day_of(1582, 10, 10)), "10/10/1582");
    date_format_st full = runtime_->services->dateFormat(DateFormatLong, false, "/");
    EXPECT_EQ(date_text(full, day_of(1500, 3, 1)), "Thursday, March 1, 1500");
    // The LONG pattern has a single y, so year 1 prints without padding.
    EXPECT_EQ(date_text(full, day_of(1, 1, 1)), "Monday, January 1, 1");
}

// An entry of ICU's i18n library, which the engine opens on first use and
// does not link (ICU's versioned name: ucal_open -> "ucal_open_72").
#define ICU_QUOTE(name) #name
// The extra step matters: ICU renames its functions through macros, and an argument of # is not
// expanded. Calling ICU_QUOTE directly would give "ucal_open" without the version suffix that the
// library exports.
#define ICU_NAME(name) ICU_QUOTE(name)
template <typename Fn>
Fn* i18n_entry(char const* name) {
    // The version comes from the ICU headers this test is compiled with, so the library opened
    // here matches the suffix that ICU_NAME puts on the symbols. The result is null if the library
    // cannot be opened.
    void* handle = shared_object_open("libicui18n.so." U_ICU_VERSION_SHORT);
    return handle ? reinterpret_cast<Fn*>(shared_object_symbol(handle, name)) : nullptr;
}

TEST_F(DateFormats, TimesSkippedByDaylightSavingPrintAsStored) {
    auto get_zone = i18n_entry<decltype(ucal_getDefaultTimeZone)>(ICU_NAME(ucal_getDefaultTimeZone));
    auto set_zone = i18n_entry<decltype(ucal_setDefaultTimeZone)>(ICU_NAME(ucal_setDefaultTimeZone));
    ASSERT_TRUE(get_zone && set_zone);
    char16_t saved[128];
    UErrorCode status = U_ZERO_ERROR;
    // Asks for at most 127 units of the 128, so that saved[n] below is still inside the array when
    // the zero is added.
    int32_t n = get_zone(saved, 127, &status);
    saved[n] = 0;
    status = U_ZERO_ERROR;
    set_zone(u"America/New_York", &status);
    ASSERT_TRUE(U_SUCCESS(status));

    // The fixture's runtime was made before the zone changed, so a separate one is used here. The
    // zone has to be set before this line for the formatter to be opened under it.
    Runtime fresh(nullptr);  // formatters created under the new zone
    datetime_format_st iso =
        fresh.services->dateTimeFormat(DateFormatYmd, true, "-", 24, true, "'T'", ":");
    // 02:30 does not exist in New York on 2024-03-10.
    std::string text = datetime_text(iso, moment(2024, 3, 10, 2, 30, 0));
    // The default zone belongs to the whole process, so it is put back before the result is
    // compared; later tests then run in the original zone whatever the outcome.
    status = U_ZERO_ERROR;
    set_zone(saved, &status);
    // On that day New York clocks go from 02:00 to 03:00. A formatter working in local time could
    // not show 02:30, so the stored time has to be printed without any zone conversion.
    EXPECT_EQ(text, "2024-03-10T02:30:00");
}

TEST_F(DateFormats, ThreadsShareTheCachesAndFormatters) {
    constexpr int threads = 8;
    // Workers only count mismatches here, and the main thread makes one assertion after the join
    // instead of up to 1600 from inside the threads.
    std::atomic<int> wrong{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop goes on changing it while the thread runs. Everything else
        // is captured by reference and stays alive until the joins below.
        pool.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Alternates with both i and t, so at any one step half of the threads want the
                // four-digit formatter and half the two-digit one, and both are used from several
                // threads.
                bool century = (i + t) % 2 == 0;
                date_format_st f = runtime_->services->dateFormat(DateFormatAnsi, century, "-");
                // Stays within 1 to 28, so each day exists in February 2001. For i = 3 and t = 5
                // it is 1 + 26 = 27 with century on, and the expected text is "2001-02-27".
                int day = 1 + (i * 7 + t) % 28;
                char out[64];
                size_t n = format_date(day_of(2001, 2, static_cast<unsigned>(day)), out, sizeof out, &f);
                char expected[64];
                std::snprintf(expected, sizeof expected, century ? "2001-02-%02d" : "01-02-%02d", day);
                if (std::string(out, n) != expected) ++wrong;
            }
        });
    }
    for (auto& th : pool) th.join();
    EXPECT_EQ(wrong.load(), 0);
    // All 1600 requests come down to two keys, century on and off. Threads that ask for the same
    // missing key at the same time must not leave a second entry.
    EXPECT_EQ(runtime_->services->date_formats.size(), 2u);
}

TEST_F(DateFormats, EveryKindCenturyMarkHoursAndSeconds) {
    // The twelve kinds with a fixed field order are covered here. SHORT and LONG are left out
    // because the locale decides their order.
    enum Order { MDY, YMD, DMY };
    struct Kind {
        DateTimeFormat kind;
        Order order;
    } const kinds[] = {
        {DateFormatAmerican, MDY}, {DateFormatAnsi, YMD},    {DateFormatBritish, DMY},
        {DateFormatDmy, DMY},      {DateFormatFrench, DMY},  {DateFormatGerman, DMY},
        {DateFormatItalian, DMY},  {DateFormatJapan, YMD},   {DateFormatMdy, MDY},
        {DateFormatTaiwan, YMD},   {DateFormatUsa, MDY},     {DateFormatYmd, YMD},
    };
    // Day 5 and month 11 differ, so swapped fields show up, and the 5 needs its leading zero. The
    // hour 21 below reads differently on the 12-hour and 24-hour clocks.
    int32_t day = day_of(2024, 11, 5);
    datetime_st evening = moment(2024, 11, 5, 21, 7, 9);
    for (auto const& k : kinds) {
        for (bool century : {false, true}) {
            for (char const* mark : {"/", "-", ".", " ", ""}) {
                // TAIWAN counts from 1912: 2024 is year 113.
                std::string year = k.kind == DateFormatTaiwan ? (century ? "0113" : "13")
                                                              : (century ? "2024" : "24");
                std::string m = mark;
                // Builds the expected date independently of the formatter. British with "." and no
                // century gives "05" + "." + "11" + "." + "24", so "05.11.24".
                std::string date = k.order == MDY   ? "11" + m + "05" + m + year
                                   : k.order == YMD ? year + m + "11" + m + "05"
                                                    : "05" + m + "11" + m + year;
                SCOPED_TRACE(date);
                EXPECT_EQ(date_text(runtime_->services->dateFormat(k.kind, century, mark), day), date);
                for (int hours : {12, 24}) {
                    for (bool seconds : {false, true}) {
                        std::string time = hours == 12 ? "09:07" : "21:07";
                        if (seconds) time += ":09";
                        if (hours == 12) time += " PM";
                        datetime_format_st f = runtime_->services->dateTimeFormat(k.kind, century, mark, hours,
                                                                        seconds, ", ", ":");
                        // With 12 hours and seconds, the same British example becomes "05.11.24,
                        // 09:07:09 PM".
                        EXPECT_EQ(datetime_text(f, evening), date + ", " + time);
                    }
                }
            }
        }
    }
    // 12 kinds x 2 x 5 dates, each with 4 datetimes.
    EXPECT_EQ(runtime_->services->date_formats.size(), 120u);
    EXPECT_EQ(runtime_->services->datetime_formats.size(), 480u);
}

TEST_F(DateFormats, FullDatesLongerThanThirtyTwoUnitsFit) {
    set_locale("pt_BR");
    date_format_st f = runtime_->services->dateFormat(DateFormatLong, false, "/");
    // This date is 35 UTF-16 units long, so a 32-unit buffer anywhere on the way would cut it or
    // fail.
    EXPECT_EQ(date_text(f, day_of(2024, 11, 6)), "quarta-feira, 6 de novembro de 2024");
}
