// tokenize: text to tokens in one pass, without copying text.
//
// The text is walked one code point at a time with the character set's
// `next`. Three counters give every position: n (code points read so far),
// line_start (n at the start of the current line) and line. A code point that
// is looked at and not taken is read again as the start of the next token.
#include "frontend/tokenizer.h"

#include <algorithm>
#include <unicode/uchar.h>

#include "platform/memory_advice.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

constexpr char32_t replacement_char = 0xFFFD;

bool is_punctuation(char32_t c) {
    switch (c) {
    case '!': case '"': case '#': case '$': case '%': case '&': case '\'':
    case '(': case ')': case '*': case '+': case ',': case '-': case '.':
    case '/': case ':': case ';': case '<': case '=': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '{': case '}':
        return true;
    default:
        return false;
    }
}

// Hexadecimal digits are ASCII only, tested by code point.
bool is_hex_digit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool is_blank(char32_t c) { return u_isblank(static_cast<UChar32>(c)); }
bool is_digit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }

bool starts_identifier(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c)) || c == '_' || c == replacement_char;
}

bool continues_identifier(char32_t c) {
    return u_isalnum(static_cast<UChar32>(c)) || c == '_' || c == replacement_char;
}

class Reader {
public:
    Reader(char const* begin, char const* end, Charset const* cs)
        : begin_(begin), pos_(begin), end_(end), cs_(cs) {}

    bool at_end() const { return pos_ >= end_; }

    document_position_st position() const {
        return {n_, static_cast<int32_t>(pos_ - begin_), line_, n_ - line_start_ + 1};
    }

    char const* cursor() const { return pos_; }

    char32_t read() {
        char32_t c = cs_->next(&pos_, end_);
        ++n_;
        return c;
    }

    // Takes the next code point when `accept` holds for it; false at the end
    // or when it was left in place.
    template <class Accept>
    bool take_if(Accept accept) {
        if (at_end()) return false;
        char const* after = pos_;
        char32_t c = cs_->next(&after, end_);
        if (!accept(c)) return false;
        pos_ = after;
        ++n_;
        return true;
    }

    template <class Accept>
    void take_while(Accept accept) {
        while (take_if(accept)) {
        }
    }

    void new_line() {
        ++line_;
        line_start_ = n_;
    }

private:
    char const* begin_;
    char const* pos_;
    char const* end_;
    Charset const* cs_;
    int32_t n_ = 0;
    int32_t line_start_ = 0;
    int32_t line_ = 1;
};

// Reads the rest of the token whose first code point `c` was just read and
// returns its kind.
int scan_token(Reader& r, char32_t c) {
    switch (c) {
    case '\t':
    case ' ':
        r.take_while(is_blank);
        return TOKEN_BLANK;
    case '\n':
        r.take_if([](char32_t x) { return x == '\r'; });
        r.new_line();
        return TOKEN_LINE_END;
    case '\r':
        r.take_if([](char32_t x) { return x == '\n'; });
        r.new_line();
        return TOKEN_LINE_END;
    case '0':
        if (r.take_if([](char32_t x) { return x == 'h' || x == 'H'; })) {
            r.take_while(is_hex_digit);
            return TOKEN_BINARY;
        }
        if (r.take_if([](char32_t x) { return x == 'x' || x == 'X'; })) {
            r.take_while(is_hex_digit);
            return TOKEN_HEX;
        }
        r.take_while(is_digit);
        return TOKEN_DIGITS;
    default:
        break;
    }
    if (c >= '1' && c <= '9') {
        r.take_while(is_digit);
        return TOKEN_DIGITS;
    }
    if (is_punctuation(c)) return static_cast<int>(c);
    if (starts_identifier(c)) {
        r.take_while(continues_identifier);
        return TOKEN_IDENTIFIER;
    }
    return TOKEN_OTHER;
}

constexpr size_t small_token_block = 16 * 1024 / sizeof(token_st);

}  // namespace

void tokenize(char const* begin, char const* end, Charset const* charset,
              std::vector<token_st>* out) {
    TARVOKIT_TRACE();
    size_t min_bytes = charset->get_row().min_bytes;
    size_t wanted = (static_cast<size_t>(end - begin) / (min_bytes ? min_bytes : 1)) / 2;
    // A short program's tokens start in a block of the allocator's small
    // sizes: each size above them opens a region of its own, which a
    // CGI request pays for in fresh memory.
    wanted = std::max(wanted, small_token_block);
    if (out->capacity() < wanted) {
        out->reserve(wanted);
        // The tokens of a large module fill tens of megabytes in one pass.
        advise_large_pages(out->data(), out->capacity() * sizeof(token_st));
    }

    Reader r(begin, end, charset);
    while (!r.at_end()) {
        token_st t{};
        t.location.start = r.position();
        t.begin = r.cursor();
        t.kind = scan_token(r, r.read());
        t.location.end = r.position();
        t.end = r.cursor();
        t.byte_length = t.end - t.begin;
        t.charset = charset;
        t.source = begin;
        out->push_back(t);
    }
}

}  // namespace tarvokit
