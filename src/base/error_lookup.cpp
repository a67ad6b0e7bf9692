// Lookups in the table of numbered runtime errors.
#include "base/error_table.h"
#include "tarvokit/error_numbers.h"

namespace tarvokit {

// Scans the rows in order up to the closing one, so number 0 is never found; a miss returns -1 and
// leaves *row unchanged.
int find_error_entry(int number, error_st const** row) {
    if (row == nullptr) return error_invalid_argument;
    for (error_st const* r = error_table; r->number != 0; ++r) {
        if (r->number == number) {
            *row = r;
            return 0;
        }
    }
    return -1;
}

size_t get_list_of_errors(error_st const** table) {
    // A null table is allowed and gives just the count, which excludes the closing row.
    if (table != nullptr) *table = error_table;
    size_t count = 0;
    while (error_table[count].number != 0) ++count;
    return count;
}

}  // namespace tarvokit
