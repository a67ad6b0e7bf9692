// Index keys: machine collations copy bytes, mapped collations build
// primary-then-secondary weight keys from their tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "text/collation_registry.h"
#include "text/mapped_collation.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

std::string key(int colid, String const& t, bool pad, size_t out_size, size_t* result = nullptr) {
    std::vector<char> out(out_size + 8, '\x55');
    size_t n = GetCollationByCOLID(colid)->create_char_key(t, pad, out.data(), out_size);
    for (size_t i = out_size; i < out.size(); ++i)
        EXPECT_EQ(out[i], '\x55') << "key written past out_size";
    if (result) *result = n;
    return to_hex(out.data(), n);
}

Mapped_Collation* mapped(int colid) {
    return dynamic_cast<Mapped_Collation*>(GetCollationByCOLID(colid));
}

}  // namespace

TEST(CollationKey, MachineCopiesAndPads) {
    size_t n;
    EXPECT_EQ(key(20, text("ab", "windows-1252"), true, 5, &n), "61 62 20 20 20");
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(key(20, text("ab", "windows-1252"), false, 5, &n), "61 62");
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(key(20, text("abcdef", "windows-1252"), true, 3), "61 62 63");
    // Text in another character set is converted first.
    EXPECT_EQ(key(20, text("é€"), false, 4), "E9 80");
    // Binary text is taken as it is.
    EXPECT_EQ(key(20, bytes("C3 A9", nullptr), false, 4), "C3 A9");
}

TEST(CollationKey, FailuresRaiseNotImplemented) {
    char out[16];
    String t = text("abc");
    EXPECT_THROW(Collation::unicode_machine->create_char_key(t, true, out, sizeof out),
                 collation_not_impl);
    EXPECT_THROW(Collation::unicode_machine_ci->create_char_key(t, true, out, sizeof out),
                 collation_not_impl);
    // U+0101 has no byte in windows-1252.
    EXPECT_THROW(GetCollationByCOLID(2020)->create_char_key(text("a\xC4\x81"), true, out, sizeof out),
                 collation_not_impl);
}

TEST(CollationKey, GeneralPrimariesThenSecondaries) {
    size_t n;
    // A, b, space: the trailing space is dropped; A carries secondary 0, b none.
    EXPECT_EQ(key(2020, text("Ab ", "windows-1252"), true, 8, &n), "60 61 00 00 00 00 00 00");
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(key(2020, text("áb"), true, 8), "60 61 01 00 00 00 00 00");
    EXPECT_EQ(key(2020, text("Æ"), true, 6), "60 64 00 00 00 00");  // as A, E
    // Unpadded and short: the primaries alone, their count the result.
    EXPECT_EQ(key(2020, text("Ab"), false, 8, &n), "60 61");
    EXPECT_EQ(n, 2u);
    // Unpadded but filling the key: secondaries follow, cut at out_size.
    EXPECT_EQ(key(2020, text("áá"), false, 4), "60 60 01 01");
    EXPECT_EQ(key(2020, text("ááá"), false, 4), "60 60 01 01");
}

TEST(CollationKey, ContractionsAndExpansions) {
    // Spanish: ch and ll are letters of their own, in every case form.
    for (char const* t : {"Chile", "chile", "CHILE", "cHile"})
        EXPECT_EQ(key(15020, text(t), false, 20).substr(0, 2), "63") << t;
    EXPECT_EQ(key(15020, text("c"), false, 20), "62");
    EXPECT_EQ(key(15020, text("llama"), false, 20).substr(0, 2), "6E");
    // German: ä sorts as ae, ß as ss.
    EXPECT_EQ(key(4020, text("ä"), false, 20), "60 66");
    EXPECT_EQ(key(4020, text("ß"), false, 20), "76 76");
    // Nordic: aa is å, after z, told apart by its secondary.
    EXPECT_EQ(key(8020, text("aa"), true, 4), "7E 07 00 00");
    EXPECT_LT(key(8020, text("z"), true, 4), key(8020, text("å"), true, 4));
    // Hungarian: cs, dz and the triple dzs.
    EXPECT_EQ(key(14018, text("c", "windows-1250"), false, 20), "6D");
    EXPECT_EQ(key(14018, text("cs", "windows-1250"), false, 20), "6E");
    EXPECT_EQ(key(14018, text("d", "windows-1250"), false, 20), "6F");
    EXPECT_EQ(key(14018, text("Dz", "windows-1250"), false, 20), "71");
    EXPECT_EQ(key(14018, text("dzs", "windows-1250"), false, 20), "72");
    EXPECT_EQ(key(14018, text("DZSA", "windows-1250"), false, 20).substr(0, 2), "72");
}

TEST(CollationKey, SecondariesFollowThePrimariesOfLargeKeys) {
    // 300 accented letters into a 600-byte key: 300 primaries, then their
    // 300 secondaries, and nothing written past the key.
    std::string e300;
    for (int i = 0; i < 300; ++i) e300 += "é";
    std::vector<char> out(600 + 16, '\x55');
    size_t n = GetCollationByCOLID(2020)->create_char_key(text(e300.c_str(), "windows-1252"), true,
                                                          out.data(), 600);
    ASSERT_EQ(n, 600u);
    unsigned char e = mapped(2020)->entry(0xE9).primary1;
    for (size_t i = 0; i < 300; ++i) ASSERT_EQ(static_cast<unsigned char>(out[i]), e) << i;
    for (size_t i = 300; i < 600; ++i) ASSERT_EQ(out[i], 1) << i;
    for (size_t i = 600; i < out.size(); ++i) ASSERT_EQ(out[i], '\x55') << i;
}

TEST(CollationWeights, ReferenceRows) {
    struct Row {
        int colid;
        unsigned char byte;
        int type, p1, p2, s1;
    } const rows[] = {
        {2020, ' ', 0, 0x11, 0, 0},   {2020, 'A', 1, 0x60, 0, 0},  {2020, 'a', 1, 0x60, 0, 0},
        {2020, 0xC1, 1, 0x60, 0, 1},  {2020, 0xE1, 1, 0x60, 0, 1}, {2020, 0xC4, 1, 0x60, 0, 4},
        {2020, 0xE4, 1, 0x60, 0, 4},  {2020, 'B', 0, 0x61, 0, 0},  {2020, 'b', 0, 0x61, 0, 0},
        {2020, 0xC6, 2, 'A', 'E', 0}, {2020, 0xDF, 2, 'S', 'S', 0}, {2020, 'Z', 0, 0x7E, 0, 0},
        {2020, 'z', 0, 0x7E, 0, 0},   {4020, 0xC4, 3, 0x60, 0x66, 0}, {4020, 0xE4, 3, 0x60, 0x66, 0},
        {4020, 0xDF, 3, 0x76, 0x76, 0},
    };
    for (auto const& r : rows) {
        collation_entry_st const& e = mapped(r.colid)->entry(r.byte);
        SCOPED_TRACE(std::to_string(r.colid) + " byte " + std::to_string(r.byte));
        EXPECT_EQ(e.type, r.type);
        EXPECT_EQ(e.primary1, r.p1);
        EXPECT_EQ(e.primary2, r.p2);
        EXPECT_EQ(e.secondary1, r.s1);
    }
}

TEST(CollationWeights, ContractionCounts) {
    struct { int group; size_t pairs, triples; } const counts[] = {
        {8, 4, 0}, {12, 4, 0}, {13, 4, 0}, {15, 8, 0}, {14, 32, 8},
    };
    for (collation_st const& row : collation_table()) {
        Mapped_Collation* m = mapped(row.colid);
        if (m == nullptr) continue;
        size_t pairs = 0, triples = 0;
        for (auto const& c : counts)
            if (c.group == row.group) pairs = c.pairs, triples = c.triples;
        EXPECT_EQ(m->pair_count(), pairs) << row.name;
        EXPECT_EQ(m->triple_count(), triples) << row.name;
    }
}

// What every weight table promises: the space first, the digits in order
// before the letters, case ignored, accents as secondaries of their letter.
TEST(CollationWeights, OrderingProperties) {
    int tables = 0;
    for (collation_st const& row : collation_table()) {
        Mapped_Collation* m = mapped(row.colid);
        if (m == nullptr) continue;
        ++tables;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m->entry(' ').primary1, 0x11);
        for (int d = 0; d < 10; ++d) EXPECT_EQ(m->entry('0' + d).primary1, 0x56 + d);
        // An expansion names bytes that map to weights themselves.
        for (int b = 0; b < 256; ++b) {
            collation_entry_st const& e = m->entry(static_cast<unsigned char>(b));
            if (e.type != 2) continue;
            EXPECT_LE(m->entry(e.primary1).type, 1) << b;
            EXPECT_LE(m->entry(e.primary2).type, 1) << b;
        }
        for (char c = 'A'; c <= 'Z'; ++c) {
            collation_entry_st const& upper = m->entry(c);
            collation_entry_st const& lower = m->entry(c + 32);
            if (row.group == 6 && c == 'I') continue;  // Turkish dotted and dotless i
            if (upper.type > 1) continue;              // letters the language expands
            EXPECT_GE(upper.primary1, 0x60) << c;
            EXPECT_EQ(upper.primary1, lower.primary1) << c;
            EXPECT_EQ(upper.secondary1, lower.secondary1) << c;
        }
    }
    EXPECT_EQ(tables, 48);

    // é is e with an acute accent in the general tables of these code pages.
    struct { int colid; unsigned char e_acute; } const general[] = {
        {2020, 0xE9}, {2003, 0x82}, {2006, 0x82}, {2018, 0xE9}, {2025, 0x8E},
    };
    for (auto const& g : general) {
        Mapped_Collation* m = mapped(g.colid);
        EXPECT_EQ(m->entry(g.e_acute).primary1, m->entry('e').primary1) << g.colid;
        EXPECT_EQ(m->entry(g.e_acute).secondary1, 1) << g.colid;
        EXPECT_EQ(m->entry('e').secondary1, 0) << g.colid;
    }
}

TEST(CollationWeights, KeysSortAsTheLanguageDoes) {
    struct { int colid; char const* charset; char const* before; char const* after; } const cases[] = {
        {2020, "windows-1252", "a", "á"},      {2020, "windows-1252", "áz", "b"},
        {2020, "windows-1252", "9", "a"},      {2020, "windows-1252", " ", "0"},
        {15020, "windows-1252", "cz", "ch"},   {15020, "windows-1252", "ch", "d"},
        {9020, "windows-1252", "z", "ä"},      {4020, "windows-1252", "ad", "ä"},
        {10019, "windows-1251", "я", "a"},     {12013, "kamenicky", "h", "ch"},
        {12013, "kamenicky", "ch", "i"},       {5018, "windows-1250", "a", "ą"},
    };
    for (auto const& c : cases) {
        std::string a = key(c.colid, text(c.before, c.charset), true, 16);
        std::string b = key(c.colid, text(c.after, c.charset), true, 16);
        EXPECT_LT(a, b) << c.colid << ": " << c.before << " < " << c.after;
    }
}

TEST(CollationKey, EveryCodePageCollationBuildsKeys) {
    String sample = text("Abc 9");
    for (collation_st const& row : collation_table()) {
        Collation* coll = GetCollationByCOLID(row.colid);
        char out[12];
        SCOPED_TRACE(row.name);
        if (row.group == 0) {
            EXPECT_THROW(coll->create_char_key(sample, true, out, sizeof out), collation_not_impl);
            continue;
        }
        ASSERT_EQ(coll->create_char_key(sample, true, out, sizeof out), sizeof out);
        if (row.group == 1) {
            EXPECT_EQ(std::string(out, sizeof out), "Abc 9       ");
            continue;
        }
        // Mapped: five primaries (the inner space and the digit at their
        // fixed weights), then secondaries and padding.
        Mapped_Collation* m = mapped(row.colid);
        EXPECT_EQ(static_cast<unsigned char>(out[0]), m->entry('A').primary1);
        EXPECT_EQ(static_cast<unsigned char>(out[3]), 0x11);
        EXPECT_EQ(static_cast<unsigned char>(out[4]), 0x5F);
        EXPECT_EQ(out[11], 0);
    }
}
