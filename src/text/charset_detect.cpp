// Character-set detection through ICU's charset detector.
#include "text/charset_detect.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "text/utf8_steps.h"

namespace tarvokit {
namespace {

constexpr int32_t minimum_confidence = 80;
char const* const accepted_names[] = {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"};

bool accepted(char const* name) {
    for (char const* a : accepted_names)
        if (std::strcmp(a, name) == 0) return true;
    return false;
}

bool begins_with_mark(String const& text, Charset const* cs) {
    charset_st const& row = cs->get_row();
    return row.bom_length > 0 && text.size() > row.bom_length &&
           std::memcmp(text.read(), row.bom, row.bom_length) == 0;
}

// The best match's name when its confidence is high enough, else null.
// The name lives in the detector. `*confidence` receives the best match's
// confidence (0 when there is none).
char const* best_match(UCharsetDetector* detector, String const& text, int* confidence) {
    *confidence = 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    ucsdet_setText(detector, text.read(), length, &status);
    UCharsetMatch const* match = ucsdet_detect(detector, &status);
    if (U_FAILURE(status) || match == nullptr) return nullptr;
    int32_t found = ucsdet_getConfidence(match, &status);
    char const* name = ucsdet_getName(match, &status);
    if (U_FAILURE(status)) return nullptr;
    *confidence = found;
    if (found < minimum_confidence) return nullptr;
    return name;
}

// What ICU's UTF-8 recogniser counts in a text, found in one pass: whether
// every byte is ASCII other than NUL or part of a well-formed multibyte
// sequence, and how many such sequences there are (a byte-order mark is
// one). A NUL byte counts as ill-formed here: it is what lets the UTF-16
// and UTF-32 recognisers score. Eight ASCII bytes are passed at a time.
struct utf8_census_st {
    bool well_formed = true;
    size_t multibyte = 0;
};

bool ascii_without_nul(uint64_t eight) {
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    return (eight & highs) == 0 && ((eight - ones) & ~eight & highs) == 0;
}

size_t utf8_sequence_length(unsigned lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

utf8_census_st utf8_census(String const& text) {
    utf8_census_st census;
    char const* p = text.read();
    char const* end = p + text.size();
    while (p < end) {
        uint64_t eight;
        if (end - p >= 8 && (std::memcpy(&eight, p, 8), ascii_without_nul(eight))) {
            p += 8;
            continue;
        }
        unsigned lead = static_cast<unsigned char>(*p);
        if (lead != 0 && lead < 0x80) {
            ++p;
            continue;
        }
        size_t length = utf8_sequence_length(lead);
        char const* next = utf8_step(p, end);
        if (length == 0 || static_cast<size_t>(next - p) != length) {
            census.well_formed = false;
            return census;
        }
        ++census.multibyte;
        p = next;
    }
    return census;
}

// The text ICU's detector certainly names UTF-8 with confidence 100: well
// formed with a byte-order mark, or with more than three multibyte
// sequences. Its UTF-8 recogniser gives such text 100, no other recogniser
// scores higher, and on a tie the first recogniser, UTF-8's, wins. Without
// NUL bytes the UTF-16 and UTF-32 recognisers cannot reach 100. The unit
// test runs this rule and the detector side by side over texts in many
// scripts and legacy encodings.
bool certainly_utf8(String const& text, utf8_census_st const& census) {
    if (!census.well_formed) return false;
    bool marked = text.size() >= 3 && std::memcmp(text.read(), "\xEF\xBB\xBF", 3) == 0;
    return marked || census.multibyte > 3;
}

// `found`, or its byte-order-mark twin when the text is longer than the
// mark and begins with it.
Charset const* with_mark_twin(Charset const* found, String const& text) {
    Charset const* twin = found->bom_variant();
    return twin != nullptr && begins_with_mark(text, twin) ? twin : found;
}

}  // namespace

Charset const* sure_utf8_charset(String const& text) {
    return certainly_utf8(text, utf8_census(text)) ? with_mark_twin(Charset::utf8, text) : nullptr;
}

Charset const* _icu_c_detect_charset(String* text, int* confidence) {
    TARVOKIT_TRACE();
    if (confidence) *confidence = 0;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status)) return nullptr;
    Charset const* result = nullptr;
    int found = 0;
    char const* name = best_match(detector, *text, &found);
    if (confidence) *confidence = found;
    if (name != nullptr && accepted(name)) {
        result = get_charset_by_name(name);
        if (result != nullptr) result = with_mark_twin(result, *text);
    }
    ucsdet_close(detector);
    return result;
}

// Text that is certainly UTF-8 and, for a caller that needs no confidence,
// plain ASCII get their answers without ICU's detector (and its library,
// opened on first use): a program file is read through here at every load.
Charset const* detect_charset(String* text, DetectCharsetMech mech, int* confidence) {
    TARVOKIT_TRACE();
    if (mech == DetectCharsetInvalid) throw_assert_failed();
    if (mech != DetectCharsetICU) return nullptr;
    utf8_census_st census = utf8_census(*text);
    if (certainly_utf8(*text, census)) {
        if (confidence) *confidence = 100;
        return with_mark_twin(Charset::utf8, *text);
    }
    // ICU's UTF-8 recogniser gives plain ASCII 15, the UTF-16 and UTF-32
    // ones need NUL bytes or a byte-order mark, and every mark has a byte
    // above 0x7F: no Unicode form with the confidence asked.
    bool plain_ascii = census.well_formed && census.multibyte == 0;
    if (confidence == nullptr && plain_ascii) return nullptr;
    return _icu_c_detect_charset(text, confidence);
}

}  // namespace tarvokit
