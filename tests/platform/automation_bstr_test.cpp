// The automation layer's strings, and String::to_bstr on them.
#include <gtest/gtest.h>

#include "platform/automation/bstr.h"
#include "tarvokit/charset.h"
#include "tarvokit/string.h"

namespace tarvokit::test {
namespace {

using namespace automation;

// Checks how automation strings are made, measured and freed, and that String::to_bstr gives one
// of them. The length counts UTF-16 units, not characters, and is not found by looking for the
// terminator: a blank string of 3 units measures 3 although its first unit is 0. Whoever receives
// a string frees it with free_string, which accepts null.
TEST(AutomationStrings, LengthPrefixAndTerminator) {
    char16_t const text[] = u"a\u00e9\U0001F600";  // 4 units: a surrogate pair included
    bstr s = alloc_string(text, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(string_length(s), 4u);
    EXPECT_EQ(s[4], u'\0');
    EXPECT_EQ(std::u16string(s, 4), std::u16string(text, 4));
    free_string(s);
    bstr blank = alloc_string(nullptr, 3);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(string_length(blank), 3u);
    EXPECT_EQ(blank[0], u'\0');
    free_string(blank);
    EXPECT_EQ(string_length(nullptr), 0u);
    free_string(nullptr);
    EXPECT_EQ(alloc_string(nullptr, 0xFFFFFFFFu), nullptr);  // the byte length would not fit
}

TEST(AutomationStrings, ToBstrHoldsTheTextAsUtf16) {
    struct Case {
        String text;
        std::u16string units;
    } cases[] = {
        {String::fromBytes("", Charset::ascii), u""},
        {String::fromBytes("abc", Charset::ascii), u"abc"},
        {String("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80"), u"gr\u00fc\u00df \U0001F600"},
    };
    for (Case const& c : cases) {
        unsigned short* out = reinterpret_cast<unsigned short*>(1);
        ASSERT_EQ(c.text.to_bstr(&out), 0);
        // Empty text also gives a real string, of length 0, that has to be freed like the others.
        ASSERT_NE(out, nullptr);
        bstr s = reinterpret_cast<bstr>(out);
        EXPECT_EQ(std::u16string(s, string_length(s)), c.units);
        free_string(s);
    }
}

}  // namespace
}  // namespace tarvokit::test
