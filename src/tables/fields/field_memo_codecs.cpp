// Codecs of the memo-type fields M, G and W: the block pointer in the
// record (int32 at width 4, right-aligned decimal text at other widths) and
// the value in the memo file.
#include <cstring>

#include "tables/fields/field_codecs.h"
#include "tables/fields/fpt_file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/charset.h"
#include "tarvokit/variant.h"
#include "tarvokit/wide_integer.h"
#include "values/value_text.h"

namespace tarvokit {

namespace {

constexpr uint64_t text_pointer_limit = 50;

FptFile* memo_file(field_ctx ctx) {
    if (ctx.fpt == nullptr) throw dbf_fpt_file_missing();
    return ctx.fpt;
}

void load_memo(field_ctx ctx, DbfField const& f, uint8_t const* record, Charset const* cs,
               Variant* out) {
    uint64_t block = f.get_memo_block(ctx, f, record);
    if (block == 0) {
        out->set(String::fromBytes("", 0, cs));
        return;
    }
    int type = 0;
    out->set(memo_file(ctx)->load(block, cs, &type));
}

// Appends the value and points the field at it. A table opened without
// write access refuses before the memo file is touched.
void store_memo(field_ctx ctx, DbfField const& f, String const& s, Charset const* cs,
                uint8_t* record) {
    if (!ctx.writable) throw dbf_error_file_readonly();
    uint32_t block = memo_file(ctx)->store(s, cs, 1);
    f.set_memo_block(ctx, f, block, record);
}

}  // namespace

// ---- block pointers ----

uint64_t get_integer_from_integer4(field_ctx, DbfField const& f, uint8_t const* record) {
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(load_le32(f.at(record)))));
}

// The text read as the C library's atol reads it: leading blanks, a sign,
// digits up to the first other character; 32 bits, then sign-extended.
uint64_t get_integer_from_numeric(field_ctx, DbfField const& f, uint8_t const* record) {
    if (f.width > text_pointer_limit) throw dbf_error_buffer_underrun();
    char const* p = reinterpret_cast<char const*>(f.at(record));
    char const* end = p + f.width;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    uint32_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
    if (negative) value = 0 - value;
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value)));
}

void set_memo_block_integer4(field_ctx, DbfField const& f, uint64_t block, uint8_t* record) {
    if (block > INT32_MAX) throw_positive_overflow();
    store_le32(f.at(record), static_cast<uint32_t>(block));
}

void set_memo_block_numeric(field_ctx, DbfField const& f, uint64_t block, uint8_t* record) {
    format_fixed_numeric(static_cast<double>(block), false, reinterpret_cast<char*>(f.at(record)),
                         f.width, f.decimals);
}

// ---- values ----

void get_variant_from_memo_field(field_ctx ctx, DbfField const& f, uint8_t const* record,
                                 Variant* out) {
    load_memo(ctx, f, record, ctx.charset, out);
}

void get_variant_from_memo_field_nocptrans(field_ctx ctx, DbfField const& f,
                                           uint8_t const* record, Variant* out) {
    load_memo(ctx, f, record, ctx.charset_nocptrans, out);
}

void get_variant_from_blob_field(field_ctx ctx, DbfField const& f, uint8_t const* record,
                                 Variant* out) {
    load_memo(ctx, f, record, Charset::binary, out);
}

uint64_t get_fpt_memo_size(field_ctx ctx, DbfField const& f, uint8_t const* record) {
    uint64_t block = f.get_memo_block(ctx, f, record);
    return block == 0 ? 0 : memo_file(ctx)->memo_size(block);
}

void set_memo_field_from_string(field_ctx ctx, DbfField const& f, String const& s,
                                uint8_t* record) {
    store_memo(ctx, f, s, ctx.charset, record);
}

void set_memo_field_from_string_nocptrans(field_ctx ctx, DbfField const& f, String const& s,
                                          uint8_t* record) {
    store_memo(ctx, f, s, Charset::binary, record);
}

void set_blob_field_from_string(field_ctx ctx, DbfField const& f, String const& s,
                                uint8_t* record) {
    store_memo(ctx, f, s, Charset::binary, record);
}

}  // namespace tarvokit
