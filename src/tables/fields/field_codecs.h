// The codec operations that the set-up tables bind to fields: fillers,
// getters, text getters, memo sizes and block pointers, setters, the
// throwers that stand where a field takes no value of a kind, and the
// wrappers of nullable fields. Each works on one field of one record buffer.
#pragma once

#include "tables/fields/dbf_field.h"

namespace tarvokit {

// ---- fillers ----
void fill_with_space(field_ctx, DbfField const&, uint8_t* record);
void fill_with_zero(field_ctx, DbfField const&, uint8_t* record);
void fill_nothing(field_ctx, DbfField const&, uint8_t* record);
// fill_with_space / fill_with_zero, then the length mark of an empty value.
void fill_varchar_empty(field_ctx, DbfField const&, uint8_t* record);
void fill_varbinary_empty(field_ctx, DbfField const&, uint8_t* record);

// ---- getters ----
void get_variant_from_char_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_char_field_nocptrans(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_multibyte_char_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
// The bytes of a multibyte set's character field that its value holds.
size_t multibyte_char_field_size(field_ctx, DbfField const&, uint8_t const* record);
void get_variant_from_varchar_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_varchar_field_nocptrans(field_ctx, DbfField const&, uint8_t const*,
                                              Variant*);
void get_variant_from_varbinary_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_memo_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_memo_field_nocptrans(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_blob_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_date_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_datetime_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_double_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_numeric_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_integer4_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_currency_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_logical_field(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_impossible(field_ctx, DbfField const&, uint8_t const*, Variant*);
void get_variant_from_nullable(field_ctx, DbfField const&, uint8_t const*, Variant*);

// ---- text getters ----
void get_chars_from_char_field(field_ctx, DbfField const&, uint8_t const*, char*, uint64_t*,
                               Charset const**);
void get_chars_from_currency_field(field_ctx, DbfField const&, uint8_t const*, char*, uint64_t*,
                                   Charset const**);
void get_chars_from_variant(field_ctx, DbfField const&, uint8_t const*, char*, uint64_t*,
                            Charset const**);

// ---- memo sizes and block pointers ----
uint64_t get_fpt_memo_size(field_ctx, DbfField const&, uint8_t const*);
uint64_t get_memo_size_impossible(field_ctx, DbfField const&, uint8_t const*);
uint64_t get_integer_from_integer4(field_ctx, DbfField const&, uint8_t const*);
uint64_t get_integer_from_numeric(field_ctx, DbfField const&, uint8_t const*);
void set_memo_block_integer4(field_ctx, DbfField const&, uint64_t block, uint8_t*);
void set_memo_block_numeric(field_ctx, DbfField const&, uint64_t block, uint8_t*);

// ---- setters ----
void set_char_field_from_string(field_ctx, DbfField const&, String const&, uint8_t*);
void set_char_field_from_string_nocptrans(field_ctx, DbfField const&, String const&, uint8_t*);
void set_multibyte_char_field_from_string(field_ctx, DbfField const&, String const&, uint8_t*);
void set_varchar_field_from_string(field_ctx, DbfField const&, String const&, uint8_t*);
// A V field of a multibyte table: at most width / widest character bytes
// characters are kept, as in a C field.
void set_multibyte_varchar_field_from_string(field_ctx, DbfField const&, String const&, uint8_t*);
void set_varchar_field_from_string_nocptrans(field_ctx, DbfField const&, String const&,
                                             uint8_t*);
void set_varbinary_field_from_string(field_ctx, DbfField const&, String const&, uint8_t*);
void set_memo_field_from_string(field_ctx, DbfField const&, String const&, uint8_t*);
void set_memo_field_from_string_nocptrans(field_ctx, DbfField const&, String const&, uint8_t*);
void set_blob_field_from_string(field_ctx, DbfField const&, String const&, uint8_t*);

void set_numeric_from_integer(field_ctx, DbfField const&, integer_type_st const&, uint8_t*);
void set_numeric_from_numeric(field_ctx, DbfField const&, numeric_type_st const&, uint8_t*);
void set_numeric_from_money(field_ctx, DbfField const&, money_type_st const&, uint8_t*);
void set_integer4_from_integer(field_ctx, DbfField const&, integer_type_st const&, uint8_t*);
void set_integer4_from_numeric_rnd(field_ctx, DbfField const&, numeric_type_st const&, uint8_t*);
void set_integer4_from_money_rnd(field_ctx, DbfField const&, money_type_st const&, uint8_t*);
void set_money_from_integer(field_ctx, DbfField const&, integer_type_st const&, uint8_t*);
void set_money_from_numeric(field_ctx, DbfField const&, numeric_type_st const&, uint8_t*);
void set_money_from_money(field_ctx, DbfField const&, money_type_st const&, uint8_t*);
void set_double_from_integer(field_ctx, DbfField const&, integer_type_st const&, uint8_t*);
void set_double_from_numeric(field_ctx, DbfField const&, numeric_type_st const&, uint8_t*);
void set_double_from_money(field_ctx, DbfField const&, money_type_st const&, uint8_t*);
void set_date_field_from_date(field_ctx, DbfField const&, date_st const&, uint8_t*);
void set_date_field_from_datetime_with_loss(field_ctx, DbfField const&, datetime_st const&,
                                            uint8_t*);
void set_datetime_field_from_date(field_ctx, DbfField const&, date_st const&, uint8_t*);
void set_datetime_field_from_datetime(field_ctx, DbfField const&, datetime_st const&, uint8_t*);
void set_logical_field_from_bool(field_ctx, DbfField const&, bool, uint8_t*);
// Sets the null bit of a nullable field and leaves its bytes.
void set_null_field(field_ctx, DbfField const&, uint8_t*);

// ---- throwers ----
// A value of a kind the field does not take: dbf_error_field_type_conflict
// (set_null: dbf_error_field_no_null_support).
extern field_setters_st const impossible_setters;
// The active setters of a read-only field.
extern field_setters_st const readonly_setters;

// ---- nullable wrappers: the inner binding, then the null bit cleared ----
void fill_not_null(field_ctx, DbfField const&, uint8_t* record);
extern field_setters_st const clear_null_setters;  // set_null member unused

}  // namespace tarvokit
