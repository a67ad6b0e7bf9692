// SQL pass-through against the SQLite ODBC driver: handle numbers and
// connections, result sets as cursors with their field types, bound "?"
// parameters, and the errors and error rows of bad input.
#include <set>
#include <thread>

#include "sql/sql_harness.h"
#include "tarvokit/value_interface.h"
#include "values/array_link.h"
#include "values/date.h"

namespace tarvokit::test {
namespace {

using Sql = SqlFixture;

// Calls the SQL functions by name through the fixture and checks what they leave behind: return
// values, the current cursor, reference arrays and the error rows. A test typically opens a
// database of its own with connect_fresh, passes the handle to exec or number, and reads the
// result with field() before the next query replaces the cursor. Values are compared in shown
// form, a type letter and the value, with X for null. Statement parameters written ?m.name take
// their values from public variables set through variable().
Arg D(int y, unsigned m, unsigned d) {
    return [=](Variant& x) {
        date_st out{};
        serial_julian_date(y, m, d, &out);
        x.set(out);
    };
}

// The array a reference argument was turned into, shown element by element.
std::string shown_array(Variant const& v) {
    // A variable that was not turned into an array is shown as it is, so a failed comparison tells
    // what it held instead.
    if (v.type != type_array) return show(v);
    std::string s;
    Array const* a = static_cast<Array const*>(v);
    for (size_t i = 1; i <= array_count(*a); ++i) s += show(*array_element(*a, i)) + " ";
    return s;
}

// A connection lives as long as one handle uses it. The open descriptors on the database file tell
// whether it was really closed.
TEST_F(Sql, HandlesAreNumberedPerRuntimeAndConnectionsCloseWithTheirLastHandle) {
    std::string db = dir / "handles.db";
    std::string cs = "Driver=SQLite3;Database=" + db;
    EXPECT_EQ(number("sqlstringconnect", {C(cs.c_str())}), 1);
    EXPECT_EQ(number("sqlconnect", {C("tarvo_test")}), 2);
    // Given a handle instead of a source name, sqlconnect adds a handle to that handle's
    // connection, so 1 and 3 share one and 2 stands apart.
    EXPECT_EQ(number("sqlconnect", {I(1)}), 3);
    Variant& a = variable("a");
    // The second argument limits the list to handles on the same connection as handle 1, which
    // leaves out 2.
    EXPECT_EQ(number("asqlhandles", {Ref(&a), I(1)}), 2);
    EXPECT_EQ(shown_array(a), "I:1 I:3 ");
    EXPECT_EQ(number("asqlhandles", {Ref(&a)}), 3);
    EXPECT_EQ(shown_array(a), "I:1 I:2 I:3 ");

    EXPECT_EQ(number("sqldisconnect", {I(1)}), 0);
    // Handle 1 is gone, but 3 still holds the shared connection open and can run statements.
    EXPECT_EQ(exec(3, "create table t(x integer)"), 1);
    EXPECT_GT(descriptors_naming(db), 0);
    EXPECT_EQ(number("sqldisconnect", {I(3)}), 0);
    EXPECT_EQ(descriptors_naming(db), 0);
    EXPECT_EQ(keep("sqldisconnect", {I(1)}), 1466);
    EXPECT_EQ(message, "Connection handle is invalid");
    // Numbers are never reused.
    EXPECT_EQ(connect_fresh("again"), 4);

    // Another runtime numbers from 1; releasing it closes its connections.
    std::string other_db = dir / "other.db";
    {
        // Declared before the runtime that is given its address, so it outlives it.
        SilentScreen quiet;
        Runtime* other = Runtime::create_instance(&quiet);
        VmStack* s = other->get_main_stack();
        std::string other_cs = "Driver=SQLite3;Database=" + other_db;
        // The fixture's number() works on the fixture's own runtime, so calls on the other one
        // name runtime and stack explicitly.
        EXPECT_EQ(call_function_row(other, s, "sqlstringconnect", {C(other_cs.c_str())}), "I:1");
        EXPECT_EQ(call_function_row(other, s, "sqlexec", {I(1), C("create table u(y)")}), "I:1");
        EXPECT_GT(descriptors_naming(other_db), 0);
        // No handle was disconnected here, so the descriptors can only go away through the release
        // of the runtime.
        other->shutdown();
        delete other;
    }
    EXPECT_EQ(descriptors_naming(other_db), 0);
}

TEST_F(Sql, ResultSetsBecomeCursorsWithMappedFields) {
    int64_t h = connect_fresh("types");
    ASSERT_EQ(h, 1);
    // A question mark inside a quoted literal is text, not a parameter.
    EXPECT_EQ(exec(h, "select 'a?b' as x"), 1);
    EXPECT_TRUE(current_alias_is("sqlresult"));
    EXPECT_EQ(field(0), "C:a?b");
    // The third argument names the cursor; without it the name is sqlresult.
    EXPECT_EQ(number("sqlexec", {I(h), C("select 1 as n"), C("mine")}), 1);
    EXPECT_TRUE(current_alias_is("mine"));

    ASSERT_EQ(exec(h, "create table t(i integer, r real, v varchar(10), m text, d date, "
                      "ts timestamp, tm time, b bit, nn integer not null)"),
              1);
    ASSERT_EQ(exec(h, "insert into t values(42, 2.5, 'abc', 'long text', '2024-02-29', "
                      "'2024-02-29 13:14:15', '13:14:15', 1, 7)"),
              1);
    ASSERT_EQ(exec(h, "select * from t"), 1);
    // Expected field types in column order. The time column becomes text of 8 characters, the
    // length of 13:14:15.
    char const* types[] = {"I", "B", "C10", "M", "D", "T", "C8", "L", "I"};
    for (size_t j = 0; j < std::size(types); ++j) EXPECT_EQ(field_type(j), types[j]) << j;
    EXPECT_EQ(field(0), "I:42");
    EXPECT_EQ(field(1), "N:2.5");
    // A character field is filled with blanks to its width: 3 letters and 7 blanks for
    // varchar(10).
    EXPECT_EQ(field(2), "C:abc       ");
    EXPECT_EQ(field(3), "C:long text");
    // Only the type is checked in shown form; the day itself is taken from the raw value below,
    // free of any display format.
    EXPECT_EQ(field(4).substr(0, 2), "D:");
    EXPECT_EQ(field(6), "C:13:14:15");
    EXPECT_EQ(field(7), "L:.T.");
    Variant d;
    cursor()->get_value(4, &d);
    int y, m, day;
    unserial_julian_date(d.d, &y, &m, &day);
    // The parts are packed into one number: 2024 * 10000 + 2 * 100 + 29 = 20240229.
    EXPECT_EQ(y * 10000 + m * 100 + day, 20240229);
    Variant t;
    cursor()->get_value(5, &t);
    int hh, mi, ss, ms;
    // A value of another type is replaced by a zeroed datetime, so the check below fails instead
    // of reading the wrong member.
    unserial_julian_date(t.type == type_datetime ? static_cast<datetime_st>(t) : datetime_st{},
                         &y, &m, &day, &hh, &mi, &ss, &ms);
    EXPECT_EQ(hh * 10000 + mi * 100 + ss, 131415);

    // SQL NULL: .NULL. where nullable, the empty value where not.
    ASSERT_EQ(exec(h, "insert into t(nn) values(8)"), 1);
    ASSERT_EQ(exec(h, "select i, nn from t where nn = 8"), 1);
    EXPECT_EQ(field(0), "X");
    ASSERT_EQ(exec(h, "create table n(k integer not null)"), 1);
    // The join condition is never true, so the driver delivers NULL for a column declared not
    // null; its field cannot hold .NULL. and gets 0.
    ASSERT_EQ(exec(h, "select n.k from t left join n on 1 = 0 where t.nn = 8"), 1);
    EXPECT_EQ(field(0), "I:0");
}

TEST_F(Sql, TheInfoArrayGivesRowCountsAndAnUpdateOfNothingSucceeds) {
    int64_t h = connect_fresh("info");
    ASSERT_EQ(exec(h, "create table t(x integer)"), 1);
    ASSERT_EQ(exec(h, "insert into t values(1)"), 1);
    ASSERT_EQ(exec(h, "insert into t values(2)"), 1);
    Variant& info = variable("info");
    // Null() skips the cursor name so that the info array can be passed fourth. Column 1 of its
    // row holds the cursor's name, empty if none was made, and column 2 the number of rows
    // changed.
    EXPECT_EQ(number("sqlexec", {I(h), C("update t set x = x + 10"), Null(), Ref(&info)}), 1);
    Array const* a = static_cast<Array const*>(info);
    EXPECT_EQ(show(*ReadArrayItem(a, 1, 1)), "C:");
    EXPECT_EQ(show(*ReadArrayItem(a, 1, 2)), "I:2");
    EXPECT_EQ(number("sqlexec", {I(h), C("delete from t where x = 99"), Null(), Ref(&info)}), 1);
    // Fetched again after each call, since the call may have given the variable a new array.
    a = static_cast<Array const*>(info);
    EXPECT_EQ(show(*ReadArrayItem(a, 1, 1)), "C:");
    EXPECT_EQ(show(*ReadArrayItem(a, 1, 2)), "I:0");
    EXPECT_EQ(number("sqlexec", {I(h), C("select x from t"), Null(), Ref(&info)}), 1);
    a = static_cast<Array const*>(info);
    EXPECT_EQ(show(*ReadArrayItem(a, 1, 1)), "C:sqlresult");
    // One result: no further one pending.
    EXPECT_EQ(number("sqlmoreresults", {I(h)}), 2);
}

// A statement whose result has columns gives a cursor of them even with no
// rows, and one without columns gives none, whatever status the driver
// answered with: SQLite's driver answers a change of no row with
// SQL_NO_DATA and passes no columns for RETURNING (its statements other
// than queries have none), so there the change runs and no cursor is made.
TEST_F(Sql, ACursorComesFromTheColumnsOfTheResultNotFromItsRows) {
    int64_t h = connect_fresh("columns");
    ASSERT_EQ(exec(h, "create table t(x integer, y text)"), 1);
    ASSERT_EQ(exec(h, "insert into t values(1, 'a')"), 1);
    // No row matches, yet the cursor is made, with its fields typed from the columns.
    EXPECT_EQ(number("sqlexec", {I(h), C("select x, y from t where x = 99"), C("none")}), 1);
    EXPECT_TRUE(current_alias_is("none"));
    EXPECT_EQ(cursor()->reccount(), 0u);
    EXPECT_EQ(field_type(1), "M");
    Variant& info = variable("info");
    // The first two changes match no row and the third matches one; none of them may leave a
    // cursor called "changed".
    for (char const* change : {"update t set y = 'b' where x = 99 returning x",
                               "delete from t where x = 99 returning x",
                               "update t set y = 'c' where x = 1 returning x"}) {
        EXPECT_EQ(number("sqlexec", {I(h), C(change), C("changed"), Ref(&info)}), 1) << change;
        EXPECT_FALSE(current_alias_is("changed")) << change;
        EXPECT_EQ(show(*ReadArrayItem(static_cast<Array const*>(info), 1, 1)), "C:") << change;
    }
    ASSERT_EQ(exec(h, "select y from t"), 1);
    // Shows that the third change did run although it gave no cursor.
    EXPECT_EQ(field(0), "C:c");
}

// The value reaches the driver as a bound value, so its content cannot alter the statement: the
// text with a quote and "drop table" comes back unchanged. An empty date arrives as NULL, and
// 5000000000, beyond 32 bits, arrives as an integer.
TEST_F(Sql, ParametersAreBoundNeverSpliced) {
    int64_t h = connect_fresh("params");
    struct Case {
        char const* sql;
        // A function that stores the value in the variable handed to it.
        Arg value;
        char const* expected;
    } cases[] = {
        {"select ?m.p as v", Y(-5000), "C:-0.5000"},
        {"select ?m.p is null as v", D(0, 0, 0), "I:1"},
        {"select ?m.p is null as v", Null(), "I:1"},
        {"select ?m.p as v", L(true), "I:1"},
        {"select ?m.p = 5000000000 as v", I(5000000000), "I:1"},
        {"select typeof(?m.p) as v", I(5000000000), "C:integer"},
        {"select ?m.p as v", C("x'); drop table t; --"), "C:x'); drop table t; --"},
        {"select hex(?m.p) as v", Cs(std::string("\x00\xff\x41", 3), Charset::binary),
         "C:00FF41"},
        {"select ?m.p as v", D(2024, 2, 29), "C:2024-02-29"},
    };
    for (Case const& c : cases) {
        // The old value is released first because the next line stores a new one in the same
        // variable.
        variable("p").release(stack);
        c.value(variable("p"));
        EXPECT_EQ(exec(h, c.sql), 1) << c.sql << all_rows();
        // After a failed statement there may be no cursor, and field() would then use a null
        // pointer.
        if (cursor()) {
            EXPECT_EQ(field(0), c.expected) << c.sql;
        }
    }
    // Text beyond the BMP comes back whole, also past the driver's chunks,
    // into a cursor whose code page holds it.
    rt->services->default_charset = Charset::utf8;
    std::string astral;
    // 1500 characters of 4 bytes make 6000 bytes of UTF-8, or 3000 UTF-16 units, since each needs
    // a surrogate pair.
    for (int i = 0; i < 1500; ++i) astral += "\xF0\x9F\x98\x80";
    variable("p").release(stack);
    variable("p").set(String::fromBytes(astral.data(), astral.size(), Charset::utf8));
    ASSERT_EQ(exec(h, "select ?m.p as v"), 1);
    Variant v;
    cursor()->get_value(0, &v);
    std::string back = v.string().u8str();
    EXPECT_EQ(back.size(), astral.size());
    EXPECT_TRUE(back == astral);
    v.release(stack);
    // A datetime keeps its milliseconds.
    datetime_st dt{};
    serial_julian_date(2024, 3, 1, 8, 7, 9, &dt);
    // 08:07:09 plus 250 ms must end in "09.250".
    dt.milliseconds += 250;
    variable("p").release(stack);
    variable("p").set(dt);
    ASSERT_EQ(exec(h, "select ?m.p as v"), 1);
    std::string shown = field(0);
    EXPECT_EQ(shown.substr(shown.size() - 6), "09.250") << shown;

    // A prepared statement sees the variable's value at each execution.
    EXPECT_EQ(number("sqlprepare", {I(h), C("select ?m.x as v")}), 1);
    variable("x").set_integer(int64_t{1});
    // Without statement text, sqlexec runs the prepared statement.
    EXPECT_EQ(number("sqlexec", {I(h)}), 1);
    EXPECT_EQ(field(0), "N:1");
    variable("x").set_integer(int64_t{2});
    EXPECT_EQ(number("sqlexec", {I(h)}), 1);
    EXPECT_EQ(field(0), "N:2");
}

// Bad parameters raise an error instead of returning -1 as driver failures do. The plain selects
// in between show that the handle still works after each kind.
TEST_F(Sql, ParameterErrorsRaiseAndLeaveTheHandleUsable) {
    int64_t h = connect_fresh("perrors");
    // A question mark with no expression behind it is a syntax error (10), while an unknown
    // variable gives 12.
    EXPECT_EQ(keep("sqlexec", {I(h), C("select ?")}), 10);
    EXPECT_EQ(keep("sqlexec", {I(h), C("select ?m.nosuchvariable")}), 12);
    EXPECT_EQ(exec(h, "select 5 as v"), 1);
    EXPECT_EQ(field(0), "I:5");
    Variant& arr = variable("arr");
    // Makes the variable an array, which has no single value to bind.
    arr.dimension(stack, 2, 0);
    EXPECT_EQ(keep("sqlexec", {I(h), C("select ?m.arr")}), 1001);
    EXPECT_EQ(exec(h, "select 6 as v"), 1);
    // A failed prepare leaves the statement unprepared.
    EXPECT_EQ(number("sqlprepare", {I(h), C("select 1")}), 1);
    // The failed prepare also discards the "select 1" prepared before it, so the next call finds
    // nothing to run.
    EXPECT_EQ(number("sqlprepare", {I(h), C("select * from nosuch")}), -1);
    EXPECT_EQ(keep("sqlexec", {I(h)}), 1472);
    EXPECT_EQ(message,
              "SQL statement parameter is required for non-prepared SQLEXEC() calls.");
    // NUL would cut what the driver sees.
    EXPECT_EQ(keep("sqlexec", {I(h), Cs(std::string("select 1\0drop", 13), Charset::utf8)}), 11);
}

// Unknown handles give 1466, writing the read-only "shared" 1533, an unknown property 1001, a
// value of the wrong type 107, and running without text or a prepared statement 1472.
TEST_F(Sql, BadHandlesAndPropertiesRaise) {
    int64_t h = connect_fresh("props");
    int64_t second = number("sqlconnect", {I(h)});
    struct Case {
        char const* name;
        std::vector<Arg> args;
        int error;
    } cases[] = {
        {"sqlexec", {I(99), C("select 1")}, 1466},
        {"sqlexec", {I(-1), C("select 1")}, 1466},
        {"sqlprepare", {I(99), C("select 1")}, 1466},
        {"sqlmoreresults", {I(99)}, 1466},
        {"sqlgetprop", {I(99), C("BATCHMODE")}, 1466},
        {"sqlsetprop", {I(h), C("shared"), L(true)}, 1533},
        {"sqlsetprop", {I(h), C("nosuch"), L(true)}, 1001},
        {"sqlgetprop", {I(h), C("nosuch")}, 1001},
        {"sqlsetprop", {I(h), C("BATCHMODE"), C("x")}, 107},
        {"sqlexec", {I(h)}, 1472},
    };
    for (Case const& c : cases) EXPECT_EQ(keep(c.name, c.args), c.error) << c.name;
    Variant& a = variable("a");
    // None of the failing calls above opened or closed a handle.
    EXPECT_EQ(number("asqlhandles", {Ref(&a)}), 2);

    // Property names ignore letter case. The value set through h is then read through the second
    // handle, which shares its connection.
    EXPECT_EQ(call("sqlsetprop", {I(h), C("BatchMode"), L(false)}), "L:.F.");
    EXPECT_EQ(call("sqlgetprop", {I(second), C("batchmode")}), "L:.F.");
    EXPECT_EQ(call("sqlgetprop", {I(h), C("shared")}), "L:.F.");
    // The raw ODBC handles differ from run to run, so only their being nonzero integers is
    // checked.
    EXPECT_NE(call("sqlgetprop", {I(h), C("odbchdbc")}), "I:0");
    EXPECT_NE(call("sqlgetprop", {I(h), C("odbchstmt")}), "I:0");
    EXPECT_EQ(call("sqlgetprop", {I(h), C("odbchdbc")}).substr(0, 2), "I:");
}

// The row holds, in order, the error number, the full message, the driver's own text, the
// SQLSTATE, the native error code, the connection handle and a null.
TEST_F(Sql, DriverFailuresReturnMinusOneWithTheDiagnosticRow) {
    int64_t h = connect_fresh("fails");
    EXPECT_EQ(exec(h, "select * from nosuch"), -1);
    // The failed query leaves no cursor behind.
    EXPECT_EQ(cursor(), nullptr);
    EXPECT_EQ(row(0), "I:1526");
    EXPECT_EQ(row(1), "C:Connectivity error: [SQLite]no such table: nosuch (1)");
    EXPECT_EQ(row(2), "C:[SQLite]no such table: nosuch (1)");
    EXPECT_EQ(row(3), "C:HY000");
    EXPECT_EQ(row(4), "I:1");
    EXPECT_EQ(row(5), "I:" + std::to_string(h));
    EXPECT_EQ(row(6), "X");

    // Failed connects: handle 0 in the row, the password nowhere.
    std::string missing = "Driver=SQLite3;Database=" + (dir / "no/such/folder/x.db") +
                          ";PWD=Secret-Marker-7";
    char const* bad[] = {"", "garbage;PWD=Secret-Marker-7", "DSN=nosuch;PWD=Secret-Marker-7",
                         "Driver=NoSuch;PWD=Secret-Marker-7", missing.c_str()};
    // Runs parallel to the strings above; a null entry means that the state is not checked for
    // that string.
    char const* states[] = {nullptr, nullptr, "C:IM002", "C:01000", "C:HY000"};
    for (size_t i = 0; i < std::size(bad); ++i) {
        // row() reads the latest record, so clearing first ensures that it comes from this attempt
        // and not the one before.
        stack->clear_errors();
        EXPECT_EQ(number("sqlstringconnect", {C(bad[i])}), -1) << bad[i];
        EXPECT_EQ(row(0), "I:1526") << bad[i];
        EXPECT_EQ(row(5), "I:0") << bad[i];
        if (states[i]) {
            EXPECT_EQ(row(3), states[i]) << bad[i] << all_rows();
        }
        // Searches every value of every error row, since the password could slip in through the
        // message as well as the driver's text.
        EXPECT_EQ(all_rows().find("Secret-Marker"), std::string::npos) << all_rows();
    }
    EXPECT_EQ(number("sqlconnect", {C("nosuch_source")}), -1);
    EXPECT_EQ(row(5), "I:0");
    EXPECT_EQ(keep("sqlconnect", {L(true)}), 11);
    // 5 letters, a NUL and one more make 7; a source name with a NUL is refused rather than cut at
    // it.
    EXPECT_EQ(keep("sqlconnect", {Cs(std::string("tarvo\0x", 7), Charset::utf8)}), 11);
    Variant& a = variable("a");
    EXPECT_EQ(number("asqlhandles", {Ref(&a)}), 1);
    // The failed connects used up no handle number.
    EXPECT_EQ(connect_fresh("good"), h + 1);
}

// SQLite's driver has only the narrow entry points: statement text, column
// names and messages must reach it and come back as UTF-8, whatever the
// script, not through the driver manager's Latin-1 conversion.
TEST_F(Sql, LiteralTextReachesANarrowDriverWhole) {
    int64_t h = connect_fresh("literal");
    ASSERT_EQ(exec(h, "create table w (d varchar(100))"), 1);
    // The cursors need a charset that can hold all the scripts below.
    rt->services->default_charset = Charset::utf8;
    Charset const* windows_1252 = get_charset_by_codepage(1252, false);
    struct Case {
        std::string text;       // UTF-8
        Charset const* script;  // the set the statement text is written in
        char const* hex;        // what the file must hold
    } cases[] = {
        {"\xC3\x96zt\xC3\xBCrk", Charset::utf8, "C3967A74C3BC726B"},
        {"\xD0\xB6\xD1\x83\xD0\xBA", Charset::utf8, "D0B6D183D0BA"},
        {"\xE6\xBC\xA2\xE5\xAD\x97", Charset::utf8, "E6BCA2E5AD97"},
        {"\xF0\x9F\x98\x80!", Charset::utf8, "F09F988021"},
        // Text of a single-byte program (LANG=C): Latin-1 letters in
        // windows-1252 reach the file as UTF-8 too.
        {"Sm\xC3\xB8rrebr\xC3\xB8" "d", windows_1252, "536DC3B87272656272C3B864"},
    };
    for (Case const& c : cases) {
        String utf8 = String::fromBytes(c.text.data(), c.text.size(), Charset::utf8);
        String script = utf8;
        // From here the literal is in the case's own set: in windows-1252 the letter C3 B8 becomes
        // the single byte F8, and the file must still hold C3 B8.
        script.convert(c.script);
        std::string literal(script.read(), script.size());
        std::string insert = "insert into w values ('" + literal + "')";
        ASSERT_EQ(number("sqlexec", {I(h), Cs(insert, c.script)}), 1) << c.hex << all_rows();
        // hex(d) shows the stored bytes apart from any conversion on the way back, and the
        // condition sends the same letters through the statement text a second time.
        std::string select = "select d, hex(d) as x from w where d = '" + literal + "'";
        ASSERT_EQ(number("sqlexec", {I(h), Cs(select, c.script)}), 1) << c.hex;
        ASSERT_EQ(cursor()->reccount(), 1u) << c.hex;
        EXPECT_EQ(field(1), std::string("C:") + c.hex);
        Variant v;
        cursor()->get_value(0, &v);
        // Only the leading part is compared, as the field is wider than the text.
        EXPECT_EQ(v.string().u8str().substr(0, c.text.size()), c.text) << c.hex;
        v.release(stack);
    }
    // A column alias keeps its letters, as given, in the field name.
    ASSERT_EQ(exec(h, "select 1 as \"gr\xC3\xB6\xC3\x9F\xD0\xB5\" from w limit 1"), 1);
    fielddef_st def{};
    cursor()->get_field_info(0, &def);
    EXPECT_STREQ(def.name, "gr\xC3\xB6\xC3\x9F\xD0\xB5");
    // The driver's message quotes the statement's letters intact.
    EXPECT_EQ(exec(h, "select * from \"t\xC3\xA4" "ble\xE6\xBC\xA2\""), -1);
    EXPECT_EQ(row(2), "C:[SQLite]no such table: t\xC3\xA4" "ble\xE6\xBC\xA2 (1)");
    // Prepared text takes the same way.
    EXPECT_EQ(number("sqlprepare",
                     {I(h), C("select count(*) as n from w where d = '\xD0\xB6\xD1\x83\xD0\xBA'")}),
              1);
    EXPECT_EQ(number("sqlexec", {I(h)}), 1);
    // Counts the one row stored by the Cyrillic case above, so the prepared text must have matched
    // it letter for letter.
    EXPECT_EQ(field(0), "I:1");
}

// Four workers each query a connection of their own, while a fifth thread lists the handles and
// keeps adding and closing one on the first worker's connection.
TEST_F(Sql, ThreadsUseTheirOwnHandlesWhileAnotherDisconnects) {
    std::vector<int64_t> handles;
    for (int i = 0; i < 4; ++i) {
        std::string name = "thread" + std::to_string(i);
        handles.push_back(connect_fresh(name.c_str()));
    }
    std::vector<std::thread> workers;
    std::atomic<int> done{0};
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&, i] {
            // Every thread calls with a stack of its own; only the runtime and its handles are
            // shared.
            VmStack* s = new VmStack(rt->vm, 1024, 64);
            for (int n = 0; n < 50; ++n) {
                std::string r = call_function_row(rt, s, "sqlexec",
                                                  {I(handles[i]), C("select 1 as v")});
                // Failures are counted atomically and checked once after all threads have ended.
                if (r != "I:1") ++failures;
            }
            delete s;
            // Counted even if calls failed, because the listing thread runs until it has seen all
            // four.
            ++done;
        });
    }
    std::thread lister([&] {
        VmStack* s = new VmStack(rt->vm, 1024, 64);
        std::set<int64_t> seen;
        Variant list;
        while (done.load() < 4) {
            if (call_function_row(rt, s, "asqlhandles", {Ref(&list)}).rfind("I:", 0) != 0)
                ++failures;
            std::string r = call_function_row(rt, s, "sqlconnect", {I(handles[0])});
            if (r.rfind("I:", 0) == 0) {
                int64_t n = std::stoll(r.substr(2));
                // A number handed out twice counts as a failure, even though each handle is closed
                // again at once.
                if (!seen.insert(n).second) ++failures;
                if (call_function_row(rt, s, "sqldisconnect", {I(n)}) != "I:0") ++failures;
            }
        }
        // The array is released through the stack before that stack is deleted.
        list.release(s);
        delete s;
    });
    for (auto& w : workers) w.join();
    lister.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace tarvokit::test
