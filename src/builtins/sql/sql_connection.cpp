// SQLCONNECT, SQLSTRINGCONNECT, SQLDISCONNECT, ASQLHANDLES, SQLSETPROP and
// SQLGETPROP: connections to ODBC data sources and the handles on them.
//
// Connection strings may hold passwords: they reach ODBC and nothing else
// (no message, trace or file), and the completed string the driver writes
// back is wiped, never kept.
#include <cstring>

#include "builtins/sql/sql_driver_text.h"
#include "builtins/sql/sql_registry.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// A connection handle on the environment, or null after recording why not.
SQLHDBC allocate_connection(VmStack* stack, SqlSingleton* registry) {
    // The environment is opened once per registry and the outcome is remembered, so after a failed
    // attempt later connects fail here too. registry->environment can be non-null although
    // open_environment() returned null: the handle was allocated but setting the ODBC version
    // failed, and the reason is then read from that handle. The 0 goes into the error row where a
    // statement number would stand, as no statement exists yet.
    if (registry->open_environment() == SQL_NULL_HENV) {
        sql_record_diagnostics(stack, SQL_HANDLE_ENV, registry->environment, 0);
        return SQL_NULL_HDBC;
    }
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, registry->environment, &dbc);
    // Anything but plain SQL_SUCCESS counts as a failure, SQL_SUCCESS_WITH_INFO included. With
    // that code a handle does exist, so it is freed before null is returned.
    if (rc != SQL_SUCCESS) {
        sql_record_diagnostics(stack, SQL_HANDLE_ENV, registry->environment, 0);
        if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return SQL_NULL_HDBC;
    }
    return dbc;
}

// After a successful connect: the connection and its first statement, whose
// number is the result; a connection without a statement closes at once.
void open_first_statement(VmStack* stack, SqlSingleton* registry, SQLHDBC dbc, bool shared,
                          Variant* result) {
    // From here the SqlConnection owns dbc, and its destructor disconnects and frees it, so a
    // caller must not free the handle after this call. The local share is the only one until a
    // statement takes another; if sql_allocate_statement() returns null, leaving this function
    // drops that share and closes the connection.
    auto connection = std::make_shared<SqlConnection>(registry, dbc, shared);
    // Must come after the connect, since the driver's name is asked of dbc, and before the
    // allocation, which passes this flag on when it has to read diagnostics.
    connection->ansi = sql_driver_is_ansi(dbc);
    auto statement = sql_allocate_statement(stack, registry, connection);
    result->set_integer(statement ? statement->number : int64_t{-1});
}

// Only a true value asks for a shared connection. A missing argument or a value of another type
// means not shared and raises nothing.
bool shared_argument(VmStack* stack, uint64_t argc) {
    if (argc < 2) return false;
    Variant const* v = Param(stack, 2);
    return v->type == type_true;
}

// The property named by the argument, compared as a language name.
enum class Property { shared, batchmode, odbchdbc, odbchstmt, unknown };

// The upper-cased name must match in full: "batchmode" finds BATCHMODE, while the shortened
// "batch" gives Property::unknown, which both callers turn into an error.
Property property_of(Variant const* v) {
    static constexpr struct {
        char const* name;
        Property property;
    } names[] = {{"SHARED", Property::shared},
                 {"BATCHMODE", Property::batchmode},
                 {"ODBCHDBC", Property::odbchdbc},
                 {"ODBCHSTMT", Property::odbchstmt}};
    std::string name = VarGetString(v).upper().u8str();
    for (auto const& n : names)
        if (name == n.name) return n.property;
    return Property::unknown;
}

}  // namespace

// A number adds a statement to the connection that statement already uses, without connecting
// again; a string names a data source to connect to. ODBC failures give -1 and leave an error row,
// whereas an unknown number or an argument of another type raises.
void sqlconnect(VmStack* stack, uint64_t argc, Variant* result) {
    std::shared_ptr<SqlSingleton> registry = sql_registry_of(stack);
    Variant const* x = Param(stack, 1);
    if (x->type == type_pointer) x = x->pointer_target();
    if (x->is_number()) {
        std::shared_ptr<SqlStatement> of = registry->find(static_cast<int64_t>(*x));
        auto statement = sql_allocate_statement(stack, registry.get(), of->connection);
        result->set_integer(statement ? statement->number : int64_t{-1});
        return;
    }
    if (x->type != type_string) throw RuntimeError(error_invalid_argument);
    bool shared = shared_argument(stack, argc);
    // Converted before a handle is allocated, so the error raised for a name holding NUL leaves no
    // connection handle behind.
    std::u16string source = sql_wide_text(x->string());
    SQLHDBC dbc = allocate_connection(stack, registry.get());
    if (dbc == SQL_NULL_HDBC) {
        result->set_integer(int64_t{-1});
        return;
    }
    SQLRETURN rc = SQLConnectW(dbc, reinterpret_cast<SQLWCHAR*>(source.data()), SQL_NTS, nullptr,
                               0, nullptr, 0);
    if (!sql_ok(rc)) {
        // The diagnostic records belong to the handle, so they must be read before it is freed.
        // The handle is freed directly because no SqlConnection owns it yet.
        sql_record_diagnostics(stack, SQL_HANDLE_DBC, dbc, 0);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        result->set_integer(int64_t{-1});
        return;
    }
    open_first_statement(stack, registry.get(), dbc, shared, result);
}

void sqlstringconnect(VmStack* stack, uint64_t argc, Variant* result) {
    std::shared_ptr<SqlSingleton> registry = sql_registry_of(stack);
    bool shared = shared_argument(stack, argc);
    std::u16string text = sql_wide_text(VarGetString(Param(stack, 1)));
    SQLHDBC dbc = allocate_connection(stack, registry.get());
    if (dbc == SQL_NULL_HDBC) {
        // No connect was tried, but the text may still hold a password, so this early return wipes
        // it as well. The size counts UTF-16 units, hence the factor of 2 for bytes.
        explicit_bzero(text.data(), text.size() * 2);
        result->set_integer(int64_t{-1});
        return;
    }
    // Only the driver writes here and nothing reads it back, so a completed string longer than
    // 2048 units may be cut without effect on the result.
    SQLWCHAR completed[2048];
    SQLSMALLINT completed_length = 0;
    SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                                     SQL_NTS, completed, 2048, &completed_length,
                                     SQL_DRIVER_NOPROMPT);
    // Both strings may carry the password.
    explicit_bzero(completed, sizeof completed);
    // Wiped before the return code is looked at, so the success and failure paths both leave
    // cleared buffers.
    explicit_bzero(text.data(), text.size() * 2);
    if (!sql_ok(rc)) {
        sql_record_diagnostics(stack, SQL_HANDLE_DBC, dbc, 0);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        result->set_integer(int64_t{-1});
        return;
    }
    open_first_statement(stack, registry.get(), dbc, shared, result);
}

// Closes one statement, not necessarily its connection: the connection lasts as long as another
// statement shares it. An unknown or negative number raises in get_handle_by_id() before anything
// is erased.
void sqldisconnect(VmStack* stack, uint64_t, Variant* result) {
    std::shared_ptr<SqlSingleton> registry = sql_registry_of(stack);
    int64_t number = VarGetInt64(Param(stack, 1));
    std::shared_ptr<SqlStatement> statement;
    {
        // Lookup and erase happen under one exclusive lock, so of two threads closing the same
        // number one gets the statement and the other gets the error. find() would not do here, as
        // it takes the same lock itself.
        std::unique_lock guard(registry->lock);
        statement = registry->get_handle_by_id(number);
        registry->statements.erase(number);
    }
    {
        // Waits until whoever holds the statement's lock lets go, then takes the connection's
        // lock, in that order. The number is erased here and not left to the destructor, so the
        // connection stops listing it even while another thread still holds the statement. Both
        // guards must end before the reset below: the destructor locks the connection again and
        // destroys the statement's own lock.
        std::lock_guard statement_guard(statement->lock);
        std::unique_lock connection_guard(statement->connection->lock);
        statement->connection->statements.erase(number);
    }
    // The last share frees the ODBC statement, and with the connection's
    // last statement the connection; a thread still using it frees it later.
    statement.reset();
    result->set_integer(int64_t{0});
}

void asqlhandles(VmStack* stack, uint64_t argc, Variant* result) {
    std::shared_ptr<SqlSingleton> registry = sql_registry_of(stack);
    std::vector<int64_t> numbers;
    // With a second argument the list holds the statements sharing that statement's connection,
    // otherwise those of the whole registry. The numbers are copied under the lock, which is
    // released before the array is touched.
    if (argc >= 2) {
        std::shared_ptr<SqlStatement> of = registry->find(VarGetInt64(Param(stack, 2)));
        std::shared_lock guard(of->connection->lock);
        numbers.assign(of->connection->statements.begin(), of->connection->statements.end());
    } else {
        std::shared_lock guard(registry->lock);
        for (auto const& entry : registry->statements) numbers.push_back(entry.first);
    }
    // With no statements the array is neither created nor resized, so the caller must go by the
    // returned count.
    if (!numbers.empty()) {
        Array* a = VarDimArray(stack, Param(stack, 1), numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            WriteArrayItem(stack, a, i + 1, 0)->set_integer(numbers[i]);
    }
    result->set_integer(static_cast<int64_t>(numbers.size()));
}

// Only BATCHMODE can be set. It is stored on the connection, so it changes for the other
// statements sharing that connection too. SHARED raises its own read-only error, and the two ODBC
// handles fall into the default case with unknown names.
void sqlsetprop(VmStack* stack, uint64_t, Variant*) {
    std::shared_ptr<SqlSingleton> registry = sql_registry_of(stack);
    std::shared_ptr<SqlStatement> statement = registry->find(VarGetInt64(Param(stack, 1)));
    switch (property_of(Param(stack, 2))) {
        case Property::shared:
            throw RuntimeError(error_sql_property_read_only);
        case Property::batchmode: {
            Variant const* v = Param(stack, 3);
            if (v->type == type_pointer) v = v->pointer_target();
            if (v->type != type_true && v->type != type_false) throw RuntimeError(error_operand_type_mismatch);
            statement->connection->batchmode.store(v->type == type_true);
            return;
        }
        default:
            throw RuntimeError(error_feature_not_available);
    }
}

void sqlgetprop(VmStack* stack, uint64_t, Variant* result) {
    std::shared_ptr<SqlSingleton> registry = sql_registry_of(stack);
    std::shared_ptr<SqlStatement> statement = registry->find(VarGetInt64(Param(stack, 1)));
    switch (property_of(Param(stack, 2))) {
        case Property::shared:
            result->set_bool(statement->connection->shared.load());
            return;
        case Property::batchmode:
            result->set_bool(statement->connection->batchmode.load());
            return;
        case Property::odbchdbc:
            // The raw ODBC handle as a number. Ownership stays with the connection object, so the
            // number is stale once the last statement on the connection is gone.
            result->set_integer(static_cast<int64_t>(
                reinterpret_cast<intptr_t>(statement->connection->dbc)));
            return;
        case Property::odbchstmt:
            result->set_integer(
                static_cast<int64_t>(reinterpret_cast<intptr_t>(statement->stmt)));
            return;
        default:
            throw RuntimeError(error_feature_not_available);
    }
}

}  // namespace tarvokit
