// CHRTRAN's byte table against the per-character walk of
// String::strmultitran, over random byte texts: invalid UTF-8, U+FFFD
// written out, single-byte and binary text, search or replacement texts in
// another set than the text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "row_fixture.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// The walk: one slice per search character, the replacement character of
// the same position or an empty slice.
std::string walk(String const& text, String const& search, String const& replacement) {
    size_t n = search.length();
    if (n == 0) return std::string(text.read(), text.size());
    std::vector<const_string_st> from(n), to(n);
    char const* p = search.read();
    char const* q = replacement.read();
    for (size_t k = 0; k < n; ++k) {
        char const* b = p;
        search.get_charset()->next(&p, search.end());
        from[k] = {b, p, search.get_charset()};
        char const* r = q;
        if (q < replacement.end()) replacement.get_charset()->next(&q, replacement.end());
        to[k] = {r, q, replacement.get_charset()};
    }
    String out = text.strmultitran(from.data(), n, to.data());
    return std::string(out.read(), out.size());
}

struct FastPaths : RowFixture {};

TEST_F(FastPaths, ChrtranByteTableAnswersAsTheWalk) {
    static char const alphabet[] = {'a', 'b', 'c', ' ', '\x80', '\xC3', '\xA4', '\xFF',
                                    '\xEF', '\xBF', '\xBD', '\x81', '\x00'};
    Charset const* sets[] = {Charset::utf8, Charset::ascii, get_charset_by_name("windows-1252"),
                             Charset::binary};
    std::mt19937 random(20261214);
    auto text_of = [&](size_t max) {
        std::string s(random() % (max + 1), ' ');
        for (char& c : s) c = alphabet[random() % sizeof alphabet];
        return s;
    };
    int compared = 0;
    for (int i = 0; i < 4000; ++i) {
        Charset const* cs = sets[random() % 4];
        // Mostly the text's own set; sometimes UTF-8 or ASCII ones.
        Charset const* search_cs = random() % 4 ? cs : sets[random() % 2];
        Charset const* replacement_cs = random() % 4 ? cs : sets[random() % 2];
        std::string text = text_of(24), search = text_of(4), replacement = text_of(5);
        if (random() % 3 == 0) text += "\xEF\xBF\xBD";
        if (random() % 5 == 0) search += "\xEF\xBF\xBD";
        String t = String::fromBytes(text.data(), text.size(), cs);
        String s = String::fromBytes(search.data(), search.size(), search_cs);
        String r = String::fromBytes(replacement.data(), replacement.size(), replacement_cs);
        ASSERT_EQ(keep("chrtran", {Cs(text, cs), Cs(search, search_cs), Cs(replacement, replacement_cs)}), 0);
        ASSERT_EQ(bytes(), walk(t, s, r))
            << "case " << i << " text set " << cs->get_row().name << " search set "
            << search_cs->get_row().name << " replacement set " << replacement_cs->get_row().name;
        EXPECT_EQ(last.string().get_charset(), cs);
        ++compared;
    }
    EXPECT_EQ(compared, 4000);
}

}  // namespace
