// The ODBC functions of the scripted stand-in (see scripted_odbc.h).
#include "sql_scripted/scripted_odbc.h"

#include <sqlucode.h>

#include <algorithm>
#include <cstring>

namespace tarvokit::test {

// Answers the ODBC calls from one process-wide Script, which a test fills in beforehand. Handles,
// SQL text and parameters are ignored, so all statements share one position in the script.
// SQLExecute rewinds to the first result, SQLMoreResults steps to the next, SQLFetch moves
// `next_row` past the row it gives, and SQLGetData reads that row, tracking how far it got into a
// cell. A result must therefore be scripted before a call that reads one, and a row fetched before
// SQLGetData.
Script& script() {
    static Script the_script;
    return the_script;
}

namespace {

// Only the addresses serve, as distinct non-null handles. They repeat after 64 allocations: the
// 65th gets the address of the first.
int handle_storage[64];
int next_handle = 0;

// at() throws std::out_of_range when no results are scripted. SQLExecute still succeeds then, and
// the throw comes from the next call that reads a result.
scripted_result& current() { return script().results.at(script().current); }

// Each byte becomes one UTF-16 unit, so cell text read as SQL_C_WCHAR has to be ASCII.
std::u16string widen(std::string const& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace
}  // namespace tarvokit::test

using tarvokit::test::script;

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT, SQLHANDLE, SQLHANDLE* out) {
    using namespace tarvokit::test;
    *out = &handle_storage[next_handle++ % 64];
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT, SQLHANDLE) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLConnectW(SQLHDBC, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                              SQLSMALLINT) {
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                    SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) {
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }
// No driver file to look at: the engine keeps the wide calls.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*) {
    return SQL_ERROR;
}
SQLRETURN SQL_API SQLPrepareW(SQLHSTMT, SQLWCHAR*, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLExecute(SQLHSTMT) {
    // Rewinding lets a test execute the same script again without filling it anew.
    script().current = 0;
    script().next_row = 0;
    ++script().executions;
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT s, SQLWCHAR*, SQLINTEGER) { return SQLExecute(s); }
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) { return SQL_SUCCESS; }
// The count is scripted apart from the rows: `{{}, 5, {}}` reports 5 with no row to fetch.
SQLRETURN SQL_API SQLRowCount(SQLHSTMT, SQLLEN* out) {
    *out = tarvokit::test::current().row_count;
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLMoreResults(SQLHSTMT) {
    auto& s = script();
    // Tested before `more_results_rc`, so a scripted failure shows only when another result
    // exists. Adding 1 to `current` rather than subtracting from size() also keeps an empty script
    // from wrapping around.
    if (s.current + 1 >= s.results.size()) return SQL_NO_DATA;
    // A failure returns before `current` moves, so the earlier result stays the one being read.
    if (!SQL_SUCCEEDED(s.more_results_rc)) return s.more_results_rc;
    ++s.current;
    s.next_row = 0;
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT, SQLSMALLINT* out) {
    *out = static_cast<SQLSMALLINT>(tarvokit::test::current().columns.size());
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT, SQLUSMALLINT column, SQLUSMALLINT field,
                                   SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                   SQLLEN* number) {
    // ODBC counts columns from 1; column 0 makes at() throw.
    auto const& c = tarvokit::test::current().columns.at(column - 1);
    switch (field) {
        case SQL_DESC_NAME: {
            // `capacity` is in bytes and must be at least 2, for the terminator. A name of 5 units
            // with capacity 8 copies 6 bytes, puts the terminator in bytes 6 and 7, and reports
            // the full length, 10.
            size_t bytes = std::min<size_t>(c.name.size() * 2, static_cast<size_t>(capacity) - 2);
            std::memcpy(text, c.name.data(), bytes);
            static_cast<char*>(text)[bytes] = static_cast<char*>(text)[bytes + 1] = 0;
            *length = static_cast<SQLSMALLINT>(c.name.size() * 2);
            return SQL_SUCCESS;
        }
        case SQL_DESC_CONCISE_TYPE: *number = c.type; return SQL_SUCCESS;
        case SQL_DESC_TYPE: *number = c.verbose != 0 ? c.verbose : c.type; return SQL_SUCCESS;
        case SQL_COLUMN_PRECISION: *number = c.precision; return SQL_SUCCESS;
        case SQL_COLUMN_SCALE: *number = c.scale; return SQL_SUCCESS;
        case SQL_DESC_DISPLAY_SIZE: *number = c.display; return SQL_SUCCESS;
        case SQL_DESC_UNSIGNED: *number = c.is_unsigned; return SQL_SUCCESS;
        case SQL_DESC_FIXED_PREC_SCALE: *number = c.money; return SQL_SUCCESS;
        case SQL_DESC_OCTET_LENGTH: *number = c.octet; return SQL_SUCCESS;
        case SQL_DESC_NULLABLE: *number = c.nullable; return SQL_SUCCESS;
        // An attribute with no scripted value fails, so the caller never takes an unset number for
        // an answer.
        default: return SQL_ERROR;
    }
}
SQLRETURN SQL_API SQLBindParameter(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT,
                                   SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLFetch(SQLHSTMT) {
    auto& s = script();
    if (s.next_row >= tarvokit::test::current().rows.size()) return SQL_NO_DATA;
    ++s.next_row;
    // No column has number 0, so the first SQLGetData on the new row sees a change of column and
    // starts at offset 0.
    s.read_column = 0;
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLGetData(SQLHSTMT, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER out,
                             SQLLEN capacity, SQLLEN* length) {
    auto& s = script();
    // `next_row` is already one past the fetched row. Before any fetch the subtraction wraps and
    // at() throws.
    auto const& cell = tarvokit::test::current().rows.at(s.next_row - 1).at(column - 1);
    // Repeated calls for one column carry on where the last stopped; a change of column starts the
    // cell from its beginning.
    if (s.read_column != column) {
        s.read_column = column;
        s.read_offset = 0;
    }
    // Handled before the C type, as a null cell's text may be empty, which stoll and stod would
    // throw on.
    if (cell.null) {
        *length = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    switch (c_type) {
        case SQL_C_SBIGINT: {
            int64_t v = std::stoll(cell.text);
            std::memcpy(out, &v, 8);
            *length = 8;
            return SQL_SUCCESS;
        }
        case SQL_C_DOUBLE: {
            double v = std::stod(cell.text);
            std::memcpy(out, &v, 8);
            *length = 8;
            return SQL_SUCCESS;
        }
        case SQL_C_WCHAR:
        case SQL_C_BINARY: {
            std::string bytes = cell.text;
            size_t terminator = 0;
            // Converted before any offset is applied: `read_offset` counts bytes of the UTF-16
            // form, two for each character of the cell.
            if (c_type == SQL_C_WCHAR) {
                std::u16string w = tarvokit::test::widen(cell.text);
                bytes.assign(reinterpret_cast<char const*>(w.data()), w.size() * 2);
                terminator = 2;
            }
            // The second test lets an empty value be read with success and length 0 instead of
            // looking like the end of the data.
            if (s.read_offset >= bytes.size() && s.read_offset > 0) return SQL_NO_DATA;
            size_t left = bytes.size() - s.read_offset;
            // With capacity 4096, 10006 bytes of wide text come as 4094, 4094 and 1818. The
            // lengths reported are 10006, 5912 and 1818, or SQL_NO_TOTAL for the first two when
            // `report_no_total` is set. A further call gives SQL_NO_DATA.
            size_t room = static_cast<size_t>(capacity) - terminator;
            size_t n = std::min(left, room);
            std::memcpy(out, bytes.data() + s.read_offset, n);
            // Only wide text is terminated; binary data may fill the whole buffer.
            if (terminator) std::memset(static_cast<char*>(out) + n, 0, 2);
            s.read_offset += n;
            *length = s.report_no_total && left > room ? SQL_NO_TOTAL : static_cast<SQLLEN>(left);
            return left > room ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
        }
        default:
            return SQL_ERROR;
    }
}
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT,
                                 SQLSMALLINT* length) {
    if (script().diagnostics_fail) return SQL_ERROR;
    std::u16string text = u"scripted failure";
    // 12 bytes are the five characters and their terminator, two bytes each.
    std::memcpy(state, u"42000", 12);
    std::memcpy(message, text.c_str(), (text.size() + 1) * 2);
    *length = static_cast<SQLSMALLINT>(text.size());
    *native = 7;
    // Every record number gets this same answer, so a caller looping until SQL_NO_DATA would not
    // stop.
    return SQL_SUCCESS;
}

}  // extern "C"
