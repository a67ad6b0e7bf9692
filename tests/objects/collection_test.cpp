// Collection: entries by place and key, Remove, KeySort, the four
// iterators (also while entries go), ArrayIterator, and a user class
// derived from Collection whose enumerator keeps the object alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "program/vm_op.h"
#include "vm/objects/collection_object.h"
#include "tarvokit/array.h"
#include "user_class_fixture.h"

namespace tarvokit::test {
namespace {

// Counts runs of a Destroy method. It is global because count_destroy is called as a plain native
// function, so a test has to reset it before counting.
int destroyed = 0;
void count_destroy(VmStack*, size_t) { ++destroyed; }

// Fixture with one fresh collection for each test and short ways to fill and read it. The helpers
// give results as text with a type letter, such as I:2 for an integer and C:a for a string, so one
// comparison covers type and value. The destructor lets the collection go while the base fixture
// and its stack still exist.
struct Collections : UserClassFixture {
    Variant coll = make("Collection");
    ~Collections() override { coll.release(stack); }

    void add(Variant const& value) { call_with(coll, "add", {value}); }
    void add(Variant const& value, char const* key) { call_with(coll, "add", {value, text_value(key)}); }
    std::string at(Variant const& place) { return show(read_at(coll, "[]", {place})); }
    std::string count() { return show(read(coll, "count")); }

    // Every Key=Value the enumerator walks (Key read where the class has one).
    std::string walk(Variant const& object) {
        // The enumerator starts before the first entry, so movenext has to come before the first
        // read. An entry without a key shows an empty one, as in "C:=C:2 ".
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
    // A fraction in a place is cut off: 1.9 means place 1, where rounding would give the second
    // entry.
    EXPECT_EQ(at(one_nine), "C:a");
    // getkey works both ways: a place gives the key, empty when there is none or the place does
    // not exist, and a text gives the place, 0 when absent. It does not raise 2061 for either, and
    // keys differ by case, so K is not k.
    EXPECT_EQ(show(call_with(coll, "getkey", {int_value(1)})), "C:");
    EXPECT_EQ(show(call_with(coll, "getkey", {int_value(2)})), "C:k");
    EXPECT_EQ(show(call_with(coll, "getkey", {int_value(9)})), "C:");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k")})), "I:2");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("K")})), "I:0");
    EXPECT_EQ(show(call_with(coll, "item", {int_value(2)})), "C:b");
    // Writing through the key changes the entry itself, so the new value shows at its place too.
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
    // The cases share one collection that is not filled again between them, so a refused call that
    // still changed something shows in the checks that follow.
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
        // The stack grows downwards: lowering esp opens one slot, and the reference is built
        // straight into it. From then on two slots have to be popped.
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
    // The reference to a text is followed and finds the entry. The one to a number is refused with
    // 11, although the number 1 itself would be a good place.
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
    // The entry that goes has no key. If that were treated as the empty string, the key of the
    // next entry would be lost with it.
    call_with(coll, "remove", {int_value(1)});  // an entry without key
    EXPECT_EQ(at(text_value("")), "C:e");
    EXPECT_EQ(at(int_value(2)), "C:b");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k")})), "I:2");
    call_with(coll, "remove", {text_value("")});
    EXPECT_EQ(at(int_value(1)), "C:b");
    // b started at place 3 and two removals before it bring it to 1, so its key has to give the
    // new place and not a stored old one.
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k")})), "I:1");
    EXPECT_EQ(count(), "I:1");
}

TEST_F(Collections, RemoveAllRunsDestroyAfterTheLock) {
    UserClass* cls = new_class("Noisy");
    // The Destroy method does nothing but call the native counter and return.
    b.add<VmOpCallNativeVoid>(&count_destroy, 0);
    b.add<VmOpReturn>();
    method(cls, b.build("Destroy"));
    link(cls, {"Custom"});
    for (int i = 0; i < 3; ++i) {
        Variant o = create(cls);
        add(o);
        // From here on the collection holds the only reference, so removing the entry destroys the
        // object.
        o.release(stack);
    }
    // Destroying counts from any earlier use must not add to the three expected here; place -1
    // then stands for all entries.
    destroyed = 0;
    call_with(coll, "remove", {int_value(-1)});
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(count(), "I:0");
}

// Sort 0 walks in the order of adding and 1 backwards; 2 goes up by key and 3 down. The two key
// walks leave out the entry without a key, so they give two entries of the three.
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
        // A round need not remove all it added, because an index iterator can step past an entry
        // that moved down; the next round therefore starts by clearing.
        call_with(coll, "remove", {int_value(-1)});
        add(text_value("1"), "a");
        add(text_value("2"), "b");
        add(text_value("3"), "c");
        write(coll, "keysort", int_value(sort));
        Variant it = call(coll, "get_enumerator");
        // Before the first movenext the iterator stands on no entry and a read is refused, just as
        // it is after the last one.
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
        // Three entries were added and one was removed before the loop, and each step removes
        // another, so more than two steps would mean that an entry was met twice.
        EXPECT_LE(steps, 2) << sort;
        EXPECT_EQ(error_of([&] { read(it, "value"); }), 2061) << sort;
        // An iterator that has reached the end stays there; asking again gives .F. and no error.
        EXPECT_EQ(call(it, "movenext").type, type_false) << sort;
        it.release(stack);
        // The forward walks, 0 and 2, start at value 1, the backward ones, 1 and 3, at value 3.
        EXPECT_TRUE(first == "C:1" || first == "C:3") << first;
    }
    EXPECT_TRUE(stack_empty());
}

TEST_F(Collections, AnIteratorKeepsItsCollection) {
    add(text_value("x"));
    Variant it = call(coll, "get_enumerator");
    Variant fresh = make("Collection");
    // The variable now holds the fresh collection, so the iterator is all that keeps the first one
    // alive; its entry must still be readable.
    coll.assign_move(fresh, stack);
    ASSERT_EQ(call(it, "movenext").type, type_true);
    EXPECT_EQ(show(read(it, "value")), "C:x");
    it.release(stack);
}

TEST_F(Collections, ArrayIteratorWalksRowsAndRefusesOutside) {
    Variant grid;
    grid.dimension(stack, 2, 3);
    // One running index fills the 2 by 3 array, row after row, and the iterator has to give the
    // elements back in this same order.
    for (size_t k = 1; k <= 6; ++k) grid.array().write(stack, k)->set_integer(static_cast<int64_t>(k));
    Variant it = make("ArrayIterator");
    static_cast<ArrayIterator_Object*>(static_cast<Object*>(it))->set_array(&grid);
    // The iterator must have its own hold on the array by now, since the walk starts only after
    // this variable has let go.
    grid.release(stack);
    // Off an element the error is the one for a bad subscript, 1234, where the collection
    // iterators raise 2061.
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
    // The test looks into the collection's C++ object, because the address of its entry storage
    // cannot be seen through the members.
    auto* part = static_cast<Collection_Object*>(payload_object(coll));
    int const n = 4096;
    int moves = 0;
    void const* storage = nullptr;
    for (int i = 1; i <= n; ++i) {
        add(int_value(i), ("k" + std::to_string(i)).c_str());
        // A changed address is one move. The pointer starts as null, so the first storage counts
        // as a move too.
        if (part->entries.storage() != storage) ++moves;
        storage = part->entries.storage();
    }
    EXPECT_EQ(count(), "I:4096");
    // log2(4096) is 12, so doubling needs about 12 moves; the limit of 26 leaves room for a slower
    // growth, while one slot per Add could move the storage thousands of times.
    EXPECT_LE(moves, 2 * 12 + 2);
    // The checks from here on show that the keys and places still lead to the right entries after
    // the moves, and that an old key is still known as taken.
    EXPECT_EQ(at(text_value("k4096")), "I:4096");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k4093")})), "I:4093");
    EXPECT_EQ(at(int_value(4095)), "I:4095");
    EXPECT_EQ(error_of([&] { add(int_value(0), "k17"); }), 2062);
    EXPECT_EQ(count(), "I:4096");
}

// The iterator is made by the Collection part of a Bag but has to hold the Bag as a whole.
// Otherwise releasing the variable would destroy the object, with its own property Arr, under the
// iterator.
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
    // The iterator held the last reference, so the object goes with it; a count of 1 here would
    // mean a leak.
    EXPECT_EQ(cls->instance_count(), 0u);
}

// ---- many removals ----

// What a collection should hold, kept beside it: its entries in order, each
// with its key ("" and unkeyed, or keyed) and value.
struct Expected {
    // The flag is needed because the empty string can be a key: an empty key alone does not tell
    // whether the entry has one.
    struct Entry {
        std::string key;
        bool keyed;
        int64_t value;
    };
    std::vector<Entry> entries;

    // Answers as getkey does for a text: places count from 1, and 0 means that no entry has the
    // key.
    size_t place_of_key(std::string const& key) const {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].keyed && entries[i].key == key) return i + 1;
        return 0;
    }
};

// Makes each change twice, in the collection and in the expected entries, so that state and wanted
// can be compared afterwards. Values come from a counter that is never reset, so no two entries
// share one and a mixed-up entry cannot pass for the right one.
struct Removals : Collections {
    Expected expected;
    int64_t next_value = 1;

    void add_keyed(std::string const& key) {
        add(int_value(next_value), key.c_str());
        // The same number went into the collection one line earlier, so the counter may move on
        // only here.
        expected.entries.push_back({key, true, next_value++});
    }
    void add_plain() {
        add(int_value(next_value));
        expected.entries.push_back({"", false, next_value++});
    }
    void remove_place(size_t place) {
        call_with(coll, "remove", {int_value(static_cast<int64_t>(place))});
        // Places count from 1 and the vector from 0, hence place - 1.
        expected.entries.erase(expected.entries.begin() + static_cast<std::ptrdiff_t>(place - 1));
    }
    void remove_key(std::string const& key) {
        size_t place = expected.place_of_key(key);
        // A key that is not expected leaves this helper at once; going on would erase at an offset
        // below the start of the vector.
        ASSERT_NE(place, 0u) << key;
        call_with(coll, "remove", {text_value(key.c_str())});
        expected.entries.erase(expected.entries.begin() + static_cast<std::ptrdiff_t>(place - 1));
    }

    // Count, each place's value and key, each key's place, and the four
    // walks, as the members give them.
    std::string state() {
        std::string out = count() + "\n";
        // The number of places comes from the expected entries, not from the collection, so a
        // collection that has lost entries raises 2061 in the loop.
        int64_t n = static_cast<int64_t>(expected.entries.size());
        for (int64_t i = 1; i <= n; ++i) {
            out += at(int_value(i)) + " " + show(call_with(coll, "getkey", {int_value(i)}));
            Variant key = call_with(coll, "getkey", {int_value(i)});
            // An empty text may mean an entry without a key, so only other keys are looked up the
            // way back. wanted leaves out the same part.
            if (!text_of(key.string()).empty())
                out += " " + show(call_with(coll, "getkey", {key}));
            key.release(stack);
            out += "\n";
        }
        for (int sort = 0; sort < 4; ++sort) {
            // Each walk needs its sort set first, since that picks the enumerator; at the end 0 is
            // put back so that the check leaves the collection as a new one would be.
            write(coll, "keysort", int_value(sort));
            out += walk(coll) + "\n";
        }
        write(coll, "keysort", int_value(0));
        return out;
    }

    // The same, from the expected entries.
    std::string wanted() const {
        // The text has to match that of state character by character, so a change of format in one
        // needs the same change in the other.
        std::string out = "I:" + std::to_string(expected.entries.size()) + "\n";
        for (size_t i = 0; i < expected.entries.size(); ++i) {
            Expected::Entry const& e = expected.entries[i];
            out += "I:" + std::to_string(e.value) + " C:" + e.key;
            if (!e.key.empty()) out += " I:" + std::to_string(expected.place_of_key(e.key));
            out += "\n";
        }
        auto pair = [](Expected::Entry const& e) {
            return "C:" + e.key + "=I:" + std::to_string(e.value) + " ";
        };
        std::string forward, reverse, up, down;
        for (auto const& e : expected.entries) forward += pair(e);
        for (auto e = expected.entries.rbegin(); e != expected.entries.rend(); ++e) reverse += pair(*e);
        std::vector<Expected::Entry> keyed;
        for (auto const& e : expected.entries)
            if (e.keyed) keyed.push_back(e);
        // Plain string order puts k10 before k2. The keys in these tests are ASCII and occur once
        // each, so the result does not depend on how equal keys would be sorted.
        std::sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) { return a.key < b.key; });
        for (auto const& e : keyed) up += pair(e);
        for (auto e = keyed.rbegin(); e != keyed.rend(); ++e) down += pair(*e);
        return out + forward + "\n" + reverse + "\n" + up + "\n" + down + "\n";
    }
};

std::string key_of(int i) { return "k" + std::to_string(i); }

// Places close up, keys keep finding their entries and the walks keep
// insertion and key order through long runs of removals (enough of them
// that the emptied slots are closed up several times), checked against
// the expected entries after every step of each case.
TEST_F(Removals, PlacesKeysAndWalksAfterManyRemovals) {
    int const n = 120;
    struct Case {
        char const* what;
        // A case gets the fixture to change and a function to call after a step. That function
        // compares the whole collection, so a failure names the first step that went wrong.
        std::function<void(Removals&, std::function<void()> const&)> run;
    } cases[] = {
        {"every other by key",
         [n](Removals& r, auto const& check) {
             for (int i = 1; i <= n; ++i) r.add_keyed(key_of(i));
             // The comma runs the check after each single removal and not once after the loop.
             for (int i = 2; i <= n; i += 2) r.remove_key(key_of(i)), check();
         }},
        {"every other by place, keyed and unkeyed",
         [n](Removals& r, auto const& check) {
             for (int i = 1; i <= n; ++i) i % 3 ? r.add_keyed(key_of(i)) : r.add_plain();
             // Each removal moves the rest down by one, so places 2, 3, 4 and so on hit the
             // entries first added as 2, 4, 6, up to 120. Among them are keyed and unkeyed ones,
             // since each third entry has no key.
             for (size_t j = 1; j <= n / 2; ++j) r.remove_place(j + 1), check();
         }},
        {"from the front while adding at the end",
         [n](Removals& r, auto const& check) {
             for (int i = 1; i <= n / 4; ++i) r.add_keyed(key_of(i));
             // Starts with 30 entries, and 210 rounds each take one from the front and add one at
             // the end. The size stays at 30 while the emptied slots move through the list.
             for (int i = n / 4 + 1; i <= 2 * n; ++i) {
                 r.remove_place(1);
                 i % 2 ? r.add_keyed(key_of(i)) : r.add_plain();
                 check();
             }
         }},
        {"from the back down to one, then adds",
         [n](Removals& r, auto const& check) {
             for (int i = 1; i <= n; ++i) r.add_keyed(key_of(i));
             // Stops at one entry, k1, so that the adds below go to a collection that is nearly
             // but not quite empty. By key the three keyed entries then sort as k0, k1, k1000.
             for (int i = n; i > 1; --i) r.remove_place(static_cast<size_t>(i)), check();
             r.add_plain();
             r.add_keyed(key_of(1000));
             r.add_keyed(key_of(0));
             check();
         }},
        {"keys removed in a scattered order, then added again",
         [n](Removals& r, auto const& check) {
             for (int i = 1; i <= n; ++i) r.add_keyed(key_of(i));
             // 37 and 120 have no common factor, so the formula gives each number from 1 to 120
             // once, in the order 1, 38, 75, 112, 29 and so on. A repeated one would fail in
             // remove_key.
             for (int i = 0; i < n; ++i) r.remove_key(key_of((i * 37) % n + 1)), check();
             // Adds 18 of the removed keys again, from k120 down to k1 in steps of 7, so the order
             // of adding is not the order of the keys.
             for (int i = n; i >= 1; i -= 7) r.add_keyed(key_of(i)), check();
         }},
        {"remove all after removals",
         [n](Removals& r, auto const& check) {
             for (int i = 1; i <= n; ++i) r.add_keyed(key_of(i));
             // Takes out 40 of the 120 entries first, so that clearing meets a list with gaps in
             // it.
             for (int i = 1; i <= n; i += 3) r.remove_key(key_of(i));
             check();
             r.call_with(r.coll, "remove", {int_value(-1)});
             // The call above bypasses the helpers, so the expected entries have to be cleared by
             // hand.
             r.expected.entries.clear();
             check();
             r.add_keyed(key_of(2));
             r.add_plain();
             check();
         }},
    };
    for (Case const& c : cases) {
        // The cases use the same keys, so each one needs an empty collection; otherwise its first
        // adds would be refused with 2062.
        call_with(coll, "remove", {int_value(-1)});
        expected.entries.clear();
        int steps = 0;
        c.run(*this, [&] {
            ++steps;
            // A failed assertion leaves only this function and not the case, so later steps still
            // run and may report more failures after the first.
            ASSERT_EQ(state(), wanted()) << c.what << ", step " << steps;
        });
        // Catches a case that never called its check and would otherwise pass without testing
        // anything.
        EXPECT_GT(steps, 0) << c.what;
    }
    EXPECT_TRUE(stack_empty());
}

// With slots emptied: an absent key or a place past the end is refused
// with 2061 and changes nothing; a key that was removed can be added again.
TEST_F(Removals, RefusalsAfterRemovals) {
    for (int i = 1; i <= 10; ++i) add_keyed(key_of(i));
    // Removes k1, k3, k5, k7 and k9. Five entries are left, so place 6, used below, is the first
    // one past the end.
    for (int i = 1; i <= 10; i += 2) remove_key(key_of(i));
    std::string before = state();
    struct Case {
        char const* what;
        std::function<void()> run;
    } cases[] = {
        {"removed key", [&] { call_with(coll, "remove", {text_value("k3")}); }},
        {"never added key", [&] { call_with(coll, "remove", {text_value("k11")}); }},
        {"place past the end", [&] { call_with(coll, "remove", {int_value(6)}); }},
        {"place 0", [&] { call_with(coll, "remove", {int_value(0)}); }},
        {"read a removed key", [&] { at(text_value("k1")); }},
        {"read past the end", [&] { at(int_value(6)); }},
    };
    for (Case const& c : cases) EXPECT_EQ(error_of(c.run), 2061) << c.what;
    // Compares with the state taken before the refusals, which covers the order, the keys and all
    // four walks.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k1")})), "I:0");
    EXPECT_EQ(show(call_with(coll, "getkey", {int_value(6)})), "C:");
    EXPECT_EQ(error_of([&] { add(int_value(0), "k2"); }), 2062);
    add_keyed("k1");
    EXPECT_EQ(state(), wanted());
    // The key comes back as a new entry at the end, place 6, and not at its old place 1.
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k1")})), "I:6");
}

// A removal must not renumber the entries after it (which makes removing
// every entry quadratic): over n removals from the front, the recorded
// positions of the entries change about as often as there are entries,
// not n * n / 2 times.
TEST_F(Removals, RemovalsRenumberEntriesAmortisedOnce) {
    auto* part = static_cast<Collection_Object*>(payload_object(coll));
    int const n = 2000;
    for (int i = 1; i <= n; ++i) add_keyed(key_of(i));
    // The entries are held by address, so that their recorded positions can be followed while
    // removals shift their places. The members cannot show this, as they only give places.
    std::vector<collection_entry_st*> held;
    std::vector<int64_t> seen;
    for (int64_t i = 0; i < n; ++i) {
        held.push_back(part->at(i));
        seen.push_back(static_cast<int64_t>(held.back()->position));
    }
    size_t changes = 0;
    for (int i = 0; i < n - 1; ++i) {
        call_with(coll, "remove", {int_value(1)});
        // Starts behind the entry just removed: the ones up to i are gone and their addresses must
        // not be read any more.
        for (int k = i + 1; k < n; ++k) {
            auto now = static_cast<int64_t>(held[static_cast<size_t>(k)]->position);
            if (now != seen[static_cast<size_t>(k)]) ++changes;
            seen[static_cast<size_t>(k)] = now;
        }
    }
    // Renumbering the rest on each removal would make about 2000 * 2000 / 2 = 2,000,000 changes.
    // The limit is 4000, two for each entry.
    EXPECT_LE(changes, static_cast<size_t>(2 * n));
    EXPECT_EQ(count(), "I:1");
    EXPECT_EQ(at(int_value(1)), "I:2000");
    EXPECT_EQ(show(call_with(coll, "getkey", {text_value("k2000")})), "I:1");
}

// Keys are one key when their code points are, whatever their character
// sets: an ASCII key hashed from its bytes meets the same key in a set that
// does not keep ASCII as it is, and an accented key in windows-1252 the
// same key in UTF-8.
TEST_F(Collections, KeysMeetAcrossCharacterSets) {
    Charset const* cp1252 = GetCharsetByWindowsCodepage(1252);
    call_with(coll, "add", {int_value(1), text_value("customer-00000001")});
    // The byte E9 is the accented e in windows-1252, so this key has 4 bytes here and 5 in UTF-8,
    // where the letter is C3 A9.
    call_with(coll, "add", {int_value(2), text_in("caf\xE9", 4, cp1252)});
    Variant wide = text_value("customer-00000001");
    wide.string().convert(Charset::utf16le);
    Variant wide_accent = text_value("caf\xC3\xA9");
    wide_accent.string().convert(Charset::utf16le);
    struct Lookup {
        char const* what;
        Variant key;
        std::string found;
    } lookups[] = {
        {"UTF-16 of an ASCII key", std::move(wide), "I:1"},
        {"windows-1252 of an ASCII key", text_in("customer-00000001", 17, cp1252), "I:1"},
        {"UTF-8 of a windows-1252 key", text_value("caf\xC3\xA9"), "I:2"},
        {"UTF-16 of a windows-1252 key", std::move(wide_accent), "I:2"},
        {"other case", text_value("CAF\xC3\x89"), "error 2061"},
        {"decomposed accent", text_value("cafe\xCC\x81"), "error 2061"},
        {"one more byte", text_value("customer-000000010"), "error 2061"},
    };
    for (Lookup& l : lookups) {
        int error = error_of([&] { at(l.key); });
        EXPECT_EQ(error ? "error " + std::to_string(error) : at(l.key), l.found) << l.what;
        // Adding has to agree with the lookup: a key that was found is refused with 2062, and one
        // that was not is accepted. The accepted ones stay in the collection, which does no harm
        // as the keys that were not found all differ from each other.
        EXPECT_EQ(error_of([&] { call_with(coll, "add", {int_value(9), l.key}); }),
                  error ? 0 : 2062)
            << l.what;
        l.key.release(stack);
    }
    EXPECT_TRUE(stack_empty());
}

}  // namespace
}  // namespace tarvokit::test
