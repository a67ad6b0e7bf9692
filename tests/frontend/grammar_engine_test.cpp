// The parse engine: token numbers shared with the Scanner, results and
// error codes of failed runs, resolution by priority, the stack limit,
// locations, runs without a callback, and robustness on arbitrary input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "frontend/operand_path.h"
#include "frontend/option.h"
#include "frontend/token_numbers.h"
#include "frontend/xbase_parser.h"
#include "parse_harness.h"

using namespace parse_test;
using namespace tarvokit;

TEST(GrammarEngine, TerminalNumbersAreTheScannersNumbers) {
    EXPECT_EQ(TOK_END, token::END);
    EXPECT_EQ(TOK_NEWLINE, token::NEWLINE);
    EXPECT_EQ(TOK_BLANK, token::BLANK);
    EXPECT_EQ(TOK_OTHERCHAR, token::OTHERCHAR);
    EXPECT_EQ(TOK_START_STATEMENT, token::START_STATEMENT);
    EXPECT_EQ(TOK_START_MACROLINE, token::START_MACROLINE);
    EXPECT_EQ(TOK_START_TEXTLINE, token::START_TEXTLINE);
    EXPECT_EQ(TOK_START_EXPRESSION, token::START_EXPRESSION);
    EXPECT_EQ(TOK_START_OPERAND, token::START_OPERAND);
    EXPECT_EQ(TOK_BINNUM, token::BINNUM);
    EXPECT_EQ(TOK_HEXNUM, token::HEXNUM);
    EXPECT_EQ(TOK_IDENT, token::IDENT);
    EXPECT_EQ(TOK_NUMBER, token::NUMBER);
    EXPECT_EQ(TOK_KW_UNSPELLED, token::UNSPELLED_KEYWORD);
    int keywords = 0;
#define CHECK_KEYWORD(id, spelling, number, abbreviation) \
    EXPECT_EQ(TOK_KW_##id, number) << spelling;           \
    ++keywords;
    TARVOKIT_KEYWORD_TOKENS(CHECK_KEYWORD)
#undef CHECK_KEYWORD
    EXPECT_EQ(keywords, token::KEYWORD_COUNT);
}

TEST(GrammarEngine, EveryKeywordIsAlsoAName) {
    // Every keyword (in any case) can name a function. The call stands in
    // an assignment: alone on a line, IF(1), CASE(1), RETURN(1) and the like
    // are the statements of those keywords. Inside an expression NOT(1) is
    // the operator NOT over (1).
    int checked = 0;
#define CALL_KEYWORD(id, spelling, number, abbreviation)                        \
    {                                                                           \
        std::string word = spelling;                                            \
        for (char& c : word) c = static_cast<char>(std::tolower(c));            \
        std::string value = word == "not" ? "not((1))" : word + "(1)";          \
        expect_accepted({STATEMENT, ("x = " + word + "(1)").c_str(),            \
                         ("ASSIGN(M.x, " + value + ")").c_str(), nullptr});     \
        ++checked;                                                              \
    }
    TARVOKIT_KEYWORD_TOKENS(CALL_KEYWORD)
#undef CALL_KEYWORD
    EXPECT_EQ(checked, 231);
}

TEST(GrammarEngine, FailedRuns) {
    Rejected cases[] = {
        // Only the end: a syntax error at the end position.
        {STATEMENT, "", 1, 10, ""},
        {STATEMENT, "x = = 1", 1, 10, "="},
        {STATEMENT, "x = (1", 1, 10, "1"},
        {EXPRESSION, "", 1, 10, ""},
        // Two readings of equal priority: IMPORTS of the file "=x", or an
        // assignment to a variable named IMPORTS.
        {STATEMENT, "IMPORTS =x", 1, 9012, "IMPORTS =x"},
        // A trailing comma and blank in DECLARE parameters: the blank may
        // belong to the empty last parameter list or to the line end.
        {STATEMENT, "DECLARE f IN lib INTEGER, ", 1, 9012, "DECLARE f IN lib INTEGER, "},
    };
    for (auto const& c : cases) expect_rejected(c);

    Outcome empty = parse("", STATEMENT);
    EXPECT_EQ(empty.error_code, 10);
}

TEST(GrammarEngine, OnlyTheWinningReadingSendsItsEvents) {
    // THIS as a path root reads as a keyword (priority 2) and as a name
    // (priority 1): one keyword class, no variable class.
    Outcome path = parse("x = this.a", STATEMENT);
    ASSERT_EQ(path.result, 0);
    EXPECT_EQ(path.events_text(), "V:x K:this O:=");
    // ELSE = 1 is an assignment (priority 3), not an ELSE line with a
    // comment (priority 1): no keyword class, no comment class.
    Outcome assign = parse("ELSE = 1", STATEMENT);
    EXPECT_EQ(assign.events_text(), "V:ELSE L:1 O:=");
}

TEST(GrammarEngine, StackLimit) {
    std::string deep = "x = " + std::string(60000, '(') + "1" + std::string(60000, ')');
    Outcome o = parse(deep, STATEMENT);
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(o.error_code, 9013);
    EXPECT_EQ(o.deliveries, 0);

    // Deep but within the limit.
    std::string nested = "x = " + std::string(2000, '(') + "1" + std::string(2000, ')');
    Outcome ok = parse(nested, STATEMENT);
    EXPECT_EQ(ok.result, 0);
}

namespace {

struct Pos {
    int line, column, byte;
};

void expect_span(document_location_st const& at, Pos start, Pos end) {
    EXPECT_EQ(at.start.line, start.line);
    EXPECT_EQ(at.start.column, start.column);
    EXPECT_EQ(at.start.byte_offset, start.byte);
    EXPECT_EQ(at.end.line, end.line);
    EXPECT_EQ(at.end.column, end.column);
    EXPECT_EQ(at.end.byte_offset, end.byte);
}

}  // namespace

TEST(GrammarEngine, Locations) {
    // A statement spans its line, the line break included.
    Outcome line = parse("x = f( )\n", STATEMENT);
    ASSERT_EQ(line.result, 0);
    expect_span(line.delivered_at, {1, 1, 0}, {2, 1, 9});
    expect_span(line.statement->location, {1, 1, 0}, {2, 1, 9});
    auto* assign = static_cast<Cmd_Assign*>(line.statement.get());
    expect_span(assign->target->location, {1, 1, 0}, {1, 2, 1});
    auto* call = static_cast<FunctionCall*>(assign->value);
    expect_span(call->location, {1, 5, 4}, {1, 9, 8});
    // f( ): the empty list lies on the blank; f(): an empty span after "(".
    expect_span(call->args->location, {1, 7, 6}, {1, 8, 7});
    Outcome tight = parse("f()", EXPRESSION);
    expect_span(static_cast<FunctionCall*>(tight.operand.get())->args->location, {1, 3, 2},
                {1, 3, 2});

    // An expression is delivered at its own span, blanks before it aside.
    Outcome expr = parse("  a + b", EXPRESSION);
    expect_span(expr.delivered_at, {1, 3, 2}, {1, 8, 7});

    // Options of CREATE are located at their values.
    Outcome create = parse("CREATE CURSOR c CODEPAGE = 437 (a I)", STATEMENT);
    ASSERT_EQ(create.result, 0);
    auto* table = static_cast<Cmd_CreateTable*>(create.statement.get());
    expect_span(table->options->find("codepage")->location, {1, 28, 27}, {1, 31, 30});
    expect_span(table->column_count->location, {1, 15, 14}, {1, 16, 15});

    // Lines inside TEXT: delivered at the text; ENDTEXT at its keyword.
    Outcome text = parse("ab\n", TEXTLINE);
    expect_span(text.delivered_at, {1, 1, 0}, {1, 3, 2});
    Outcome endtext = parse("  ENDTEXT", TEXTLINE);
    expect_span(endtext.delivered_at, {1, 3, 2}, {1, 10, 9});

    // Runtime-macro conditions are located at their first keyword.
    Outcome macro = parse("DO WHILE &c", MACROLINE);
    expect_span(macro.delivered_at, {1, 1, 0}, {1, 3, 2});
    expect_span(macro.statement->location, {1, 1, 0}, {1, 3, 2});
}

TEST(GrammarEngine, RunsWithoutACallbackAcceptAndFreeTheirResult) {
    // LeakSanitizer checks that the statements made here are freed.
    for (char const* text : {"LOCAL a, b[3] AS Integer", "x = f(1) + a.b[2]", "TEXT TO v\n",
                             "CREATE CURSOR c (a I, b C(10))"}) {
        Outcome o = parse(text, STATEMENT, false);
        EXPECT_EQ(o.result, 0) << text;
        EXPECT_EQ(o.deliveries, 0);
    }
    EXPECT_EQ(parse("x = &y", MACROLINE, false).result, 0);
    EXPECT_EQ(parse("a", TEXTLINE, false).result, 0);
    EXPECT_EQ(parse("IMPORTS =x", STATEMENT, false).result, 1);
}

TEST(GrammarEngine, ArbitraryInputNeverBreaksTheParser) {
    // Token soup from every start token: each run ends with a result, and
    // (under the sanitizers) without leaks or invalid accesses.
    char const* words[] = {"x", " ", "=", "1", ".", "(", ")", "[", "]", ",", "-", ">", "M",
                           "@", "&", "'", "\"", "AS", "IN", "f", "{", "}", "^", "NOT", "AND",
                           "!", "+", "*", "$", "#", "THIS", "?", "LOCAL", "ENDIF", "NOTE",
                           "PRIVATE", "ALL", "DECLARE", "INTEGER", "CREATE", "CURSOR", "C",
                           "NULL", ":", "0x1", "0h1", "TO", "IF", "SCAN", "ENDTEXT", "\t",
                           "a.b", "\\", "TEXT", "STORE", "CAST", "T", ".AND.", "\n", "1.5"};
    int const count = sizeof words / sizeof words[0];
    std::srand(20240229);
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        int length = 1 + std::rand() % 8;
        for (int k = 0; k < length; ++k) line += words[std::rand() % count];
        int start = token::START_STATEMENT + std::rand() % 5;
        Outcome o = parse(line, start);
        ASSERT_TRUE(o.result == 0 || o.result == 1) << line;
        EXPECT_EQ(o.deliveries, o.result == 0 ? 1 : 0) << line;
        if (o.result == 0) ++accepted;
    }
    EXPECT_GT(accepted, 100);
}

TEST(GrammarEngine, RunsOnSeveralThreadsAtOnce) {
    char const* lines[] = {"x = a .AND. f(1, , 2)", "LOCAL a, b[3] AS Integer",
                           "CREATE CURSOR c (a I, b N(10,2))", "IMPORTS =x", "this.m(1)"};
    std::vector<std::string> expected;
    for (char const* line : lines) {
        Outcome o = parse(line, STATEMENT);
        expected.push_back(o.tree + "|" + o.events_text() + "|" + std::to_string(o.error_code));
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 100; ++round) {
                for (size_t i = 0; i < expected.size(); ++i) {
                    Outcome o = parse(lines[i], STATEMENT);
                    std::string got = o.tree + "|" + o.events_text() + "|" + std::to_string(o.error_code);
                    if (got != expected[i]) ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int count : mismatches) EXPECT_EQ(count, 0);
}
