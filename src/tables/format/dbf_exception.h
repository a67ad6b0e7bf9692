// The exceptions of the table engine.
//
// The table, memo and index code reports every failure by throwing one of
// these by value; the cursor layer catches them by reference and raises the
// language error of the operation. None derives from std::exception, and
// every member derives directly from dbf_exception. Most carry nothing; the
// few that carry a payload name what a handler needs for its message.
#pragma once

#include <utility>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

struct DbfField;
class IndexFile;

class TARVOKIT_API dbf_exception {};

#define TARVOKIT_DBF_EXCEPTION(name) \
    class TARVOKIT_API name : public dbf_exception {}

TARVOKIT_DBF_EXCEPTION(dbf_cdx_file_missing);
TARVOKIT_DBF_EXCEPTION(dbf_error_bof);
TARVOKIT_DBF_EXCEPTION(dbf_error_buffer_overflow);
TARVOKIT_DBF_EXCEPTION(dbf_error_buffer_underrun);
TARVOKIT_DBF_EXCEPTION(dbf_error_cannot_create_cdx);
TARVOKIT_DBF_EXCEPTION(dbf_error_cannot_create_fpt);
TARVOKIT_DBF_EXCEPTION(dbf_error_codepage_not_supported);
TARVOKIT_DBF_EXCEPTION(dbf_error_cptrans_char_lost);
TARVOKIT_DBF_EXCEPTION(dbf_error_eof);
TARVOKIT_DBF_EXCEPTION(dbf_error_field_incompatible);
TARVOKIT_DBF_EXCEPTION(dbf_error_field_name_dup_or_inv);
TARVOKIT_DBF_EXCEPTION(dbf_error_file_corruption);
TARVOKIT_DBF_EXCEPTION(dbf_error_file_exists);
TARVOKIT_DBF_EXCEPTION(dbf_error_file_readonly);
TARVOKIT_DBF_EXCEPTION(dbf_error_index_cannot_store_null);
TARVOKIT_DBF_EXCEPTION(dbf_error_index_file_not_locked);
TARVOKIT_DBF_EXCEPTION(dbf_error_index_tag_name_duplicate);
TARVOKIT_DBF_EXCEPTION(dbf_error_index_tag_name_invalid_characters);
TARVOKIT_DBF_EXCEPTION(dbf_error_index_tag_name_too_long);
TARVOKIT_DBF_EXCEPTION(dbf_error_invalid_field_number);
TARVOKIT_DBF_EXCEPTION(dbf_error_lock_for_append_failed);
TARVOKIT_DBF_EXCEPTION(dbf_error_need_exclusive_access);
TARVOKIT_DBF_EXCEPTION(dbf_error_no_index_selected);
TARVOKIT_DBF_EXCEPTION(dbf_error_not_impl);
TARVOKIT_DBF_EXCEPTION(dbf_error_record_in_use);
TARVOKIT_DBF_EXCEPTION(dbf_error_record_out_of_range);
TARVOKIT_DBF_EXCEPTION(dbf_error_release_append_lock_failed);
TARVOKIT_DBF_EXCEPTION(dbf_error_type_index_expression);
TARVOKIT_DBF_EXCEPTION(dbf_error_unknown_index_tag);
TARVOKIT_DBF_EXCEPTION(dbf_fpt_file_missing);
TARVOKIT_DBF_EXCEPTION(dbf_illegal_recursion);
TARVOKIT_DBF_EXCEPTION(dbf_index_deadlock_detected);
TARVOKIT_DBF_EXCEPTION(dbf_index_filter_must_be_logical);
TARVOKIT_DBF_EXCEPTION(dbf_invalid_index_key_len);
TARVOKIT_DBF_EXCEPTION(dbf_invalid_reccount_detected);
TARVOKIT_DBF_EXCEPTION(dbf_select_binary_index_not_supported);
TARVOKIT_DBF_EXCEPTION(dbf_unsupported_version);
TARVOKIT_DBF_EXCEPTION(fpt_error_file_exists);
TARVOKIT_DBF_EXCEPTION(idx_error_compact_node_geometry_missmatch);

#undef TARVOKIT_DBF_EXCEPTION

// Carry the field a setter or getter was refused by; handlers read its name
// and flags for their messages.
class TARVOKIT_API dbf_error_field_type_conflict : public dbf_exception {
public:
    explicit dbf_error_field_type_conflict(DbfField const* f) noexcept : field(f) {}
    DbfField const* field;
};

class TARVOKIT_API dbf_error_field_readonly : public dbf_exception {
public:
    explicit dbf_error_field_readonly(DbfField const* f) noexcept : field(f) {}
    DbfField const* field;
};

class TARVOKIT_API dbf_error_field_no_null_support : public dbf_exception {
public:
    explicit dbf_error_field_no_null_support(DbfField const* f) noexcept : field(f) {}
    DbfField const* field;
};

// The autoincrement field whose next value has passed the largest integer
// the field holds.
class TARVOKIT_API dbf_autoinc_exhausted : public dbf_exception {
public:
    explicit dbf_autoinc_exhausted(DbfField const* f) noexcept : field(f) {}
    DbfField const* field;
};
// The name of the tag whose uniqueness a key would break.
class TARVOKIT_API dbf_unique_key_violation : public dbf_exception {
public:
    explicit dbf_unique_key_violation(String tag) : tag_name(std::move(tag)) {}
    String tag_name;
};

// A tag's collation that keys cannot be built with in the table: a name of
// no group, a group the table's code page has no weight table for, or a
// language collation in a UTF-8 file other programs read (they order its
// keys by bytes alone).
class TARVOKIT_API dbf_error_collation_not_supported : public dbf_exception {
public:
    enum class Reason { unknown_name, no_table_for_page, utf8_file };
    dbf_error_collation_not_supported(Reason why, String name, int page)
        : reason(why), collation(std::move(name)), codepage(page) {}
    Reason reason;
    String collation;
    int codepage;
};

// Damage found in a memo file: a header too short, a value pointer into the
// header or past the end, or a next free block that would write over the
// header or over stored values. Carries the memo file's name.
class TARVOKIT_API dbf_memo_file_corrupted : public dbf_exception {
public:
    explicit dbf_memo_file_corrupted(String file) : file_name(std::move(file)) {}
    String file_name;
};

// The index file in which damage was found.
class TARVOKIT_API dbf_index_file_corrupted : public dbf_exception {
public:
    explicit dbf_index_file_corrupted(IndexFile const* f) noexcept : file(f) {}
    IndexFile const* file;
};

}  // namespace tarvokit
