// The error reports: ERROR(), MESSAGE(), AERROR() and ALISTALLERRORS().
//
// The virtual machine records every error it handles on the stack: the last
// RuntimeError and a list of at most one AERROR() row. Nothing clears them
// when later statements succeed, so the reports describe the last error
// even after its handler has finished.
#include <algorithm>
#include <vector>

#include "tarvokit/error_record.h"
#include "tarvokit/error_table.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {
constexpr size_t aerror_columns = Error::value_count;

// The by-reference argument i, which must already hold an array.
Variant* array_argument(VmStack* stack, size_t i) {
    Variant* v = Param(stack, i);
    if (v->type == type_pointer) v = v->pointer_target();
    if (v->type != type_array) throw RuntimeError(error_invalid_argument);
    return v;
}

}  // namespace

void error(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_integer(stack->error_records.empty() ? 0 : stack->last_error.number);
}

// MESSAGE([n]): the argument is accepted and not read.
void message(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (stack->error_records.empty()) {
        result->set(String(""));
        return;
    }
    result->set(VarGetString(&stack->error_records.front().values[1]));
}

// AERROR(array): one row of seven values per error record (0 or 1 rows).
void aerror(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    size_t rows = stack->error_records.size();
    Array* a = VarDimArray(stack, Param(stack, 1), rows, aerror_columns);
    for (size_t row = 1; row <= rows; ++row) {
        Error const& record = stack->error_records[row - 1];
        for (size_t col = 1; col <= aerror_columns; ++col)
            record.values[col - 1].copy(WriteArrayItem(stack, a, row, col));
    }
    result->set_integer(static_cast<int64_t>(rows));
}

// ALISTALLERRORS(array): the whole error table ordered by number (a number
// listed twice keeps its first message), as (number, message) rows.
void alistallerrors(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant* target = array_argument(stack, 1);
    error_st const* table = nullptr;
    size_t count = get_list_of_errors(&table);
    std::vector<error_st const*> rows;
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i) rows.push_back(&table[i]);
    std::stable_sort(rows.begin(), rows.end(),
                     [](error_st const* a, error_st const* b) { return a->number < b->number; });
    Array* a = VarDimArray(stack, target, count, 2);
    for (size_t row = 1; row <= count; ++row) {
        WriteArrayItem(stack, a, row, 1)->set_integer(rows[row - 1]->number);
        VarSetUtf8(WriteArrayItem(stack, a, row, 2), rows[row - 1]->message);
    }
    result->set_integer(static_cast<int64_t>(count));
}

}  // namespace tarvokit
