// Self-test of the digit generator (the __test_fcvt built-in).
//
// Random bit patterns, NaNs, infinities and subnormals included, are turned
// into digits by cvt_digits and by the exact conversions exact_ecvt and
// exact_fcvt, in _ecvt form with 9 digits and in _fcvt form with 9 decimals.
// A disagreement is reported on the given stream and the test returns 1; it
// never ends the process.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tarvokit/trace.h"
#include "values/float_text.h"

namespace tarvokit {
namespace {

constexpr int test_digits = 9;
constexpr size_t text_room = 800;

struct Digits {
    char text[text_room];
    int decimal_point = 0;
    int negative = 0;
};

void reference_ecvt(double x, int count, Digits& out) {
    exact_ecvt(x, count, out.text, sizeof out.text, &out.decimal_point, &out.negative);
}

void reference_fcvt(double x, int decimals, Digits& out) {
    exact_fcvt(x, decimals, out.text, sizeof out.text, &out.decimal_point, &out.negative);
}

// Agreement of the _fcvt texts: equal up to a rounding difference in their
// last significant places.
bool fixed_texts_agree(char const* a, char const* b, std::FILE* out) {
    size_t la = std::strlen(a), lb = std::strlen(b);
    size_t j = 0;
    while (j < la && j < lb && a[j] == b[j]) ++j;
    if (j < la && j < lb && std::abs(a[j] - b[j]) == 1 && std::isdigit(static_cast<unsigned char>(a[j])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
        char const* lower = a[j] < b[j] ? a : b;
        size_t lower_length = lower == a ? la : lb;
        size_t k = j + 1;
        while (k < lower_length && (lower[k] == '9' || lower[k] == '.')) ++k;
        if (k < lower_length && lower[k] >= '5' && lower[k] <= '9') ++k;
        j = k;
    }
    if (j <= 14 && (j + 1 < la || j + 1 < lb)) {
        std::fprintf(out, "%d <%s>\n", static_cast<int>(j), j < la ? a + j : "");
        std::fprintf(out, "%d <%s>\n", static_cast<int>(j), j < lb ? b + j : "");
        return false;
    }
    return true;
}

// The C runtime reports a signalling NaN where cvt_digits reports a quiet one.
bool nan_kinds_differ_only(Digits const& reference, Digits const& tested) {
    return std::strncmp(reference.text, "1#SNAN", 6) == 0 && std::strncmp(tested.text, "1#QNAN", 6) == 0;
}

void report(std::FILE* out, char const* tag, uint32_t first, uint32_t second, double x,
            Digits const& reference, Digits const& tested) {
    std::fprintf(out, "%s %08x%08x %.10f\n", tag, first, second, x);
    std::fprintf(out, "%d\t%d\t<%s>\n", reference.negative, reference.decimal_point, reference.text);
    std::fprintf(out, "%d\t%d\t<%s>\n", tested.negative, tested.decimal_point, tested.text);
    std::fprintf(out, "fail\n");
    std::fflush(out);
}

bool run_converter(cvt_function convert, double x, bool fixed, Digits& out) {
    size_t length = 0;
    char buffer[text_room];
    try {
        char const* text = convert(buffer, sizeof buffer, x, test_digits, &out.decimal_point,
                                   &out.negative, fixed, &length);
        std::memcpy(out.text, text, length);
        out.text[length] = '\0';
        return true;
    } catch (std::exception const&) {
        std::strcpy(out.text, "(exception)");
        return false;
    }
}

}  // namespace

int fcvt_self_test_run(cvt_function convert, std::FILE* out, uint32_t seed, int iterations) {
    TARVOKIT_TRACE();
    std::mt19937 random(seed);
    for (int i = 0; i < iterations; ++i) {
        if (i % 1000 == 0) {
            std::fprintf(out, " %d\r", i);
            std::fflush(out);
        }
        uint32_t first = random();
        uint32_t second = random();
        uint64_t bits = (uint64_t{second} << 32) | first;
        double x;
        std::memcpy(&x, &bits, sizeof x);

        Digits reference, tested;
        reference_ecvt(x, test_digits, reference);
        bool ran = run_converter(convert, x, false, tested);
        if (!ran || (!nan_kinds_differ_only(reference, tested) &&
                     (reference.decimal_point != tested.decimal_point ||
                      reference.negative != tested.negative ||
                      std::strcmp(reference.text, tested.text) != 0))) {
            report(out, "ECVT", first, second, x, reference, tested);
            return 1;
        }

        reference_fcvt(x, test_digits, reference);
        ran = run_converter(convert, x, true, tested);
        if (!ran || (!nan_kinds_differ_only(reference, tested) &&
                     (reference.decimal_point != tested.decimal_point ||
                      reference.negative != tested.negative ||
                      !fixed_texts_agree(reference.text, tested.text, out)))) {
            report(out, "FCVT", first, second, x, reference, tested);
            return 1;
        }
    }
    std::fprintf(out, " %d\nok\n", iterations);
    std::fflush(out);
    return 0;
}

int fcvt_self_test() {
    TARVOKIT_TRACE();
    std::random_device device;
    return fcvt_self_test_run(cvt_digits, stdout, device(), 10000);
}

}  // namespace tarvokit
