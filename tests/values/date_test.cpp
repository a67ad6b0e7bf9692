// Calendar fields to Julian day numbers and back.
#include <gtest/gtest.h>

#include "values/date.h"

using namespace tarvokit;

// Day numbers run straight through year 0 even though no date may lie in it: -1-12-31 is 1721059
// and 1-01-01 is 1721426, which leaves 366 numbers between them. The lowest date accepted is
// -4713-11-25, with number 1.
TEST(SerialJulianDate, KnownDays) {
    struct Case {
        int year;
        unsigned month, day;
        int32_t number;
    } const cases[] = {
        {2000, 1, 1, 2451545},  {1970, 1, 1, 2440588}, {1800, 1, 1, 2378497},
        {1, 1, 1, 1721426},     {9999, 12, 31, 5373484}, {-4713, 11, 25, 1},
        {2000, 13, 1, 2451911}, {2001, 1, 1, 2451911},  // month 13 is January of the next year
        {2000, 14, 1, 2451942},                          // ... and 14 February
        {2000, 2, 30, 2451605}, {2000, 3, 1, 2451605},   // day 30 runs on into March
        {2024, 2, 29, 2460370}, {1900, 3, 1, 2415080},   {-1, 12, 31, 1721059},
    };
    for (auto const& c : cases) {
        // Starts at -1, which no case expects, so a call that reports success without writing the
        // number fails.
        date_st d{-1};
        ASSERT_EQ(serial_julian_date(c.year, c.month, c.day, &d), 0) << c.year << "-" << c.month;
        EXPECT_EQ(d.day, c.number) << c.year << "-" << c.month << "-" << c.day;
    }
}

// Three zero fields together are the empty date and give number 0. A zero in only some of the
// fields is an error. The day before -4713-11-25 would also come out as 0, so it is refused and 0
// stays reserved for the empty date.
TEST(SerialJulianDate, EmptyAndInvalidFields) {
    date_st d{-1};
    EXPECT_EQ(serial_julian_date(0, 0, 0, &d), 0);
    EXPECT_EQ(d.day, 0);
    struct Case {
        int year;
        unsigned month, day;
    } const invalid[] = {
        {0, 1, 1}, {0, 0, 1}, {2000, 0, 5}, {2000, 5, 0}, {-4713, 11, 24}, {-4713, 10, 30},
        {-5000, 12, 1}, {2147483647, 1, 1},  // beyond the 32-bit day number
    };
    for (auto const& c : invalid) {
        // A refused date must leave the caller's value alone; 77 is there to show any write.
        date_st unchanged{77};
        EXPECT_EQ(serial_julian_date(c.year, c.month, c.day, &unchanged), error_invalid_date)
            << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(unchanged.day, 77);
    }
}

TEST(SerialJulianDate, DatetimeTimeOfDay) {
    datetime_st t{-1, -1};
    ASSERT_EQ(serial_julian_date(2000, 1, 1, 23, 59, 59, &t), 0);
    EXPECT_EQ(t.day, 2451545);
    // 23:59:59 is 86399 seconds, stored as milliseconds. The fields have no millisecond part, so
    // this is the highest time this call can produce.
    EXPECT_EQ(t.milliseconds, 86'399'000);

    struct Case {
        unsigned hour, minute, second;
    } const refused[] = {{24, 0, 0}, {0, 60, 0}, {0, 0, 60}};
    for (auto const& c : refused) {
        datetime_st r{-1, -7};
        EXPECT_EQ(serial_julian_date(2000, 1, 1, c.hour, c.minute, c.second, &r), error_invalid_date);
        EXPECT_EQ(r.day, 2451545);  // the date part is written before the time is checked
        EXPECT_EQ(r.milliseconds, -7);
    }
    // Here the date itself is invalid, so the call fails earlier than in the loop above and the
    // day keeps its -1.
    datetime_st bad{-1, -7};
    EXPECT_EQ(serial_julian_date(2000, 0, 1, 1, 1, 1, &bad), error_invalid_date);
    EXPECT_EQ(bad.day, -1);
}

// This direction checks less than the other: 1721425 converts to 0-12-31, a date
// serial_julian_date refuses. Number 0 gives three zero fields, the empty date again.
TEST(UnserialJulianDate, Fields) {
    struct Case {
        int32_t number;
        int year, month, day;
    } const cases[] = {
        {2451545, 2000, 1, 1}, {0, 0, 0, 0},         {1, -4713, 11, 25}, {1721426, 1, 1, 1},
        {1721425, 0, 12, 31},  {5373484, 9999, 12, 31}, {2460370, 2024, 2, 29},
        {5373485, 10000, 1, 1},  // beyond the valid dates, still converted
    };
    for (auto const& c : cases) {
        int y = -1, m = -1, d = -1;
        EXPECT_EQ(unserial_julian_date(date_st{c.number}, &y, &m, &d), 0);
        EXPECT_EQ(y, c.year) << c.number;
        EXPECT_EQ(m, c.month) << c.number;
        EXPECT_EQ(d, c.day) << c.number;
    }
    int y, mo, d, h, mi, s, ms;
    // 45296789 ms is 12 hours (43200000), 34 minutes (2040000), 56 seconds (56000) and 789 ms.
    unserial_julian_date(datetime_st{2451545, 45'296'789}, &y, &mo, &d, &h, &mi, &s, &ms);
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20000101);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(mi, 34);
    EXPECT_EQ(s, 56);
    EXPECT_EQ(ms, 789);
}

TEST(UnserialJulianDate, RoundTripsEveryDayOfFourCenturies) {
    // 1600-01-01 .. 2000-12-31 covers every leap-year rule.
    date_st first{}, last{};
    ASSERT_EQ(serial_julian_date(1600, 1, 1, &first), 0);
    ASSERT_EQ(serial_julian_date(2000, 12, 31, &last), 0);
    // The expected date is counted forward independently of the conversion, one day per iteration,
    // so an error shared by both conversion directions cannot hide itself.
    int expected_day = 1, expected_month = 1, expected_year = 1600;
    auto days_in = [](int y, int m) {
        static int const len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // 1600 and 2000 are leap years by the 400 rule, while 1700, 1800 and 1900 are not by the
        // 100 rule.
        bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return len[m - 1] + (m == 2 && leap);
    };
    for (int32_t n = first.day; n <= last.day; ++n) {
        int y, m, d;
        unserial_julian_date(date_st{n}, &y, &m, &d);
        // ASSERT stops at the first wrong day; the loop covers 146463 days and would otherwise
        // repeat the failure for the rest of them.
        ASSERT_EQ(y * 10000 + m * 100 + d, expected_year * 10000 + expected_month * 100 + expected_day)
            << n;
        date_st back{};
        ASSERT_EQ(serial_julian_date(y, static_cast<unsigned>(m), static_cast<unsigned>(d), &back), 0);
        ASSERT_EQ(back.day, n);
        // Advances only after the checks. The month wraps to 1 at once, which keeps it a valid
        // index into the table of lengths.
        if (++expected_day > days_in(expected_year, expected_month)) {
            expected_day = 1;
            if (++expected_month > 12) {
                expected_month = 1;
                ++expected_year;
            }
        }
    }
}

// Year 0 is the empty date's year: fields that run on into it are refused,
// so that every day number made converts back to itself.
TEST(Date, EveryDayNumberMadeRoundTrips) {
    date_st d{0};
    // Day 32 of December and month 13 both run on to 0-01-01, number 1721060, so the result has to
    // be checked for year 0 as well as the input.
    EXPECT_EQ(serial_julian_date(-1, 12, 32, &d), error_invalid_date);
    EXPECT_EQ(serial_julian_date(-1, 13, 1, &d), error_invalid_date);
    EXPECT_EQ(serial_julian_date(1, 1, 0 + 1, &d), 0);
    EXPECT_EQ(d.day, 1721426);
    // Every day of the first years either side of year 0, and of the
    // calendar's first years.
    for (int32_t n : {1, 1721000, 1725000}) {
        // The range from 1721000 contains all of year 0, numbers 1721060 to 1721425. The first
        // range starts at 1 because number 0 also has year 0 but converts back without an error,
        // which would fail the check below.
        for (int32_t day = n; day < n + 1500; ++day) {
            int y, m, dd;
            unserial_julian_date(date_st{day}, &y, &m, &dd);
            date_st back{0};
            int rc = serial_julian_date(y, static_cast<unsigned>(m), static_cast<unsigned>(dd), &back);
            if (y == 0) {
                EXPECT_EQ(rc, error_invalid_date) << day;
                continue;
            }
            ASSERT_EQ(rc, 0) << day;
            EXPECT_EQ(back.day, day);
        }
    }
}
