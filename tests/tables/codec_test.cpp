// Field values through a table's current image: every type letter's
// getters and setters, null and varlen bits, read-only fields, set_variant.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <unistd.h>

#include "../values/value_builders.h"
#include "table_harness.h"
#include "tables/fields/fpt_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/wide_integer.h"
#include "values/date.h"

namespace tarvokit::test {
namespace {

// Type codes (the value builders own the one-letter names here).
namespace tc {
// Only W is given a number and the rest count up from it, so C is 2, N is 11 and V is 14. The
// order matters: moving or inserting a letter renumbers the ones after it.
enum { W = 1, C, I, Y, D, T, B, G, L, M, N, F, Q, V };
}

// Copies the stored bytes straight from the image, past the getters, so padding, length bytes and
// stale content show up exactly as they lie in the record.
std::string field_bytes(DbfFile const& t, size_t n) {
    DbfField const* f = t.get_field(n);
    return std::string(reinterpret_cast<char const*>(t.current_image() + f->offset), f->width);
}

// Errors of get_variant pass through to the caller, which lets a test wrap this call in throws or
// error_number.
Variant value_of(DbfFile& t, size_t n) {
    Variant v;
    t.get_variant(n, &v);
    return v;
}

// A refused date marks the test as failed but does not stop it; the caller still gets whatever day
// is in `out`.
int32_t day_of(int y, int m, int d) {
    date_st out{};
    EXPECT_EQ(serial_julian_date(y, static_cast<unsigned>(m), static_cast<unsigned>(d), &out), 0);
    return out.day;
}

// Writes raw bytes into field n of the current image.
void poke(DbfFile& t, size_t n, std::string const& bytes) {
    // The length comes from `bytes`, not from the field: a shorter string leaves the tail of the
    // field as it was, and a longer one would run into the bytes after it. Callers pass exactly
    // the field's width.
    DbfField const* f = t.get_field(n);
    std::memcpy(const_cast<uint8_t*>(t.current_image()) + f->offset, bytes.data(), bytes.size());
}

// Gives the number of the RuntimeError raised by `fn`, or 0 when nothing is raised. Exceptions of
// other types are not caught here and fail the test.
int error_number(std::function<void()> fn) {
    try {
        fn();
    } catch (RuntimeError const& e) {
        return e.number;
    }
    return 0;
}

// The counterpart of error_number for integer and currency stores out of range, which throw
// std::overflow_error. No overflow gives an empty string, so comparing with the expected text also
// fails when the store went through.
std::string overflow_text(std::function<void()> fn) {
    try {
        fn();
    } catch (std::overflow_error const& e) {
        return e.what();
    }
    return {};
}

TEST(FieldCodecs, NumericText) {
    struct row { uint64_t width; int64_t decimals; double value; char const* stored; int error; };
    // When the decimals do not fit, they give way before the whole digits do: 1234.56 in five
    // columns keeps its point as "1234.", 12345.6 needs all five for digits and rounds to "12346",
    // and 123456 has six digits, so it raises 39. Halves round away from zero, 2.5 to 3 and -2.5
    // to -3. A null `stored` means the field must keep its bytes.
    row const rows[] = {
        {3, 2, 0.5, ".50", 0},       {4, 2, 0.5, "0.50", 0},     {5, 2, 0.5, " 0.50", 0},
        {5, 2, 1234.56, "1234.", 0}, {5, 2, 12345.6, "12346", 0}, {5, 2, 123456, nullptr, 39},
        {3, 0, 2.5, "  3", 0},       {3, 0, -2.5, " -3", 0},     {8, 3, -12.3456, " -12.346", 0},
    };
    for (row const& r : rows) {
        SCOPED_TRACE(testing::Message() << r.value << " into N(" << r.width << "," << r.decimals << ")");
        auto t = create_memory({def(tc::N, "A", r.width, r.decimals), def(tc::F, "B", r.width, r.decimals)});
        t->go_top();
        // N and F share one text form, so both fields are held to the same row.
        for (size_t n : {0u, 1u}) {
            std::string before = field_bytes(*t, n);
            int e = error_number([&] { t->set_numeric(n, numeric_type_st{r.value, 2}); });
            EXPECT_EQ(e, r.error);
            EXPECT_EQ(field_bytes(*t, n), r.stored ? std::string(r.stored) : before);
        }
    }
    // Integers are not rounded to whole numbers; money is.
    auto t = create_memory({def(tc::N, "A", 5, 2)});
    t->go_top();
    // With its two decimals 42 fills the five columns exactly.
    t->set_integer(0, integer_type_st{42});
    EXPECT_EQ(field_bytes(*t, 0), "42.00");
    // Money is a count of ten-thousandths. 12345.6789 with two decimals would need eight columns,
    // so only the rounded whole number is left.
    t->set_money(0, wide96_from_int64(123456789));  // 12345.6789
    EXPECT_EQ(field_bytes(*t, 0), "12346");
}

TEST(FieldCodecs, NumericReading) {
    struct row { char const* bytes; double value; int error; };
    // Each text is six bytes, the full width of the field, so no byte of the row before survives.
    // Asterisks and blanks read as 0 without an error, an exponent is honoured, and reading stops
    // at the first character that cannot belong to the number, so " 12abc" is 12.
    row const rows[] = {{"  3.25", 3.25, 0}, {"******", 0, 0}, {"      ", 0, 0}, {"-1.5e2", -150, 0},
                        {" 12abc", 12, 0}, {"  .500", 0.5, 0}};
    auto t = create_memory({def(tc::N, "A", 6, 2)});
    t->go_top();
    for (row const& r : rows) {
        poke(*t, 0, r.bytes);
        Variant v;
        EXPECT_EQ(error_number([&] { t->get_variant(0, &v); }), r.error) << r.bytes;
        if (r.error != 0) continue;
        ASSERT_EQ(v.type, type_numeric);
        EXPECT_DOUBLE_EQ(v.n.value, r.value) << r.bytes;
        // The decimals come from the field's definition, not from the text: "  .500" shows three
        // and still reads with 2.
        EXPECT_EQ(v.n.decimals, 2u);
    }
}

// Whatever the text, it reads as the value the C library's atof reads from
// it in the "C" locale (the fast path for plain decimals included), and
// never raises an error.
TEST(FieldCodecs, NumericReadingMatchesAtof) {
    auto t = create_memory({def(tc::N, "A", 18, 3)});
    t->go_top();
    // An explicit "C" locale keeps the point as the decimal sign in the expected value, whatever
    // locale the process runs in.
    locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // The fixed seed makes each run try the same texts, so a failure can be repeated.
    std::mt19937 rng(1259);
    char const alphabet[] = "0123456789999.  -+eE*x,";
    for (int round = 0; round < 20000; ++round) {
        std::string text(18, ' ');
        size_t start = rng() % 18;
        // The `- 1` leaves out the literal's terminating zero. The extra nines and blanks in the
        // alphabet make digits and gaps more frequent than signs and letters.
        for (size_t i = start; i < 18; ++i) text[i] = alphabet[rng() % (sizeof alphabet - 1)];
        if (rng() % 2) {  // mostly well-formed numbers
            char buf[40];
            // The longest result, -2000000000 with five decimals, takes 17 characters, so the
            // padded text is 18 long in each case and fills the field.
            std::snprintf(buf, sizeof buf, "%18.*f", static_cast<int>(rng() % 6),
                          (static_cast<double>(rng()) - 2e9) / std::pow(10.0, rng() % 12));
            text.assign(buf, 18);
        }
        poke(*t, 0, text);
        double expected = strtod_l(text.c_str(), nullptr, c_locale);
        Variant v;
        ASSERT_EQ(error_number([&] { t->get_variant(0, &v); }), 0) << "'" << text << "'";
        // Compares bit for bit, so a difference in the last binary digit or between 0 and -0
        // fails, which EXPECT_DOUBLE_EQ would let pass.
        ASSERT_EQ(std::memcmp(&v.n.value, &expected, sizeof expected), 0) << "'" << text << "'";
    }
    freelocale(c_locale);
}

TEST(FieldCodecs, IntegerRangesAndRounding) {
    auto t = create_memory({def(tc::I, "A")});
    t->go_top();
    // The range applies to the rounded value: 2147483647.4 lies above the largest 32-bit integer
    // but rounds down to it, so it is stored.
    t->set_numeric(0, numeric_type_st{2147483647.4, 1});
    EXPECT_EQ(value_of(*t, 0).i.value, 2147483647);
    t->set_numeric(0, numeric_type_st{-2.5, 1});
    EXPECT_EQ(value_of(*t, 0).i.value, -3);
    t->set_money(0, wide96_from_int64(55000));  // 5.5
    EXPECT_EQ(value_of(*t, 0).i.value, 6);
    t->set_integer(0, integer_type_st{-7});
    // -7 in two's complement, lowest byte first.
    EXPECT_EQ(field_bytes(*t, 0), std::string("\xF9\xFF\xFF\xFF", 4));
    EXPECT_EQ(overflow_text([&] { t->set_integer(0, integer_type_st{3000000000}); }),
              "positive overflow");
    EXPECT_EQ(overflow_text([&] { t->set_numeric(0, numeric_type_st{3e9, 0}); }),
              "positive overflow");
    EXPECT_EQ(overflow_text([&] { t->set_integer(0, integer_type_st{-3000000000}); }),
              "negative overflow");
    // The three refused stores before this must leave the last good value in place.
    EXPECT_EQ(value_of(*t, 0).i.value, -7);
}

TEST(FieldCodecs, CurrencyRangesAndText) {
    auto t = create_memory({def(tc::Y, "A")});
    t->go_top();
    // The largest whole amount that fits: times 10,000 it is 9223372036854770000, just below the
    // 64-bit limit of 9223372036854775807. The 10^15 tried next would need 10^19.
    t->set_integer(0, integer_type_st{922337203685477});
    Variant v = value_of(*t, 0);
    ASSERT_EQ(v.type, type_money);
    EXPECT_EQ(wide96_to_int64(v.y), 9223372036854770000);
    EXPECT_EQ(overflow_text([&] { t->set_integer(0, integer_type_st{1000000000000000}); }),
              "positive overflow");
    // Rounded to four decimals, 1.23456 becomes 1.2346, a count of 12346.
    t->set_numeric(0, numeric_type_st{1.23456, 5});
    EXPECT_EQ(wide96_to_int64(value_of(*t, 0).y), 12346);

    struct row { int64_t count; char const* text; };
    // An amount below one is written without a zero before the point, as "-.5000". The last row is
    // the lowest count a 64-bit integer holds, which has no positive counterpart and so cannot
    // simply be negated for printing.
    row const rows[] = {{123400, "12.3400"}, {-5000, "-.5000"}, {0, ".0000"},
                        {INT64_MIN, "-922337203685477.5808"}};
    for (row const& r : rows) {
        t->set_money(0, wide96_from_int64(r.count));
        char buf[40];
        // The length goes in as the buffer's capacity and comes out as the length of the text, so
        // it must be set afresh before each call.
        uint64_t len = sizeof buf;
        Charset const* cs = nullptr;
        t->get_char(0, buf, &len, &cs);
        EXPECT_EQ(std::string(buf, len), r.text);
        // The shortest text here, ".0000", takes five bytes, so three are too few for each row.
        uint64_t small = 3;
        EXPECT_TRUE(throws<dbf_error_buffer_overflow>([&] { t->get_char(0, buf, &small, &cs); }));
    }
}

TEST(FieldCodecs, DoubleKeepsItsDecimals) {
    auto t = create_memory({def(tc::B, "A", 0, 3)});
    t->go_top();
    // 25000 ten-thousandths are 2.5. The value reads back with the three decimals of the field,
    // not the four of money.
    t->set_money(0, wide96_from_int64(25000));
    Variant v = value_of(*t, 0);
    EXPECT_DOUBLE_EQ(v.n.value, 2.5);
    EXPECT_EQ(v.n.decimals, 3u);
    t->set_integer(0, integer_type_st{-4});
    EXPECT_DOUBLE_EQ(value_of(*t, 0).n.value, -4.0);
}

TEST(FieldCodecs, Dates) {
    auto t = create_memory({def(tc::D, "A"), def(tc::T, "B")});
    t->go_top();
    int32_t leap = day_of(2024, 2, 29);
    t->set_date(0, date_st{leap});
    EXPECT_EQ(field_bytes(*t, 0), "20240229");
    EXPECT_EQ(value_of(*t, 0).d.day, leap);
    // Day 0 is the empty date and is stored as eight blanks, not as zeros.
    t->set_date(0, date_st{0});
    EXPECT_EQ(field_bytes(*t, 0), "        ");
    EXPECT_EQ(value_of(*t, 0).d.day, 0);
    // A date field keeps only the day of a datetime; the 13 hours are dropped.
    t->set_datetime(0, datetime_st{leap, 13 * 3600000});
    EXPECT_EQ(field_bytes(*t, 0), "20240229");
    // A zero month or day reads as the empty date. For month 13 only the type is checked, so the
    // test does not fix which day it gives.
    for (char const* empty : {"00000000", "20240200", "20241300"}) {
        poke(*t, 0, empty);
        Variant v = value_of(*t, 0);
        EXPECT_EQ(v.type, type_date);
        if (std::string(empty) != "20241300") {
            EXPECT_EQ(v.d.day, 0) << empty;
        }
    }
    // A year of five digits cannot be written.
    EXPECT_EQ(error_number([&] { t->set_date(0, date_st{day_of(9999, 12, 31) + 1}); }), 2034);
    // The refused store leaves the text poked in the last round of the loop.
    EXPECT_EQ(field_bytes(*t, 0), "20241300");

    // A date stored in a datetime field means midnight of that day.
    t->set_date(1, date_st{leap});
    Variant v = value_of(*t, 1);
    ASSERT_EQ(v.type, type_datetime);
    EXPECT_EQ(v.t.day, leap);
    EXPECT_EQ(v.t.milliseconds, 0);
}

TEST(FieldCodecs, DatetimeRoundsToSeconds) {
    struct row { int32_t stored; int32_t day_delta; int32_t ms; };
    // Times come back in whole seconds, and an exact half goes down: 43200500 gives 43200000,
    // while one millisecond more gives 43201000. 86399999 rounds up to a full day, so the day
    // moves on by one and the time becomes 0.
    row const rows[] = {{43200500, 0, 43200000}, {43200501, 0, 43201000},
                        {30599999, 0, 30600000}, {86399999, 1, 0},
                        {86399500, 0, 86399000}, {0, 0, 0}};
    auto t = create_memory({def(tc::T, "A")});
    t->go_top();
    int32_t day = day_of(2013, 12, 12);
    for (row const& r : rows) {
        t->set_datetime(0, datetime_st{day, r.stored});
        Variant v = value_of(*t, 0);
        EXPECT_EQ(v.t.day, day + r.day_delta) << r.stored;
        EXPECT_EQ(v.t.milliseconds, r.ms) << r.stored;
    }
}

TEST(FieldCodecs, LogicalBytes) {
    auto t = create_memory({def(tc::L, "A")});
    t->go_top();
    // The length is needed because the text begins with a zero byte, which would otherwise end it
    // at once. Only zero, blank and "F" read as false; the other 253 byte values, lower-case "f"
    // among them, read as true.
    std::string const falses("\0 F", 3);
    for (int b = 0; b < 256; ++b) {
        poke(*t, 0, std::string(1, static_cast<char>(b)));
        bool expected_false = falses.find(static_cast<char>(b)) != std::string::npos;
        Variant v;
        EXPECT_EQ(error_number([&] { t->get_variant(0, &v); }), 0) << b;
        EXPECT_EQ(v.type, expected_false ? type_false : type_true) << b;
    }
    // False is stored as "F", also over a true; the blank record keeps its space.
    t->set_logical(0, true);
    EXPECT_EQ(field_bytes(*t, 0), "T");
    t->set_logical(0, false);
    EXPECT_EQ(field_bytes(*t, 0), "F");
    // A new table is needed here, since the field of the first one has been written.
    auto blank = create_memory({def(tc::L, "A")});
    blank->go_top();
    EXPECT_EQ(field_bytes(*blank, 0), " ");
}

TEST(FieldCodecs, CharFields) {
    auto t = create_memory({def(tc::C, "A", 10), def(tc::C, "B", 5)});
    t->go_top();
    t->set_string(0, String("abc"));
    EXPECT_EQ(text_of(value_of(*t, 0)), "abc       ");
    EXPECT_EQ(value_of(*t, 0).string().get_charset(), t->get_charset());
    char buf[16];
    // The field counts with its padding: three letters in a C(10) still need room for ten bytes.
    uint64_t len = 9;
    // A null charset asks for the text as stored, and the call sets the pointer to the table's own
    // charset. Passing one in, as with utf8 below, asks for a conversion.
    Charset const* cs = nullptr;
    EXPECT_TRUE(throws<dbf_error_buffer_overflow>([&] { t->get_char(0, buf, &len, &cs); }));
    len = 10;
    t->get_char(0, buf, &len, &cs);
    EXPECT_EQ(std::string(buf, len), "abc       ");
    EXPECT_EQ(cs, t->get_charset());
    // Into UTF-8: é is two bytes there.
    t->set_string(0, String("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(field_bytes(*t, 0), "\xE9t\xE9       ");
    Charset const* utf8 = Charset::utf8;
    len = sizeof buf;
    t->get_char(0, buf, &len, &utf8);
    // Ten stored bytes become twelve, as each of the two accented letters grows by one.
    EXPECT_EQ(std::string(buf, len), "\xC3\xA9t\xC3\xA9       ");
    // Binary strings are copied as they are, cut at the width.
    t->set_string(1, String::fromBytes("1234567", 7, Charset::binary));
    EXPECT_EQ(field_bytes(*t, 1), "12345");
    // A character 1252 cannot hold.
    EXPECT_TRUE(throws<dbf_error_cptrans_char_lost>([&] { t->set_string(1, String("\xD0\x96")); }));
}

TEST(FieldCodecs, MultibyteCharFields) {
    auto t = create_memory({def(tc::C, "A", 3)}, options(65001));
    // Four bytes are set aside for each of the three characters.
    ASSERT_EQ(t->get_field(0)->width, 12u);
    t->go_top();
    // The literal is split because the "a" of "and" would otherwise be read as another hex digit
    // of the escape. Five characters are cut to three, which take four bytes, and eight blanks
    // fill the twelve.
    t->set_string(0, String("\xC3\xB1" "and\xC3\xBA"));
    EXPECT_EQ(field_bytes(*t, 0), std::string("\xC3\xB1" "an") + std::string(8, ' '));
    EXPECT_EQ(text_of(value_of(*t, 0)), "\xC3\xB1" "an");
    t->set_string(0, String("ab"));
    // Padding on reading goes up to three characters, not to twelve bytes.
    EXPECT_EQ(text_of(value_of(*t, 0)), "ab ");
}

// A V(n) field of a multibyte table keeps at most n characters, as a C(n)
// field does, whatever their bytes; a shorter value keeps its length.
TEST(FieldCodecs, MultibyteVarcharFieldsKeepTheirWidthInCharacters) {
    auto t = create_memory({def(tc::V, "A", 10)}, options(65001));
    ASSERT_EQ(t->get_field(0)->width, 40u);
    t->go_top();
    std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    auto times = [](std::string const& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        std::string given, kept;
    } const cases[] = {
        {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijkl", "abcdefghij"},
        {times(e_acute, 16), times(e_acute, 10)},
        {times(clef, 12), times(clef, 10)},
        {"ab" + times(euro, 20), "ab" + times(euro, 8)},
        {"short" + e_acute, "short" + e_acute},
        {"", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.given);
        t->set_string(0, String(c.given.c_str()));
        EXPECT_EQ(text_of(value_of(*t, 0)), c.kept);
        std::string bytes = field_bytes(*t, 0);
        // A value short of 40 bytes keeps its length in the last byte with blanks between: "ab"
        // and eight euro signs are 26 bytes, so byte 39 holds 26 after 13 blanks. Ten clefs take
        // all 40 bytes and leave no room for a length.
        if (c.kept.size() < 40) {
            EXPECT_EQ(static_cast<uint8_t>(bytes[39]), c.kept.size());
            EXPECT_EQ(bytes.substr(c.kept.size(), 39 - c.kept.size()), std::string(39 - c.kept.size(), ' '));
        }
    }
}

TEST(FieldCodecs, VarcharVarbinaryAndTheirBits) {
    auto t = create_memory({nullable(def(tc::V, "A", 10)), nullable(def(tc::N, "B", 4)), def(tc::Q, "C", 5)});
    t->go_top();
    // Bits are handed out in field order: A takes 0x01 for varlen and 0x02 for null, B only 0x04
    // for null, and C only 0x08 for varlen. All four lie in the first byte, read anew on each
    // call.
    auto flags = [&] { return t->current_image()[t->nullflags_field()->offset]; };
    EXPECT_EQ(flags(), 0x01 | 0x08);  // blank: varlen bits set, null bits clear
    EXPECT_EQ(text_of(value_of(*t, 0)), "");
    EXPECT_EQ(value_of(*t, 2).string().size(), 0u);

    t->set_string(0, String("abcd"));
    // The set varlen bit says that the last byte is a length, here 4. A value that fills all ten
    // bytes clears the bit, and the last byte is data again.
    EXPECT_EQ(field_bytes(*t, 0), std::string("abcd     \x04"));
    EXPECT_EQ(flags() & 0x01, 0x01);
    EXPECT_EQ(text_of(value_of(*t, 0)), "abcd");
    t->set_string(0, String("0123456789"));
    EXPECT_EQ(flags() & 0x01, 0);
    EXPECT_EQ(text_of(value_of(*t, 0)), "0123456789");
    t->set_string(0, String("0123456789AB"));
    EXPECT_EQ(text_of(value_of(*t, 0)), "0123456789");

    t->set_null(0);
    EXPECT_EQ(flags() & 0x02, 0x02);
    EXPECT_EQ(value_of(*t, 0).type, type_null);
    // Setting null changes only the bit; the old bytes stay in the field.
    EXPECT_EQ(field_bytes(*t, 0), "0123456789");
    t->set_null(1);
    EXPECT_EQ(flags() & 0x04, 0x04);
    // Storing a value clears the null bit by itself.
    t->set_integer(1, integer_type_st{7});
    EXPECT_EQ(flags() & 0x04, 0);
    EXPECT_DOUBLE_EQ(value_of(*t, 1).n.value, 7);

    t->set_string(2, String::fromBytes("\x01\x02", 2, Charset::binary));
    // A varbinary field is filled up with zeros where a varchar has blanks. The explicit length
    // keeps those zeros in the expected string.
    EXPECT_EQ(field_bytes(*t, 2), std::string("\x01\x02\x00\x00\x02", 5));
    Variant q = value_of(*t, 2);
    EXPECT_EQ(q.string().get_charset(), Charset::binary);
    EXPECT_EQ(q.string().size(), 2u);
    t->set_string(2, String::fromBytes("ABCDE", 5, Charset::binary));
    EXPECT_EQ(flags() & 0x08, 0);
    EXPECT_EQ(field_bytes(*t, 2), "ABCDE");

    // A length byte that does not fit before the last byte is damage.
    t->set_string(0, String("ab"));
    // Nine bytes precede the length byte, so 10 is one too many. The short store just before sets
    // the varlen bit; without it this byte would be read as data.
    poke(*t, 0, std::string(9, ' ') + "\x0A");
    EXPECT_TRUE(throws<dbf_error_file_corruption>([&] { value_of(*t, 0); }));
}

TEST(FieldCodecs, NullableBlankIsNeverNull) {
    auto t = create_memory({nullable(def(tc::C, "A", 3))});
    t->go_top();
    t->set_null(0);
    Variant v;
    t->get_blank_value(0, &v);
    EXPECT_EQ(text_of(v), "   ");
    Variant old;
    // The null just set belongs to the current image alone; the old value is still a string.
    t->get_old_value(0, &old);
    EXPECT_EQ(old.type, type_string);
    char buf[8];
    uint64_t len = sizeof buf;
    Charset const* cs = nullptr;
    t->get_char(0, buf, &len, &cs);  // C of a single-width set reads the bytes
    EXPECT_EQ(len, 3u);
}

TEST(FieldCodecs, TypeConflictsLeaveTheFieldUnchanged) {
    auto t = create_memory({def(tc::N, "A", 5), def(tc::C, "B", 3), def(tc::L, "C"), def(tc::D, "D")});
    t->go_top();
    t->set_integer(0, integer_type_st{5});
    // The whole record is kept, so the comparison after the refusals also catches a write into a
    // neighbouring field.
    std::string before(reinterpret_cast<char const*>(t->current_image()), t->record_length());
    EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->set_string(0, String("9")); }));
    EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->set_integer(1, integer_type_st{1}); }));
    EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->set_date(2, date_st{1}); }));
    EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->set_logical(3, true); }));
    EXPECT_TRUE(throws<dbf_error_field_no_null_support>([&] { t->set_null(0); }));
    // Fields count from 0, so 4 is the first number past the four fields.
    EXPECT_TRUE(throws<dbf_error_invalid_field_number>([&] { t->set_logical(4, true); }));
    EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->get_memo_size(0); }));
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(t->current_image()), t->record_length()), before);
    try {
        t->set_string(0, String("9"));
    } catch (dbf_error_field_type_conflict const& e) {
        // The exception carries the table's own field object, compared here by address.
        EXPECT_EQ(e.field, t->get_field(0));
    }
    char buf[8];
    uint64_t len = sizeof buf;
    Charset const* cs = nullptr;
    EXPECT_EQ(error_number([&] { t->get_char(0, buf, &len, &cs); }), 107);
}

TEST(FieldCodecs, ReadOnlyAndAutoincrementSetters) {
    fielddef_st id = def(tc::I, "ID");
    id.autoincrement = 1;
    auto t = create_memory({id, nullable(def(tc::N, "B", 4))});
    t->go_top();
    // An autoincrement field is read-only from the start, without a call to set_field_readonly.
    EXPECT_TRUE(throws<dbf_error_field_readonly>([&] { t->set_integer(0, integer_type_st{5}); }));
    EXPECT_TRUE(throws<dbf_error_field_readonly>([&] { t->set_numeric(0, numeric_type_st{5, 0}); }));
    EXPECT_TRUE(throws<dbf_error_field_readonly>([&] { t->set_money(0, wide96_from_int64(5)); }));
    // The type is checked before the read-only state: text for an integer field is a type conflict
    // both here and after the field is made writable.
    EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->set_string(0, String("5")); }));
    t->set_autoinc_fields_readwrite();
    t->set_integer(0, integer_type_st{5});
    EXPECT_EQ(value_of(*t, 0).i.value, 5);
    EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->set_string(0, String("5")); }));

    t->set_field_readonly(1);
    // Field 1 can hold null, yet while it is read-only set_null answers as for a field without
    // null support, not with the read-only error.
    EXPECT_TRUE(throws<dbf_error_field_no_null_support>([&] { t->set_null(1); }));
    EXPECT_TRUE(throws<dbf_error_field_readonly>([&] { t->set_integer(1, integer_type_st{1}); }));
    EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->set_logical(1, true); }));
    t->set_field_readwrite(1);
    t->set_null(1);
    EXPECT_EQ(value_of(*t, 1).type, type_null);
    t->set_integer(1, integer_type_st{3});
    EXPECT_EQ(value_of(*t, 1).type, type_numeric);
}

TEST(FieldCodecs, SetVariantDispatchesOnTheTag) {
    auto t = create_memory({nullable(def(tc::C, "C", 3)), def(tc::N, "N", 6, 2), def(tc::I, "I"), def(tc::Y, "Y"),
                            def(tc::D, "D"), def(tc::T, "T"), def(tc::L, "L")});
    t->go_top();
    Variant c = C("xy"), n = N(1.5, 2), i = I(42), y = Y(15000), d = D(2451545), tt = T(2451545, 1000),
            l = L(true), x = X();
    t->set_variant(0, &c);
    EXPECT_EQ(text_of(value_of(*t, 0)), "xy ");
    t->set_variant(0, &x);
    EXPECT_EQ(value_of(*t, 0).type, type_null);
    t->set_variant(1, &n);
    EXPECT_EQ(field_bytes(*t, 1), "  1.50");
    t->set_variant(2, &i);
    EXPECT_EQ(value_of(*t, 2).i.value, 42);
    t->set_variant(3, &y);
    EXPECT_EQ(wide96_to_int64(value_of(*t, 3).y), 15000);
    t->set_variant(4, &d);
    EXPECT_EQ(field_bytes(*t, 4), "20000101");
    t->set_variant(5, &tt);
    EXPECT_EQ(value_of(*t, 5).t.milliseconds, 1000);
    t->set_variant(6, &l);
    EXPECT_EQ(field_bytes(*t, 6), "T");
    Variant f = F();
    t->set_variant(6, &f);
    EXPECT_EQ(field_bytes(*t, 6), "F");

    Variant ref;
    ref.type = type_pointer;
    // ref2 points to ref and ref to i, so the store has to follow two steps. Changing i from 42 to
    // 7 after the links are made shows that the value is read at the time of the store.
    ref.p = pointer_type_st{&i, nullptr, nullptr};
    Variant ref2;
    ref2.type = type_pointer;
    ref2.p = pointer_type_st{&ref, nullptr, nullptr};
    i.i.value = 7;
    t->set_variant(2, &ref2);
    EXPECT_EQ(value_of(*t, 2).i.value, 7);
    ref.type = ref2.type = type_false;  // not owned: nothing to release

    Variant a;
    // An array has no single value to store and is refused, even for a field that accepts null and
    // text.
    a.dimension(nullptr, 2, 0);
    EXPECT_TRUE(throws<dbf_error_not_impl>([&] { t->set_variant(0, &a); }));
    a.release(nullptr);
}

TEST(FieldCodecs, MemoFields) {
    auto t = create_memory({def(tc::M, "M"), def(tc::W, "W"), def(tc::G, "G"), def(tc::N, "N", 3)});
    t->go_top();
    EXPECT_EQ(text_of(value_of(*t, 0)), "");
    EXPECT_EQ(t->get_memo_size(0), 0u);
    t->set_string(0, String("first"));
    t->set_string(0, String("second value"));
    EXPECT_EQ(text_of(value_of(*t, 0)), "second value");
    EXPECT_EQ(value_of(*t, 0).string().get_charset(), t->get_charset());
    EXPECT_EQ(t->get_memo_size(0), 12u);
    EXPECT_EQ(t->get_fpt()->next_free(), 10u);  // two blocks used: the first stays
    t->set_string(1, String::fromBytes("\x00\x01\x02", 3, Charset::binary));
    Variant w = value_of(*t, 1);
    EXPECT_EQ(w.string().get_charset(), Charset::binary);
    // The length is given because the first byte is zero and would end a plain C string.
    EXPECT_EQ(std::string(w.string().read(), 3), std::string("\x00\x01\x02", 3));
    t->set_string(2, String(""));
    EXPECT_EQ(text_of(value_of(*t, 2)), "");
    // An empty text still gets a memo block of its own, so the field's block number is no longer
    // 0.
    EXPECT_NE(t->get_field(2)->get_memo_block(field_context_st{}, *t->get_field(2), t->current_image()), 0u);
    EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->set_integer(0, integer_type_st{1}); }));
}

// A memo store into a table opened without write access is refused before
// the memo file is touched.
TEST(FieldCodecs, MemoStoreInReadOnlyTable) {
    // An array and not a pointer to the literal, since mkdtemp writes the made name over the X's.
    char dir[] = "/tmp/tarvokit-ro-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/ro.dbf";
    {
        createopts_st o = options();
        fielddef_st d = def(tc::M, "M");
        // The unique_ptr is a temporary, so the new table is closed at the end of this statement,
        // before the file is opened again for reading.
        std::unique_ptr<DbfFile>(DbfFile::create(create_file(String(path.c_str()), 0), &o, &d, 1));
    }
    auto t = std::unique_ptr<DbfFile>(DbfFile::open(open_file(String(path.c_str()), FileRead)));
    t->go_top();
    EXPECT_TRUE(throws<dbf_error_file_readonly>([&] { t->set_string(0, String("x")); }));
    // The memo file still has only its first 512 bytes, so no block was added for the refused
    // text.
    EXPECT_EQ(std::filesystem::file_size(std::string(dir) + "/ro.fpt"), 512u);
    // Closes the table before its folder is removed.
    t.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvokit::test
