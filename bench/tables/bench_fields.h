// Field definitions for the tables benchmark's programs: one field of a
// type code, a name and, when given, a width and decimals, and the one
// record layout both programs time (the engine's and SQLite's runs must
// write the same table).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarvokit/table_defs.h"

namespace tarvokit::bench {

inline fielddef_st def(int code, char const* name, uint64_t width = 0, int64_t decimals = -1) {
    return make_fielddef(code, name, width, decimals);
}

// ID, CODE, NAME, CITY, AMOUNT, QTY, PRICE, DAY, STAMP, FLAG.
inline std::vector<fielddef_st> bench_table_fields() {
    return {def(3, "ID"),       def(2, "CODE", 10), def(2, "NAME", 30),
            def(2, "CITY", 20), def(11, "AMOUNT", 12, 2),
            def(3, "QTY"),      def(4, "PRICE"),    def(5, "DAY"),
            def(6, "STAMP"),    def(9, "FLAG")};
}

}  // namespace tarvokit::bench
