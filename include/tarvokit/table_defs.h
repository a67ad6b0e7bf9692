// Field definitions and creation options of new tables.
//
// Plug-in libraries fill these records to create tables and receive them
// when they ask for a table's structure, so their layouts are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvokit {

// One field's definition.
struct fielddef_st {
    uint8_t type;               // type code 1-14: W C I Y D T B G L M N F Q V
    char name[88];              // UTF-8 on entry, NUL-terminated; the final long
                                // name in the table's character set on return
    uint8_t width_omitted;      // 1: the type's default width
    uint8_t pad0[6];
    uint64_t width;             // characters (C, V), bytes (Q), digits (N, F)
    uint8_t decimals_omitted;   // 1: the type's default decimals
    uint8_t pad1[7];
    uint64_t decimals;          // N, F and B
    uint8_t null_mode;          // 1 NULL, 2 NOT NULL
    uint8_t autoincrement;      // 1: an autoincrement I field
    uint8_t nocptrans;          // 1: C, V and M values without translation
    uint8_t pad2[5];
    uint64_t autoinc_step;
    uint8_t autoinc_step_given;
    uint8_t pad3[7];
    uint64_t autoinc_next;
    uint8_t autoinc_next_given;
    uint8_t pad4[7];
};

static_assert(sizeof(fielddef_st) == 160);

// A NOT NULL definition of field type `type` (1-14 above) named `name`, cut
// to fit; a width of 0 and decimals of -1 leave the type's defaults.
inline fielddef_st make_fielddef(int type, char const* name, uint64_t width = 0,
                                 int64_t decimals = -1) noexcept {
    fielddef_st d{};
    d.type = static_cast<uint8_t>(type);
    for (size_t i = 0; i + 1 < sizeof d.name && name[i] != '\0'; ++i) d.name[i] = name[i];
    d.width_omitted = width == 0;
    d.width = width;
    d.decimals_omitted = decimals < 0;
    d.decimals = decimals < 0 ? 0 : static_cast<uint64_t>(decimals);
    d.null_mode = 2;
    return d;
}
static_assert(offsetof(fielddef_st, type) == 0);
static_assert(offsetof(fielddef_st, name) == 1);
static_assert(offsetof(fielddef_st, width_omitted) == 89);
static_assert(offsetof(fielddef_st, width) == 96);
static_assert(offsetof(fielddef_st, decimals_omitted) == 104);
static_assert(offsetof(fielddef_st, decimals) == 112);
static_assert(offsetof(fielddef_st, null_mode) == 120);
static_assert(offsetof(fielddef_st, autoincrement) == 121);
static_assert(offsetof(fielddef_st, nocptrans) == 122);
static_assert(offsetof(fielddef_st, autoinc_step) == 128);
static_assert(offsetof(fielddef_st, autoinc_step_given) == 136);
static_assert(offsetof(fielddef_st, autoinc_next) == 144);
static_assert(offsetof(fielddef_st, autoinc_next_given) == 152);

// The options of a new table.
struct createopts_st {
    uint64_t codepage;      // a code page with a code-page mark; 0: the runtime's default
    uint64_t blocksize;     // memo block size, read as 32 bits; 0: left to the session
    uint8_t cursor;         // an in-memory temporary table
    uint8_t rename_fields;  // make invalid and duplicate names valid and unique
    uint8_t clamp_sizes;    // cut widths and decimals to the type's maximum
    uint8_t pad[5];
};

static_assert(sizeof(createopts_st) == 24);
static_assert(offsetof(createopts_st, codepage) == 0);
static_assert(offsetof(createopts_st, blocksize) == 8);
static_assert(offsetof(createopts_st, cursor) == 16);
static_assert(offsetof(createopts_st, rename_fields) == 17);
static_assert(offsetof(createopts_st, clamp_sizes) == 18);

}  // namespace tarvokit
