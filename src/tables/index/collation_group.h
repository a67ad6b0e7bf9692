// The collation a tag header names, for the table's character set.
#pragma once

namespace tarvokit {

class Charset;
class Collation;
class String;

// The collation of the named group (MACHINE, GENERAL, ... compared without
// regard to case; empty is MACHINE) for the code page of `table_charset`;
// dbf_error_collation_not_supported for an unknown name or a code page
// without a collation of that group.
Collation* collation_for_group(Charset const* table_charset, String const& name);

}  // namespace tarvokit
