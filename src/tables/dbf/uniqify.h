// Names made valid and unique: field names of new tables, tag names.
#pragma once

#include <cstddef>
#include <set>

#include "tarvokit/string.h"

namespace tarvokit {

class Charset;

// Orders names without regard to case (Unicode machine order).
struct name_less {
    bool operator()(String const& a, String const& b) const;
};
using name_set = std::set<String, name_less>;

// An identifier made from `name` (symbolify), cut to at most `max_bytes`
// bytes in `charset` and made unique within `names` by appending 2, 3, ...
// (shortening the name to make room). The flags tell whether characters
// were replaced, a number appended, or characters dropped. The caller
// inserts the result into the set.
String uniqify(name_set const& names, String const& name, Charset const* charset,
               size_t max_bytes, bool* changed, bool* numbered, bool* truncated);

}  // namespace tarvokit
