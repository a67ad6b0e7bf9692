// The Scanner: keyword recognition with abbreviations, the token stream the
// parser sees, the error hook, and the keyword map's construction.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontend/keywords.h"
#include "frontend/scanner.h"
#include "frontend/token_numbers.h"
#include "frontend/tokenizer.h"
#include "tarvokit/charset.h"

namespace {

using namespace tarvokit;

// Room for the parser's 32-byte value; the Scanner fills its token-text form.
struct ValueSlot {
    // The 8-byte alignment suits the pointers and 64-bit length in the scan_string_st that text()
    // reads from the front of the buffer.
    alignas(8) unsigned char bytes[32];
    XBASESTYPE* get() { return reinterpret_cast<XBASESTYPE*>(bytes); }
    // Call this only after lex has returned a token other than the start symbol, since the bytes
    // are otherwise uninitialised. Copying with memcpy avoids reading the raw buffer through a
    // pointer of another type.
    scan_string_st text() const {
        scan_string_st s;
        std::memcpy(&s, bytes, sizeof s);
        return s;
    }
};

// The parser numbers the Scanner hands out for a text, after the start symbol.
std::vector<int> lex_all(std::string const& text, Charset const* cs = Charset::utf8) {
    // The scanner works on pointers into this vector, so it must stay alive and unchanged until
    // the last lex call.
    std::vector<token_st> tokens;
    tokenize(text.data(), text.data() + text.size(), cs, &tokens);
    token_st start{};
    start.kind = token::START_STATEMENT;
    token_st* b = tokens.data();
    token_st* e = b + tokens.size();
    Scanner scanner(b, e, start);
    ValueSlot value;
    document_location_st location{};
    std::vector<int> out;
    // The start symbol is taken off here, so it never reaches the returned numbers. END stops the
    // loop below and is left out too.
    EXPECT_EQ(scanner.lex(value.get(), &location), token::START_STATEMENT);
    for (int n; (n = scanner.lex(value.get(), &location)) != token::END;) out.push_back(n);
    return out;
}

// Text that yields several tokens records a failure but still returns the first number; text that
// yields none returns -1, so the caller's comparison can go on.
int lex_word(std::string const& word) {
    auto numbers = lex_all(word);
    EXPECT_EQ(numbers.size(), 1u) << word;
    return numbers.empty() ? -1 : numbers[0];
}

TEST(Scanner, KeywordsAndTheirAbbreviations) {
    // The rows sit on both sides of each limit. ENDF could begin ENDFOR or ENDFUNC and stays an
    // identifier, while ENDFO and ENDFU each settle on one keyword. Extra letters also break a
    // match, as in appendx.
    struct Case {
        char const* text;
        int token;
    } cases[] = {
        {"appe", token::KW_APPEND},   {"APPE", token::KW_APPEND},
        {"Append", token::KW_APPEND}, {"APP", token::IDENT},
        {"appendx", token::IDENT},
        {"ENDF", token::IDENT},       {"ENDFO", token::KW_ENDFOR},
        {"ENDFU", token::KW_ENDFUNC}, {"endfunc", token::KW_ENDFUNC},
        {"TEXT", token::KW_TEXT},     {"TEXTM", token::KW_TEXTMERGE},
        {"COLU", token::IDENT},       {"COLUM", token::KW_COLUMN},
        {"DELET", token::KW_DELETE},  {"DELETED", token::KW_DELETED},
        {"ASSER", token::KW_ASSERT},  {"ASSERTS", token::KW_ASSERTS},
        {"PARA", token::KW_PARAMETERS}, {"LOCA", token::KW_LOCATE},
        {"LOCAL", token::KW_LOCAL},   {"NEXTV", token::IDENT},
        {"nextvalue", token::KW_NEXTVALUE},
        {"u8", token::KW_U8},         {"u16", token::KW_U16},
        {"true", token::KW_TRUE},     {"Null", token::KW_NULL},
        {"x", token::IDENT},          {"c", token::KW_C},
        {"DATAS", token::KW_DATASESSION}, {"DATA", token::IDENT},
        {"LPARA", token::KW_LPARAMETERS}, {"LPAR", token::IDENT},
    };
    for (auto const& c : cases) EXPECT_EQ(lex_word(c.text), c.token) << c.text;
}

TEST(Scanner, EveryKeywordAndAbbreviationMapsToItsOwnRow) {
    // Build every accepted spelling from the table and look it up in lower case.
    size_t spellings = 0;
    // A row with a null name ends the table.
    for (keyword_row_st const* row = keyword_table; row->name; ++row) {
        std::u32string name(row->name);
        // A minimum of zero means that no abbreviation is accepted, so the loop runs once, with
        // the full name. APPEND, which is accepted from four letters, gives lengths 4, 5 and 6 and
        // so adds three spellings.
        size_t shortest = row->minimum_abbreviation ? row->minimum_abbreviation : name.size();
        for (size_t k = shortest; k <= name.size(); ++k) {
            std::string word;
            for (size_t i = 0; i < k; ++i) word += static_cast<char>(std::tolower(name[i]));
            EXPECT_EQ(lex_word(word), row->token) << word;
            ++spellings;
        }
        if (row->minimum_abbreviation) {
            // One character short of the minimum is never this keyword.
            std::string too_short;
            // Comparing i + 1 with the minimum takes one letter less than it: for a minimum of 4,
            // i runs from 0 to 2 and the word has three letters.
            for (size_t i = 0; i + 1 < row->minimum_abbreviation; ++i)
                too_short += static_cast<char>(name[i]);
            EXPECT_NE(lex_word(too_short), row->token) << too_short;
        }
    }
    // The map holds one entry per accepted spelling, not per row. A spelling shared by two rows
    // would be counted twice here but stored once, and the sizes would differ.
    EXPECT_EQ(keyword_map().size(), spellings);
}

TEST(Scanner, KeywordsInOtherCharacterSets) {
    // UTF-16LE "Append" and UTF-32LE "endwith".
    std::string utf16;
    // Each ASCII letter becomes its own byte followed by a zero byte, low byte first, so the six
    // letters fill 12 bytes. The braced list appends the zero as a character, where a C string
    // would end at it.
    for (char c : std::string("Append")) utf16 += {c, '\0'};
    EXPECT_EQ(lex_all(utf16, Charset::utf16le), std::vector<int>{token::KW_APPEND});
    std::string utf32;
    // Three zero bytes follow each letter, so the seven letters fill 28 bytes.
    for (char c : std::string("endwith")) utf32 += {c, '\0', '\0', '\0'};
    EXPECT_EQ(lex_all(utf32, Charset::utf32le), std::vector<int>{token::KW_ENDWITH});
}

TEST(Scanner, MapsTokenKindsToParserNumbers) {
    // Blanks and the newline come through as tokens of their own, and single-character operators
    // carry their character code as number. The ~ has no such number and arrives as OTHERCHAR.
    auto numbers = lex_all("x = 0h1F + 0x2a * 12 ~\n");
    std::vector<int> expected = {token::IDENT,  ' ', '=', ' ', token::BINNUM, ' ', '+', ' ',
                                 token::HEXNUM, ' ', '*', ' ', token::NUMBER, ' ',
                                 token::OTHERCHAR, '\n'};
    EXPECT_EQ(numbers, expected);
}

TEST(Scanner, ValueAndLocationOfEachToken) {
    std::string text = "ab xy";
    std::vector<token_st> tokens;
    tokenize(text.data(), text.data() + text.size(), Charset::utf8, &tokens);
    token_st start{};
    start.kind = token::START_EXPRESSION;
    token_st* b = tokens.data();
    token_st* e = b + tokens.size();
    Scanner scanner(b, e, start);

    ValueSlot value;
    // A known fill pattern makes an unwanted write by the first lex call visible; the line number
    // 99 does the same for the location.
    std::memset(value.bytes, 0x5A, sizeof value.bytes);
    document_location_st location{};
    location.start.line = 99;
    // The first call gives the start symbol and writes neither value nor location.
    EXPECT_EQ(scanner.lex(value.get(), &location), token::START_EXPRESSION);
    EXPECT_EQ(value.bytes[0], 0x5A);
    EXPECT_EQ(location.start.line, 99);

    EXPECT_EQ(scanner.lex(value.get(), &location), token::IDENT);
    scan_string_st piece = value.text();
    EXPECT_EQ(std::string(piece.begin, piece.end), "ab");
    EXPECT_EQ(piece.byte_length, 2);
    EXPECT_EQ(piece.charset, Charset::utf8);
    // Columns count from 1 and the end is exclusive: ab covers columns 1 and 2 and ends at 3, the
    // blank takes column 3, and xy starts at 4.
    EXPECT_EQ(location.start.column, 1);
    EXPECT_EQ(location.end.column, 3);

    EXPECT_EQ(scanner.lex(value.get(), &location), ' ');
    EXPECT_EQ(scanner.lex(value.get(), &location), token::IDENT);
    EXPECT_EQ(std::string(value.text().begin, value.text().end), "xy");
    EXPECT_EQ(location.start.column, 4);
    // Once the range is used up, further calls keep returning END instead of reading past it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scanner.lex(value.get(), &location), token::END);
}

TEST(Scanner, EmptyRangeGivesStartSymbolThenEnd) {
    token_st start{};
    start.kind = token::START_OPERAND;
    // Two equal null pointers form an empty range, so the scanner must compare them before it
    // reads any token.
    token_st* none = nullptr;
    Scanner scanner(none, none, start);
    ValueSlot value;
    document_location_st location{};
    EXPECT_EQ(scanner.lex(value.get(), &location), token::START_OPERAND);
    EXPECT_EQ(scanner.lex(value.get(), &location), token::END);
    EXPECT_EQ(scanner.lex(value.get(), &location), token::END);
}

TEST(Scanner, UnsupportedTokenKindThrows) {
    token_st odd{};
    odd.kind = 1027;  // never made by tokenize
    token_st* b = &odd;
    token_st* e = b + 1;
    token_st start{};
    start.kind = token::START_STATEMENT;
    Scanner scanner(b, e, start);
    ValueSlot value;
    document_location_st location{};
    // This call uses up the start symbol. Without it the next call would return that symbol and
    // never reach the odd token.
    scanner.lex(value.get(), &location);
    EXPECT_THROW(scanner.lex(value.get(), &location),
                 tokenizer_returned_unsupported_token_type_exception);
}

TEST(Scanner, IsKeywordIgnoresTheTokenKind) {
    std::string text = "ENDWITH X";
    std::vector<token_st> tokens;
    tokenize(text.data(), text.data() + text.size(), Charset::utf8, &tokens);
    int number = 0;
    EXPECT_TRUE(Scanner::is_keyword(tokens[0], &number));
    EXPECT_EQ(number, token::KW_ENDWITH);
    // Index 2 is the X, because the blank between the words is token 1.
    EXPECT_FALSE(Scanner::is_keyword(tokens[2], &number));
    tokens[0].kind = 1026;
    // The kind has been overwritten but the text is still ENDWITH, so the match must rest on the
    // text alone.
    EXPECT_TRUE(Scanner::is_keyword(tokens[0], &number));
}

TEST(Scanner, ErrorHookSetsCodeAndLocation) {
    struct Case {
        char const* message;
        int code;
    } cases[] = {
        {"syntax error", 10},
        {"syntax is ambiguous", 9012},
        {"memory exhausted", 9013},
        {"something else", 10},
        {"Syntax is ambiguous", 10},  // exact comparison
    };
    for (auto const& c : cases) {
        token_st start{};
        token_st* none = nullptr;
        // A new scanner for each row keeps an error code set by one message from passing for the
        // result of the next.
        Scanner scanner(none, none, start);
        document_location_st where{};
        where.start = {4, 5, 2, 3};
        where.end = {6, 7, 2, 5};
        // The hook reports through the scanner it is given, so the code and location are read back
        // from there.
        XBASEerror(&where, &scanner, nullptr, nullptr, c.message);
        EXPECT_EQ(scanner.error_code, c.code) << c.message;
        // Start and end hold different values, 4 against 6 for char_index and 3 against 5 for
        // column, so mixing up the two ends would fail.
        EXPECT_EQ(scanner.error_location.start.char_index, 4);
        EXPECT_EQ(scanner.error_location.end.column, 5);
    }
}

// The rows carry the same name and minimum_abbreviation fields as those of keyword_table, and a
// null name ends them as well. The payload tells which row a lookup found.
struct TestRow {
    char32_t const* name;
    size_t minimum_abbreviation;
    int payload;
};

TEST(KeywordMap, FirstFullNameWinsAndAbbreviationClashesThrow) {
    // The two names differ only in case and so make one key. The second row is dropped without an
    // exception, which leaves size 1 and payload 1.
    TestRow duplicate_names[] = {{U"ALPHA", 0, 1}, {U"alpha", 0, 2}, {nullptr, 0, 0}};
    KeywordMap<TestRow> map(duplicate_names);
    std::string key = "Alpha";
    ASSERT_NE(map.find(key.data(), key.size(), Charset::utf8), nullptr);
    EXPECT_EQ(map.find(key.data(), key.size(), Charset::utf8)->payload, 1);
    EXPECT_EQ(map.size(), 1u);

    // Both names accept the four letters ENDF, so neither row can own that spelling. With a
    // minimum of 5 they would part at ENDFO and ENDFU.
    TestRow clash[] = {{U"ENDFOR", 4, 1}, {U"ENDFUNC", 4, 2}, {nullptr, 0, 0}};
    EXPECT_THROW(KeywordMap<TestRow>{clash}, duplicate_keyword_exception);

    // Three letters of LOCATE spell LOC, the full name of the first row. Unlike a repeated full
    // name, this clash is refused.
    TestRow abbreviation_of_full_name[] = {{U"LOC", 0, 1}, {U"LOCATE", 3, 2}, {nullptr, 0, 0}};
    EXPECT_THROW(KeywordMap<TestRow>{abbreviation_of_full_name}, duplicate_keyword_exception);
}

TEST(KeywordMap, BuiltOnceUnderConcurrentFirstUse) {
    // Every thread must see the one finished map.
    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts, so its elements never move and each
    // thread writes only its own slot without a lock.
    std::vector<KeywordMap<keyword_row_st> const*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &keyword_map(); });
    // The slots may be read only after every thread has been joined.
    for (auto& t : threads) t.join();
    for (auto* m : seen) EXPECT_EQ(m, seen[0]);
    EXPECT_GT(seen[0]->size(), 231u);
}

}  // namespace
