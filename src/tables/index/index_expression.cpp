// The analysis of a key expression's result, and the recognition of a key
// that is one plain field.
#include "tables/index/index_expression.h"

#include "program/program.h"
#include "program/vm_op.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/charset.h"
#include "tarvokit/variant.h"

namespace tarvokit {

namespace {

// A code with this bit set counts as unknown even when its low bits match a row: 0x1A is not
// looked up as 10, and the value decides the type.
constexpr int32_t uncertain = 0x10;

struct static_row_st {
    int32_t code;
    IndexKeyType type;
    uint64_t length;
};

// Static result types a key can have, with their fixed lengths.
constexpr static_row_st static_rows[] = {
    {1, IndexKeyType::logical, 1},  {5, IndexKeyType::integer, 4},
    {6, IndexKeyType::numeric, 8},  {7, IndexKeyType::currency, 8},
    {8, IndexKeyType::date, 8},     {9, IndexKeyType::datetime, 8},
    {10, IndexKeyType::character, 0},
};

// The key type of a value's tag; false for values no key holds.
bool type_of_value(Variant const& v, IndexKeyType* type) {
    switch (v.type) {
    case type_false: case type_true: *type = IndexKeyType::logical; return true;
    case type_integer: *type = IndexKeyType::integer; return true;
    case type_numeric: *type = IndexKeyType::numeric; return true;
    case type_money: *type = IndexKeyType::currency; return true;
    case type_date: *type = IndexKeyType::date; return true;
    case type_datetime: *type = IndexKeyType::datetime; return true;
    case type_string: *type = IndexKeyType::character; return true;
    default: return false;
    }
}

// Zero for character, whose length comes from the static type or the value instead.
uint64_t fixed_length(IndexKeyType t) {
    for (static_row_st const& r : static_rows)
        if (r.type == t) return r.length;
    return 0;
}

}  // namespace

IndexExpressionInfo analyse_expression_value(compiler_type_info_st const& st, Variant const& value,
                                             size_t bytes_per_char) {
    IndexExpressionInfo info;
    bool known = st.type != 0 && (st.type & uncertain) == 0;
    if (known) {
        static_row_st const* row = nullptr;
        for (static_row_st const& r : static_rows)
            if (r.code == st.type) row = &r;
        if (row == nullptr) throw dbf_error_type_index_expression();
        info.type = row->type;
        info.key_length = row->length;
    }
    // Character lengths are counted in characters and stored in bytes: 10 characters at 3 bytes
    // each give 30. Without a positive static length this stays 0 until a string value raises it.
    if (!known || info.type == IndexKeyType::character)
        info.key_length = st.length > 0 ? static_cast<uint64_t>(st.length) * bytes_per_char : 0;

    // A null tells nothing about the type, so the static one stands, or character when that is
    // unknown.
    if (value.is_null()) {
        info.nullable = true;
    } else {
        IndexKeyType t;
        if (!type_of_value(value, &t)) throw dbf_error_type_index_expression();
        // The match is exact: a numeric value under a static integer is refused, not converted.
        if (known && t != info.type) throw dbf_invalid_index_key_len();
        info.type = t;
        if (t == IndexKeyType::character) {
            String const& s = value.string();
            uint64_t n = s.length() * bytes_per_char;
            // The value can only widen the key: with a static 30 bytes, a string of 12 bytes
            // leaves 30 and one of 36 makes it 36.
            if (n > info.key_length) info.key_length = n;
            info.binary = s.get_charset() == Charset::binary;
            info.nocptrans = !info.binary && s.get_charset()->is_nocptrans();
        } else {
            // Replaces the length computed above from an unknown static type, which does not apply
            // to a fixed-size key.
            info.key_length = fixed_length(t);
        }
    }
    // One byte more for a key that can be null, added last so that no length assigned above
    // overwrites it: a date takes 9 instead of 8.
    if (info.nullable) ++info.key_length;
    return info;
}

int64_t plain_field_of(Program const* program) {
    // The count is tested first, so both instructions read below exist; the opcode test then makes
    // the downcast valid.
    if (program == nullptr || program->count != 2) return -1;
    if (program->code[0]->opcode != OP_READ_FIELD_BY_INDEX ||
        program->code[1]->opcode != OP_RETURN_VALUE)
        return -1;
    return static_cast<int64_t>(static_cast<VmOpReadFieldByIndex const*>(program->code[0])->field);
}

}  // namespace tarvokit
