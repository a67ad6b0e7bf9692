// Result columns to field definitions (the SQL type map) and rows into a
// cursor.
#include "builtins/sql/sql_results.h"

#include "builtins/sql/sql_driver_text.h"

#include <algorithm>
#include <cstring>

#include "frontend/scanner.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "text/utf8_steps.h"
#include "values/date.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// Field type codes of fielddef_st.
enum : uint8_t { F_W = 1, F_C = 2, F_I = 3, F_Y = 4, F_D = 5, F_T = 6, F_B = 7, F_L = 9,
                 F_M = 10, F_V = 14 };

constexpr size_t chunk_size = 4096;

// One column's attributes, asked of the driver as a mapper needs them.
struct Column {
    SQLHSTMT stmt;
    SQLUSMALLINT number;
    // The output is zeroed before the call, so a driver that reports success without writing a
    // value leaves 0. The mappers then read that as no usable size, not unsigned, or not money.
    SQLRETURN attribute(SQLUSMALLINT field, SQLLEN* out) const {
        *out = 0;
        return SQLColAttributeW(stmt, number, field, nullptr, 0, nullptr, out);
    }
};

// Relies on the caller's zeroed field definition: the omitted flags stay 0, so the width counts as
// given. A width of 0 is raised to 1.
void sized(fielddef_st& f, uint8_t type, uint64_t width) {
    f.type = type;
    f.width = std::max<uint64_t>(width, 1);
}
// Flags width and decimals as not given and leaves both numbers as they were, which is zero after
// the reset in _sql_map_columns.
void unsized(fielddef_st& f, uint8_t type) {
    f.type = type;
    f.width_omitted = 1;
    f.decimals_omitted = 1;
}

using Mapper = SQLRETURN (*)(Column const&, fielddef_st&, sql_column_st&);

// Chooses between a short field and a memo by display size. A size of 254 gives short_type with
// width 254; 255, zero, or a negative size such as SQL_NO_TOTAL gives F_M. The fetch kind is text
// either way, so only the field definition differs.
SQLRETURN map_text(Column const& c, fielddef_st& f, sql_column_st& k, uint8_t short_type) {
    SQLLEN size;
    SQLRETURN rc = c.attribute(SQL_DESC_DISPLAY_SIZE, &size);
    if (!sql_ok(rc)) return rc;
    k.fetch = SqlFetch::text;
    if (size > 0 && size < 255)
        sized(f, short_type, static_cast<uint64_t>(size));
    else
        unsized(f, F_M);
    return rc;
}
SQLRETURN map_char(Column const& c, fielddef_st& f, sql_column_st& k) { return map_text(c, f, k, F_C); }
// Of the type map's rows, only SQL_VARCHAR leads here. SQL_WVARCHAR goes to map_char and so
// becomes F_C, not F_V.
SQLRETURN map_varchar(Column const& c, fielddef_st& f, sql_column_st& k) { return map_text(c, f, k, F_V); }
SQLRETURN map_memo(Column const&, fielddef_st& f, sql_column_st& k) {
    unsized(f, F_M);
    k.fetch = SqlFetch::text;
    return SQL_SUCCESS;
}
SQLRETURN map_binary(Column const& c, fielddef_st& f, sql_column_st& k) {
    SQLLEN size;
    SQLRETURN rc = c.attribute(SQL_DESC_OCTET_LENGTH, &size);
    if (!sql_ok(rc)) return rc;
    k.fetch = SqlFetch::binary;
    // Set before the size is looked at, because both outcomes hold raw bytes: a 16-byte column
    // becomes F_C of width 16, a 255-byte one F_W, and each carries this flag.
    f.nocptrans = 1;
    if (size > 0 && size < 255)
        sized(f, F_C, static_cast<uint64_t>(size));
    else
        unsized(f, F_W);
    return rc;
}
SQLRETURN map_varbinary(Column const&, fielddef_st& f, sql_column_st& k) {
    unsized(f, F_W);
    f.nocptrans = 1;
    k.fetch = SqlFetch::binary;
    return SQL_SUCCESS;
}
SQLRETURN map_integer(Column const& c, fielddef_st& f, sql_column_st& k) {
    SQLLEN is_unsigned;
    SQLRETURN rc = c.attribute(SQL_DESC_UNSIGNED, &is_unsigned);
    if (!sql_ok(rc)) return rc;
    // An unsigned column is carried as text, so a value such as 4294967295 keeps its digits
    // whatever the range of an F_I field. Signed columns are read as integers.
    if (is_unsigned == SQL_TRUE) {
        sized(f, F_C, 20);
        k.fetch = SqlFetch::text;
    } else {
        unsized(f, F_I);
        k.fetch = SqlFetch::integer;
    }
    return rc;
}
// Signedness is not asked for here, unlike in map_integer: even an unsigned SMALLINT ends at
// 65535, and read_column fetches it through a 64-bit integer.
SQLRETURN map_small_integer(Column const&, fielddef_st& f, sql_column_st& k) {
    unsized(f, F_I);
    k.fetch = SqlFetch::integer;
    return SQL_SUCCESS;
}
SQLRETURN map_text_of_width(fielddef_st& f, sql_column_st& k, uint64_t width) {
    sized(f, F_C, width);
    f.decimals_omitted = 1;
    k.fetch = SqlFetch::text;
    return SQL_SUCCESS;
}
SQLRETURN map_bigint(Column const&, fielddef_st& f, sql_column_st& k) {
    // Twenty characters hold any 64-bit integer in decimal: -9223372036854775808 and
    // 18446744073709551615 both take exactly 20.
    return map_text_of_width(f, k, 20);
}
SQLRETURN map_time(Column const&, fielddef_st& f, sql_column_st& k) {
    // Eight characters are the length of a time such as 23:59:59, which the driver delivers as
    // text.
    return map_text_of_width(f, k, 8);
}
// Picks currency or floating point from the declared precision and scale, not from the values.
// Precision 10 with scale 2 becomes F_Y; precision 10 with scale 6, or precision 20 with scale 0,
// becomes F_B. A column the driver flags as fixed-scale money has no floating-point fallback and
// raises an error when it doesn't fit.
SQLRETURN map_decimal(Column const& c, fielddef_st& f, sql_column_st& k) {
    SQLLEN precision, scale, money;
    SQLRETURN rc = c.attribute(SQL_COLUMN_PRECISION, &precision);
    // Each query runs only if the one before it succeeded, so scale and money may still be unset
    // until the check below has passed. Don't read them earlier.
    if (sql_ok(rc)) rc = c.attribute(SQL_COLUMN_SCALE, &scale);
    if (sql_ok(rc)) rc = c.attribute(SQL_DESC_FIXED_PREC_SCALE, &money);
    if (!sql_ok(rc)) return rc;
    if (money == SQL_TRUE && (precision >= 20 || scale > 4)) throw RuntimeError(error_currency_value_out_of_range);
    if (money == SQL_TRUE || (scale <= 4 && precision < 20)) {
        unsized(f, F_Y);
        k.fetch = SqlFetch::money;
    } else {
        f.type = F_B;
        f.width_omitted = 1;
        // A negative scale becomes 0 first; cast straight to unsigned, -2 would turn into an
        // enormous number of decimals. Width alone is flagged as omitted here, since the decimals
        // are given.
        f.decimals = static_cast<uint64_t>(std::max<SQLLEN>(scale, 0));
        k.fetch = SqlFetch::real;
    }
    return rc;
}
SQLRETURN map_double(Column const&, fielddef_st& f, sql_column_st& k) {
    unsized(f, F_B);
    k.fetch = SqlFetch::real;
    return SQL_SUCCESS;
}
SQLRETURN map_date(Column const&, fielddef_st& f, sql_column_st& k) {
    unsized(f, F_D);
    k.fetch = SqlFetch::date;
    return SQL_SUCCESS;
}
SQLRETURN map_timestamp(Column const&, fielddef_st& f, sql_column_st& k) {
    unsized(f, F_T);
    k.fetch = SqlFetch::timestamp;
    return SQL_SUCCESS;
}
SQLRETURN map_bit(Column const&, fielddef_st& f, sql_column_st& k) {
    unsized(f, F_L);
    k.fetch = SqlFetch::bit;
    return SQL_SUCCESS;
}

// The SQL type map: ODBC type code to the mapper of its field.
constexpr struct {
    SQLSMALLINT code;
    Mapper mapper;
} type_map[] = {
    {SQL_CHAR, map_char},           {SQL_WCHAR, map_char},
    {SQL_WVARCHAR, map_char},       {SQL_VARCHAR, map_varchar},
    {SQL_LONGVARCHAR, map_memo},    {SQL_WLONGVARCHAR, map_memo},
    {SQL_BINARY, map_binary},       {SQL_VARBINARY, map_varbinary},
    {SQL_LONGVARBINARY, map_varbinary},
    {SQL_INTEGER, map_integer},     {SQL_SMALLINT, map_small_integer},
    {SQL_TINYINT, map_small_integer}, {SQL_BIGINT, map_bigint},
    {SQL_NUMERIC, map_decimal},     {SQL_DECIMAL, map_decimal},
    {SQL_FLOAT, map_double},        {SQL_REAL, map_double},
    {SQL_DOUBLE, map_double},       {SQL_TYPE_DATE, map_date},
    {SQL_DATETIME, map_timestamp},  {SQL_TIMESTAMP, map_timestamp},
    {SQL_TYPE_TIMESTAMP, map_timestamp},
    {SQL_TIME, map_time},           {SQL_TYPE_TIME, map_time},
    {SQL_BIT, map_bit},
};
// Pins the number of rows, so adding or removing a mapping fails to compile until this count is
// changed too.
static_assert(std::size(type_map) == 25);

// Returns null for a code without a row instead of raising, which lets column_mapper try its
// second type code before giving up.
Mapper mapper_of(SQLLEN code) {
    for (auto const& row : type_map)
        if (row.code == code) return row.mapper;
    return nullptr;
}

// The column's mapper, by its concise type or, when no row knows that, by
// its verbose type: the SQLite driver gives a bigint column's C type
// (SQL_C_SBIGINT) as the concise type and the SQL type as the verbose one.
// A column neither names raises 1001.
SQLRETURN column_mapper(Column const& c, Mapper* out) {
    SQLLEN type;
    SQLRETURN rc = c.attribute(SQL_DESC_CONCISE_TYPE, &type);
    if (!sql_ok(rc)) return rc;
    *out = mapper_of(type);
    // The order of the two lookups matters. The verbose type reports dates, times and timestamps
    // alike as SQL_DATETIME, which the map sends to map_timestamp; asking for it first would turn
    // a plain date column into a timestamp.
    if (*out == nullptr) {
        rc = c.attribute(SQL_DESC_TYPE, &type);
        if (!sql_ok(rc)) return rc;
        *out = mapper_of(type);
    }
    if (*out == nullptr) throw RuntimeError(error_feature_not_available);
    return rc;
}

// The UTF-8 name in the 88-byte name field, cut on a character boundary.
void set_name(fielddef_st& f, std::string const& u8) {
    // One byte is kept back for the terminator, leaving 87 for text. If a two-byte character would
    // occupy bytes 87 and 88, it is dropped whole and 86 bytes remain.
    size_t n = utf8_cut(u8.data(), u8.size(), sizeof f.name - 1);
    std::memcpy(f.name, u8.data(), n);
    f.name[n] = 0;
}

}  // namespace

// Takes the columns in order: name, mapper, then nullability. A failure returns at once with `out`
// partly filled, so use the map only after a successful code. A statement without a result set
// succeeds with empty `columns`, which is how collect_results and sqlmoreresults recognise it.
SQLRETURN _sql_map_columns(SQLHSTMT stmt, bool ansi, sql_result_map_st* out) {
    SQLSMALLINT n = 0;
    SQLRETURN rc = SQLNumResultCols(stmt, &n);
    if (!sql_ok(rc)) return rc;
    // Assigning, not resizing, also wipes whatever the map held before. The mappers depend on
    // that, as they set only the flags they need.
    out->fields.assign(static_cast<size_t>(n) + 1, fielddef_st{});
    out->columns.assign(static_cast<size_t>(n), sql_column_st{});
    for (SQLSMALLINT j = 0; j < n; ++j) {
        // ODBC numbers columns from 1, the vectors from 0.
        Column c{stmt, static_cast<SQLUSMALLINT>(j + 1)};
        fielddef_st& f = out->fields[j];
        sql_column_st& k = out->columns[j];
        std::string name;
        rc = sql_column_name(stmt, c.number, ansi, &name);
        if (!sql_ok(rc)) return rc;
        Mapper mapper;
        rc = column_mapper(c, &mapper);
        if (!sql_ok(rc)) return rc;
        rc = mapper(c, f, k);
        if (!sql_ok(rc)) return rc;
        SQLLEN nullable;
        rc = c.attribute(SQL_DESC_NULLABLE, &nullable);
        if (!sql_ok(rc)) return rc;
        // SQL_NULLABLE_UNKNOWN counts as nullable, so a NULL from such a column is stored as NULL
        // and not replaced by an empty value.
        k.nullable = nullable != SQL_NO_NULLS;
        if (k.nullable) f.null_mode = 1;
        set_name(f, name);
    }
    return SQL_SUCCESS;
}

// Repeated SQLGetData calls on one column continue where the last one stopped, each reporting the
// length still left. A 10,000-byte binary value reports 10000, 5904 and 1808, and 4096, 4096 and
// 1808 bytes are appended. As text, 6,000 bytes arrive as 4094 and 1906.
SQLRETURN _sql_read_column_chunked(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT c_type,
                                   std::string* out, bool* is_null) {
    // Text chunks end in a 2-byte terminator the driver adds.
    size_t const capacity = c_type == SQL_C_WCHAR ? chunk_size - 2 : chunk_size;
    char buffer[chunk_size];
    out->clear();
    *is_null = false;
    for (;;) {
        SQLLEN length = 0;
        SQLRETURN rc = SQLGetData(stmt, column, c_type, buffer, chunk_size, &length);
        if (rc == SQL_NO_DATA) return SQL_SUCCESS;  // the value ended on a chunk's edge
        if (!sql_ok(rc)) return rc;
        if (length == SQL_NULL_DATA) {
            *is_null = true;
            return SQL_SUCCESS;
        }
        // A length beyond the buffer, or unknown, means the buffer is full.
        bool full = length == SQL_NO_TOTAL || length < 0 || static_cast<size_t>(length) >= capacity;
        size_t n = full ? capacity : static_cast<size_t>(length);
        // Keeps whole 16-bit units: an odd length of 7 becomes 6. A full text chunk of 4094 bytes
        // is already even.
        if (c_type == SQL_C_WCHAR) n &= ~size_t{1};
        out->append(buffer, n);
        // A truncated read comes back as SQL_SUCCESS_WITH_INFO, so plain SQL_SUCCESS marks the
        // last piece even when it exactly fills the buffer. A part-filled buffer also ends the
        // value, since the information may then be some other warning.
        if (rc == SQL_SUCCESS || !full) return SQL_SUCCESS;
    }
}

namespace {

// For values that fit in one call. T must be the C type that c_type names, because its size is
// passed as the buffer length. `is_null` is true only after a successful read.
template <typename T>
SQLRETURN get_fixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT c_type, T* value,
                    bool* is_null) {
    SQLLEN length = 0;
    SQLRETURN rc = SQLGetData(stmt, column, c_type, value, sizeof(T), &length);
    *is_null = sql_ok(rc) && length == SQL_NULL_DATA;
    return rc;
}

// The type's empty value, for SQL NULL in a column that is not nullable.
void store_empty(Table_Object* cursor, unsigned short field, SqlFetch fetch, bool binary) {
    switch (fetch) {
        case SqlFetch::binary:
        case SqlFetch::text:
            cursor->set_field_string(field, String::fromBytes("", 0, binary ? Charset::binary
                                                                            : Charset::utf8));
            break;
        case SqlFetch::integer: cursor->set_field_integer(field, integer_type_st{0}); break;
        case SqlFetch::money: cursor->set_field_money(field, money_type_st{0, 0, 0}); break;
        case SqlFetch::date: cursor->set_field_date(field, date_st{0}); break;
        case SqlFetch::timestamp: cursor->set_field_datetime(field, datetime_st{0, 0}); break;
        case SqlFetch::real: cursor->set_field_numeric(field, numeric_type_st{0.0, ~uint64_t{0}}); break;
        case SqlFetch::bit: cursor->set_field_bool(field, false); break;
    }
}

// Reads column j of the current row into field j; the ODBC code.
SQLRETURN read_column(SQLHSTMT stmt, sql_column_st const& k, Table_Object* cursor,
                      unsigned short field) {
    // Field 0 is filled from ODBC column 1.
    SQLUSMALLINT column = static_cast<SQLUSMALLINT>(field + 1);
    bool is_null = false;
    SQLRETURN rc = SQL_SUCCESS;
    // Shared ending of the cases below. It sees rc and is_null by reference, so it must run after
    // the read has assigned them. After a failed read it stores nothing, and the code goes back to
    // the caller.
    auto store = [&](auto&& set) {
        if (!sql_ok(rc)) return;
        if (!is_null) set();
        else if (k.nullable) cursor->set_field_null(field);
        else store_empty(cursor, field, k.fetch, k.fetch == SqlFetch::binary);
    };
    switch (k.fetch) {
        case SqlFetch::binary: {
            std::string bytes;
            rc = _sql_read_column_chunked(stmt, column, SQL_C_BINARY, &bytes, &is_null);
            store([&] {
                cursor->set_field_string(
                    field, String::fromBytes(bytes.data(), bytes.size(), Charset::binary));
            });
            break;
        }
        // Also serves bigint, unsigned integer and time columns, whose values the driver converts
        // to characters.
        case SqlFetch::text: {
            std::string bytes;
            rc = _sql_read_column_chunked(stmt, column, SQL_C_WCHAR, &bytes, &is_null);
            store([&] {
                cursor->set_field_string(
                    field, String::fromBytes(bytes.data(), bytes.size(), Charset::utf16le));
            });
            break;
        }
        // Read as text and parsed, so the decimal digits don't pass through a double, which cannot
        // hold a value such as 0.10 exactly.
        case SqlFetch::money: {
            std::string bytes;
            rc = _sql_read_column_chunked(stmt, column, SQL_C_WCHAR, &bytes, &is_null);
            store([&] {
                String text = String::fromBytes(bytes.data(), bytes.size(), Charset::utf16le);
                text.convert(Charset::utf8);
                money_type_st y{};
                // This exception leaves _sql_fetch_records before its update call, whereas a
                // failing ODBC code is returned after it.
                if (!Scanner::create_money(text, y)) throw RuntimeError(error_numeric_overflow);
                cursor->set_field_money(field, y);
            });
            break;
        }
        case SqlFetch::integer: {
            int64_t v = 0;
            rc = get_fixed(stmt, column, SQL_C_SBIGINT, &v, &is_null);
            store([&] { cursor->set_field_integer(field, integer_type_st{v}); });
            break;
        }
        case SqlFetch::date: {
            SQL_DATE_STRUCT d{};
            rc = get_fixed(stmt, column, SQL_C_TYPE_DATE, &d, &is_null);
            store([&] {
                date_st out{};
                serial_julian_date(d.year, d.month, d.day, &out);
                cursor->set_field_date(field, out);
            });
            break;
        }
        case SqlFetch::timestamp: {
            SQL_TIMESTAMP_STRUCT t{};
            rc = get_fixed(stmt, column, SQL_C_TYPE_TIMESTAMP, &t, &is_null);
            store([&] {
                datetime_st out{};
                // The fraction member is not passed on: 12:30:45.750 is stored as 12:30:45.
                serial_julian_date(t.year, t.month, t.day, t.hour, t.minute, t.second, &out);
                cursor->set_field_datetime(field, out);
            });
            break;
        }
        // Decimals outside the currency limits arrive here too, so a NUMERIC(30,10) value keeps
        // only a double's 15 to 17 significant digits.
        case SqlFetch::real: {
            double v = 0;
            rc = get_fixed(stmt, column, SQL_C_DOUBLE, &v, &is_null);
            store([&] { cursor->set_field_numeric(field, numeric_type_st{v, ~uint64_t{0}}); });
            break;
        }
        case SqlFetch::bit: {
            unsigned char v = 0;
            rc = get_fixed(stmt, column, SQL_C_BIT, &v, &is_null);
            store([&] { cursor->set_field_bool(field, v != 0); });
            break;
        }
    }
    return rc;
}

}  // namespace

SQLRETURN _sql_fetch_records(VmStack* stack, SQLHSTMT stmt, sql_result_map_st const& map,
                             Table_Object* cursor) {
    for (;;) {
        SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) return SQL_SUCCESS;
        // SQL_SUCCESS_WITH_INFO is not in this list: a row that comes with a warning is still
        // read.
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE || rc == SQL_STILL_EXECUTING) return rc;
        cursor->begin_append();
        SQLRETURN failed = SQL_SUCCESS;
        // Ascending order matters, as many drivers allow SQLGetData only on columns after the last
        // one read.
        for (size_t j = 0; j < map.columns.size(); ++j) {
            SQLRETURN column_rc = read_column(stmt, map.columns[j], cursor,
                                              static_cast<unsigned short>(j));
            // Keeps the first failure and goes on with the remaining columns. If the second of
            // four fails, the third and fourth are still read, the row is committed, and the
            // second's code is returned.
            if (!sql_ok(column_rc) && sql_ok(failed)) failed = column_rc;
        }
        cursor->update(stack);
        if (!sql_ok(failed)) return failed;
    }
}

Table_Object* sql_empty_result_cursor(VmStack* stack, sql_result_map_st& map,
                                      String const& name) {
    createopts_st options{};
    options.cursor = 1;
    options.rename_fields = 1;
    // The count comes from `columns`, because `fields` holds one extra zeroed entry that is not a
    // column.
    return current_session(stack)->create(stack, name, &options, map.fields.data(),
                                          map.columns.size());
}

// The cursor is created before any row is read, and nothing here removes it if fetching fails; it
// then keeps the rows appended so far.
SQLRETURN sql_result_cursor(VmStack* stack, SQLHSTMT stmt, sql_result_map_st& map,
                            String const& name) {
    Table_Object* cursor = sql_empty_result_cursor(stack, map, name);
    SQLRETURN rc = _sql_fetch_records(stack, stmt, map, cursor);
    // Runs after a failed fetch as well. The fetch code is held in rc and returned unchanged, so
    // callers can still record the failure.
    cursor->movefirst(stack);
    return rc;
}

}  // namespace tarvokit
