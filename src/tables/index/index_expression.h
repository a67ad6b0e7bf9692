// What a tag's key or FOR expression yields: its result type, key length
// and marks, from the compiled expression's static type and the value it
// gives on a record; and the key that is one plain field, which is read
// straight from the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "program/compiler_type_info.h"
#include "tables/index/index.h"

namespace tarvokit {

class Program;
class Variant;

struct IndexExpressionInfo {
    IndexKeyType type = IndexKeyType::character;
    uint64_t key_length = 0;
    bool nullable = false;
    bool binary = false;
    bool nocptrans = false;
};

// Steps 2 to 4 of the analysis: the static type gives the type and length,
// the value on the current record confirms or completes them.
// dbf_invalid_index_key_len when the value contradicts a known static type,
// dbf_error_type_index_expression for a type no key can hold.
IndexExpressionInfo analyse_expression_value(compiler_type_info_st const& static_type,
                                             Variant const& value, size_t key_bytes_per_char);

// The field number of a program that only reads one field by its index
// and returns it; -1 for any other program.
int64_t plain_field_of(Program const* program);

}  // namespace tarvokit
