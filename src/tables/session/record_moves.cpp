// GO n and SKIP n without IN: see record_moves.h.
#include "tables/session/record_moves.h"

#include <cstdint>

#include "tables/data_session.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/value_interface.h"

namespace tarvokit {

namespace {

// The number of a value that is no integer, as CAST_INTEGER makes it.
int64_t integer_of(Variant const* value) {
    integer_type_st number;
    value->cast(&number);
    return number.value;
}

}  // namespace

void go_record_number(VmStack* stack, Variant* record) {
    // Null is tested before integer_of, so the cast there never meets it; an integer skips both
    // and is read in place.
    int64_t number = record->type == type_integer ? record->i.value
                     : record->type == type_null  ? throw RuntimeError(error_invalid_argument)
                                                  : integer_of(record);
    // The session is asked here, not the stack as in skip_records, so a table override plays no
    // part.
    Table_Object* table = current_session(stack)->current_cursor();
    if (table == nullptr) throw RuntimeError(error_no_table_open);
    table->go(stack, number);
}

void skip_records(VmStack* stack, Variant* count) {
    int64_t n = count->type == type_integer ? count->i.value
                : count->type == type_null  ? 1
                                            : integer_of(count);
    // The range test comes before the table lookup, so an overflowing count fails even with no
    // table open. It also bounds the casts below: -2147483648 is negated in 64 bits and gives
    // 2147483648.
    if (n < INT32_MIN || n > INT32_MAX) throw RuntimeError(error_numeric_overflow);
    Table_Object* table = stack->current_table(nullptr, true);
    if (n > 0)
        table->movenext(stack, static_cast<size_t>(n));
    else if (n < 0)
        table->moveprevious(stack, static_cast<size_t>(-n));
    else
        throw RuntimeError(error_invalid_argument);
}

}  // namespace tarvokit
