// SQLPREPARE, SQLEXEC and SQLMORERESULTS: running SQL on a statement handle
// and turning its result sets into cursors.
//
// Each holds the statement's lock for its whole run, so one handle is used
// by one thread at a time. ODBC failures return -1 and leave the driver's
// first diagnostic as the stack's error row.
#include <string>
#include <utility>
#include <vector>

#include "builtins/sql/sql_driver_text.h"
#include "builtins/sql/sql_parameters.h"
#include "builtins/sql/sql_results.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// A text argument that was passed and is not .NULL.
Variant const* text_argument(VmStack* stack, uint64_t argc, size_t i) {
    if (argc < i) return nullptr;
    Variant const* v = Param(stack, i);
    if (v->type == type_pointer) v = v->pointer_target();
    return v->type == type_null ? nullptr : v;
}

// The name of a result's cursor: the one given, else "sqlresult".
String cursor_name_of(Variant const* given) {
    return given ? VarGetString(given) : String("sqlresult");
}

int64_t fail(VmStack* stack, SqlStatement* statement) {
    sql_record_diagnostics(stack, SQL_HANDLE_STMT, statement->stmt, statement->number,
                           statement->connection->ansi);
    return -1;
}

// Drops results an earlier run left pending (BATCHMODE off, or an error
// raised while reading them, such as a column type without a field type):
// drivers refuse to prepare or run a statement on a handle whose result is
// still open.
void drop_pending_results(SqlStatement* s) { SQLFreeStmt(s->stmt, SQL_CLOSE); }

// Binds and runs the statement; false after recording why it failed. The
// bound values are released afterwards, the "?" expressions kept. A failure
// is recorded before that release: every call on the handle, the reset too,
// clears the diagnostics the failed call left.
bool execute(VmStack* stack, SqlStatement* s, bool* no_data) {
    drop_pending_results(s);
    SQLRETURN rc = SQL_SUCCESS;
    if (!s->parameters.empty()) rc = _sql_bind_parameters(stack, s);
    if (sql_ok(rc)) {
        rc = s->prepared ? SQLExecute(s->stmt) : sql_exec_direct(s);
    }
    bool ran = sql_ok(rc) || rc == SQL_NO_DATA;
    if (!ran) fail(stack, s);
    if (!s->bound.empty() && !sql_ok(s->reset_params()) && ran) {
        fail(stack, s);
        ran = false;
    }
    *no_data = rc == SQL_NO_DATA;
    return ran;
}

struct ResultEntry {
    String name;
    int64_t rows;
};

// The result sets of an executed statement (SQLEXEC step by step); the
// function's result.
int64_t collect_results(VmStack* stack, SqlStatement* s, Variant const* cursor_name,
                        std::vector<ResultEntry>* entries) {
    String base = cursor_name_of(cursor_name);
    int64_t made = 0;
    for (;;) {
        ResultEntry entry{String(""), 0};
        sql_result_map_st map;
        SQLRETURN rc = _sql_map_columns(s->stmt, s->connection->ansi, &map);
        SQLLEN rows = 0;
        if (sql_ok(rc)) rc = SQLRowCount(s->stmt, &rows);
        if (!sql_ok(rc)) return fail(stack, s);
        entry.rows = rows;
        if (!map.columns.empty()) {
            ++made;
            entry.name = made == 1 ? base
                                   : String::concat(base, String(std::to_string(made).c_str()),
                                                    Charset::utf8);
            if (!sql_ok(sql_result_cursor(stack, s->stmt, map, entry.name)))
                return fail(stack, s);
        }
        entries->push_back(std::move(entry));
        if (made > 0 && !s->connection->batchmode.load()) return 1;
        rc = SQLMoreResults(s->stmt);
        if (rc == SQL_NO_DATA) return std::max<int64_t>(made, 1);
        if (!sql_ok(rc)) return fail(stack, s);
    }
}

// The result of a statement the driver answered with SQL_NO_DATA (one that
// changed no row): none when it has no columns, else a cursor of its columns
// with no records, as a query matching nothing gives (UPDATE or DELETE ...
// RETURNING matching nothing). The driver manager then lets nobody describe
// or fetch the result, so its columns are described from the statement
// prepared anew, which runs nothing. The function's result, as
// collect_results gives it.
int64_t collect_empty_result(VmStack* stack, SqlStatement* s, Variant const* cursor_name,
                             std::vector<ResultEntry>* entries) {
    ResultEntry entry{String(""), 0};
    SQLSMALLINT columns = 0;
    if (sql_ok(SQLNumResultCols(s->stmt, &columns)) && columns > 0) {
        drop_pending_results(s);
        sql_result_map_st map;
        SQLRETURN rc = sql_prepare_text(s);
        if (sql_ok(rc)) rc = _sql_map_columns(s->stmt, s->connection->ansi, &map);
        if (!sql_ok(rc)) return fail(stack, s);
        entry.name = cursor_name_of(cursor_name);
        sql_empty_result_cursor(stack, map, entry.name);
    }
    entries->push_back(std::move(entry));
    return 1;
}

void write_info(VmStack* stack, Variant* target, std::vector<ResultEntry> const& entries) {
    Array* a = VarDimArray(stack, target, entries.size(), 2);
    for (size_t row = 1; row <= entries.size(); ++row) {
        VarSetString(WriteArrayItem(stack, a, row, 1), entries[row - 1].name);
        WriteArrayItem(stack, a, row, 2)->set_integer(entries[row - 1].rows);
    }
}

}  // namespace

void sqlprepare(VmStack* stack, uint64_t, Variant* result) {
    std::shared_ptr<SqlSingleton> registry = sql_registry_of(stack);
    std::shared_ptr<SqlStatement> s = registry->find(VarGetInt64(Param(stack, 1)));
    std::lock_guard guard(s->lock);
    s->reset_prepare();
    _sql_prepare_bind(stack, s.get(), VarGetString(Param(stack, 2)));
    drop_pending_results(s.get());
    SQLRETURN rc = sql_prepare_text(s.get());
    if (!sql_ok(rc)) {
        // Not prepared: the text and parameters are already the new ones.
        result->set_integer(fail(stack, s.get()));
        return;
    }
    s->prepared = true;
    result->set_integer(int64_t{1});
}

void sqlexec(VmStack* stack, uint64_t argc, Variant* result) {
    std::shared_ptr<SqlSingleton> registry = sql_registry_of(stack);
    std::shared_ptr<SqlStatement> s = registry->find(VarGetInt64(Param(stack, 1)));
    std::lock_guard guard(s->lock);
    if (Variant const* text = text_argument(stack, argc, 2)) {
        s->reset_prepare();
        _sql_prepare_bind(stack, s.get(), VarGetString(text));
    } else if (!s->prepared) {
        throw RuntimeError(error_sql_statement_required);
    }
    bool no_data = false;
    bool ran = execute(stack, s.get(), &no_data);
    std::vector<ResultEntry> entries;
    int64_t outcome;
    if (!ran) {
        outcome = -1;
    } else if (no_data) {
        outcome = collect_empty_result(stack, s.get(), text_argument(stack, argc, 3), &entries);
    } else {
        outcome = collect_results(stack, s.get(), text_argument(stack, argc, 3), &entries);
    }
    if (outcome != -1 && argc >= 4) write_info(stack, Param(stack, 4), entries);
    result->set_integer(outcome);
}

void sqlmoreresults(VmStack* stack, uint64_t argc, Variant* result) {
    std::shared_ptr<SqlSingleton> registry = sql_registry_of(stack);
    std::shared_ptr<SqlStatement> s = registry->find(VarGetInt64(Param(stack, 1)));
    std::lock_guard guard(s->lock);
    Variant const* name = text_argument(stack, argc, 2);
    for (;;) {
        SQLRETURN rc = SQLMoreResults(s->stmt);
        if (rc == SQL_NO_DATA) {
            result->set_integer(int64_t{2});
            return;
        }
        if (!sql_ok(rc)) {
            result->set_integer(fail(stack, s.get()));
            return;
        }
        sql_result_map_st map;
        rc = _sql_map_columns(s->stmt, s->connection->ansi, &map);
        if (!sql_ok(rc)) {
            result->set_integer(fail(stack, s.get()));
            return;
        }
        if (map.columns.empty()) continue;
        String cursor = cursor_name_of(name);
        rc = sql_result_cursor(stack, s->stmt, map, cursor);
        result->set_integer(sql_ok(rc) ? int64_t{1} : fail(stack, s.get()));
        return;
    }
}

}  // namespace tarvokit
