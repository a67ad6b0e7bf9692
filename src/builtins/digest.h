// The digest service of the built-in functions: SHA-1 and SHA-256 of the
// bytes of a String, as the exported HashSHA1/HashSHA256 and the web
// helpers use them.
#pragma once

#include "tarvokit/string.h"

namespace tarvokit {

// Write the digest of the String's bytes (20 or 32 bytes) into `out`, whose
// capacity is `out_size`, and return non-zero. Any failure, a too small
// `out` included, raises RuntimeError 11.
int hash_sha1(String const& data, char* out, int out_size);
int hash_sha256(String const& data, char* out, int out_size);

}  // namespace tarvokit
