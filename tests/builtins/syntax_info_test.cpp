// SYNTAXINFO() and SYNTAXINFO2() through their rows: the per-character
// classes and marks, and the runs per line, for texts with a comment, a
// #define use, a macro line and an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "row_fixture.h"
#include "tarvokit/value_interface.h"

namespace tarvokit::test {
namespace {

struct SyntaxInfo : RowFixture {
    ~SyntaxInfo() override { array.release(stack); }

    // Calls the row with `text` and the array by reference; its shown result.
    std::string run(char const* row, std::string const& text) {
        return call(row, {C(text.c_str()), Ref(&array)});
    }
    int cell(size_t row, size_t col) { return VarGetInt(ReadArrayItem(VarGetArray(&array), row, col)); }
    size_t rows() { return ArrayNumRows(VarGetArray(&array)); }

    // Column `col` of SYNTAXINFO's array as one digit per character.
    std::string column(size_t col) {
        std::string out;
        for (size_t r = 1; r <= rows(); ++r) out += static_cast<char>('0' + cell(r, col));
        return out;
    }
    // SYNTAXINFO2's rows as "class line first end".
    std::vector<std::string> runs() {
        std::vector<std::string> out;
        for (size_t r = 1; r <= rows(); ++r)
            out.push_back(std::to_string(cell(r, 1)) + " " + std::to_string(cell(r, 2)) + " " +
                          std::to_string(cell(r, 3)) + " " + std::to_string(cell(r, 4)));
        return out;
    }

    Variant array;
};

TEST_F(SyntaxInfo, ClassPerCharacter) {
    // "#define " is the directive's head (class 7, as the rest of a
    // directive line; 5 is a built-in function's name), K on line 2 a use
    // of the define, "&& c" a comment.
    std::string text = "#define K 1\n? K && c\n";
    ASSERT_EQ(run("syntaxinfo", text), "I:21");
    EXPECT_EQ(ArrayNumColumns(VarGetArray(&array)), 2u);
    EXPECT_EQ(column(1), "777777770000006044440");
    EXPECT_EQ(column(2), std::string(text.size(), '0'));
    // What follows the name of an #undef is directive text.
    ASSERT_EQ(run("syntaxinfo", "#undef K\n"), "I:9");
    EXPECT_EQ(column(1), "777777707");
}

TEST_F(SyntaxInfo, MacroLineAndErrorMarks) {
    // Line 1 keeps "&y" for run time; line 2 is cut short: the text before
    // the error is 2, the line end where it failed is 3.
    ASSERT_EQ(run("syntaxinfo", "x = &y\nz = (2 +\n"), "I:16");
    EXPECT_EQ(column(2), "1111110222222223");
}

TEST_F(SyntaxInfo, LengthInCharacters) {
    EXPECT_EQ(run("syntaxinfo", "\xc3\xa9 = 1"), "I:5");
    EXPECT_EQ(rows(), 5u);
    EXPECT_EQ(run("syntaxinfo", ""), "I:0");
}

TEST_F(SyntaxInfo, RunsPerLine) {
    // Classes 4440 0020330 4444: the comment line, then "=", "10" and a
    // comment that ends the text.
    ASSERT_EQ(run("syntaxinfo2", "* c\nx = 10 && t"), "I:4");
    EXPECT_EQ(runs(), (std::vector<std::string>{"4 1 1 4", "2 2 3 4", "3 2 5 7", "4 2 8 12"}));
    ASSERT_EQ(run("syntaxinfo2", "* a\n* b\n"), "I:2");
    EXPECT_EQ(runs(), (std::vector<std::string>{"4 1 1 4", "4 2 1 4"}));
    EXPECT_EQ(run("syntaxinfo2", "x\n"), "I:0");
    EXPECT_EQ(run("syntaxinfo2", ""), "I:0");
}

}  // namespace
}  // namespace tarvokit::test
