// Free text utilities: identifiers from arbitrary text, hexadecimal text
// of bytes, and the exported SHA-1 and SHA-256 digests.
#pragma once

#include <cstddef>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

// An identifier made from `name` (at most 255 characters; every character
// that is neither alphanumeric nor '_' becomes '_', and so does a first
// character that is not a letter), in `cs`. *changed tells whether anything
// was replaced.
String symbolify(String name, bool* changed, Charset const* cs);

// The bytes as upper-case hexadecimal digits, high nibble first, in UTF-8.
String stringToEncodedHexBinary(String bytes);

// The digest of `n` bytes into `out` (20 bytes for SHA-1, 32 for SHA-256).
// Both need out_size of at least 32 and return 0; with less they write
// nothing and return -1. They return 11 for a null `out`, or a null `data`
// with n above 0 (null data of no bytes is the empty input). A failure of
// the digest service raises error 11.
TARVOKIT_API int HashSHA1(unsigned char const* data, size_t n, unsigned char* out, size_t out_size);
TARVOKIT_API int HashSHA256(unsigned char const* data, size_t n, unsigned char* out,
                            size_t out_size);

}  // namespace tarvokit
