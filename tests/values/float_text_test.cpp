// The scientific form of doubles, the _ecvt/_fcvt digit generator and its
// self-test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "values/float_text.h"

using namespace tarvokit;

namespace {

// The buffer is sized by the function's own room calculation, so every case also checks that the
// estimate is large enough. The text is cut at the returned length and does not rely on a
// terminator.
std::string exponent_text(double x, unsigned precision) {
    std::string out(format_double_exponent_room(precision), '#');
    int n = format_double_exponent(x, precision, out.data());
    EXPECT_LE(static_cast<size_t>(n), out.size());
    return out.substr(0, static_cast<size_t>(n));
}

// Copies the bits unchanged, which allows an exact NaN pattern to be chosen, something a numeric
// literal cannot express.
double with_bits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The value reads as 0.text times ten to the power of point: "314" with point 1 is 3.14, and "5"
// with point -1 is 0.05. The sign is kept apart in negative and never appears in the text.
struct Cvt {
    std::string text;
    int point;
    int negative;
};

Cvt cvt(double x, int count, bool fixed) {
    char buffer[400];
    // The outputs start at values no case expects, so one that is left unwritten shows up. The
    // digits are copied into a string before the local buffer goes away.
    int point = -999, negative = -1;
    size_t length = 999;
    char const* text = cvt_digits(buffer, sizeof buffer, x, count, &point, &negative, fixed, &length);
    EXPECT_EQ(std::strlen(text), length);
    return {std::string(text, length), point, negative};
}

}  // namespace

// Precision counts the digits after the point, so precision + 1 digits are produced: 9.9996 at 2
// needs three, and 9.99|96 carries to 1.00E+01. Digits past the fifteenth are written as 0, which
// pads long precisions. The exponent has at least two digits and takes a third when needed.
TEST(FormatDoubleExponent, Cases) {
    struct Case {
        double x;
        unsigned precision;
        char const* text;
    } const cases[] = {
        {1.5, 3, "1.500E+00"},
        {-0.000125, 2, "-1.25E-04"},
        {1e100, 0, "1E+100"},
        {0.0, 2, "0.00E+00"},
        {-0.0, 1, "-0.0E+00"},
        {0.0, 0, "0E+00"},
        {9.9996, 2, "1.00E+01"},     // the carry raises the exponent
        {1.0 / 3, 17, "3.33333333333333000E-01"},  // 15 digits, next exact digit 8 ignored
        {2.0 / 3, 14, "6.66666666666667E-01"},     // 15 digits: rounded
        {2.0 / 3, 15, "6.666666666666660E-01"},    // 16 digits: the 15th is not rounded
        {0.125, 1, "1.2E-01"},       // exact tie rounds to even
        {0.375, 1, "3.8E-01"},       // exact tie rounds to even
        {1e-300, 3, "1.000E-300"},
        {5e-324, 2, "4.94E-324"},    // smallest subnormal
        {1.7976931348623157e308, 4, "1.7977E+308"},
        {123456789.0, 20, "1.23456789000000000000E+08"},
        {0.1, 19, "1.0000000000000000000E-01"},  // exact 0.1000000000000000055...: cut at 15
    };
    for (auto const& c : cases)
        EXPECT_EQ(exponent_text(c.x, c.precision), c.text) << c.x << " precision " << c.precision;
}

// The longest special text, "-nan(snan)", has 10 characters, more than a finite number needs at
// precision 0: -1E-300 has 7. The room calculation must therefore allow for these texts as well as
// for digits.
TEST(FormatDoubleExponent, SpecialValuesFitTheRoomOfPrecisionZero) {
    double inf = std::numeric_limits<double>::infinity();
    double quiet = std::numeric_limits<double>::quiet_NaN();
    // All exponent bits are set and the top fraction bit is clear, which marks a signalling NaN;
    // the remaining set bit keeps it from being infinity.
    double signalling = with_bits(0x7FF0000000000001ull);
    EXPECT_EQ(exponent_text(inf, 0), "Infinity");
    EXPECT_EQ(exponent_text(-inf, 0), "-Infinity");
    EXPECT_EQ(exponent_text(quiet, 0), "nan");
    EXPECT_EQ(exponent_text(-quiet, 0), "-nan");
    EXPECT_EQ(exponent_text(signalling, 0), "nan(snan)");
    EXPECT_EQ(exponent_text(with_bits(0xFFF0000000000001ull), 0), "-nan(snan)");
}

// Count means significant digits in the plain form and decimals in the fixed form: 3.14159 with
// count 3 gives "314" or "3142". In fixed form a value too small for the decimals can leave an
// empty text, but 0.006 at 2 decimals rounds up to 0.01, "1" with point -1.
TEST(CvtDigits, EcvtAndFcvtCases) {
    struct Case {
        double x;
        int count;
        bool fixed;
        char const* text;
        int point;
        int negative;
    } const cases[] = {
        {3.14159, 3, false, "314", 1, 0},
        {3.14159, 3, true, "3142", 1, 0},
        {-3.14159, 3, true, "3142", 1, 1},
        {9.9996, 3, false, "100", 2, 0},     // carry out of the first digit
        {9.9996, 2, true, "1000", 2, 0},     // ... and in fixed mode one more digit
        {0.0004, 2, true, "", -3, 0},        // nothing left at 2 decimals
        {0.006, 2, true, "1", -1, 0},        // rounds up into the only digit
        {0.004, 2, true, "", -2, 0},         // no digit to generate, rounds down
        {0.0, 3, false, "000", 1, 0},
        {0.0, 3, true, "000", 0, 0},
        {-0.0, 2, false, "00", 1, 1},        // the sign bit counts
        {0.05, 2, true, "5", -1, 0},
        {123.456, 0, true, "123", 3, 0},
        {0.5, 0, true, "1", 1, 0},            // rounds into a digit of its own
        {1e22, 2, true, "1000000000000000000000000", 23, 0},  // 16 digits then zeros
        {12345.678, 5, false, "12346", 5, 0},
    };
    for (auto const& c : cases) {
        Cvt r = cvt(c.x, c.count, c.fixed);
        EXPECT_EQ(r.text, c.text) << c.x << " count " << c.count << (c.fixed ? " fixed" : "");
        EXPECT_EQ(r.point, c.point) << c.x;
        EXPECT_EQ(r.negative, c.negative) << c.x;
    }
}

// Only the first two and last four digits are pinned. The digits between come from scaled
// arithmetic and are left open, whereas exact_ecvt, tested below, yields "10000000000000000555"
// for the same value and count.
TEST(CvtDigits, SixteenDigitsFromTheScaledValueThenZeros) {
    Cvt r = cvt(0.1, 20, false);
    EXPECT_EQ(r.text.size(), 20u);
    EXPECT_EQ(r.text.substr(16), "0000");
    EXPECT_EQ(r.text.substr(0, 2), "10");
    EXPECT_EQ(r.point, 0);
}

// The marker is treated like a digit string of the requested width: padded with zeros when the
// width is larger, cut when it is smaller. For infinity at count 9 that is six marker characters
// and three zeros. The point is 1 in every case, and the sign is reported separately.
TEST(CvtDigits, NanAndInfinityMarkers) {
    double inf = std::numeric_limits<double>::infinity();
    double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        int count;
        bool fixed;
        char const* text;
        int negative;
    } const cases[] = {
        {inf, 9, false, "1#QINF000", 0},
        {-inf, 9, true, "1#QINF0000", 1},   // fixed mode: one character more
        {nan, 6, false, "1#QNAN", 0},
        {with_bits(0x7FF0000000000001ull), 7, false, "1#QNAN0", 0},  // any NaN
        {inf, 3, false, "1#Q", 0},          // cut to the requested width
        {nan, 0, false, "", 0},
    };
    for (auto const& c : cases) {
        Cvt r = cvt(c.x, c.count, c.fixed);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.point, 1);
        EXPECT_EQ(r.negative, c.negative);
    }
}

TEST(CvtDigits, SmallBufferThrows) {
    char buffer[5];
    int point, negative;
    size_t length;
    // 3 digits need 5 bytes; 4 digits need 6.
    EXPECT_NO_THROW(cvt_digits(buffer, sizeof buffer, 1.5, 3, &point, &negative, false, &length));
    EXPECT_THROW(cvt_digits(buffer, sizeof buffer, 1.5, 4, &point, &negative, false, &length),
                 std::exception);
    // In fixed form 123.0 with 2 decimals has 3 + 2 = 5 digits, which already fill the buffer
    // before any terminator.
    EXPECT_THROW(fcvt_digits(buffer, sizeof buffer, 123.0, 2, &point, &negative, &length),
                 std::length_error);
    // The marker cut to 4 characters would fit into 5 bytes with its terminator, but the call
    // still throws, so the size requirement applies to special values as well.
    EXPECT_THROW(cvt_digits(buffer, sizeof buffer, INFINITY, 4, &point, &negative, false, &length),
                 std::length_error);
}

// The two calls are checked against each other and not against fixed digits. 2.675 has no exact
// binary form, and how it rounds is not the subject here.
TEST(CvtDigits, FcvtIsTheFixedForm) {
    char a[64], b[64];
    int pa, pb, na, nb;
    size_t la, lb;
    std::string fixed = fcvt_digits(a, sizeof a, 2.675, 2, &pa, &na, &la);
    std::string viacvt = cvt_digits(b, sizeof b, 2.675, 2, &pb, &nb, true, &lb);
    EXPECT_EQ(fixed, viacvt);
    EXPECT_EQ(pa, pb);
}

namespace {

std::string self_test_output(cvt_function convert, uint32_t seed, int iterations, int* result) {
    char* data = nullptr;
    size_t size = 0;
    // The stream allocates its buffer itself and updates data and size when it is flushed or
    // closed. The text can therefore be read only after fclose, and the buffer has to be freed
    // here.
    std::FILE* out = open_memstream(&data, &size);
    *result = fcvt_self_test_run(convert, out, seed, iterations);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

// A converter whose 5th digit is wrong for values from 1 to 10.
char const* faulty_cvt(char* buffer, size_t buffer_size, double x, int count, int* point,
                       int* negative, bool fixed, size_t* length) {
    char const* text = cvt_digits(buffer, buffer_size, x, count, point, negative, fixed, length);
    double m = std::fabs(x);
    // The length check guarantees that index 4 exists and that further digits follow it. Writing
    // '3' over a '0' and '0' over anything else makes sure the digit really changes.
    if (m >= 1 && m < 10 && *length > 6) {
        char* p = const_cast<char*>(text);
        p[4] = p[4] == '0' ? '3' : '0';
    }
    return text;
}

}  // namespace

TEST(FcvtSelfTest, AgreesWithTheExactConversion) {
    for (uint32_t seed : {1u, 12345u}) {
        int result = -1;
        std::string text = self_test_output(cvt_digits, seed, 10000, &result);
        // Progress output uses carriage returns, so the message shows only what follows the last
        // one. If there is none, rfind gives npos, adding 1 wraps to 0, and the whole text is
        // shown.
        EXPECT_EQ(result, 0) << "seed " << seed << ": " << text.substr(text.rfind('\r') + 1);
        EXPECT_NE(text.find(" 10000\nok\n"), std::string::npos);
    }
}

TEST(FcvtSelfTest, ReportsAMismatchAndReturns) {
    // Values between 1 and 10 are about one pattern in 2,000; 40,000 draws
    // meet several.
    int result = -1;
    std::string text = self_test_output(faulty_cvt, 7, 40000, &result);
    // A mismatch is reported through the result and the stream, and the run returns to its caller
    // instead of ending the process.
    EXPECT_EQ(result, 1);
    EXPECT_NE(text.find("ECVT "), std::string::npos) << text;
    EXPECT_NE(text.find("fail\n"), std::string::npos);
    EXPECT_EQ(text.find("ok\n"), std::string::npos);
}

TEST(FcvtSelfTest, CatchesADigitBeyondTheRoundingPlaces) {
    // Only the fixed form is broken: an early digit changes while the
    // following digits stay, which no rounding difference explains.
    auto fixed_only = [](char* buffer, size_t buffer_size, double x, int count, int* point,
                         int* negative, bool fixed, size_t* length) -> char const* {
        char const* text = cvt_digits(buffer, buffer_size, x, count, point, negative, fixed, length);
        double m = std::fabs(x);
        if (fixed && m >= 1 && m < 10) {
            char* p = const_cast<char*>(text);
            p[2] = p[2] == '0' ? '5' : '0';
        }
        return text;
    };
    int result = -1;
    std::string text = self_test_output(fixed_only, 7, 40000, &result);
    EXPECT_EQ(result, 1);
    EXPECT_NE(text.find("FCVT "), std::string::npos) << text;
}

// The text, point and sign follow the same layout as cvt_digits, but digits past the sixteenth are
// real and not zeros. 123456789012345.6875 at 2 decimals rounds .6875 to .69, giving 17 digits,
// and 2.5 at 0 decimals goes to the even 2.
TEST(ExactCvt, CorrectlyRoundedDigitsInTheRuntimeLayout) {
    struct Case {
        double x;
        int count;
        bool fixed;
        char const* text;
        int point;
        int negative;
    } const cases[] = {
        {123456789012345.6875, 2, true, "12345678901234569", 15, 0},  // all 17 digits exact
        {3.14159, 3, false, "314", 1, 0},
        {9.9996, 2, true, "1000", 2, 0},
        {-0.05, 2, true, "5", -1, 1},
        {0.0004, 2, true, "", -3, 0},   // no digit: the true point position
        {0.0, 2, true, "00", 0, 0},
        {0.0, 3, false, "000", 1, 0},
        {2.5, 0, true, "2", 1, 0},      // an exact tie goes to even
        {1e22, 0, true, "10000000000000000000000", 23, 0},
        {0.1, 20, false, "10000000000000000555", 0, 0},
        {INFINITY, 5, true, "1#QINF", 1, 0},  // fixed: count + 1 characters
        {-NAN, 7, false, "1#QNAN0", 1, 1},
    };
    for (auto const& c : cases) {
        char out[64];
        int point = -99, negative = -1;
        size_t n = c.fixed ? exact_fcvt(c.x, c.count, out, sizeof out, &point, &negative)
                           : exact_ecvt(c.x, c.count, out, sizeof out, &point, &negative);
        EXPECT_EQ(std::string(out, n), c.text) << c.x;
        // The returned length leaves out the terminator, which must stand right behind the text.
        EXPECT_EQ(out[n], '\0');
        EXPECT_EQ(point, c.point) << c.x;
        EXPECT_EQ(negative, c.negative) << c.x;
    }
    char small[4];
    int point, negative;
    // 12.5 at 2 decimals is "1250", four digits, and the terminator no longer fits into 4 bytes.
    // 1.5 at 1 decimal is "15" and returns 2.
    EXPECT_THROW(exact_fcvt(12.5, 2, small, sizeof small, &point, &negative), std::length_error);
    EXPECT_EQ(exact_fcvt(1.5, 1, small, sizeof small, &point, &negative), 2u);
    char wide[16];
    // cvt_digits writes "1#QNAN0" for these same bits at count 7; here the marker is "1#SNAN",
    // padded with two zeros to the 8 characters asked for.
    exact_ecvt(with_bits(0x7FF0000000000001ull), 8, wide, sizeof wide, &point, &negative);
    EXPECT_STREQ(wide, "1#SNAN00");  // the runtime tells signalling NaNs apart
}
