// The collation a tag header names, for the table's character set, and
// how many key bytes a character of text takes under it.
#pragma once

#include <cstddef>

namespace tarvokit {

class Charset;
class Collation;
class String;

// The collation of the named group (MACHINE, GENERAL, ... compared without
// regard to case; empty is MACHINE) for the code page of `table_charset`;
// dbf_error_collation_not_supported for an unknown name or a code page
// without a collation of that group. UTF-8 has only the machine collation
// in files other programs read; a private index (a cursor's) takes the
// language collations of UTF-8 text (GetUtf8LanguageCollation), and those
// of the other code pages with room for every character's widest weights
// (GetPrivateCollationFromGroup), where other programs' files keep the
// format's two bytes a character.
Collation* collation_for_group(Charset const* table_charset, String const& name,
                               bool private_file);

// The key bytes of one character of text: the collation's weights per
// character; for the machine collation times the bytes of the set's widest
// character, which its key copies, so that a UTF-8 key holds its whole text
// (one byte a character would cut ten Cyrillic characters at the fifth).
size_t key_bytes_per_char(Collation const* collation);

}  // namespace tarvokit
