// Text between SQL pass-through and an ODBC driver: statement text, column
// names and diagnostics, in the form the connection's driver takes.
//
// A driver with the wide entry points (SQLExecDirectW and the rest) gets
// and gives UTF-16. A driver without them (an ANSI driver, such as SQLite's)
// would have the driver manager convert that UTF-16 to the process's
// narrow character set, which for a library that never sets the locale is
// Latin-1 and cannot hold most text; such a driver gets the narrow entry
// points with UTF-8 instead, the encoding of Linux locales and of those
// drivers. Values (bound parameters, fetched columns) are always exchanged
// as SQL_C_WCHAR, which every driver converts itself.
#pragma once

#include <string>

#include "builtins/sql/sql_registry.h"

namespace tarvokit {

// Whether the connected driver lacks the wide entry points, as the driver
// manager decides it; false (wide calls) when its library cannot be found.
bool sql_driver_is_ansi(SQLHDBC dbc);

// Sets the statement's text (with "?" markers) in its driver's form; 11
// when it holds NUL.
void sql_set_statement_text(SqlStatement* statement, String const& text);
// SQLPrepare and SQLExecDirect of the statement's text.
SQLRETURN sql_prepare_text(SqlStatement* statement);
SQLRETURN sql_exec_direct(SqlStatement* statement);

// The first diagnostic record of the handle: its state, native code and
// message as UTF-8.
SQLRETURN sql_first_diagnostic(SQLSMALLINT kind, SQLHANDLE handle, bool ansi, String* state,
                               SQLINTEGER* native, String* message);

// Column `column`'s name as UTF-8.
SQLRETURN sql_column_name(SQLHSTMT stmt, SQLUSMALLINT column, bool ansi, std::string* name);

}  // namespace tarvokit
