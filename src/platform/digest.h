// Message digests through OpenSSL's libcrypto (one-shot EVP digests).
//
// The digest service of the built-in functions stands on this layer; it
// knows nothing of the engine's values or errors.
#pragma once

#include <cstddef>

namespace tarvokit {

enum class DigestKind { md5, sha1, sha256, sha384, sha512 };

// Bytes in a digest of that kind (16, 20, 32, 48, 64).
size_t digest_size(DigestKind kind);

// Writes the digest of [data, data + n) to `out` and returns its size;
// returns 0 and leaves `out` alone when `out_size` is too small or the
// library fails.
size_t compute_digest(DigestKind kind, void const* data, size_t n, unsigned char* out,
                      size_t out_size);

}  // namespace tarvokit
