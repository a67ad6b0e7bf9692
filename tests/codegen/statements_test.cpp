// Statement texts built as command texts and as scripts and run: control
// flow, TRY/WITH/ASSERT, declarations, text merge and native commands, and
// the compile errors of malformed blocks.
#include "statement_harness.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "codegen/statements.h"
#include "tables/data_session.h"
#include "tarvokit/table_defs.h"
#include "vm/objects/member_stack.h"
#include "support/temp_dir.h"
#include "tarvokit/value_interface.h"
#include "text/symtable.h"
#include "vm/interpreter.h"
#include "vm/table_host.h"
#include "vm/vm_stack.h"
#include "vm/vm_state.h"

namespace tarvokit::test {
namespace {

using Statements = StatementFixture;

void run_rows(Statements& f, statement_row_st const* rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        statement_row_st const& row = rows[i];
        if (row.modes & AS_COMMAND) {
            EXPECT_EQ(f.run(row.text, AS_COMMAND), row.outcome) << "command text: " << row.text;
        }
        if (row.modes & AS_SCRIPT) {
            EXPECT_EQ(f.run(row.text, AS_SCRIPT), row.outcome) << "script: " << row.text;
        }
    }
}

template <size_t N>
void run_rows(Statements& f, statement_row_st const (&rows)[N]) {
    run_rows(f, rows, N);
}

TEST_F(Statements, ControlFlow) {
    static statement_row_st const rows[] = {
        {"IF .T.\n?? 1\nELSE\n?? 2\nENDIF", "1"},
        {"IF .F.\n?? 1\nELSE\n?? 2\nENDIF", "2"},
        {"IF .NULL.\n?? 1\nELSE\n?? 2\nENDIF", "2"},
        {"IF .F.\n?? 1\nENDIF\n?? 3", "3"},
        {"x = 2\nDO CASE\nCASE x = 1\n?? 'a'\nCASE x = 2\n?? 'b'\nOTHERWISE\n?? 'c'\nENDCASE", "b"},
        {"x = 9\nDO CASE\nCASE x = 1\n?? 'a'\nOTHERWISE\n?? 'c'\nENDCASE", "c"},
        {"DO CASE\nCASE .NULL.\n?? 'a'\nENDCASE\n?? 'z'", "z"},
        {"i = 0\nDO WHILE i < 3\ni = i + 1\n?? i\nENDDO", "123"},
        {"FOR i = 1 TO 3\n?? i\nENDFOR", "123"},
        {"FOR i = 3 TO 1 STEP -1\n?? i\nNEXT", "321"},
        {"n = 3\ns = 1\nFOR i = 1 TO n STEP s\nn = 10\ns = 5\n?? i\nENDFOR", "123"},
        {"FOR i = 1 TO 2\nFOR j = 1 TO 3\n?? j\nENDFOR\n?? '/'\nENDFOR", "123/123/"},
        {"FOR i = 1 TO 5\nIF i = 3\nEXIT\nENDIF\n?? i\nENDFOR", "12"},
        {"FOR i = 1 TO 4\nIF i = 2\nLOOP\nENDIF\n?? i\nENDFOR", "134"},
        {"i = 0\nDO WHILE .T.\ni = i + 1\nIF i > 2\nEXIT\nENDIF\nFOR j = 1 TO 9\nEXIT\nENDFOR\n?? i\nENDDO",
         "12"},
        {"i = 0\nDO WHILE i < 4\ni = i + 1\nIF i = 2\nLOOP\nENDIF\n?? i\nENDDO", "134"},
        {"?? 1\nRETURN\n?? 2", "1"},
        {"? 1, 2", "1 2\n"},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, ForEach) {
    static statement_row_st const rows[] = {
        // Only objects and arrays can be walked.
        {"FOR EACH v IN 5\n?? v\nENDFOR", " | error 11"},
        // Arrays in storage order, also with two dimensions; EXIT leaves early.
        {"DIMENSION a(2, 2)\na[1] = 1\na[2] = 2\na[3] = 3\na[4] = 4\nFOR EACH v IN a\n?? v\nENDFOR",
         "1234"},
        {"DIMENSION a(3)\nSTORE 5 TO a\nFOR EACH v IN a\n?? v\nIF v = 5\nEXIT\nENDIF\nENDFOR", "5"},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, RuntimeMacroLines) {
    static statement_row_st const rows[] = {
        {"c = \"?? 5\"\n&c", "5"},
        {"c = \"RETURN 5\"\n&c\n?? 'not here'", ""},
        {"c = '.T.'\nIF &c\n?? 'yes'\nENDIF", "yes"},
        {"i = 0\nc = 'i < 3'\nDO WHILE &c\ni = i + 1\n?? i\nENDDO", "123"},
        {"c = .NULL.\n&c", " | error 11"},
        {"c = '1 +'\nIF &c\n?? 1\nENDIF", " | error 10"},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, TryWithAndAssert) {
    static statement_row_st const rows[] = {
        {"TRY\nx = nosuch\nCATCH TO e\n?? e.ErrorNo, e.Message\nENDTRY",
         "12 Variable 'NOSUCH' is not found."},
        {"TRY\nTHROW \"x\"\nCATCH TO e\n?? e.UserValue, e.ErrorNo\nENDTRY", "x 0"},
        {"THROW 1", " | error 2059"},
        {"TRY\nTHROW 5\nCATCH TO e WHEN e.UserValue = 4\n?? 'four'\nCATCH TO e WHEN e.UserValue = 5\n"
         "?? 'five'\nENDTRY",
         "five"},
        {"TRY\n?? 'a'\nFINALLY\n?? 'f'\nENDTRY", "af"},
        {"TRY\nx = nosuch\nCATCH\n?? 'c'\nFINALLY\n?? 'f'\nENDTRY", "cf"},
        {"TRY\nTRY\nTHROW 1\nCATCH TO e WHEN .F.\n?? 'inner'\nENDTRY\nCATCH\n?? 'outer'\nENDTRY",
         "outer"},
        {"TRY\nx = nosuch\nCATCH TO inner\nENDTRY\nTRY\nTHROW inner\nCATCH TO outer\nENDTRY\n"
         "WITH outer\nWITH .UserValue\n?? .ErrorNo\nENDWITH\n?? .ErrorNo\nENDWITH",
         "120"},
        {"ASSERT 1 = 2", ""},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, AssertRunsNothingWhileOff) {
    rt->services->asserts = false;
    EXPECT_EQ(run("ASSERT nosuch()\n?? 'off'", AS_COMMAND), "off");
    rt->services->asserts = true;
    EXPECT_EQ(run("ASSERT 1 = 2", AS_COMMAND), "ASSERT FAILED: 1 = 2\n | error 1098");
    EXPECT_EQ(run("ASSERT 1 = 1\n?? 'on'", AS_SCRIPT), "on");
    rt->services->asserts = false;
}

TEST_F(Statements, Declarations) {
    static statement_row_st const rows[] = {
        {"DIMENSION a(2, 3, 4)\na[2, 3] = 1\n?? a[6]\na[7] = 1", "1 | error 1234"},
        {"DIMENSION a(5)\na[5] = 2\n?? a[5]\n?? a[6]", "2 | error 1234"},
        {"STORE 7 TO a, b\n?? a, b", "7 7"},
        {"n = 0\nSTORE n + 1 TO a, n\n?? a, n", "1 1"},
        {"DIMENSION a(2)\nSTORE 3 TO a\n?? a[1], a[2]", "3 3"},
        {"LOCAL x\nx = 5\n?? x", "5"},
        {"LOCAL a(2)\na[2] = 'z'\n?? a[2]", "z"},
        {"DECLARE INTEGER GetTickCount IN kernel32", " | error 1001"},
        {"x = 1\nPRIVATE x\n?? x", " | error 12"},
        {"PUBLIC p\n?? IIF(p, 't', 'f')", "f"},
        {"n = 1\nn = n + 2\n?? n", "3"},
        {"a1 = 1\nb1 = 2\nPRIVATE ALL LIKE a*\n?? b1\n?? a1", "2 | error 12"},
        {"a1 = 1\nb1 = 2\nPRIVATE ALL EXCEPT a?\n?? a1\n?? b1", "1 | error 12"},
        {"M.x = 4\n?? m.x", "4"},
        // A system variable is written through its setter; M. writes a variable.
        {"_WRAP = .T.", " | error 1001"},
        {"M._WRAP = 1\n?? M._WRAP", "1"},
        // Parentheses after a member subscript it; empty ones cannot take a
        // value, and no #PRAGMA is known: errors recorded at their place.
        {"o = CREATEOBJECT('Empty')\nADDPROPERTY(o, 'a[2]')\no.a(2) = 5\n?? o.a[2]", "5"},
        {"o.m() = 1", "compile 2/10@1:3"},
        {"#PRAGMA x(1)", "compile 2/10@1:1"},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, PrivateHidesTheCallersVariableUntilReturn) {
    // The script's PRIVATE x hides the public x until the script returns.
    EXPECT_EQ(run("PUBLIC x\nx = 1", AS_COMMAND), "");
    EXPECT_EQ(run("PRIVATE x\nx = 2\n?? x", AS_SCRIPT), "2");
    EXPECT_EQ(run("?? x", AS_COMMAND), "1");
}

TEST_F(Statements, PrivatePatterns) {
    struct case_st {
        char const* pattern;
        char const* rx;
    };
    static case_st const cases[] = {{"a*", "^a.*$"}, {"", "^$"}, {"x?", "^x.$"}, {"*", "^.*$"}};
    for (case_st const& c : cases) {
        String out;
        EXPECT_TRUE(compile_private_rx_pattern(str(c.pattern), out));
        EXPECT_EQ(out.get_charset(), Charset::utf16le);
        EXPECT_EQ(out.u8str(), c.rx) << c.pattern;
    }
}

TEST_F(Statements, TextMerge) {
    static statement_row_st const rows[] = {
        {"x = 5\nTEXT TO c NOSHOW\na<<x>>b\nsecond\nENDTEXT\n?? c", "a<<x>>b\nsecond"},
        {"x = 5\nTEXT TO c NOSHOW TEXTMERGE\na<<x>>b\nENDTEXT\n?? c", "a5b"},
        {"c = 'p'\nTEXT TO c ADDITIVE NOSHOW\nq\nENDTEXT\n?? c", "pq"},
        {"TEXT\nshown\nENDTEXT", "shown\n"},
        {"x = 5\nSET TEXTMERGE ON\n\\\\a<<x>>\n\\b", "a5b\n"},
        {"x = 5\nSET TEXTMERGE OFF\n\\\\a<<x>>\n\\b", "a<<x>>b\n"},
        {"b = 'B'\nSET TEXTMERGE ON\n\\\\a<<b\n\\\\a>>b>>c\n\\\\<<>>", "a<<baBc"},
        {"\\\\a<<1 +>>", "raised 10"},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, NativeCommands) {
    static statement_row_st const rows[] = {
        {"?? 'a'\nQUIT\n?? 'b'", "a | quit 0"},
        {"CANCEL", " | quit 1"},
        {"ERROR 'boom'", " | error 1098"},
        {"ERROR 12", " | error 12"},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, AQuotedFreeTextFileNameNamesTheFileInside) {
    TempDir dir;
    std::filesystem::path file = dir.path() / "a b.txt";
    std::ofstream(file) << "x";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::string text = "DELETE FILE \"" + file.string() + "\"";
    EXPECT_EQ(run(text.c_str(), AS_COMMAND), "");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Statements, CommandsTheScreenDoesNotOffer) {
    struct case_st {
        char const* text;
        char const* name;
    };
    static case_st const cases[] = {
        {"WAIT", "wait"}, {"BROWSE", "browse"}, {"MODIFY COMMAND x", "modify command"}};
    for (case_st const& c : cases) {
        BuildInput input(stack);
        input.import_library(rt->vm->builtin_library);
        std::unique_ptr<Program> program(input.build_program(str(c.text), nullptr));
        Variant r;
        try {
            execute_program(stack, 0, false, program.get(), &r);
            ADD_FAILURE() << c.text << " did not raise";
        } catch (RuntimeError const& e) {
            EXPECT_EQ(e.number, 1001) << c.text;
            EXPECT_NE(e.parameter.u8str().find(c.name), std::string::npos) << e.parameter.u8str();
        }
        r.release(stack);
    }
}

// A table engine whose every table has one field, N, holding 100.
struct FieldNReader final : TableHost {
    explicit FieldNReader(VmStack* s) : stack(s) {}
    int field_number(Table_Object*, uint32_t symbol) override {
        return vm_symbol_table(stack)->resolve(symbol).u8str() == "N" ? 0 : -1;
    }
    void field_by_index(VmStack*, Table_Object*, uint16_t field, Variant* out) override {
        if (field != 0) ADD_FAILURE() << "field_by_index " << field;
        out->set_integer(int64_t{100});
    }
    VmStack* stack;
};

// The tables of the stack's runtime answer through FieldNReader while the
// fixture lives.
struct FieldNTables : StatementFixture {
    FieldNTables() : reader(stack), saved_tables(stack->vm->tables) {
        stack->vm->tables = &reader;
    }
    ~FieldNTables() override { stack->vm->tables = saved_tables; }
    FieldNReader reader;
    TableHost* saved_tables;
};

// The current table is a test double.
struct FieldN : FieldNTables {
    FieldN() { stack->table_override = reinterpret_cast<Table_Object*>(&table_double); }
    ~FieldN() override { stack->table_override = nullptr; }
    int table_double = 0;
};

TEST_F(FieldN, AddingToANameReadsItLikeAnyPlainName) {
    static statement_row_st const rows[] = {
        {"x = 5\nn = 1\nn = n + x\n?? M.n", "105"},
        {"x = 5\nn = 1\nn = x + n\n?? M.n", "105"},
        // Undefined beside the field: created from the field's value.
        {"n = n + 1\n?? M.n", "101"},
        {"LOCAL n\nn = 1\nn = n + 1\n?? M.n", "101"},
        {"LOCAL n\nn = 1\nn = 1 + n\n?? M.n", "101"},
        // The FOR step adds to the variable only.
        {"FOR i = 1 TO 3\n?? i\nENDFOR", "123"},
        {"s = 0\nFOR i = 1 TO 3\ns = s + i\nENDFOR\n?? s", "6"},
    };
    run_rows(*this, rows);
}

// The same field N, this time of a cursor open in the selected work area
// (no override). Reads of locals by their slots must still meet the field
// first: plain reads and `n = n + x`; the FOR test and step use the
// variable only.
struct FieldNInWorkArea : FieldNTables {
    FieldNInWorkArea() {
        fielddef_st field{};
        field.type = 2;  // C(1) Q: the reader above answers for N only
        field.name[0] = 'Q';
        field.width = 1;
        field.decimals_omitted = 1;
        field.null_mode = 2;
        createopts_st options{};
        options.codepage = 1252;
        options.blocksize = 64;
        options.cursor = 1;
        current_session(stack)->create(stack, String("c"), &options, &field, 1);
    }
    ~FieldNInWorkArea() override { current_session(stack)->close(current_session(stack)->current_area()); }
};

TEST_F(FieldNInWorkArea, PlainNamesReadTheFieldBeforeALocal) {
    ASSERT_NE(current_session(stack)->current_cursor(), nullptr);
    static statement_row_st const rows[] = {
        {"LOCAL n\nn = 1\n?? n, M.n", "100 1"},
        {"LOCAL n, i\nn = 1\nFOR i = 1 TO 2\nn = n + i\nENDFOR\n?? M.n", "102"},
        {"LOCAL n, x\nn = 1\nx = 5\nn = n + x\n?? M.n", "105"},
        // The loop test reads the counter, not the field (100).
        {"LOCAL n\nFOR n = 1 TO 3\n?? M.n\nENDFOR\n?? \"end\"", "123end"},
        {"LOCAL s, i\ns = 0\nFOR i = 1 TO 3\ns = s + i\nENDFOR\n?? s", "6"},
    };
    run_rows(*this, rows);
    current_session(stack)->close(current_session(stack)->current_area());
    static statement_row_st const closed[] = {
        {"LOCAL n\nn = 1\n?? n, M.n", "1 1"},
        {"LOCAL n\nFOR n = 1 TO 3\n?? n\nENDFOR", "123"},
    };
    run_rows(*this, closed);
}

// A LOCAL counter's loop steps in one operation as a script (frame slots)
// and by the general step as a command text: both must agree, also where
// the short path gives way (a numeric or changed counter, the end of the
// 64-bit range, a string, .NULL., STEP 0).
TEST_F(Statements, ForStepOfALocalCounterAgreesWithTheGeneralStep) {
    static statement_row_st const rows[] = {
        {"LOCAL i\nFOR i = 1 TO 3\n?? i\nENDFOR\n?? '/', i", "123/ 4"},
        {"LOCAL i\nFOR i = 4 TO -4 STEP -3\n?? i, ''\nENDFOR\n?? i", "4 1 -2 -5"},
        {"LOCAL i\nFOR i = 2 TO 1\n?? i\nENDFOR\n?? i", "2"},
        {"LOCAL i, s\ns = 0\nFOR i = 1 TO 4\ns = s + i\nENDFOR\n?? s, i", "10 5"},
        {"LOCAL i\nFOR i = 1 TO 2 STEP 0.5\n?? i, ''\nENDFOR", "1 1.5 2.0 "},
        // Numeric limits: compared within the comparison's tolerance.
        {"LOCAL i\nFOR i = 1 TO 2.9999999999999996\n?? i\nENDFOR\n?? '/', i", "123/ 4"},
        {"LOCAL i\nFOR i = 1 TO 2.9999999999\n?? i\nENDFOR\n?? '/', i", "12/ 3"},
        {"LOCAL i\nFOR i = 3 TO 0.5 STEP -2\n?? i\nENDFOR\n?? '/', i", "31/ -1"},
        {"LOCAL i\nFOR i = 1 TO 9\n?? i\ni = i + 3\nENDFOR", "159"},
        {"LOCAL i\nFOR i = 1 TO 4\n?? i, ''\ni = i + 0.5\nENDFOR", "1 2.5 4.0 "},
        {"LOCAL i, n\nn = 0\nFOR i = 1 TO 3 STEP 0\nn = n + 1\nIF n = 3\nEXIT\nENDIF\nENDFOR\n?? i, n",
         "1 3"},
        {"LOCAL i\nFOR i = 1 TO 3\ni = .NULL.\nENDFOR\n?? i", "null"},
        {"LOCAL i\nFOR i = 1 TO 3\n?? i\ni = 'x'\nENDFOR", "1 | error 107"},
        {"LOCAL i\nFOR i = 1 TO 3\n?? i\ni = DATE()\nENDFOR", "1 | error 107"},
        {"LOCAL i, n\nn = 0\nFOR i = 9223372036854775806 TO 9223372036854775807\n?? i, ''\n"
         "n = n + 1\nIF n = 3\nEXIT\nENDIF\nENDFOR",
         "9223372036854775806 9223372036854775807 9.223372E+18 "},
        {"LOCAL i\nFOR i = -9223372036854775807 TO -9223372036854775807 - 1 STEP -1\n?? i, ''\n"
         "IF i < -9223372036854775807\nEXIT\nENDIF\nENDFOR",
         "-9223372036854775807 -9223372036854775808 "},
        {"LOCAL i, j, s\ns = ''\nFOR i = 1 TO 2\nFOR j = i TO 2\ns = s + STR(i, 1) + STR(j, 1)\n"
         "ENDFOR\nENDFOR\n?? s, j",
         "111222 3"},
    };
    run_rows(*this, rows);
}

// Elements with one subscript take a short path while the subscript is an
// integer inside the array and both values are scalars; everything else
// (errors, shared arrays, strings, references) must behave the same.
TEST_F(Statements, ArrayElementsOnTheShortAndTheLongPath) {
    static statement_row_st const rows[] = {
        {"LOCAL a[3], i\nFOR i = 1 TO 3\na[i] = i * i\nENDFOR\n?? a[1], a[2], a[3]", "1 4 9"},
        {"DIMENSION a[3]\na[2] = 7\n?? a[2], a[1]", "7 false"},
        {"LOCAL a[2]\na[1] = \"x\"\na[2] = a[1] + \"y\"\n?? a[2]", "xy"},
        {"LOCAL a[2]\na[2.0] = 3\n?? a[2.0]", "3"},
        {"LOCAL a[2], b\na[1] = 1\nb = a\nb[1] = 2\n?? a[1], b[1]", "1 2"},
        {"LOCAL a[2]\n?? a[3]", " | error 1234"},
        {"LOCAL a[2]\na[0] = 1", " | error 1234"},
        {"LOCAL a[2]\na[-1] = 1", " | error 1234"},
        {"LOCAL a\na = 5\n?? a[1]", " | error 232"},
        {"DIMENSION a[2, 2]\na[3] = 5\n?? a[2, 1], a[3]", "5 5"},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, AMacroLineReturnsFromTheScript) {
    BuildInput input(stack);
    input.import_library(rt->vm->builtin_library);
    std::unique_ptr<Program> program(
        input.build_script(str("c = \"RETURN 5\"\n&c\nRETURN 7"), nullptr));
    Variant r;
    execute_program(stack, 0, false, program.get(), &r);
    EXPECT_EQ(r.type, type_integer);
    EXPECT_EQ(VarGetInt64(&r), 5);
    r.release(stack);
}

TEST_F(Statements, ScriptParameters) {
    struct case_st {
        char const* text;
        char const* printed;
    };
    static case_st const cases[] = {
        {"LPARAMETERS a, b\n?? a + b, PCOUNT()", "7 2"},
        {"PARAMETERS a, b\n?? a * b", "12"},
    };
    for (case_st const& c : cases) {
        screen.out.clear();
        BuildInput input(stack);
        input.import_library(rt->vm->builtin_library);
        std::unique_ptr<Program> program(input.build_script(str(c.text), nullptr));
        Variant three, four, r;
        three.set_integer(int64_t{3});
        four.set_integer(int64_t{4});
        push_copy(stack, &three);
        push_copy(stack, &four);
        execute_program(stack, 2, false, program.get(), &r);
        EXPECT_EQ(screen.out, c.printed) << c.text;
        r.release(stack);
    }
}

TEST_F(Statements, BlockErrors) {
    static statement_row_st const rows[] = {
        {"IF .T.\n?? 1", "compile 2/1211@1:1"},
        {"ELSE\nENDIF", "compile 2/1211@1:1 2/1211@2:1"},
        {"IF .T.\nELSE\nELSE\nENDIF", "compile 2/1211@1:1 2/1211@3:1 2/1211@4:1"},
        {"DO CASE\nCASE .T.\n?? 1", "compile 2/10@1:1"},
        {"DO CASE\nOTHERWISE\n?? 1", "compile 2/10@1:1"},
        {"DO WHILE .T.\n?? 1", "compile 2/96@1:1"},
        {"FOR i = 1 TO 2\n?? 1", "compile 2/96@1:1"},
        {"FOR i = 1 TO 2\nIF .T.\nENDFOR\nENDIF", "compile 2/96@1:1"},
        {"EXIT", "compile 2/96@1:1"},
        {"LOOP", "compile 2/96@1:1"},
        {"ENDDO", "compile 2/96@1:1"},
        {"ENDFOR", "compile 2/96@1:1"},
        {"ENDSCAN", "compile 2/96@1:1"},
        {"ENDWITH", "compile 2/1940@1:1"},
        {"TEXT\nabc", "compile 2/10@1:1"},  // once, though compiled twice
        // A WHEN condition's compile errors fail the build.
        {"TRY\nCATCH TO e WHEN CREATEOBJECT()\nENDTRY", "compile 2/11@2:17"},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, DeepNestingIsBounded) {
    // Every kind of block counts toward the bound; the block that crosses
    // it is reported where it starts.
    // (DO WHILE meets the parser's stack limit, 9013, before the bound.)
    struct Case {
        char const* opener;
        char const* closer;
        int first_line_beyond;
        size_t errors;  // the 103, then one for each block left unclosed
    };
    Case const cases[] = {
        {"IF .T.\n", "ENDIF\n", 1001, 1001},
        {"FOR i = 1 TO 2\n", "ENDFOR\n", 1001, 1001},
        {"FOR EACH x IN a\n", "ENDFOR\n", 1001, 1001},
        {"SCAN\n", "ENDSCAN\n", 1001, 1001},
        {"TRY\n", "ENDTRY\n", 1001, 1},
        {"DO CASE\nCASE .T.\n", "ENDCASE\n", 2001, 1001},
    };
    for (Case const& c : cases) {
        std::string text;
        for (int i = 0; i < 2000; ++i) text += c.opener;
        for (int i = 0; i < 2000; ++i) text += c.closer;
        std::string outcome = run(text.c_str(), AS_COMMAND);
        std::string expected = "compile 2/103@" + std::to_string(c.first_line_beyond) + ":1";
        EXPECT_EQ(outcome.rfind(expected, 0), 0u) << c.opener << outcome.substr(0, 80);
        // The closers are never compiled: the blocks entered stay unclosed.
        size_t errors = 0;
        for (size_t at = outcome.find(" 2/"); at != std::string::npos; at = outcome.find(" 2/", at + 1))
            ++errors;
        EXPECT_EQ(errors, c.errors) << c.opener;
    }
}

}  // namespace
}  // namespace tarvokit::test
