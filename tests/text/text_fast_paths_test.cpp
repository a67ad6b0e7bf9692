// The byte-level paths of UTF-8 and ASCII text against the character walks
// they stand for: the steps (a byte, a character or a block of ASCII and
// two-byte characters) behind String::length and String::substr, the cut
// at a byte limit and the inline decoder against Charset::next, the blank trims against the trim by
// predicate, the byte search of one needle (UTF-8, ASCII, one-byte sets)
// against the character walk, the case mapping of UTF-8 and ASCII text
// against the same text mapped in UTF-16, over random bytes rich in the
// cases that
// matter: ASCII runs longer and shorter than eight bytes, every kind of lead
// byte, the bounded second bytes of E0, ED, F0 and F4, stray continuation
// bytes, U+FFFD written out, and sequences cut by the end of the text.
#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "text/utf8_steps.h"

using namespace tarvokit;

namespace {

// The walk the steps stand for.
size_t walk_count(char const* p, char const* end) {
    size_t n = 0;
    for (; p < end; ++n) Charset::utf8->next(&p, end);
    return n;
}

char const* walk_skip(char const* p, char const* end, size_t n) {
    for (; n > 0 && p < end; --n) Charset::utf8->next(&p, end);
    return p;
}

std::string random_text(std::mt19937& random) {
    static unsigned char const pool[] = {'a', ' ', 0x7F, 0x00, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                         0xC0, 0xC1, 0xC2, 0xC3, 0xDF, 0xE0, 0xE1, 0xED, 0xEE,
                                         0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    static char const* const chunks[] = {"\xEF\xBF\xBD", "\xC3\xA4", "\xE2\x82\xAC",
                                         "\xF0\x9F\x98\x80", "abcdefghij", "0123456"};
    std::string s;
    size_t parts = random() % 12;
    for (size_t i = 0; i < parts; ++i) {
        if (random() % 3 == 0) s += chunks[random() % 6];
        else s += static_cast<char>(pool[random() % sizeof pool]);
    }
    return s;
}

TEST(TextFastPaths, CountAndSkipMoveAsTheDecoder) {
    std::mt19937 random(42);
    for (int i = 0; i < 20000; ++i) {
        std::string s = random_text(random);
        char const* b = s.data();
        char const* e = b + s.size();
        size_t chars = walk_count(b, e);
        ASSERT_EQ(utf8_count(b, e), chars) << "case " << i;
        for (size_t n = 0; n <= chars + 1; ++n)
            ASSERT_EQ(utf8_skip(b, e, n), walk_skip(b, e, n)) << "case " << i << " skip " << n;
    }
}

// Latin-like text: ASCII, two- and three-byte characters, with the bytes that must
// stop a block step (C0 and C1 leads, lone leads and continuation
// bytes, longer sequences) now and then, in texts of a few words.
std::string two_byte_text(std::mt19937& random) {
    static char const* const common[] = {"a", "bc", " ", "\xC3\xA4", "\xC2\x80", "\xDF\xBF",
                                         "\xC3\xBC", "xyz12", "\xE6\x97\xA5", "\xE2\x82\xAC",
                                         "\xEE\x80\x80", "\xEF\xBF\xBF"};
    static char const* const rare[] = {"\xC0\x80", "\xC1\xBF", "\xC3", "\x80", "\xBF",
                                       "\xF0\x9F\x98\x80", "\xE0\x80", "\xFF", "\xE6\x97",
                                       "\xED\x9F\xBF", "\xED\xA0\x80", "\xE0\xA0\x80", "\xE1"};
    std::string s;
    for (size_t k = random() % 40; k > 0; --k)
        s += random() % 12 == 0 ? rare[random() % 13] : common[random() % 12];
    return s;
}

TEST(TextFastPaths, BlockStepsOverTwoByteTextMoveAsTheDecoder) {
    std::mt19937 random(3);
    int whole_blocks = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string s = two_byte_text(random);
        char const* b = s.data();
        char const* e = b + s.size();
        size_t chars = walk_count(b, e);
        ASSERT_EQ(utf8_count(b, e), chars) << "case " << i;
        for (size_t n = 0; n <= chars + 1; ++n)
            ASSERT_EQ(utf8_skip(b, e, n), walk_skip(b, e, n)) << "case " << i << " skip " << n;
        // A block taken whole holds exactly the characters the walk finds
        // in its bytes.
        for (char const* p = b; e - p >= 16; p = utf8_step(p, e)) {
            size_t bytes = 0, in_block = utf8_block(p, &bytes);
            if (in_block == 0) continue;
            ++whole_blocks;
            ASSERT_EQ(walk_skip(p, e, in_block), p + bytes) << "case " << i;
            ASSERT_EQ(walk_count(p, p + bytes), in_block) << "case " << i;
        }
    }
    EXPECT_GT(whole_blocks, 5000);
}

// A text cut at a byte limit keeps the most characters whose bytes fit:
// the cut is the last boundary of the walk at or before the limit.
TEST(TextFastPaths, CutKeepsWholeCharactersWithinTheLimit) {
    struct Case {
        char const* text;
        size_t limit;
        size_t kept;
    };
    Case const cases[] = {
        {"abc", 5, 3},                       // fits whole
        {"abc", 3, 3},                       // exactly
        {"ab\xC3\xA4", 3, 2},                // a two-byte character split
        {"\xE2\x82\xAC", 2, 0},              // the one character split: nothing
        {"a\xF0\x9F\x98\x80" "b", 4, 1},         // a four-byte character, each split point
        {"a\xF0\x9F\x98\x80" "b", 5, 5},
        {"\xC3\xA4\x80\x80\x80", 3, 3},        // stray continuation bytes are units
        {"\xF0\x9F\x98\x80\x80", 4, 4},
        {"\xE0\x80", 1, 1},                   // E0 without its second byte is a unit
        {"x\xC3", 1, 1},                      // a lead cut by the end of the text
        {"", 0, 0},
    };
    for (Case const& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(utf8_cut(s.data(), s.size(), c.limit), c.kept) << s << " at " << c.limit;
    }
    std::mt19937 random(8);
    for (int i = 0; i < 20000; ++i) {
        std::string s = i % 2 ? random_text(random) : two_byte_text(random);
        char const* b = s.data();
        char const* e = b + s.size();
        for (size_t limit = 0; limit <= s.size() + 1; ++limit) {
            char const* last = b;
            for (char const* p = b; p < e;) {
                Charset::utf8->next(&p, e);
                if (static_cast<size_t>(p - b) <= limit) last = p;
            }
            ASSERT_EQ(utf8_cut(b, s.size(), limit), static_cast<size_t>(last - b))
                << "case " << i << " limit " << limit;
        }
    }
}

TEST(TextFastPaths, InlineDecoderAnswersAsUtf8Next) {
    std::mt19937 random(17);
    for (int i = 0; i < 20000; ++i) {
        std::string s = i % 2 ? random_text(random) : two_byte_text(random);
        char const* end = s.data() + s.size();
        for (char const *p = s.data(), *q = s.data(); p < end;) {
            char32_t want = Charset::utf8->next(&p, end);
            ASSERT_EQ(utf8_decode(&q, end), want) << "case " << i;
            ASSERT_EQ(q, p) << "case " << i;
        }
    }
}

TEST(TextFastPaths, StringLengthAndSubstrUseThem) {
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        std::string bytes = random_text(random) + random_text(random) + two_byte_text(random);
        String s = String::fromBytes(bytes.data(), bytes.size(), Charset::utf8);
        char const* e = s.end();
        size_t chars = walk_count(s.read(), e);
        ASSERT_EQ(s.length(), chars) << "case " << i;
        size_t pos = random() % (chars + 2), len = random() % (chars + 2);
        char const* from = walk_skip(s.read(), e, pos);
        char const* to = walk_skip(from, e, len);
        String part = s.substr(pos, len);
        ASSERT_EQ(part.read(), from) << "case " << i;
        ASSERT_EQ(part.end(), to) << "case " << i;
    }
}

TEST(TextFastPaths, BlankTrimsAnswerAsTheWalk) {
    static char const* const chunks[] = {" ", "\t", "a", "\xC2\xA0", "\xE3\x80\x80", "\xA0",
                                         "\xFF", "\xC3", "\xEF\xBF\xBD", "\n"};
    auto blank = [](char32_t c) { return static_cast<bool>(u_isblank(static_cast<UChar32>(c))); };
    std::mt19937 random(99);
    for (int i = 0; i < 20000; ++i) {
        std::string bytes;
        for (size_t k = random() % 10; k > 0; --k) bytes += chunks[random() % 10];
        Charset const* cs = i % 2 ? Charset::utf8 : Charset::ascii;
        String s = String::fromBytes(bytes.data(), bytes.size(), cs);
        String fast = s, walked = s;
        fast.ltrim();
        walked.ltrim(+blank);
        ASSERT_EQ(fast.read(), walked.read()) << "case " << i;
        ASSERT_EQ(fast.size(), walked.size()) << "case " << i;
        fast = s;
        walked = s;
        fast.rtrim();
        walked.rtrim(+blank);
        ASSERT_EQ(fast.size(), walked.size()) << "case " << i;
    }
}

// Every match a scan reports: byte offsets, character position and length.
std::vector<size_t> matches(String const& text, const_string_st const* needles, size_t n,
                            size_t* end_pos) {
    std::vector<size_t> out;
    auto record = [](String const& t, char const* b, char const* e, size_t pos, size_t,
                     size_t chars, void* ctx) {
        auto* v = static_cast<std::vector<size_t>*>(ctx);
        v->insert(v->end(), {static_cast<size_t>(b - t.read()), static_cast<size_t>(e - t.read()),
                             pos, chars});
        return true;
    };
    size_t pos = 0;
    text.scan(needles, n, pos, record, &out);
    *end_pos = pos;
    return out;
}

TEST(TextFastPaths, ByteSearchFindsWhatTheWalkFinds) {
    std::mt19937 random(5);
    int searched = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = random_text(random) + random_text(random) + random_text(random);
        std::string needle = random() % 2 ? random_text(random)
                                          : text.substr(random() % (text.size() + 1), random() % 4);
        String t = String::fromBytes(text.data(), text.size(), Charset::utf8);
        const_string_st one = {needle.data(), needle.data() + needle.size(), Charset::utf8};
        // The same needle twice takes the walk of the many-needle form.
        const_string_st twice[2] = {one, one};
        size_t fast_end = 0, walk_end = 0;
        std::vector<size_t> fast = matches(t, &one, 1, &fast_end);
        std::vector<size_t> walked = matches(t, twice, 2, &walk_end);
        ASSERT_EQ(fast, walked) << "case " << i;
        ASSERT_EQ(fast_end, walk_end) << "case " << i;
        searched += !fast.empty();
    }
    EXPECT_GT(searched, 1000);
}

// One needle in text of one byte per character, and ASCII needles across
// ASCII and UTF-8, against the many-needle walk: the byte search must find
// the same matches at the same character positions.
TEST(TextFastPaths, ByteSearchAcrossSetsFindsWhatTheWalkFinds) {
    Charset const* latin1 = GetCharsetByWindowsCodepage(1252);
    ASSERT_NE(latin1, nullptr);
    struct Pairing {
        Charset const* text;
        Charset const* needle;
    } const pairings[] = {{Charset::ascii, Charset::ascii}, {Charset::ascii, Charset::utf8},
                          {Charset::utf8, Charset::ascii}, {latin1, latin1},
                          {latin1, Charset::utf8}, {Charset::binary, Charset::binary}};
    std::mt19937 random(23);
    int searched = 0;
    for (int i = 0; i < 30000; ++i) {
        Pairing const& pair = pairings[i % 6];
        std::string text = random_text(random) + two_byte_text(random) + random_text(random);
        std::string needle = random() % 3 == 0 ? random_text(random).substr(0, 3)
                                               : text.substr(random() % (text.size() + 1), 1 + random() % 3);
        String t = String::fromBytes(text.data(), text.size(), pair.text);
        const_string_st one = {needle.data(), needle.data() + needle.size(), pair.needle};
        const_string_st twice[2] = {one, one};
        size_t fast_end = 0, walk_end = 0;
        std::vector<size_t> fast = matches(t, &one, 1, &fast_end);
        std::vector<size_t> walked = matches(t, twice, 2, &walk_end);
        ASSERT_EQ(fast, walked) << "case " << i;
        ASSERT_EQ(fast_end, walk_end) << "case " << i;
        searched += !fast.empty();
    }
    EXPECT_GT(searched, 3000);
}

TEST(TextFastPaths, CaseMappingAnswersAsTheUtf16Route) {
    std::mt19937 random(11);
    for (int i = 0; i < 10000; ++i) {
        std::string bytes = random_text(random) + "Ab\xC9\x90\xE1\xBA\x9E\xC3\x9F" +
                            random_text(random);
        if (i % 3 == 0) bytes = "Hello, World 123 xyz";
        // The neighbours of the letters in eight-byte runs, at every offset.
        if (i % 7 == 0) bytes = std::string(i % 9, 'q') + "@AZ[`az{@AMZ[`amz{~" + two_byte_text(random);
        if (i % 11 == 0) bytes = two_byte_text(random) + "\xC9\x90";  // grows at the very end
        Charset const* cs = i % 5 == 0 ? Charset::ascii : Charset::utf8;
        String s = String::fromBytes(bytes.data(), bytes.size(), cs);
        for (bool to_upper : {true, false}) {
            String fast = to_upper ? s.upper() : s.lower();
            String wide = s;
            wide.convert(Charset::utf16le);
            String mapped = to_upper ? wide.upper() : wide.lower();
            mapped.convert(cs);
            ASSERT_EQ(std::string(fast.read(), fast.size()),
                      std::string(mapped.read(), mapped.size()))
                << "case " << i;
            EXPECT_EQ(fast.get_charset(), cs);
        }
    }
}

}  // namespace
