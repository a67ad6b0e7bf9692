// _ICUConverterCharset: every character set that ICU converts.
//
// The instance keeps one ICU converter as a template; each thread converts
// with its own clone, made on the thread's first use and closed when the
// thread ends, so the conversion paths take no locks.
//
// An ICU converter carries state between calls: output that did not fit the
// last buffer, and the shift state of stateful encodings. A call that
// continues exactly where the previous one ran out of room keeps that state;
// any other call starts from a reset converter, so that a conversion that was
// abandoned half-way never leaks into the next one.
#include <atomic>
#include <cstring>
#include <unordered_map>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include "tarvokit/trace.h"
#include "text/charset_impl.h"

namespace tarvokit {
namespace {

struct ThreadConverter {
    UConverter* cnv = nullptr;
    // Where a call that ran out of output room stopped; a call that starts
    // there continues the conversion, any other starts afresh.
    char const* to_resume = nullptr;
    char const* to_end = nullptr;
    bool to_pending = false;
    char16_t const* from_resume = nullptr;
    char16_t const* from_end = nullptr;
    bool from_pending = false;
    // Where the last step of next() ended, and the end of its range; null
    // once anything else has used the converter's to-Unicode side.
    char const* step_at = nullptr;
    char const* step_end = nullptr;
};

constexpr char32_t replacement_char = 0xFFFD;

std::atomic<uint64_t> next_serial{1};

// The calling thread's clones, by instance serial.
class ThreadConverters {
public:
    ThreadConverters() = default;
    ThreadConverters(ThreadConverters const&) = delete;
    ThreadConverters& operator=(ThreadConverters const&) = delete;
    ~ThreadConverters() {
        for (auto& [serial, tc] : map) ucnv_close(tc.cnv);
    }
    std::unordered_map<uint64_t, ThreadConverter> map;
};

thread_local ThreadConverters thread_converters;

// Every undecodable byte sequence reads as U+FFFD. ICU's own substitution
// gives U+001A instead for code pages whose substitution byte is SUB, which
// would pass invalid bytes off as a valid control character.
void to_unicode_replacement(void const*, UConverterToUnicodeArgs* args, char const*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;
    *status = U_ZERO_ERROR;
    UChar const replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// The last clone used on this thread: stepping through text asks for the
// same one once per character.
thread_local uint64_t last_serial = 0;
thread_local ThreadConverter* last_converter = nullptr;

// The calling thread's clone of `tmpl`, made on first use.
ThreadConverter& thread_converter(uint64_t serial, UConverter const* tmpl) {
    if (serial == last_serial) return *last_converter;
    auto& map = thread_converters.map;
    auto it = map.find(serial);
    if (it != map.end()) {
        last_serial = serial;
        last_converter = &it->second;
        return it->second;
    }
    TARVOKIT_ASSERT(tmpl != nullptr);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* clone = ucnv_clone(tmpl, &status);
    if (U_FAILURE(status) || clone == nullptr) throw_assert_failed();
    ThreadConverter& tc = map[serial];
    tc.cnv = clone;
    last_serial = serial;
    last_converter = &tc;
    return tc;
}

// Whether converting the rest of the input would write no byte at all: ICU
// reports a full destination before it looks at the next character, but
// default-ignorable code points (U+200B, U+FE0F, ...) vanish in the target,
// so text that ends in them has fitted when only they remain. A copy of the
// converter tries; the caller's converter keeps its state.
bool rest_writes_nothing(UConverter* cnv, UChar const* source, char16_t const* src_end) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* probe = ucnv_clone(cnv, &status);
    if (U_FAILURE(status) || probe == nullptr) return false;
    char scratch[64];
    char* target = scratch;
    UChar const* end = reinterpret_cast<UChar const*>(src_end);
    ucnv_fromUnicode(probe, &target, scratch + sizeof scratch, &source, end, nullptr, true,
                     &status);
    bool nothing = U_SUCCESS(status) && target == scratch && source == end;
    ucnv_close(probe);
    return nothing;
}

// Whether the converter keeps ASCII text as it is (Charset::keeps_ascii):
// UTF-8, US-ASCII and Latin-1 by their definition; a table of one or more
// bytes a character when each ASCII byte, alone and in a run of all of
// them, decodes to its own code point and encodes back to itself (an
// encoding with shift states or escapes, or with more than one byte a
// unit, never does).
bool converter_keeps_ascii(UConverter* cnv) {
    switch (ucnv_getType(cnv)) {
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
    case UCNV_UTF8: return true;
    case UCNV_SBCS:
    case UCNV_MBCS: break;
    default: return false;
    }
    char bytes[0x80];
    UChar units[0x80 + 8];
    char back[0x80 + 8];
    for (int b = 0; b < 0x80; ++b) bytes[b] = static_cast<char>(b);
    auto same = [&](int from, int n) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t decoded = ucnv_toUChars(cnv, units, 0x80 + 8, bytes + from, n, &status);
        if (U_FAILURE(status) || decoded != n) return false;
        for (int i = 0; i < n; ++i)
            if (units[i] != static_cast<UChar>(from + i)) return false;
        int32_t encoded = ucnv_fromUChars(cnv, back, 0x80 + 8, units, n, &status);
        return U_SUCCESS(status) && encoded == n && std::memcmp(back, bytes + from, static_cast<size_t>(n)) == 0;
    };
    for (int b = 0; b < 0x80; ++b)
        if (!same(b, 1)) return false;
    return same(0, 0x80);
}

}  // namespace

Charset const* load_generic_icu_charset(charset_st const& row, bool nocptrans) {
    return new _ICUConverterCharset(row, nocptrans);
}

// A converter that cannot be opened still gives an instance; its first use
// on any thread fails with assert_failed_exception.
_ICUConverterCharset::_ICUConverterCharset(charset_st const& row, bool nocptrans)
    : Charset(row, nocptrans), converter_(nullptr), serial_(next_serial.fetch_add(1)) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(row.icu_name, &status);
    if (U_FAILURE(status)) return;
    ucnv_setToUCallBack(cnv, to_unicode_replacement, nullptr, nullptr, nullptr, &status);
    converter_ = cnv;
    ascii_as_is = converter_keeps_ascii(cnv);
}

_ICUConverterCharset::~_ICUConverterCharset() {
    if (converter_ != nullptr) ucnv_close(converter_);
}

UConverter* _ICUConverterCharset::get_thread_local_converter() const {
    return thread_converter(serial_, converter_).cnv;
}

// A step continues the converter's state only when it starts exactly where
// this thread's previous step in this character set ended, in a range with
// the same end: a walk through a text decodes a stateful encoding (UTF-7)
// as the whole text reads. Any other step starts from a reset converter, so
// that a position read afresh always gives the same character, whatever was
// read before. A fixed-width set reads a tail shorter than one unit as one
// invalid character, as length() counts it.
char32_t _ICUConverterCharset::next(char const** cursor, char const* end) const {
    TARVOKIT_ASSERT(*cursor < end);
    if (fixed && static_cast<size_t>(end - *cursor) < row.min_bytes) {
        *cursor = end;
        return replacement_char;
    }
    ThreadConverter& tc = thread_converter(serial_, converter_);
    bool continuing = !tc.to_pending && tc.step_at == *cursor && tc.step_end == end;
    if (!continuing) {
        ucnv_resetToUnicode(tc.cnv);
        tc.to_pending = false;
    }
    char const* start = *cursor;
    UErrorCode status = U_ZERO_ERROR;
    UChar32 c = ucnv_getNextUChar(tc.cnv, cursor, end, &status);
    if (*cursor == start) ++*cursor;  // always make progress
    tc.step_at = *cursor;
    tc.step_end = end;
    if (U_FAILURE(status)) return replacement_char;
    return static_cast<char32_t>(c);
}

void _ICUConverterCharset::verify(char const* data, size_t size, size_t* valid_bytes,
                                  size_t* valid_chars, size_t* invalid_count,
                                  size_t* first_invalid) const {
    ThreadConverter& tc = thread_converter(serial_, converter_);
    ucnv_resetToUnicode(tc.cnv);
    tc.to_pending = false;
    tc.step_at = nullptr;
    char const* p = data;
    char const* end = data + size;
    while (p < end) {
        char const* step = p;
        UErrorCode status = U_ZERO_ERROR;
        UChar32 c = ucnv_getNextUChar(tc.cnv, &p, end, &status);
        if (status == U_INDEX_OUTOFBOUNDS_ERROR) break;
        if (U_FAILURE(status) || c == 0xFFFD) {
            if (*first_invalid == 0) *first_invalid = static_cast<size_t>(step - data) + 1;
            ++*invalid_count;
        } else {
            ++*valid_chars;
            *valid_bytes += static_cast<size_t>(p - step);
        }
        if (p == step) break;  // no progress: nothing more can be read
    }
    ucnv_resetToUnicode(tc.cnv);
}

CstranError _ICUConverterCharset::out(char const** src, char const* src_end, char16_t** dst,
                                      char16_t const* dst_end) const {
    ThreadConverter& tc = thread_converter(serial_, converter_);
    bool continuing = tc.to_pending && tc.to_resume == *src && tc.to_end == src_end;
    if (!continuing) ucnv_resetToUnicode(tc.cnv);
    tc.step_at = nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UChar* target = reinterpret_cast<UChar*>(*dst);
    ucnv_toUnicode(tc.cnv, &target, reinterpret_cast<UChar const*>(dst_end), src, src_end,
                   nullptr, true, &status);
    *dst = reinterpret_cast<char16_t*>(target);
    tc.to_pending = status == U_BUFFER_OVERFLOW_ERROR;
    tc.to_resume = *src;
    tc.to_end = src_end;
    if (status == U_ZERO_ERROR) return CstranDone;
    if (status == U_BUFFER_OVERFLOW_ERROR) return CstranBufferFull;
    ucnv_resetToUnicode(tc.cnv);
    return CstranFailed;
}

// A full destination is reported as such (-1), also when ICU has consumed all
// of the input and only holds the last bytes back: the caller calls again to
// drain them, or knows that the text was cut.
CstranError _ICUConverterCharset::in(char16_t const** src, char16_t const* src_end, char** dst,
                                     char const* dst_end, CstranRecovery rec) const {
    ThreadConverter& tc = thread_converter(serial_, converter_);
    bool continuing = tc.from_pending && tc.from_resume == *src && tc.from_end == src_end;
    if (!continuing) ucnv_resetFromUnicode(tc.cnv);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(tc.cnv,
                          rec == CstranStop ? UCNV_FROM_U_CALLBACK_STOP
                                            : UCNV_FROM_U_CALLBACK_SUBSTITUTE,
                          nullptr, nullptr, nullptr, &status);
    UChar const* source = reinterpret_cast<UChar const*>(*src);
    ucnv_fromUnicode(tc.cnv, dst, dst_end, &source, reinterpret_cast<UChar const*>(src_end),
                     nullptr, true, &status);
    *src = reinterpret_cast<char16_t const*>(source);
    if (status == U_BUFFER_OVERFLOW_ERROR && rest_writes_nothing(tc.cnv, source, src_end)) {
        *src = src_end;
        status = U_ZERO_ERROR;
    }
    tc.from_pending = status == U_BUFFER_OVERFLOW_ERROR;
    tc.from_resume = *src;
    tc.from_end = src_end;
    if (status == U_ZERO_ERROR) return CstranDone;
    if (status == U_BUFFER_OVERFLOW_ERROR) return CstranBufferFull;
    ucnv_resetFromUnicode(tc.cnv);
    return CstranFailed;
}

}  // namespace tarvokit
