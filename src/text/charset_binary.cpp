// Binary: bytes without an encoding. Every byte is one valid character of the
// same value; converting copies the bytes unchanged, whatever the target.
#include <algorithm>
#include <cstring>

#include "tarvokit/trace.h"
#include "text/charset_impl.h"

namespace tarvokit {

int Binary::calculate(char const* begin, char const* end, Charset const*, size_t* out_size,
                      CstranRecovery) const {
    *out_size = static_cast<size_t>(end - begin);
    return CstranDone;
}

// Copies what fits. Bytes that do not fit stay unconsumed in the source and
// are reported as a full destination, never as success.
int Binary::convert(char const** src, char const* src_end, char** dst, char const* dst_end,
                    Charset const*, CstranRecovery) const {
    size_t have = static_cast<size_t>(src_end - *src);
    size_t room = static_cast<size_t>(dst_end - *dst);
    size_t n = std::min(have, room);
    if (n > 0) std::memcpy(*dst, *src, n);
    *src += n;
    *dst += n;
    return n < have ? CstranBufferFull : CstranDone;
}

char32_t Binary::next(char const** cursor, char const* end) const {
    TARVOKIT_ASSERT(*cursor < end);
    return static_cast<unsigned char>(*(*cursor)++);
}

void Binary::verify(char const*, size_t size, size_t* valid_bytes, size_t* valid_chars, size_t*,
                    size_t*) const {
    *valid_bytes += size;
    *valid_chars += size;
}

}  // namespace tarvokit
