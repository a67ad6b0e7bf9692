// Corpus of the declaration rules and of the statements that declare:
// LOCAL, PUBLIC, PRIVATE, DIMENSION, PARAMETERS, FUNCTION, DEFINE CLASS,
// DECLARE, EXTERNAL ARRAY, IMPORTS and #PRAGMA, and of the table-structure
// statements that take column definitions.
#include <gtest/gtest.h>

#include "parse_harness.h"

using namespace parse_test;

// Pins down how declaring statements read their names, types, sizes and file names, one line at a
// time. The tables pair each line with its rendered tree and, in some rows, its events;
// expect_rejected covers forms that must fail. Several rows come in near-identical pairs, because
// a blank, a quote or a bracket decides whether a word is a name, a file or part of an expression.
// A change to one rule can therefore shift the reading of its neighbour.
TEST(GrammarDeclarations, VariableLists) {
    // Declared variables render with an M. prefix even when none was typed, while an object path
    // such as this.arr in DIMENSION does not get one. Round and square brackets mean the same, so
    // b(2,3) becomes M.b[2, 3]. The type after AS raises no event of its own, only the keyword
    // does, and the file after OF is stored as a string.
    Accepted cases[] = {
        {STATEMENT, "LOCAL a, b[3] AS Integer", "LOCAL(M.a, M.b[3] as Integer)",
         "V:a V:b L:3 K:AS K:LOCAL"},
        {STATEMENT, "LOCAL ARRAY a[3], b(2,3)", "LOCAL(M.a[3], M.b[2, 3])",
         "V:a L:3 V:b L:2 L:3 K:LOCAL K:ARRAY"},
        {STATEMENT, "PUBLIC x AS Custom OF lib.prg", "PUBLIC(M.x as Custom of 'lib.prg')",
         "V:x K:OF K:AS K:PUBLIC"},
        // PUBLIC takes dimensions as LOCAL does; a variable named array
        // stays a variable.
        {STATEMENT, "PUBLIC a[2], b", "PUBLIC(M.a[2], M.b)", "V:a L:2 V:b K:PUBLIC"},
        {STATEMENT, "PUBLIC array", "PUBLIC(M.array)", "V:array K:PUBLIC"},
        {STATEMENT, "PUBLIC array[2]", "PUBLIC(M.array[2])", "V:array L:2 K:PUBLIC"},
        {STATEMENT, "PARAMETERS p1, p2", "PARAMETERS(M.p1, M.p2)", "V:p1 V:p2 K:PARAMETERS"},
        {STATEMENT, "LPARAMETERS a AS String", "LPARAMETERS(M.a as String)", nullptr},
        {STATEMENT, "PRIVATE a, b", "PRIVATE(M.a, M.b)", "V:a V:b K:PRIVATE"},
        {STATEMENT, "HIDDEN a, b", "HIDDEN(M.a, M.b)", "V:a V:b K:HIDDEN"},
        {STATEMENT, "PROTECTED c", "PROTECTED(M.c)", "V:c K:PROTECTED"},
        {STATEMENT, "DIMENSION a[3], this.arr[2] AS Integer",
         "DIMENSION(M.a[3], path{this arr}[2] as Integer)",
         "V:a L:3 K:this L:2 K:AS K:DIMENSION"},
        {STATEMENT, "DIMENSION a(2, 3)", "DIMENSION(M.a[2, 3])", nullptr},
        {STATEMENT, "LOCAL MixedCase", "LOCAL(M.MixedCase)", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
    // PRIVATE names variables only.
    expect_rejected({STATEMENT, "PRIVATE a[2]", 1, 10, "["});
}

TEST(GrammarDeclarations, PrivatePatterns) {
    // An omitted LIKE matches everything with '*', and an omitted EXCEPT excludes nothing with an
    // empty pattern. The pattern is the raw rest of the line, so a, b is one pattern with a comma
    // in it and not two names. It raises no event.
    Accepted cases[] = {
        {STATEMENT, "PRIVATE ALL", "PRIVATE_PATTERN like='*' except=''", "K:PRIVATE K:ALL"},
        {STATEMENT, "PRIVATE ALL LIKE a*", "PRIVATE_PATTERN like='a*' except=''",
         "K:PRIVATE K:ALL K:LIKE"},
        {STATEMENT, "PRIVATE ALL EXCEPT b*", "PRIVATE_PATTERN like='*' except='b*'",
         "K:PRIVATE K:ALL K:EXCEPT"},
        // Trailing blanks end the line; blanks inside stay.
        {STATEMENT, "PRIVATE ALL EXCEPT b*  ", "PRIVATE_PATTERN like='*' except='b*'", nullptr},
        {STATEMENT, "PRIVATE ALL LIKE  a, b\n", "PRIVATE_PATTERN like='a, b' except=''", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarDeclarations, FunctionsAndClasses) {
    // The vis number is 1 without a modifier, 2 for PROTECTED and 4 for HIDDEN. Empty parentheses
    // give the same tree as none. ENDPROC and ENDFUNC build the same node, so only the K event
    // tells which word was typed. The modifier is reported after the FUNCTION or PROCEDURE it
    // precedes in the text.
    Accepted cases[] = {
        {STATEMENT, "HIDDEN PROCEDURE p", "FUNCTION p vis=4", "K:PROCEDURE K:HIDDEN"},
        {STATEMENT, "PROCEDURE p", "FUNCTION p vis=1", "K:PROCEDURE"},
        {STATEMENT, "PROTECTED FUNCTION f(a, b AS Integer) AS String",
         "FUNCTION f vis=2 (M.a, M.b as Integer) as String",
         "K:FUNCTION K:PROTECTED V:a V:b K:AS K:AS"},
        {STATEMENT, "FUNCTION f()", "FUNCTION f vis=1", nullptr},
        {STATEMENT, "FUNCTION f AS Logical", "FUNCTION f vis=1 as Logical", nullptr},
        {STATEMENT, "FUNC f", "FUNCTION f vis=1", nullptr},
        {STATEMENT, "ENDFUNC", "ENDFUNC", "K:ENDFUNC"},
        {STATEMENT, "ENDPROC", "ENDFUNC", "K:ENDPROC"},
        {STATEMENT, "DEFINE CLASS foo AS Custom OLEPUBLIC", "DEFINE_CLASS foo as Custom olepublic",
         "K:AS K:OLEPUBLIC K:DEFINE K:CLASS"},
        {STATEMENT, "DEFINE CLASS Foo AS Custom OF base.prg",
         "DEFINE_CLASS Foo as Custom of 'base.prg'", "K:OF K:AS K:DEFINE K:CLASS"},
        {STATEMENT, "ENDDEFINE", "ENDDEFINE", "K:ENDDEFINE"},
    };
    for (auto const& c : cases) expect_accepted(c);
    // The AS clause of DEFINE CLASS is required. At the end of the tokens
    // the error lies on the last token read.
    expect_rejected({STATEMENT, "DEFINE CLASS foo", 1, 10, "foo"});
}

TEST(GrammarDeclarations, Declare) {
    // Types render as numbers, with 0 for a missing return type and @ for a parameter passed by
    // reference. LONG alone is 2, the same as INTEGER, but LONG LONG is 3, so the second word must
    // be tried before the name is read. Parameter names are optional and do not show in the tree,
    // and a trailing comma adds no parameter. An unquoted library name ends at a blank; one that
    // contains blanks needs quotes.
    Accepted cases[] = {
        {STATEMENT, "DECLARE f IN lib", "DECLARE f type=0 in 'lib' ()", "L:lib K:DECLARE K:IN"},
        {STATEMENT, "DECLARE f IN lib  ", "DECLARE f type=0 in 'lib' ()", nullptr},
        {STATEMENT, "DECLARE INTEGER GetTickCount IN kernel32",
         "DECLARE GetTickCount type=2 in 'kernel32' ()",
         "K:INTEGER L:kernel32 K:DECLARE K:IN"},
        {STATEMENT, "DECLARE f IN \"my lib.dll\" INTEGER @x, STRING",
         "DECLARE f type=0 in 'my lib.dll' (2@, 6)", nullptr},
        {STATEMENT, "DECLARE f IN lib INTEGER @", "DECLARE f type=0 in 'lib' (2@)", nullptr},
        {STATEMENT, "DECLARE LONG LONG f IN lib LONG", "DECLARE f type=3 in 'lib' (2)",
         "K:LONG K:LONG L:lib K:LONG K:DECLARE K:IN"},
        {STATEMENT, "DECLARE SHORT f IN lib SINGLE, DOUBLE d, BINARY, OBJECT @o",
         "DECLARE f type=1 in 'lib' (4, 5, 7, 8@)", nullptr},
        {STATEMENT, "DECLARE f IN lib INTEGER,", "DECLARE f type=0 in 'lib' (2)", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarDeclarations, ExternalImportsPragma) {
    Accepted cases[] = {
        {STATEMENT, "EXTERNAL ARRAY a, b", "EXTERNAL_ARRAY([a, b])", "V:a V:b K:EXTERNAL K:ARRAY"},
        {STATEMENT, "IMPORTS data.dbf", "IMPORTS('data.dbf')", "L:data.dbf K:IMPORTS"},
        {STATEMENT, "IMPORTS lib", "IMPORTS('lib')", "L:lib K:IMPORTS"},
        {STATEMENT, "IMPORTS data . dbf", "IMPORTS(path{data dbf})", "K:IMPORTS"},
        {STATEMENT, "IMPORTS \"x\" + y", "IMPORTS({'x' + y})", "L:\"x\" V:y O:+ K:IMPORTS"},
        // An expression reading ranks above a raw word.
        {STATEMENT, "IMPORTS my-lib", "IMPORTS({my - lib})", "V:my V:lib O:- K:IMPORTS"},
        {STATEMENT, "IMPORTS c:\\lib\\x.prg", "IMPORTS('c:\\lib\\x.prg')",
         "L:c:\\lib\\x.prg K:IMPORTS"},
        {STATEMENT, "#PRAGMA opt(1, \"x\")", "PRAGMA opt(1, 'x')", "L:1 L:\"x\""},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarDeclarations, TableStructure) {
    // A table is named by a file, stored as the string 't', while a cursor has a plain name,
    // name:c. Table options go in the braces before the column list and column options in those
    // after each column. A repeated CODEPAGE keeps the first value, 1, and its error lies on the
    // second value, not on the keyword as for a repeated column option. ADD COLUMN renders its
    // column in the same form as CREATE does.
    Accepted cases[] = {
        {STATEMENT, "CREATE CURSOR c (a I)", "CREATE_TABLE cursor name:c n=1{} (name:a 3 .NULL. .NULL.{})",
         nullptr},
        {STATEMENT, "CREATE TABLE t CODEPAGE = 1252 ENGINE = dbf (a I)",
         "CREATE_TABLE table 't' n=1{CODEPAGE=1252, ENGINE=name:dbf} (name:a 3 .NULL. .NULL.{})",
         "L:t L:1252 K:CODEPAGE O:= L:dbf K:ENGINE O:= L:a K:I K:CREATE K:TABLE"},
        {STATEMENT, "CREATE CURSOR c CODEPAGE=1 CODEPAGE=2 (a I)",
         "CREATE_TABLE cursor name:c n=1{CODEPAGE=1} (name:a 3 .NULL. .NULL.{})",
         "L:c L:1 K:CODEPAGE O:= L:2 K:CODEPAGE O:= E:2 L:a K:I K:CREATE K:CURSOR"},
        {STATEMENT, "ALTER TABLE t ADD COLUMN n N(5)", "ADD_COLUMN 't' (name:n 11 5 .NULL.{}){}",
         "L:t L:n L:5 K:N K:ALTER K:TABLE K:ADD K:COLUMN"},
        {STATEMENT, "ALTER TABLE t DROP COLUMN n", "DROP_COLUMN 't' name:n",
         "L:t L:n K:ALTER K:TABLE K:DROP K:COLUMN"},
    };
    for (auto const& c : cases) expect_accepted(c);
}
