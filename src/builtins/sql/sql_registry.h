// The SQL pass-through registry: per runtime, the ODBC environment and the
// statement handles programs hold, each on an ODBC connection.
//
// A process-wide map finds a runtime's SqlSingleton under its own
// reader/writer lock. The registry maps handle numbers (never reused) to
// statements; statements share ownership of their connection, so the
// connection closes when its last statement goes. Statements themselves are
// held by shared ownership: one found under the registry's lock stays valid
// after that lock is released, even when another thread disconnects it.
// Lock order: the process map, the registry, a statement, its connection.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "tarvokit/string.h"

namespace tarvokit {

class Operand;
class Program;
class Runtime;
class VmStack;
struct SqlSingleton;

// SQLWCHAR is the text layer's 16-bit UTF-16LE unit.
static_assert(sizeof(SQLWCHAR) == 2, "unixODBC without SQL_WCHART_CONVERT");

struct SqlConnection {
    SqlConnection(SqlSingleton* owner, SQLHDBC dbc, bool shared)
        : owner(owner), dbc(dbc), shared(shared) {}
    ~SqlConnection();  // disconnects and frees the ODBC connection
    SqlConnection(SqlConnection const&) = delete;
    SqlConnection& operator=(SqlConnection const&) = delete;

    SqlSingleton* owner;
    std::shared_mutex lock;         // guards statements
    std::set<int64_t> statements;   // handle numbers using this connection
    SQLHDBC dbc;
    std::atomic<bool> batchmode{true};
    std::atomic<bool> shared;
    // The driver has no wide entry points: text goes to it narrow, as UTF-8
    // (sql_driver_text.h). Set once, before the first statement.
    bool ansi = false;
};

// One "?" expression of the SQL text, owned.
struct prepared_operand_st {
    Operand const* operand = nullptr;
    Program const* program = nullptr;
};

// A value bound to a "?" marker; its buffers stay put until the
// parameters are reset.
struct sql_bound_parameter_st {
    SQLLEN indicator = 0;
    unsigned char fixed[16] = {};
    std::string bytes;       // currency text, binary bytes
    std::u16string wide;     // other text, UTF-16LE
};

struct SqlStatement {
    SqlStatement(int64_t number, SQLHSTMT stmt, std::shared_ptr<SqlConnection> connection)
        : stmt(stmt), number(number), connection(std::move(connection)) {}
    ~SqlStatement();  // frees the parameters and the ODBC statement
    SqlStatement(SqlStatement const&) = delete;
    SqlStatement& operator=(SqlStatement const&) = delete;

    // Frees the parameter list and the bound values; not prepared after.
    void reset_prepare();
    // SQLFreeStmt(SQL_RESET_PARAMS) and frees the bound values; the list of
    // "?" expressions stays. Returns the ODBC code.
    SQLRETURN reset_params();

    std::mutex lock;  // one thread uses the statement at a time
    SQLHSTMT stmt;
    int64_t number;
    std::shared_ptr<SqlConnection> connection;
    bool prepared = false;
    std::vector<prepared_operand_st> parameters;
    std::vector<std::unique_ptr<sql_bound_parameter_st>> bound;
    std::u16string text;      // what ODBC receives, with "?" markers
    std::string narrow_text;  // the same as UTF-8, for an ANSI driver
};

struct SqlSingleton {
    ~SqlSingleton();  // frees every statement, connection and the environment

    // The environment (ODBC 3.80), allocated by the first call: a program
    // that never connects never loads the driver manager. Null when it
    // cannot be made; environment_rc then tells why.
    SQLHENV open_environment();

    // The statement of that number; 1466 when negative or unknown. The
    // caller holds `lock`.
    std::shared_ptr<SqlStatement> get_handle_by_id(int64_t number) const;
    // get_handle_by_id under the shared lock.
    std::shared_ptr<SqlStatement> find(int64_t number);

    SQLHENV environment = SQL_NULL_HENV;
    SQLRETURN environment_rc = SQL_SUCCESS;  // how making the environment went
    std::once_flag environment_made;
    std::atomic<int64_t> next_handle{1};
    std::shared_mutex lock;
    std::map<int64_t, std::shared_ptr<SqlStatement>> statements;
};

// attach and detach: the runtime's registry enters and leaves the process map.
void enter_sql_registry(Runtime* runtime);
void remove_sql_registry(Runtime* runtime);
// The registry of the stack's runtime; 1001 when none was entered.
std::shared_ptr<SqlSingleton> sql_registry_of(VmStack* stack);

// Success for ODBC: SQL_SUCCESS or SQL_SUCCESS_WITH_INFO.
inline bool sql_ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Makes the first diagnostic record of the handle the stack's only error
// row (1526), with the handle number concerned; `ansi` as the driver's
// connection says (false before a driver is connected).
void sql_record_diagnostics(VmStack* stack, SQLSMALLINT kind, SQLHANDLE handle, int64_t number,
                            bool ansi = false);

// A new statement on the connection, entered in the registry and in the
// connection; null after recording the diagnostics of a failure.
std::shared_ptr<SqlStatement> sql_allocate_statement(VmStack* stack, SqlSingleton* registry,
                                                     std::shared_ptr<SqlConnection> const& c);

// The text as UTF-16LE; 11 when it holds NUL (ODBC would see less).
std::u16string sql_wide_text(String const& text);

}  // namespace tarvokit
