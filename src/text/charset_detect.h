// Detection of the character set of text whose encoding is not declared
// (source files read from disk, FILETOSTR with detection, the language's
// detection function). Only Unicode encodings are recognised.
#pragma once

#include <cstdint>

#include "tarvokit/string.h"

namespace tarvokit {

enum DetectCharsetMech : int32_t {
    DetectCharsetInvalid = 0,
    DetectCharsetICU = 1,
};

// Mechanism 1: _icu_c_detect_charset's answer, given without the detector
// for text that is certainly UTF-8 (sure_utf8_charset) and, when no
// confidence is asked, for plain ASCII (null); 0 breaks an invariant;
// others: null.
Charset const* detect_charset(String* text, DetectCharsetMech mech, int* confidence);

// ICU's best match when it is one of UTF-8, UTF-16LE/BE, UTF-32LE/BE with a
// confidence of at least 80: that character set, or its byte-order-mark
// twin when the text is longer than the mark and begins with it. Null
// otherwise. The text is neither converted nor relabelled. `*confidence`
// (when not null) receives the best match's confidence, 0 to 100.
Charset const* _icu_c_detect_charset(String* text, int* confidence);

// UTF-8 (or its byte-order-mark twin, as above) for text ICU's detector
// would certainly name UTF-8 with confidence 100: well-formed UTF-8 without
// NUL bytes that begins with a byte-order mark or holds more than three
// multibyte characters. Null when the detector is needed.
Charset const* sure_utf8_charset(String const& text);

}  // namespace tarvokit
