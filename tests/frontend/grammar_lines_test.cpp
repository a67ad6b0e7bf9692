// Corpus of the start rules and statement lines: block-ending lines, bare
// calls, lines inside TEXT ... ENDTEXT, runtime-macro lines, and the
// assignment, output, text-merge, TEXT and STORE statements.
#include <gtest/gtest.h>

#include "parse_harness.h"

using namespace parse_test;

// Checks what a whole line turns into, depending on the start token: a statement, a line inside
// TEXT, or a runtime-macro line. The rows compare the printed tree and the event text, and a final
// line break never shows up in either. Where a clause or trailing text belongs to a command, its
// events mostly come before the keyword that opens the line, as in C: x > 1 before K:ENDIF. That
// trailing text is a comment and is not read as an expression. NEXT and ENDFOR give the same tree
// and differ only in their events.
TEST(GrammarLines, BlockEndingLines) {
    Accepted cases[] = {
        {STATEMENT, "ENDIF", "ENDIF", "K:ENDIF"},
        {STATEMENT, "ENDIF x > 1", "ENDIF", "C: x > 1 K:ENDIF"},
        {STATEMENT, "ELSE", "ELSE", "K:ELSE"},
        {STATEMENT, "NEXT i", "ENDFOR", "C: i K:NEXT"},
        {STATEMENT, "ENDFOR", "ENDFOR", "K:ENDFOR"},
        {STATEMENT, "ENDDO\n", "ENDDO{}", "K:ENDDO"},
        {STATEMENT, "ENDSCAN", "ENDSCAN{}", "K:ENDSCAN"},
        {STATEMENT, "EXIT", "EXIT", "K:EXIT"},
        {STATEMENT, "LOOP", "LOOP", "K:LOOP"},
        {STATEMENT, "QUIT", "QUIT{}", "K:QUIT"},
        // A NOTE line delivers no statement; all of it is comment.
        {STATEMENT, "NOTE this is a note", "null", "C:NOTE C: this is a note"},
        // A statement reading wins over the block-ending one.
        {STATEMENT, "ELSE = 1", "ASSIGN(M.ELSE, 1)", "V:ELSE L:1 O:="},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarLines, BareCallsAndPaths) {
    // A call or path alone on a line becomes an assignment without a target, printed as "-". A
    // leading = adds only its event. The method in o.m(1) sends no function event, unlike the
    // plain call f(1).
    Accepted cases[] = {
        {STATEMENT, "f(1)", "ASSIGN(-, f(1))", "L:1 F:f"},
        {STATEMENT, "o.m(1)", "ASSIGN(-, path{o m(1)})", "L:1"},
        {STATEMENT, "o.p  ", "ASSIGN(-, path{o p})", ""},
        {STATEMENT, "= f(1)", "ASSIGN(-, f(1))", "L:1 F:f O:="},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarLines, Assignments) {
    // To the left of =, parentheses index an array just as brackets do: x(2) = 1 and x[2] = 1 give
    // the same tree and the same events, with V:x and no F:x. The event of the = comes after those
    // of the value, as the assignment is complete only then.
    Accepted cases[] = {
        {STATEMENT, "x = 1", "ASSIGN(M.x, 1)", "V:x L:1 O:="},
        {STATEMENT, "x=1\n", "ASSIGN(M.x, 1)", "V:x L:1 O:="},
        {STATEMENT, "x[2] = 1", "ASSIGN(M.x[2], 1)", "V:x L:2 L:1 O:="},
        {STATEMENT, "x(2) = 1", "ASSIGN(M.x[2], 1)", "V:x L:2 L:1 O:="},
        {STATEMENT, "obj.p = 1", "ASSIGN(path{obj p}, 1)", "L:1 O:="},
        {STATEMENT, "M.x = 1", "ASSIGN(M.x, 1)", "K:M L:1 O:="},
        {STATEMENT, "this.x = 1", "ASSIGN(path{this x}, 1)", "K:this L:1 O:="},
        {STATEMENT, "x = a .AND. b", "ASSIGN(M.x, {a and b})", "V:x V:a V:b O:.AND. O:="},
        {STATEMENT, "STORE 0 TO a, b[1], c.d", "STORE(0 -> [M.a, M.b[1], path{c d}])",
         "L:0 V:a V:b L:1 K:STORE K:TO"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarLines, OutputAndTextMerge) {
    // An empty place between commas prints as .F., so "? a,,b" has three items. After one or two
    // backslashes the rest of the line is kept as written, blanks and quotes included; of three
    // backslashes the third is text. Options of TEXT print in alphabetical order, while their
    // events keep the order of the source.
    Accepted cases[] = {
        {STATEMENT, "?", "ECHO1[]", ""},
        {STATEMENT, "??", "ECHO0[]", ""},
        {STATEMENT, "? a,,b", "ECHO1[a, .F., b]", "V:a V:b"},
        {STATEMENT, "?? a", "ECHO0[a]", "V:a"},
        {STATEMENT, "\\", "TEXT_LINE1''", "O:\\"},
        {STATEMENT, "\\\\", "TEXT_LINE0''", "O:\\ O:\\"},
        {STATEMENT, "\\ some  text ", "TEXT_LINE1' some  text '", "O:\\"},
        {STATEMENT, "\\\\ text", "TEXT_LINE0' text'", "O:\\ O:\\"},
        {STATEMENT, "\\\\\\", "TEXT_LINE0'\\'", "O:\\ O:\\"},
        {STATEMENT, "\\ <<x>> 'q' \"r\" [s]\n", "TEXT_LINE1' <<x>> 'q' \"r\" [s]'", "O:\\"},
        {STATEMENT, "TEXT\n", "TEXT{}", "K:TEXT"},
        {STATEMENT, "TEXT TO v ADDITIVE NOSHOW\n", "TEXT{ADDITIVE, NOSHOW, TO=v}",
         "V:v K:TO K:ADDITIVE K:NOSHOW K:TEXT"},
        {STATEMENT, "TEXT TEXTMERGE FLAGS 1 PRETEXT 2\n", "TEXT{FLAGS=1, PRETEXT=2, TEXTMERGE}",
         "K:TEXTMERGE L:1 K:FLAGS L:2 K:PRETEXT K:TEXT"},
        {STATEMENT, "TEXT TO a TO b\n", "TEXT{TO=a}", "V:a K:TO V:b K:TO E:TO b K:TEXT"},
    };
    for (auto const& c : cases) expect_accepted(c);
    // TEXT must end its line with a line break.
    expect_rejected({STATEMENT, "TEXT", 1, 10, "TEXT"});
}

TEST(GrammarLines, LinesInsideText) {
    // An empty input is a valid empty line here. ENDTEXT counts in any case and after blanks, but
    // only as a whole word, so ENDTEXTX stays text.
    Accepted cases[] = {
        {TEXTLINE, "   \n", "TEXT_LINE1'   '", ""},
        {TEXTLINE, "\n", "TEXT_LINE1''", ""},
        {TEXTLINE, "", "TEXT_LINE1''", ""},
        {TEXTLINE, "  hello  <<x>>\n", "TEXT_LINE1'  hello  <<x>>'", ""},
        {TEXTLINE, "  ENDTEXT\n", "ENDTEXT{}", "K:ENDTEXT"},
        {TEXTLINE, "endtext and more", "ENDTEXT{}", "C: and more K:endtext"},
        {TEXTLINE, "ENDTEXTX", "TEXT_LINE1'ENDTEXTX'", ""},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarLines, RuntimeMacroLines) {
    // The line is cut into S parts, kept as written, and V parts, the names after &. For example,
    // "x = &y + 1" gives 'x = ', y and ' + 1'. A name ends before a dot, and quotes do not hide an
    // &. After IF, DO WHILE and SCAN only the rest of the line is cut up, its leading blank
    // included.
    Accepted cases[] = {
        {MACROLINE, "x = &y + 1\n", "MACRO_LINE<S'x = ' V'y' S' + 1'>", "M:x = &y + 1"},
        {MACROLINE, "&a&b", "MACRO_LINE<V'a' V'b'>", "M:&a&b"},
        {MACROLINE, "? '&x'", "MACRO_LINE<S'? '' V'x' S'''>", nullptr},
        {MACROLINE, "IF &cond", "IF<S' ' V'cond'>", "M: &cond K:IF"},
        {MACROLINE, "IF &a.b", "IF<S' ' V'a' S'.b'>", nullptr},
        {MACROLINE, "DO WHILE &c", "DO_WHILE<S' ' V'c'>", "M: &c K:DO K:WHILE"},
        {MACROLINE, "SCAN &x FOR y", "SCAN<S' ' V'x' S' FOR y'>", "M: &x FOR y K:SCAN"},
    };
    for (auto const& c : cases) expect_accepted(c);
    // Without any &name the line is no runtime-macro line: the action fails
    // and leaves the Scanner's error fields as they were.
    expect_rejected({MACROLINE, "x = y", 1, 0, ""});
}
