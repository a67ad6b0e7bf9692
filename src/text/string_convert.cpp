// Re-encoding of String values, and their conversion to the standard string
// types and to file-system paths.
//
// String::convert relabels where no bytes need to change (to binary, or from
// binary after checking the bytes) and otherwise re-encodes into one new
// buffer through the chunked conversion of the character sets. A failed
// conversion leaves the String as it was.
#include <cstring>
#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"

namespace tarvokit {

bool String::followed_by_zeros(size_t n) const noexcept {
    char const* after = data_ + size_;
    size_t room = buffer_->capacity - static_cast<size_t>(after - buffer_->bytes);
    if (room < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (after[i] != 0) return false;
    return true;
}

// Replaces the text with a private copy of [data, data + size) labelled
// `cs`, followed by `zeros` zero bytes.
void String::make_terminated_copy(char const* data, size_t size, Charset const* cs,
                                  size_t zeros) {
    String fresh = with_capacity(size + zeros, cs);
    char* bytes = fresh.buffer_->bytes;
    if (size > 0) std::memcpy(bytes, data, size);
    std::memset(bytes + size, 0, zeros);
    fresh.size_ = size;
    *this = std::move(fresh);
}

void String::convert(Charset const* target, ConFlags flags, CstranRecovery rec) {
    TARVOKIT_TRACE();
    bool terminate = (flags & ConTerminate) != 0;
    bool unshare = (flags & ConUnshare) != 0;
    size_t target_min = target->get_row().min_bytes;

    if (target == charset_ && (!terminate || followed_by_zeros(charset_->get_row().min_bytes)) &&
        (!unshare || buffer_->refs.load() <= 1))
        return;

    // Relabelling: the bytes stay as they are. A byte-order mark that binary
    // bytes begin with is dropped when the new set has one.
    if (target == Charset::binary || charset_ == Charset::binary) {
        char const* data = data_;
        size_t size = size_;
        if (charset_ == Charset::binary && target != Charset::binary) {
            size_t valid_bytes = 0, valid_chars = 0, invalid = 0, first_invalid = 0;
            target->verify(data, size, &valid_bytes, &valid_chars, &invalid, &first_invalid);
            if (invalid > 0 && rec == CstranStop) throw string_buffer_invalid_exception(first_invalid);
            charset_st const& row = target->get_row();
            if (row.bom_length > 0 && size > row.bom_length &&
                std::memcmp(data, row.bom, row.bom_length) == 0) {
                data += row.bom_length;
                size -= row.bom_length;
            }
        }
        // The end of the view does not move, so the zeros behind it are the same.
        if (terminate && !followed_by_zeros(target_min)) {
            make_terminated_copy(data, size, target, target_min);
            return;
        }
        data_ = data;
        size_ = size;
        charset_ = target;
        return;
    }

    // Re-encoding into one new buffer, sized by the estimate unless asked to
    // be exact; an estimate that proves short (utf-7 needs more bytes than
    // its widest character suggests) is followed by an exact count.
    size_t terminator = terminate ? target_min : 0;
    bool exact = (flags & ConExact) != 0;
    size_t room = 0;
    for (;;) {
        if (exact) {
            if (charset_->calculate(data_, end(), target, &room, rec) != CstranDone)
                throw cstran_chars_lost();
        } else {
            room = size_ / charset_->get_row().min_bytes * target->get_row().max_bytes;
        }
        String fresh = with_capacity(room + terminator, target);
        char const* src = data_;
        char* dst = fresh.buffer_->bytes;
        int r = charset_->convert(&src, end(), &dst, dst + room, target, rec);
        if (r == CstranBufferFull && !exact) {
            exact = true;
            continue;
        }
        if (r != CstranDone) throw cstran_chars_lost();
        fresh.size_ = static_cast<uint64_t>(dst - fresh.buffer_->bytes);
        std::memset(dst, 0, terminator);
        *this = std::move(fresh);
        return;
    }
}

namespace {

// An encoder that runs out of room may have written only the first bytes of
// its last character. Those bytes read back as U+FFFD: cut the text before
// them, so that the terminator follows whole characters (for UTF-16 and
// UTF-32 also whole units). A genuine U+FFFD at the cut goes with them.
char* whole_characters_end(Charset const* cs, char* begin, char* end) {
    char const* p = begin;
    char const* last = begin;
    char32_t c = 0;
    while (p < end) {
        last = p;
        c = cs->next(&p, end);
    }
    return c == 0xFFFD ? const_cast<char*>(last) : end;
}

}  // namespace

int String::strcpy(char* dst, size_t dst_size, Charset const* target, CstranRecovery rec) const {
    TARVOKIT_TRACE();
    size_t zeros = target->get_row().min_bytes;
    TARVOKIT_ASSERT(dst_size >= zeros);
    char const* src = data_;
    char* d = dst;
    int r = charset_->convert(&src, end(), &d, dst + dst_size - zeros, target, rec);
    if (r == CstranBufferFull) d = whole_characters_end(target, dst, d);
    std::memset(d, 0, zeros);
    return r;
}

std::string String::u8str() const {
    TARVOKIT_TRACE();
    String copy(*this);
    copy.convert(Charset::utf8, ConNone, CstranSubstitute);
    return std::string(copy.read(), copy.size());
}

std::u16string String::u16str() const {
    TARVOKIT_TRACE();
    String copy(*this);
    copy.convert(Charset::utf16le, ConNone, CstranSubstitute);
    std::u16string units(copy.size() / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), copy.read(), units.size() * 2);
    return units;
}

}  // namespace tarvokit
