// Statement texts built as command texts and as scripts and run: control
// flow, TRY/WITH/ASSERT, declarations, text merge and native commands, and
// the compile errors of malformed blocks.
#include "statement_harness.h"

namespace tarvokit::test {
namespace {

using Statements = StatementFixture;

void run_rows(Statements& f, statement_row_st const* rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        statement_row_st const& row = rows[i];
        if (row.modes & AS_COMMAND)
            EXPECT_EQ(f.run(row.text, AS_COMMAND), row.outcome) << "command text: " << row.text;
        if (row.modes & AS_SCRIPT)
            EXPECT_EQ(f.run(row.text, AS_SCRIPT), row.outcome) << "script: " << row.text;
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
        {"ENDWITH", "compile 2/1940@1:1"},
        {"TEXT\nabc", "compile 2/10@1:1 2/10@1:1"},
    };
    run_rows(*this, rows);
}

TEST_F(Statements, DeepNestingIsBounded) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "IF .T.\n";
    for (int i = 0; i < 2000; ++i) text += "ENDIF\n";
    std::string outcome = run(text.c_str(), AS_COMMAND);
    EXPECT_EQ(outcome.rfind("compile 2/103@1001:1", 0), 0u) << outcome.substr(0, 80);
}

}  // namespace
}  // namespace tarvokit::test
