// The description of one tag of a table: what DbfFile::create_index_tag
// reads and DbfFile::describe_tag fills.
#pragma once

#include <cstdint>

#include "tarvokit/string.h"

namespace tarvokit {

struct internal_indexdef_st {
    String name;
    uint64_t number = 0;
    String key_expression;
    int plain_field = 1;  // 0: the key is one field of the table
    String for_expression;
    String collation;
    bool unique = false;
    bool candidate = false;
    bool descending = false;
    bool binary = false;
};

}  // namespace tarvokit
