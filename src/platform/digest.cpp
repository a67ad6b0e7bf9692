// OpenSSL one-shot digests; see digest.h.
#include "platform/digest.h"

#include <openssl/evp.h>

#include <cstring>

namespace tarvokit {
namespace {

EVP_MD const* algorithm(DigestKind kind) {
    switch (kind) {
    case DigestKind::md5: return EVP_md5();
    case DigestKind::sha1: return EVP_sha1();
    case DigestKind::sha256: return EVP_sha256();
    case DigestKind::sha384: return EVP_sha384();
    case DigestKind::sha512: return EVP_sha512();
    }
    return nullptr;
}

}  // namespace

size_t digest_size(DigestKind kind) {
    EVP_MD const* md = algorithm(kind);
    return md ? static_cast<size_t>(EVP_MD_get_size(md)) : 0;
}

size_t compute_digest(DigestKind kind, void const* data, size_t n, unsigned char* out,
                      size_t out_size) {
    EVP_MD const* md = algorithm(kind);
    if (md == nullptr || out_size < static_cast<size_t>(EVP_MD_get_size(md))) return 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest reads nothing for n == 0, but wants a valid pointer.
    static unsigned char const nothing = 0;
    if (EVP_Digest(n > 0 ? data : &nothing, n, digest, &length, md, nullptr) != 1) return 0;
    std::memcpy(out, digest, length);
    return length;
}

}  // namespace tarvokit
