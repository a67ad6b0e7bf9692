// DbfField: one field of an open table, its descriptor values, its bits in
// _NullFlags and the codec operations bound to it when the table opened.
//
// The bindings are plain function pointers chosen once per field by the
// set-up tables (field_setup.cpp); reading and writing a value calls them
// and never looks at the type letter again. Each receives the table's
// codec context (its character sets, where _NullFlags lies, the memo file).
// A field has two sets of the eight setters: the configured ones installed
// by set-up, and the active ones the public setters call, which are copies
// of the configured ones or throwers while the field is read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tables/format/dbf_format.h"
#include "tarvokit/string.h"
#include "tarvokit/value_types.h"

namespace tarvokit {

class Charset;
class FptFile;
class Variant;
struct DbfField;

// What the codecs read of the table that owns the field.
struct field_context_st {
    Charset const* charset = nullptr;            // the table's character set
    Charset const* charset_nocptrans = nullptr;  // the same code page, NOCPTRANS
    uint64_t nullflags_offset = 0;               // of _NullFlags in the record
    FptFile* fpt = nullptr;                      // the memo file, when open
    bool writable = false;                       // opened or created for writing
};

using field_ctx = field_context_st const&;

using fill_fn = void (*)(field_ctx, DbfField const&, uint8_t* record);
using get_variant_fn = void (*)(field_ctx, DbfField const&, uint8_t const* record, Variant* out);
// *length: capacity on entry, bytes written on return; *charset: the wanted
// set, the table's when null (written back).
using get_chars_fn = void (*)(field_ctx, DbfField const&, uint8_t const* record, char* out,
                              uint64_t* length, Charset const** charset);
using get_memo_size_fn = uint64_t (*)(field_ctx, DbfField const&, uint8_t const* record);
using get_memo_block_fn = uint64_t (*)(field_ctx, DbfField const&, uint8_t const* record);
using set_memo_block_fn = void (*)(field_ctx, DbfField const&, uint64_t block, uint8_t* record);

// The eight setters, one per kind of incoming value.
struct field_setters_st {
    void (*set_null)(field_ctx, DbfField const&, uint8_t* record);
    void (*set_logical)(field_ctx, DbfField const&, bool value, uint8_t* record);
    void (*set_integer)(field_ctx, DbfField const&, integer_type_st const& value, uint8_t* record);
    void (*set_numeric)(field_ctx, DbfField const&, numeric_type_st const& value, uint8_t* record);
    void (*set_money)(field_ctx, DbfField const&, money_type_st const& value, uint8_t* record);
    void (*set_string)(field_ctx, DbfField const&, String const& value, uint8_t* record);
    void (*set_date)(field_ctx, DbfField const&, date_st const& value, uint8_t* record);
    void (*set_datetime)(field_ctx, DbfField const&, datetime_st const& value, uint8_t* record);
};

struct DbfField {
    // ---- from the descriptor ----
    char name[dbf_long_name_bytes] = {};  // NUL-terminated; 10 bytes from the file
    char type = 0;                        // type letter
    uint64_t offset = 0;                  // first byte in the record
    uint64_t width = 0;
    uint64_t decimals = 0;
    uint64_t autoinc_next = 0;
    uint64_t autoinc_step = 0;
    bool is_system = false;
    bool is_nullable = false;
    bool is_binary = false;
    bool is_autoinc = false;
    uint64_t descriptor_position = 0;     // file position of the descriptor
    uint8_t descriptor[dbf_descriptor_size] = {};  // as last read or written

    // ---- bits in _NullFlags (mask 0: none) ----
    uint64_t null_byte = 0;
    uint8_t null_mask = 0;
    uint64_t varlen_byte = 0;
    uint8_t varlen_mask = 0;

    // ---- bindings ----
    fill_fn fill = nullptr;
    get_variant_fn get_variant = nullptr;
    // get_variant decodes the bytes into a scalar and throws no engine
    // exception (the fixed-width numbers, dates and logicals, nullable or
    // not); bytes no writer stores raise the language's damage error, the
    // same through every reader.
    bool reads_without_error = false;
    get_chars_fn get_chars = nullptr;
    get_memo_size_fn get_memo_size = nullptr;
    get_memo_block_fn get_memo_block = nullptr;
    set_memo_block_fn set_memo_block = nullptr;
    field_setters_st configured{};
    field_setters_st active{};

    // What the nullable wrappers call.
    fill_fn inner_fill = nullptr;
    get_variant_fn inner_get_variant = nullptr;
    field_setters_st inner{};

    // The field's bytes in a record buffer.
    uint8_t* at(uint8_t* record) const noexcept { return record + offset; }
    uint8_t const* at(uint8_t const* record) const noexcept { return record + offset; }
};

// Fills the descriptor values of `field` from 32 descriptor bytes (kept as
// its raw descriptor); name at most 10 bytes, up to the first zero. With
// `wide_text`, the layout of a cursor's own file, a C or V field's width
// takes byte 17 as its high byte (see store_dbf_descriptor).
void load_dbf_descriptor(uint8_t const* bytes, DbfField* field, bool wide_text = false);
// The 32 descriptor bytes of `field`: bytes 0-23 from its values over the
// raw descriptor (whose bytes 24-31, flag bits 4-7 and name bytes past the
// name stay as they were). A field wider than 255 bytes, which only a
// cursor's C or V field of a multibyte set can be, keeps the width's high
// byte in byte 17, where such a field has no decimals.
void store_dbf_descriptor(DbfField const& field, uint8_t* bytes);

// A V or Q value shorter than its field keeps its byte length in the
// field's last byte; a field wider than 255 bytes (a cursor's V field of a
// multibyte set) keeps it in its last two, little-endian, which creation
// added past the field's text bytes.
inline constexpr uint64_t max_narrow_field_width = 0xFF;
inline uint64_t varlen_length_bytes(DbfField const& f) {
    return f.width > max_narrow_field_width ? 2 : 1;
}
// The bytes of a C or V field that hold text: all of a C field, a V
// field's but its two length bytes when it is that wide.
inline uint64_t text_field_bytes(DbfField const& f) {
    return f.type == 'V' && f.width > max_narrow_field_width ? f.width - 2 : f.width;
}

// Null and varlen bits in a record buffer.
inline bool null_bit_set(field_ctx ctx, DbfField const& f, uint8_t const* record) {
    return (record[ctx.nullflags_offset + f.null_byte] & f.null_mask) != 0;
}
inline void set_null_bit(field_ctx ctx, DbfField const& f, uint8_t* record) {
    record[ctx.nullflags_offset + f.null_byte] |= f.null_mask;
}
inline void clear_null_bit(field_ctx ctx, DbfField const& f, uint8_t* record) {
    record[ctx.nullflags_offset + f.null_byte] &= static_cast<uint8_t>(~f.null_mask);
}
inline bool varlen_bit_set(field_ctx ctx, DbfField const& f, uint8_t const* record) {
    return (record[ctx.nullflags_offset + f.varlen_byte] & f.varlen_mask) != 0;
}
inline void put_varlen_bit(field_ctx ctx, DbfField const& f, uint8_t* record, bool on) {
    uint8_t& b = record[ctx.nullflags_offset + f.varlen_byte];
    b = on ? static_cast<uint8_t>(b | f.varlen_mask) : static_cast<uint8_t>(b & ~f.varlen_mask);
}
// Whether the field's bytes, its null bit or its varlen bit differ between
// two record buffers.
inline bool field_differs(field_ctx ctx, DbfField const& f, uint8_t const* a, uint8_t const* b) {
    return std::memcmp(f.at(a), f.at(b), f.width) != 0 ||
           null_bit_set(ctx, f, a) != null_bit_set(ctx, f, b) ||
           varlen_bit_set(ctx, f, a) != varlen_bit_set(ctx, f, b);
}

}  // namespace tarvokit
