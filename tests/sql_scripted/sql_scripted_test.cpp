// SQL pass-through over the scripted ODBC stand-in: the SQL type map over
// column attributes, the result loop of SQLEXEC and SQLMORERESULTS across
// several result sets, chunked reads, and failing ODBC calls.
#include "builtins/row_fixture.h"
#include "builtins/sql/sql_results.h"
#include "sql_scripted/scripted_odbc.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tarvokit/error_record.h"
#include "tarvokit/value_interface.h"
#include "values/array_link.h"

namespace tarvokit::test {
namespace {

// Runs the SQL built-ins against scripted results and checks what they leave behind: the field
// map, cursors and their aliases, the info array and the error records. A test fills
// `script().results`, calls a built-in by name or `_sql_map_columns` directly, and compares values
// in their shown form, such as "I:1". The script outlives each test, so the constructor resets it
// before connecting; that connection is the handle 1 passed to the later calls.
struct Scripted : RowFixture {
    Scripted() {
        script() = Script{};
        EXPECT_EQ(call("sqlstringconnect", {C("Driver=scripted")}), "I:1");
    }
    // Reads from the current row of whichever cursor is current, with `j` counted from 0. The text
    // is taken before the value is released.
    std::string field(size_t j) {
        Variant v;
        current_session(stack)->current_cursor()->get_value(static_cast<unsigned short>(j), &v);
        std::string s = show(v);
        v.release(stack);
        return s;
    }
    // False both when the alias is unknown and when it belongs to an area other than the current
    // one.
    bool current_alias_is(char const* name) {
        int area = 0;
        return current_session(stack)->resolve(String(name), &rt->vm->symbols, &area) &&
               area == current_session(stack)->current_area();
    }
};

scripted_result one_column(char16_t const* name, std::string value) {
    return {{{name, SQL_INTEGER}}, 1, {{{value}}}};
}

// The rows sit on both sides of the limits in the map. DECIMAL(10,2) gives code 4 but
// DECIMAL(20,2) gives 7; a money column passes with precision 19 and scale 4, while precision 20
// or scale 5 raises 1988; BINARY of 16 bytes gives code 2 and of 300 gives 1.
TEST_F(Scripted, TheTypeMapGivesFieldsFromColumnAttributes) {
    struct Case {
        scripted_column column;
        int type;             // fielddef_st code; 0: the error below
        uint64_t width;       // checked when not omitted
        uint64_t decimals;    // checked for B
        int error;
    } cases[] = {
        {{u"d", SQL_DECIMAL, 10, 2}, 4, 0, 0, 0},
        {{u"d", SQL_DECIMAL, 20, 2}, 7, 0, 2, 0},
        {{u"d", SQL_NUMERIC, 12, 6}, 7, 0, 6, 0},
        {{u"m", SQL_DECIMAL, 19, 4, 10, SQL_FALSE, SQL_TRUE}, 4, 0, 0, 0},
        {{u"m", SQL_DECIMAL, 20, 2, 10, SQL_FALSE, SQL_TRUE}, 0, 0, 0, 1988},
        {{u"m", SQL_DECIMAL, 10, 5, 10, SQL_FALSE, SQL_TRUE}, 0, 0, 0, 1988},
        {{u"b", SQL_BINARY, 0, 0, 10, SQL_FALSE, SQL_FALSE, 16}, 2, 16, 0, 0},
        {{u"b", SQL_BINARY, 0, 0, 10, SQL_FALSE, SQL_FALSE, 300}, 1, 0, 0, 0},
        {{u"v", SQL_VARBINARY}, 1, 0, 0, 0},
        {{u"w", SQL_WCHAR, 0, 0, 20}, 2, 20, 0, 0},
        {{u"w", SQL_WVARCHAR, 0, 0, 255}, 10, 0, 0, 0},
        {{u"v", SQL_VARCHAR, 0, 0, 30}, 14, 30, 0, 0},
        {{u"g", SQL_BIGINT}, 2, 20, 0, 0},
        {{u"u", SQL_INTEGER, 0, 0, 10, SQL_TRUE}, 2, 20, 0, 0},
        {{u"i", SQL_INTEGER}, 3, 0, 0, 0},
        {{u"t", SQL_TYPE_TIME}, 2, 8, 0, 0},
        {{u"x", -25}, 0, 0, 0, 1001},
        // The SQLite driver's bigint: its C type (SQL_C_SBIGINT) as the
        // concise type, the SQL type as the verbose one.
        {{.name = u"g", .type = -25, .verbose = SQL_BIGINT}, 2, 20, 0, 0},
        {{.name = u"x", .type = -25, .verbose = -25}, 0, 0, 0, 1001},
    };
    for (Case const& c : cases) {
        // The map needs attributes only, so there are no rows and nothing is executed; `current`
        // stays 0, which is this one result.
        script().results = {{{c.column}, 0, {}}};
        sql_result_map_st map;
        int error = 0;
        try {
            EXPECT_EQ(_sql_map_columns(nullptr, false, &map), SQL_SUCCESS);
        } catch (RuntimeError const& e) {
            error = e.number;
        }
        EXPECT_EQ(error, c.error) << c.column.type;
        // After a raised error the map holds nothing to check.
        if (c.error) continue;
        // One scripted column yields two fields, with the column's own first. ASSERT ends the test
        // here rather than index a shorter vector.
        ASSERT_EQ(map.fields.size(), 2u);
        fielddef_st const& f = map.fields[0];
        EXPECT_EQ(f.type, c.type) << c.column.type;
        // 0 marks a width the table leaves unchecked, as for DECIMAL(10,2).
        if (c.width) {
            EXPECT_EQ(f.width, c.width) << c.column.type;
        }
        if (c.type == 7) {
            EXPECT_EQ(f.decimals, c.decimals) << c.column.type;
        }
        // Checked for every type that maps: set for the two binary types, clear for all others.
        EXPECT_EQ(f.nocptrans, c.column.type == SQL_BINARY || c.column.type == SQL_VARBINARY);
    }
}

TEST_F(Scripted, LongColumnNamesAreCutOnACharacterBoundary) {
    std::u16string name(43, u'a');
    name += u"\u00e9\u00e9";  // 43 + 4 bytes of UTF-8: the cut falls inside the second
    name += std::u16string(50, u'b');
    // In full the name is 97 bytes of UTF-8 (43 + 4 + 50), over the 87 allowed below, so it has to
    // be cut.
    script().results = {{{{name, SQL_INTEGER}}, 0, {}}};
    sql_result_map_st map;
    ASSERT_EQ(_sql_map_columns(nullptr, false, &map), SQL_SUCCESS);
    std::string got = map.fields[0].name;
    EXPECT_LE(got.size(), 87u);
    EXPECT_EQ(got.substr(0, 43), std::string(43, 'a'));
    // U+FFFD in the decoded name is taken as the sign of a character cut in half.
    EXPECT_EQ(String::fromBytes(got.data(), got.size(), Charset::utf8).u16str().find(u'\ufffd'),
              std::u16string::npos);
}

TEST_F(Scripted, BatchModeMakesEveryCursorAndSkipsResultsWithoutColumns) {
    // The middle result has a row count but no columns, so three results make only two cursors.
    script().results = {one_column(u"a", "1"), {{}, 5, {}}, one_column(u"b", "2")};
    Variant info;
    EXPECT_EQ(call("sqlexec", {I(1), C("batch"), Null(), Ref(&info)}), "I:2");
    EXPECT_TRUE(current_alias_is("sqlresult2"));
    EXPECT_EQ(field(0), "I:2");
    int area = 0;
    // Only that the first cursor's alias still resolves matters here; the second result must not
    // have replaced it.
    EXPECT_TRUE(current_session(stack)->resolve(String("sqlresult"), &rt->vm->symbols, &area));
    Array const* a = static_cast<Array const*>(info);
    ASSERT_EQ(array_count(*a), 6u);
    // Two elements for each result, alias then count. The result without columns keeps its place
    // with an empty alias and its count of 5.
    char const* shown[] = {"C:sqlresult", "I:1", "C:", "I:5", "C:sqlresult2", "I:1"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(show(*array_element(*a, i + 1)), shown[i]) << i;
    info.release(stack);
}

TEST_F(Scripted, WithoutBatchModeFurtherResultsWaitForSqlMoreResults) {
    // Has to come before sqlexec, which would otherwise run through all three results at once.
    EXPECT_EQ(call("sqlsetprop", {I(1), C("batchmode"), L(false)}), "L:.F.");
    script().results = {one_column(u"a", "1"), {{}, 5, {}}, one_column(u"b", "2")};
    EXPECT_EQ(call("sqlexec", {I(1), C("batch")}), "I:1");
    EXPECT_TRUE(current_alias_is("sqlresult"));
    EXPECT_EQ(field(0), "I:1");
    // One call passes over the result without columns and reaches `b`, whose cursor takes the same
    // alias again.
    EXPECT_EQ(call("sqlmoreresults", {I(1)}), "I:1");
    EXPECT_TRUE(current_alias_is("sqlresult"));
    EXPECT_EQ(field(0), "I:2");
    // No result is left, which is answered with 2 instead of 1.
    EXPECT_EQ(call("sqlmoreresults", {I(1)}), "I:2");
}

TEST_F(Scripted, ChunkedTextIsNeverCut) {
    // In the first run each chunk reports the bytes still left; in the second only the last one
    // does, and the others give SQL_NO_TOTAL.
    for (bool no_total : {false, true}) {
        std::string value(5000, 'x');
        // A distinct tail shows that the last chunk arrived and in its right place.
        value += "end";
        script() = Script{};
        script().report_no_total = no_total;
        script().results = {{{{u"m", SQL_WLONGVARCHAR}}, 1, {{{value}}}}};
        EXPECT_EQ(call("sqlexec", {I(1), C("long")}), "I:1");
        Variant v;
        current_session(stack)->current_cursor()->get_value(0, &v);
        EXPECT_EQ(v.string().u8str(), value) << no_total;
        v.release(stack);
    }
}

TEST_F(Scripted, MoneyColumnsReadTheDriversTextAsCurrency) {
    scripted_column money{u"y", SQL_DECIMAL, 10, 2};
    // Two rows: a value, then an SQL NULL, which shows as "X".
    script().results = {{{money}, 2, {{{"-12.34"}}, {{"", true}}}}};
    EXPECT_EQ(call("sqlexec", {I(1), C("money")}), "I:1");
    EXPECT_EQ(field(0), "Y:-12.3400");
    current_session(stack)->current_cursor()->movenext(stack, 1);
    EXPECT_EQ(field(0), "X");
    // Too large for a currency value. The call raises an error here, unlike a failing ODBC call,
    // which makes sqlexec return -1.
    script().results = {{{money}, 1, {{{"999999999999999999999999999999999"}}}}};
    EXPECT_EQ(call("sqlexec", {I(1), C("money")}), "error 39");
}

TEST_F(Scripted, FailuresLeaveTheDiagnosticRow) {
    // Two results are needed: the first plays normally, and SQLMoreResults gives its scripted
    // failure only when another one follows.
    script().results = {one_column(u"a", "1"), one_column(u"b", "2")};
    script().more_results_rc = SQL_ERROR;
    EXPECT_EQ(call("sqlexec", {I(1), C("fails")}), "I:-1");
    ASSERT_EQ(stack->error_records.size(), 1u);
    Error const& row = stack->error_records[0];
    EXPECT_EQ(show(row.values[0]), "I:1526");
    EXPECT_EQ(show(row.values[1]), "C:Connectivity error: scripted failure");
    EXPECT_EQ(show(row.values[3]), "C:42000");
    EXPECT_EQ(show(row.values[4]), "I:7");
    EXPECT_EQ(show(row.values[5]), "I:1");

    // Now the diagnostic call fails too, so the record must hold fixed values in place of the
    // driver's state and native code. The same script replays because executing rewinds it.
    script().diagnostics_fail = true;
    EXPECT_EQ(call("sqlexec", {I(1), C("fails")}), "I:-1");
    // Taken afresh, as the second call may have refilled the vector and left `row` dangling.
    Error const& low = stack->error_records[0];
    EXPECT_EQ(show(low.values[2]), "C:SQLGetDiagRecW caused a low level ODBC error");
    EXPECT_EQ(show(low.values[3]), "C:000000");
    EXPECT_EQ(show(low.values[4]), "I:-1");
}

}  // namespace
}  // namespace tarvokit::test
