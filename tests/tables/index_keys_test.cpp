// Index keys: the byte form of every type, nullable keys, partial keys,
// raw key steps and collation names.
#include <gtest/gtest.h>

#include "support/error_of.h"
#include "index_harness.h"
#include "tables/index/collation_group.h"
#include "tables/index/index_format.h"
#include "tables/index/key_codecs.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/raw_key.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "text/collation_registry.h"
#include "text/mapped_collation.h"
#include "tarvokit/wide_integer.h"

namespace tarvokit::test {
namespace {

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(static_cast<char>(x));
    return s;
}

// The key a tag of that type and length builds for `v`.
std::string key_of(IndexKeyType type, uint64_t length, Variant const& v, bool nullable = false,
                   bool full = true, bool binary = false) {
    TagShape shape;
    shape.key_length = length;
    shape.nullable = nullable;
    TestTag t("memory:///k.cdx", shape);
    t.tag->bind_key(type, binary, false);
    uint8_t out[idx_max_key];
    size_t n = t.tag->create_key(&v, out, sizeof out, full);
    return std::string(reinterpret_cast<char*>(out), n);
}

Variant integer(int64_t x) { Variant v; v.set_integer(x); return v; }
Variant number(double x) { Variant v; v.set_float(x, 2); return v; }
Variant money(int64_t units) { Variant v; v.set(wide96_from_int64(units)); return v; }
Variant date(int32_t day) { Variant v; v.set(date_st{day}); return v; }
Variant datetime(int32_t day, int32_t ms) { Variant v; v.set(datetime_st{day, ms}); return v; }
Variant text(char const* s) { Variant v; v.set(String(s)); return v; }

TEST(IndexKeys, TypedVectors) {
    EXPECT_EQ(key_of(IndexKeyType::integer, 4, integer(0)), bytes({0x80, 0, 0, 0}));
    EXPECT_EQ(key_of(IndexKeyType::integer, 4, integer(-1)), bytes({0x7F, 0xFF, 0xFF, 0xFF}));
    std::string zero = bytes({0x80, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(key_of(IndexKeyType::numeric, 8, number(0.0)), zero);
    EXPECT_EQ(key_of(IndexKeyType::numeric, 8, number(-0.0)), zero);
    EXPECT_EQ(key_of(IndexKeyType::numeric, 8, number(1.0)), bytes({0xBF, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_LT(key_of(IndexKeyType::numeric, 8, number(-1.0)), zero);
    Variant t;
    t.set_true();
    EXPECT_EQ(key_of(IndexKeyType::logical, 1, t), "T");
    EXPECT_EQ(key_of(IndexKeyType::logical, 1, Variant()), "F");
}

TEST(IndexKeys, OrderFollowsTheValues) {
    struct Case {
        IndexKeyType type;
        Variant low, high;
    };
    Case cases[] = {
        {IndexKeyType::integer, integer(-5), integer(3)},
        {IndexKeyType::numeric, number(-2.5), number(-1.0)},
        {IndexKeyType::numeric, number(1e-300), number(1e300)},
        {IndexKeyType::currency, money(-10000), money(1)},
        {IndexKeyType::currency, money(5), money(123456789)},
        {IndexKeyType::date, date(2451545), date(2451546)},
        {IndexKeyType::datetime, datetime(2451545, 86399999), datetime(2451546, 0)},
        {IndexKeyType::datetime, date(2451545), datetime(2451545, 1)},
    };
    for (Case const& c : cases) {
        int size = c.type == IndexKeyType::integer ? 4 : 8;
        EXPECT_LT(key_of(c.type, size, c.low), key_of(c.type, size, c.high)) << static_cast<int>(c.type);
    }
    // A datetime in a date tag gives its day.
    EXPECT_EQ(key_of(IndexKeyType::date, 8, datetime(2451545, 5000)), key_of(IndexKeyType::date, 8, date(2451545)));
    EXPECT_EQ(error_of([] { key_of(IndexKeyType::date, 8, integer(1)); }), 11);
}

TEST(IndexKeys, NullableAndPartialKeys) {
    Variant null;
    null.set_null();
    EXPECT_EQ(key_of(IndexKeyType::integer, 5, null, true), std::string(5, '\0'));
    EXPECT_EQ(key_of(IndexKeyType::integer, 5, integer(7), true), bytes({0x80, 0x80, 0, 0, 7}));
    EXPECT_EQ(key_of(IndexKeyType::logical, 2, Variant(), true), bytes({0x80, 'F'}));
    EXPECT_EQ(key_of(IndexKeyType::character, 10, text("AB"), false, false, true), "AB");
    EXPECT_EQ(key_of(IndexKeyType::character, 10, text("AB"), false, true, true), "AB" + std::string(8, '\0'));
    // Nullable character keys are blank padded, never collated.
    EXPECT_EQ(key_of(IndexKeyType::character, 4, text("x"), true), bytes({0x80, 'x', ' ', ' '}));
    EXPECT_EQ(key_of(IndexKeyType::character, 6, text("AB")), "AB    ");
    EXPECT_EQ(key_of(IndexKeyType::character, 6, text("AB"), false, false), "AB");
}

TEST(IndexKeys, NumberCodecsRefuseShortBuffers) {
    uint8_t out[8];
    EXPECT_TRUE(throws<copy_buffer_too_small>([&] { keyN8(1.0, out, 7); }));
    EXPECT_TRUE(throws<copy_buffer_too_small>([&] { keyY8(wide96_from_int64(1), out, 7); }));
    EXPECT_TRUE(throws<copy_buffer_too_small>([&] { keyI4(integer_type_st{1}, out, 3); }));
}

TEST(IndexKeys, RawKeySteps) {
    struct Case {
        std::string in;
        bool up;
        std::string out;
        bool ok;
    };
    Case cases[] = {
        {bytes({0x01, 0xFF}), true, bytes({0x02, 0x00}), true},
        {bytes({0xFF, 0xFF}), true, bytes({0x00, 0x00}), false},
        {bytes({0x02, 0x00}), false, bytes({0x01, 0xFF}), true},
        {bytes({0x00, 0x00}), false, bytes({0xFF, 0xFF}), false},
        {bytes({0x41, 0x42}), true, bytes({0x41, 0x43}), true},
    };
    for (Case c : cases) {
        bool ok = c.up ? IncreaseRawKey(c.in.data(), c.in.size()) : ShrinkRawKey(c.in.data(), c.in.size());
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(IndexKeys, CollationNames) {
    Charset const* cs = cp1252();
    for (bool private_file : {false, true}) {
        Collation* machine = collation_for_group(cs, String(""), private_file);
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->get_row()->group, 1);
        EXPECT_EQ(collation_for_group(cs, String("machine"), private_file), machine);
        Collation* general = collation_for_group(cs, String("General"), private_file);
        EXPECT_EQ(general->get_row()->colid, 2020);
        EXPECT_EQ(collation_for_group(cs, String("GENERAL"), private_file), general);
        EXPECT_TRUE(throws<dbf_error_collation_not_supported>(
            [&] { collation_for_group(cs, String("KLINGON"), private_file); }));
        // A group the code page has no collation of.
        EXPECT_TRUE(throws<dbf_error_collation_not_supported>(
            [&] { collation_for_group(cs, String("THAI"), private_file); }));
    }
}

// UTF-8 has only its machine collation in files other programs read; a
// cursor's private index borrows the language rows of the Windows code
// pages, and a group no Windows page has stays refused.
TEST(IndexKeys, Utf8CollationsOfPrivateFiles) {
    Charset const* utf8 = Charset::utf8;
    EXPECT_EQ(collation_for_group(utf8, String(""), false)->get_row()->colid, 2);
    EXPECT_EQ(collation_for_group(utf8, String(""), true)->get_row()->colid, 2);
    EXPECT_TRUE(throws<dbf_error_collation_not_supported>(
        [&] { collation_for_group(utf8, String("GENERAL"), false); }));
    Collation* general = collation_for_group(utf8, String("general"), true);
    EXPECT_EQ(general->get_row()->colid, 2002);
    EXPECT_EQ(general->get_charset(), utf8);
    // Four key bytes a character, not times the widest UTF-8 character; the
    // machine collation copies up to four bytes a character in every file.
    EXPECT_EQ(key_bytes_per_char(general), 4u);
    EXPECT_EQ(key_bytes_per_char(collation_for_group(utf8, String(""), true)), 4u);
    EXPECT_EQ(key_bytes_per_char(collation_for_group(utf8, String(""), false)), 4u);
    for (char const* name : {"DUTCH", "ICELAND", "THAI"})
        EXPECT_TRUE(throws<dbf_error_collation_not_supported>(
            [&] { collation_for_group(utf8, String(name), true); }))
            << name;
}

// A private index's language collations key every character with its
// widest weights, so that an expansion (Æ as A and E) is never cut: every
// weight table's widest character fits the room the private files' key
// limit allows. Files other programs read keep the format's two bytes a
// character, and there the weights of ÆÉ and ÆE in two characters are cut
// to one key.
TEST(IndexKeys, PrivateLanguageCollationsHoldEveryExpansion) {
    size_t language_rows = 0;
    for (collation_st const& row : collation_table()) {
        if (row.group <= 1) continue;
        Collation* shared = GetCollationFromGroup(row.codepage, row.group);
        Collation* wide = GetPrivateCollationFromGroup(row.codepage, row.group);
        auto const* mapped = dynamic_cast<Mapped_Collation const*>(shared);
        if (mapped == nullptr) continue;
        ++language_rows;
        EXPECT_EQ(shared->get_key_bytes_per_char(), 2u) << row.name;
        EXPECT_EQ(wide->get_row(), shared->get_row()) << row.name;
        EXPECT_EQ(wide->get_key_bytes_per_char(), std::max<size_t>(mapped->widest_char(), 2))
            << row.name;
        EXPECT_LE(wide->get_key_bytes_per_char(), idx_widest_char_weights) << row.name;
        EXPECT_EQ(GetPrivateCollationFromGroup(row.codepage, row.group), wide) << row.name;
    }
    EXPECT_GT(language_rows, 20u);

    Charset const* cp1252 = get_charset_by_codepage(1252, false);
    auto key = [&](bool private_file, char const* text) {
        Collation* c = collation_for_group(cp1252, String("GENERAL"), private_file);
        std::string out(2 * key_bytes_per_char(c), '\0');
        c->create_char_key(String::fromBytes(text, Charset::utf8), true, out.data(), out.size());
        return out;
    };
    EXPECT_NE(key(true, "ÆÉ"), key(true, "ÆE"));
    EXPECT_LT(key(true, "ÆE"), key(true, "ÆÉ"));
    EXPECT_EQ(key(false, "ÆÉ"), key(false, "ÆE"));
}

}  // namespace
}  // namespace tarvokit::test
