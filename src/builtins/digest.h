// The digest service of the built-in functions: MD5, SHA-1, SHA-256,
// SHA-384 and SHA-512 of the bytes of a String, as the exported
// HashSHA1/HashSHA256, HASH() and the web helpers use them.
#pragma once

#include <cstdint>

#include "tarvokit/string.h"

namespace tarvokit {

// Algorithm ids of crypt_hash, with their digest sizes.
enum DigestAlgorithm : uint32_t {
    alg_md5 = 0x8003,     // 16 bytes
    alg_sha1 = 0x8004,    // 20
    alg_sha256 = 0x800C,  // 32
    alg_sha384 = 0x800D,  // 48
    alg_sha512 = 0x800E,  // 64
};

// Write the digest of the String's bytes into `out`, whose capacity is
// `out_size`, and return non-zero. Any failure, a too small `out` or an
// unknown algorithm included, raises RuntimeError 11.
int crypt_hash(String const& data, uint32_t algorithm, char* out, int out_size);
int hash_md5(String const& data, char* out, int out_size);
int hash_sha1(String const& data, char* out, int out_size);
int hash_sha256(String const& data, char* out, int out_size);
int hash_sha384(String const& data, char* out, int out_size);
int hash_sha512(String const& data, char* out, int out_size);

}  // namespace tarvokit
