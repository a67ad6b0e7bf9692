// Codecs of the text fields: C (single-width, multibyte and binary), V
// varchar, Q varbinary; the text getters shared by every field.
//
// C text is stored right-padded with spaces. V and Q values shorter than
// the field set the field's varlen bit and keep their length in the last
// byte (its last two in a field wider than 255 bytes, see dbf_field.h); a
// value filling the field clears the bit. In a table of a multibyte set a C
// or V field n characters wide is n times the set's widest character in
// bytes, and keeps at most n characters.
#include <cstring>
#include <memory>

#include "tables/fields/field_codecs.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/charset.h"
#include "tarvokit/variant.h"

namespace tarvokit {

namespace {

char const* chars(uint8_t const* p) { return reinterpret_cast<char const*>(p); }

uint64_t max_bytes_per_char(Charset const* cs) { return cs->get_row().max_bytes; }

// Converts `s` into the table's set into `dst` of `n` bytes, stopping when
// it is full; answers the bytes written. A character the table's set
// cannot hold throws dbf_error_cptrans_char_lost and leaves `dst` as it
// was: the text is converted aside and copied in once whole. The widest
// field, a cursor's UTF-8 V(254), is 1018 bytes, so the buffer aside is
// on the stack (the heap serves a wider one). Text already in the table's
// set is copied at once.
uint64_t convert_into(field_ctx ctx, String const& s, uint8_t* dst, uint64_t n) {
    Charset const* from = s.get_charset();
    if (from == Charset::binary || from == ctx.charset) {
        uint64_t k = s.size() < n ? s.size() : n;
        std::memcpy(dst, s.read(), k);
        return k;
    }
    char aside[1024];
    std::unique_ptr<char[]> larger;
    char* buffer = aside;
    if (n > sizeof aside) buffer = (larger = std::make_unique<char[]>(n)).get();
    char const* src = s.read();
    char* out = buffer;
    int rc = from->convert(&src, s.end(), &out, buffer + n, ctx.charset, CstranStop);
    if (rc == CstranFailed) throw dbf_error_cptrans_char_lost();
    uint64_t k = static_cast<uint64_t>(out - buffer);
    std::memcpy(dst, buffer, k);
    return k;
}

// The bytes of the first characters of the `n` bytes at `p`, at most as
// many characters as a field of the table's multibyte set is wide.
uint64_t field_characters(field_ctx ctx, DbfField const& f, uint8_t const* p, uint64_t n) {
    uint64_t keep = text_field_bytes(f) / max_bytes_per_char(ctx.charset);
    char const* begin = chars(p);
    char const* q = begin;
    for (uint64_t i = 0; i < keep && q < begin + n; ++i) ctx.charset->next(&q, begin + n);
    return static_cast<uint64_t>(q - begin);
}

uint64_t copy_into(String const& s, uint8_t* dst, uint64_t n) {
    uint64_t k = s.size() < n ? s.size() : n;
    std::memcpy(dst, s.read(), k);
    return k;
}

// The byte length of a V or Q value: its length bytes while the varlen bit
// is set. A length that does not fit before them is a damaged record.
uint64_t varlen_length(field_ctx ctx, DbfField const& f, uint8_t const* record) {
    if (!varlen_bit_set(ctx, f, record)) return f.width;
    uint64_t room = f.width - varlen_length_bytes(f);
    uint8_t const* at = f.at(record) + room;
    uint64_t n = room + 1 == f.width ? *at : load_le16(at);
    if (n > room) throw dbf_error_file_corruption();
    return n;
}

void finish_varlen(field_ctx ctx, DbfField const& f, uint8_t* record, uint64_t written) {
    uint64_t room = f.width - varlen_length_bytes(f);
    if (written <= room) {
        uint8_t* at = f.at(record) + room;
        if (room + 1 == f.width) *at = static_cast<uint8_t>(written);
        else store_le16(at, static_cast<uint16_t>(written));
        put_varlen_bit(ctx, f, record, true);
    } else {
        put_varlen_bit(ctx, f, record, false);
    }
}

Charset const* wanted_charset(field_ctx ctx, Charset const** charset) {
    if (*charset == nullptr) *charset = ctx.charset;
    return *charset;
}

}  // namespace

// ---- fillers ----

void fill_with_space(field_ctx, DbfField const& f, uint8_t* record) {
    std::memset(f.at(record), ' ', f.width);
}

void fill_with_zero(field_ctx, DbfField const& f, uint8_t* record) {
    std::memset(f.at(record), 0, f.width);
}

void fill_nothing(field_ctx, DbfField const&, uint8_t*) {}

void fill_varchar_empty(field_ctx ctx, DbfField const& f, uint8_t* record) {
    fill_with_space(ctx, f, record);
    finish_varlen(ctx, f, record, 0);
}

void fill_varbinary_empty(field_ctx ctx, DbfField const& f, uint8_t* record) {
    fill_with_zero(ctx, f, record);
    finish_varlen(ctx, f, record, 0);
}

// ---- getters ----

void get_variant_from_char_field(field_ctx ctx, DbfField const& f, uint8_t const* record,
                                 Variant* out) {
    out->set(String::fromBytes(chars(f.at(record)), f.width, ctx.charset));
}

void get_variant_from_char_field_nocptrans(field_ctx ctx, DbfField const& f,
                                           uint8_t const* record, Variant* out) {
    out->set(String::fromBytes(chars(f.at(record)), f.width, ctx.charset_nocptrans));
}

// The field holds as many characters as its bytes would at the widest;
// its text is that many from the start (the pad after a short text is
// ASCII spaces). In a set that keeps ASCII, an ASCII byte at a character's
// start is one character, so eight of them are passed at once.
size_t multibyte_char_field_size(field_ctx ctx, DbfField const& f, uint8_t const* record) {
    uint64_t n = text_field_bytes(f) / max_bytes_per_char(ctx.charset);
    char const* begin = chars(f.at(record));
    char const* end = begin + f.width;
    char const* p = begin;
    bool ascii = ctx.charset->keeps_ascii();
    uint64_t i = 0;
    while (i < n && p < end) {
        if (ascii && n - i >= 8 && end - p >= 8 && (load_le64(p) & 0x8080808080808080ull) == 0) {
            p += 8;
            i += 8;
        } else {
            ctx.charset->next(&p, end);
            ++i;
        }
    }
    return static_cast<size_t>(p - begin);
}

void get_variant_from_multibyte_char_field(field_ctx ctx, DbfField const& f,
                                           uint8_t const* record, Variant* out) {
    out->set(String::fromBytes(chars(f.at(record)), multibyte_char_field_size(ctx, f, record),
                               ctx.charset));
}

void get_variant_from_varchar_field(field_ctx ctx, DbfField const& f, uint8_t const* record,
                                    Variant* out) {
    uint64_t n = varlen_length(ctx, f, record);
    out->set(String::fromBytes(chars(f.at(record)), n, ctx.charset));
}

void get_variant_from_varchar_field_nocptrans(field_ctx ctx, DbfField const& f,
                                              uint8_t const* record, Variant* out) {
    uint64_t n = varlen_length(ctx, f, record);
    out->set(String::fromBytes(chars(f.at(record)), n, ctx.charset_nocptrans));
}

void get_variant_from_varbinary_field(field_ctx ctx, DbfField const& f, uint8_t const* record,
                                      Variant* out) {
    uint64_t n = varlen_length(ctx, f, record);
    out->set(String::fromBytes(chars(f.at(record)), n, Charset::binary));
}

// ---- text getters ----

void get_chars_from_char_field(field_ctx ctx, DbfField const& f, uint8_t const* record, char* out,
                               uint64_t* length, Charset const** charset) {
    Charset const* target = wanted_charset(ctx, charset);
    char const* src = chars(f.at(record));
    if (target == ctx.charset) {
        if (*length < f.width) throw dbf_error_buffer_overflow();
        std::memcpy(out, src, f.width);
        *length = f.width;
        return;
    }
    char* dst = out;
    int rc = ctx.charset->convert(&src, src + f.width, &dst, out + *length, target, CstranStop);
    if (rc == CstranFailed) throw dbf_error_cptrans_char_lost();
    if (rc == CstranBufferFull) throw dbf_error_buffer_overflow();
    *length = static_cast<uint64_t>(dst - out);
}

void get_chars_from_variant(field_ctx ctx, DbfField const& f, uint8_t const* record, char* out,
                            uint64_t* length, Charset const** charset) {
    Variant value;
    f.get_variant(ctx, f, record, &value);
    String text = static_cast<String>(value);
    text.convert(wanted_charset(ctx, charset), ConNone, CstranSubstitute);
    if (text.size() > *length) throw dbf_error_buffer_overflow();
    std::memcpy(out, text.read(), text.size());
    *length = text.size();
}

// ---- setters ----

void set_char_field_from_string(field_ctx ctx, DbfField const& f, String const& s,
                                uint8_t* record) {
    uint64_t n = convert_into(ctx, s, f.at(record), f.width);
    std::memset(f.at(record) + n, ' ', f.width - n);
}

void set_char_field_from_string_nocptrans(field_ctx, DbfField const& f, String const& s,
                                          uint8_t* record) {
    uint64_t n = copy_into(s, f.at(record), f.width);
    std::memset(f.at(record) + n, ' ', f.width - n);
}

void set_multibyte_char_field_from_string(field_ctx ctx, DbfField const& f, String const& s,
                                          uint8_t* record) {
    uint64_t n = convert_into(ctx, s, f.at(record), f.width);
    uint64_t kept = field_characters(ctx, f, f.at(record), n);
    std::memset(f.at(record) + kept, ' ', f.width - kept);
}

void set_varchar_field_from_string(field_ctx ctx, DbfField const& f, String const& s,
                                   uint8_t* record) {
    uint64_t n = convert_into(ctx, s, f.at(record), text_field_bytes(f));
    std::memset(f.at(record) + n, ' ', f.width - n);
    finish_varlen(ctx, f, record, n);
}

void set_multibyte_varchar_field_from_string(field_ctx ctx, DbfField const& f, String const& s,
                                             uint8_t* record) {
    uint64_t n = convert_into(ctx, s, f.at(record), text_field_bytes(f));
    uint64_t kept = field_characters(ctx, f, f.at(record), n);
    std::memset(f.at(record) + kept, ' ', f.width - kept);
    finish_varlen(ctx, f, record, kept);
}

void set_varchar_field_from_string_nocptrans(field_ctx ctx, DbfField const& f, String const& s,
                                             uint8_t* record) {
    std::memset(f.at(record), ' ', f.width);
    finish_varlen(ctx, f, record, copy_into(s, f.at(record), text_field_bytes(f)));
}

void set_varbinary_field_from_string(field_ctx ctx, DbfField const& f, String const& s,
                                     uint8_t* record) {
    std::memset(f.at(record), 0, f.width);
    finish_varlen(ctx, f, record, copy_into(s, f.at(record), f.width));
}

}  // namespace tarvokit
