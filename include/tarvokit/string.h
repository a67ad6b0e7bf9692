// String: the one text type of the engine.
//
// A String is a view (data, size) into a shared, reference-counted byte
// buffer, together with the Charset its bytes are written in. Copies and
// substrings share the buffer; write() copies it first when it is shared.
// The bytes are never re-encoded implicitly: conversion is explicit (convert,
// u8str, u16str, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>  // declares std::string and std::u16string for u8str and u16str

#include "tarvokit/export.h"
#include "tarvokit/ref_count.h"

namespace tarvokit {

class Charset;
class Collation;
class String;

// The reference count of a shared buffer: Strings sharing a buffer may live
// on different threads (see ref_count.h for when its changes are atomic).
using RefCount = Counter<int64_t>;

// The shared byte buffer behind String values.
struct StringBuffer {
    char* bytes;        // never null; a zero-byte block is still a block
    uint64_t capacity;  // bytes in `bytes`
    RefCount refs;      // String values sharing it
};

// The one buffer of every empty String made by the default or sized
// constructor. It is never counted (its refs stay at a constant that makes
// every write copy it first), so threads never write to it.
TARVOKIT_API extern StringBuffer string_empty_buffer;

// Bits of String::convert.
enum ConFlags : uint32_t {
    ConNone = 0,
    ConTerminate = 1,  // leave zero bytes of the target's minimum width after the text
    ConUnshare = 2,    // make the buffer private even when nothing is re-encoded
    ConExact = 4,      // size a new buffer exactly instead of by estimate
};
inline ConFlags operator|(ConFlags a, ConFlags b) {
    return static_cast<ConFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// What a conversion does with a character the target cannot hold.
enum CstranRecovery : int32_t {
    CstranSubstitute = 0,
    CstranStop = 1,
};

// Result of one conversion step.
enum CstranError : int32_t {
    CstranDone = 0,
    CstranFailed = 1,       // unrepresentable character (stop mode) or invalid input
    CstranBufferFull = -1,  // output full while input remained
};

// Thrown by the checked copy helpers when the destination is too small.
class TARVOKIT_API copy_buffer_too_small {};

// Thrown when text cannot be re-encoded without losing characters, or when
// the re-encoded text would not fit its buffer.
class TARVOKIT_API cstran_chars_lost {};

// Thrown when bytes labelled binary are relabelled, in stop mode, with a
// character set they are not valid in.
class TARVOKIT_API string_buffer_invalid_exception {
public:
    explicit string_buffer_invalid_exception(uint64_t pos) noexcept : position(pos) {}
    uint64_t position;  // 1-based byte position of the first invalid unit
};

// n bytes, or the text with its NUL, into dst; copy_buffer_too_small when
// they need more than dst_size bytes (copy_cstring_checked first fills dst).
// A null src (for copy_bytes_checked, of n above 0) or a null dst with
// bytes to receive raises RuntimeError 11.
TARVOKIT_API void copy_bytes_checked(void* dst, size_t dst_size, void const* src, size_t n);
TARVOKIT_API void copy_cstring_checked(char* dst, size_t dst_size, char const* src);

// A borrowed text slice: needles, separators and replacements of the
// search members. The caller keeps the bytes alive during the call.
struct const_string_st {
    char const* begin;
    char const* end;
    Charset const* charset;
};

// Called once per match of String::scan; returning false stops the scan.
// char_pos is the match's character index in the text, match_chars its
// length in characters of the text.
using string_scan_callback = bool (*)(String const& text, char const* match_begin,
                                      char const* match_end, size_t char_pos,
                                      size_t needle_index, size_t match_chars, void* ctx);

class TARVOKIT_API String {
public:
    // ---- construction and lifetime ----
    String() noexcept;
    String(size_t n, Charset const* cs);
    String(char const* text);
    String(char32_t const* text);
    String(char16_t const* text);   // UTF-16LE units, zero-terminated
    String(wchar_t const* text);    // UTF-32LE units here (32-bit wchar_t)
    // Copies share the buffer (one count increment; none for the empty one).
    String(String const& s) noexcept
        : data_(s.data_), charset_(s.charset_), buffer_(s.buffer_), size_(s.size_) {
        acquire_buffer(buffer_);
    }
    // A move takes the view; the moved-from value keeps a valid (empty) view
    // of the shared empty buffer.
    String(String&& s) noexcept
        : data_(s.data_), charset_(s.charset_), buffer_(s.buffer_), size_(s.size_) {
        s.forget();
    }
    String(String const& s, char const* begin, char const* end) noexcept;
    ~String() { release(); }

    String& operator=(String const& s) noexcept;
    String& operator=(String&& s) noexcept {
        if (this != &s) {
            release();
            data_ = s.data_;
            charset_ = s.charset_;
            buffer_ = s.buffer_;
            size_ = s.size_;
            s.forget();
        }
        return *this;
    }

    static String fromBytes(char const* text, Charset const* cs);
    static String fromBytes(char const* bytes, size_t n, Charset const* cs);

    // ---- access ----
    char const* read() const noexcept { return data_; }
    char const* end() const noexcept { return data_ + size_; }
    size_t size() const noexcept { return size_; }
    Charset const* get_charset() const noexcept { return charset_; }
    // The bytes to write, in a buffer no other value shares (copied first
    // when shared).
    char* write() {
        if (buffer_->refs.load() > 1) do_copy_on_write();
        return const_cast<char*>(data_);
    }
    void resize(size_t n);

    // ---- characters, search and replace (string_search.cpp) ----
    // Positions are 0-based character indexes and byte offsets from read().
    size_t length() const;
    String substr(size_t pos, size_t len) const;
    size_t align(size_t n);
    bool chrstr(char32_t c, int* index, size_t* begin, size_t* end) const;
    bool christr(char32_t c, int* index, size_t* begin, size_t* end) const;
    bool strstr(String const& needle, size_t* char_pos, size_t* byte_begin, size_t* byte_end,
                size_t skip) const;
    int scan(const_string_st const& needle, size_t& pos, string_scan_callback callback,
             void* ctx) const;
    int scan(const_string_st const* needles, size_t n, size_t& pos,
             string_scan_callback callback, void* ctx) const;
    // Splits at the separators and hands each piece, in order, to `piece`
    // (pieces share this text's buffer); an empty tail is not a piece.
    void explode(const_string_st const* separators, size_t n, bool keep_separator,
                 void (*piece)(String const& text, void* ctx), void* ctx) const;
    String strmultitran(const_string_st* search, size_t n, const_string_st* replace) const;
    String strtran(String search, String replacement) const;
    int cmp(String const& other, Collation const* coll) const;
    int cmp(String const* other, Collation const* coll) const;

    // ---- joining (string_concat.cpp) ----
    // *this = concat(*this, other, Charset::utf8)
    void add(String const* other);
    void add(String other);
    // add, where `holder` may share this text's buffer: when it and this
    // text are the buffer's only holders, both starting at one byte and
    // `holder` no longer than this text, the bytes past this text's end are
    // nobody's and this text grows into them as if it held the buffer
    // alone; `holder` keeps its text. (`s = s + a + b` appends to the copy
    // of s on the stack this way while s still holds the old text.)
    void add_past(String const* other, String const& holder);
    // Joins two texts, converting only when their character sets differ;
    // throws cstran_chars_lost when no character set holds both.
    static String concat(String const& a, String const& b, Charset const* fallback);

    // ---- trimming and tests (string_trim.cpp), case (string_case.cpp) ----
    // Trimming moves the view; it never copies bytes.
    void ltrim(bool (*pred)(char32_t));
    void rtrim(bool (*pred)(char32_t));
    void ltrim();  // blanks (u_isblank)
    void rtrim();
    void alltrim();
    void ltrim_classic_space();
    void ltrim_classic_tab();
    void ltrim_classic_space_or_tab();
    void rtrim_endl();  // blanks, then one line end
    void ltrim(String const& t);  // leading repetitions of t
    void ltrim(Collation const* coll, String const* (*first)(void* ctx),
               String const* (*next)(void* ctx), void* ctx);
    void rtrim(Collation const* coll, String const* (*first)(void* ctx),
               String const* (*next)(void* ctx), void* ctx);
    bool is_empty() const;  // empty or white space only
    String lower() const;
    String upper() const;

    // The buffer this view lies in (for code that checks sharing).
    StringBuffer const* buffer() const noexcept { return buffer_; }

    // ---- conversion (string_convert.cpp) ----
    // Re-encodes (or relabels) the text in place; see ConFlags.
    void convert(Charset const* target, ConFlags flags = ConNone,
                 CstranRecovery rec = CstranSubstitute);
    // Converts into dst and terminates it with the target's narrowest
    // character width of zeros; returns the CstranError of the conversion.
    int strcpy(char* dst, size_t dst_size, Charset const* target, CstranRecovery rec) const;
    // Copies of the text as UTF-8 and UTF-16 (callers include <string>);
    // paths convert in tarvokit/string_path.h.
    std::string u8str() const;
    std::u16string u16str() const;
    // A new string of the automation layer holding the text as UTF-16, in
    // *out; 0, or -1 with null in *out. The caller frees it.
    int to_bstr(unsigned short** out) const;

    // Buffer counting, inline for the copies made per operation.
    static void acquire_buffer(StringBuffer* b) noexcept {
        if (b != &string_empty_buffer) b->refs.increment();
    }
    static void release_buffer(StringBuffer* b) noexcept {
        if (b != &string_empty_buffer && b->refs.decrement()) free_buffer(b);
    }

private:
    String(char const* bytes, size_t n, Charset const* cs);
    // A private buffer of exactly `capacity` bytes (allocated even for 0),
    // contents undefined, size 0.
    static String with_capacity(size_t capacity, Charset const* cs);
    void do_copy_on_write();
    void add_growing(String const* other, bool sole_end);
    void release() noexcept { release_buffer(buffer_); }
    void forget() noexcept {
        buffer_ = &string_empty_buffer;
        data_ = string_empty_buffer.bytes;
        size_ = 0;
    }
    static void free_buffer(StringBuffer* b) noexcept;
    bool followed_by_zeros(size_t n) const noexcept;
    void make_terminated_copy(char const* data, size_t size, Charset const* cs, size_t zeros);

    char const* data_;
    Charset const* charset_;
    StringBuffer* buffer_;
    uint64_t size_;

    friend class StringAccess;
};

static_assert(sizeof(String) == 32, "String must stay four machine words");

}  // namespace tarvokit
