// compiler_type_info_st: what the code generator knows of a value at
// compile time, kept as a program's result type.
#pragma once

#include <cstdint>

namespace tarvokit {

struct compiler_type_info_st {
    // 0 any, 1 logical, 5 integer, 6 numeric, 7 money, 8 date, 9 datetime,
    // 10 character, 11 object, 20 null (13 array in signatures); bit 0x10
    // when the type is not certain at compile time.
    int32_t type = 0;
    bool is_constant = false;
    // Characters of a character value; -1 not fixed, -2 a memo or blob field.
    int64_t length = -1;
};

}  // namespace tarvokit
