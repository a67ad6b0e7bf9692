// Date and time built-ins through the built-in library's rows, and the
// DTOC/TTOC texts written from calendar fields checked against ICU's.
#include <gtest/gtest.h>
#include <time.h>
#include <unicode/uloc.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtin_tables.h"
#include "builtins/date_text.h"
#include "builtins/row_value.h"
#include "tarvokit/runtime.h"
#include "vm/vm_state.h"
#include "support/builtin_rows.h"
#include "tables/data_session.h"
#include "tarvokit/screen.h"
#include "values/date.h"
#include "values/date_format.h"
#include "vm/vm_stack.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// The runtime needs a screen, but these tests read returned values, so both outputs are dropped.
class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

// Expected values go through the same day numbering as the built-ins. A date that cannot be
// converted is recorded as a test failure and execution goes on.
int32_t day_number(int y, unsigned m, unsigned d) {
    date_st v{0};
    EXPECT_EQ(serial_julian_date(y, m, d, &v), 0);
    return v.day;
}

// Each test gets its own runtime, so session settings changed in one test do not reach the next.
// The last result is kept in value.
struct DateFunctions : ::testing::Test {
    DateFunctions() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {}
    ~DateFunctions() override {
        // The value is released while its stack still exists; after shutdown() there would be no
        // runtime left to release it against.
        value.release(stack);
        rt->shutdown();
        delete rt;
    }
    // Returns a tagged text such as "I:2024" or "C:20240305", "X" for .NULL. and "error N", so the
    // tables of cases can check type and value in one comparison.
    std::string call(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }
    // The text result as UTF-8, or "error N".
    std::string text(char const* name, std::vector<Arg> const& args) {
        // Releases the previous result first. The new one stays in value after the return, so a
        // test can look at more than its text, such as its character set.
        value.release(stack);
        int error = call_row_value(rt, stack, name, args, &value);
        if (error) return "error " + std::to_string(error);
        if (value.type == type_null) return "X";
        EXPECT_EQ(value.type, type_string) << name;
        return value.string().u8str();
    }
    // Returns a reference to the shared value, which the next call of result() or text()
    // overwrites; read it before then. An error N comes back as the integer -N.
    Variant& result(char const* name, std::vector<Arg> const& args) {
        value.release(stack);
        int error = call_row_value(rt, stack, name, args, &value);
        if (error) value.set_integer(-error);
        return value;
    }
    // Changes the date format, mark and hours of the current session and leaves century and
    // seconds alone, so tests set those themselves. The mark is copied with its terminator and
    // must fit the session's array.
    void set_date(DateTimeFormat kind, char const* mark, int hours) {
        SessionSettings& s = *current_session(stack);
        s.date_format = kind;
        std::strcpy(s.mark, mark);
        s.hours = hours;
    }

    QuietScreen screen;
    Runtime* rt;
    VmStack* stack;
    Variant value;
};

TEST_F(DateFunctions, BuildsDatesFromTheirParts) {
    EXPECT_EQ(result("date", {I(2024), I(12), I(31)}).d.day, day_number(2024, 12, 31));
    Variant& t = result("datetime", {I(2024), I(12), I(31), I(22), I(30), I(15)});
    EXPECT_EQ(t.type, type_datetime);
    EXPECT_EQ(t.t.day, day_number(2024, 12, 31));
    // 22:30:15 is 81,015 seconds after midnight, stored as 81,015,000 milliseconds.
    EXPECT_EQ(t.t.milliseconds, (22 * 3600 + 30 * 60 + 15) * 1000);
    // Hours, minutes and seconds that are left out count as zero, unlike the parts of date(),
    // which come from today.
    EXPECT_EQ(result("datetime", {I(2024), I(1), I(1)}).t.milliseconds, 0);

    time_t now = time(nullptr);
    tm today{};
    localtime_r(&now, &today);
    // Missing parts are taken from the current date. 2024 is a leap year, so even a run on 29
    // February gives a real date.
    Variant& d = result("date", {I(2024)});
    int y, m, dd;
    unserial_julian_date(d.d, &y, &m, &dd);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(m, today.tm_mon + 1);
    // A .NULL. argument counts as a missing one, so the year and month are today's and just the
    // day is given.
    EXPECT_EQ(result("date", {Null(), Null(), I(1)}).d.day,
              day_number(today.tm_year + 1900, static_cast<unsigned>(today.tm_mon + 1), 1));

    // Three kinds of refusal: 2034 for a part outside the calendar or clock, 39 for a number too
    // large such as 2 to the power of 40, and 1229 for a datetime with a year but no day.
    struct Bad {
        char const* name;
        std::vector<Arg> args;
        char const* shown;
    } const bad[] = {
        {"date", {I(2024), I(2), I(30)}, "error 2034"},
        {"date", {I(2024), I(13), I(1)}, "error 2034"},
        {"date", {I(2024), I(0), I(1)}, "error 2034"},
        {"date", {I(2024), I(-1), I(1)}, "error 2034"},
        {"date", {I(int64_t{1} << 40)}, "error 39"},
        {"datetime", {I(2024), I(1), I(1), I(24), I(0), I(0)}, "error 2034"},
        {"datetime", {I(2024), I(1), I(1), I(0), I(60), I(0)}, "error 2034"},
        {"datetime", {I(2024)}, "error 1229"},
        {"datetime", {I(2024), I(1)}, "error 1229"},
        {"datetime", {I(2024), I(1), I(1), I(int64_t{1} << 40)}, "error 39"},
    };
    for (Bad const& c : bad) EXPECT_EQ(call(c.name, c.args), c.shown) << c.name;
}

TEST_F(DateFunctions, TakesDatesApart) {
    // Empty and .NULL. dates differ: the year of an empty date is 0 and that of .NULL. is .NULL.,
    // shown as "X". julian() is the exception here and refuses .NULL. with error 11.
    struct Case {
        char const* name;
        std::vector<Arg> args;
        char const* shown;
    } const cases[] = {
        {"year", {Date(2024, 12, 31)}, "I:2024"},
        {"month", {Date(2024, 12, 31)}, "I:12"},
        {"day", {Date(2024, 12, 31)}, "I:31"},
        {"year", {EmptyDate()}, "I:0"},
        {"year", {DateTime(2024, 12, 31, 1, 2, 3)}, "I:2024"},
        {"year", {Null()}, "X"},
        {"year", {C("x")}, "error 11"},
        {"hour", {DateTime(2024, 12, 31, 22, 30, 15)}, "I:22"},
        {"minute", {DateTime(2024, 12, 31, 22, 30, 15)}, "I:30"},
        {"sec", {DateTime(2024, 12, 31, 22, 30, 15)}, "I:15"},
        {"sec", {Null()}, "X"},
        {"julian", {Date(2000, 1, 1)}, "I:2451545"},
        {"julian", {EmptyDate()}, "I:0"},
        {"julian", {Null()}, "error 11"},
        {"dtos", {Date(2024, 3, 5)}, "C:20240305"},
        {"dtos", {EmptyDate()}, "C:        "},
        {"dtos", {Null()}, "X"},
        {"dtot", {Null()}, "X"},
        {"ttod", {Null()}, "X"},
    };
    for (Case const& c : cases) EXPECT_EQ(call(c.name, c.args), c.shown) << c.name;
    Variant& t = result("dtot", {Date(2024, 12, 31)});
    EXPECT_EQ(t.type, type_datetime);
    EXPECT_EQ(t.t.day, day_number(2024, 12, 31));
    EXPECT_EQ(t.t.milliseconds, 0);
    // An empty date must stay empty as a datetime, with day number 0, and not become a real day at
    // midnight.
    EXPECT_EQ(result("dtot", {EmptyDate()}).t.day, 0);
    EXPECT_EQ(result("ttod", {DateTime(2024, 12, 31, 22, 30, 15)}).d.day, day_number(2024, 12, 31));
}

// The settings build on each other from step to step, so the order of the checks matters.
TEST_F(DateFunctions, DtocFollowsTheSessionSettings) {
    Arg const d = Date(2024, 12, 31);
    EXPECT_EQ(text("dtoc", {d}), "12/31/24");
    // Widens the year from two to four digits and stays in force for the German and ANSI checks
    // below.
    current_session(stack)->century = true;
    EXPECT_EQ(text("dtoc", {d}), "12/31/2024");
    set_date(DateFormatGerman, ".", 24);
    EXPECT_EQ(text("dtoc", {d}), "31.12.2024");
    set_date(DateFormatAnsi, ".", 24);
    EXPECT_EQ(text("dtoc", {d}), "2024.12.31");
    // With the argument 1 the text is the plain digits of the date, whatever format and mark are
    // set.
    EXPECT_EQ(text("dtoc", {d, I(1)}), "20241231");
    EXPECT_EQ(text("dtoc", {Null()}), "X");
    EXPECT_EQ(text("dtoc", {I(5)}), "error 11");
    current_session(stack)->century = false;
    set_date(DateFormatAmerican, "/", 12);
    // An empty date keeps the marks and shows a blank for each digit; with century off again the
    // year has two.
    EXPECT_EQ(text("dtoc", {EmptyDate()}), "__/__/__");
    // A year beyond the fields written here goes through ICU.
    EXPECT_EQ(text("dtoc", {Date(12345, 1, 2)}), "01/02/45");
}

TEST_F(DateFunctions, TtocFollowsTheSessionSettingsExceptInItsModes) {
    Arg const t = DateTime(2024, 12, 31, 22, 30, 15);
    EXPECT_EQ(text("ttoc", {t}), "12/31/24, 10:30:15 PM");
    EXPECT_EQ(text("ttoc", {t, I(3)}), "2024-12-31T22:30:15");
    EXPECT_EQ(text("ttoc", {t, I(1)}), "20241231223015");
    // An empty datetime still shows AM on the 12-hour clock, next to blanks for its digits.
    EXPECT_EQ(text("ttoc", {EmptyDateTime()}), "__/__/__, __:__:__ AM");
    // Mode 2 lies between the accepted modes 1 and 3 but is refused.
    EXPECT_EQ(text("ttoc", {t, I(2)}), "error 11");
    EXPECT_EQ(text("ttoc", {Null()}), "X");
    set_date(DateFormatGerman, ".", 24);
    // Together with the 24-hour clock this shortens "10:30:15 PM" to "22:30", while mode 3 below
    // still writes the seconds.
    current_session(stack)->seconds = false;
    EXPECT_EQ(text("ttoc", {t}), "31.12.24, 22:30");
    EXPECT_EQ(text("ttoc", {t, I(3)}), "2024-12-31T22:30:15");
    EXPECT_EQ(text("ttoc", {EmptyDateTime(), I(3)}), "____-__-__T__:__:__");
}

TEST_F(DateFunctions, DayOfWeekAndNames) {
    Arg const sunday = Date(2024, 12, 29);
    EXPECT_EQ(call("dow", {sunday}), "I:1");
    // The second argument names the first day of the week, with 1 for Sunday. Counting from
    // Monday, 2, makes Sunday the seventh day.
    EXPECT_EQ(call("dow", {sunday, I(2)}), "I:7");
    EXPECT_EQ(call("dow", {Date(2024, 12, 28)}), "I:7");
    EXPECT_EQ(call("dow", {Date(2000, 2, 29), I(1)}), "I:3");
    // An argument of 0 takes the first day from this runtime-wide setting. With 2 stored, the
    // Monday below becomes day 1.
    rt->services->fdow.store(2);
    EXPECT_EQ(call("dow", {Date(2024, 12, 30), I(0)}), "I:1");
    // 8 and -1 lie just outside the range from 0 to 7.
    EXPECT_EQ(call("dow", {sunday, I(8)}), "error 11");
    EXPECT_EQ(call("dow", {sunday, I(-1)}), "error 11");
    EXPECT_EQ(call("dow", {Null()}), "error 11");

    EXPECT_EQ(text("cmonth", {EmptyDate()}), "");
    // Looks at the value text() left behind: even the empty month name must be a UTF-16 string.
    EXPECT_EQ(value.string().get_charset(), Charset::utf16le);
    EXPECT_EQ(text("cdow", {Null()}), "X");
    EXPECT_EQ(text("cmonth", {Null()}), "X");
    // An empty date has no month name, yet cdow() still returns some text for it.
    EXPECT_FALSE(text("cdow", {EmptyDate()}).empty());
    // The names depend on ICU's default locale, so the English ones are checked just where that
    // locale is English.
    if (std::strncmp(uloc_getDefault(), "en", 2) == 0) {
        EXPECT_EQ(text("cdow", {sunday}), "Sunday");
        EXPECT_EQ(text("cdow", {Date(2024, 12, 30)}), "Monday");
        EXPECT_EQ(text("cmonth", {Date(2024, 12, 31)}), "December");
        EXPECT_EQ(text("cmonth", {Date(2024, 1, 1)}), "January");
    }
}

// Looks up a built-in by name in the library and in the table, and checks that both lead to the
// same handler. The table row must also carry the expected result signature.
TEST_F(DateFunctions, RowsFollowTheirHandlers) {
    struct Row {
        char const* name;
        char const* result;
    } const rows[] = {{"seconds", "N"}, {"sec", "I?"}, {"cdow", "C?"}};
    for (Row const& r : rows) {
        library_func_def_st const* f = rt->vm->builtin_library->find_function(String(r.name));
        ASSERT_NE(f, nullptr) << r.name;
        // Without this flag a name absent from the table would pass, since the loop would compare
        // nothing.
        bool found = false;
        for (size_t i = 0; i < builtin_function_count; ++i)
            if (std::strcmp(builtin_function_table[i].name, r.name) == 0) {
                EXPECT_STREQ(builtin_function_table[i].result_signature, r.result) << r.name;
                EXPECT_EQ(builtin_function_table[i].handler, f->handler) << r.name;
                found = true;
            }
        EXPECT_TRUE(found) << r.name;
    }
}

TEST_F(DateFunctions, ClockReadings) {
    EXPECT_EQ(text("time", {}).size(), 8u);
    std::string precise = text("time", {I(0)});
    // The 8 characters of the time, a point and two more digits.
    EXPECT_EQ(precise.size(), 11u);
    EXPECT_EQ(precise[8], '.');
    Variant& s = result("seconds", {});
    ASSERT_EQ(s.type, type_numeric);
    EXPECT_EQ(s.n.decimals, 3u);
    EXPECT_GE(s.n.value, 0.0);
    // The bound is 25 hours of 3,600 seconds rather than the 86,400 of a normal day.
    EXPECT_LT(s.n.value, 90000.0);
    Variant& now = result("datetime", {});
    // The current datetime is cut to whole seconds, although seconds() reports three decimals.
    EXPECT_EQ(now.t.milliseconds % 1000, 0);
    EXPECT_GT(now.t.day, day_number(2020, 1, 1));
}

// The texts written from the fields equal ICU's for every day 1600-2400
// with four-digit years, and for every kind written here, both centuries
// and a set of marks on a sample of days spread over the same years.
TEST_F(DateFunctions, FieldTextsEqualIcuTexts) {
    // Compares both writers from first to last in the given step. A failed ASSERT leaves just this
    // lambda, so the remaining combinations still run.
    auto expect_same = [&](DateTimeFormat kind, bool century, char const* mark, int32_t first,
                           int32_t last, int32_t step) {
        date_format_st format = rt->services->dateFormat(kind, century, mark);
        // Must describe the same kind, century and mark as the ICU format above. The remaining
        // values are the hours, seconds and separators that matter for datetimes.
        DateTextLayout layout{kind, century, mark, 12, true, ", ", ":"};
        char ours[128], icu[128];
        for (int32_t day = first; day <= last; day += step) {
            size_t n = 0;
            ASSERT_TRUE(write_date_text(date_st{day}, layout, ours, sizeof ours, &n));
            size_t m = format_date(day, icu, sizeof icu, &format);
            // Compares by the returned lengths, so a wrong length shows up even if the characters
            // agree.
            ASSERT_EQ(std::string(ours, n), std::string(icu, m))
                << "kind " << kind << " century " << century << " mark '" << mark << "'";
        }
    };
    int32_t const first = day_number(1600, 1, 1), last = day_number(2400, 12, 31);
    // Two 400-year cycles of 146,097 days plus the leap year 2400 make 292,560 days, which is why
    // a single combination is checked daily.
    expect_same(DateFormatAmerican, true, "/", first, last, 1);
    DateTimeFormat const kinds[] = {
        DateFormatAmerican, DateFormatAnsi,  DateFormatBritish, DateFormatDmy,
        DateFormatFrench,   DateFormatGerman, DateFormatItalian, DateFormatJapan,
        DateFormatMdy,      DateFormatUsa,   DateFormatYmd,
    };
    // 11 kinds, 2 centuries and 7 marks make 154 combinations, so each looks at one day in 499,
    // about 587 days. Adding the kind to the start shifts the sample between kinds.
    for (DateTimeFormat kind : kinds)
        for (bool century : {false, true})
            for (char const* mark : {"/", ".", "-", "", " ", "::", "\xC2\xB7"})
                expect_same(kind, century, mark, first + kind, last, 499);
    // Marks ICU reads as pattern syntax are not written here.
    char out[64];
    size_t n = 0;
    EXPECT_FALSE(write_date_text(date_st{first}, {DateFormatAmerican, false, "x", 12, true, "", ""},
                                 out, sizeof out, &n));
    // The short kind is refused even with a mark that is accepted elsewhere.
    EXPECT_FALSE(write_date_text(date_st{first}, {DateFormatShort, false, "/", 12, true, "", ""},
                                 out, sizeof out, &n));
}

TEST_F(DateFunctions, DatetimeFieldTextsEqualIcuTexts) {
    int32_t const first = day_number(1600, 1, 1), last = day_number(2400, 12, 31);
    for (DateTimeFormat kind : {DateFormatAmerican, DateFormatAnsi, DateFormatGerman})
        for (bool century : {false, true})
            for (int hours : {12, 24})
                for (bool seconds : {false, true}) {
                    datetime_format_st format =
                        rt->services->dateTimeFormat(kind, century, ".", hours, seconds, ", ", ":");
                    DateTextLayout layout{kind, century, ".", hours, seconds, ", ", ":"};
                    char ours[256], icu[256];
                    // k counts the samples and sets the time, so date and time change together.
                    // 101 days per step give 2,897 samples, enough to reach every hour, with
                    // midnight and noon among them.
                    for (int32_t day = first, k = 0; day <= last; day += 101, ++k) {
                        // For k = 25 the hour is 1, the minute 175 % 60 = 55 and the second 25, so
                        // 6,925,000 milliseconds. The largest possible value, 86,399,000, fits 32
                        // bits.
                        datetime_st t{day, ((k % 24) * 3600 + (k * 7 % 60) * 60 + k % 60) * 1000};
                        size_t n = 0;
                        ASSERT_TRUE(write_datetime_text(t, layout, ours, sizeof ours, &n));
                        size_t m = format_datetime(t, icu, sizeof icu, &format);
                        ASSERT_EQ(std::string(ours, n), std::string(icu, m))
                            << "kind " << kind << " hours " << hours;
                    }
                }
}

}  // namespace
