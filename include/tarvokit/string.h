// String: the one text type of the engine.
//
// A String is a view (data, size) into a shared, reference-counted byte
// buffer, together with the Charset its bytes are written in. Copies and
// substrings share the buffer; write() copies it first when it is shared.
// The bytes are never re-encoded implicitly: conversion is explicit (convert,
// u8str, u16str, ...).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tarvokit/export.h"

namespace tarvokit {

class Charset;
struct scan_string_st;

// The shared byte buffer behind String values.
struct StringBuffer {
    char* bytes;                 // never null; a zero-byte block is still a block
    uint64_t capacity;           // bytes in `bytes`
    std::atomic<int64_t> refs;   // String values (plus static holders) sharing it
};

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

TARVOKIT_API void copy_bytes_checked(void* dst, size_t dst_size, void const* src, size_t n);
TARVOKIT_API void copy_cstring_checked(char* dst, size_t dst_size, char const* src);

class TARVOKIT_API String {
public:
    // ---- construction and lifetime ----
    String() noexcept;
    String(size_t n, Charset const* cs);
    String(char const* text);
    String(char32_t const* text);
    String(char16_t const* text);   // UTF-16LE units, zero-terminated
    String(wchar_t const* text);    // UTF-32LE units here (32-bit wchar_t)
    String(std::filesystem::path const& p);
    String(String const& s) noexcept;
    String(String&& s) noexcept;
    String(String const& s, char const* begin, char const* end) noexcept;
    ~String();

    String& operator=(String const& s) noexcept;
    String& operator=(String&& s) noexcept;

    static String fromBytes(char const* text, Charset const* cs);
    static String fromBytes(char const* bytes, size_t n, Charset const* cs);
    static String create_from_scan_string(scan_string_st const& t);
    static String create_from_path(std::filesystem::path const& p, Charset const* cs);

    // ---- access ----
    char const* read() const noexcept { return data_; }
    char const* end() const noexcept { return data_ + size_; }
    size_t size() const noexcept { return size_; }
    Charset const* get_charset() const noexcept { return charset_; }
    char* write();
    void resize(size_t n);

    // The buffer this view lies in (for code that checks sharing).
    StringBuffer const* buffer() const noexcept { return buffer_; }

    // ---- conversion (string_convert.cpp) ----
    // Re-encodes (or relabels) the text in place; see ConFlags.
    void convert(Charset const* target, ConFlags flags = ConNone,
                 CstranRecovery rec = CstranSubstitute);
    // Converts into dst and terminates it with the target's narrowest
    // character width of zeros; returns the CstranError of the conversion.
    int strcpy(char* dst, size_t dst_size, Charset const* target, CstranRecovery rec) const;
    std::string u8str() const;
    std::u16string u16str() const;
    // A path from the text as UTF-8.
    operator std::filesystem::path() const;

private:
    String(char const* bytes, size_t n, Charset const* cs);
    // A private buffer of exactly `capacity` bytes (allocated even for 0),
    // contents undefined, size 0.
    static String with_capacity(size_t capacity, Charset const* cs);
    void do_copy_on_write();
    void release() noexcept;
    bool followed_by_zeros(size_t n) const noexcept;
    void make_terminated_copy(size_t zeros);

    char const* data_;
    Charset const* charset_;
    StringBuffer* buffer_;
    uint64_t size_;

    friend class StringAccess;
};

static_assert(sizeof(String) == 32, "String must stay four machine words");

}  // namespace tarvokit
