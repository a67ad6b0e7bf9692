// Map: keys of any comparable type in key order, texts by code point in
// any character set, .NULL. keys each their own, Remove, the forward iterator (also while entries go), and bad keys
// leaving the map as it was.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "user_class_fixture.h"

namespace tarvokit::test {
namespace {

// Gives each test a new map. The derived destructor runs before the base one, so the map is
// released while the fixture's stack still exists.
struct Maps : UserClassFixture {
    Variant map = make("Map");
    ~Maps() override { map.release(stack); }

    // Refuses a key that is already there with error 2062, where put() replaces the value.
    void add(Variant const& key, Variant const& value) { call_with(map, "add", {key, value}); }
    std::string at(Variant const& key) { return show(read_at(map, "[]", {key})); }
    void put(Variant const& key, Variant const& value) { write_at(map, "[]", value, {key}); }
    // Lists the entries in the enumerator's order as key=value, each followed by a blank. The
    // enumerator starts before the first entry, so movenext comes ahead of the first read.
    std::string walk() {
        Variant it = call(map, "get_enumerator");
        std::string out;
        while (call(it, "movenext").type == type_true)
            out += show(read(it, "key")) + "=" + show(read(it, "value")) + " ";
        it.release(stack);
        return out;
    }
    // Makes a numeric, a different type from int_value(), so that 1.0 can be tried against an
    // integer key 1.
    static Variant number(double x) {
        Variant v;
        v.set(numeric_type_st{x, 1});
        return v;
    }
    static Variant null() {
        Variant v;
        v.set_null();
        return v;
    }
};

TEST_F(Maps, KeysAddReplaceAndCompareExactly) {
    add(text_value("a"), int_value(1));
    EXPECT_EQ(at(text_value("a")), "I:1");
    EXPECT_EQ(error_of([&] { add(text_value("a"), int_value(2)); }), 2062);
    put(text_value("a"), int_value(3));
    put(text_value("b"), int_value(4));
    EXPECT_EQ(at(text_value("a")), "I:3");
    EXPECT_EQ(at(text_value("b")), "I:4");
    EXPECT_EQ(error_of([&] { at(text_value("c")); }), 2061);
    add(text_value("ab"), int_value(5));
    add(text_value("abc"), int_value(6));
    add(text_value("A"), int_value(7));
    EXPECT_EQ(at(text_value("ab")), "I:5");
    // Capital A is code point 65 and small a is 97, so A leads; ab precedes abc as its prefix, and
    // both precede b.
    EXPECT_EQ(walk(), "C:A=I:7 C:a=I:3 C:ab=I:5 C:abc=I:6 C:b=I:4 ");
    EXPECT_EQ(show(call_with(map, "item", {text_value("A")})), "I:7");
}

// Texts order by code point whatever their bytes or character set: ASCII
// keys by their bytes (past the first eight, a prefix before the longer
// text, a zero byte inside), the others against them by the general
// comparison; a key in another set finds the same text.
TEST_F(Maps, TextKeysOrderByCodePointWhateverTheirSet) {
    // A key's position here is also the value stored under it, so a walk in the right order reads
    // 0, 1, 2 and so on. The key with a zero byte needs its explicit length, or the string would
    // end before the zero.
    std::string const in_order[] = {
        "K", "ab", std::string("ab\0", 3), "abcdefgh", "abcdefghi", "az", "a\xC3\xA9",
        "customer_1", "customer_10", "customer_2", "e", "k", "z", "\xC3\xA9"};
    size_t const count = std::size(in_order);
    for (size_t i = 0; i < count; ++i) {
        // With 14 keys the step of 5 visits 0, 5, 10, 1, 6 and so on, reaching each index once
        // because 5 and 14 share no factor. A count divisible by 5 would repeat some keys and miss
        // others.
        size_t k = (i * 5) % count;  // added out of order
        Variant key;
        key.set(String::fromBytes(in_order[k].data(), in_order[k].size(), Charset::utf8));
        add(key, int_value(static_cast<int64_t>(k)));
        key.release(stack);
    }
    std::string values, want;
    Variant it = call(map, "get_enumerator");
    while (call(it, "movenext").type == type_true) values += show(read(it, "value")) + " ";
    it.release(stack);
    for (size_t k = 0; k < count; ++k) want += "I:" + std::to_string(k) + " ";
    EXPECT_EQ(values, want);

    Charset const* cp1252 = GetCharsetByWindowsCodepage(1252);
    Variant wide = text_value("abcdefghi");
    // Same text, different bytes: the lookup must still find abcdefghi, entry 4.
    wide.string().convert(Charset::utf16le);
    struct Lookup {
        char const* what;
        Variant key;
        std::string found;
    } lookups[] = {
        {"windows-1252 accent", text_in("\xE9", 1, cp1252), "I:13"},
        {"windows-1252 ASCII", text_in("customer_10", 11, cp1252), "I:8"},
        {"UTF-16", std::move(wide), "I:4"},
        {"binary with a zero", text_in("ab\0", 3, Charset::binary), "I:2"},
        {"trailing blank", text_value("abcdefgh "), "error 2061"},
        {"other case", text_value("AB"), "error 2061"},
        {"decomposed accent", text_value("e\xCC\x81"), "error 2061"},
    };
    for (Lookup& l : lookups) {
        // The first lookup finds out whether the key raises an error; the value is read by a
        // second one only when it did not.
        int error = error_of([&] { at(l.key); });
        EXPECT_EQ(error ? "error " + std::to_string(error) : at(l.key), l.found) << l.what;
        l.key.release(stack);
    }
    Variant accent = text_in("\xE9", 1, cp1252);
    // Writes through the windows-1252 key and reads back through the UTF-8 one, which shows that
    // both reach a single entry.
    put(accent, int_value(99));
    accent.release(stack);
    EXPECT_EQ(at(text_value("\xC3\xA9")), "I:99");
    EXPECT_TRUE(stack_empty());
}

TEST_F(Maps, OneAndOnePointZeroAreOneKeyAndEachNullIsItsOwn) {
    add(int_value(1), text_value("one"));
    EXPECT_EQ(error_of([&] { add(number(1.0), text_value("again")); }), 2062);
    EXPECT_EQ(at(number(1.0)), "C:one");
    add(null(), int_value(1));
    add(null(), int_value(2));
    // A null matches no key, not even a stored null, so those entries can be seen by walking but
    // not looked up.
    EXPECT_EQ(error_of([&] { at(null()); }), 2061);
    // The nulls come before the number and keep the order in which they were added.
    EXPECT_EQ(walk(), "X=I:1 X=I:2 I:1=C:one ");
}

TEST_F(Maps, BadArgumentsAndIncomparableKeysChangeNothing) {
    add(text_value("k"), int_value(1));
    struct Case {
        char const* what;
        std::function<void()> run;
        int error;
    } cases[] = {
        {"add one argument", [&] { call_with(map, "add", {text_value("x")}); }, 11},
        {"read two", [&] { read_at(map, "[]", {text_value("k"), int_value(1)}); }, 11},
        {"remove none", [&] { call_with(map, "remove", {}); }, 11},
        {"number among texts", [&] { add(int_value(5), int_value(5)); }, 107},
        {"number write", [&] { put(int_value(5), int_value(5)); }, 107},
        {"number read", [&] { at(int_value(5)); }, 107},
        {"remove absent", [&] { call_with(map, "remove", {text_value("z")}); }, 2061},
    };
    for (Case const& c : cases) EXPECT_EQ(error_of(c.run), c.error) << c.what;
    // Neither the failed add nor the failed write may leave an entry behind.
    EXPECT_EQ(walk(), "C:k=I:1 ");
    EXPECT_TRUE(stack_empty());
}

TEST_F(Maps, RemoveAndWalkWhileEntriesGo) {
    for (char const* k : {"a", "b", "c", "d"}) add(text_value(k), text_value(k));
    call_with(map, "remove", {text_value("b")});
    EXPECT_EQ(error_of([&] { at(text_value("b")); }), 2061);
    Variant it = call(map, "get_enumerator");
    // Before the first movenext there is no current entry to read.
    EXPECT_EQ(error_of([&] { read(it, "value"); }), 2061);
    ASSERT_EQ(call(it, "movenext").type, type_true);
    EXPECT_EQ(show(read(it, "key")), "C:a");
    // Removes the entry the iterator stands on and the one after it. Reading the current value
    // then fails, and the next movenext has to pass over c and land on d.
    call_with(map, "remove", {text_value("a")});
    call_with(map, "remove", {text_value("c")});
    EXPECT_EQ(error_of([&] { read(it, "value"); }), 2061);
    ASSERT_EQ(call(it, "movenext").type, type_true);
    EXPECT_EQ(show(read(it, "key")), "C:d");
    EXPECT_EQ(call(it, "movenext").type, type_false);
    Variant fresh = make("Map");
    map.assign_move(fresh, stack);  // the iterator keeps the old map
    // The iterator has already run past the end, so this read fails with an error even though the
    // variable now holds another map.
    EXPECT_EQ(error_of([&] { read(it, "key"); }), 2061);
    it.release(stack);
}

}  // namespace
}  // namespace tarvokit::test
