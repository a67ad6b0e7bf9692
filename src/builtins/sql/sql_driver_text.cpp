// Text between SQL pass-through and an ODBC driver, wide or narrow as the
// driver takes it (see sql_driver_text.h).
#include "builtins/sql/sql_driver_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/shared_object.h"
#include "tarvokit/charset.h"

namespace tarvokit {

namespace {

// `count` is in UTF-16 units, so "id" is passed as 2 and read as 4 bytes. No terminator is looked
// for; callers measure the text first.
String wide_text(SQLWCHAR const* units, size_t count) {
    String s = String::fromBytes(reinterpret_cast<char const*>(units), count * 2, Charset::utf16le);
    s.convert(Charset::utf8);
    return s;
}

// Units before the first NUL, at most `count`.
size_t wide_length(SQLWCHAR const* units, size_t count) {
    size_t n = 0;
    while (n < count && units[n]) ++n;
    return n;
}

}  // namespace

// Asks for the driver's file name and looks in that library for SQLExecDirectW. If the query
// fails, or neither candidate name is loaded, the answer is false and wide calls are used.
bool sql_driver_is_ansi(SQLHDBC dbc) {
    char name[512] = {};
    SQLSMALLINT length = 0;
    if (!sql_ok(SQLGetInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &length)) || !name[0])
        return false;
    // Drivers report their file name, some without the "lib" it is
    // installed under (SQLite's says sqlite3odbc.so for libsqlite3odbc.so).
    char const* slash = std::strrchr(name, '/');
    char const* file_name = slash ? slash + 1 : name;
    std::string const candidates[] = {file_name, std::string("lib") + file_name};
    for (std::string const& file : candidates) {
        // The first candidate that is loaded decides, whether or not it defines the symbol; only
        // not_loaded moves on to the "lib" name.
        switch (shared_object_defines(file.c_str(), "SQLExecDirectW")) {
            case ObjectSymbol::defined: return false;
            case ObjectSymbol::undefined: return true;
            case ObjectSymbol::not_loaded: break;
        }
    }
    return false;
}

void sql_set_statement_text(SqlStatement* statement, String const& text) {
    // The wide text is set for both kinds of driver, and sql_wide_text() raises on NUL before
    // either field changes. For an ANSI driver the UTF-8 form is derived from it, so both fields
    // describe the same SQL.
    statement->text = sql_wide_text(text);
    if (statement->connection->ansi)
        statement->narrow_text =
            wide_text(reinterpret_cast<SQLWCHAR const*>(statement->text.data()),
                      statement->text.size())
                .u8str();
}

namespace {

// Calls the entry that takes the statement's text in its driver's form.
SQLRETURN pass_text(SqlStatement* s, SQLRETURN (*narrow)(SQLHSTMT, SQLCHAR*, SQLINTEGER),
                    SQLRETURN (*wide)(SQLHSTMT, SQLWCHAR*, SQLINTEGER)) {
    // Each length is in the units of its entry point: bytes for the narrow call, UTF-16 units for
    // the wide one. An "é" in the text counts 2 in the first and 1 in the second. The buffers stay
    // owned by the statement.
    if (s->connection->ansi)
        return narrow(s->stmt, reinterpret_cast<SQLCHAR*>(s->narrow_text.data()),
                      static_cast<SQLINTEGER>(s->narrow_text.size()));
    return wide(s->stmt, reinterpret_cast<SQLWCHAR*>(s->text.data()),
                static_cast<SQLINTEGER>(s->text.size()));
}

}  // namespace

SQLRETURN sql_prepare_text(SqlStatement* s) { return pass_text(s, SQLPrepare, SQLPrepareW); }

SQLRETURN sql_exec_direct(SqlStatement* s) { return pass_text(s, SQLExecDirect, SQLExecDirectW); }

// Reads record 1 only. The outputs `state` and `message` are assigned only on success, so after a
// failing code the caller has to supply its own text.
SQLRETURN sql_first_diagnostic(SQLSMALLINT kind, SQLHANDLE handle, bool ansi, String* state,
                               SQLINTEGER* native, String* message) {
    // ODBC reports the full length of the message even when it was cut to fit, so the length is
    // clamped below: a message of 3000 gives 1023, the buffer less its terminator. The state is
    // five characters and a NUL, hence the arrays of 6.
    constexpr SQLSMALLINT message_max = 1024;
    SQLSMALLINT length = 0;
    SQLRETURN rc;
    if (ansi) {
        SQLCHAR s[6] = {};
        SQLCHAR m[message_max] = {};
        rc = SQLGetDiagRec(kind, handle, 1, s, native, m, message_max, &length);
        if (!sql_ok(rc)) return rc;
        auto text = [](SQLCHAR const* bytes, size_t n) {
            return String::fromBytes(reinterpret_cast<char const*>(bytes), n, Charset::utf8);
        };
        *message = text(m, std::clamp<SQLSMALLINT>(length, 0, message_max - 1));
        *state = text(s, std::string_view(reinterpret_cast<char const*>(s)).size());
        return rc;
    }
    SQLWCHAR s[6] = {};
    SQLWCHAR m[message_max] = {};
    rc = SQLGetDiagRecW(kind, handle, 1, s, native, m, message_max, &length);
    if (!sql_ok(rc)) return rc;
    *message = wide_text(m, std::clamp<SQLSMALLINT>(length, 0, message_max - 1));
    *state = wide_text(s, wide_length(s, 5));
    return rc;
}

SQLRETURN sql_column_name(SQLHSTMT stmt, SQLUSMALLINT column, bool ansi, std::string* name) {
    SQLSMALLINT bytes = 0;
    SQLRETURN rc;
    if (ansi) {
        char narrow[512] = {};
        // The narrow name is measured up to its NUL instead of by `bytes`; the zeroed buffer gives
        // an empty name if the driver writes nothing.
        rc = SQLColAttribute(stmt, column, SQL_DESC_NAME, narrow, sizeof narrow, &bytes, nullptr);
        if (sql_ok(rc)) name->assign(narrow, std::string_view(narrow).size());
        return rc;
    }
    SQLWCHAR wide[128] = {};
    rc = SQLColAttributeW(stmt, column, SQL_DESC_NAME, wide, sizeof wide, &bytes, nullptr);
    if (!sql_ok(rc)) return rc;
    // SQLColAttributeW gives the length in bytes, so 4 means 2 units. A negative length becomes 0
    // and a longer name is held to the 127 units that fit before the terminator; wide_length()
    // then stops at an earlier NUL.
    size_t units = bytes < 0 ? 0 : std::min<size_t>(static_cast<size_t>(bytes) / 2, 127);
    *name = wide_text(wide, wide_length(wide, units)).u8str();
    return rc;
}

}  // namespace tarvokit
