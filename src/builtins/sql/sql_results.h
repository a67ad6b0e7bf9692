// Result sets of ODBC statements as cursors of the current data session:
// mapping result columns to fields and fetching rows into a cursor.
#pragma once

#include <string>
#include <vector>

#include "builtins/sql/sql_registry.h"
#include "tarvokit/table_defs.h"

namespace tarvokit {

class Table_Object;
class VmStack;

// How a column's values are read from the driver.
enum class SqlFetch : uint8_t { binary, text, integer, money, date, timestamp, real, bit };

struct sql_column_st {
    SqlFetch fetch;
    bool nullable;
};

struct sql_result_map_st {
    std::vector<fielddef_st> fields;  // one per column, then a zeroed one
    std::vector<sql_column_st> columns;
};

// The fields of the current result's columns; the ODBC code of the first
// failing call. A type outside the map raises 1001, a money column beyond
// the currency range 1988. `ansi`: the connection's driver is an ANSI one.
SQLRETURN _sql_map_columns(SQLHSTMT stmt, bool ansi, sql_result_map_st* out);

// One column's value in 4,096-byte chunks, never cut: `out` gets the
// bytes (UTF-16LE for SQL_C_WCHAR), `is_null` whether it was SQL NULL.
SQLRETURN _sql_read_column_chunked(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT c_type,
                                   std::string* out, bool* is_null);

// Every remaining row into the cursor; SQL_SUCCESS at the end of the rows,
// else the failing code (the row being read is still committed).
SQLRETURN _sql_fetch_records(VmStack* stack, SQLHSTMT stmt, sql_result_map_st const& map,
                             Table_Object* cursor);

// A cursor named `name` with the map's fields and no records, in the lowest
// free work area of the current session.
Table_Object* sql_empty_result_cursor(VmStack* stack, sql_result_map_st& map,
                                      String const& name);

// The same cursor filled with the current result and positioned on its
// first row.
SQLRETURN sql_result_cursor(VmStack* stack, SQLHSTMT stmt, sql_result_map_st& map,
                            String const& name);

}  // namespace tarvokit
