// Corpus of the expression rules: operators at their precedence, prefix
// operators, calls, CAST and variables, with their syntax-class and call
// events.
#include <gtest/gtest.h>

#include "parse_harness.h"

using namespace parse_test;

// Tables of expression texts go through expect_accepted, which takes a start token, the text, the
// expected tree and the expected events; expect_rejected takes the texts that must fail. Binary
// nodes print in braces, so the nesting shows precedence and grouping. Events follow the order in
// which parts are completed: operands first, then their operator, and arguments before the
// function name. Rows with nullptr give no event text. The closing tests cover the narrower
// operand start token and runs without a callback.
TEST(GrammarExpressions, BinaryOperators) {
    Accepted cases[] = {
        {EXPRESSION, "a = b = c", "{{a = b} = c}", "V:a V:b O:= V:c O:="},
        {EXPRESSION, "a $ b", "{a $ b}", "V:a V:b O:$"},
        {EXPRESSION, "a # b", "not({a = b})", "V:a V:b O:#"},
        {EXPRESSION, "a <> b", "{a <> b}", "V:a V:b O:< O:>"},
        {EXPRESSION, "a != b", "{a <> b}", "V:a V:b O:! O:="},
        {EXPRESSION, "a <= b", "{a <= b}", "V:a V:b O:< O:="},
        {EXPRESSION, "a =< b", "{a <= b}", "V:a V:b O:= O:<"},
        {EXPRESSION, "a >= b", "{a >= b}", "V:a V:b O:> O:="},
        {EXPRESSION, "a => b", "{a >= b}", "V:a V:b O:= O:>"},
        {EXPRESSION, "a == b", "{a == b}", "V:a V:b O:= O:="},
        {EXPRESSION, "a<b", "{a < b}", "V:a V:b O:<"},
        {EXPRESSION, "a>b", "{a > b}", "V:a V:b O:>"},
        {EXPRESSION, "a % b / c", "{{a % b} / c}", "V:a V:b O:% V:c O:/"},
        {EXPRESSION, "a ** b", "{a ^ b}", "V:a V:b O:* O:*"},
        {EXPRESSION, "a  +  b", "{a + b}", "V:a V:b O:+"},
        {EXPRESSION, "a AND b", "{a and b}", "V:a V:b O:AND"},
        {EXPRESSION, "a or b", "{a or b}", "V:a V:b O:or"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarExpressions, Precedence) {
    // Powers group to the left like minus: 2^3^2 is {{2 ^ 3} ^ 2}, which is 64, where grouping to
    // the right would give 512. A blank changes the reading of a minus: "-2" is one literal, but
    // "- 2" is a prefix operator on 2 and sends O:- after L:2. NOT takes in the whole comparison a
    // = b.
    Accepted cases[] = {
        {EXPRESSION, "a OR b AND c", "{a or {b and c}}", nullptr},
        {EXPRESSION, "NOT a = b", "not({a = b})", nullptr},
        {EXPRESSION, "a + b * c", "{a + {b * c}}", nullptr},
        {EXPRESSION, "a - b - c", "{{a - b} - c}", nullptr},
        {EXPRESSION, "2^3^2", "{{2 ^ 3} ^ 2}", nullptr},
        // -2 is a negative literal; a prefix minus binds tighter than ^.
        {EXPRESSION, "-2^2", "{-2 ^ 2}", "L:-2 L:2 O:^"},
        {EXPRESSION, "-x^2", "{neg(x) ^ 2}", "V:x O:- L:2 O:^"},
        {EXPRESSION, "- 2", "neg(2)", "L:2 O:-"},
        {EXPRESSION, "a < b + 1 AND c", "{{a < {b + 1}} and c}", nullptr},
        {EXPRESSION, "(a OR b) AND c", "{({a or b}) and c}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

// In 1.OR.f() the literal event is L:1, so the dot goes to the operator and not to the number. A
// single dot still makes a path, as in b.c after .AND. here. The tree does not tell .AND. from
// AND; only the event text keeps the dots.
TEST(GrammarExpressions, DottedLogicalOperators) {
    // The dotted operators are operators, also between names that could
    // otherwise form an object path, and after a number.
    Accepted cases[] = {
        {EXPRESSION, "a .AND. b", "{a and b}", "V:a V:b O:.AND."},
        {EXPRESSION, "a.AND.b", "{a and b}", "V:a V:b O:.AND."},
        {EXPRESSION, "a .AND. b .AND. c", "{{a and b} and c}", "V:a V:b O:.AND. V:c O:.AND."},
        {EXPRESSION, "a .or. b .OR. c", "{{a or b} or c}", nullptr},
        {EXPRESSION, "a .AND. b .OR. c", "{{a and b} or c}", nullptr},
        {EXPRESSION, "x=1.AND.y=2", "{{x = 1} and {y = 2}}", nullptr},
        {EXPRESSION, "1.OR.f()", "{1 or f()}", "L:1 F:f O:.OR."},
        {EXPRESSION, "a .AND. b.c", "{a and path{b c}}", nullptr},
        {EXPRESSION, "a .OR. b .AND. .NOT. c", "{a or {b and not(c)}}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarExpressions, PrefixOperators) {
    // A prefix plus leaves no node, only its event, so +x has the tree of x. Parentheses are the
    // reverse: they stay in the tree but send no event.
    Accepted cases[] = {
        {EXPRESSION, "NOT NOT a", "not(not(a))", "V:a O:NOT O:NOT"},
        {EXPRESSION, "!a", "not(a)", "V:a O:!"},
        {EXPRESSION, ".NOT. a", "not(a)", "V:a O:.NOT."},
        {EXPRESSION, "+x", "x", "V:x O:+"},
        {EXPRESSION, "(x)", "(x)", "V:x"},
        {EXPRESSION, "( x )", "(x)", "V:x"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarExpressions, CallsAndVariables) {
    // Brackets and parentheses differ here: x[1] is an element of variable x and sends V:x first,
    // while x(1) is a call and sends F:x after its argument. The three spellings of M.x share one
    // tree and send K:M but no variable event. The type name after AS in CAST sends no event.
    Accepted cases[] = {
        {EXPRESSION, "x", "x", "V:x"},
        {EXPRESSION, "x[1]", "M.x[1]", "V:x L:1"},
        {EXPRESSION, "x[1, 2]", "M.x[1, 2]", "V:x L:1 L:2"},
        {EXPRESSION, "x(1)", "x(1)", "L:1 F:x"},
        {EXPRESSION, "M.x", "M.x", "K:M"},
        {EXPRESSION, "M->x", "M.x", "K:M"},
        {EXPRESSION, "M . x", "M.x", "K:M"},
        {EXPRESSION, "f()", "f()", "F:f"},
        {EXPRESSION, "f(a, b)", "f(a, b)", "V:a V:b F:f"},
        {EXPRESSION, "CAST(x AS Integer)", "CAST(x, 'Integer')", "V:x F:CAST"},
        {EXPRESSION, "cast( (1+2) AS N )", "CAST(({1 + 2}), 'N')", nullptr},
        {EXPRESSION, "f(g(1))", "f(g(1))", "L:1 F:g F:f"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarExpressions, OperandStart) {
    Accepted cases[] = {
        {OPERAND, "-x", "neg(x)", "V:x O:-"},
        {OPERAND, "  a.b", "path{a b}", ""},
        {OPERAND, "f(1)", "f(1)", "L:1 F:f"},
    };
    // Prefix operators, paths and calls are operands, but a binary operator ends one, so x + 1
    // fails at the plus. An operand in parentheses may hold a sum, which is why cast( (1+2) AS N )
    // is accepted above and CAST(1+2 AS N) is not.
    for (auto const& c : cases) expect_accepted(c);
    // An operand is no binary expression.
    expect_rejected({OPERAND, "x + 1", 1, 10, "+"});
    // CAST takes an operand.
    expect_rejected({EXPRESSION, "CAST(1+2 AS N)", 1, 10, "AS"});
}

TEST(GrammarExpressions, WithoutACallbackNothingIsSent) {
    // The second text is a date that does not exist and the third is one above the largest signed
    // 64-bit integer. Both still end with result 0, with or without a callback.
    for (char const* text : {"a + f(b) * 2", "{^2024-02-30}", "9223372036854775808"}) {
        Outcome with = parse(text, EXPRESSION, true);
        Outcome without = parse(text, EXPRESSION, false);
        EXPECT_EQ(with.result, 0);
        EXPECT_EQ(without.result, 0);
        // Shows that the text does send events, so the empty list checked next comes from the
        // missing callback.
        EXPECT_FALSE(with.events.empty());
        EXPECT_TRUE(without.events.empty());
        EXPECT_EQ(without.deliveries, 0);  // the operand is freed by the run (LeakSanitizer checks)
    }
}
