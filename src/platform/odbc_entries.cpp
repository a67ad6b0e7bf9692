// The ODBC driver manager's entry points that SQL pass-through calls,
// defined here and forwarded to unixODBC's libodbc.so.2, which is opened
// the first time one of them is called.
//
// The engine is not linked against the driver manager: loading it (and
// libltdl with it) and binding its symbols would cost every program at
// start-up, though few ever connect. These definitions are hidden like all
// of the engine's, so they serve the engine's own calls only and never
// stand in for the real ones for anyone else in the process. The driver
// manager goes into the global scope, as a linked library would, for the
// drivers it loads. When it cannot be loaded, allocating the environment
// fails (SQL_ERROR, no handle) and so SQL pass-through reports that it
// cannot connect; the other entries answer SQL_INVALID_HANDLE, as there
// can be no handle to pass them.
//
// The entries are weak: a program linking the static engine may define the
// ODBC functions itself (the scripted stand-in of the unit tests), and its
// definitions then take their place.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "platform/shared_object.h"

namespace tarvokit {
namespace {

void* driver_manager() {
    static void* const handle = shared_object_open_global("libodbc.so.2");
    return handle;
}

// The driver manager's definition of `name`, or null.
void* odbc_symbol(char const* name) {
    void* handle = driver_manager();
    return handle ? shared_object_symbol(handle, name) : nullptr;
}

}  // namespace
}  // namespace tarvokit

// Each entry looks its target up once; `params` is the parameter list as
// the ODBC headers declare it, `args` the names passed on.
#define TARVOKIT_ODBC_FORWARD(name, params, args)                                    \
    __attribute__((weak)) SQLRETURN SQL_API name params {                            \
        static auto const target =                                                   \
            reinterpret_cast<decltype(&::name)>(tarvokit::odbc_symbol(#name));       \
        return target ? target args : SQL_INVALID_HANDLE;                            \
    }

__attribute__((weak)) SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    static auto const target =
        reinterpret_cast<decltype(&::SQLAllocHandle)>(tarvokit::odbc_symbol("SQLAllocHandle"));
    if (target) return target(type, input, output);
    if (output) *output = SQL_NULL_HANDLE;
    return SQL_ERROR;
}

TARVOKIT_ODBC_FORWARD(SQLBindParameter,
                      (SQLHSTMT s, SQLUSMALLINT number, SQLSMALLINT io_type, SQLSMALLINT c_type,
                       SQLSMALLINT sql_type, SQLULEN column_size, SQLSMALLINT digits,
                       SQLPOINTER value, SQLLEN value_max, SQLLEN* length),
                      (s, number, io_type, c_type, sql_type, column_size, digits, value, value_max,
                       length))
TARVOKIT_ODBC_FORWARD(SQLColAttribute,
                      (SQLHSTMT s, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                       SQLSMALLINT text_max, SQLSMALLINT* text_length, SQLLEN* number),
                      (s, column, field, text, text_max, text_length, number))
TARVOKIT_ODBC_FORWARD(SQLColAttributeW,
                      (SQLHSTMT s, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                       SQLSMALLINT text_max, SQLSMALLINT* text_length, SQLLEN* number),
                      (s, column, field, text, text_max, text_length, number))
TARVOKIT_ODBC_FORWARD(SQLConnectW,
                      (SQLHDBC c, SQLWCHAR* dsn, SQLSMALLINT dsn_length, SQLWCHAR* user,
                       SQLSMALLINT user_length, SQLWCHAR* password, SQLSMALLINT password_length),
                      (c, dsn, dsn_length, user, user_length, password, password_length))
TARVOKIT_ODBC_FORWARD(SQLDisconnect, (SQLHDBC c), (c))
TARVOKIT_ODBC_FORWARD(SQLDriverConnectW,
                      (SQLHDBC c, SQLHWND window, SQLWCHAR* in, SQLSMALLINT in_length,
                       SQLWCHAR* out, SQLSMALLINT out_max, SQLSMALLINT* out_length,
                       SQLUSMALLINT completion),
                      (c, window, in, in_length, out, out_max, out_length, completion))
TARVOKIT_ODBC_FORWARD(SQLExecDirect, (SQLHSTMT s, SQLCHAR* text, SQLINTEGER length),
                      (s, text, length))
TARVOKIT_ODBC_FORWARD(SQLExecDirectW, (SQLHSTMT s, SQLWCHAR* text, SQLINTEGER length),
                      (s, text, length))
TARVOKIT_ODBC_FORWARD(SQLExecute, (SQLHSTMT s), (s))
TARVOKIT_ODBC_FORWARD(SQLFetch, (SQLHSTMT s), (s))
TARVOKIT_ODBC_FORWARD(SQLFreeHandle, (SQLSMALLINT type, SQLHANDLE h), (type, h))
TARVOKIT_ODBC_FORWARD(SQLFreeStmt, (SQLHSTMT s, SQLUSMALLINT option), (s, option))
TARVOKIT_ODBC_FORWARD(SQLGetData,
                      (SQLHSTMT s, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER value,
                       SQLLEN value_max, SQLLEN* length),
                      (s, column, c_type, value, value_max, length))
TARVOKIT_ODBC_FORWARD(SQLGetDiagRec,
                      (SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT record, SQLCHAR* state,
                       SQLINTEGER* native_error, SQLCHAR* message, SQLSMALLINT message_max,
                       SQLSMALLINT* message_length),
                      (type, h, record, state, native_error, message, message_max, message_length))
TARVOKIT_ODBC_FORWARD(SQLGetDiagRecW,
                      (SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT record, SQLWCHAR* state,
                       SQLINTEGER* native_error, SQLWCHAR* message, SQLSMALLINT message_max,
                       SQLSMALLINT* message_length),
                      (type, h, record, state, native_error, message, message_max, message_length))
TARVOKIT_ODBC_FORWARD(SQLGetInfo,
                      (SQLHDBC c, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT value_max,
                       SQLSMALLINT* length),
                      (c, type, value, value_max, length))
TARVOKIT_ODBC_FORWARD(SQLMoreResults, (SQLHSTMT s), (s))
TARVOKIT_ODBC_FORWARD(SQLNumResultCols, (SQLHSTMT s, SQLSMALLINT* count), (s, count))
TARVOKIT_ODBC_FORWARD(SQLPrepare, (SQLHSTMT s, SQLCHAR* text, SQLINTEGER length),
                      (s, text, length))
TARVOKIT_ODBC_FORWARD(SQLPrepareW, (SQLHSTMT s, SQLWCHAR* text, SQLINTEGER length),
                      (s, text, length))
TARVOKIT_ODBC_FORWARD(SQLRowCount, (SQLHSTMT s, SQLLEN* count), (s, count))
TARVOKIT_ODBC_FORWARD(SQLSetEnvAttr,
                      (SQLHENV e, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length),
                      (e, attribute, value, length))
