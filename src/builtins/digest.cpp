// SHA-1 and SHA-256 of String bytes over the platform digest layer.
#include "builtins/digest.h"

#include "platform/digest.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

int hash_string(DigestKind kind, String const& data, char* out, int out_size) {
    size_t room = out_size > 0 ? static_cast<size_t>(out_size) : 0;
    if (compute_digest(kind, data.read(), data.size(), reinterpret_cast<unsigned char*>(out), room) == 0)
        throw RuntimeError(11);
    return 1;
}

}  // namespace

int hash_sha1(String const& data, char* out, int out_size) {
    TARVOKIT_TRACE();
    return hash_string(DigestKind::sha1, data, out, out_size);
}

int hash_sha256(String const& data, char* out, int out_size) {
    TARVOKIT_TRACE();
    return hash_string(DigestKind::sha256, data, out, out_size);
}

}  // namespace tarvokit
