// GO n without IN: see go_record.h.
#include "tables/session/go_record.h"

#include "tables/data_session.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/value_interface.h"

namespace tarvokit {

namespace {

// The record number of a value that is no integer, as CAST_INTEGER makes it.
int64_t record_number_of(Variant const* record) {
    if (record->type == type_null) throw RuntimeError(error_invalid_argument);
    integer_type_st number;
    record->cast(&number);
    return number.value;
}

}  // namespace

void go_record_number(VmStack* stack, Variant* record) {
    int64_t number =
        record->type == type_integer ? record->i.value : record_number_of(record);
    Table_Object* table = current_session(stack)->current_cursor();
    if (table == nullptr) throw RuntimeError(error_no_table_open);
    table->go(stack, number);
}

}  // namespace tarvokit
