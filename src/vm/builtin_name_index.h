// The built-in library's names as constant sorted lists, written with its
// tables by tools/gen_builtin_tables.py: for functions every name a call
// may use (full names and the abbreviations each row allows), for
// statements and system variables their names; in upper case, sorted by
// their bytes, each with the row of its table. A name is found by a binary
// search, so a process builds no map of names before it compiles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/string.h"

namespace tarvokit {

struct builtin_name_st {
    char const* name;  // upper case ASCII
    uint32_t row;
};

struct NameIndex {
    builtin_name_st const* names = nullptr;
    size_t count = 0;
};

// The built-in library's three lists.
struct BuiltinNameIndexes {
    NameIndex functions;
    NameIndex statements;
    NameIndex variables;
};

// Whether `name` can be sought in an index: its bytes are ASCII in a set
// that keeps ASCII as is, so its upper case is byte for byte. A name that
// cannot is looked up by the library's maps.
bool indexable_name(String const& name);

// The row `name` reaches, compared without case (an indexable name); -1
// when the index holds no such name.
int64_t find_name_row(NameIndex const& index, String const& name);

}  // namespace tarvokit
