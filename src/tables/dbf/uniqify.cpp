// uniqify: valid, unique names within a byte limit.
#include "tables/dbf/uniqify.h"

#include <cstdio>
#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string_util.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// The bytes of `s` without its last character.
size_t drop_last_char(String const& s, size_t size) {
    char const* cursor = s.read() + size;
    // Stepping back by whole characters in the string's own character set keeps a multibyte
    // character from being split by the cut.
    s.get_charset()->prev(&cursor, s.read());
    return static_cast<size_t>(cursor - s.read());
}

}  // namespace

bool name_less::operator()(String const& a, String const& b) const {
    // Names that compare equal here are one key to the set, so names.count in uniqify sees a clash
    // even when the bytes differ.
    return Collation::unicode_machine_ci->compare(a.read(), a.end(), a.get_charset(), b.read(),
                                                  b.end(), b.get_charset()) < 0;
}

String uniqify(name_set const& names, String const& name, Charset const* charset,
               size_t max_bytes, bool* changed, bool* numbered, bool* truncated) {
    TARVOKIT_TRACE();
    *changed = *numbered = *truncated = false;
    String base = symbolify(name, changed, charset);
    size_t size = base.size();
    while (size > max_bytes) {
        size = drop_last_char(base, size);
        *truncated = true;
    }
    base = String::fromBytes(base.read(), size, charset);
    String candidate = base;
    // Each round starts again from base, not from the last candidate, so numbers replace one
    // another: NAME, NAME2, NAME3. The unnumbered name is tried first, which is why counting
    // begins at 2.
    for (unsigned n = 2; names.count(candidate) != 0; ++n) {
        char ascii[16];
        int k = std::snprintf(ascii, sizeof ascii, "%u", n);
        String digits = String::fromBytes(ascii, static_cast<size_t>(k), Charset::ascii);
        // The digits are converted before they are measured, because the limit counts bytes in the
        // target set, where a digit may take more than one.
        digits.convert(charset, ConNone, CstranSubstitute);
        // With max_bytes 10 and CUSTOMERID taken, keep drops from 10 to 9 and gives CUSTOMERI2; at
        // n = 10 two digits need room, giving CUSTOMER10.
        size_t keep = base.size();
        while (keep > 0 && keep + digits.size() > max_bytes) keep = drop_last_char(base, keep);
        std::string bytes(base.read(), keep);
        bytes.append(digits.read(), digits.size());
        candidate = String::fromBytes(bytes.data(), bytes.size(), charset);
        *numbered = true;
    }
    return candidate;
}

}  // namespace tarvokit
