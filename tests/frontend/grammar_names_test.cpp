// Corpus of the rules of names, object paths, calls and lists.
#include <gtest/gtest.h>

#include "parse_harness.h"

using namespace parse_test;

// Checks how a word is read from its place: a keyword can serve as a variable, a function or a
// member, and a path can start at a name, a call, an array element or a bare dot. Trees print a
// path as path{...} with its parts in order. Member names send no events, though their indexes and
// arguments do. Empty places in lists are filled with .F. and send nothing.
TEST(GrammarNames, KeywordsAsNames) {
    Accepted cases[] = {
        {EXPRESSION, "DATE + VALUE(1) + a.date", "{{DATE + VALUE(1)} + path{a date}}",
         "V:DATE L:1 F:VALUE O:+ O:+"},
        {STATEMENT, "local = select", "ASSIGN(M.local, select)", "V:local V:select O:="},
        {EXPRESSION, "THIS", "THIS", "V:THIS"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarNames, Paths) {
    // A second index is a part of its own: a[1][2].b gives a[1], [2] and b. As the root of a path,
    // this sends a keyword event, while THIS alone is a variable. A call at the root sends no
    // function event, and M.a.b sends nothing at all.
    Accepted cases[] = {
        {EXPRESSION, "this.x", "path{this x}", "K:this"},
        {EXPRESSION, "THISFORM.x", "path{THISFORM x}", "K:THISFORM"},
        {EXPRESSION, "a.b", "path{a b}", ""},
        {EXPRESSION, "a -> b", "path{a b}", ""},
        {EXPRESSION, ".x", "path{<with> x}", ""},
        {EXPRESSION, "->x", "path{<with> x}", ""},
        {EXPRESSION, ".x.y[1]", "path{<with> x y[1]}", "L:1"},
        {EXPRESSION, "a.b[1].c", "path{a b[1] c}", "L:1"},
        {EXPRESSION, "a[1][2].b", "path{a[1] [2] b}", "L:1 L:2"},
        {EXPRESSION, "this[1].b", "path{this[1] b}", "L:1 K:this"},
        {EXPRESSION, "f(1).x", "path{f(1) x}", "L:1"},
        {EXPRESSION, "f().x", "path{f() x}", ""},
        {EXPRESSION, "f(1)[2]", "path{f(1) [2]}", "L:1 L:2"},
        {EXPRESSION, "M.a.b", "path{M: a b}", ""},
        {EXPRESSION, "a.b(1, 2).c[3]", "path{a b(1, 2) c[3]}", "L:1 L:2 L:3"},
        {EXPRESSION, "a.b[1][2]", "path{a b[1] [2]}", "L:1 L:2"},
        // AND, OR and NOT are no member names; other keywords are.
        {EXPRESSION, "a.select.value", "path{a select value}", ""},
    };
    for (auto const& c : cases) expect_accepted(c);
    expect_rejected({EXPRESSION, "a.and", 1, 10, "and"});
}

// .T., .F. and .NULL. are constants: a WITH path does not go on from a
// member named T, F or NULL, which stay reachable alone or through the
// object; other paths keep them as members anywhere.
TEST(GrammarNames, WithPathsLeaveTheDottedConstantsAlone) {
    // Only the first member after the opening dot is affected, and only when a dot follows it
    // directly: .t[1].x goes on because the index stands between, and .x.t.y because t comes
    // later.
    Accepted cases[] = {
        {EXPRESSION, ".T.", ".T.", "L:.T."},
        {EXPRESSION, ".NULL.", ".NULL.", "L:.NULL."},
        {EXPRESSION, ".T", "path{<with> T}", ""},
        {EXPRESSION, ".t[1].x", "path{<with> t[1] x}", "L:1"},
        {EXPRESSION, ".f(1).x", "path{<with> f(1) x}", "L:1"},
        {EXPRESSION, ".x.t.y", "path{<with> x t y}", ""},
        {EXPRESSION, ".select.value", "path{<with> select value}", ""},
        {EXPRESSION, "o.T.x", "path{o T x}", ""},
        {EXPRESSION, "o.null.f", "path{o null f}", ""},
    };
    for (auto const& c : cases) expect_accepted(c);
    // .T. is already a complete constant, so x is left over and the error falls on it. A blank
    // before x makes no difference, as the next case shows.
    expect_rejected({EXPRESSION, ".T.x", 1, 10, "x"});
    expect_rejected({EXPRESSION, ".F. x", 1, 10, "x"});
}

TEST(GrammarNames, ArgumentAndExpressionLists) {
    // Commas decide the length: two of them make three items even with nothing between, while f()
    // elsewhere in this file has none.
    Accepted cases[] = {
        {EXPRESSION, "f(,)", "f(.F., .F.)", "F:f"},
        {EXPRESSION, "f(,x)", "f(.F., x)", "V:x F:f"},
        {EXPRESSION, "f(x,)", "f(x, .F.)", "V:x F:f"},
        {EXPRESSION, "f(x,,y)", "f(x, .F., y)", "V:x V:y F:f"},
        {EXPRESSION, "f( , , )", "f(.F., .F., .F.)", "F:f"},
        {EXPRESSION, "f(@x, @a.b, @M.y)", "f(@x, @path{a b}, @M.y)", "V:x K:M F:f"},
        {EXPRESSION, "a[1,,2]", "M.a[1, .F., 2]", nullptr},
        {STATEMENT, "? ,a,", "ECHO1[.F., a, .F.]", "V:a"},
        {STATEMENT, "STORE 0 TO a, b[2], o.p", "STORE(0 -> [M.a, M.b[2], path{o p}])",
         "L:0 V:a V:b L:2 K:STORE K:TO"},
    };
    for (auto const& c : cases) expect_accepted(c);
}
