// Throwers and nullable wrappers of the field bindings.
//
// A field takes no value of a kind whose setter is a thrower; read-only
// fields have throwers as active setters. Nullable fields get their filler,
// getter and setters wrapped: the wrapper calls the inner binding and then
// clears the null bit (the getter answers .NULL. while the bit is set).
#include "tables/fields/field_codecs.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/variant.h"

namespace tarvokit {

namespace {

template <typename T>
[[noreturn]] void conflict(field_ctx, DbfField const& f, T const&, uint8_t*) {
    throw dbf_error_field_type_conflict(&f);
}

template <typename T>
[[noreturn]] void readonly(field_ctx, DbfField const& f, T const&, uint8_t*) {
    throw dbf_error_field_readonly(&f);
}

[[noreturn]] void set_null_impossible(field_ctx, DbfField const& f, uint8_t*) {
    throw dbf_error_field_no_null_support(&f);
}

[[noreturn]] void set_logical_impossible(field_ctx, DbfField const& f, bool, uint8_t*) {
    throw dbf_error_field_type_conflict(&f);
}

// The nullable wrappers: inner setter of the same kind, then the bit.
template <auto Member, typename T>
void clear_null_impl(field_ctx ctx, DbfField const& f, T value, uint8_t* record) {
    (f.inner.*Member)(ctx, f, value, record);
    clear_null_bit(ctx, f, record);
}

}  // namespace

field_setters_st const impossible_setters = {
    set_null_impossible,
    set_logical_impossible,
    conflict<integer_type_st>,
    conflict<numeric_type_st>,
    conflict<money_type_st>,
    conflict<String>,
    conflict<date_st>,
    conflict<datetime_st>,
};

field_setters_st const readonly_setters = {
    set_null_impossible,
    set_logical_impossible,
    readonly<integer_type_st>,
    readonly<numeric_type_st>,
    readonly<money_type_st>,
    conflict<String>,
    conflict<date_st>,
    conflict<datetime_st>,
};

field_setters_st const clear_null_setters = {
    set_null_field,
    clear_null_impl<&field_setters_st::set_logical, bool>,
    clear_null_impl<&field_setters_st::set_integer, integer_type_st const&>,
    clear_null_impl<&field_setters_st::set_numeric, numeric_type_st const&>,
    clear_null_impl<&field_setters_st::set_money, money_type_st const&>,
    clear_null_impl<&field_setters_st::set_string, String const&>,
    clear_null_impl<&field_setters_st::set_date, date_st const&>,
    clear_null_impl<&field_setters_st::set_datetime, datetime_st const&>,
};

void get_variant_impossible(field_ctx, DbfField const&, uint8_t const*, Variant*) {
    throw dbf_error_field_incompatible();
}

uint64_t get_memo_size_impossible(field_ctx, DbfField const& f, uint8_t const*) {
    throw dbf_error_field_type_conflict(&f);
}

void fill_not_null(field_ctx ctx, DbfField const& f, uint8_t* record) {
    f.inner_fill(ctx, f, record);
    clear_null_bit(ctx, f, record);
}

void get_variant_from_nullable(field_ctx ctx, DbfField const& f, uint8_t const* record,
                               Variant* out) {
    if (null_bit_set(ctx, f, record))
        out->set_null();
    else
        f.inner_get_variant(ctx, f, record, out);
}

void set_null_field(field_ctx ctx, DbfField const& f, uint8_t* record) {
    set_null_bit(ctx, f, record);
}

}  // namespace tarvokit
