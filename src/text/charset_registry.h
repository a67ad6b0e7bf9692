// The static tables behind the character-set registry (charset_table.cpp,
// generated) and the registry's internal entry points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/charset.h"

namespace tarvokit {

// The 63 rows, in the order list_supported_charset reports them.
extern charset_st const charset_table[];
extern size_t const charset_table_size;

// Extra names of the name lookup.
struct charset_alias_st {
    char const* name;
    uint64_t csid;
};
extern charset_alias_st const charset_aliases[];
extern size_t const charset_aliases_size;

// Locale "ll_CC" to xBase code page, for the default character set.
struct charset_locale_st {
    char const* locale;
    int cpid;
};
extern charset_locale_st const charset_locales[];
extern size_t const charset_locales_size;

// Bit of a registry key that selects the nocptrans instance of a row.
inline constexpr size_t nocptrans_key_bit = 0x10000;

}  // namespace tarvokit
