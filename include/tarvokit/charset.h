// Charset: a character set, and the registry of the 63 the engine knows.
//
// Every String names the Charset of its bytes. A Charset decodes one character
// (next), verifies a byte range, and converts to and from UTF-16 (out, in);
// conversion between any two sets goes through UTF-16 in chunks (calculate,
// convert). Instances are created on first lookup and live until the library
// is unloaded. Each table row has a plain instance and one flagged nocptrans
// (registry key csid | 0x10000), whose text joins other text byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Charset;

// One row of the character-set table.
struct charset_st {
    uint64_t csid;
    char const* name;
    int32_t windows_codepage;
    int32_t cpid;
    char const* icu_name;
    uint64_t min_bytes;
    uint64_t max_bytes;
    uint64_t bom_length;
    unsigned char const* bom;
    Charset const* (*loader)(charset_st const& row, bool nocptrans);
    bool unicode;
};

class TARVOKIT_API Charset {
public:
    Charset(charset_st const& row, bool nocptrans);
    virtual ~Charset();

    virtual int calculate(char const* begin, char const* end, Charset const* target,
                          size_t* out_size, CstranRecovery rec) const;
    virtual int convert(char const** src, char const* src_end, char** dst, char const* dst_end,
                        Charset const* target, CstranRecovery rec) const;
    virtual char32_t next(char const** cursor, char const* end) const = 0;
    virtual void verify(char const* data, size_t size, size_t* valid_bytes, size_t* valid_chars,
                        size_t* invalid_count, size_t* first_invalid) const;
    virtual CstranError out(char const** src, char const* src_end, char16_t** dst,
                            char16_t const* dst_end) const;
    virtual CstranError in(char16_t const** src, char16_t const* src_end, char** dst,
                           char const* dst_end, CstranRecovery rec) const;

    int convert(char const* src, char const* src_end, char* dst, char const* dst_end,
                Charset const* target, CstranRecovery rec) const;
    size_t count_chars(char const* begin, char const* end) const;
    char32_t peek_next(char const* p, char const* end) const;
    bool scan(char const** cursor, char const* end) const;
    char32_t prev(char const** cursor, char const* start) const;
    bool is_equal(Charset const* other) const noexcept { return this == other; }
    Charset const* bom_variant() const;

    charset_st const& get_row() const noexcept { return row; }
    bool is_fixed() const noexcept { return fixed; }
    // The code point of each byte for a single-byte set that decodes by a
    // table (what next() answers for that byte), else null.
    char16_t const* single_byte_map() const noexcept { return byte_table; }
    bool is_nocptrans() const noexcept { return nocptrans; }
    // Whether text of ASCII bytes (0x00-0x7F) is the same bytes in this set,
    // both ways, without state: each such byte decodes alone to the code
    // point of its value and that code point encodes back to it. Between two
    // such sets, ASCII text converts by a copy.
    bool keeps_ascii() const noexcept { return ascii_as_is; }

    static Charset const* ascii;
    static Charset const* binary;
    static Charset const* utf8;
    static Charset const* utf16le;
    static Charset const* utf32le;

protected:
    charset_st row;
    bool fixed;
    bool nocptrans;
    char16_t const* byte_table = nullptr;
    bool ascii_as_is = false;
};

// ---- registry ----
TARVOKIT_API Charset const* GetCharsetByCSID(size_t key);
TARVOKIT_API Charset const* GetCharsetByWindowsCodepage(int cp);
// The code page and the registry key of a charset; a null one raises
// RuntimeError 11.
TARVOKIT_API size_t GetCharsetCPID(Charset const* cs);
TARVOKIT_API size_t GetCharsetCSID(Charset const* cs);

Charset const* get_charset_by_codepage(int cpid, bool nocptrans);
Charset const* get_charset_by_name(String const& name);
Charset const* get_charset_by_name(char const* name);
Charset const* get_charset_by_country_lang(char const* name);
void list_supported_charset(void* ctx, void const* (*fn)(void* ctx, char const* name));
Charset const* load_charset_by_key(size_t key);

void __init_character_sets();
void __free_character_sets();

}  // namespace tarvokit
