// Index keys of the language collations of UTF-8 text: characters of the
// borrowed Windows code page weigh as in that page's collation, any other
// character escapes to its code point after every letter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "text/collation_registry.h"
#include "text/mapped_collation.h"
#include "text/utf8_language_collation.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

constexpr int general = 2, spanish = 15;

Collation* utf8_collation(int group) {
    Collation* c = GetUtf8LanguageCollation(group);
    EXPECT_NE(c, nullptr) << group;
    return c;
}

std::string key_bytes(Collation* c, String const& t, bool pad, size_t out_size) {
    std::vector<char> out(out_size + 8, '\x55');
    size_t n = c->create_char_key(t, pad, out.data(), out_size);
    for (size_t i = out_size; i < out.size(); ++i)
        EXPECT_EQ(out[i], '\x55') << "key written past out_size";
    return std::string(out.data(), n);
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(Utf8CollationKey, RowsBorrowTheLanguageOfAWindowsCodePage) {
    struct Row {
        int group;
        int colid;
        char const* name;
        int page;
    } const rows[] = {
        {2, 2002, "utf8_general_ci", 1252},   {4, 4002, "utf8_german_ci", 1252},
        {15, 15002, "utf8_spanish_ci", 1252}, {12, 12002, "utf8_czech_ci", 1250},
        {10, 10002, "utf8_russian_ci", 1251}, {3, 3002, "utf8_greek_ci", 1253},
        {6, 6002, "utf8_turkish_ci", 1254},
    };
    for (Row const& r : rows) {
        auto* c = dynamic_cast<Utf8_Language_Collation*>(utf8_collation(r.group));
        ASSERT_NE(c, nullptr) << r.name;
        EXPECT_EQ(c->get_row()->colid, r.colid);
        EXPECT_STREQ(c->get_row()->name, r.name);
        EXPECT_EQ(c->get_row()->codepage, 65001);
        EXPECT_EQ(c->page().get_row()->codepage, r.page) << r.name;
        EXPECT_EQ(c->get_charset(), Charset::utf8);
        EXPECT_EQ(c->get_key_bytes_per_char(), 4u) << r.name;
        EXPECT_EQ(GetUtf8LanguageCollation(r.group), c) << "cached";
    }
    // No Windows code page has these; MACHINE is the UTF-8 machine row.
    for (int group : {0, 1, 7, 11, 16, 17}) EXPECT_EQ(GetUtf8LanguageCollation(group), nullptr) << group;
}

// Text the page holds gets the page collation's very key, contractions and
// expansions included.
TEST(Utf8CollationKey, PageTextKeysAsInThePage) {
    struct Case {
        int group;
        char const* page;
        char const* text;
    } const cases[] = {
        {2, "windows-1252", "Zoë Öztürk"},   {2, "windows-1252", "Æble ß €100"},
        {2, "windows-1252", "ÀÁÂÃÄÅ àáâãäå"}, {4, "windows-1252", "Straße Äpfel"},
        {15, "windows-1252", "Chile llama"}, {15, "windows-1252", "CHorizo LLave ñ"},
        {8, "windows-1252", "Aase Ærø"},     {12, "windows-1250", "Chrudim Řeka"},
        {14, "windows-1250", "Dzsungel cs"}, {10, "windows-1251", "Жук ёлка"},
        {3, "windows-1253", "Αθήνα"},        {6, "windows-1254", "İstanbul ığ"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Collation* page = GetCollationFromGroup(cs(c.page)->get_row().cpid, c.group);
        ASSERT_NE(page, nullptr);
        String in_page = text(c.text, c.page);
        for (bool pad : {true, false})
            EXPECT_EQ(to_hex(key_bytes(utf8_collation(c.group), text(c.text), pad, 80)),
                      to_hex(key_bytes(page, in_page, pad, 80)))
                << pad;
    }
}

TEST(Utf8CollationKey, EscapesAreFourPrimaryBytesOfTheCodePoint) {
    Collation* c = utf8_collation(general);
    EXPECT_EQ(to_hex(key_bytes(c, text("a漢"), false, 40)), "60 FF 00 6F 22");
    EXPECT_EQ(to_hex(key_bytes(c, text("😀"), false, 40)), "FF 01 F6 00");
    // Padded: a's secondary follows the primaries; the escape has none.
    EXPECT_EQ(to_hex(key_bytes(c, text("Жa"), true, 8)), "FF 00 04 16 60 00 00 00");
}

// Keys of one length (ten characters) compare as the texts should.
TEST(Utf8CollationKey, OrderOfPairs) {
    struct Pair {
        int group;
        char const* a;
        char const* b;
        int order;
    } const pairs[] = {
        {general, "zoe", "ZOE", 0},        // case does not count
        {general, "Zoe", "zoë", -1},       // accents after letters
        {general, "zoë", "Zof", -1},       // letters before accents
        {general, "Öz", "Zoe", -1},        {general, "ab", "abc", -1},
        {general, "abc  ", "abc", 0},      // trailing blanks do not count
        {general, "zzz", "Жук", -1},       // escapes after every letter
        {general, "ÿ", "Ā", -1},           // Ā is no windows-1252 character
        {general, "Жук", "жук", -1},       // escapes by code point, case kept
        {general, "Жук", "漢字", -1},      {general, "漢字", "😀", -1},
        {general, "a漢", "ab", 1},         {general, "a", "a漢", -1},
        {general, "é漢", "e漢", 1},        {general, "Zoë Жук b", "Zoë Жук a", 1},
        {spanish, "cz", "ch", -1},         // ch is a letter after c
        {spanish, "Chile", "chile", 0},    {spanish, "lz", "llama", -1},
        {spanish, "ñ", "o", -1},           {spanish, "n", "ñ", -1},
        {spanish, "chЖ", "czЖ", 1},
    };
    for (Pair const& p : pairs) {
        Collation* c = utf8_collation(p.group);
        std::string a = key_bytes(c, text(p.a), true, 40), b = key_bytes(c, text(p.b), true, 40);
        ASSERT_EQ(a.size(), 40u);
        ASSERT_EQ(b.size(), 40u);
        EXPECT_EQ(sign(a.compare(b)), p.order) << p.a << " vs " << p.b;
    }
}

TEST(Utf8CollationKey, RoomPartialKeysAndOtherSets) {
    Collation* c = utf8_collation(general);
    // Eight bytes hold two characters: the third is not weighed.
    EXPECT_EQ(key_bytes(c, text("abc"), true, 8), key_bytes(c, text("abd"), true, 8));
    EXPECT_NE(key_bytes(c, text("ab"), true, 8), key_bytes(c, text("ac"), true, 8));
    // A text that fills the key is whole even unpadded: secondaries follow.
    EXPECT_EQ(to_hex(key_bytes(c, text("éa"), false, 8)), "64 60 01 00 00 00 00 00");
    // A shorter unpadded key is the primaries, a prefix of the longer text's.
    std::string whole = key_bytes(c, text("Zoë Жук 漢😀"), true, 80);
    for (char const* prefix : {"Z", "zoe", "Zoë Ж", "Zoë Жук 漢"}) {
        std::string part = key_bytes(c, text(prefix), false, 80);
        EXPECT_EQ(whole.compare(0, part.size(), part), 0) << prefix;
    }
    // Text in another set is converted to UTF-8 first; binary text is
    // taken as UTF-8 bytes.
    EXPECT_EQ(key_bytes(c, text("Zoë", "windows-1252"), true, 20), key_bytes(c, text("Zoë"), true, 20));
    EXPECT_EQ(key_bytes(c, text("Жук", "windows-1251"), true, 20), key_bytes(c, text("Жук"), true, 20));
    EXPECT_EQ(key_bytes(c, bytes("D0 96", nullptr), true, 20), key_bytes(c, text("Ж"), true, 20));
}
