// The phrase-text list operations of the grammar actions.
#include <gtest/gtest.h>

#include <string>

#include "frontend/scan_string.h"

namespace {

using tarvokit::scan_string_list_st;
using tarvokit::scan_string_st;

// The result borrows the text: begin and end point into the caller's characters, so those must
// outlive the piece. The charset stays null, as joined never reads it.
scan_string_st piece(char const* text) {
    auto n = static_cast<int64_t>(std::char_traits<char>::length(text));
    return {text, text + n, nullptr, n};
}

std::string joined(scan_string_list_st const* list) {
    std::string out;
    // Each piece is copied by byte_length from begin, not up to end, so a wrong length shows up in
    // the joined text.
    for (auto const& p : list->pieces) out.append(p.begin, static_cast<size_t>(p.byte_length));
    return out;
}

TEST(ScanStringList, BuildsPiecesInSourceOrder) {
    scan_string_st parts[] = {piece("a"), piece("b"), piece("c")};
    // All eight lists are built before the loop starts. The append and prepend rows pass a new
    // list straight in and keep only the returned pointer.
    struct Case {
        char const* name;
        scan_string_list_st* list;
        char const* expected;
    } cases[] = {
        {"one", tarvokit::make_text(piece("x")), "x"},
        {"two", tarvokit::make_text(piece("x"), piece("y")), "xy"},
        {"range", tarvokit::make_text(parts, parts + 3), "abc"},
        {"empty range", tarvokit::make_text(parts, parts), ""},
        {"append", tarvokit::append_text(tarvokit::make_text(piece("x")), piece("y")), "xy"},
        {"prepend", tarvokit::prepend_text(tarvokit::make_text(piece("x")), piece("y")), "yx"},
        {"append to none", tarvokit::append_text(nullptr, piece("y")), "y"},
        {"prepend to none", tarvokit::prepend_text(nullptr, piece("y")), "y"},
    };
    for (auto& c : cases) {
        // A null list must stop the test here, because joined dereferences it.
        ASSERT_NE(c.list, nullptr) << c.name;
        EXPECT_EQ(joined(c.list), c.expected) << c.name;
        tarvokit::free_text(c.list);
    }
}

TEST(ScanStringList, AppendingAListMovesItsPieces) {
    scan_string_list_st* a = tarvokit::make_text(piece("x"), piece("y"));
    scan_string_list_st* b = tarvokit::make_text(piece("1"), piece("2"));
    scan_string_list_st* r = tarvokit::append_text(a, b);  // frees b
    // The pieces join the first list, so a and r are one list and a single free_text at the end
    // covers both.
    EXPECT_EQ(r, a);
    EXPECT_EQ(joined(r), "xy12");

    // A missing list on either side is an empty one.
    EXPECT_EQ(tarvokit::append_text(r, static_cast<scan_string_list_st*>(nullptr)), r);
    scan_string_list_st* c = tarvokit::make_text(piece("z"));
    // With nothing to append to, c itself comes back, so it is freed once.
    EXPECT_EQ(tarvokit::append_text(nullptr, c), c);
    tarvokit::free_text(c);
    tarvokit::free_text(r);
    tarvokit::free_text(nullptr);
}

}  // namespace
