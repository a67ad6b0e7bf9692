// Conversion between any two character sets, through UTF-16 in chunks.
//
// The source decodes a chunk of bytes into UTF-16 units (out), the target
// encodes them (in), chunk after chunk, in constant stack memory. A lead
// surrogate that ends a chunk is carried over to the next one, so that a
// pair split by the chunk boundary is still encoded as the one character it
// is. ASCII text between two sets that both keep ASCII as it is (most code
// pages and UTF-8) is copied instead, when it fits the destination whole;
// text of a set that decodes by a byte table goes into UTF-8 a byte at a
// time, without the trip through UTF-16.
#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "text/utf8_steps.h"

namespace tarvokit {
namespace {

constexpr size_t chunk_units = 2048;
constexpr size_t scratch_bytes = 4096;

inline bool is_lead_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// ASCII text between two sets that keep it as it is (Charset::keeps_ascii)
// is the same bytes in both: the conversion is a copy.
bool ascii_copy_ok(Charset const* source, Charset const* target, char const* begin, char const* end) {
    return source->keeps_ascii() && target->keeps_ascii() && ascii_only(begin, end);
}

// A set that decodes by a byte table (Charset::single_byte_map) into UTF-8:
// each byte's character is encoded here as the UTF-8 converter encodes it
// (a byte the set leaves undefined reads as U+FFFD, which UTF-8 holds; the
// tables hold no surrogates).
char16_t const* table_into_utf8(Charset const* source, Charset const* target) {
    if (target->get_row().csid != Charset::utf8->get_row().csid) return nullptr;
    return source->single_byte_map();
}

size_t table_utf8_size(char16_t const* map, char const* begin, char const* end) {
    size_t n = 0;
    for (char const* p = begin; p < end; ++p) n += utf8_width(map[static_cast<unsigned char>(*p)]);
    return n;
}

int table_to_utf8(char16_t const* map, char const** src, char const* src_end, char** dst,
                  char const* dst_end) {
    char const* s = *src;
    char* d = *dst;
    int result = CstranDone;
    for (; s < src_end; ++s) {
        char32_t c = map[static_cast<unsigned char>(*s)];
        if (static_cast<size_t>(dst_end - d) < utf8_width(c)) {
            result = CstranBufferFull;
            break;
        }
        d = utf8_put(c, d);
    }
    *src = s;
    *dst = d;
    return result;
}

// Decodes the next chunk behind `carried` units already at the start of
// `chunk`. Returns the out() result; `*ready` is the number of units that may
// be encoded now, `*held` the units to carry into the next chunk.
int decode_chunk(Charset const* source, char const** src, char const* src_end, char16_t* chunk,
                 size_t carried, size_t* ready, size_t* held) {
    char16_t* d = chunk + carried;
    char const* before = *src;
    int r = source->out(src, src_end, &d, chunk + chunk_units);
    size_t n = static_cast<size_t>(d - chunk);
    // A decoder that asks to be called again without having consumed or
    // produced anything would loop forever: treat it as invalid input.
    if (r <= 0 && *src == before && n == carried && (r == CstranBufferFull || *src < src_end))
        return CstranFailed;
    // A lead surrogate is held back only while more units may follow; a lone
    // one at the very end goes to the target, which judges it.
    bool more_to_come = *src < src_end || r == CstranBufferFull;
    *held = (more_to_come && n > 0 && is_lead_surrogate(chunk[n - 1])) ? 1 : 0;
    *ready = n - *held;
    return r;
}

}  // namespace

int Charset::calculate(char const* begin, char const* end, Charset const* target,
                       size_t* out_size, CstranRecovery rec) const {
    TARVOKIT_TRACE();
    if (ascii_copy_ok(this, target, begin, end)) {
        *out_size = static_cast<size_t>(end - begin);
        return CstranDone;
    }
    if (char16_t const* map = table_into_utf8(this, target)) {
        *out_size = table_utf8_size(map, begin, end);
        return CstranDone;
    }
    char16_t chunk[chunk_units];
    char scratch[scratch_bytes];
    *out_size = 0;
    size_t carried = 0;
    int decoded = CstranDone;
    while (begin < end || decoded == CstranBufferFull) {
        size_t ready = 0, held = 0;
        decoded = decode_chunk(this, &begin, end, chunk, carried, &ready, &held);
        if (decoded > 0) return decoded;
        char16_t const* p = chunk;
        char16_t const* pe = chunk + ready;
        int encoded = CstranDone;
        do {
            char* d = scratch;
            encoded = target->in(&p, pe, &d, scratch + scratch_bytes, rec);
            if (encoded > 0) return encoded;
            *out_size += static_cast<size_t>(d - scratch);
            TARVOKIT_ASSERT(encoded == CstranDone || d > scratch);
        } while (p < pe || encoded == CstranBufferFull);
        if (held) chunk[0] = chunk[ready];
        carried = held;
    }
    return CstranDone;
}

// The destination must have room for the whole result. When it fills, the
// conversion stops there and reports -1; the cursors show how far it got.
int Charset::convert(char const** src, char const* src_end, char** dst, char const* dst_end,
                     Charset const* target, CstranRecovery rec) const {
    TARVOKIT_TRACE();
    if (src_end - *src <= dst_end - *dst && ascii_copy_ok(this, target, *src, src_end)) {
        size_t n = static_cast<size_t>(src_end - *src);
        if (n > 0) std::memcpy(*dst, *src, n);
        *src = src_end;
        *dst += n;
        return CstranDone;
    }
    if (char16_t const* map = table_into_utf8(this, target))
        return table_to_utf8(map, src, src_end, dst, dst_end);
    char16_t chunk[chunk_units];
    size_t carried = 0;
    int decoded = CstranDone;
    while (*src < src_end || decoded == CstranBufferFull) {
        size_t ready = 0, held = 0;
        decoded = decode_chunk(this, src, src_end, chunk, carried, &ready, &held);
        if (decoded > 0) return decoded;
        char16_t const* p = chunk;
        char16_t const* pe = chunk + ready;
        int encoded = target->in(&p, pe, dst, dst_end, rec);
        if (encoded != CstranDone) return encoded;
        if (held) chunk[0] = chunk[ready];
        carried = held;
    }
    return CstranDone;
}

}  // namespace tarvokit
