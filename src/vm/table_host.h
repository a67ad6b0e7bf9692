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

namespace tarvokit {

class Table_Object;
class Variant;
class VmStack;

// A cursor's field layout as the interpreter sees it. The serial names the
// layout (program/field_site.h): new when the cursor is made and whenever
// its fields are named again; a READ_BY_NAME whose site knows a field
// number for this serial reads the field through `read`, the cursor's own
// reader, without the TableHost. The cursor keeps it and fills it in.
struct CursorLayout {
    uint64_t serial = 0;
    Table_Object* cursor = nullptr;
    // Field `field` of `cursor` into *out, as TableHost::field_by_index
    // reads it (same value, same errors). *out is a released value (.F.)
    // the reader sets only once the value is complete, so that a read that
    // fails leaves it released.
    void (*read)(Table_Object* cursor, uint16_t field, Variant* out) = nullptr;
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
