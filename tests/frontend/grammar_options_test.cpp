// Option lists of the commands: a repeated option is reported (event 0 at
// the repeat) or, in SET ORDER and COPY TO, dropped silently, and the first
// one stays; INDEX, SET FILTER and LOCATE keep the exact source text of
// their expressions; options are located where the language says (flags
// and clauses at the clause, positional operands at their value).
#include <gtest/gtest.h>

#include <string>

#include "frontend/operand.h"
#include "frontend/option.h"
#include "frontend/statement.h"
#include "parse_harness.h"

using namespace parse_test;
using namespace tarvokit;

namespace {

// Where the option of that name is written, and where its value is.
std::string option_at(Outcome const& o, char const* name) {
    Option const* option = option_of(o, name);
    return option ? o.text_at(option->location) : "<no option>";
}
std::string value_at(Outcome const& o, char const* name) {
    Option const* option = option_of(o, name);
    return option && option->value ? o.text_at(option->value->location) : "<no value>";
}

}  // namespace

TEST(GrammarOptions, RepeatsAreReportedAndTheFirstStays) {
    Accepted cases[] = {
        {STATEMENT, "USE t ALIAS a ALIAS b", "USE{ALIAS=name:a, FILENAME='t'}",
         "L:t L:a K:ALIAS L:b K:ALIAS E:ALIAS b K:USE"},
        {STATEMENT, "USE t SHARED SHARED", "USE{FILENAME='t', SHARED}", "L:t K:SHARED K:SHARED E:SHARED K:USE"},
        {STATEMENT, "USE t IN b ENGINE = x ENGINE = y", "USE{ENGINE=name:x, FILENAME='t', IN=name:b}",
         "L:t L:b K:IN L:x K:ENGINE O:= L:y K:ENGINE O:= E:y K:USE"},
        {STATEMENT, "SEEK x NEAR OFF NEAR ON", "SEEK{EXPRESSION=x, NEAR=.F.}",
         "K:SEEK V:x K:OFF K:NEAR K:ON K:NEAR E:NEAR ON"},
        {STATEMENT, "GO TOP IN a IN b", "GO_TOP{IN=name:a, TOP}", "K:GO K:TOP L:a K:IN L:b K:IN E:IN b K:GO"},
        {STATEMENT, "GO TOP TOP", "GO_TOP{TOP}", "K:GO K:TOP K:TOP E:TOP K:GO"},
        {STATEMENT, "GO BOTTOM BOTTOM", "GO_BOTTOM{BOTTOM}", nullptr},
        {STATEMENT, "SET FILTER TO a TO b", "SET_FILTER_TO{TO='a'}", "V:a K:TO V:b K:TO E:TO b K:SET K:FILTER"},
        {STATEMENT, "INDEX ON a FOR b FOR c", "INDEX{FOR='b', ON='a'}",
         "V:a K:ON V:b K:FOR V:c K:FOR E:FOR c K:INDEX"},
        {STATEMENT, "LOCATE REST FOR a REST", "LOCATE{FOR='a', REST}", nullptr},
        {STATEMENT, "APPEND BLANK BLANK", "APPEND{BLANK}", "K:BLANK K:BLANK E:BLANK K:APPEND"},
        {STATEMENT, "UNLOCK ALL RECORD 1 RECORD 2", "UNLOCK{ALL, RECORD=1}", nullptr},
        {STATEMENT, "SCATTER TO a TO b", "SCATTER_TO{TO=a}", "V:a K:TO V:b K:TO E:TO b K:SCATTER"},
        {STATEMENT, "SCATTER MEMVAR MEMVAR", "SCATTER_MEMVAR{MEMVAR}", nullptr},
        {STATEMENT, "SCATTER NAME o NAME p", "SCATTER_NAME{NAME=o}", nullptr},
        {STATEMENT, "GATHER FROM a FROM b", "GATHER_FROM{FROM=a}", nullptr},
        {STATEMENT, "GATHER NAME a MEMO MEMO", "GATHER_NAME{MEMO, NAME=a}", nullptr},
        {STATEMENT, "GATHER MEMVAR MEMVAR", "GATHER_MEMVAR{MEMVAR}", nullptr},
        // Names compare without regard to case: "alias" repeats "ALIAS".
        {STATEMENT, "use t alias a Alias b", "USE{ALIAS=name:a, FILENAME='t'}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarOptions, SetOrderAndCopyToDropRepeatsSilently) {
    Accepted cases[] = {
        {STATEMENT, "SET ORDER TO TAG a TAG b", "SET_ORDER_TO{TAG=name:a}", "L:a K:TAG L:b K:TAG K:SET K:ORDER K:TO"},
        {STATEMENT, "SET ORDER TO 1 DESCENDING DESCENDING", "SET_ORDER_TO{DESCENDING, TAG=1}", nullptr},
        {STATEMENT, "COPY TO f WITH CDX WITH CDX", "COPY_TO{CDX, FILENAME='f'}",
         "L:f K:WITH K:CDX K:WITH K:CDX K:COPY K:TO"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarOptions, WithoutCallbackRepeatsAreKeptQuiet) {
    for (char const* line : {"USE t ALIAS a ALIAS b", "INDEX ON a FOR b FOR c", "SEEK x NEAR ON NEAR OFF"}) {
        SCOPED_TRACE(line);
        Outcome o = parse(line, STATEMENT, false);
        EXPECT_EQ(o.result, 0);
        EXPECT_TRUE(o.events.empty());
    }
}

// INDEX ON/TAG/FOR, SET FILTER TO and LOCATE FOR/WHILE hand over the
// expression's text exactly as written, inner blanks and quotes included,
// without the blanks around it; SCAN-like value options keep the node.
TEST(GrammarOptions, TextOptionsKeepTheSourceText) {
    Accepted cases[] = {
        {STATEMENT, "INDEX ON UPPER( name ) TAG nm", "INDEX{ON='UPPER( name )', TAG='nm'}", nullptr},
        {STATEMENT, "INDEX ON \"a\" + 'b' + [c] TAG t", "INDEX{ON='\"a\" + 'b' + [c]', TAG='t'}", nullptr},
        {STATEMENT, "INDEX  ON  a  TAG  MixedCase", "INDEX{ON='a', TAG='MixedCase'}", nullptr},
        {STATEMENT, "INDEX ON a TAG (lcTag)", "INDEX{ON='a', TAG='(lcTag)'}", nullptr},
        {STATEMENT, "SET FILTER TO a > 1   ", "SET_FILTER_TO{TO='a > 1'}", nullptr},
        {STATEMENT, "SET FILTER TO a.b = .T. IN x\n", "SET_FILTER_TO{IN=name:x, TO='a.b = .T.'}", nullptr},
        {STATEMENT, "LOCATE FOR  a  >  1  \n", "LOCATE{FOR='a  >  1'}", nullptr},
        {STATEMENT, "LOCATE WHILE !EOF() FOR x $ \"abc\"", "LOCATE{FOR='x $ \"abc\"', WHILE='!EOF()'}", nullptr},
        // Value options keep the node.
        {STATEMENT, "SET ORDER TO TAG a + b", "SET_ORDER_TO{TAG={a + b}}", nullptr},
        {STATEMENT, "INDEX ON a TAG t COLLATE \"x\" + y", "INDEX{COLLATE={'x' + y}, ON='a', TAG='t'}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);

    Outcome o = parse("INDEX ON  a + b  TAG t");
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(option_at(o, "ON"), "ON  a + b");
    EXPECT_EQ(value_at(o, "ON"), "a + b");
    EXPECT_EQ(value_at(o, "TAG"), "t");
}

TEST(GrammarOptions, Locations) {
    Outcome use = parse("USE customers ALIAS c SHARED");
    ASSERT_EQ(use.result, 0);
    EXPECT_EQ(option_at(use, "FILENAME"), "customers");
    EXPECT_EQ(option_at(use, "ALIAS"), "ALIAS c");
    EXPECT_EQ(option_at(use, "SHARED"), "SHARED");
    EXPECT_EQ(use.text_at(use.statement->location), "USE customers ALIAS c SHARED");

    Outcome go = parse("GO RECORD 5 IN c\n");
    ASSERT_EQ(go.result, 0);
    EXPECT_EQ(option_at(go, "RECORD"), "5");  // at the expression, not at RECORD
    EXPECT_EQ(option_at(go, "IN"), "IN c");
    EXPECT_EQ(go.text_at(go.statement->location), "GO RECORD 5 IN c\n");

    Outcome seek = parse("SEEK k RECORD 3 NEAR ON");
    ASSERT_EQ(seek.result, 0);
    EXPECT_EQ(option_at(seek, "EXPRESSION"), "k");
    EXPECT_EQ(option_at(seek, "RECORD"), "RECORD 3");  // the clause, unlike GO
    EXPECT_EQ(option_at(seek, "NEAR"), "NEAR ON");
    EXPECT_EQ(value_at(seek, "NEAR"), "ON");

    Outcome skip = parse("SKIP IN b  n + 1");
    ASSERT_EQ(skip.result, 0);
    EXPECT_EQ(option_at(skip, "RECORDS"), "n + 1");

    Outcome copy = parse("COPY TO f WITH  CDX");
    ASSERT_EQ(copy.result, 0);
    EXPECT_EQ(option_at(copy, "CDX"), "WITH  CDX");

    Outcome replace = parse("REPLACE f WITH x IN a");
    ASSERT_EQ(replace.result, 0);
    EXPECT_EQ(option_at(replace, "FIELD"), "f");
    EXPECT_EQ(option_at(replace, "VALUE"), "x");
    EXPECT_EQ(option_at(replace, "IN"), "a");
}

// A clause after a .T., .F. or .NULL. constant is a clause of the command:
// the constant's last dot does not begin a member access (.T.REST).
TEST(GrammarOptions, ClausesAfterDottedConstants) {
    Accepted cases[] = {
        {STATEMENT, "LOCATE FOR x WHILE .T. REST", "LOCATE{FOR='x', REST, WHILE='.T.'}", nullptr},
        {STATEMENT, "LOCATE FOR .T. REST", "LOCATE{FOR='.T.', REST}", nullptr},
        {STATEMENT, "LOCATE FOR .T.REST", "LOCATE{FOR='.T.', REST}", nullptr},
        {STATEMENT, "LOCATE FOR a = .F. NOOPTIMIZE", "LOCATE{FOR='a = .F.', NOOPTIMIZE}", nullptr},
        {STATEMENT, "LOCATE WHILE .NULL. FOR .T.", "LOCATE{FOR='.T.', WHILE='.NULL.'}", nullptr},
        {STATEMENT, "SCAN FOR .T. REST", "SCAN{FOR=.T., REST}", nullptr},
        {STATEMENT, "SCAN WHILE .F. NOOPTIMIZE", "SCAN{NOOPTIMIZE, WHILE=.F.}", nullptr},
        {STATEMENT, "SCAN FOR .T. WHILE .T. REST", "SCAN{FOR=.T., REST, WHILE=.T.}", nullptr},
        {STATEMENT, "INDEX ON a TAG t FOR .T. UNIQUE", "INDEX{FOR='.T.', ON='a', TAG='t', UNIQUE}", nullptr},
        {STATEMENT, "INDEX ON a FOR .F. TAG t ADDITIVE", "INDEX{ADDITIVE, FOR='.F.', ON='a', TAG='t'}",
         nullptr},
        {STATEMENT, "INDEX ON a TAG t FOR .T. DESCENDING CANDIDATE",
         "INDEX{CANDIDATE, DESCENDING, FOR='.T.', ON='a', TAG='t'}", nullptr},
        {STATEMENT, "SET FILTER TO .T. IN b", "SET_FILTER_TO{IN=name:b, TO='.T.'}", nullptr},
        {STATEMENT, "TEXT TO s PRETEXT .F. NOSHOW\n", "TEXT{NOSHOW, PRETEXT=.F., TO=s}", nullptr},
        {STATEMENT, "DO p WITH .T. IN lib", "DO{FILENAME='p', IN='lib', WITH=[.T.]}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}
