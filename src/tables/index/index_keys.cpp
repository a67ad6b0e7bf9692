// The key builders of a tag, one per value type and their nullable forms,
// and the choice of builder when a tag opens.
#include <cstring>

#include "tables/fields/dbf_field.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/collation_group.h"
#include "tables/index/index.h"
#include "tables/index/index_expression.h"
#include "tables/index/index_file.h"
#include "tables/index/key_codecs.h"
#include "tables/index/tag_records.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"

namespace tarvokit {

namespace {

// One byte is the whole key, and since 'F' is below 'T' in byte order, false sorts before true.
// Like the other fixed-width builders it ignores the `full` flag, because such a key has no
// shorter form.
size_t logical_key(Index*, Variant const* v, bool, uint8_t* out, size_t) {
    out[0] = static_cast<bool>(*v) ? 'T' : 'F';
    return 1;
}

size_t int4_key(Index*, Variant const* v, bool, uint8_t* out, size_t length) {
    keyI4(static_cast<integer_type_st>(*v), out, length);
    return 4;
}

size_t float8_key(Index*, Variant const* v, bool, uint8_t* out, size_t length) {
    keyN8(static_cast<numeric_type_st>(*v).value, out, length);
    return 8;
}

size_t currency8_key(Index*, Variant const* v, bool, uint8_t* out, size_t length) {
    keyY8(static_cast<money_type_st>(*v), out, length);
    return 8;
}

// A datetime gives only its day, so every time within one day builds the same key as the plain
// date.
size_t date_key(Index*, Variant const* v, bool, uint8_t* out, size_t length) {
    if (v->type == type_date) keyN8(static_cast<uint32_t>(v->d.day), out, length);
    else if (v->type == type_datetime) keyN8(static_cast<uint32_t>(v->t.day), out, length);
    else throw RuntimeError(error_invalid_argument);
    return 8;
}

size_t datetime_key(Index*, Variant const* v, bool, uint8_t* out, size_t length) {
    if (v->type == type_date) {
        keyN8(static_cast<uint32_t>(v->d.day), out, length);
    } else if (v->type == type_datetime) {
        // The time becomes a fraction of the day's 86400000 milliseconds: noon, 43200000, adds
        // 0.5. Midnight adds nothing, so it builds the same key as a plain date of that day.
        keyN8(static_cast<uint32_t>(v->t.day) + v->t.milliseconds / 86400000.0, out, length);
    } else {
        throw RuntimeError(error_invalid_argument);
    }
    return 8;
}

// Text longer than the key is cut. The buffer is filled to `length` even when `full` is false;
// only the returned size differs. With length 10, "abc" is written as three bytes and seven pads,
// and the result is 10 when full, otherwise 3, which lets a search compare just the prefix.
size_t padded_key(Variant const* v, bool full, uint8_t* out, size_t length, uint8_t pad) {
    String text = static_cast<String>(*v);
    size_t n = text.size() < length ? text.size() : length;
    std::memset(out, pad, length);
    std::memcpy(out, text.read(), n);
    return full ? length : n;
}

size_t binary_key(Index*, Variant const* v, bool full, uint8_t* out, size_t length) {
    return padded_key(v, full, out, length, 0x00);
}

size_t nocptrans_key(Index*, Variant const* v, bool full, uint8_t* out, size_t length) {
    return padded_key(v, full, out, length, 0x20);
}

// A text with a character the tag's code page cannot hold has no key
// there: the collation refuses to convert it.
size_t char_key(Index* tag, Variant const* v, bool full, uint8_t* out, size_t length) {
    String text = static_cast<String>(*v);
    try {
        return tag->collation()->create_char_key(text, full, reinterpret_cast<char*>(out), length);
    } catch (collation_not_impl const&) {
        throw dbf_error_cptrans_char_lost();
    }
}

}  // namespace

void Index::bind_key(IndexKeyType type, bool binary_text, bool nocptrans) {
    // Indexed by the numeric value of IndexKeyType, so the order here must follow the enum. The
    // null entry is for character, whose builder depends on the flags and the header and is chosen
    // below.
    static key_builder const typed[] = {logical_key, int4_key,  float8_key,  currency8_key,
                                        date_key,    datetime_key, nullptr};
    pad_ = 0;
    // Whatever was proven held for the previous builder, so field_key_built has to run again after
    // each binding.
    field_key_proven_ = false;
    collation_ = nullptr;
    key_builder b = typed[static_cast<int>(type)];
    if (type == IndexKeyType::character) {
        if (binary_text) {
            b = binary_key;
        } else if (nocptrans || header_.nullable) {
            b = nocptrans_key;
            pad_ = ' ';
        } else {
            collation_ = collation_for_group(file_->charset(), header_.collation,
                                             file_->private_file());
            pad_ = static_cast<uint8_t>(collation_->get_pad());
            b = char_key;
        }
    }
    // A nullable tag is built in two layers: nullable_key writes the marker and calls
    // inner_builder_ for the rest. As char_key is never the inner one, collated_text_ is false for
    // every nullable tag.
    inner_builder_ = header_.nullable ? b : nullptr;
    builder_ = header_.nullable ? nullable_key : b;
    collated_text_ = builder_ == char_key;
}

// Builds the full key straight from bytes, without a Variant. It needs a tag whose collation_ is
// set, and `out` must have room for key_length() bytes.
size_t Index::collated_text_key(char const* text, size_t size, Charset const* charset, uint8_t* out) {
    return collation_->create_char_key(text, size, charset, true, reinterpret_cast<char*>(out),
                                       key_length());
}

// Null is all zero bytes; any other value the marker 0x80 and the typed key.
size_t Index::nullable_key(Index* tag, Variant const* v, bool full, uint8_t* out, size_t length) {
    // Zeros sort before the 0x80 marker, so nulls come ahead of every value. The whole length is
    // returned even for a partial key.
    if (v->is_null()) {
        std::memset(out, 0, length);
        return length;
    }
    if (length < 2) throw dbf_invalid_index_key_len();
    out[0] = 0x80;
    // The typed key gets one byte less and the sum counts the marker: in an 11-byte text tag,
    // "abc" not full gives 3 + 1 = 4.
    return tag->inner_builder_(tag, v, full, out + 1, length - 1) + 1;
}

// A key's size depends on the field's contents only through null (which a
// tag that is not nullable refuses) and through a collation's weights; the
// machine collation of the text's own code page copies and pads its bytes.
void Index::field_key_built(bool field_nullable, Charset const* text_charset) noexcept {
    bool copied_text = collation_ != nullptr && collation_->get_row()->group == 1 &&
                       collation_->get_charset() != nullptr && text_charset != nullptr &&
                       text_charset->get_row().csid == collation_->get_charset()->get_row().csid;
    field_key_proven_ = field_bound_ && !field_nullable && (!collated_text_ || copied_text);
    proven_key_length_ = header_.key_length;
}

void Index::bind_field(TagRecords* table, size_t field) {
    DbfField const* f = table->tag_field(field);
    IndexKeyType type;
    bool binary = false, nocptrans = false;
    switch (f->type) {
    case 'L': type = IndexKeyType::logical; break;
    case 'I': type = IndexKeyType::integer; break;
    case 'N': case 'F': case 'B': type = IndexKeyType::numeric; break;
    case 'Y': type = IndexKeyType::currency; break;
    case 'D': type = IndexKeyType::date; break;
    case 'T': type = IndexKeyType::datetime; break;
    case 'C': case 'V':
        type = IndexKeyType::character;
        nocptrans = f->is_binary;
        break;
    case 'Q':
        type = IndexKeyType::character;
        binary = true;
        break;
    default: throw dbf_error_type_index_expression();
    }
    // An unsupported field type has thrown by now, before any member of the tag was changed.
    bind_key(type, binary, nocptrans);
    field_ = field;
    field_bound_ = true;
    key_reads_ = ExpressionReads::field(static_cast<uint32_t>(field));
}

void Index::bind_program(TagRecords* table, Program const* program) {
    int64_t field = plain_field_of(program);
    if (field < 0) throw dbf_error_not_impl();
    if (static_cast<uint64_t>(field) >= table->tag_field_count()) throw dbf_error_invalid_field_number();
    bind_field(table, static_cast<size_t>(field));
}

// Tests whether the stored keys agree with this engine's weights by rebuilding the first and the
// last key from their records. A difference marks the tag refused instead of throwing. Tags
// without a collation, or with the machine one, are skipped.
void Index::verify_collated_keys(TagRecords* table) {
    if (collation_ == nullptr || collation_->get_row()->group == 1) return;
    // The loop moves the table to other records, so its position is kept here and put back at the
    // end; end of file is kept apart because it is restored by its own call.
    bool was_eof = table->tag_records_at_eof();
    uint64_t recno = table->tag_records_recno();
    index_node_st node;
    key_iterator_st it;
    uint8_t built[idx_key_capacity];
    for (bool last : {false, true}) {
        descend_to_edge(&node, &it, last);
        if (node.count == 0) break;
        table->tag_records_go_to(it.pointer);
        eval_key(table, built);
        if (std::memcmp(built, it.key, key_length()) != 0) {
            refused_ = true;
            break;
        }
    }
    if (was_eof) table->tag_records_go_eof();
    else table->tag_records_go_to(recno);
}

size_t Index::create_key(Variant const* value, uint8_t* out, size_t size, bool full) {
    if (builder_ == nullptr) throw dbf_error_type_index_expression();
    // Room for a whole key is required even when `full` is false, since the padding builders write
    // all of it.
    if (size < key_length()) throw copy_buffer_too_small();
    return builder_(this, value, full, out, key_length());
}

}  // namespace tarvokit
