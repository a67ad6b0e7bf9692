// Message digests of String bytes over the platform digest layer: MD5,
// SHA-1, SHA-256, SHA-384 and SHA-512, by routine or by the algorithm ids
// HASH() and the exported functions know them by.
#include "builtins/digest.h"

#include "platform/digest.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// The shared path of every routine here: it returns 1 or throws, so callers never see a failure
// code.
int hash_string(DigestKind kind, String const& data, char* out, int out_size) {
    // A negative size counts as no room; cast directly to size_t it would become a huge one.
    size_t room = out_size > 0 ? static_cast<size_t>(out_size) : 0;
    // A result of 0 means no digest was made and becomes an exception.
    if (compute_digest(kind, data.read(), data.size(), reinterpret_cast<unsigned char*>(out), room) == 0)
        throw RuntimeError(error_invalid_argument);
    return 1;
}

}  // namespace

// Maps the numeric id to a digest kind; the output and the errors are then those of the routine
// for that algorithm.
int crypt_hash(String const& data, uint32_t algorithm, char* out, int out_size) {
    TARVOKIT_TRACE();
    switch (algorithm) {
    case alg_md5: return hash_string(DigestKind::md5, data, out, out_size);
    case alg_sha1: return hash_string(DigestKind::sha1, data, out, out_size);
    case alg_sha256: return hash_string(DigestKind::sha256, data, out, out_size);
    case alg_sha384: return hash_string(DigestKind::sha384, data, out, out_size);
    case alg_sha512: return hash_string(DigestKind::sha512, data, out, out_size);
    // An unknown id throws before data is read or out is written.
    default: throw RuntimeError(error_invalid_argument);
    }
}

// An MD5 digest is 16 bytes long.
int hash_md5(String const& data, char* out, int out_size) {
    TARVOKIT_TRACE();
    return hash_string(DigestKind::md5, data, out, out_size);
}

// A SHA-1 digest is 20 bytes long.
int hash_sha1(String const& data, char* out, int out_size) {
    TARVOKIT_TRACE();
    return hash_string(DigestKind::sha1, data, out, out_size);
}

// Needs 32 bytes for the digest.
int hash_sha256(String const& data, char* out, int out_size) {
    TARVOKIT_TRACE();
    return hash_string(DigestKind::sha256, data, out, out_size);
}

// Needs 48 bytes for the digest.
int hash_sha384(String const& data, char* out, int out_size) {
    TARVOKIT_TRACE();
    return hash_string(DigestKind::sha384, data, out, out_size);
}

// The longest digest here, 64 bytes; a buffer of that size holds the result of any algorithm
// crypt_hash accepts.
int hash_sha512(String const& data, char* out, int out_size) {
    TARVOKIT_TRACE();
    return hash_string(DigestKind::sha512, data, out, out_size);
}

}  // namespace tarvokit
