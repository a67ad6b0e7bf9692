// Corpus of the table commands: opening, navigating and searching tables
// (USE, SELECT, GO, SKIP, SEEK, LOCATE, SET ORDER, SET FILTER, INDEX ...)
// and changing records and tables (APPEND, REPLACE, SCATTER, GATHER, COPY
// TO, DELETE TAG, the transaction statements ...). Each line gives the
// command kind, its options (in name order) and the events sent.
#include <gtest/gtest.h>

#include "parse_harness.h"

using namespace parse_test;

// Parses one-line table commands and checks the command kind chosen, the options collected and,
// where a row lists them, the events in order. Each test runs a table of lines to accept, and all
// but the first also run one of lines to refuse, with the error code and the text it points at.
// Some lines can be read in more than one way: a higher-ranking reading wins, while readings of
// equal rank get the line refused with 9012 and the whole ambiguous phrase. The refusals with 10
// point at a single token instead.
TEST(GrammarTables, UseAndSelect) {
    // The printed value shows how an operand was read: a bare file name becomes a string, a bare
    // alias a name, (x) keeps its parentheses and a+b becomes {a + b}. An operand's event comes
    // before that of its clause word, as in L:c K:ALIAS. With a file name USE is reported last,
    // after its clauses; USE IN 2 sends K:USE before K:IN.
    Accepted cases[] = {
        {STATEMENT, "USE", "USE{}", "K:USE"},
        {STATEMENT, "USE IN 2", "USE{IN=2}", "L:2 K:USE K:IN"},
        {STATEMENT, "USE IN (x)", "USE{IN=(x)}", "V:x K:USE K:IN"},
        {STATEMENT, "USE customers", "USE{FILENAME='customers'}", "L:customers K:USE"},
        {STATEMENT, "USE customers ALIAS c SHARED", "USE{ALIAS=name:c, FILENAME='customers', SHARED}",
         "L:customers L:c K:ALIAS K:SHARED K:USE"},
        {STATEMENT, "USE \"c:\\data\\x.dbf\" AGAIN EXCLUSIVE NOUPDATE IN 3 ENGINE = dbf",
         "USE{AGAIN, ENGINE=name:dbf, EXCLUSIVE, FILENAME='c:\\data\\x.dbf', IN=3, NOUPDATE}",
         "L:\"c:\\data\\x.dbf\" K:AGAIN K:EXCLUSIVE K:NOUPDATE L:3 K:IN L:dbf K:ENGINE O:= K:USE"},
        {STATEMENT, "USE (lcFile) ALIAS (lcAlias)", "USE{ALIAS=(lcAlias), FILENAME=(lcFile)}", nullptr},
        {STATEMENT, "USE data.dbf IN 0 ALIAS a+b", "USE{ALIAS={a + b}, FILENAME='data.dbf', IN=0}", nullptr},
        {STATEMENT, "USE t  \n", "USE{FILENAME='t'}", nullptr},
        {STATEMENT, "SELECT orders", "SELECT{ALIAS=name:orders}", "L:orders K:SELECT"},
        {STATEMENT, "SELECT 0", "SELECT{ALIAS=0}", "L:0 K:SELECT"},
        {STATEMENT, "SELECT (lcAlias)", "SELECT{ALIAS=(lcAlias)}", "V:lcAlias K:SELECT"},
        {STATEMENT, "SET DATASESSION TO", "SET_DATASESSION_TO{}", "K:SET K:DATASESSION K:TO"},
        {STATEMENT, "SET DATASESSION TO n + 1", "SET_DATASESSION_TO{TO={n + 1}}",
         "V:n L:1 O:+ K:SET K:DATASESSION K:TO"},
        // The command words are no reserved words.
        {STATEMENT, "use = 3", "ASSIGN(M.use, 3)", nullptr},
        {STATEMENT, "select = 1", "ASSIGN(M.select, 1)", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarTables, GoAndSkip) {
    // The target picks the kind: GO_TOP, GO_BOTTOM or GO_RECORD. IN may stand on either side of
    // the record number; GO 5 IN c and GO IN c 5 print the same, and only the event order follows
    // the source. A bare SKIP has no RECORDS option, so the parser fills in no default count.
    Accepted cases[] = {
        // GO reports its keyword itself and once more as the command's word.
        {STATEMENT, "GO TOP", "GO_TOP{TOP}", "K:GO K:TOP K:GO"},
        {STATEMENT, "GOTO TOP", "GO_TOP{TOP}", "K:GOTO K:TOP K:GOTO"},
        {STATEMENT, "GO top  ", "GO_TOP{TOP}", nullptr},
        {STATEMENT, "GO BOTTOM IN c", "GO_BOTTOM{BOTTOM, IN=name:c}", "K:GO K:BOTTOM L:c K:IN K:GO"},
        {STATEMENT, "GO TOP IN (x)", "GO_TOP{IN=(x), TOP}", nullptr},
        {STATEMENT, "GO 5", "GO_RECORD{RECORD=5}", "K:GO L:5 K:GO"},
        {STATEMENT, "GOTO x+1", "GO_RECORD{RECORD={x + 1}}", nullptr},
        {STATEMENT, "GO RECORD 5 IN c", "GO_RECORD{IN=name:c, RECORD=5}",
         "K:GO L:5 K:RECORD L:c K:IN K:GO"},
        {STATEMENT, "GO 5 IN c", "GO_RECORD{IN=name:c, RECORD=5}", nullptr},
        {STATEMENT, "GO IN c 5", "GO_RECORD{IN=name:c, RECORD=5}", "K:GO L:c K:IN L:5 K:GO"},
        {STATEMENT, "GO RECORD (5)", "GO_RECORD{RECORD=(5)}", nullptr},
        {STATEMENT, "SKIP", "SKIP{}", "K:SKIP"},
        {STATEMENT, "SKIP 5", "SKIP{RECORDS=5}", "L:5 K:SKIP"},
        {STATEMENT, "SKIP -1", "SKIP{RECORDS=-1}", nullptr},
        {STATEMENT, "SKIP 5 IN b", "SKIP{IN=name:b, RECORDS=5}", "L:5 L:b K:IN K:SKIP"},
        {STATEMENT, "SKIP IN b 5", "SKIP{IN=name:b, RECORDS=5}", "L:b K:IN L:5 K:SKIP"},
        {STATEMENT, "SKIP IN b", "SKIP{IN=name:b}", "L:b K:IN K:SKIP"},
        {STATEMENT, "SKIP IN (x)", "SKIP{IN=(x)}", nullptr},
        {STATEMENT, "SKIP (n)", "SKIP{RECORDS=(n)}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
    // In the last row one reading is alias b with count -5, the other the alias expression b - 5
    // with no count. SKIP IN b 5 above has no such trouble, because b 5 cannot be a single
    // expression.
    Rejected rejected[] = {
        {STATEMENT, "GO BOTTOM TOP", 1, 10, "TOP"},
        // SKIP takes one count and one IN clause, not a list.
        {STATEMENT, "SKIP 1 IN a IN b", 1, 10, "IN"},
        // "b -5" is also an alias expression: two readings of equal rank.
        {STATEMENT, "SKIP IN b -5", 1, 9012, "IN b -5"},
    };
    for (auto const& c : rejected) expect_rejected(c);
}

TEST(GrammarTables, SeekAndLocate) {
    // SEEK stores its expression as a value, but LOCATE keeps FOR and WHILE as source text. Their
    // operands still send events, each operator after both its operands, so for a = 1 AND b = 2
    // the O:AND comes after both comparisons. ASCENDING and DESCENDING may stand in one SEEK, and
    // both are kept.
    Accepted cases[] = {
        {STATEMENT, "SEEK x", "SEEK{EXPRESSION=x}", "K:SEEK V:x"},
        {STATEMENT, "FIND x", "SEEK{EXPRESSION=x}", "K:FIND V:x"},
        {STATEMENT, "SEEK x NEAR ON", "SEEK{EXPRESSION=x, NEAR=.T.}", "K:SEEK V:x K:ON K:NEAR"},
        {STATEMENT, "SEEK 'x' + y IN (c)", "SEEK{EXPRESSION={'x' + y}, IN=(c)}", nullptr},
        {STATEMENT, "SEEK \"ab\" IN c RECORD 3 ASCENDING DESCENDING SAME AFTER EXACT PREFIX",
         "SEEK{AFTER, ASCENDING, DESCENDING, EXACT, EXPRESSION='ab', IN=name:c, PREFIX, RECORD=3, SAME}",
         "K:SEEK L:\"ab\" L:c K:IN L:3 K:RECORD K:ASCENDING K:DESCENDING K:SAME K:AFTER K:EXACT "
         "K:PREFIX"},
        {STATEMENT, "LOCATE FOR a = 1 AND b = 2", "LOCATE{FOR='a = 1 AND b = 2'}",
         "V:a L:1 O:= V:b L:2 O:= O:AND K:FOR K:LOCATE"},
        {STATEMENT, "LOCATE FOR a > 1 WHILE (b) REST NOOPTIMIZE",
         "LOCATE{FOR='a > 1', NOOPTIMIZE, REST, WHILE='(b)'}", nullptr},
        // A call alone on a line ranks below a command reading.
        {STATEMENT, "seek(1)", "SEEK{EXPRESSION=(1)}", "K:seek L:1"},
        {STATEMENT, "CONTINUE", "CONTINUE{}", "K:CONTINUE"},
        {STATEMENT, "CONT", "CONTINUE{}", "K:CONT"},
    };
    for (auto const& c : cases) expect_accepted(c);
    // Both lines end too early, and the error then points at the last word present: NEAR lacks its
    // ON, LOCATE its condition.
    Rejected rejected[] = {
        {STATEMENT, "SEEK x NEAR", 1, 10, "NEAR"},
        {STATEMENT, "LOCATE", 1, 10, "LOCATE"},
    };
    for (auto const& c : rejected) expect_rejected(c);
}

TEST(GrammarTables, OrderFilterAndIndex) {
    // INDEX keeps ON, FOR and TAG as text exactly as written: a+b stays a+b rather than {a + b},
    // and the tag "x" + y keeps its quotes, while COLLATE loses them because it is a value. SET
    // ORDER instead stores its tag as a value, a number, name or parenthesised expression, with or
    // without the word TAG. Shortened words such as DESC, DISP and STRU give the same result as
    // the full ones.
    Accepted cases[] = {
        {STATEMENT, "SET ORDER TO", "SET_ORDER_TO{}", "K:SET K:ORDER K:TO"},
        {STATEMENT, "SET ORDER TO 2", "SET_ORDER_TO{TAG=2}", "L:2 K:SET K:ORDER K:TO"},
        {STATEMENT, "SET ORDER TO 2 DESCENDING", "SET_ORDER_TO{DESCENDING, TAG=2}",
         "L:2 K:DESCENDING K:SET K:ORDER K:TO"},
        {STATEMENT, "SET ORDER TO nm", "SET_ORDER_TO{TAG=name:nm}", nullptr},
        {STATEMENT, "SET ORDER TO TAG nm ASCENDING", "SET_ORDER_TO{ASCENDING, TAG=name:nm}",
         "L:nm K:TAG K:ASCENDING K:SET K:ORDER K:TO"},
        // With a positional tag and a TAG clause the clause's tag stays.
        {STATEMENT, "SET ORDER TO x TAG y", "SET_ORDER_TO{TAG=name:y}", "L:x L:y K:TAG K:SET K:ORDER K:TO"},
        // TAG (name) also reads as a call of TAG; the clause reading ranks higher.
        {STATEMENT, "SET ORDER TO TAG (x)", "SET_ORDER_TO{TAG=(x)}", "V:x K:TAG K:SET K:ORDER K:TO"},
        {STATEMENT, "SET ORDER TO TAG (x) DESC", "SET_ORDER_TO{DESCENDING, TAG=(x)}", nullptr},
        {STATEMENT, "SET ORDER TO (x)", "SET_ORDER_TO{TAG=(x)}", nullptr},
        {STATEMENT, "SET FILTER TO", "SET_FILTER_TO{}", "K:SET K:FILTER K:TO"},
        {STATEMENT, "SET FILTER TO a > 1", "SET_FILTER_TO{TO='a > 1'}", "V:a L:1 O:> K:TO K:SET K:FILTER"},
        {STATEMENT, "SET FILTER TO (a) IN (b)", "SET_FILTER_TO{IN=(b), TO='(a)'}", nullptr},
        {STATEMENT, "INDEX ON UPPER(name) TAG nm FOR !DELETED()",
         "INDEX{FOR='!DELETED()', ON='UPPER(name)', TAG='nm'}",
         "V:name F:UPPER K:ON L:nm K:TAG F:DELETED O:! K:FOR K:INDEX"},
        {STATEMENT, "INDEX ON a+b  TAG \"x\" + y ADDITIVE UNIQUE CANDIDATE COLLATE \"GENERAL\" DESCENDING BINARY",
         "INDEX{ADDITIVE, BINARY, CANDIDATE, COLLATE='GENERAL', DESCENDING, ON='a+b', TAG='\"x\" + y', UNIQUE}",
         nullptr},
        {STATEMENT, "INDEX ON name TAG name ASCENDING", "INDEX{ASCENDING, ON='name', TAG='name'}", nullptr},
        {STATEMENT, "REINDEX", "REINDEX{}", "K:REINDEX"},
        {STATEMENT, "BROWSE", "BROWSE{}", "K:BROWSE"},
        {STATEMENT, "DISPLAY STRUCTURE", "DISPLAY_STRUCTURE{}", "K:DISPLAY K:STRUCTURE"},
        {STATEMENT, "DISP STRU", "DISPLAY_STRUCTURE{}", nullptr},
        {STATEMENT, "index = 5", "ASSIGN(M.index, 5)", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
    // SET FILTER takes an IN clause but SET ORDER does not, and INDEX names its tag after TAG, not
    // after TO.
    Rejected rejected[] = {
        {STATEMENT, "SET ORDER TO TAG x IN y", 1, 10, "IN"},
        {STATEMENT, "INDEX ON name TO name", 1, 10, "TO"},
    };
    for (auto const& c : rejected) expect_rejected(c);
}

TEST(GrammarTables, RecordCommands) {
    // REPLACE reports its operands before its words, L:f L:1 L:a and then K:REPLACE K:WITH K:IN,
    // whereas UNLOCK reports each clause as operand and word and sends its own word last. A dotted
    // field, a.f, becomes a path instead of a name.
    Accepted cases[] = {
        {STATEMENT, "APPEND BLANK", "APPEND{BLANK}", "K:BLANK K:APPEND"},
        {STATEMENT, "APPEND BLANK IN b NOMENU", "APPEND{BLANK, IN=name:b, NOMENU}",
         "K:BLANK L:b K:IN K:NOMENU K:APPEND"},
        {STATEMENT, "DELETE", "DELETE_RECORD{}", "K:DELETE"},
        {STATEMENT, "RECALL", "RECALL_RECORD{}", "K:RECALL"},
        {STATEMENT, "PACK", "PACK{}", "K:PACK"},
        {STATEMENT, "ZAP", "ZAP{}", "K:ZAP"},
        {STATEMENT, "REPLACE f WITH 1", "REPLACE{FIELD=name:f, VALUE=1}", "L:f L:1 K:REPLACE K:WITH"},
        {STATEMENT, "REPLACE f WITH 1 IN a", "REPLACE{FIELD=name:f, IN=name:a, VALUE=1}",
         "L:f L:1 L:a K:REPLACE K:WITH K:IN"},
        {STATEMENT, "REPLACE a.f WITH x + 1", "REPLACE{FIELD=path{a f}, VALUE={x + 1}}", nullptr},
        {STATEMENT, "UNLOCK", "UNLOCK{}", "K:UNLOCK"},
        {STATEMENT, "UNLOCK ALL", "UNLOCK{ALL}", "K:ALL K:UNLOCK"},
        {STATEMENT, "UNLOCK RECORD 3 IN b", "UNLOCK{IN=name:b, RECORD=3}", "L:3 K:RECORD L:b K:IN K:UNLOCK"},
        {STATEMENT, "UNLOCK IN (b) ALL", "UNLOCK{ALL, IN=(b)}", nullptr},
        {STATEMENT, "BEGIN TRANSACTION", "BEGIN_TRANSACTION{}", "K:BEGIN K:TRANSACTION"},
        {STATEMENT, "END TRANSACTION", "END_TRANSACTION{}", "K:END K:TRANSACTION"},
        {STATEMENT, "ROLLBACK", "ROLLBACK{}", "K:ROLLBACK"},
        {STATEMENT, "delete = 5", "ASSIGN(M.delete, 5)", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
    // REPLACE takes one field and value, so the comma before a second pair is the error. APPEND
    // alone is not a complete command.
    Rejected rejected[] = {
        {STATEMENT, "APPEND", 1, 10, "APPEND"},
        {STATEMENT, "REPLACE f WITH 1, g WITH 2", 1, 10, ","},
    };
    for (auto const& c : rejected) expect_rejected(c);
}

// The SCATTER and GATHER forms are chosen by the word only one of their
// lists admits; lines of shared words only are ambiguous.
TEST(GrammarTables, ScatterAndGather) {
    // MEMVAR, TO or FROM, and NAME each select a kind of their own, and the shared words MEMO and
    // BLANK may come before or after them. SCATTER MEMO BLANK TO arr therefore stays open until TO
    // is read.
    Accepted cases[] = {
        {STATEMENT, "SCATTER MEMVAR", "SCATTER_MEMVAR{MEMVAR}", "K:MEMVAR K:SCATTER"},
        {STATEMENT, "SCATTER MEMVAR BLANK MEMO", "SCATTER_MEMVAR{BLANK, MEMO, MEMVAR}", nullptr},
        {STATEMENT, "SCATTER TO arr", "SCATTER_TO{TO=arr}", "V:arr K:TO K:SCATTER"},
        {STATEMENT, "SCATTER MEMO BLANK TO arr", "SCATTER_TO{BLANK, MEMO, TO=arr}", nullptr},
        {STATEMENT, "SCATTER NAME o", "SCATTER_NAME{NAME=o}", "V:o K:NAME K:SCATTER"},
        {STATEMENT, "SCATTER NAME o ADDITIVE MEMO BLANK", "SCATTER_NAME{ADDITIVE, BLANK, MEMO, NAME=o}",
         nullptr},
        {STATEMENT, "SCATTER BLANK ADDITIVE NAME this.rec",
         "SCATTER_NAME{ADDITIVE, BLANK, NAME=path{this rec}}", nullptr},
        {STATEMENT, "GATHER FROM arr MEMO", "GATHER_FROM{FROM=arr, MEMO}", "V:arr K:FROM K:MEMO K:GATHER"},
        {STATEMENT, "GATHER MEMVAR", "GATHER_MEMVAR{MEMVAR}", "K:MEMVAR K:GATHER"},
        {STATEMENT, "GATHER MEMO MEMVAR", "GATHER_MEMVAR{MEMO, MEMVAR}", nullptr},
        {STATEMENT, "GATHER NAME o", "GATHER_NAME{NAME=o}", "V:o K:NAME K:GATHER"},
    };
    for (auto const& c : cases) expect_accepted(c);
    // MEMO and BLANK fit several forms at once, so nothing decides between them. SCATTER alone
    // fails differently, with 10: without an option it matches no form at all.
    Rejected rejected[] = {
        {STATEMENT, "SCATTER MEMO", 1, 9012, "SCATTER MEMO"},
        {STATEMENT, "SCATTER BLANK MEMO", 1, 9012, "SCATTER BLANK MEMO"},
        {STATEMENT, "GATHER MEMO", 1, 9012, "GATHER MEMO"},
        {STATEMENT, "SCATTER", 1, 10, "SCATTER"},
    };
    for (auto const& c : rejected) expect_rejected(c);
}

TEST(GrammarTables, TablesAndTags) {
    // ALL after DELETE TAG is a keyword with a kind of its own, not a tag of that name, so no TAG
    // option is stored. Bare file names may hold dots, a drive and backslashes; the one with a
    // blank is quoted, and the quotes are dropped from the value. WITH sends an event but leaves
    // only the CDX option.
    Accepted cases[] = {
        {STATEMENT, "DELETE TAG ALL", "DELETE_ALL_TAGS{}", "K:DELETE K:TAG K:ALL"},
        {STATEMENT, "DELETE TAG x", "DELETE_TAG{TAG=name:x}", "L:x K:DELETE K:TAG"},
        {STATEMENT, "DELETE TAG \"x\"+y", "DELETE_TAG{TAG={'x' + y}}", nullptr},
        {STATEMENT, "DROP TABLE t", "DROP_TABLE{FILENAME='t'}", "L:t K:DROP K:TABLE"},
        {STATEMENT, "DROP  TABLE  (lcName)", "DROP_TABLE{FILENAME=(lcName)}", nullptr},
        {STATEMENT, "RENAME TABLE a TO b", "RENAME_TABLE{FROM='a', TO='b'}", "L:a L:b K:RENAME K:TABLE K:TO"},
        {STATEMENT, "RENAME TABLE a.dbf TO c:\\x\\b.dbf", "RENAME_TABLE{FROM='a.dbf', TO='c:\\x\\b.dbf'}",
         nullptr},
        {STATEMENT, "COPY TO f", "COPY_TO{FILENAME='f'}", "L:f K:COPY K:TO"},
        {STATEMENT, "COPY TO f WITH CDX", "COPY_TO{CDX, FILENAME='f'}", "L:f K:WITH K:CDX K:COPY K:TO"},
        {STATEMENT, "COPY TO \"x y.dbf\" WITH CDX", "COPY_TO{CDX, FILENAME='x y.dbf'}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
    // The spaced form DROP  TABLE  (lcName) is accepted above; without the blank before it, the
    // parenthesis itself is the error.
    Rejected rejected[] = {
        // DROP TABLE, RENAME TABLE and COPY TO need blanks between words.
        {STATEMENT, "DROP TABLE(t)", 1, 10, "("},
        {STATEMENT, "RENAME TABLE a TO(b)", 1, 10, "("},
        {STATEMENT, "COPY TO(f)", 1, 10, "("},
    };
    for (auto const& c : rejected) expect_rejected(c);
}
