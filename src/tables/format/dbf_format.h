// The .dbf file layout: sizes, the per-version table, the code-page marks,
// the field type letters and codes, memo file extensions, the 32-byte
// header and the last-update date.
//
// A table file is a 32-byte header, one 32-byte descriptor per field, the
// terminator byte 0x0D, for versions 0x30 to 0x32 a 263-byte backlink, and
// then records of fixed length. Multi-byte integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvokit {

inline constexpr uint64_t dbf_header_size = 32;
inline constexpr uint64_t dbf_descriptor_size = 32;
inline constexpr uint64_t dbf_backlink_size = 263;
inline constexpr uint8_t dbf_terminator = 0x0D;
// The byte other programs write after the last record (this engine reads
// and keeps it, and writes none).
inline constexpr uint8_t dbf_end_of_file = 0x1A;
inline constexpr uint64_t dbf_field_name_bytes = 11;   // slot, NUL-terminated when shorter
inline constexpr uint64_t dbf_long_name_bytes = 88;    // long names of cursors and creation

// Descriptor flags (byte 18).
inline constexpr uint8_t field_flag_system = 0x01;
inline constexpr uint8_t field_flag_nullable = 0x02;
inline constexpr uint8_t field_flag_binary = 0x04;
inline constexpr uint8_t field_flag_autoinc = 0x08;

// Header flags (byte 28).
inline constexpr uint8_t table_flag_structural_index = 0x01;
inline constexpr uint8_t table_flag_memo = 0x02;

// Which table of field set-up operations a version uses.
enum class FieldSetupMap : uint8_t { none, dbase, v30, v32 };

struct dbf_version_st {
    uint8_t version;
    FieldSetupMap setup;
    bool has_backlink;
    uint64_t lock_base;
};

// The row of an accepted version byte, or null.
dbf_version_st const* find_dbf_version(uint8_t version);

// Code-page mark (header byte 29) to Windows code page and back; 0 when
// the mark or the code page is not listed.
int codepage_of_mark(int mark);
int mark_of_codepage(int codepage);

// Field type letter to type code 1-14 and back; 0 when not listed (the
// letter '0' of _NullFlags has no code).
int field_type_code(char letter);
char field_type_letter(int code);

// The memo file extension ("fpt", ...) for a table file extension given
// with or without its dot, compared without regard to case; null when that
// extension has no memo file.
char const* memo_extension_of(std::string_view table_extension);

// The value as decimal digits right-aligned in exactly `width` bytes,
// padded with '0'; a value with more digits breaks an invariant.
void __itoa_padl0(char* buffer, size_t width, uint64_t value);

// The 32-byte header as numbers.
struct dbf_header_st {
    uint8_t version;
    uint8_t year;   // last update: year modulo 100 (other writers: since 1900)
    uint8_t month;
    uint8_t day;
    uint32_t record_count;
    uint16_t header_length;
    uint16_t record_length;
    uint64_t kept;  // bytes 20-27, carried unchanged
    uint8_t flags;
    uint8_t mark;
};

void load_dbf_header(uint8_t const* bytes, dbf_header_st* out);
// Bytes 12-19 and 30-31 are written as zero.
void store_dbf_header(dbf_header_st const& header, uint8_t* bytes);

// The full year of header byte 1: a byte of 100 or more counts from 1900;
// a smaller one is the latest year not after `current_year` that ends in
// those two digits.
int dbf_header_year(int byte, int current_year);

// The last-update moment, 100-nanosecond units since 1970-01-01 UTC, of
// the local date from the header bytes (month and day out of range roll
// over) at the local time of day at which the engine was loaded; and back
// to the local calendar date.
int64_t dbf_moment_from_header(uint8_t year, uint8_t month, uint8_t day);
// Now, in the same units, from the coarse clock: every use keeps only the
// date, and each committed write takes the moment, so the clock read must
// cost next to nothing beside the write.
int64_t dbf_moment_now();
void dbf_date_of_moment(int64_t moment, int* year, int* month, int* day);

}  // namespace tarvokit
