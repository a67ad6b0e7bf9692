// TableHost: what the interpreter asks of the table engine, which sits above
// it: the fields of a cursor, read by name or by number.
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
