// Collations: the registry, the three text comparisons and the hash.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "text/collation_registry.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

TEST(CollationRegistry, TableHas77DistinctRowsInGroups) {
    auto rows = collation_table();
    ASSERT_EQ(rows.size(), 77u);
    std::set<int> ids;
    for (collation_st const& row : rows) {
        EXPECT_TRUE(ids.insert(row.colid).second) << row.name;
        if (row.group >= 2) {
            // A language row: group * 1000 + its code page's machine row.
            EXPECT_EQ(row.colid / 1000, row.group) << row.name;
            Collation* machine = GetCollationFromGroup(row.codepage, 1);
            ASSERT_NE(machine, nullptr) << row.name;
            EXPECT_EQ(row.colid % 1000, machine->get_row()->colid) << row.name;
        }
    }
    EXPECT_STREQ(rows.front().name, "unicode_machine");
    EXPECT_STREQ(rows.back().name, "utf8_machine");
}

TEST(CollationRegistry, EveryRowBuildsWithItsCharacterSet) {
    for (collation_st const& row : collation_table()) {
        Collation* c = GetCollationByCOLID(row.colid);
        ASSERT_NE(c, nullptr) << row.name;
        EXPECT_EQ(c->get_row(), &row);
        EXPECT_EQ(GetCollationByCOLID(row.colid), c) << "cached";
        if (row.group == 0) {
            EXPECT_EQ(c->get_charset(), nullptr);
        } else {
            ASSERT_NE(c->get_charset(), nullptr) << row.name;
            EXPECT_EQ(c->get_charset(), get_charset_by_codepage(row.codepage, false)) << row.name;
        }
    }
}

TEST(CollationRegistry, StaticsAndLookups) {
    ASSERT_NE(Collation::unicode_machine, nullptr);
    EXPECT_EQ(GetCollationByCOLID(1), Collation::unicode_machine);
    EXPECT_EQ(GetCollationByCOLID(1002), Collation::unicode_machine_ci);
    EXPECT_EQ(Collation::unicode_machine->get_charset(), nullptr);
    EXPECT_EQ(Collation::unicode_machine->get_pad(), ' ');

    Collation* general = GetCollationByCOLID(2020);
    EXPECT_STREQ(general->get_row()->name, "windows_1252_general_ci");
    EXPECT_EQ(general->get_charset(), cs("windows-1252"));
    EXPECT_EQ(general->get_pad(), 0);
    EXPECT_EQ(general->get_key_bytes_per_char(), 2u);

    Collation* machine = GetCollationByCOLID(20);
    EXPECT_EQ(machine->get_pad(), ' ');
    EXPECT_EQ(machine->get_key_bytes_per_char(), 1u);

    EXPECT_EQ(GetCollationByCOLID(99), nullptr);
    EXPECT_EQ(GetCollationByCOLID(0), nullptr);

    struct { int codepage, group, colid; } const cases[] = {
        {1252, 2, 2020}, {932, 2, 0}, {437, 1, 3}, {874, 11, 0}, {1250, 14, 14018},
        {895, 12, 12013}, {65001, 1, 2}, {39, 0, 1}, {1252, 99, 0},
    };
    for (auto const& c : cases) {
        Collation* got = GetCollationFromGroup(c.codepage, c.group);
        if (c.colid == 0) EXPECT_EQ(got, nullptr) << c.codepage << "/" << c.group;
        else EXPECT_EQ(got, GetCollationByCOLID(c.colid)) << c.codepage << "/" << c.group;
    }
}

namespace {

struct CompareCase {
    char const* a;
    char const* a_cs;  // character-set name, or null for binary hex
    char const* b;
    char const* b_cs;
    int plain, exact_off, exact_on;
};

String make(char const* t, char const* charset) {
    return charset ? text(t, charset) : bytes(t, nullptr);
}

void check(Collation const* coll, CompareCase const& c) {
    String a = make(c.a, c.a_cs), b = make(c.b, c.b_cs);
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(coll->compare(a.read(), a.end(), a.get_charset(), b.read(), b.end(), b.get_charset()),
              c.plain);
    EXPECT_EQ(coll->compare_exact_off(a.read(), a.end(), a.get_charset(), b.read(), b.end(),
                                      b.get_charset()),
              c.exact_off);
    EXPECT_EQ(coll->compare_exact_on(a.read(), a.end(), a.get_charset(), b.read(), b.end(),
                                     b.get_charset()),
              c.exact_on);
}

}  // namespace

TEST(CollationCompare, UnicodeMachine) {
    CompareCase const cases[] = {
        {"abc", "utf-8", "abd", "utf-8", -1, -1, -1},
        {"abc", "utf-8", "ab", "utf-8", 1, 0, 1},
        {"ab", "utf-8", "abc", "utf-8", -1, -1, -1},
        {"abc", "utf-8", "", "utf-8", 1, 0, 1},
        {"B", "utf-8", "a", "utf-8", -1, -1, -1},
        {"ABC", "utf-8", "abc", "utf-8", -1, -1, -1},
        {"été", "utf-8", "été", "utf-16le", 0, 0, 0},
        {"été", "windows-1252", "été", "utf-32le", 0, 0, 0},
        {"ab  ", "utf-8", "ab", "utf-8", 1, 0, 0},
        {"ab x", "utf-8", "ab", "utf-8", 1, 0, 1},
        {"ab", "utf-8", "ab\t", "utf-8", -1, -1, 0},
        {"ab", "utf-8", "ab\xC2\xA0", "utf-8", -1, -1, 0},  // no-break space is blank
        {"ab", "utf-8", "ab\n", "utf-8", -1, -1, -1},        // a line end is not
        // Binary on either side: both sides are bytes.
        {"C3 A9", nullptr, "é", "utf-8", 0, 0, 0},
        {"61 62 00", nullptr, "61 62", nullptr, 1, 0, 0},
        {"61 62 20", nullptr, "61 62", nullptr, 1, 0, 1},
    };
    for (auto const& c : cases) check(Collation::unicode_machine, c);
}

// Texts with a long common prefix: the equal bytes are passed at once, and
// the characters at the first difference still decide, also when that
// difference falls inside a UTF-8 sequence or where byte order and code
// point order disagree.
TEST(CollationCompare, LongCommonPrefixes) {
    struct Case {
        char const* a;  // hexadecimal bytes
        char const* b;
        char const* charset;
        int plain, exact_off, exact_on;
    } const cases[] = {
        // "abcdefghij" then é (E9) against ê (EA)
        {"61 62 63 64 65 66 67 68 69 6A C3 A9", "61 62 63 64 65 66 67 68 69 6A C3 AA", "utf-8",
         -1, -1, -1},
        // a truncated sequence (U+FFFD) against é: the walk starts at its lead
        {"61 62 63 64 65 66 67 68 69 6A C3", "61 62 63 64 65 66 67 68 69 6A C3 A9", "utf-8",
         1, 1, 1},
        // € against its first two bytes (U+FFFD)
        {"61 62 63 64 65 66 67 68 69 6A E2 82 AC", "61 62 63 64 65 66 67 68 69 6A E2 82",
         "utf-8", -1, -1, -1},
        // equal, then trailing blanks on one side
        {"61 62 63 64 65 66 67 68 69 6A C3 A9", "61 62 63 64 65 66 67 68 69 6A C3 A9 20 20",
         "utf-8", -1, -1, 0},
        // Cyrillic throughout: Б (U+0411) against В (U+0412)
        {"D0 90 D0 90 D0 90 D0 90 D0 90 D0 91", "D0 90 D0 90 D0 90 D0 90 D0 90 D0 92", "utf-8",
         -1, -1, -1},
        // windows-1252: byte 80 is € (U+20AC), above é (E9) by code point
        {"61 62 63 64 65 66 67 68 69 6A 80", "61 62 63 64 65 66 67 68 69 6A E9",
         "windows-1252", 1, 1, 1},
        // the same bytes in full
        {"61 62 63 64 65 66 67 68 69 6A 6B 6C 6D", "61 62 63 64 65 66 67 68 69 6A 6B 6C 6D",
         "utf-8", 0, 0, 0},
    };
    Collation const* coll = Collation::unicode_machine;
    for (auto const& c : cases) {
        String a = bytes(c.a, c.charset), b = bytes(c.b, c.charset);
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(coll->compare(a.read(), a.end(), a.get_charset(), b.read(), b.end(),
                                b.get_charset()),
                  c.plain);
        EXPECT_EQ(coll->compare_exact_off(a.read(), a.end(), a.get_charset(), b.read(), b.end(),
                                          b.get_charset()),
                  c.exact_off);
        EXPECT_EQ(coll->compare_exact_on(a.read(), a.end(), a.get_charset(), b.read(), b.end(),
                                         b.get_charset()),
                  c.exact_on);
    }
}

TEST(CollationCompare, UnicodeMachineCaseInsensitive) {
    CompareCase const cases[] = {
        {"ABC", "utf-8", "abc", "utf-8", 0, 0, 0},
        {"Été", "windows-1252", "éTÉ", "utf-16le", 0, 0, 0},
        {"ß", "utf-8", "SS", "utf-8", 1, 1, 1},  // one code point maps to one
        {"abc", "utf-8", "ABD", "utf-8", -1, -1, -1},
        {"B", "utf-8", "a", "utf-8", 1, 1, 1},
    };
    for (auto const& c : cases) check(Collation::unicode_machine_ci, c);
}

TEST(CollationCompare, CodePageCollationsDoNotCompareText) {
    String a = text("a"), b = text("b");
    for (int colid : {2020, 20}) {
        Collation const* coll = GetCollationByCOLID(colid);
        EXPECT_THROW(coll->compare(a.read(), a.end(), a.get_charset(), b.read(), b.end(),
                                   b.get_charset()),
                     collation_not_impl);
        EXPECT_THROW(coll->compare(U'a', U'b'), collation_not_impl);
    }
    // Empty texts never reach a character pair.
    Collation const* general = GetCollationByCOLID(2020);
    EXPECT_EQ(general->compare(a.read(), a.read(), a.get_charset(), b.read(), b.read(),
                               b.get_charset()),
              0);
}

TEST(CollationHash, CodePointFnv1a) {
    Collation const* cm = Collation::unicode_machine;
    String empty = text(""), a = text("a");
    EXPECT_EQ(cm->hash(empty.read(), empty.end(), empty.get_charset()), 0x811C9DC5u);
    EXPECT_EQ(cm->hash(a.read(), a.end(), a.get_charset()), 0xE40C292Cu);

    // Whole code points are hashed, whatever the encoding.
    String u8 = text("Ünïcødé €"), u16 = text("Ünïcødé €", "utf-16le");
    EXPECT_EQ(cm->hash(u8.read(), u8.end(), u8.get_charset()),
              cm->hash(u16.read(), u16.end(), u16.get_charset()));

    Collation const* ci = Collation::unicode_machine_ci;
    String upper = text("NAME", "windows-1252"), lower = text("name", "utf-16le");
    EXPECT_EQ(ci->hash(upper.read(), upper.end(), upper.get_charset()),
              ci->hash(lower.read(), lower.end(), lower.get_charset()));
    // The same text, ASCII and not, in every kind of set: decoded by the set
    // (EBCDIC, UTF-16), byte by byte where ASCII stays as it is (UTF-8, a
    // code page), unit by unit (UTF-32), with a last unit cut short.
    String reference = text("Customer_ÉTÉ id");
    unsigned int expected = ci->hash(reference.read(), reference.end(), reference.get_charset());
    for (char const* set : {"utf-8", "utf-16le", "utf-32le", "windows-1252", "ibm-37"}) {
        String t = text("cUSTOMER_été ID", set);
        EXPECT_EQ(ci->hash(t.read(), t.end(), t.get_charset()), expected) << set;
    }
    String cut = bytes("61 00 00 00 62 00", "utf-32le"), whole = text("a\xEF\xBF\xBD");
    EXPECT_EQ(ci->hash(cut.read(), cut.end(), cut.get_charset()),
              ci->hash(whole.read(), whole.end(), whole.get_charset()));
    EXPECT_NE(cm->hash(upper.read(), upper.end(), upper.get_charset()),
              cm->hash(lower.read(), lower.end(), lower.get_charset()));
}

TEST(CollationHash, InvalidUnitsHashAsReplacementCharacter) {
    Collation const* cm = Collation::unicode_machine;
    String invalid = bytes("61 FF", "utf-8"), replaced = text("a\xEF\xBF\xBD");
    EXPECT_EQ(cm->hash(invalid.read(), invalid.end(), invalid.get_charset()),
              cm->hash(replaced.read(), replaced.end(), replaced.get_charset()));
}
