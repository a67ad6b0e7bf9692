// Corpus of the SET statements and of the environment commands: CD, MKDIR,
// DELETE FILE, RUN and "!", MODIFY COMMAND, CLEAR and CLS, WAIT.
#include <gtest/gtest.h>

#include "frontend/option.h"
#include "frontend/statement.h"
#include "parse_harness.h"

using namespace parse_test;
using namespace tarvokit;

// Runs SET and environment commands through the parser and compares each with a printed form of
// the command and its options, and in some rows with the events sent on the way. Rows hold the
// source line, the printed form and the event string, or nullptr where a row states no events.
// Lines that must fail go to expect_rejected with an error code and the text it points at. The
// last test parses lines itself and looks up single options to check the source text their
// locations cover.
TEST(GrammarSet, FlagSettings) {
    // The setting's name is a bare option and TO carries its value, so ON turns into .T. and OFF
    // into .F. ASSERT and ASSERTS give one option, but the events keep the spelling and case of
    // the source. The value is reported ahead of the command words: SET DECIMALS TO 4 sends L:4
    // before K:SET.
    Accepted cases[] = {
        {STATEMENT, "SET ASSERTS ON", "SET{ASSERTS, TO=.T.}", "K:ASSERTS K:ON K:SET K:ASSERTS"},
        {STATEMENT, "SET ASSERT ON", "SET{ASSERTS, TO=.T.}", "K:ASSERT K:ON K:SET K:ASSERT"},
        {STATEMENT, "SET DELETED OFF", "SET{DELETED, TO=.F.}", "K:OFF K:SET K:DELETED"},
        {STATEMENT, "SET DECIMALS TO 4", "SET{DECIMALS, TO=4}", "L:4 K:SET K:DECIMALS K:TO"},
        {STATEMENT, "SET BLOCKSIZE TO n * 2", "SET{BLOCKSIZE, TO={n * 2}}", nullptr},
        {STATEMENT, "SET STEP ON", "SET{STEP, TO=.T.}", "K:ON K:SET K:STEP"},
        {STATEMENT, "SET EXACT ON", "SET{EXACT, TO=.T.}", nullptr},
        {STATEMENT, "SET EXCLUSIVE OFF", "SET{EXCLUSIVE, TO=.F.}", nullptr},
        {STATEMENT, "SET NEAR ON  \n", "SET{NEAR, TO=.T.}", nullptr},
        {STATEMENT, "set space off", "SET{SPACE, TO=.F.}", "K:off K:set K:space"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarSet, SettingsOfTheirOwn) {
    // The command kind already names the setting here, so TO is the only option. SET DATE DMY
    // gives the same result as SET DATE TO DMY, with one event less, K:TO.
    Accepted cases[] = {
        {STATEMENT, "SET CENTURY ON", "SET_CENTURY_TO{TO=.T.}", "K:ON K:SET K:CENTURY"},
        {STATEMENT, "SET SECONDS OFF", "SET_SECONDS_TO{TO=.F.}", nullptr},
        {STATEMENT, "SET SYSFORMATS ON", "SET_SYSFORMATS_TO{TO=.T.}", nullptr},
        {STATEMENT, "SET DATE TO DMY", "SET_DATE_TO{TO=name:DMY}", "L:DMY K:SET K:DATE K:TO"},
        {STATEMENT, "SET DATE DMY", "SET_DATE_TO{TO=name:DMY}", "L:DMY K:SET K:DATE"},
        {STATEMENT, "SET DATE TO cFormat + 'x'", "SET_DATE_TO{TO={cFormat + 'x'}}", nullptr},
        // With TO ranks above without: TO (x) also reads as a call of TO.
        {STATEMENT, "SET DATE TO (cFormat)", "SET_DATE_TO{TO=(cFormat)}", "V:cFormat K:SET K:DATE K:TO"},
        {STATEMENT, "SET FDOW TO 2", "SET_FDOW_TO{TO=2}", "L:2 K:SET K:FDOW K:TO"},
        {STATEMENT, "SET HOURS TO 24", "SET_HOURS_TO{TO=24}", nullptr},
        {STATEMENT, "SET POINT TO \".\"", "SET_POINT_TO{TO='.'}", nullptr},
        {STATEMENT, "SET SEPARATOR TO \",\"", "SET_SEPARATOR_TO{TO=','}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarSet, FileLists) {
    // Options print in name order, which puts ADDITIVE before PATH although it is written last. An
    // empty list leaves PATH out instead of storing an empty list. Bare words become strings,
    // while (cLib) stays an expression.
    Accepted cases[] = {
        {STATEMENT, "SET PATH TO a, b ADDITIVE", "SET_PATH_TO{ADDITIVE, PATH=['a', 'b']}",
         "L:a L:b K:SET K:PATH K:TO K:ADDITIVE"},
        {STATEMENT, "SET PATH TO", "SET_PATH_TO{}", "K:SET K:PATH K:TO"},
        {STATEMENT, "SET PATH TO data", "SET_PATH_TO{PATH=['data']}", nullptr},
        {STATEMENT, "SET PROCEDURE TO utils.prg,(cLib)", "SET_PROCEDURE_TO{PATH=['utils.prg', (cLib)]}",
         nullptr},
        {STATEMENT, "SET PROCEDURE TO", "SET_PROCEDURE_TO{}", nullptr},
        {STATEMENT, "SET PROCEDURE TO p ADDITIVE  ", "SET_PROCEDURE_TO{ADDITIVE, PATH=['p']}", nullptr},
        {STATEMENT, "SET LIBRARY TO tools.fll", "SET_LIBRARY_TO{PATH=['tools.fll']}", nullptr},
        {STATEMENT, "SET LIBRARY TO", "SET_LIBRARY_TO{}", nullptr},
        {STATEMENT, "SET LIBRARY TO a ADDITIVE", "SET_LIBRARY_TO{ADDITIVE, PATH=['a']}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
    // TO needs a blank before the list.
    expect_rejected({STATEMENT, "SET PATH TO(a)", 1, 10, "("});
}

TEST(GrammarSet, Textmerge) {
    // TO with nothing after it leaves a bare TO option, unlike SET PATH TO, which leaves none. The
    // repeated ON adds an E:ON event, yet the line still counts as accepted.
    Accepted cases[] = {
        {STATEMENT, "SET TEXTMERGE ON", "SET_TEXTMERGE_TO{ON}", "K:TEXTMERGE K:ON K:SET K:TEXTMERGE"},
        {STATEMENT, "SET TEXT TO MEMVAR v ADDITIVE", "SET_TEXTMERGE_TO{ADDITIVE, TO_MEMVAR=name:v}",
         nullptr},
        {STATEMENT, "SET TEXTMERGE TO", "SET_TEXTMERGE_TO{TO}", nullptr},
        {STATEMENT, "SET TEXTMERGE OFF NOSHOW", "SET_TEXTMERGE_TO{NOSHOW, OFF}", nullptr},
        // A repeated option is reported and the first one kept.
        {STATEMENT, "SET TEXTMERGE ON ON", "SET_TEXTMERGE_TO{ON}",
         "K:TEXTMERGE K:ON K:ON E:ON K:SET K:TEXTMERGE"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarSet, EnvironmentCommands) {
    // RUN and ! share a kind, as do CLEAR and CLS; only the events tell which word was written.
    // The text of RUN sends no event, whereas the path of CD sends one.
    Accepted cases[] = {
        {STATEMENT, "RUN dir /w", "RUN{CMD='dir /w'}", "K:RUN"},
        // The text keeps every blank after the first blank run, trailing
        // ones included.
        {STATEMENT, "RUN  ls  -l  \n", "RUN{CMD='ls  -l  '}", nullptr},
        {STATEMENT, "! copy a.txt b.txt", "RUN{CMD='copy a.txt b.txt'}", "K:!"},
        {STATEMENT, "CD c:\\temp\\work", "CD{PATH='c:\\temp\\work'}", "K:CD L:c:\\temp\\work"},
        {STATEMENT, "CD ..  ", "CD{PATH='..  '}", nullptr},
        {STATEMENT, "MKDIR output", "MKDIR{FILENAME='output'}", "L:output K:MKDIR"},
        {STATEMENT, "MKDIR (cDir)", "MKDIR{FILENAME=(cDir)}", nullptr},
        {STATEMENT, "MODIFY COMMAND prog.prg", "MODIFY_COMMAND{FILENAME='prog.prg'}",
         "L:prog.prg K:MODIFY K:COMMAND"},
        {STATEMENT, "CLEAR", "CLEAR{}", "K:CLEAR"},
        {STATEMENT, "CLS", "CLEAR{}", "K:CLS"},
        {STATEMENT, "WAIT", "WAIT{}", "K:WAIT"},
    };
    for (auto const& c : cases) expect_accepted(c);
    // RUN and CD need their text.
    expect_rejected({STATEMENT, "RUN", 1, 10, "RUN"});
    // A blank alone is no path, so the error points at that blank.
    expect_rejected({STATEMENT, "CD ", 1, 10, " "});
}

TEST(GrammarSet, DeleteFile) {
    // The parentheses belong to the command, so (x) gives x, where MKDIR (cDir) keeps them.
    Accepted cases[] = {
        // The expression form ranks above the free-text form.
        {STATEMENT, "DELETE FILE (x)", "DELETE_FILE{FILENAME=x}", "V:x K:DELETE K:FILE"},
        {STATEMENT, "DELETE FILE ( cDir + 'a.txt' )  ", "DELETE_FILE{FILENAME={cDir + 'a.txt'}}", nullptr},
        {STATEMENT, "DELETE FILE name.txt", "DELETE_FILE{FILENAME='name.txt'}", "K:DELETE K:FILE"},
        {STATEMENT, "DELETE FILE c:\\tmp\\*.bak", "DELETE_FILE{FILENAME='c:\\tmp\\*.bak'}", nullptr},
        // Blanks inside the name stay; the blanks that end the line do not
        // belong to it.
        {STATEMENT, "DELETE FILE my file.txt  \n", "DELETE_FILE{FILENAME='my file.txt'}", nullptr},
        {STATEMENT, "DELETE FILE a.txt ", "DELETE_FILE{FILENAME='a.txt'}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarSet, OptionLocations) {
    Outcome flag = parse("SET DECIMALS TO  2 + x");
    Option const* decimals = option_of(flag, "DECIMALS");
    Option const* to = option_of(flag, "TO");
    // The checks below dereference both pointers, so a failed lookup has to end the test here.
    ASSERT_TRUE(decimals && to);
    EXPECT_EQ(decimals->value, nullptr);
    EXPECT_EQ(flag.text_at(decimals->location), "DECIMALS");
    // TO covers its value, not the word TO, and skips both blanks before the 2.
    EXPECT_EQ(flag.text_at(to->location), "2 + x");

    Outcome paths = parse("SET PATH TO a ,b  ADDITIVE");
    Option const* path = option_of(paths, "PATH");
    // The lower-case name has to find the option too.
    Option const* additive = option_of(paths, "additive");
    ASSERT_TRUE(path && additive);
    // The range runs from the first item to the last: the blank before the comma is in, the blanks
    // before ADDITIVE are out.
    EXPECT_EQ(paths.text_at(path->location), "a ,b");
    EXPECT_EQ(paths.text_at(additive->location), "ADDITIVE");

    Outcome run = parse("RUN dir /w");
    Option const* cmd = option_of(run, "CMD");
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(run.text_at(cmd->location), "dir /w");
    EXPECT_EQ(run.text_at(run.statement->location), "RUN dir /w");
}
