// Character-set detection through ICU's charset detector.
#include "text/charset_detect.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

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

// Text of ASCII bytes other than NUL. ICU's detector never names a
// Unicode form for it with the confidence we ask: its UTF-8 recogniser
// gives plain ASCII 15, the UTF-16 and UTF-32 ones need NUL bytes or a
// byte-order mark, and every mark has a byte above 0x7F.
bool plain_ascii(String const& text) {
    unsigned char const* p = reinterpret_cast<unsigned char const*>(text.read());
    unsigned char const* end = p + text.size();
    for (; p < end; ++p)
        if (*p == 0 || *p >= 0x80) return false;
    return true;
}

}  // namespace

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
        if (result != nullptr) {
            Charset const* twin = result->bom_variant();
            if (twin != nullptr && begins_with_mark(*text, twin)) result = twin;
        }
    }
    ucsdet_close(detector);
    return result;
}

Charset const* detect_charset(String* text, DetectCharsetMech mech, int* confidence) {
    TARVOKIT_TRACE();
    if (mech == DetectCharsetInvalid) throw_assert_failed();
    // A caller that needs no confidence gets plain ASCII's answer without
    // ICU's detector (and its library, opened on first use).
    if (mech == DetectCharsetICU && confidence == nullptr && plain_ascii(*text)) return nullptr;
    if (mech == DetectCharsetICU) return _icu_c_detect_charset(text, confidence);
    return nullptr;
}

}  // namespace tarvokit
