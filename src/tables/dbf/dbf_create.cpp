// Creating a table: field definitions to descriptors (names made valid and
// unique, letters, widths, decimals, flags and bits by type code), the
// header, terminator and backlink written to an empty file, the memo file
// created, and the result opened like any other table.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/file.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/uniqify.h"
#include "tables/fields/fpt_file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {
constexpr uint64_t max_char_width = 254;
constexpr uint64_t max_numeric_width = 20;
constexpr uint64_t max_double_decimals = 18;
constexpr uint64_t max_decimals = 255;
constexpr uint64_t max_autoinc_next = 2147483647;
constexpr uint64_t max_autoinc_step = 255;
// Code page of a table created without one while no runtime default is known.
constexpr int fallback_codepage = 1252;

struct create_state_st {
    createopts_st const* options;
    Charset const* charset;
    // A cursor's temporary file, which no other program reads: its text
    // widths count characters (see text_width).
    bool private_layout = false;
    uint64_t bits = 0;
    bool has_memo = false;
};

// A width or count that is 0 fails; one above `max` is cut to it under
// clamp_sizes and fails otherwise.
uint64_t bounded(create_state_st const& st, uint64_t value, uint64_t max) {
    if (value == 0) throw RuntimeError(error_invalid_field_width);
    if (value > max) {
        if (!st.options->clamp_sizes) throw RuntimeError(error_invalid_field_width);
        return max;
    }
    return value;
}

// The bytes of a C or V field n characters wide: n times the set's widest
// character. A table's field must fit the 254 bytes other programs read; a
// cursor's may hold up to 254 characters of any set, however many bytes
// that takes, and a V field wider than a byte counts gets two length bytes
// past its text (dbf_field.h).
uint64_t text_width(create_state_st const& st, fielddef_st const& d) {
    uint64_t per_char = st.charset->get_row().max_bytes;
    if (d.width_omitted) return per_char;
    if (d.width == 0) throw RuntimeError(error_invalid_field_width);
    if (st.private_layout) {
        uint64_t w = bounded(st, d.width, max_char_width) * per_char;
        return d.type == 14 && w > max_narrow_field_width ? w + 2 : w;
    }
    uint64_t w = d.width > max_char_width ? max_char_width + 1 : d.width * per_char;
    return bounded(st, w, max_char_width);
}

void take_bit(create_state_st& st, uint64_t* byte, uint8_t* mask) {
    *byte = st.bits / 8;
    *mask = static_cast<uint8_t>(1u << (st.bits % 8));
    ++st.bits;
}

// Letter, width, decimals and flags of one definition.
void lay_out(create_state_st& st, fielddef_st const& d, DbfField& f) {
    bool nocp = d.nocptrans == 1;
    f.type = field_type_letter(d.type);
    switch (d.type) {
    case 1: case 8: f.width = 4; st.has_memo = true; break;
    case 2: case 14: f.width = text_width(st, d); f.is_binary = nocp; break;
    case 3:
        f.width = 4;
        f.is_binary = true;
        if (d.autoincrement == 1) {
            f.is_autoinc = true;
            f.autoinc_next = d.autoinc_next_given ? d.autoinc_next : 1;
            f.autoinc_step = d.autoinc_step_given ? d.autoinc_step : 1;
            // The descriptor keeps the step in one byte, and every value
            // handed out must fit the field.
            if (f.autoinc_next > max_autoinc_next || f.autoinc_step == 0 ||
                f.autoinc_step > max_autoinc_step)
                throw RuntimeError(error_autoinc_definition_invalid, String(d.name));
        }
        break;
    case 4: f.width = 8; f.decimals = 4; break;
    case 5: f.width = 8; break;
    case 6: f.width = 8; f.is_binary = true; break;
    case 7:
        f.width = 8;
        f.is_binary = true;
        f.decimals = d.decimals_omitted ? 2 : d.decimals;
        if (f.decimals > max_double_decimals) {
            if (!st.options->clamp_sizes) throw RuntimeError(error_invalid_field_width);
            f.decimals = max_double_decimals;
        }
        break;
    case 9: f.width = 1; break;
    case 10: f.width = 4; f.is_binary = nocp; st.has_memo = true; break;
    case 11: case 12:
        f.width = d.width_omitted ? 10 : bounded(st, d.width, max_numeric_width);
        f.decimals = d.decimals_omitted ? 0 : d.decimals;
        if (f.decimals > max_decimals) throw RuntimeError(error_numeric_overflow);
        if (f.decimals != 0 && f.decimals >= f.width) {
            if (!st.options->clamp_sizes) throw RuntimeError(error_invalid_field_width);
            f.decimals = f.width;
        }
        break;
    case 13: f.width = d.width_omitted ? 1 : bounded(st, d.width, max_char_width); break;
    default: throw RuntimeError(error_invalid_argument);
    }
    if (d.type == 13 || d.type == 14) take_bit(st, &f.varlen_byte, &f.varlen_mask);
    if (d.null_mode == 1) {
        f.is_nullable = true;
        take_bit(st, &f.null_byte, &f.null_mask);
    }
}

// The definition's name made valid and unique in `names`; a change not
// allowed by the options is dbf_error_field_name_dup_or_inv.
String make_name(create_state_st const& st, name_set& names, String const& name,
                 size_t max_bytes) {
    bool changed, numbered, truncated;
    String result = uniqify(names, name, st.charset, max_bytes, &changed, &numbered, &truncated);
    if ((changed || numbered || truncated) && !st.options->rename_fields)
        throw dbf_error_field_name_dup_or_inv();
    names.insert(result);
    return result;
}

void copy_name(String const& s, char* out, size_t capacity) {
    size_t n = s.size() < capacity - 1 ? s.size() : capacity - 1;
    std::memcpy(out, s.read(), n);
    out[n] = 0;
}

// The table's path with another extension.
std::string with_extension(String const& name, char const* ext) {
    std::string path(name.read(), name.size());
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "." + ext;
    return path.substr(0, dot + 1) + ext;
}

bool is_memory_name(std::string const& path) {
    static char const prefix[] = "memory:///";
    if (path.size() < sizeof prefix - 1) return false;
    for (size_t i = 0; i < sizeof prefix - 1; ++i) {
        char c = path[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

// The descriptors of the new table, with _NullFlags when bits were handed
// out; every definition is checked here, before anything is written.
struct plan_st {
    std::vector<DbfField> fields;
    std::vector<String> long_names;
    uint64_t header_length = dbf_header_size;  // without terminator and backlink
    uint64_t record_length = 1;
};

void append(plan_st& plan, DbfField const& f) {
    plan.fields.push_back(f);
    DbfField& added = plan.fields.back();
    added.descriptor_position = plan.header_length;
    added.offset = plan.record_length;
    plan.record_length += added.width;
    plan.header_length += dbf_descriptor_size;
}

void plan_fields(create_state_st& st, fielddef_st* defs, size_t count, plan_st& plan) {
    size_t min_bytes = st.charset->get_row().min_bytes;
    name_set long_set, short_set;
    for (size_t i = 0; i < count; ++i) {
        fielddef_st& d = defs[i];
        String given = String::fromBytes(d.name, strnlen(d.name, sizeof d.name), Charset::utf8);
        String long_name = make_name(st, long_set, given, dbf_long_name_bytes - min_bytes);
        String short_name = make_name(st, short_set, given, dbf_field_name_bytes - min_bytes);
        DbfField f;
        lay_out(st, d, f);
        copy_name(short_name, f.name, dbf_field_name_bytes);
        copy_name(long_name, d.name, sizeof d.name);
        plan.long_names.push_back(long_name);
        append(plan, f);
    }
    if (st.bits != 0) {
        DbfField nf;
        std::strcpy(nf.name, "_NullFlags");
        nf.type = '0';
        nf.width = (st.bits - 1) / 8 + 1;
        nf.is_system = nf.is_binary = true;
        append(plan, nf);
    }
}

void write_header(File* file, plan_st const& plan, uint64_t header_length, int mark,
                  bool has_memo) {
    int year, month, day;
    dbf_date_of_moment(dbf_moment_now(), &year, &month, &day);
    dbf_header_st h{};
    h.version = 0x32;
    h.year = static_cast<uint8_t>(year % 100);
    h.month = static_cast<uint8_t>(month);
    h.day = static_cast<uint8_t>(day);
    h.header_length = static_cast<uint16_t>(header_length);
    h.record_length = static_cast<uint16_t>(plan.record_length);
    h.flags = has_memo ? table_flag_memo : 0;
    h.mark = static_cast<uint8_t>(mark);
    uint8_t bytes[dbf_header_size];
    store_dbf_header(h, bytes);
    file->writeex(0, bytes, sizeof bytes);
    for (DbfField const& f : plan.fields) {
        store_dbf_descriptor(f, bytes);
        file->writeex(static_cast<int64_t>(f.descriptor_position), bytes, sizeof bytes);
    }
}

}  // namespace

DbfFile* DbfFile::create(File* file, createopts_st const* options, fielddef_st* fields,
                         size_t count) {
    TARVOKIT_TRACE();
    std::unique_ptr<DbfFile> table(new DbfFile(file));
    table->create(options, fields, count);
    return table.release();
}

void DbfFile::create(createopts_st const* options, fielddef_st* defs, size_t count) {
    TARVOKIT_TRACE();
    if (version_ != 0) throw dbf_error_file_exists();
    int codepage = options->codepage != 0 ? static_cast<int>(options->codepage) : fallback_codepage;
    int mark = options->codepage > 0xFFFF ? 0 : mark_of_codepage(codepage);
    if (mark == 0) throw dbf_error_codepage_not_supported();
    create_state_st st{options, get_charset_by_codepage(codepage, false),
                       (file_->flags & FileTemporary) != 0};
    if (st.charset == nullptr) throw dbf_error_codepage_not_supported();
    plan_st plan;
    plan_fields(st, defs, count, plan);
    // The header keeps both lengths in 16 bits: a record or a header longer
    // than that cannot be described, and is refused before anything is
    // written rather than stored cut to another length.
    if (plan.record_length > UINT16_MAX ||
        plan.header_length + 1 + dbf_backlink_size > UINT16_MAX)
        throw RuntimeError(error_invalid_field_width);
    if (file_seek_end(file_) != 0) throw dbf_error_file_exists();

    uint64_t header_length = plan.header_length;
    terminator_position_ = header_length;
    uint8_t tail[1 + dbf_backlink_size] = {dbf_terminator};
    file_->writeex(static_cast<int64_t>(header_length), tail, sizeof tail);
    backlink_position_ = header_length + 1;
    header_length += sizeof tail;
    if (st.has_memo) create_memo_file(options);
    write_header(file_, plan, header_length, mark, st.has_memo);

    free();
    open();
    if (file_->flags & FileTemporary)
        for (size_t i = 0; i < count && i < visible_.size(); ++i)
            copy_name(plan.long_names[i], visible_[i]->name, sizeof visible_[i]->name);
}

// The memo file: the table's path with extension "fpt", replacing a file
// of that name.
void DbfFile::create_memo_file(createopts_st const* options) {
    std::string memo_path = with_extension(file_->name, "fpt");
    if (!is_memory_name(memo_path)) {
        std::error_code ec;
        std::filesystem::remove(memo_path, ec);
        if (ec) throw dbf_error_cannot_create_fpt();
    }
    File* memo = create_file(String::fromBytes(memo_path.data(), memo_path.size(), Charset::utf8),
                             file_->flags);
    fpt_ = FptFile::create(memo, static_cast<int32_t>(options->blocksize));
}

}  // namespace tarvokit
