// UMATCH() and UREPLACE() through the built-in rows. Rows whose meaning
// python's re shares (groups, classes, anchors, the three flags) take re's
// answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/regex.h"
#include "runtime_rows.h"
#include "tarvokit/value_interface.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Adds the variables that tests pass by reference, so they can inspect what a row stored in them.
// This destructor body runs before that of RuntimeRows, so the three are released while the stack
// they need still exists.
struct Regex : RuntimeRows {
    ~Regex() override {
        groups.release(stack);
        rest.release(stack);
        count.release(stack);
    }
    // Array items count from 1. Item 1 is the whole match and group k is item k + 1, so a pattern
    // with two groups gives three texts.
    std::vector<std::string> group_texts() {
        std::vector<std::string> out;
        Array const* a = VarGetArray(&groups);
        for (size_t i = 1; i <= ArrayNumElements(a); ++i)
            out.push_back(VarGetString(ReadArrayItem(a, i, 0)).u8str());
        return out;
    }
    Variant groups, rest, count;
};

// The limit is set through a free function and not on a runtime, so it would outlast the test. The
// destructor puts the default back however the scope is left.
struct LimitGuard {
    explicit LimitGuard(int32_t steps) { set_regex_time_limit(steps); }
    ~LimitGuard() { set_regex_time_limit(default_regex_time_limit); }
};

TEST_F(Regex, MatchStoresGroupsAndTheRest) {
    EXPECT_EQ(function("umatch", {C("(a)(x)?"), C("cab"), Ref(&groups)}), "L:.T.");
    // The whole match "a", group 1 "a", and group 2, which took no part in the match. It is stored
    // as empty text, so later groups keep their numbers.
    EXPECT_EQ(group_texts(), (std::vector<std::string>{"a", "a", ""}));
    EXPECT_EQ(VarGetString(ReadArrayItem(VarGetArray(&groups), 1, 0)).get_charset()->get_row().name,
              std::string("utf-16le"));
    EXPECT_EQ(function("umatch", {C("b"), C("abc"), Ref(&groups), I(0), Ref(&rest)}), "L:.T.");
    EXPECT_EQ(show(rest), "C:c");
    // The alias row runs the same handler.
    EXPECT_EQ(function("ureg_match", {C("^c"), C("cab")}), "L:.T.");
}

TEST_F(Regex, MatchFollowsPythonsReOnSharedSyntax) {
    struct Case {
        char const* pattern;
        char const* text;
        // The rows show the values: 1 ignores case, 2 lets the dot match a newline, 4 lets ^ match
        // after a newline.
        int flags;
        char const* shown;  // "L:.F." or the whole match
    } const cases[] = {
        {"A", "a", 1, "a"},
        {"A", "a", 0, "L:.F."},
        {"a.b", "a\nb", 0, "L:.F."},
        {"a.b", "a\nb", 2, "a\nb"},
        {"^b", "a\nb", 0, "L:.F."},
        {"^b", "a\nb", 4, "b"},
        {"\\d+", "ab 123 4", 0, "123"},
        {"[^a-c]+", "abcxyzabc", 0, "xyz"},
        {"(\\w+)@(\\w+)", "mail me@home now", 0, "me@home"},
        {"x*", "abc", 0, ""},
        {"b$", "ab\n", 0, "b"},
        {"\u00e9+", "caf\u00e9\u00e9", 0, "\u00e9\u00e9"},
    };
    for (auto const& c : cases) {
        std::string shown =
            function("umatch", {C(c.pattern), C(c.text), Ref(&groups), I(c.flags)});
        // The groups are read only after a match, because a failed one leaves the previous case's
        // array in place. An empty match is still a match: "x*" on "abc" gives .T. and "".
        if (std::string(c.shown) == "L:.F.")
            EXPECT_EQ(shown, "L:.F.") << c.pattern;
        else {
            EXPECT_EQ(shown, "L:.T.") << c.pattern;
            EXPECT_EQ(group_texts().at(0), c.shown) << c.pattern;
        }
    }
}

TEST_F(Regex, NoMatchLeavesTheVariablesAlone) {
    // Integers that no match would store, so any write to either variable shows.
    groups.set_integer(7);
    rest.set_integer(8);
    EXPECT_EQ(function("umatch", {C("z"), C("abc"), Ref(&groups), I(0), Ref(&rest)}), "L:.F.");
    EXPECT_EQ(show(groups), "I:7");
    EXPECT_EQ(show(rest), "I:8");
}

TEST_F(Regex, NullPatternOrTextGivesNull) {
    EXPECT_EQ(function("umatch", {Null(), C("a")}), "X");
    EXPECT_EQ(function("umatch", {C("a"), Null()}), "X");
    EXPECT_EQ(function("ureplace", {C("a"), C("a"), Null()}), "X");
}

TEST_F(Regex, ReplaceEveryMatchAndCount) {
    // The matches are "x:" and "y:". Each becomes its group 1 in brackets, and the space between
    // them is copied unchanged.
    EXPECT_EQ(function("ureplace", {C("(\\w+):"), C("x: y:"), C("[$1]"), I(0), Ref(&count)}),
              "C:[x] [y]");
    EXPECT_EQ(charset_of_last(), "utf-16le");
    EXPECT_EQ(show(count), "I:2");
    // The count is written even when nothing matches, so the 2 of the previous call becomes 0.
    EXPECT_EQ(function("ureplace", {C("q"), C("x: y:"), C("-"), I(0), Ref(&count)}), "C:x: y:");
    EXPECT_EQ(show(count), "I:0");
    // The replacement is a backslash and a dollar sign, which stands for a plain dollar. Flag 1
    // lets "A" match all three letters.
    EXPECT_EQ(function("ureplace", {C("A"), C("aAa"), C("\\$"), I(1)}), "C:$$$");
    EXPECT_EQ(function("ureg_replace", {C("^"), C("a\nb"), C(">"), I(4)}), "C:>a\n>b");
}

TEST_F(Regex, BadPatternsAndReplacementsRaise9007AndTouchNothing) {
    groups.set_integer(7);
    count.set_integer(8);
    EXPECT_EQ(function("umatch", {C("\\q"), C("q"), Ref(&groups)}), "error 9007");
    EXPECT_EQ(message, "Syntax error in pattern reported by matching engine.");
    EXPECT_EQ(function("umatch", {C("("), C("x"), Ref(&groups)}), "error 9007");
    // The pattern has no groups, so $9 refers to nothing. The error comes before the count is
    // stored.
    EXPECT_EQ(function("ureplace", {C("a"), C("a"), C("$9"), I(0), Ref(&count)}), "error 9007");
    EXPECT_EQ(show(groups), "I:7");
    EXPECT_EQ(show(count), "I:8");
}

TEST_F(Regex, RunawayBacktrackingEndsWith9007) {
    LimitGuard limit(20);
    // The final "!" makes $ fail for every way of sharing the a's between the two nested repeats.
    // Forty letters can be split in 2^39 ways, so the low limit is reached long before the search
    // ends.
    std::string text(40, 'a');
    text += "!";
    groups.set_integer(7);
    EXPECT_EQ(function("umatch", {C("(a+)+$"), C(text.c_str()), Ref(&groups)}), "error 9007");
    EXPECT_EQ(show(groups), "I:7");
    EXPECT_EQ(function("ureplace", {C("(a+)+$"), C(text.c_str()), C("")}), "error 9007");
}

TEST_F(Regex, InvalidUtf8ReadsAsReplacementCharacter) {
    // The literal is split because a hex escape would otherwise take the "b" as another digit.
    EXPECT_EQ(function("umatch", {C("\uFFFD"), C("a\xff" "b"), Ref(&groups)}), "L:.T.");
    // The other way round: the stray byte is in the pattern, and the text holds a real U+FFFD.
    EXPECT_EQ(function("umatch", {C("a\xff"), C("xa\xef\xbf\xbd"), Ref(&groups)}), "L:.T.");
}

}  // namespace
