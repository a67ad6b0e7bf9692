// Fuzzing entry of value text: the first byte picks what the rest is read
// as (integer, numeric, currency, date fields or datetime fields); the value
// read is written back as text, and day numbers must convert back to the
// fields that made them.
#include <cstring>
#include <string>

#include "entries.h"
#include "frontend/scanner.h"
#include "tarvokit/charset.h"
#include "tarvokit/variant.h"
#include "values/date.h"
#include "values/numeric.h"
#include "values/value_text.h"

namespace tarvokit::fuzz {
namespace {

// Reads up to `count` signed numbers separated by any non-digits.
size_t read_fields(std::string const& text, long long* fields, size_t count) {
    size_t n = 0;
    size_t i = 0;
    while (n < count && i < text.size()) {
        // Only the character directly before the first digit decides the sign, as each skipped one
        // overwrites the flag: "7 -3" gives 7 and -3, but "- 3" gives 3.
        bool negative = false;
        while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) negative = text[i++] == '-';
        if (i == text.size()) break;
        long long v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Once the value reaches 10^12 further digits are consumed but dropped, so it stays
            // below 10^13 and cannot overflow.
            if (v < 1'000'000'000'000LL) v = v * 10 + (text[i] - '0');
            ++i;
        }
        fields[n++] = negative ? -v : v;
    }
    return n;
}

// Runs both forms of to_string and checks only their sizes; the trimmed form may be up to 64 bytes
// longer than the plain one.
void write_back(Variant const& v) {
    String text = v.to_string();
    String trimmed = v.to_string(true);
    fuzz_check(text.size() < 4096 && trimmed.size() <= text.size() + 64, "value text has a sane size");
}

void date_fields(std::string const& text, bool with_time) {
    // Fields the text does not supply stay 0.
    long long f[6] = {0, 0, 0, 0, 0, 0};
    read_fields(text, f, 6);
    // Clamping to 0 through 4,000,000,000 comes before the cast, so that -2 becomes 0 instead of
    // wrapping to a huge number.
    auto as_unsigned = [](long long x) { return static_cast<unsigned>(x < 0 ? 0 : x > 4'000'000'000LL ? 4'000'000'000LL : x); };
    int year = static_cast<int>(f[0] < -100'000'000 ? -100'000'000 : f[0] > 100'000'000 ? 100'000'000 : f[0]);
    Variant v;
    if (with_time) {
        datetime_st t{0, 0};
        if (serial_julian_date(year, as_unsigned(f[1]), as_unsigned(f[2]), as_unsigned(f[3]),
                               as_unsigned(f[4]), as_unsigned(f[5]), &t) != 0)
            return;
        v.set(t);
    } else {
        date_st d{0};
        if (serial_julian_date(year, as_unsigned(f[1]), as_unsigned(f[2]), &d) != 0) return;
        int y, m, dd;
        unserial_julian_date(d, &y, &m, &dd);
        date_st back{0};
        // The check goes from day number to fields and back, comparing day numbers; the input's
        // own fields are not compared with y, m and dd.
        fuzz_check(serial_julian_date(y, static_cast<unsigned>(m), static_cast<unsigned>(dd), &back) == 0 &&
                       back.day == d.day,
                   "a day number made converts back to itself");
        v.set(d);
    }
    write_back(v);
}

}  // namespace

// The first byte does double duty: its remainder by 5 picks the kind of value, and bit 8 sets a
// formatting option for numeric and currency text. Thus 12 reads currency with a comma passed to
// money_to_text, while 2 reads currency with 0 in its place.
void value_text(uint8_t const* data, size_t size) {
    if (size == 0) return;
    std::string text(reinterpret_cast<char const*>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0: {
        int64_t value = 0;
        // Text that is refused ends the run normally, with nothing to write back.
        if (!Scanner::atoi(text, value)) return;
        Variant v;
        v.set_integer(value);
        write_back(v);
        break;
    }
    case 1: {
        numeric_type_st n = Scanner::aton(text);
        char out[64];
        numeric_to_text(n, out, sizeof out, U'.', 0, 2, data[0] & 8);
        Variant v;
        v.set_float(n.value, n.decimals);
        write_back(v);
        break;
    }
    case 2: {
        money_type_st m{};
        if (string_to_money(text.data(), text.size(), Charset::utf8, &m, U'.') != 0) return;
        char out[64];
        money_to_text(m, out, sizeof out, U'.', data[0] & 8 ? ',' : 0);
        Variant v;
        v.set(m);
        write_back(v);
        break;
    }
    case 3: date_fields(text, false); break;
    // Only remainder 4 gets here.
    default: date_fields(text, true); break;
    }
}

}  // namespace tarvokit::fuzz
