// Corpus of the constant, literal and column-definition rules: each line is
// parsed and the delivered tree and the events (syntax classes, semantic
// errors) are compared. See parse_harness.h for the rendering.
#include <gtest/gtest.h>

#include "parse_harness.h"

using namespace parse_test;

// Feeds single constants, and CREATE CURSOR or CREATE TABLE lines, to the parser and fixes both
// the value each one yields and the events it raises. A row holds the start rule, the source text,
// the rendered tree and the events in order; an L event quotes the literal as typed and an E event
// marks an error. Tables of good input go through expect_accepted, while expect_rejected takes
// input that must fail. A bad value is not a failed parse: its row is still accepted, with an E
// event and a substitute value in the tree.
TEST(GrammarConstants, Integers) {
    // The minus sign belongs to the literal, which lets -9223372036854775808 through although its
    // digits alone are one past the largest signed 64-bit value. A decimal that is too large stays
    // at that maximum. Hex digits fill the 64 bits directly, so sixteen F's read as -1 without an
    // error, while a seventeenth digit raises one.
    Accepted cases[] = {
        {EXPRESSION, "007", "7", "L:007"},
        {EXPRESSION, "0", "0", "L:0"},
        {EXPRESSION, "000", "0", "L:000"},
        {EXPRESSION, "-007", "-7", "L:-007"},
        {EXPRESSION, "-0", "0", "L:-0"},
        {EXPRESSION, "9223372036854775807", "9223372036854775807", "L:9223372036854775807"},
        {EXPRESSION, "-9223372036854775808", "-9223372036854775808", "L:-9223372036854775808"},
        // Out of range: an error at the literal, and still a constant.
        {EXPRESSION, "9223372036854775808", "9223372036854775807",
         "E:9223372036854775808 L:9223372036854775808"},
        {EXPRESSION, "0x1F", "31", "L:0x1F"},
        {EXPRESSION, "0X1f", "31", "L:0X1f"},
        {EXPRESSION, "0xFFFFFFFFFFFFFFFF", "-1", "L:0xFFFFFFFFFFFFFFFF"},
        {EXPRESSION, "0x10000000000000000", "-1", "E:0x10000000000000000 L:0x10000000000000000"},
        {EXPRESSION, "0x", "0", "E:0x L:0x"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

// The number after d counts the digits typed after the point: 1.50 keeps 2 although its value
// prints as 1.5, and 5. has 0. Currency is rounded to four decimals, so $12.34567 becomes
// $12.3457. An amount out of range turns into zero with an error, unlike an integer, which stays
// at its limit.
TEST(GrammarConstants, DecimalsAndCurrency) {
    Accepted cases[] = {
        {EXPRESSION, "1.50", "1.5d2", "L:1.50"},
        {EXPRESSION, ".5", "0.5d1", "L:.5"},
        {EXPRESSION, "5.", "5d0", "L:5."},
        {EXPRESSION, "$12.3456", "$12.3456", "L:$12.3456"},
        {EXPRESSION, "$ 12", "$12.0000", "L:$ 12"},
        {EXPRESSION, "$12.34567", "$12.3457", "L:$12.34567"},
        {EXPRESSION, "$9999999999999999", "$0.0000", "E:$9999999999999999 L:$9999999999999999"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarConstants, DecimalLiteralsOfAnyLength) {
    // A literal longer than any fixed buffer keeps all its digits.
    std::string digits(300, '1');
    Outcome o = parse("0." + digits, EXPRESSION);
    ASSERT_EQ(o.result, 0);
    // The rendering shows only six digits of the value, so d300 proves the count of decimals and
    // the event text below proves that the whole literal was read.
    EXPECT_EQ(o.tree, "0.111111d300");
    EXPECT_EQ(o.events_text(), "L:0." + digits);
}

// Two hex digits make one byte, so an odd count gets a zero on the left: 0h123 becomes the bytes
// 01 and 23. A lone 0h is an empty binary string and raises no error, unlike a lone 0x.
TEST(GrammarConstants, BinaryStrings) {
    Accepted cases[] = {
        {EXPRESSION, "0h0A0B", "0h0a0b", "L:0h0A0B"},
        {EXPRESSION, "0h123", "0h0123", "L:0h123"},
        {EXPRESSION, "0h", "0h", "L:0h"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

// Trees print strings in single quotes whatever the source used, without escaping, so 'a'b' in a
// tree is one string. A bracketed string ends at the first closing bracket, and an opening one
// inside it is plain text. The L event of U32"abc" leaves the prefix out.
TEST(GrammarConstants, QuotedStrings) {
    Accepted cases[] = {
        {EXPRESSION, "'a\"b'", "'a\"b'", "L:'a\"b'"},
        {EXPRESSION, "\"a'b\"", "'a'b'", "L:\"a'b\""},
        {EXPRESSION, "[a[b]", "'a[b'", "L:[a[b]"},
        {EXPRESSION, "'   '", "'   '", "L:'   '"},
        {EXPRESSION, "''", "''", "L:''"},
        {EXPRESSION, "\"\"", "''", "L:\"\""},
        {EXPRESSION, "[]", "''", "L:[]"},
        {EXPRESSION, "'a, b; c & d'", "'a, b; c & d'", "L:'a, b; c & d'"},
        {EXPRESSION, "U32\"abc\"", "U32'abc'", "L:\"abc\""},
        // No escapes inside quotes: 'it''s' is 'it' followed by another
        // string, and an expression ends where its start rule is complete.
        {EXPRESSION, "'it''s'", "'it'", "L:'it'"},
    };
    for (auto const& c : cases) expect_accepted(c);
    // A statement has to be used up to its end, so the second string, which the expression rule
    // could leave unread, is an error here.
    expect_rejected({STATEMENT, "? 'it''s'", 1, 10, "'"});
}

TEST(GrammarConstants, DatesAndDatetimes) {
    // Dates render as Julian day numbers and times as milliseconds: 2024-1-2 is day 2460312, and
    // 3:4:5 is (3*3600 + 4*60 + 5) * 1000 = 11045000. An impossible day, month or hour clears the
    // whole value, both parts of a datetime included, and its E event follows the L event, where
    // numbers raise E first. All zeros is the empty date and no error. Separators without digits
    // are empty too, and colons among them make the value a datetime.
    Accepted cases[] = {
        {EXPRESSION, "{^2024-02-29}", "date:2460370", "L:{^2024-02-29}"},
        {EXPRESSION, "{ ^ 2024 - 2 - 29 }", "date:2460370", "L:{ ^ 2024 - 2 - 29 }"},
        {EXPRESSION, "{^2023-02-29}", "date:0", "L:{^2023-02-29} E:{^2023-02-29}"},
        {EXPRESSION, "{^2023-13-01}", "date:0", "L:{^2023-13-01} E:{^2023-13-01}"},
        {EXPRESSION, "{^2023-00-10}", "date:0", "L:{^2023-00-10} E:{^2023-00-10}"},
        {EXPRESSION, "{^0-0-0}", "date:0", "L:{^0-0-0}"},
        {EXPRESSION, "{^2024-1-2 3:4:5}", "datetime:2460312+11045000", "L:{^2024-1-2 3:4:5}"},
        {EXPRESSION, "{^2024-01-01 24:00:00}", "datetime:0+0",
         "L:{^2024-01-01 24:00:00} E:{^2024-01-01 24:00:00}"},
        {EXPRESSION, "{^2024-02-30 10:00:00}", "datetime:0+0",
         "L:{^2024-02-30 10:00:00} E:{^2024-02-30 10:00:00}"},
        {EXPRESSION, "{}", "date:0", "L:{}"},
        {EXPRESSION, "{ }", "date:0", "L:{ }"},
        {EXPRESSION, "{..}", "date:0", "L:{..}"},
        {EXPRESSION, "{--}", "date:0", "L:{--}"},
        {EXPRESSION, "{ . - }", "date:0", "L:{ . - }"},
        {EXPRESSION, "{..::}", "datetime:0+0", "L:{..::}"},
        {EXPRESSION, "{ - - : : }", "datetime:0+0", "L:{ - - : : }"},
    };
    for (auto const& c : cases) expect_accepted(c);
    Rejected rejected[] = {
        {EXPRESSION, "{//}", 1, 10, "/"},
        // The time needs a blank after the day.
        {EXPRESSION, "{^2024-01-01T10:00:00}", 1, 10, "T10"},
    };
    for (auto const& c : rejected) expect_rejected(c);
}

TEST(GrammarConstants, LogicalAndNull) {
    Accepted cases[] = {
        {EXPRESSION, ".NULL.", ".NULL.", "L:.NULL."},
        {EXPRESSION, "NULL", ".NULL.", "L:NULL"},
        {EXPRESSION, ".T.", ".T.", "L:.T."},
        {EXPRESSION, ".f.", ".F.", "L:.f."},
        {EXPRESSION, "TRUE", ".T.", "L:TRUE"},
        {EXPRESSION, "False", ".F.", "L:False"},
    };
    for (auto const& c : cases) expect_accepted(c);
    // The dots and the letter form one literal, so blanks between them break it.
    expect_rejected({EXPRESSION, ". T .", 1, 10, "."});
}

TEST(GrammarConstants, ColumnDefinitions) {
    // A column renders as name, type number, width, decimals and options, with .NULL. for a size
    // that was not given. N(10,2) fills both sizes, while the single number of B(2) goes to the
    // decimals. Long and short type words share a number, as C and CHAR do with 2. The event of
    // the type word comes after those of its sizes and options.
    Accepted cases[] = {
        {STATEMENT,
         "CREATE CURSOR c (NAME C(10) NOT NULL, PRICE N(10,2), RATE B(2), "
         "ID I AUTOINC NEXTVALUE 100 STEP 5)",
         "CREATE_TABLE cursor name:c n=4{} (name:NAME 2 10 .NULL.{NOT}; name:PRICE 11 10 2{}; "
         "name:RATE 7 .NULL. 2{}; name:ID 3 .NULL. .NULL.{AUTOINC, NEXTVALUE=100, STEP=5})",
         "L:c L:NAME L:10 K:NULL K:NOT K:C L:PRICE L:10 L:2 K:N L:RATE L:2 K:B L:ID K:AUTOINC "
         "L:100 K:NEXTVALUE L:5 K:STEP K:I K:CREATE K:CURSOR"},
        {STATEMENT,
         "CREATE TABLE data.dbf (a W, b Y, c D, d T, e G, f L, g M, h F(5,1), i Q(4), j V(20), "
         "k F, l N, m V, n Q, o CHAR, p DOUBLE, q DATE NOCPTRANS, r BLOB)",
         "CREATE_TABLE table 'data.dbf' n=18{} (name:a 1 .NULL. .NULL.{}; name:b 4 .NULL. .NULL.{}; "
         "name:c 5 .NULL. .NULL.{}; name:d 6 .NULL. .NULL.{}; name:e 8 .NULL. .NULL.{}; "
         "name:f 9 .NULL. .NULL.{}; name:g 10 .NULL. .NULL.{}; name:h 12 5 1{}; "
         "name:i 13 4 .NULL.{}; name:j 14 20 .NULL.{}; name:k 12 .NULL. .NULL.{}; "
         "name:l 11 .NULL. .NULL.{}; name:m 14 .NULL. .NULL.{}; name:n 13 .NULL. .NULL.{}; "
         "name:o 2 .NULL. .NULL.{}; name:p 7 .NULL. .NULL.{}; name:q 5 .NULL. .NULL.{NOCPTRANS}; "
         "name:r 1 .NULL. .NULL.{})",
         nullptr},
        // A repeated column option is reported at the repeat and dropped.
        {STATEMENT, "CREATE CURSOR c (X C NULL NULL)",
         "CREATE_TABLE cursor name:c n=1{} (name:X 2 .NULL. .NULL.{NULL})",
         "L:c L:X K:NULL K:NULL E:NULL K:C K:CREATE K:CURSOR"},
        // A column name may be an expression.
        {STATEMENT, "CREATE CURSOR c ((n) I)", "CREATE_TABLE cursor name:c n=1{} ((n) 3 .NULL. .NULL.{})",
         nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
    // B takes its decimals only directly after the type word.
    expect_rejected({STATEMENT, "CREATE CURSOR c (RATE B (2))", 1, 10, "("});
}
