// The rows of the collation table, for code that walks all of them, and the
// language collations of UTF-8 text, which are no rows of it.
#pragma once

#include <span>

#include "tarvokit/collation.h"

namespace tarvokit {

// The 77 rows in table order.
std::span<collation_st const> collation_table();

// The collation of `group` (2 GENERAL ... 16 DUTCH) for UTF-8 text, made
// from that language's row of a Windows code page (Utf8_Language_Collation),
// built on first request and cached with the others; null when no Windows
// code page has the group (DUTCH, ICELAND, THAI) or for MACHINE.
Collation* GetUtf8LanguageCollation(int group);

// The collation of `group` for `codepage` in a private index (a cursor's),
// which only this engine reads: a language collation keyed with its widest
// character's bytes for every character (Mapped_Collation::widest_char), so
// that no expansion is cut (never fewer than the format's two); the
// machine collation as GetCollationFromGroup.
// Built on first request and cached; null as GetCollationFromGroup.
Collation* GetPrivateCollationFromGroup(int codepage, int group);

}  // namespace tarvokit
