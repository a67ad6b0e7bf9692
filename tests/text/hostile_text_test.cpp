// Text that other programs or requests hand over is not always well formed:
// partial units, stateful encodings read from arbitrary positions, and
// characters that vanish in the target set. These cases once wrote past
// buffers or gave answers that changed from one call to the next.
#include <gtest/gtest.h>

#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/string.h"
#include "charset_test_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

String make(std::string const& bytes, Charset const* cs) {
    return String::fromBytes(bytes.data(), bytes.size(), cs);
}

std::string bytes_of(String const& s) { return std::string(s.read(), s.size()); }

size_t count_matches(String const& text, String const& needle) {
    const_string_st n{needle.read(), needle.end(), needle.get_charset()};
    size_t pos = 0;
    return static_cast<size_t>(text.scan(
        n, pos, [](String const&, char const*, char const*, size_t, size_t, size_t, void*) { return true; },
        nullptr));
}

}  // namespace

// A fixed-width text that ends inside a unit: the tail is one invalid
// character for every walker, so that all of them agree on the count.
TEST(HostileText, PartialLastUnitIsOneInvalidCharacter) {
    struct Case {
        char const* charset;
        std::string bytes;
        size_t chars;
    } const cases[] = {
        {"utf-32le", "abcde", 2},
        {"utf-32le", "abcdefg", 2},
        {"utf-32le", "ab", 1},
        {"utf-32be", std::string("\0\0\0a\0\0", 6), 2},
        {"utf-16le", "abc", 2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.charset);
        Charset const* cs = by_name(c.charset);
        String s = make(c.bytes, cs);
        EXPECT_EQ(s.length(), c.chars);
        EXPECT_EQ(decode_all(cs, c.bytes).size(), c.chars);
        EXPECT_EQ(cs->count_chars(s.read(), s.end()), c.chars);
        String up = s.upper();
        EXPECT_EQ(up.length(), c.chars);
        EXPECT_EQ(s.lower().length(), c.chars);
        EXPECT_EQ(s.substr(c.chars - 1, 1).size(), c.bytes.size() - (c.chars - 1) * cs->get_row().min_bytes);
        // Not blank: trimming keeps it.
        String t = s;
        t.rtrim();
        EXPECT_EQ(t.size(), s.size());
        if (!cs->is_fixed()) continue;
        // A fixed width reads the tail backwards as one character, and keeps
        // it when the text is cut to whole characters.
        char const* p = s.end();
        EXPECT_EQ(cs->prev(&p, s.read()), U'\xFFFD');
        EXPECT_EQ(p, s.read() + (c.chars - 1) * cs->get_row().min_bytes);
        String all = s;
        EXPECT_EQ(all.align(100), c.chars);
    }
}

// Binary bytes relabelled as UTF-32 in substitute mode keep a partial unit.
TEST(HostileText, RelabelledBinaryTextMapsCase) {
    String s = make("abcde", Charset::binary);
    s.convert(Charset::utf32le, ConNone, CstranSubstitute);
    EXPECT_EQ(s.length(), 2u);
    String up = s.upper();
    EXPECT_EQ(up.size(), 8u);
    EXPECT_EQ(bytes_of(up).substr(4), std::string("\xFD\xFF\0\0", 4));
}

// UTF-7 keeps a shift state: every answer must be the same however often it
// is asked and whatever was read in between.
TEST(HostileText, Utf7AnswersDoNotDependOnEarlierCalls) {
    Charset const* utf7 = by_name("utf-7");
    String a = make("+AGEA", utf7);
    size_t first = a.length();
    EXPECT_EQ(a.length(), first);
    EXPECT_EQ(a.length(), first);
    EXPECT_EQ(decode_all(utf7, "+AGEA").size(), first);

    String text = make("+A+Av+", utf7);
    String needle = make("+A", utf7);
    size_t matches = count_matches(text, needle);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(count_matches(text, needle), matches);

    // Once past the end of both buffers.
    String mixed = make(std::string("\xea+A\xde\x02\x02\xea+AGG6A+", 14), utf7);
    String upper = mixed.upper();
    EXPECT_EQ(bytes_of(mixed.upper()), bytes_of(upper));
    EXPECT_EQ(mixed.length(), mixed.length());
    Charset const* utf16be = by_name("utf-16be");
    auto replace = [&] { return text.strtran(make("A", utf16be), make("+A+Av+", utf16be)); };
    String replaced = replace();
    EXPECT_EQ(replaced.get_charset(), utf7);
    EXPECT_EQ(bytes_of(replace()), bytes_of(replaced));
}

// A part with a partial unit grows by a whole character when converted.
TEST(HostileText, ConcatSizesPartialUnits) {
    Concat c(Charset::utf8);
    c.append(make("ab", Charset::utf32le));
    c.append(make("xyz", Charset::utf8));
    String joined = c.to_string(false);
    EXPECT_EQ(bytes_of(joined), "\xEF\xBF\xBDxyz");
    EXPECT_EQ(joined.get_charset(), Charset::utf8);
}

// Default-ignorable code points write nothing in most targets: text that
// ends in them fits a destination that only its other characters fill.
TEST(HostileText, TrailingIgnorablesStillFit) {
    Charset const* latin2 = by_name("iso-8859-2");
    String emoji = make("ok\xEF\xB8\x8F", Charset::utf8);
    String exact = emoji;
    exact.convert(latin2, ConExact, CstranSubstitute);
    EXPECT_EQ(bytes_of(exact), "ok");

    char dst[3] = {'x', 'x', 'x'};
    EXPECT_EQ(emoji.strcpy(dst, sizeof dst, latin2, CstranSubstitute), CstranDone);
    EXPECT_EQ(std::string(dst, 3), std::string("ok\0", 3));
    // One byte short is still reported as short.
    char small[2];
    EXPECT_EQ(emoji.strcpy(small, sizeof small, latin2, CstranSubstitute), CstranBufferFull);

    std::string units = hex_bytes("fe 61 00 62 3a 02 0a fe a0 ff");
    Charset const* ebcdic = by_name("ibm-37");
    size_t size = 0;
    ASSERT_EQ(Charset::utf16le->calculate(units.data(), units.data() + units.size(), ebcdic, &size,
                                          CstranSubstitute),
              CstranDone);
    EXPECT_EQ(size, 3u);
    std::string out(size, '\0');
    EXPECT_EQ(Charset::utf16le->convert(units.data(), units.data() + units.size(), out.data(),
                                        out.data() + out.size(), ebcdic, CstranSubstitute),
              CstranDone);
}
