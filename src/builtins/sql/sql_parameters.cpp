// "?" parameters of SQL text: splitting the text at them, and binding their
// values before each execution.
//
// Each "?" is followed by an expression of the language, compiled in the
// calling frame's module. The SQL the driver receives keeps only the "?"
// marker; the expression's value is always bound, never written into the
// text, so outside data cannot change what the SQL says.
#include "builtins/sql/sql_parameters.h"

#include <cstdio>
#include <cstring>

#include "builtins/sql/sql_driver_text.h"
#include "codegen/build_input.h"
#include "frontend/operand.h"
#include "frontend/tokenizer.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "values/date.h"
#include "vm/interpreter.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

bool is_quote(int kind) { return kind == '\'' || kind == '"'; }

// Currency (a count of ten-thousandths) as "-12.3400".
std::string money_text(money_type_st y) {
    // The two halves are joined into one signed 64-bit count. The magnitude is negated as unsigned
    // because the lowest int64_t has no positive counterpart. The sign is printed separately,
    // since -5 divides to 0 and would otherwise lose it: the result is "-0.0005".
    int64_t count = static_cast<int64_t>((static_cast<uint64_t>(y.mid) << 32) | y.lo);
    uint64_t magnitude = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    char text[48];
    int n = std::snprintf(text, sizeof text, "%s%llu.%04llu", count < 0 ? "-" : "",
                          static_cast<unsigned long long>(magnitude / 10000),
                          static_cast<unsigned long long>(magnitude % 10000));
    return std::string(text, static_cast<size_t>(n));
}

// The arguments of one SQLBindParameter call. `data` and `indicator` point into the
// sql_bound_parameter_st that describe() filled, so a Binding is useful only while that record
// lives, and the record must not move in memory.
struct Binding {
    SQLSMALLINT c_type;
    SQLSMALLINT sql_type;
    SQLPOINTER data;
    SQLLEN buffer_length;
    SQLLEN* indicator;  // null: fixed-size data of the C type
};

// Fills the bound record from the value; 1001 for an object or array.
Binding describe(Variant const& v, sql_bound_parameter_st& b) {
    switch (v.type) {
        case type_false:
        case type_true:
            b.fixed[0] = v.type == type_true ? 1 : 0;
            return {SQL_C_BIT, SQL_BIT, b.fixed, 1, nullptr};
        case type_null:
            // NULL is carried by the indicator alone, so there is no data pointer. A type still
            // has to be named, and a bare null has none of its own, so it goes as a bit.
            b.indicator = SQL_NULL_DATA;
            return {SQL_C_BIT, SQL_BIT, nullptr, 0, &b.indicator};
        case type_integer: {
            int64_t i = v.i.value;
            // Integers in the 32-bit range go as doubles, which hold them exactly: 42 is bound as
            // 42.0. A larger one such as 3000000000 goes as a 64-bit integer, because beyond 2^53
            // a double would start to round.
            if (i >= INT32_MIN && i <= INT32_MAX) {
                double d = static_cast<double>(i);
                std::memcpy(b.fixed, &d, sizeof d);
                return {SQL_C_DOUBLE, SQL_DOUBLE, b.fixed, 8, nullptr};
            }
            // SQL_BIGINT: an SQL_INTEGER column size would make strict
            // drivers refuse or cut the value.
            std::memcpy(b.fixed, &i, sizeof i);
            return {SQL_C_SBIGINT, SQL_BIGINT, b.fixed, 8, nullptr};
        }
        case type_numeric: {
            double d = v.n.value;
            std::memcpy(b.fixed, &d, sizeof d);
            return {SQL_C_DOUBLE, SQL_DOUBLE, b.fixed, 8, nullptr};
        }
        case type_money:
            // Sent as text so that the four decimals arrive exactly. The text is kept in the
            // record, as the driver reads it at execution, after this function has returned.
            b.bytes = money_text(v.y);
            b.indicator = static_cast<SQLLEN>(b.bytes.size());
            return {SQL_C_CHAR, SQL_VARCHAR, b.bytes.data(), 0, &b.indicator};
        case type_date: {
            // Day 0 is the empty date, which has no year, month or day to send. It is bound as
            // NULL but keeps the date type; the datetime case does the same.
            if (v.d.day == 0) {
                b.indicator = SQL_NULL_DATA;
                return {SQL_C_DATE, SQL_DATE, nullptr, 0, &b.indicator};
            }
            int y, m, d;
            unserial_julian_date(v.d, &y, &m, &d);
            SQL_DATE_STRUCT s{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m),
                              static_cast<SQLUSMALLINT>(d)};
            std::memcpy(b.fixed, &s, sizeof s);
            return {SQL_C_DATE, SQL_DATE, b.fixed, 6, nullptr};
        }
        case type_datetime: {
            datetime_st t = static_cast<datetime_st>(v);
            if (t.day == 0) {
                b.indicator = SQL_NULL_DATA;
                return {SQL_C_TIMESTAMP, SQL_TIMESTAMP, nullptr, 0, &b.indicator};
            }
            int y, mo, d, h, mi, s, ms;
            unserial_julian_date(t, &y, &mo, &d, &h, &mi, &s, &ms);
            // The fraction field of an ODBC timestamp counts nanoseconds, so 250 ms becomes
            // 250000000.
            SQL_TIMESTAMP_STRUCT ts{static_cast<SQLSMALLINT>(y),  static_cast<SQLUSMALLINT>(mo),
                                    static_cast<SQLUSMALLINT>(d), static_cast<SQLUSMALLINT>(h),
                                    static_cast<SQLUSMALLINT>(mi), static_cast<SQLUSMALLINT>(s),
                                    static_cast<SQLUINTEGER>(ms) * 1000000u};
            static_assert(sizeof ts == 16);
            std::memcpy(b.fixed, &ts, sizeof ts);
            return {SQL_C_TIMESTAMP, SQL_TIMESTAMP, b.fixed, 16, nullptr};
        }
        case type_string: {
            String const& s = v.string();
            // Binary strings go byte for byte; other strings are converted to UTF-16. The
            // indicator is a byte count in both cases, so "abc" as wide text gives 6.
            if (s.get_charset() == Charset::binary) {
                b.bytes.assign(s.read(), s.size());
                b.indicator = static_cast<SQLLEN>(b.bytes.size());
                return {SQL_C_BINARY, SQL_VARBINARY, b.bytes.data(), 0, &b.indicator};
            }
            b.wide = s.u16str();
            b.indicator = static_cast<SQLLEN>(b.wide.size() * 2);
            return {SQL_C_WCHAR, SQL_WVARCHAR, b.wide.data(), 0, &b.indicator};
        }
        default:
            throw RuntimeError(error_feature_not_available);
    }
}

}  // namespace

// Appends to the statement's parameters without clearing them, so earlier ones must have been
// dropped with reset_prepare() first, or they would be bound ahead of the new ones. The values are
// not evaluated here; _sql_bind_parameters() runs the compiled programs.
void _sql_prepare_bind(VmStack* stack, SqlStatement* statement, String const& text) {
    std::vector<token_st> tokens;
    tokenize(text.read(), text.end(), text.get_charset(), &tokens);
    BuildInput input(stack);
    input.set_module_context_from_frame(stack);
    input.import_library(stack->vm->builtin_library);

    std::string sql;
    char const* segment = text.read();
    token_st* at = tokens.data();
    token_st* end = at + tokens.size();
    try {
        while (at != end) {
            // Skips a quoted literal as a whole, so a "?" inside it stays text. The other kind of
            // quote does not end it, and an unclosed literal runs to the end of the tokens.
            if (is_quote(at->kind)) {
                int quote = at->kind;
                for (++at; at != end && at->kind != quote; ++at) {}
                if (at != end) ++at;
                continue;
            }
            if (at->kind != '?') {
                ++at;
                continue;
            }
            // Copies the text up to and including the marker; build_operand() then moves `at` past
            // the expression, and the next segment starts at the token found there. For "values
            // (?a, ?b)" the pieces are "values (?", ", ?" and ")", which join to "values (?, ?)".
            sql.append(segment, at->end);
            ++at;
            prepared_operand_st p;
            input.build_operand(at, end, true, &p.operand, &p.program);
            statement->parameters.push_back(p);
            segment = at == end ? text.end() : at->begin;
        }
    } catch (...) {
        // Frees the programs and operands compiled for earlier markers, which the statement holds
        // as plain pointers.
        statement->reset_prepare();
        throw;
    }
    sql.append(segment, text.end());
    String joined = String::fromBytes(sql.data(), sql.size(), text.get_charset());
    sql_set_statement_text(statement, joined);
}

// Runs the expressions anew on each call, so an execution sees their current values. Markers are
// numbered from 1 in the order of the parameter list, which is the order of the markers in the
// text.
SQLRETURN _sql_bind_parameters(VmStack* stack, SqlStatement* statement) {
    statement->bound.clear();
    // Room for all records is reserved up front, so adding one below does not reallocate the list.
    statement->bound.reserve(statement->parameters.size());
    SQLUSMALLINT number = 0;
    for (prepared_operand_st const& p : statement->parameters) {
        auto bound = std::make_unique<sql_bound_parameter_st>();
        Variant value;
        try {
            run_program_code(stack, p.program, &value);
            // A reference is followed to the value it points at. describe() copies what it needs
            // into the record, so the value can be released before the driver reads the data.
            Variant const* v = value.type == type_pointer ? value.pointer_target() : &value;
            Binding b = describe(*v, *bound);
            value.release(stack);
            // The record moves into the list by its pointer: the buffers
            // described above stay where they are.
            statement->bound.push_back(std::move(bound));
            SQLRETURN rc = SQLBindParameter(statement->stmt, ++number, SQL_PARAM_INPUT, b.c_type,
                                            b.sql_type, 0, 0, b.data, b.buffer_length, b.indicator);
            // The records bound so far stay in the list here, since the driver may still point at
            // them; the next call or a reset clears them.
            if (!sql_ok(rc)) return rc;
        } catch (...) {
            value.release(stack);
            // Unbinds the parameters already passed to the driver before their buffers are freed.
            statement->reset_params();
            throw;
        }
    }
    return SQL_SUCCESS;
}

}  // namespace tarvokit
