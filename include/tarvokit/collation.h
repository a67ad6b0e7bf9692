// Collation: how texts compare, hash and become index keys.
//
// Two collations serve the language itself: Collation::unicode_machine, the
// case-sensitive code-point order, and Collation::unicode_machine_ci, its
// case-insensitive twin, through which every name of the language is
// compared. The other 75 belong to the xBase code pages: one byte-order
// ("machine") collation per code page and language collations that build
// index keys from weight tables. Collations are created on first request by
// the registry (GetCollationByCOLID) and live until the library is unloaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/export.h"

namespace tarvokit {

class Charset;
class Collation;
class String;

// One row of the collation table.
struct collation_st {
    int32_t colid;     // group * 1000 + machine id; 1 and 1002 for Unicode
    char const* name;
    int32_t codepage;  // xBase code page of the texts it orders (39: Unicode)
    int32_t group;     // 0 Unicode, 1 MACHINE, 2 GENERAL, ...
    Collation* (*factory)(collation_st const* row);
};

// Thrown by the operations a collation does not support.
class TARVOKIT_API collation_not_impl {};

class TARVOKIT_API Collation {
public:
    Collation(collation_st const* row, Charset const* charset, char pad, size_t key_bytes_per_char);
    Collation(Collation const& other);
    virtual ~Collation();

    // -1, 0 or 1 for two code points.
    virtual int compare(char32_t a, char32_t b) const;
    // 32-bit hash of a text given in `cs`; texts equal under the collation
    // hash equally.
    virtual unsigned int hash(char const* begin, char const* end, Charset const* cs) const;
    // Index key of `size` bytes of text in the collation's character set.
    virtual size_t create_char_key(char const* bytes, size_t size, bool pad, char* out,
                                   size_t out_size);

    // Plain order: a prefix sorts first.
    int compare(char const* a, char const* a_end, Charset const* a_cs, char const* b,
                char const* b_end, Charset const* b_cs) const;
    // SET EXACT OFF: a text equals every prefix of itself.
    int compare_exact_off(char const* a, char const* a_end, Charset const* a_cs, char const* b,
                          char const* b_end, Charset const* b_cs) const;
    // SET EXACT ON: trailing blanks do not count.
    int compare_exact_on(char const* a, char const* a_end, Charset const* a_cs, char const* b,
                         char const* b_end, Charset const* b_cs) const;
    // Index key of a text in any character set.
    size_t create_char_key(String const& text, bool pad, char* out, size_t out_size);
    // The same of `size` bytes of text in `cs`.
    size_t create_char_key(char const* bytes, size_t size, Charset const* cs, bool pad, char* out,
                           size_t out_size);

    collation_st const* get_row() const noexcept { return row; }
    Charset const* get_charset() const noexcept { return charset; }
    char get_pad() const noexcept { return pad; }
    size_t get_key_bytes_per_char() const noexcept { return key_bytes_per_char; }

    static Collation* unicode_machine;     // COLID 1
    static Collation* unicode_machine_ci;  // COLID 1002

protected:
    collation_st const* row;
    Charset const* charset;  // null for the two Unicode collations
    char pad;                // fills a padded index key
    size_t key_bytes_per_char;
};

// The cached collation of `colid`, built on first request; null when no
// row has that COLID.
TARVOKIT_API Collation* GetCollationByCOLID(int colid);
// The first row (in table order) with that xBase code page and group.
TARVOKIT_API Collation* GetCollationFromGroup(int codepage, int group);

void __init_collations();
void __free_collations();

}  // namespace tarvokit
