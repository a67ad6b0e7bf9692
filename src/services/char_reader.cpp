// Reading whole characters from a byte source, taken in blocks.
#include "services/char_reader.h"

#include <cstring>
#include <istream>

#include "platform/file_io.h"
#include "tarvokit/charset.h"

namespace tarvokit {

namespace {

constexpr char32_t replacement_char = 0xFFFD;

unsigned byte_at(char const* p) { return static_cast<unsigned char>(*p); }

// Bytes in the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
size_t utf8_length(unsigned lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The decoder stops a UTF-8 sequence before its first wrong byte, so a
// replacement that used every pending byte is a correct prefix unless the
// sequence is already whole (then it is a real U+FFFD).
PendingChar classify_utf8(char const* begin, char const* end, char const* stop) {
    size_t need = utf8_length(byte_at(begin));
    size_t have = static_cast<size_t>(end - begin);
    if (need == 0 || stop < end) return PendingChar::invalid;
    return have < need ? PendingChar::incomplete : PendingChar::complete;
}

PendingChar classify_utf16le(char const* begin, char const* end) {
    char32_t unit = byte_at(begin) | (byte_at(begin + 1) << 8);
    if (end - begin == 2 && unit >= 0xD800 && unit <= 0xDBFF) return PendingChar::incomplete;
    if (unit == replacement_char && end - begin == 2) return PendingChar::complete;
    return PendingChar::invalid;
}

// Any other multi-byte set: the pending bytes are a prefix when some next
// byte either completes a character with them or still leaves one pending.
PendingChar classify_by_probe(Charset const* cs, char const* begin, char const* end) {
    size_t have = static_cast<size_t>(end - begin);
    if (have >= cs->get_row().max_bytes || cs->get_row().min_bytes != 1)
        return have >= cs->get_row().max_bytes ? PendingChar::invalid : PendingChar::incomplete;
    char probe[16];
    std::memcpy(probe, begin, have);
    for (unsigned b = 0; b < 256; ++b) {
        probe[have] = static_cast<char>(b);
        char const* cursor = probe;
        cs->next(&cursor, probe + have + 1);
        if (cursor == probe + have + 1) return PendingChar::incomplete;
    }
    return PendingChar::invalid;
}

// Which rule decides about pending bytes: the UTF-8 and UTF-16LE decoders
// tell a prefix from a wrong sequence by themselves, any other set is probed.
enum class Rule { utf8, utf16le, probe };

Rule rule_of(Charset const* cs) {
    if (cs == Charset::utf8) return Rule::utf8;
    if (cs == Charset::utf16le) return Rule::utf16le;
    if (cs == Charset::binary) return Rule::probe;  // never pending
    char const* icu = cs->get_row().icu_name;
    if (icu && std::strcmp(icu, "UTF-8") == 0) return Rule::utf8;
    if (icu && std::strcmp(icu, "UTF-16LE") == 0) return Rule::utf16le;
    return Rule::probe;
}

PendingChar classify(Charset const* cs, Rule rule, char const* begin, char const* end) {
    char const* cursor = begin;
    char32_t c = cs->next(&cursor, end);
    if (c != replacement_char && cursor == end) return PendingChar::complete;
    if (rule == Rule::utf8) return classify_utf8(begin, end, cursor);
    if (rule == Rule::utf16le) return classify_utf16le(begin, end);
    if (c != replacement_char || cursor < end) return PendingChar::invalid;
    return classify_by_probe(cs, begin, end);
}

}  // namespace

PendingChar classify_pending(Charset const* cs, char const* begin, char const* end) {
    return classify(cs, rule_of(cs), begin, end);
}

namespace {

constexpr size_t staging_bytes = 16384;

// Bytes taken from the source ahead of decoding, in blocks. A block never
// holds more than the characters still wanted can take (each takes at
// least one code unit) nor more than the output has room for (a character
// is stored as it came, or as a "?" no longer than it), so no byte past
// the characters asked for is taken, and none taken is lost.
struct Staging {
    Staging(ByteSource source_, void* ctx_) : source(source_), ctx(ctx_) {}

    ByteSource source;
    void* ctx;
    char bytes[staging_bytes];  // not cleared: only bytes[at, end) are read
    size_t at = 0, end = 0;
    bool ended = false;

    size_t available() const { return end - at; }

    // Refills when fewer than `unit` bytes wait; `most` bounds what may wait.
    void fill(size_t unit, size_t most) {
        if (available() >= unit || ended) return;
        std::memmove(bytes, bytes + at, available());
        end = available();
        at = 0;
        size_t want = (most < staging_bytes ? most : staging_bytes) / unit * unit;
        if (want <= end) return;
        size_t n = source(ctx, bytes + end, want - end);
        if (n < want - end) ended = true;
        end += n;
    }
};

// The length of the run of bytes at `p` (at most `n`) that are whole
// characters by themselves: any byte of binary, ASCII bytes of UTF-8.
size_t single_byte_run(Rule rule, Charset const* cs, char const* p, size_t n) {
    if (cs == Charset::binary) return n;
    if (rule != Rule::utf8) return 0;
    size_t i = 0;
    while (i < n && byte_at(p + i) < 0x80) ++i;
    return i;
}

}  // namespace

size_t read_chars(ByteSource source, void* ctx, Charset const* cs, char* buffer, size_t size,
                  size_t count, size_t* chars_read) {
    size_t unit = cs->get_row().min_bytes ? cs->get_row().min_bytes : 1;
    char* start = buffer;
    char* pos = buffer;
    char* const limit = buffer + size;
    Rule rule = rule_of(cs);
    Staging staged(source, ctx);
    while (count > 0 && static_cast<size_t>(limit - pos) >= unit) {
        size_t room = static_cast<size_t>(limit - pos);
        staged.fill(unit, count * unit < room ? count * unit : room);
        if (start == pos) {
            size_t run = single_byte_run(rule, cs, staged.bytes + staged.at, staged.available());
            run = run < count ? run : count;
            run = run < room ? run : room;
            if (run > 0) {
                std::memcpy(pos, staged.bytes + staged.at, run);
                staged.at += run;
                start = pos += run;
                *chars_read += run;
                count -= run;
                continue;
            }
        }
        size_t n = staged.available() < unit ? staged.available() : unit;
        std::memcpy(pos, staged.bytes + staged.at, n);
        staged.at += n;
        pos += n;
        if (n < unit) break;
        PendingChar state = classify(cs, rule, start, pos);
        if (state == PendingChar::incomplete) {
            if (static_cast<size_t>(pos - start) < cs->get_row().max_bytes) continue;
            state = PendingChar::invalid;
        }
        if (state == PendingChar::invalid) {
            String question("?");
            question.convert(cs, ConNone, CstranSubstitute);
            if (question.size() > static_cast<size_t>(limit - start)) {
                pos = start;  // no room even for the mark: drop the bad bytes
                break;
            }
            std::memcpy(start, question.read(), question.size());
            pos = start + question.size();
        }
        start = pos;
        ++*chars_read;
        --count;
    }
    return static_cast<size_t>(pos - buffer);
}

size_t fd_byte_source(void* fd_ptr, char* dst, size_t n) {
    int64_t r = os_read(*static_cast<int*>(fd_ptr), dst, n);
    return r < 0 ? 0 : static_cast<size_t>(r);
}

size_t stream_byte_source(void* istream_ptr, char* dst, size_t n) {
    auto* in = static_cast<std::istream*>(istream_ptr);
    if (!*in) return 0;
    in->read(dst, static_cast<std::streamsize>(n));
    return static_cast<size_t>(in->gcount());
}

}  // namespace tarvokit
