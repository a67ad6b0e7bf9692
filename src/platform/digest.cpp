// OpenSSL one-shot digests; see digest.h.
//
// libcrypto is not linked: it is opened the first time a digest is asked
// for, so that a program that never hashes does not pay for loading and
// relocating it at start-up. Its ABI name is libcrypto.so.3 (the OpenSSL 3
// API used here).
#include "platform/digest.h"

#include <openssl/evp.h>

#include <cstring>

#include "platform/shared_object.h"

namespace tarvokit {
namespace {

// The few libcrypto entry points the digests use; all null when the
// library cannot be loaded.
struct CryptoEntries {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_sha1) sha1 = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_sha384) sha384 = nullptr;
    decltype(&EVP_sha512) sha512 = nullptr;
};

template <typename Fn>
void bind(void* handle, char const* name, Fn* out) {
    *out = reinterpret_cast<Fn>(shared_object_symbol(handle, name));
}

CryptoEntries load_crypto() {
    CryptoEntries e;
    void* handle = shared_object_open("libcrypto.so.3");
    if (!handle) return e;
    bind(handle, "EVP_Digest", &e.digest);
    bind(handle, "EVP_md5", &e.md5);
    bind(handle, "EVP_sha1", &e.sha1);
    bind(handle, "EVP_sha256", &e.sha256);
    bind(handle, "EVP_sha384", &e.sha384);
    bind(handle, "EVP_sha512", &e.sha512);
    return e;  // the library stays loaded for the life of the process
}

CryptoEntries const& crypto() {
    static CryptoEntries const entries = load_crypto();
    return entries;
}

EVP_MD const* algorithm(DigestKind kind) {
    CryptoEntries const& c = crypto();
    decltype(&EVP_md5) get = nullptr;
    switch (kind) {
    case DigestKind::md5: get = c.md5; break;
    case DigestKind::sha1: get = c.sha1; break;
    case DigestKind::sha256: get = c.sha256; break;
    case DigestKind::sha384: get = c.sha384; break;
    case DigestKind::sha512: get = c.sha512; break;
    }
    return get ? get() : nullptr;
}

}  // namespace

// Fixed by the algorithms; answered without loading the library.
size_t digest_size(DigestKind kind) {
    switch (kind) {
    case DigestKind::md5: return 16;
    case DigestKind::sha1: return 20;
    case DigestKind::sha256: return 32;
    case DigestKind::sha384: return 48;
    case DigestKind::sha512: return 64;
    }
    return 0;
}

size_t compute_digest(DigestKind kind, void const* data, size_t n, unsigned char* out,
                      size_t out_size) {
    if (out_size < digest_size(kind)) return 0;
    EVP_MD const* md = algorithm(kind);
    if (md == nullptr || crypto().digest == nullptr) return 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest reads nothing for n == 0, but wants a valid pointer.
    static unsigned char const nothing = 0;
    if (crypto().digest(n > 0 ? data : &nothing, n, digest, &length, md, nullptr) != 1) return 0;
    std::memcpy(out, digest, length);
    return length;
}

}  // namespace tarvokit
