// Case-insensitive keys of ordered and hash maps, and character-set
// detection.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "text/charset_detect.h"
#include "text/name_map.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

// An emplace whose key compares equal leaves the stored node untouched, so both the spelling
// "NAME" and the value 1 survive the second call.
TEST(NameMap, OrderedMapKeepsTheFirstSpelling) {
    std::map<String, int, StringLessThan_Unicode_Machine_CI> m;
    m.emplace(text("NAME"), 1);
    auto [it, inserted] = m.emplace(text("Name"), 2);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(str(it->first), "NAME");
    for (char const* k : {"name", "NAME", "nAmE"}) {
        // The lower bound is only the first key not ordered before the probe, so each lookup needs
        // is_match_string_ci to confirm equality. With "NAME" as the sole key, "names" sorts after
        // it and yields end(), while "A" sorts before it and yields the "NAME" node; both must be
        // refused.
        auto node = lower_bound_string_ci(m, text(k));
        EXPECT_TRUE(is_match_string_ci(m, node, text(k))) << k;
        EXPECT_EQ(node->second, 1);
    }
    auto missing = lower_bound_string_ci(m, text("names"));
    EXPECT_FALSE(is_match_string_ci(m, missing, text("names")));
    EXPECT_FALSE(is_match_string_ci(m, lower_bound_string_ci(m, text("A")), text("A")));

    // With case kept, the two spellings are separate keys, and "Apple" comes first because 'A'
    // (0x41) is below 'a' (0x61).
    std::map<String, int, StringLessThan_Unicode_Machine> cased;
    cased.emplace(text("apple"), 1);
    cased.emplace(text("Apple"), 2);
    ASSERT_EQ(cased.size(), 2u);
    EXPECT_EQ(str(cased.begin()->first), "Apple");
}

// The byte-wise ASCII paths (case-insensitive and cased) order names
// exactly as their collations do, also where they hand over to the
// collation partway (a non-ASCII character after an ASCII prefix, or a
// character whose upper case is ASCII).
TEST(NameMap, AsciiComparisonAgreesWithTheCollation) {
    // Only the direction of a comparison counts, so the two paths may return different magnitudes.
    auto sign = [](int r) { return (r > 0) - (r < 0); };
    char const* const names[] = {
        "", "a", "A", "ab", "AB", "aB", "abc", "_", "_a", "a_", "aZ", "a[", "a`", "a{", "Z", "z",
        "@", "1", "nAme", "NAME", "names", "SET_X", "SETX", "\x7f", "caf\xC3\xA9", "CAF\xC3\x89",
        "cafe", "caf\xC3\xA9s", "\xC4\xB1", "I", "i", "xI", "x\xC4\xB1", "x\xC4\xB1z", "\xC5\xBF",
        "S", "s", "\xC3\x9F",
    };
    // Under the ASCII label the bytes above 0x7F are not valid characters, and both paths must
    // still order them alike.
    for (Charset const* charset : {Charset::utf8, Charset::ascii}) {
        for (char const* a : names) {
            // The full square covers each pair in both orders and each name against itself.
            for (char const* b : names) {
                text_view_st va{a, std::strlen(a), charset};
                text_view_st vb{b, std::strlen(b), charset};
                EXPECT_EQ(sign(compare_string_ci(va, vb)),
                          sign(compare_string(Collation::unicode_machine_ci, va, vb)))
                    << '"' << a << "\" vs \"" << b << '"';
                EXPECT_EQ(sign(compare_string_cs(va, vb)),
                          sign(compare_string(Collation::unicode_machine, va, vb)))
                    << "cased \"" << a << "\" vs \"" << b << '"';
            }
        }
    }
    // Mixed character sets take the collation's path and still meet.
    text_view_st ascii_name{"NAME", 4, Charset::ascii};
    text_view_st utf8_name{"name", 4, Charset::utf8};
    EXPECT_EQ(compare_string_ci(ascii_name, utf8_name), 0);
}

// Keys that compare equal must also hash equal, or the lookup would search the wrong bucket. The
// same name has different bytes in UTF-16LE and windows-1252, so the hash cannot depend on the
// stored bytes.
TEST(NameMap, HashMapMeetsKeysAcrossCharacterSets) {
    std::unordered_map<String, int, StringHash_Unicode_Machine_CI, StringEqual_Unicode_Machine_CI> m;
    m.emplace(text("Größe", "utf-16le"), 7);
    EXPECT_FALSE(m.emplace(text("GRÖßE", "windows-1252"), 8).second);
    // Case folding here does not expand ß to SS, so this six-character name differs from the
    // five-character key.
    EXPECT_EQ(find_string_ci_key(m, text("gröSSe")), m.end());
    auto it = find_string_ci_key(m, text("gRÖße", "windows-1252"));
    ASSERT_NE(it, m.end());
    EXPECT_EQ(it->second, 7);

    // A view of bytes that are not a String.
    std::string bytes = "GR\xD6\xDF" "E";  // windows-1252
    text_view_st view{bytes.data(), bytes.size(), cs("windows-1252")};
    ASSERT_NE(find_string_ci(m, view), m.end());
    EXPECT_EQ(hash_string_ci(view), hash_string_ci(text("größe")));
}

TEST(CharsetDetect, AcceptsConfidentUnicodeOnly) {
    std::string sample =
        "Grüße aus Köln! Ça va très bien, merci. Dziękuję, że przyszłaś. Ωραία μέρα σήμερα. "
        "Съешь же ещё этих мягких французских булок.";
    String plain = text(sample.c_str());
    EXPECT_EQ(detect_charset(&plain, DetectCharsetICU, nullptr), Charset::utf8);

    String marked = String::fromBytes(("\xEF\xBB\xBF" + sample).data(), sample.size() + 3,
                                      Charset::binary);
    EXPECT_EQ(detect_charset(&marked, DetectCharsetICU, nullptr), cs("utf-8-bom"));
    EXPECT_EQ(marked.get_charset(), Charset::binary) << "detection does not relabel";

    // A mark with no text after it must not be reported as marked UTF-8; any other answer, null
    // included, passes.
    String mark_only = bytes("EF BB BF", nullptr);
    Charset const* got = detect_charset(&mark_only, DetectCharsetICU, nullptr);
    EXPECT_NE(got, cs("utf-8-bom"));

    String wide = text(sample.c_str(), "utf-16le");
    // The two extra bytes are the little-endian mark FF FE put before the UTF-16LE text.
    String wide_marked = String::fromBytes(("\xFF\xFE" + str(wide)).data(), wide.size() + 2,
                                           Charset::binary);
    EXPECT_EQ(detect_charset(&wide_marked, DetectCharsetICU, nullptr), cs("utf-16le-bom"));

    // Shift-JIS is not a Unicode encoding, however sure ICU is.
    String japanese = text("日本語のテキストです。これはシフトJISで書かれた文章です。漢字とひらがなとカタカナ。",
                           "windows-932");
    EXPECT_EQ(detect_charset(&japanese, DetectCharsetICU, nullptr), nullptr);

    // Plain ASCII (no NUL) is answered without the detector; the answer must
    // be the detector's own: no Unicode form, whatever the 7-bit bytes,
    // escape sequences of the ISO-2022 forms included.
    for (char const* ascii : {"? 1\n", "x", "ab", "abc", "\x1B$B\x1B(B", "\x1B$)C\x0E!!\x0F",
                              "  \n\n\t\r\n", "~{;:~}", "+AGEAYgBj-",
                              "LOCAL a\r\na = 1\r\n? a\r\nRETURN\r\n"}) {
        // No length is passed here, so the samples must not contain a NUL; the case below that has
        // them gives its size explicitly.
        String t = String::fromBytes(ascii, Charset::binary);
        EXPECT_EQ(detect_charset(&t, DetectCharsetICU, nullptr),
                  _icu_c_detect_charset(&t, nullptr))
            << ascii;
    }
    // These six bytes also read as "abc" in UTF-16LE, so being all 7-bit is not enough to skip the
    // detector.
    String with_nul = String::fromBytes("a\0b\0c\0", 6, Charset::binary);
    EXPECT_EQ(detect_charset(&with_nul, DetectCharsetICU, nullptr),
              _icu_c_detect_charset(&with_nul, nullptr));

    // An unsupported mechanism value gives null, whereas DetectCharsetInvalid trips an assertion.
    EXPECT_EQ(detect_charset(&plain, static_cast<DetectCharsetMech>(2), nullptr), nullptr);
    EXPECT_THROW(detect_charset(&plain, DetectCharsetInvalid, nullptr), assert_failed_exception);
}
