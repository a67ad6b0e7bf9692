// The collation classes without weight tables: the two Unicode collations,
// which compare characters, and the byte-order machine collation of each
// code page, which builds index keys by copying bytes.
#pragma once

#include "tarvokit/collation.h"

namespace tarvokit {

// Code-point order.
class Unicode_Machine : public Collation {
public:
    using Collation::Collation;
    using Collation::compare;
    int compare(char32_t a, char32_t b) const override;
};

// Code-point order of the simple upper-case mappings.
class Unicode_Machine_CI : public Collation {
public:
    using Collation::Collation;
    using Collation::compare;
    int compare(char32_t a, char32_t b) const override;
    unsigned int hash(char const* begin, char const* end, Charset const* cs) const override;
};

// Index keys are the text's bytes.
class Generic_Machine_Coll : public Collation {
public:
    using Collation::Collation;
    using Collation::create_char_key;
    size_t create_char_key(char const* bytes, size_t size, bool pad, char* out,
                           size_t out_size) override;
};

}  // namespace tarvokit
