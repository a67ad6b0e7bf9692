// Joining texts: String::add and String::concat for two operands, Concat
// and StringBuilder for many.
//
// Bytes stay unconverted whenever the character sets allow it: same
// character set, or a side labelled nocptrans (text joined byte for byte).
// Otherwise the texts are converted, in stop mode, into the first character
// set that can hold all of them.
#include <cstring>
#include <stdexcept>

#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

String join_bytes(String const& a, String const& b, Charset const* cs) {
    String out(a.size() + b.size(), cs);
    char* p = out.write();
    if (a.size() > 0) std::memcpy(p, a.read(), a.size());
    if (b.size() > 0) std::memcpy(p + a.size(), b.read(), b.size());
    return out;
}

bool size_in(String const& s, Charset const* cs, size_t* size) {
    *size = 0;
    return s.get_charset()->calculate(s.read(), s.end(), cs, size, CstranStop) == 0;
}

// Converts `s` into [*dst, dst_end) in stop mode; true when all of it went in.
bool convert_into(String const& s, char** dst, char const* dst_end, Charset const* cs) {
    char const* src = s.read();
    int r = s.get_charset()->convert(&src, s.end(), dst, dst_end, cs, CstranStop);
    return r == 0 && src == s.end();
}

bool join_converted(String const& a, String const& b, Charset const* cs, String* out) {
    size_t size_a, size_b;
    if (!size_in(a, cs, &size_a) || !size_in(b, cs, &size_b)) return false;
    String joined(size_a + size_b, cs);
    if (joined.size() > 0) {
        char* dst = joined.write();
        char const* dst_end = dst + joined.size();
        if (!convert_into(a, &dst, dst_end, cs) || !convert_into(b, &dst, dst_end, cs))
            return false;
    }
    *out = joined;
    return true;
}

}  // namespace

String String::concat(String const& a, String const& b, Charset const* fallback) {
    TARVOKIT_TRACE();
    Charset const* a_cs = a.get_charset();
    Charset const* b_cs = b.get_charset();
    if (a_cs == b_cs || a_cs->is_nocptrans()) return join_bytes(a, b, a_cs);
    if (b_cs->is_nocptrans())
        return join_bytes(a, b, GetCharsetByCSID(a_cs->get_row().csid | 0x10000));
    String out;
    for (Charset const* cs : {a_cs, b_cs, fallback})
        if (cs != nullptr && join_converted(a, b, cs, &out)) return out;
    throw cstran_chars_lost();
}

// Text this String alone holds, in the other's character set, grows in
// place when its buffer has room, else into a buffer of twice the joined
// size: repeated appends cost amortised linear time. Other cases join into
// a new text; *this changes only once the joined text exists.
void String::add(String const* other) {
    if (other->charset_ == charset_ && other->buffer_ != buffer_ &&
        buffer_->refs.load() == 1) {
        size_t offset = static_cast<size_t>(data_ - buffer_->bytes);
        size_t need = size_ + other->size_;
        if (offset + need <= buffer_->capacity) {
            if (other->size_ > 0) std::memcpy(buffer_->bytes + offset + size_, other->data_, other->size_);
            size_ = need;
            return;
        }
        String grown = with_capacity(need * 2, charset_);
        char* p = grown.buffer_->bytes;
        if (size_ > 0) std::memcpy(p, data_, size_);
        std::memcpy(p + size_, other->data_, other->size_);
        grown.size_ = need;
        *this = std::move(grown);
        return;
    }
    *this = concat(*this, *other, Charset::utf8);
}

void String::add(String other) { *this = concat(*this, other, Charset::utf8); }

// ---- Concat ----

Concat::Concat() : target(nullptr), size(0) {}

Concat::Concat(Charset const* target) : target(target), size(0) {}

Concat::~Concat() = default;

void Concat::append(String const& part) {
    TARVOKIT_TRACE();
    parts.push_back(part);
    Charset const* cs = part.get_charset();
    if (target == nullptr) target = cs;
    if (target == cs || target == Charset::binary)
        size += part.size();
    else
        size += part.size() / cs->get_row().min_bytes * target->get_row().max_bytes;
}

// Joins every part into `target`; on a part that does not go in, stores
// that part's character set in *out's label and returns false.
bool Concat::join(bool terminate, String* out) const {
    size_t zeros = terminate ? target->get_row().min_bytes : 0;
    String text(size + zeros, target);
    char* begin = text.size() > 0 ? text.write() : nullptr;
    char* dst = begin;
    char const* text_end = begin + size;
    for (String const& part : parts) {
        if (part.get_charset() == target) {
            if (part.size() > static_cast<size_t>(text_end - dst))
                throw std::runtime_error("string resize heap overflow");
            if (part.size() > 0) std::memcpy(dst, part.read(), part.size());
            dst += part.size();
        } else if (!convert_into(part, &dst, text_end, target)) {
            *out = String(0, part.get_charset());
            return false;
        }
    }
    size_t written = static_cast<size_t>(dst - begin);
    if (zeros > 0) std::memset(dst, 0, zeros);
    text.resize(written);
    *out = text;
    return true;
}

// After `failed` could not be joined into the target: the target becomes
// that part's character set when it holds every part, else UTF-16LE.
void Concat::retarget(Charset const* failed) {
    auto total_in = [&](Charset const* cs, uint64_t* total) {
        *total = 0;
        for (String const& part : parts) {
            size_t n;
            if (!size_in(part, cs, &n)) return false;
            *total += n;
        }
        return true;
    };
    uint64_t total;
    if (total_in(failed, &total)) {
        target = failed;
    } else if (total_in(Charset::utf16le, &total)) {
        target = Charset::utf16le;
    } else {
        target = Charset::utf16le;
        throw cstran_chars_lost();
    }
    size = total;
}

String Concat::to_string(bool terminate) {
    TARVOKIT_TRACE();
    if (parts.empty()) return String(0, target ? target : Charset::ascii);
    if (parts.size() == 1 && parts.front().get_charset() == target) return parts.front();
    // The first join may switch the target once to a part's character set
    // and once more to UTF-16LE; a join that still fails cannot succeed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        String out;
        if (join(terminate, &out)) return out;
        retarget(out.get_charset());
    }
    throw cstran_chars_lost();
}

StringBuilder::StringBuilder() = default;

StringBuilder::~StringBuilder() = default;

StringBuilder& operator<<(StringBuilder& b, char const* text) {
    b.append(String::fromBytes(text, Charset::utf8));
    return b;
}

}  // namespace tarvokit
