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

// How the interpreter may read one field of a cursor itself: through the
// table engine's decoder for it (a field it decodes with no chance of
// error; decoder and field opaque here), or, for a plain integer (4
// little-endian bytes, never null), straight from the bytes at its place in
// the record. Neither, for a field only the cursor's reader reads.
struct DirectFieldRead {
    using Decoder = void (*)(field_context_st const& context, DbfField const& field,
                             uint8_t const* record, Variant* out);
    Decoder decode = nullptr;  // null: a plain integer, or no direct read
    union {
        DbfField const* field;  // with decode
        int64_t int32_offset;   // without: its place, -1 for no direct read
    };
    DirectFieldRead() noexcept : int32_offset(-1) {}
    DirectFieldRead(Decoder d, DbfField const* f) noexcept : decode(d), field(f) {}
    static DirectFieldRead plain_integer(uint64_t offset) noexcept {
        DirectFieldRead r;
        r.int32_offset = static_cast<int64_t>(offset);
        return r;
    }
};

// A cursor's field layout as the interpreter sees it. The serial names the
// layout (program/field_site.h): new when the cursor is made and whenever
// its fields are named again; a READ_BY_NAME whose site knows a field
// number for this serial decodes the field itself when the layout has a
// direct read for it, else reads it through `read`, the cursor's own
// reader, without the TableHost. The cursor keeps it and fills it in.
struct CursorLayout {
    uint64_t serial = 0;
    Table_Object* cursor = nullptr;
    // Field `field` of `cursor` into *out, as TableHost::field_by_index
    // reads it (same value, same errors). *out is a released value (.F.)
    // the reader sets only once the value is complete, so that a read that
    // fails leaves it released.
    void (*read)(Table_Object* cursor, uint16_t field, Variant* out) = nullptr;
    // The fields `read` would decode without error, for the interpreter to
    // decode itself: entry n for field n (its decode null for a field only
    // `read` reads), from the record whose address `record` holds, with
    // the decoders' `context`. A cursor without them has none.
    DirectFieldRead const* direct = nullptr;
    uint32_t direct_count = 0;
    field_context_st const* context = nullptr;
    uint8_t* const* record = nullptr;

    // Field n into *out without the cursor's reader; false (*out as it
    // was) when only the reader reads it. The host is little-endian, as
    // the table engine's byte order asserts.
    bool read_direct(int field, Variant* out) const {
        if (static_cast<uint32_t>(field) >= direct_count) return false;
        DirectFieldRead const* d = direct + field;
        if (d->decode != nullptr) {
            d->decode(*context, *d->field, *record, out);
            return true;
        }
        if (d->int32_offset < 0) return false;
        int32_t v;
        std::memcpy(&v, *record + d->int32_offset, sizeof v);
        out->set_integer(static_cast<int64_t>(v));
        return true;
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
