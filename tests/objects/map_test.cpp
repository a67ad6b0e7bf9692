// Map: keys of any comparable type in key order, .NULL. keys each their
// own, Remove, the forward iterator (also while entries go), and bad keys
// leaving the map as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "user_class_fixture.h"

namespace tarvokit::test {
namespace {

struct Maps : UserClassFixture {
    Variant map = make("Map");
    ~Maps() override { map.release(stack); }

    void add(Variant const& key, Variant const& value) { call_with(map, "add", {key, value}); }
    std::string at(Variant const& key) { return show(read_at(map, "[]", {key})); }
    void put(Variant const& key, Variant const& value) { write_at(map, "[]", value, {key}); }
    std::string walk() {
        Variant it = call(map, "get_enumerator");
        std::string out;
        while (call(it, "movenext").type == type_true)
            out += show(read(it, "key")) + "=" + show(read(it, "value")) + " ";
        it.release(stack);
        return out;
    }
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
    EXPECT_EQ(walk(), "C:A=I:7 C:a=I:3 C:ab=I:5 C:abc=I:6 C:b=I:4 ");
    EXPECT_EQ(show(call_with(map, "item", {text_value("A")})), "I:7");
}

TEST_F(Maps, OneAndOnePointZeroAreOneKeyAndEachNullIsItsOwn) {
    add(int_value(1), text_value("one"));
    EXPECT_EQ(error_of([&] { add(number(1.0), text_value("again")); }), 2062);
    EXPECT_EQ(at(number(1.0)), "C:one");
    add(null(), int_value(1));
    add(null(), int_value(2));
    EXPECT_EQ(error_of([&] { at(null()); }), 2061);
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
    EXPECT_EQ(walk(), "C:k=I:1 ");
    EXPECT_TRUE(stack_empty());
}

TEST_F(Maps, RemoveAndWalkWhileEntriesGo) {
    for (char const* k : {"a", "b", "c", "d"}) add(text_value(k), text_value(k));
    call_with(map, "remove", {text_value("b")});
    EXPECT_EQ(error_of([&] { at(text_value("b")); }), 2061);
    Variant it = call(map, "get_enumerator");
    EXPECT_EQ(error_of([&] { read(it, "value"); }), 2061);
    ASSERT_EQ(call(it, "movenext").type, type_true);
    EXPECT_EQ(show(read(it, "key")), "C:a");
    call_with(map, "remove", {text_value("a")});
    call_with(map, "remove", {text_value("c")});
    EXPECT_EQ(error_of([&] { read(it, "value"); }), 2061);
    ASSERT_EQ(call(it, "movenext").type, type_true);
    EXPECT_EQ(show(read(it, "key")), "C:d");
    EXPECT_EQ(call(it, "movenext").type, type_false);
    Variant fresh = make("Map");
    map.assign_move(fresh, stack);  // the iterator keeps the old map
    EXPECT_EQ(error_of([&] { read(it, "key"); }), 2061);
    it.release(stack);
}

}  // namespace
}  // namespace tarvokit::test
