// The display names of the field type codes, unknown codes included.
#include "tables/fields/field_type_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvokit {
namespace {

// Codes 1 to 14 have names; 0, 15 and 255 stand for the values just outside that range and at the
// end of the byte, which give "?".
TEST(FieldTypeName, Names) {
    struct Case {
        uint8_t code;
        char const* name;
    } const cases[] = {
        {0, "?"},       {1, "Blob"},     {2, "Char"},     {3, "Integer"},  {4, "Currency"},
        {5, "Date"},    {6, "Datetime"}, {7, "Double"},   {8, "General"},  {9, "Logical"},
        {10, "Memo"},   {11, "Numeric"}, {12, "Float"},   {13, "Varbinary"}, {14, "Varchar"},
        {15, "?"},      {255, "?"},
    };
    for (auto const& c : cases) {
        String out;
        // The function returns the very string it was handed.
        EXPECT_EQ(field_type_name(&out, c.code), &out);
        // The code is printed as an int, since a uint8_t would come out as a character.
        EXPECT_EQ(std::string(out.read(), out.size()), c.name) << int{c.code};
    }
}

}  // namespace
}  // namespace tarvokit
