// The key and FOR of a tag on a record: the field read straight from the
// record buffer for a tag bound to one field, otherwise the compiled
// expressions, which the table runs through its expression host (the
// cursor, so that field names resolve against this table).
#include "program/program.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/tag_records.h"
#include "tarvokit/variant.h"

namespace tarvokit {

// A tag dropped while it holds an entry back puts it in (the run it
// belongs to goes on); a failure there has spoiled the run.
Index::~Index() {
    try {
        put_held();
    } catch (...) {
    }
    delete key_program_;
    delete for_program_;
}

void Index::bind_programs(Program const* key, Program const* filter) noexcept {
    delete key_program_;
    delete for_program_;
    key_program_ = key;
    for_program_ = filter;
}

bool Index::eval_for(TagRecords* table, bool old) const {
    if (for_program_ == nullptr) throw dbf_error_not_impl();
    Variant value;
    table->run_tag_expression(for_program_, &value, old);
    if (value.type == type_true) return true;
    if (value.type == type_false || value.is_null()) return false;
    throw dbf_index_filter_must_be_logical();
}

size_t Index::eval_key(TagRecords* table, uint8_t* out, bool old) {
    Variant value;
    if (field_bound_) {
        // A character field read as its bytes: no text value is made.
        size_t size = 0;
        Charset const* charset = nullptr;
        char const* text = collated_text_ ? table->tag_field_text(field_, old, &size, &charset) : nullptr;
        if (text != nullptr) return field_text_key(text, size, charset, out);
        table->tag_field_value(field_, &value, old);
    } else if (key_program_ != nullptr) {
        table->run_tag_expression(key_program_, &value, old);
    } else {
        throw dbf_error_not_impl();
    }
    if (value.is_null() && !nullable()) throw dbf_error_index_cannot_store_null();
    try {
        return create_key(&value, out, key_length(), true);
    } catch (copy_buffer_too_small const&) {
        // The header's key length is shorter than the key its expression
        // builds: the tag is damaged.
        corrupted();
    }
}

size_t Index::field_text_key(char const* text, size_t size, Charset const* charset, uint8_t* out) {
    try {
        return collated_text_key(text, size, charset, out);
    } catch (copy_buffer_too_small const&) {
        corrupted();
    }
}

}  // namespace tarvokit
