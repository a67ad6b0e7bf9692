// symbolify, hexadecimal text of bytes, and the exported digests.
#include "tarvokit/string_util.h"

#include <unicode/uchar.h>

#include <cstring>
#include <string_view>

#include "platform/digest.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// Bounds the array in symbolify, counted in characters and not bytes; a longer name is cut there.
constexpr size_t symbol_max_chars = 255;

String utf32_text(char32_t const* units, size_t n) {
    String out(n * 4, Charset::utf32le);
    if (n > 0) std::memcpy(out.write(), units, n * 4);  // x86-64 is little-endian, as UTF-32LE
    return out;
}

}  // namespace

// Works on decoded characters, so a multi-byte letter counts once. "2nd item" becomes "_nd_item":
// the leading digit is replaced, not prefixed, and so is the space.
String symbolify(String name, bool* changed, Charset const* cs) {
    TARVOKIT_TRACE();
    *changed = false;
    char32_t units[symbol_max_chars];
    size_t n = 0;
    Charset const* from = name.get_charset();
    for (char const* p = name.read(); p < name.end() && n < symbol_max_chars; ++n) {
        char32_t c = from->next(&p, name.end());
        if (!u_isalnum(static_cast<UChar32>(c)) && c != U'_') {
            c = U'_';
            *changed = true;
        }
        units[n] = c;
    }
    // A digit passes the loop but may not lead. An empty name sets *changed yet stays empty, as
    // there is no unit to replace.
    if (n == 0 || !(u_isalpha(static_cast<UChar32>(units[0])) || units[0] == U'_')) {
        if (n > 0) units[0] = U'_';
        *changed = true;
    }
    String out = utf32_text(units, n);
    out.convert(cs, ConNone, CstranSubstitute);
    return out;
}

String stringToEncodedHexBinary(String bytes) {
    TARVOKIT_TRACE();
    static char const digits[] = "0123456789ABCDEF";
    String out(bytes.size() * 2, Charset::utf8);
    if (bytes.size() == 0) return out;
    char* p = out.write();
    // The unsigned loop variable keeps b >> 4 within 0 to 15; a negative char would index before
    // digits. Byte 0xAF gives "AF".
    for (unsigned char b : std::string_view(bytes.read(), bytes.size())) {
        *p++ = digits[b >> 4];
        *p++ = digits[b & 0x0F];
    }
    return out;
}

namespace {

// Both digests ask for room for the larger one. A failure of the digest
// library raises error 11.
int hash_into(DigestKind kind, unsigned char const* data, size_t n, unsigned char* out,
              size_t out_size) {
    // Null data passes only with n = 0. Bad arguments come back as a code while a failing digest
    // throws, so callers meet both.
    if ((data == nullptr && n > 0) || out == nullptr) return error_invalid_argument;
    // SHA-256 fills 32 bytes and SHA-1 only 20, yet a 20-byte buffer is refused for either.
    if (out_size < 32) return -1;
    if (compute_digest(kind, data, n, out, out_size) == 0) throw RuntimeError(error_invalid_argument);
    return 0;
}

}  // namespace

int HashSHA1(unsigned char const* data, size_t n, unsigned char* out, size_t out_size) {
    TARVOKIT_TRACE();
    return hash_into(DigestKind::sha1, data, n, out, out_size);
}

int HashSHA256(unsigned char const* data, size_t n, unsigned char* out, size_t out_size) {
    TARVOKIT_TRACE();
    return hash_into(DigestKind::sha256, data, n, out, out_size);
}

}  // namespace tarvokit
