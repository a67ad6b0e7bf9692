// Collection: entries by place and key, Remove, KeySort, the four
// iterators (also while entries go), ArrayIterator, and a user class
// derived from Collection whose enumerator keeps the object alive.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "program/vm_op.h"
#include "vm/objects/collection_object.h"
#include "tarvokit/array.h"
#include "user_class_fixture.h"

namespace tarvokit::test {
namespace {

int destroyed = 0;
void count_destroy(VmStack*, size_t) { ++destroyed; }

struct Collections : UserClassFixture {
    Variant coll = make("Collection");
    ~Collections() override { coll.release(stack); }

    void add(Variant const& value) { call_with(coll, "add", {value}); }
    void add(Variant const& value, char const* key) { call_with(coll, "add", {value, text_value(key)}); }
    std::string at(Variant const& place) { return show(read_at(coll, "[]", {place})); }
    std::string count() { return show(read(coll, "count")); }

    // Every Key=Value the enumerator walks (Key read where the class has one).
    std::string walk(Variant const& object) {
        Variant it = call(object, "get_enumerator");
        std::string out;
        while (call(it, "movenext").type == type_true)
            out += show(read(it, "key")) + "=" + show(read(it, "value")) + " ";
        it.release(stack);
        return out;
    }
};

TEST_F(Collections, PlacesKeysAndGetKey) {
    add(text_value("a"));
    add(text_value("b"), "k");
    EXPECT_EQ(count(), "I:2");
    EXPECT_EQ(at(int_value(1)), "C:a");
    EXPECT_EQ(at(text_value("k")), "C:b");
    Variant one_nine;
    one_nine.set(numeric_type_st{1.9, 1});
    EXPECT_EQ(at(one_nine), "C:a");
    EXPECT_EQ(show(call_with(coll, "getkey", {int_value(1)})), "C:");
    EXPECT_EQ(show(call_with(coll, "getkey", {int_value(2)})), "C:k");
    EXPECT_EQ(show(call_with(coll, "getkey", {int_value(9)})), "C:");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k")})), "I:2");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("K")})), "I:0");
    EXPECT_EQ(show(call_with(coll, "item", {int_value(2)})), "C:b");
    write_at(coll, "[]", text_value("B"), {text_value("k")});
    EXPECT_EQ(at(int_value(2)), "C:B");
}

TEST_F(Collections, BadArgumentsLeaveTheCollectionAsItWas) {
    add(text_value("a"));
    add(text_value("b"), "k");
    Variant t;
    t.set_true();
    struct Case {
        char const* what;
        std::function<void()> run;
        int error;
    } cases[] = {
        {"place 0", [&] { at(int_value(0)); }, 2061},
        {"place 3", [&] { at(int_value(3)); }, 2061},
        {"absent key", [&] { at(text_value("x")); }, 2061},
        {"logical", [&] { at(t); }, 11},
        {"two subscripts", [&] { read_at(coll, "[]", {int_value(1), int_value(1)}); }, 11},
        {"present key", [&] { add(text_value("c"), "k"); }, 2062},
        {"add nothing", [&] { call_with(coll, "add", {}); }, 11},
        {"write absent", [&] { write_at(coll, "[]", int_value(1), {int_value(5)}); }, 2061},
        {"remove absent", [&] { call_with(coll, "remove", {text_value("zz")}); }, 2061},
        {"remove two", [&] { call_with(coll, "remove", {int_value(1), int_value(2)}); }, 11},
        {"getkey logical", [&] { call_with(coll, "getkey", {t}); }, 11},
        {"keysort 4", [&] { write(coll, "keysort", int_value(4)); }, 11},
        {"count is read-only", [&] { write(coll, "count", int_value(4)); }, 1734},
    };
    for (Case const& c : cases) EXPECT_EQ(error_of(c.run), c.error) << c.what;
    EXPECT_EQ(count(), "I:2");
    EXPECT_EQ(show(read(coll, "keysort")), "I:0");
    EXPECT_EQ(at(text_value("k")), "C:b");
    EXPECT_TRUE(stack_empty());
}

// coll(ref): the reference itself reaches the member (push_copy would
// follow it).
TEST_F(Collections, ANumberReferenceIsNoKeyButATextReferenceIs) {
    add(text_value("b"), "k");
    auto at_ref = [&](Variant& target) {
        push_copy(stack, &coll);
        target.ref(stack, &(--stack->esp)->value, nullptr);
        Variant result;
        try {
            static_cast<Object*>(coll)->virtual_access(stack, SYM_INDEX_OPERATOR, 1, &result);
        } catch (...) {
            pop_release(stack, 2);
            throw;
        }
        pop_release(stack, 2);
        return show(result);
    };
    Variant key = text_value("k");
    EXPECT_EQ(at_ref(key), "C:b");
    Variant n = int_value(1);
    EXPECT_EQ(error_of([&] { at_ref(n); }), 11);
    key.release(stack);
    EXPECT_TRUE(stack_empty());
}

TEST_F(Collections, RemoveShiftsPlacesAndErasesOnlyItsOwnKey) {
    add(text_value("a"));
    add(text_value("e"), "");   // the empty string is a key of its own
    add(text_value("b"), "k");
    call_with(coll, "remove", {int_value(1)});  // an entry without key
    EXPECT_EQ(at(text_value("")), "C:e");
    EXPECT_EQ(at(int_value(2)), "C:b");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k")})), "I:2");
    call_with(coll, "remove", {text_value("")});
    EXPECT_EQ(at(int_value(1)), "C:b");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k")})), "I:1");
    EXPECT_EQ(count(), "I:1");
}

TEST_F(Collections, RemoveAllRunsDestroyAfterTheLock) {
    UserClass* cls = new_class("Noisy");
    b.add<VmOpCallNativeVoid>(&count_destroy, 0);
    b.add<VmOpReturn>();
    method(cls, b.build("Destroy"));
    link(cls, {"Custom"});
    for (int i = 0; i < 3; ++i) {
        Variant o = create(cls);
        add(o);
        o.release(stack);
    }
    destroyed = 0;
    call_with(coll, "remove", {int_value(-1)});
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(count(), "I:0");
}

TEST_F(Collections, KeySortChoosesTheWalk) {
    add(text_value("1"), "b");
    add(text_value("2"));
    add(text_value("3"), "a");
    std::string expected[] = {
        "C:b=C:1 C:=C:2 C:a=C:3 ",
        "C:a=C:3 C:=C:2 C:b=C:1 ",
        "C:a=C:3 C:b=C:1 ",
        "C:b=C:1 C:a=C:3 ",
    };
    for (int sort = 0; sort < 4; ++sort) {
        write(coll, "keysort", int_value(sort));
        EXPECT_EQ(walk(coll), expected[sort]) << sort;
    }
    Variant empty = make("Collection");
    EXPECT_EQ(walk(empty), "");
    empty.release(stack);
}

TEST_F(Collections, IteratorsOffAnEntryRaise2061AndSurviveRemovals) {
    for (int sort = 0; sort < 4; ++sort) {
        call_with(coll, "remove", {int_value(-1)});
        add(text_value("1"), "a");
        add(text_value("2"), "b");
        add(text_value("3"), "c");
        write(coll, "keysort", int_value(sort));
        Variant it = call(coll, "get_enumerator");
        EXPECT_EQ(error_of([&] { read(it, "value"); }), 2061) << sort;
        ASSERT_EQ(call(it, "movenext").type, type_true);
        std::string first = show(read(it, "value"));
        // The entry under the iterator goes: a key iterator is off it, an
        // index iterator stands on what moved into its place (or on none).
        call_with(coll, "remove", {read(it, "key")});
        if (sort >= 2) {
            EXPECT_EQ(error_of([&] { read(it, "key"); }), 2061) << sort;
        }
        int steps = 0;
        while (call(it, "movenext").type == type_true) {
            read(it, "value");
            call_with(coll, "remove", {read(it, "key")});
            ++steps;
        }
        EXPECT_LE(steps, 2) << sort;
        EXPECT_EQ(error_of([&] { read(it, "value"); }), 2061) << sort;
        EXPECT_EQ(call(it, "movenext").type, type_false) << sort;
        it.release(stack);
        EXPECT_TRUE(first == "C:1" || first == "C:3") << first;
    }
    EXPECT_TRUE(stack_empty());
}

TEST_F(Collections, AnIteratorKeepsItsCollection) {
    add(text_value("x"));
    Variant it = call(coll, "get_enumerator");
    Variant fresh = make("Collection");
    coll.assign_move(fresh, stack);
    ASSERT_EQ(call(it, "movenext").type, type_true);
    EXPECT_EQ(show(read(it, "value")), "C:x");
    it.release(stack);
}

TEST_F(Collections, ArrayIteratorWalksRowsAndRefusesOutside) {
    Variant grid;
    grid.dimension(stack, 2, 3);
    for (size_t k = 1; k <= 6; ++k) grid.array().write(stack, k)->set_integer(static_cast<int64_t>(k));
    Variant it = make("ArrayIterator");
    static_cast<ArrayIterator_Object*>(static_cast<Object*>(it))->set_array(&grid);
    grid.release(stack);
    EXPECT_EQ(error_of([&] { read(it, "value"); }), 1234);
    std::string seen;
    while (call(it, "movenext").type == type_true) seen += show(read(it, "value")) + " ";
    EXPECT_EQ(seen, "I:1 I:2 I:3 I:4 I:5 I:6 ");
    EXPECT_EQ(error_of([&] { read(it, "value"); }), 1234);
    EXPECT_EQ(call(it, "movenext").type, type_false);
    it.release(stack);
}

// The entry list must grow by doubling, not by one slot per keyed Add
// (which copies every entry on every Add): the number of times its storage
// moves over n keyed Adds stays near log2(n).
TEST_F(Collections, KeyedAddsMoveTheEntryListLogarithmicallyOften) {
    auto* part = static_cast<Collection_Object*>(payload_object(coll));
    int const n = 4096;
    int moves = 0;
    void const* storage = nullptr;
    for (int i = 1; i <= n; ++i) {
        add(int_value(i), ("k" + std::to_string(i)).c_str());
        if (part->entries.data() != storage) ++moves;
        storage = part->entries.data();
    }
    EXPECT_EQ(count(), "I:4096");
    EXPECT_LE(moves, 2 * 12 + 2);
    EXPECT_EQ(at(text_value("k4096")), "I:4096");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k4093")})), "I:4093");
    EXPECT_EQ(at(int_value(4095)), "I:4095");
    EXPECT_EQ(error_of([&] { add(int_value(0), "k17"); }), 2062);
    EXPECT_EQ(count(), "I:4096");
}

TEST_F(Collections, ADerivedClassEnumeratorKeepsTheWholeObject) {
    UserClass* cls = new_class("Bag");
    Variant arr;
    arr.dimension(stack, 3, 0);
    property(cls, "Arr", arr);
    arr.release(stack);
    link(cls, {"Collection"});
    Variant bag = create(cls);
    call_with(bag, "add", {text_value("v")});
    EXPECT_EQ(show(read(bag, "count")), "I:1");
    EXPECT_EQ(show(read_at(bag, "arr", {int_value(2)})), "L:.F.");
    Variant it = call(bag, "get_enumerator");
    bag.release(stack);
    EXPECT_EQ(cls->instance_count(), 1u);  // alive through the iterator
    ASSERT_EQ(call(it, "movenext").type, type_true);
    EXPECT_EQ(show(read(it, "value")), "C:v");
    it.release(stack);
    EXPECT_EQ(cls->instance_count(), 0u);
}

}  // namespace
}  // namespace tarvokit::test
