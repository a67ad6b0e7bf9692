// Binding fields to their codecs when a table opens.
//
// The table version picks one of three static set-up tables (letter to
// set-up operation); each field's letter is looked up once and its set-up
// installs the field's fillers, getters and setters, hands out its bits in
// _NullFlags and files it in the memo and autoincrement lists.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/fields/dbf_field.h"
#include "tables/format/dbf_format.h"

namespace tarvokit {

class Charset;

struct field_setup_st {
    FieldSetupMap map = FieldSetupMap::none;
    Charset const* charset = nullptr;     // the table's set (single-width or not)
    uint64_t bit_counter = 0;             // next free bit of _NullFlags
    DbfField* nullflags = nullptr;        // set by the "0" field's set-up
    std::vector<DbfField*> memo_fields;   // M, G, W in descriptor order
    std::vector<DbfField*> autoinc_fields;
};

// Default bindings, then the set-up of the field's letter. A letter the
// version does not allow is dbf_error_field_name_dup_or_inv; a width too
// small for the field's codec, or a "0" field not named "_NullFlags", is
// dbf_error_file_corruption.
void setup_field(field_setup_st& setup, DbfField& field);

void set_field_readonly(DbfField& field);
void set_field_readwrite(DbfField& field);

}  // namespace tarvokit
