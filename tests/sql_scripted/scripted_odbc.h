// A scripted stand-in for the ODBC driver manager: this test program
// defines the ODBC functions the engine calls, so the engine links to
// these instead of unixODBC's. Each statement plays the result sets of
// `script()`: what no real driver at hand can show (several result sets,
// one without columns, DECIMAL and BINARY columns, failures on demand).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace tarvokit::test {

struct scripted_column {
    std::u16string name;
    SQLLEN type;
    SQLLEN precision = 0, scale = 0, display = 10, is_unsigned = SQL_FALSE, money = SQL_FALSE,
           octet = 10, nullable = SQL_NULLABLE;
    SQLLEN verbose = 0;  // SQL_DESC_TYPE; 0: the same as the concise type
};

// A cell: its text (read as the C type asks), or SQL NULL.
struct scripted_cell {
    std::string text;
    bool null = false;
};

struct scripted_result {
    std::vector<scripted_column> columns;
    SQLLEN row_count = 0;
    std::vector<std::vector<scripted_cell>> rows;
};

struct Script {
    std::vector<scripted_result> results;
    size_t current = 0;
    size_t next_row = 0;            // the row the next SQLFetch gives
    size_t read_offset = 0;         // bytes of the current cell already returned
    SQLUSMALLINT read_column = 0;
    SQLRETURN more_results_rc = SQL_SUCCESS;  // when a next result exists
    bool diagnostics_fail = false;  // SQLGetDiagRecW answers SQL_ERROR
    bool report_no_total = false;   // chunks report SQL_NO_TOTAL
    int executions = 0;
};

Script& script();

}  // namespace tarvokit::test
