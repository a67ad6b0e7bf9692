// The SQL registries of the runtimes, statement allocation, and the error
// row a failed ODBC call leaves on the stack.
#include "builtins/sql/sql_registry.h"

#include "builtins/sql/sql_driver_text.h"

#include <unordered_map>

#include "codegen/build_input.h"
#include "frontend/operand.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/error_record.h"
#include "tarvokit/runtime_error.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// The map's lock guards only the lookup, insertion and removal of registries. Each registry is
// held by a shared pointer, so a caller that has fetched one keeps it alive after the lock is
// released.
struct ProcessMap {
    std::shared_mutex lock;
    std::unordered_map<Runtime*, std::shared_ptr<SqlSingleton>> registries;
};

ProcessMap& process_map() {
    static ProcessMap the_map;
    return the_map;
}

}  // namespace

// ---- connections and statements ----

SqlConnection::~SqlConnection() {
    // ODBC requires the disconnect before the handle is freed. Each statement holds a share of its
    // connection, so by now their handles are gone.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

SqlStatement::~SqlStatement() {
    // The order matters: resetting parameters still needs the statement handle, so it comes before
    // the free. The guard ends with this body, before the `connection` member is released, so the
    // lock is not held when that release destroys the connection. A thread already holding
    // connection->lock must not drop the last share of a statement, as this would lock it again.
    reset_prepare();
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    std::unique_lock guard(connection->lock);
    connection->statements.erase(number);
}

void SqlStatement::reset_prepare() {
    // Parameters are unbound first when buffers are bound. The statement owns each program and
    // operand through plain pointers, so the list must be emptied after the deletes, or a second
    // reset would free them again.
    if (!bound.empty()) reset_params();
    for (prepared_operand_st& p : parameters) {
        delete p.program;
        delete p.operand;
    }
    parameters.clear();
    prepared = false;
}

SQLRETURN SqlStatement::reset_params() {
    // The driver keeps the addresses of bound buffers, so it has to forget them before the records
    // are destroyed.
    SQLRETURN rc = SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    bound.clear();
    return rc;
}

// ---- the registry ----

SQLHENV SqlSingleton::open_environment() {
    // Runs once, even when several threads connect together, and a failure is not retried. If only
    // the version call fails, `environment` keeps its handle so that its diagnostics can be read,
    // while the function still returns null.
    std::call_once(environment_made, [this] {
        environment_rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
        if (!sql_ok(environment_rc)) {
            environment = SQL_NULL_HENV;
            return;
        }
        environment_rc = SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION,
                                       reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3_80), 0);
    });
    return sql_ok(environment_rc) ? environment : SQL_NULL_HENV;
}

SqlSingleton::~SqlSingleton() {
    // Must come before the environment is freed, because connection handles have to be released
    // before the environment they were allocated on.
    statements.clear();  // each statement releases its share of its connection
    if (environment != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment);
}

// Takes no lock itself: the caller must hold the registry's lock, shared for a lookup or exclusive
// when it erases the entry afterwards.
std::shared_ptr<SqlStatement> SqlSingleton::get_handle_by_id(int64_t number) const {
    auto at = number < 0 ? statements.end() : statements.find(number);
    if (at == statements.end()) throw RuntimeError(error_connection_handle_invalid);
    return at->second;
}

// The returned share keeps the statement usable after the lock is released, even if another thread
// disconnects it meanwhile.
std::shared_ptr<SqlStatement> SqlSingleton::find(int64_t number) {
    std::shared_lock guard(lock);
    return get_handle_by_id(number);
}

void enter_sql_registry(Runtime* runtime) {
    ProcessMap& m = process_map();
    std::unique_lock guard(m.lock);
    // A second call for the same runtime keeps the existing registry and its open statements.
    if (m.registries.count(runtime)) return;
    m.registries.emplace(runtime, std::make_shared<SqlSingleton>());
}

void remove_sql_registry(Runtime* runtime) {
    std::shared_ptr<SqlSingleton> registry;
    {
        ProcessMap& m = process_map();
        std::unique_lock guard(m.lock);
        auto at = m.registries.find(runtime);
        if (at == m.registries.end()) return;
        // Moved out so that closing connections, which may wait on a server, does not block other
        // runtimes at the map's lock.
        registry = std::move(at->second);
        m.registries.erase(at);
    }
    // Freed here, outside the map's lock: every statement and connection.
}

std::shared_ptr<SqlSingleton> sql_registry_of(VmStack* stack) {
    ProcessMap& m = process_map();
    std::shared_lock guard(m.lock);
    auto at = m.registries.find(runtime_handle(stack));
    if (at == m.registries.end()) throw RuntimeError(error_feature_not_available);
    return at->second;
}

// ---- diagnostics ----

void sql_record_diagnostics(VmStack* stack, SQLSMALLINT kind, SQLHANDLE handle, int64_t number,
                            bool ansi) {
    SQLINTEGER native = 0;
    String text, sqlstate;
    SQLRETURN rc = handle == SQL_NULL_HANDLE
                       ? SQL_INVALID_HANDLE
                       : sql_first_diagnostic(kind, handle, ansi, &sqlstate, &native, &text);
    // Used when the handle is null or no record could be read. The native code is then the ODBC
    // return code itself, for example -2 (SQL_INVALID_HANDLE) for a null handle.
    if (!sql_ok(rc)) {
        text = String("SQLGetDiagRecW caused a low level ODBC error");
        sqlstate = String("000000");
        native = rc;
    }
    Error row(error_connectivity, String::concat(String("Connectivity error: "), text, Charset::utf8),
              text);
    row.values[3].set(sqlstate);
    row.values[4].set_integer(static_cast<int64_t>(native));
    row.values[5].set_integer(number);
    row.values[6].set_null();
    stack->error(std::move(row));
}

// ---- statements ----

std::shared_ptr<SqlStatement> sql_allocate_statement(VmStack* stack, SqlSingleton* registry,
                                                     std::shared_ptr<SqlConnection> const& c) {
    // Held to the end, so the caller must not hold the registry's lock. The connection's lock is
    // taken inside it, and code needing both has to keep that order to avoid a deadlock.
    std::unique_lock guard(registry->lock);
    // The number is used up even if the allocation fails, so the error row can name it and no
    // later statement gets it.
    int64_t number = registry->next_handle.fetch_add(1);
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, c->dbc, &stmt);
    if (!sql_ok(rc)) {
        sql_record_diagnostics(stack, SQL_HANDLE_DBC, c->dbc, number, c->ansi);
        return nullptr;
    }
    auto statement = std::make_shared<SqlStatement>(number, stmt, c);
    {
        std::unique_lock connection_guard(c->lock);
        c->statements.insert(number);
    }
    registry->statements.emplace(number, statement);
    return statement;
}

std::u16string sql_wide_text(String const& text) {
    // Other encodings are checked before conversion. UTF-16 text is left to the check below,
    // because its zero bytes are normal: "A" is stored as 41 00. A NUL must be refused since the
    // connect calls pass SQL_NTS and would stop reading there.
    if (std::memchr(text.read(), 0, text.size()) != nullptr &&
        text.get_charset() != Charset::utf16le)
        throw RuntimeError(error_invalid_argument);
    std::u16string wide = text.u16str();
    if (wide.find(u'\0') != std::u16string::npos) throw RuntimeError(error_invalid_argument);
    return wide;
}

}  // namespace tarvokit
