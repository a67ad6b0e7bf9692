// ADIR()'s skeleton matcher: it answers as the anchored pattern with "*" as
// ".*", "?" as "." and everything else literal would, over every short
// pattern and name of a small alphabet; case folding; and no pathological
// slowness.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "builtins/wildcard.h"

using namespace tarvokit;

namespace {

// The reference: the skeleton as an anchored regular expression.
std::regex reference(std::string const& skeleton) {
    std::string re = "^";
    for (char c : skeleton) {
        if (c == '*')
            re += ".*";
        else if (c == '?')
            re += ".";
        else if (std::string("$()+.[\\^{|}").find(c) != std::string::npos)
            re += std::string("\\") + c;
        else
            re += c;
    }
    return std::regex(re + "$");
}

// Every text of up to `length` characters of the alphabet.
std::vector<std::string> texts(std::string const& alphabet, size_t length) {
    std::vector<std::string> out{""};
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i].size() < length)
            for (char c : alphabet) out.push_back(out[i] + c);
    return out;
}

bool matches(std::string const& pattern, std::string const& name, bool fold = false) {
    return wildcard_match(skeleton_text(pattern, fold), skeleton_text(name, fold));
}

}  // namespace

TEST(Wildcard, AgreesWithTheAnchoredPattern) {
    std::vector<std::string> names = texts("ab.+", 4);
    size_t compared = 0;
    for (std::string const& pattern : texts("a.*?+", 4)) {
        std::regex re = reference(pattern);
        for (std::string const& name : names) {
            ASSERT_EQ(matches(pattern, name), std::regex_match(name, re))
                << "pattern '" << pattern << "' name '" << name << "'";
            ++compared;
        }
    }
    EXPECT_GT(compared, 100000u);
}

TEST(Wildcard, LiteralsAndLetterCase) {
    EXPECT_TRUE(matches("a+b.txt", "a+b.txt"));
    EXPECT_FALSE(matches("a+b.txt", "aab.txt"));
    EXPECT_TRUE(matches("data[1].txt", "data[1].txt"));
    EXPECT_FALSE(matches("data[1].txt", "data1.txt"));
    EXPECT_TRUE(matches("*.TXT", "a.txt", true));
    EXPECT_FALSE(matches("*.TXT", "a.txt", false));
    EXPECT_TRUE(matches("\xC3\x84*", "\xC3\xA4x", true));  // Ä folds to ä
    EXPECT_TRUE(matches("?", "\xC3\xA4"));                 // one character, two bytes
    EXPECT_TRUE(matches("*.*", "."));
    EXPECT_TRUE(matches("*.*", ".."));
    EXPECT_FALSE(matches("*.*", "abc"));
}

TEST(Wildcard, ManyStarsStayFast) {
    std::string name(200, 'a');
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(matches("*a*a*a*a*a*a*a*a*b", name, true));
    EXPECT_TRUE(matches("*a*a*a*a*a*a*a*a*a", name, true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}
