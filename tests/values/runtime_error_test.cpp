// Runtime errors: the error table, messages and parameters, the exported
// text functions and the interruption hierarchy.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/error_record.h"
#include "tarvokit/runtime_error.h"
#include "vm/vm_stack.h"

using namespace tarvokit;

namespace {

// The length comes from size(), so a comparison covers the whole string and does not depend on a
// terminator.
std::string text(String const& s) { return std::string(s.read(), s.size()); }

}  // namespace

TEST(ErrorTable, HoldsItsRowsInOrder) {
    // The numbers in table order; lookups scan in this order.
    std::vector<int> const numbers = {
        1,    4,    10,   11,   12,   13,   38,   39,   52,   61,   78,   96,   103,  107,
        202,  232,  1098, 1229, 1234, 1466, 1472, 1526, 1533, 1705, 1733, 1734, 1743, 1760,
        1540, 1924, 1927, 1960, 2027, 2034, 2044, 2059, 2061, 9001, 1001, 9003, 9004, 9005,
        9006, 9007, 9008, 1104, 1105, 1988, 94,   1102, 1101, 9009, 1156, 1683, 111,  3,
        5,    9010, 9011, 1713, 26,   1581, 1731, 1590, 1591, 1592, 1211, 1206, 1940, 2062,
        1429, 231,  9013, 9012, 9014, 230,  9,    9015, 7,    1585, 1887, 2201, 112,  1884,
        17,   24,   9016, 110,  1718, 37,   1871, 1531, 2088, 1127, 34,   1707, 1712, 41,
        1886, 15,   2091, 1888, 1899, 1898, 9902, 9901, 2156, 2066, 43,   9017, 9018, 9019,
    };
    error_st const* table = nullptr;
    // The returned count leaves out the closing row. Both sizes are asserted before the loop
    // because it indexes the table and the list with the same k.
    ASSERT_EQ(get_list_of_errors(&table), 112u);
    ASSERT_EQ(numbers.size(), 112u);
    for (size_t k = 0; k < numbers.size(); ++k) EXPECT_EQ(table[k].number, numbers[k]) << k;
    // The row after the last has number 0 and a null message, which marks the end for code that
    // walks the table without the count.
    EXPECT_EQ(table[112].number, 0);
    EXPECT_EQ(table[112].message, nullptr);

    std::set<int> unique;
    for (size_t k = 0; k < 112; ++k) {
        unique.insert(table[k].number);
        ASSERT_NE(table[k].message, nullptr);
        // A row without a format has a fixed message. Where there is one, the search from s + 2
        // starts just behind the %s found, so a further % there, such as a second conversion with
        // no argument to fill it, fails the test.
        if (char const* f = table[k].format) {
            char const* s = std::strstr(f, "%s");
            ASSERT_NE(s, nullptr) << table[k].number;
            EXPECT_EQ(std::strchr(s + 2, '%'), nullptr) << table[k].number;
        }
    }
    // A repeated number would leave its later row out of reach of a lookup that stops at the first
    // match.
    EXPECT_EQ(unique.size(), 112u);
    EXPECT_STREQ(table[59].message, table[62].message);  // 1713 and 1731
    // 107 is a position here, that of number 2066, and not error number 107.
    EXPECT_STREQ(table[107].format, "Index file '%s' is corrupted. Please rebuild it.");
}

// A hit returns 0 and sets the row; a miss returns -1 and leaves the caller's pointer as it was.
// Number 0 counts as a miss although the closing row carries it.
TEST(ErrorTable, LookupFindsListedNumbersOnly) {
    error_st const* row = nullptr;
    EXPECT_EQ(find_error_entry(107, &row), 0);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->message, "Operator / operand type mismatch.");
    error_st const* kept = row;
    EXPECT_EQ(find_error_entry(12345, &row), -1);
    EXPECT_EQ(find_error_entry(0, &row), -1);
    EXPECT_EQ(row, kept);
}

TEST(RuntimeError, CarriesMessageAndParameter) {
    struct Case {
        int number;
        char const* parameter;  // null: raised without one
        char const* message;
    };
    // The parameter reaches the message only if the row has a format: 11 has none, so "x" is kept
    // in the parameter field alone. Percent signs in a parameter are plain text and are not
    // expanded. An unlisted number is still raised and keeps its number and parameter, with an
    // empty message.
    Case cases[] = {
        {11, nullptr, "Function argument value, type or count is invalid."},
        {1, "a.dbf", "File 'a.dbf' does not exist."},
        {11, "x", "Function argument value, type or count is invalid."},
        {1924, "obj", "obj is not an object."},
        {1098, "my own text", "my own text"},
        {12, "100%d%s", "Variable '100%d%s' is not found."},
        {12345, nullptr, ""},
        {12345, "p", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.number);
        // The two constructors are chosen apart because a missing parameter uses the row's plain
        // message, while a given one may fill its format.
        RuntimeError e = c.parameter ? RuntimeError(c.number, String(c.parameter))
                                     : RuntimeError(c.number);
        EXPECT_EQ(e.type, InterruptError);
        EXPECT_EQ(e.number, c.number);
        EXPECT_EQ(text(e.message), c.message);
        EXPECT_EQ(text(e.parameter), c.parameter ? c.parameter : "");
        EXPECT_FALSE(e.reported);
    }
    RuntimeError empty;
    EXPECT_EQ(empty.number, 0);
    EXPECT_EQ(empty.message.size(), 0u);
}

TEST(RuntimeError, CopiesKeepEveryField) {
    RuntimeError e(1, String("a.dbf"));
    // A new error starts with reported false, so setting it to true makes a copy that forgets the
    // field visible.
    e.reported = true;
    RuntimeError slot;
    // The chain goes through assignment and then copy construction, so a field lost by either
    // shows in the last object.
    slot = e;
    RuntimeError copy(slot);
    EXPECT_EQ(copy.number, 1);
    EXPECT_EQ(text(copy.message), "File 'a.dbf' does not exist.");
    EXPECT_EQ(text(copy.parameter), "a.dbf");
    EXPECT_TRUE(copy.reported);
}

TEST(RuntimeError, ParameterIsConvertedToUtf8) {
    Charset const* latin = GetCharsetByWindowsCodepage(1252);
    ASSERT_NE(latin, nullptr);
    // In code page 1252 the accented letter is the single byte E9; in the UTF-8 message it takes
    // two, C3 A9. Inserting the raw byte would leave invalid UTF-8 in the message.
    RuntimeError e(1, String::fromBytes("caf\xE9.dbf", latin));
    EXPECT_EQ(text(e.message), "File 'caf\xC3\xA9.dbf' does not exist.");
    EXPECT_EQ(e.message.get_charset(), Charset::utf8);
    EXPECT_EQ(e.parameter.get_charset(), latin);  // the parameter is kept as given
}

TEST(RuntimeError, LongMessagesAreCutAt4095Bytes) {
    std::string long_name(5000, 'n');
    // The opening text takes 6 bytes, so 4089 of the 5000 letters remain and the closing words are
    // cut off. An overlong name shortens the message and raises nothing.
    String message = format_error_message(1, String(long_name.c_str()));
    ASSERT_EQ(message.size(), 4095u);
    EXPECT_EQ(std::string(message.read(), 6), "File '");
}

TEST(ErrorText, TranslateCopiesWhatFits) {
    struct Case {
        int number;
        size_t size;
        char const* expected;
    };
    // The size counts the terminator: 10 leaves room for 9 characters and 1 for none. An unlisted
    // number gives empty text, and the call still returns 0.
    Case cases[] = {
        {11, 10, "Function "},
        {11, 1, ""},
        {107, 100, "Operator / operand type mismatch."},
        {12345, 10, ""},
    };
    for (auto const& c : cases) {
        char buffer[128];
        // The fill makes a write behind the terminator visible; zeros left over in the buffer
        // would hide it.
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(TranslateError(c.number, buffer, c.size), 0);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[std::strlen(c.expected) + 1], 'Z');  // nothing past the terminator
    }
    char buffer[64];
    EXPECT_EQ(TranslateErrorEx(1, String("a.dbf"), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "File 'a.dbf' does not exist.");
    // Size 8 leaves 7 characters, and the cut may fall inside the inserted parameter.
    EXPECT_EQ(TranslateErrorEx(1, String("a.dbf"), buffer, 8), 0);
    EXPECT_STREQ(buffer, "File 'a");
}

// With size 0 there is no room even for a terminator, so the buffer must stay untouched and the
// calls still return 0.
TEST(ErrorText, SizeZeroWritesNothing) {
    char buffer[4] = {'Z', 'Z', 'Z', 'Z'};
    VmStack stack(nullptr);
    stack.last_error = RuntimeError(11);
    EXPECT_EQ(TranslateError(11, buffer, 0), 0);
    EXPECT_EQ(TranslateErrorEx(1, String("a"), buffer, 0), 0);
    EXPECT_EQ(GetLastErrorMessage(&stack, buffer, 0), 0);
    // The buffer holds no terminator, so the comparison gives its length.
    EXPECT_EQ(std::string(buffer, 4), "ZZZZ");
}

TEST(ErrorText, LastErrorOfTheStack) {
    VmStack stack(nullptr);
    char buffer[64] = "garbage";
    EXPECT_EQ(GetLastError(&stack), 0u);
    // With no error recorded the call still writes an empty string, so a caller does not read what
    // the buffer held before.
    EXPECT_EQ(GetLastErrorMessage(&stack, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    stack.last_error = RuntimeError(1, String("b.dbf"));
    // An error already marked as reported can still be read back.
    stack.last_error.reported = true;
    EXPECT_EQ(GetLastError(&stack), 1u);
    GetLastErrorMessage(&stack, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "File 'b.dbf' does not exist.");

    // The text is made again from the number: the stored message is not read.
    stack.last_error = RuntimeError(11);
    stack.last_error.message = String("changed");
    GetLastErrorMessage(&stack, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Function argument value, type or count is invalid.");

    // Negative numbers raised by ERROR come back sign-extended.
    stack.last_error = RuntimeError(-5);
    // The number -5 becomes 18446744073709551611. Widening it without the sign would give
    // 4294967291, which no longer converts back to -5 in 64 bits.
    EXPECT_EQ(GetLastError(&stack), static_cast<uint64_t>(-5));
}

TEST(RuntimeInterrupt, OneHandlerReceivesEveryInterruption) {
    // Catching by reference to the base keeps the thrown object whole, and its type field tells
    // the kinds apart. The result -1 means that nothing was thrown.
    auto caught = [](auto raise) {
        try {
            raise();
        } catch (RuntimeInterrupt const& e) {
            return static_cast<int>(e.type);
        }
        return -1;
    };
    EXPECT_EQ(caught([] { throw RuntimeError(11); }), InterruptError);
    EXPECT_EQ(caught([] { throw RuntimeQuit(1); }), InterruptQuit);
    EXPECT_EQ(caught([] { throw RuntimeThrow(nullptr, 7, 42); }), InterruptThrow);
    // The error handler comes first on purpose: if a quit were a kind of error, it would be caught
    // there and fail the test.
    try {
        throw RuntimeQuit(1);
    } catch (RuntimeError const&) {
        FAIL() << "a quit is not an error";
    } catch (RuntimeQuit const& q) {
        EXPECT_EQ(q.exit_code, 1);
    }
}

TEST(ErrorText, EveryRowRaisesAndReadsBack) {
    error_st const* table = nullptr;
    size_t count = get_list_of_errors(&table);
    VmStack stack(nullptr);
    for (size_t k = 0; k < count; ++k) {
        error_st const& row = table[k];
        SCOPED_TRACE(row.number);
        std::string plain = row.message;
        // The expected text is the plain message unless the row has a format, because a parameter
        // given to a row without one does not change its message.
        std::string filled = plain;
        if (row.format != nullptr) {
            filled = row.format;
            // The parameter ends in a percent sign, so text that went through formatting a second
            // time would not match.
            filled.replace(filled.find("%s"), 2, "P%");
        }
        try {
            throw RuntimeError(row.number, String("P%"));
        } catch (RuntimeError const& e) {
            EXPECT_EQ(text(e.message), filled);
            // The assignment copies the error out of the handler, since the caught object ends
            // with it.
            stack.last_error = e;
        }
        char buffer[512];
        EXPECT_EQ(GetLastError(&stack), static_cast<uint64_t>(row.number));
        // This text is made from the stored number and parameter, so it must equal the message the
        // error carried when it was raised.
        GetLastErrorMessage(&stack, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), filled);
        // Without a parameter to insert, this function gives the plain message even for rows that
        // have a format.
        TranslateError(row.number, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), plain);
        TranslateErrorEx(row.number, String("P%"), buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), filled);
        EXPECT_EQ(text(RuntimeError(row.number).message), plain);
    }
}
