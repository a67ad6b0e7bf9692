// TableHost: what the interpreter asks of the table engine, which sits above
// it: the fields of a cursor, read by name or by number. CursorLayout: what
// a cursor shows the interpreter of its fields, so that a plain name's read
// reaches a field it knows in one call.
//
// A plain name is a field of the current table before it is a variable, so
// the interpreter asks the cursor of the current work area (or the table a
// table expression runs against) for it. The table engine implements it
// (tables/cursor/table_object.cpp); the Runtime connects it to VmState when
// it is made. Cursors stay opaque here.
#pragma once

#include <cstdint>
#include <cstring>

#include "tarvokit/variant.h"

namespace tarvokit {

class Table_Object;
class VmStack;
struct DbfField;
struct field_context_st;

// A field a cursor decodes with no chance of error, for the interpreter to
// decode itself: the table engine's decoder for it and the field it
// decodes, both opaque here.
struct FieldDecoder {
    using Decode = void (*)(field_context_st const& context, DbfField const& field,
                            uint8_t const* record, Variant* out);
    Decode decode = nullptr;  // null: no decoder for the interpreter
    DbfField const* field = nullptr;
};

// A cursor's field layout as the interpreter sees it. The serial names the
// layout (program/field_site.h): new when the cursor is made and whenever
// its fields are named again; a READ_BY_NAME whose site knows a field
// number for this serial reads the field itself when the layout lets it
// (read_direct), else through `read`, the cursor's own reader, without the
// TableHost. The cursor keeps it and fills it in.
struct CursorLayout {
    uint64_t serial = 0;
    Table_Object* cursor = nullptr;
    // Field `field` of `cursor` into *out, as TableHost::field_by_index
    // reads it (same value, same errors). *out is a released value (.F.)
    // the reader sets only once the value is complete, so that a read that
    // fails leaves it released.
    void (*read)(Table_Object* cursor, uint16_t field, Variant* out) = nullptr;
    // The fields `read` would read without error, by field number, for
    // the interpreter to read itself from the record whose address
    // `record` holds: a plain integer (4 little-endian bytes, never null)
    // at its place in plain_integer_at (else -1), the others through
    // their decoders with the decoders' `context`. A cursor without them
    // has a direct_count of 0.
    uint32_t direct_count = 0;
    int32_t const* plain_integer_at = nullptr;
    FieldDecoder const* decoders = nullptr;
    field_context_st const* context = nullptr;
    uint8_t* const* record = nullptr;

    // Field n into *out without the cursor's reader; false (*out as it
    // was) when only the reader reads it. The host is little-endian, as
    // the table engine's byte order asserts.
    bool read_direct(int field, Variant* out) const {
        if (static_cast<uint32_t>(field) >= direct_count) return false;
        if (int32_t at = plain_integer_at[field]; at >= 0) [[likely]] {
            out->set_integer(integer_at(at));
            return true;
        }
        FieldDecoder const& d = decoders[field];
        if (d.decode == nullptr) return false;
        d.decode(*context, *d.field, *record, out);
        return true;
    }

    // Field n into *out when it is a plain integer; false (*out as it was)
    // for any other field.
    bool read_plain_integer(int field, int64_t* out) const {
        if (static_cast<uint32_t>(field) >= direct_count) return false;
        int32_t at = plain_integer_at[field];
        if (at < 0) return false;
        *out = integer_at(at);
        return true;
    }

private:
    int64_t integer_at(int32_t at) const {
        int32_t v;
        std::memcpy(&v, *record + at, sizeof v);
        return v;
    }
};

class TableHost {
public:
    virtual ~TableHost() = default;
    // The number of the field of `table` named by the symbol, as
    // field_by_index takes it; -1 when the table has no such field.
    virtual int field_number(Table_Object* table, uint32_t symbol) = 0;
    // Field n of `table` into *out.
    virtual void field_by_index(VmStack* stack, Table_Object* table, uint16_t field,
                                Variant* out) = 0;
};

}  // namespace tarvokit
