// The generated token-number header: the keyword list has the expected size,
// runs in order over 264-495 with 399 left out, and carries the abbreviations.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontend/token_numbers.h"

namespace {

struct KeywordEntry {
    std::string name;
    int token;
    int abbreviation;
};

// Expands the header's keyword list into rows through a macro that keeps the spelling, number and
// abbreviation and drops the identifier. The rows keep the header's order, which the range test
// relies on.
std::vector<KeywordEntry> all_keywords() {
    return {
#define TARVOKIT_ENTRY(id, spelling, number, abbrev) {spelling, number, abbrev},
        TARVOKIT_KEYWORD_TOKENS(TARVOKIT_ENTRY)
#undef TARVOKIT_ENTRY
    };
}

TEST(TokenNumbers, KeywordListCoversTheKeywordRangeInOrder) {
    auto rows = all_keywords();
    // From 264 to 495 there are 232 numbers; leaving out 399 makes 231. The assertion also guards
    // front() and back() below against an empty list.
    ASSERT_EQ(rows.size(), 231u);
    ASSERT_EQ(tarvokit::token::KEYWORD_COUNT, 231);

    std::set<int> seen;
    int expected = tarvokit::token::FIRST_KEYWORD;
    for (auto const& row : rows) {
        // Steps over the number without a spelling, so 398 is followed by 400.
        if (expected == tarvokit::token::UNSPELLED_KEYWORD) ++expected;
        EXPECT_EQ(row.token, expected) << row.name;
        seen.insert(row.token);
        ++expected;
    }
    EXPECT_EQ(rows.front().token, 264);
    EXPECT_EQ(rows.back().token, 495);
    EXPECT_EQ(seen.count(399), 0u);
    // The loop leaves expected one past the last token.
    EXPECT_EQ(expected - 1, tarvokit::token::LAST_KEYWORD);
}

// An abbreviation is the length of the short form, 4 or 5, and 0 means that only the full word
// counts. The three totals add up to the 231 keywords.
TEST(TokenNumbers, AbbreviationCounts) {
    int four = 0, five = 0, full_only = 0;
    for (auto const& row : all_keywords()) {
        if (row.abbreviation == 4) ++four;
        else if (row.abbreviation == 5) ++five;
        else if (row.abbreviation == 0) ++full_only;
        else ADD_FAILURE() << row.name << " has abbreviation " << row.abbreviation;
        if (row.abbreviation) {
            // A short form as long as the word itself would shorten nothing.
            EXPECT_LT(row.abbreviation, (int)row.name.size()) << row.name;
        }
    }
    EXPECT_EQ(four, 52);
    EXPECT_EQ(five, 7);
    EXPECT_EQ(full_only, 172);
}

// Pins numbers at both ends of the keyword range and around the gap at 399, along with the tokens
// outside that range.
TEST(TokenNumbers, FixedPointsOfTheTerminalTable) {
    using namespace tarvokit::token;
    struct { int actual, expected; char const* what; } cases[] = {
        {END, 0, "END"},           {NEWLINE, 10, "NEWLINE"},
        {BLANK, 32, "BLANK"},      {ERROR_TOKEN, 256, "error"},
        {OTHERCHAR, 258, "OTHERCHAR"},
        {START_STATEMENT, 259, "START_STATEMENT"}, {START_MACROLINE, 260, "START_MACROLINE"},
        {START_TEXTLINE, 261, "START_TEXTLINE"},   {START_EXPRESSION, 262, "START_EXPRESSION"},
        {START_OPERAND, 263, "START_OPERAND"},
        {BINNUM, 496, "BINNUM"},   {HEXNUM, 497, "HEXNUM"},
        {IDENT, 498, "IDENT"},     {NUMBER, 499, "NUMBER"},
        {KW_ADD, 264, "ADD"},      {KW_NEXTVALUE, 398, "NEXTVALUE"},
        {KW_NOCPTRANS, 400, "NOCPTRANS"}, {KW_END, 328, "END keyword"},
        {KW_TRUE, 473, "TRUE"},    {KW_ZAP, 495, "ZAP"},
    };
    for (auto const& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

}  // namespace
