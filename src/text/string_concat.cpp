// Joining texts: String::add and String::concat for two operands, Concat
// and StringBuilder for many.
//
// Bytes stay unconverted whenever the character sets allow it: same
// character set, or a side labelled nocptrans (text joined byte for byte).
// Otherwise the result is the first character set, of the left text's, the
// right text's and the fallback, that holds both texts, in stop mode. Only
// what is not in that set already goes through a converter: a text in it is
// copied as it stands, and a text whose bytes are all ASCII is copied onto
// any set that keeps ASCII as it is (Charset::keeps_ascii). So `s = s + x`
// converts x alone while s keeps its set, and grows s in place.
#include <algorithm>
#include <cstring>

#include "base/value_limits.h"
#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "text/utf8_steps.h"
#include "text/required_pointer.h"

namespace tarvokit {
namespace {

Charset const* nocptrans_twin(Charset const* cs) {
    return GetCharsetByCSID(cs->get_row().csid | 0x10000);
}

String join_bytes(String const& a, String const& b, Charset const* cs) {
    String out(a.size() + b.size(), cs);
    char* p = out.write();
    if (a.size() > 0) std::memcpy(p, a.read(), a.size());
    if (b.size() > 0) std::memcpy(p + a.size(), b.read(), b.size());
    return out;
}

// Whether the bytes of `s` are its text in `cs` as well: it is in `cs`
// already (taken as it stands, as when both operands are in one set), or
// its bytes are all ASCII and both sets keep ASCII as it is.
bool same_bytes_in(String const& s, Charset const* cs) {
    Charset const* own = s.get_charset();
    return own == cs || (own->keeps_ascii() && cs->keeps_ascii() && ascii_only(s.read(), s.end()));
}

// The size of `s` converted into `cs` in stop mode; false when a character
// does not go in.
bool converted_size(String const& s, Charset const* cs, size_t* size) {
    *size = 0;
    return s.get_charset()->calculate(s.read(), s.end(), cs, size, CstranStop) == 0;
}

// A side of a join into `cs`: its size there, and whether it is copied.
struct Side {
    bool as_is;
    size_t size;
};

bool side_in(String const& s, Charset const* cs, Side* side) {
    side->as_is = same_bytes_in(s, cs);
    if (!side->as_is) return converted_size(s, cs, &side->size);
    side->size = s.size();
    return true;
}

// Writes `s` at *dst in `cs`, copied or converted in stop mode; true when
// all of it went in.
bool put_side(String const& s, Side const& side, char** dst, char const* dst_end,
              Charset const* cs) {
    if (side.as_is) {
        if (s.size() > 0) std::memcpy(*dst, s.read(), s.size());
        *dst += s.size();
        return true;
    }
    char const* src = s.read();
    int r = s.get_charset()->convert(&src, s.end(), dst, dst_end, cs, CstranStop);
    return r == 0 && src == s.end();
}

bool join_into(String const& a, String const& b, Charset const* cs, String* out) {
    Side side_a, side_b;
    if (!side_in(a, cs, &side_a) || !side_in(b, cs, &side_b)) return false;
    String joined(side_a.size + side_b.size, cs);
    if (joined.size() > 0) {
        char* dst = joined.write();
        char const* dst_end = dst + joined.size();
        if (!put_side(a, side_a, &dst, dst_end, cs) || !put_side(b, side_b, &dst, dst_end, cs))
            return false;
    }
    *out = std::move(joined);
    return true;
}

// The room `s` may take in `cs`, estimated without converting: a partial
// last unit of the source counts as a whole character.
uint64_t estimate_in(String const& s, Charset const* cs) {
    uint64_t min = s.get_charset()->get_row().min_bytes;
    return (s.size() + min - 1) / min * cs->get_row().max_bytes;
}

}  // namespace

String String::concat(String const& a, String const& b, Charset const* fallback) {
    TARVOKIT_TRACE();
    Charset const* a_cs = a.get_charset();
    Charset const* b_cs = b.get_charset();
    if (a_cs == b_cs || a_cs->is_nocptrans()) return join_bytes(a, b, a_cs);
    if (b_cs->is_nocptrans()) return join_bytes(a, b, nocptrans_twin(a_cs));
    String out;
    for (Charset const* cs : {a_cs, b_cs, fallback})
        if (cs != nullptr && join_into(a, b, cs, &out)) return out;
    throw cstran_chars_lost();
}

// The result keeps this text's set whenever the other text goes into it:
// then only the other text is copied or converted, onto the end of this
// one. A text that alone holds its buffer grows in place while the buffer
// has room, else moves into one of twice the joined size, so that repeated
// appends cost amortised linear time; a shared text is joined into a
// buffer of the joined size. When the other text does not go in, the set
// changes and concat converts both. *this changes only once the joined
// text exists.
void String::add(String const* other) { add_growing(other, buffer_->refs.load() == 1); }

void String::add_past(String const* other, String const& holder) {
    bool sole_end = buffer_->refs.load() == 1 ||
                    (holder.buffer_ == buffer_ && holder.data_ == data_ &&
                     holder.size_ <= size_ && buffer_->refs.load() == 2);
    add_growing(other, sole_end);
}

// The join of add: with `sole_end` no other holder of the buffer sees a
// byte past this text's end, so the text may grow there.
void String::add_growing(String const* other, bool sole_end) {
    auto fall_back = [&] { *this = concat(*this, *other, Charset::utf8); };
    Charset const* cs = charset_;
    Side side{true, other->size_};
    if (cs == other->charset_ || cs->is_nocptrans()) {
        // joined byte for byte
    } else if (other->charset_->is_nocptrans()) {
        cs = nocptrans_twin(cs);
    } else if (!side_in(*other, cs, &side)) {
        return fall_back();
    }
    size_t need = size_ + side.size;
    bool alone = sole_end;
    size_t offset = static_cast<size_t>(data_ - buffer_->bytes);
    if (alone && offset + need <= buffer_->capacity) {
        char* dst = buffer_->bytes + offset + size_;
        if (!put_side(*other, side, &dst, dst + side.size, cs)) return fall_back();
        size_ = need;
        charset_ = cs;
        return;
    }
    size_t room = alone ? std::max(need, std::min(need * 2, max_value_bytes)) : need;
    String grown = with_capacity(room, cs);
    char* dst = grown.buffer_->bytes;
    if (size_ > 0) std::memcpy(dst, data_, size_);
    dst += size_;
    if (!put_side(*other, side, &dst, dst + side.size, cs)) return fall_back();
    grown.size_ = need;
    *this = std::move(grown);
}

void String::add(String other) { add(&other); }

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
        size += estimate_in(part, target);
}

// Joins every part into `target`. On a part that does not go in, stores
// that part's character set in *out's label and returns false. A join that
// outgrows the estimated size (a character set whose widest character
// understates it, such as UTF-7) is sized exactly and made once more.
bool Concat::join(bool terminate, String* out) const {
    JoinResult r = join_sized(size, terminate, out);
    if (r != JoinResult::too_small) return r == JoinResult::done;
    uint64_t exact = 0;
    for (String const& part : parts) {
        size_t n = part.size();
        if (part.get_charset() != target && !converted_size(part, target, &n)) {
            *out = String(0, part.get_charset());
            return false;
        }
        exact += n;
    }
    r = join_sized(exact, terminate, out);
    if (r == JoinResult::too_small) throw cstran_chars_lost();  // sizes and conversion disagree
    return r == JoinResult::done;
}

Concat::JoinResult Concat::join_sized(uint64_t room, bool terminate, String* out) const {
    size_t zeros = terminate ? target->get_row().min_bytes : 0;
    String text(room + zeros, target);
    char* begin = text.size() > 0 ? text.write() : nullptr;
    char* dst = begin;
    char const* text_end = begin + room;
    for (String const& part : parts) {
        if (part.get_charset() == target) {
            if (part.size() > static_cast<size_t>(text_end - dst)) return JoinResult::too_small;
            if (part.size() > 0) std::memcpy(dst, part.read(), part.size());
            dst += part.size();
            continue;
        }
        char const* src = part.read();
        int r = part.get_charset()->convert(&src, part.end(), &dst, text_end, target, CstranStop);
        if (r == CstranBufferFull) return JoinResult::too_small;
        if (r != CstranDone || src != part.end()) {
            *out = String(0, part.get_charset());
            return JoinResult::failed;
        }
    }
    size_t written = static_cast<size_t>(dst - begin);
    if (zeros > 0) std::memset(dst, 0, zeros);
    text.resize(written);
    *out = text;
    return JoinResult::done;
}

// After `failed` could not be joined into the target: the target becomes
// that part's character set when it holds every part, else UTF-16LE.
void Concat::retarget(Charset const* failed) {
    auto total_in = [&](Charset const* cs, uint64_t* total) {
        *total = 0;
        for (String const& part : parts) {
            size_t n;
            if (!converted_size(part, cs, &n)) return false;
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
    b.append(String::fromBytes(required(text), Charset::utf8));
    return b;
}

}  // namespace tarvokit
