// Field values of the record images: the public getters (current, old and
// blank image) and setters (current image), which check the call and hand
// the value to the field's bindings; read-only switching of fields.
#include "services/file.h"
#include "tables/dbf/busy_mark.h"
#include "tables/dbf/dbf_file.h"
#include "tables/fields/field_codecs.h"
#include "tables/fields/field_setup.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/variant.h"

namespace tarvokit {

// ---- getters: no busy mark, no range check ----

void DbfFile::get_old_value(size_t n, Variant* out) {
    // `n` counts the visible fields, not the slots of `fields_`. It is used as an index unchecked
    // here, so the caller must keep it below `visible_.size()`; the setters go through
    // setter_field() instead, which throws.
    DbfField const& f = *visible_[n];
    f.get_variant(ctx_, f, old_bytes(), out);
}

// The kind of text is told from which getter the field is bound to, by comparing function
// pointers. A character field bound to some other getter therefore counts as `none`, and
// tag_field_text() then yields no text for it.
DbfFile::FieldText DbfFile::field_text(DbfField const& f) noexcept {
    if (f.get_variant == get_variant_from_char_field) return FieldText::whole;
    if (f.get_variant == get_variant_from_multibyte_char_field) return FieldText::characters;
    return FieldText::none;
}

// Out of line, so that the text of a single-byte field is handed out
// without saving a register.
char const* DbfFile::characters_text(DbfField const& f, uint8_t const* record, size_t* size) const {
    *size = multibyte_char_field_size(ctx_, f, record);
    // No copy is made here: the pointer comes from the field's place for `record`, and the length
    // is in `*size`, so the caller must go by that and not look for a terminator.
    return reinterpret_cast<char const*>(f.at(record));
}

char const* DbfFile::tag_field_text(size_t n, bool old, size_t* size, Charset const** charset) {
    DbfField const& f = *visible_[n];
    FieldText kind = field_text(f);
    // On this path `*size` and `*charset` are left as they were, so a caller must test the result
    // for null before it reads either.
    if (kind == FieldText::none) return nullptr;
    *charset = ctx_.charset;
    return text_of(f, kind, old ? old_bytes() : current_.get(), size);
}

// Uses the same binding as get_old_value(); only the record image passed in differs.
void DbfFile::get_blank_value(size_t n, Variant* out) {
    DbfField const& f = *visible_[n];
    f.get_variant(ctx_, f, blank_.get(), out);
}

void DbfFile::get_char(size_t n, char* buffer, uint64_t* length, Charset const** charset) {
    DbfField const& f = *visible_[n];
    f.get_chars(ctx_, f, current_.get(), buffer, length, charset);
}

uint64_t DbfFile::get_memo_size(size_t n) {
    DbfField const& f = *visible_[n];
    return f.get_memo_size(ctx_, f, current_.get());
}

// ---- setters ----

DbfField& DbfFile::setter_field(size_t n) {
    // `n` is unsigned, so this one comparison is the whole range check: with 3 visible fields, 2
    // passes and 3 throws.
    if (n >= visible_.size()) throw dbf_error_invalid_field_number();
    return *visible_[n];
}

void DbfFile::set_string(size_t n, String const& value) {
    BusyMark busy(this);
    DbfField& f = setter_field(n);
    // current_for_change() is called only after setter_field() has accepted `n`, so a bad field
    // number throws before the record is asked for as one to be changed. The other typed setters
    // keep the same order.
    f.active.set_string(ctx_, f, value, current_for_change());
}

void DbfFile::set_numeric(size_t n, numeric_type_st const& value) {
    BusyMark busy(this);
    DbfField& f = setter_field(n);
    f.active.set_numeric(ctx_, f, value, current_for_change());
}

void DbfFile::set_integer(size_t n, integer_type_st const& value) {
    BusyMark busy(this);
    DbfField& f = setter_field(n);
    f.active.set_integer(ctx_, f, value, current_for_change());
}

void DbfFile::set_money(size_t n, money_type_st const& value) {
    BusyMark busy(this);
    DbfField& f = setter_field(n);
    f.active.set_money(ctx_, f, value, current_for_change());
}

void DbfFile::set_date(size_t n, date_st const& value) {
    BusyMark busy(this);
    DbfField& f = setter_field(n);
    f.active.set_date(ctx_, f, value, current_for_change());
}

void DbfFile::set_datetime(size_t n, datetime_st const& value) {
    BusyMark busy(this);
    DbfField& f = setter_field(n);
    f.active.set_datetime(ctx_, f, value, current_for_change());
}

void DbfFile::set_logical(size_t n, bool value) {
    BusyMark busy(this);
    DbfField& f = setter_field(n);
    f.active.set_logical(ctx_, f, value, current_for_change());
}

// There is no value to pass, but a null is still a change to the record, so it takes the same path
// as the typed setters.
void DbfFile::set_null(size_t n) {
    BusyMark busy(this);
    DbfField& f = setter_field(n);
    f.active.set_null(ctx_, f, current_for_change());
}

// By the value's tag; references are followed to their target.
void DbfFile::set_variant(size_t n, Variant const* value) {
    while (value->type == type_pointer) value = value->p.target;
    // Each case hands over to a typed setter, which takes the busy mark and checks `n`; neither is
    // done here. A reference to a reference to the integer 5 arrives as set_integer(n, 5).
    switch (value->type) {
    case type_false: set_logical(n, false); return;
    case type_true: set_logical(n, true); return;
    case type_null: set_null(n); return;
    case type_integer: set_integer(n, value->i); return;
    case type_numeric: set_numeric(n, value->n); return;
    case type_money: set_money(n, value->y); return;
    case type_date: set_date(n, value->d); return;
    case type_datetime: set_datetime(n, value->t); return;
    case type_string: set_string(n, value->string()); return;
    // Thrown before `n` is looked at, so an unsupported type is reported even when the field
    // number is bad too.
    default: throw dbf_error_not_impl();
    }
}

// ---- read-only fields ----

void DbfFile::set_field_readonly(size_t n) { tarvokit::set_field_readonly(*visible_[n]); }

// The `tarvokit::` is needed: inside the class the member's name hides the free function's.
void DbfFile::set_field_readwrite(size_t n) { tarvokit::set_field_readwrite(*visible_[n]); }

void DbfFile::set_fields_readwrite() {
    // Goes over `fields_` itself, so fields that are not in `visible_` are switched as well.
    for (size_t i = 0; i < field_count_; ++i) tarvokit::set_field_readwrite(fields_[i]);
}

void DbfFile::set_autoinc_fields_readonly() {
    for (DbfField* f : setup_.autoinc_fields) tarvokit::set_field_readonly(*f);
}

// Does not look at how a field came to be read-only: an autoincrement field switched on its own by
// set_field_readonly() is switched back here too.
void DbfFile::set_autoinc_fields_readwrite() {
    for (DbfField* f : setup_.autoinc_fields) tarvokit::set_field_readwrite(*f);
}

}  // namespace tarvokit
