// Arrays: subscripts, copy on write, re-dimensioning and their errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "support/error_of.h"
#include "tarvokit/array.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"

using namespace tarvokit;
using tarvokit::test::error_of;

namespace {


// Fills element n of `a` with the integer n * 10.
void number_elements(Array& a) {
    for (size_t n = 1; n <= a.count; ++n) a.write(nullptr, n)->set_integer(int64_t(n * 10));
}

// Checks the tag first, so an element of another type shows up as -1 in a failed comparison
// instead of being read as an integer it does not hold.
int64_t int_at(Array const& a, size_t n) {
    Variant const* v = a.read(n);
    return v->type == type_integer ? v->i.value : -1;
}

// The String passed in counts as one holder itself, so 1 means that no value or array shares the
// text any more.
int64_t refs_of(String const& s) { return s.buffer()->refs.load(); }

// A value holding a fresh one-dimensional array of `count` elements.
struct ArrayValue {
    // Zero columns ask for a one-dimensional array. The destructor gives the array back even when
    // a failed assertion leaves the test early.
    explicit ArrayValue(size_t count) { v.dimension(nullptr, count, 0); }
    ~ArrayValue() { v.release(nullptr); }
    Array& a() { return v.array(); }
    Variant v;
};

}  // namespace

TEST(Array, ShapeAndElementNumbers) {
    Array a(3, 2);
    EXPECT_EQ(a.count, 6u);
    EXPECT_EQ(a.columns, 2u);
    EXPECT_EQ(a.rows(), 3u);
    number_elements(a);
    // These compare addresses, so both ways of reading must reach the same element and not merely
    // equal contents. Elements run row by row: (3, 2) in two columns is (3 - 1) * 2 + 2 = 6.
    EXPECT_EQ(a.read(2, 1), a.read(3));
    EXPECT_EQ(a.read(3, 2), a.read(6));
    EXPECT_EQ(a.read(2, 0), a.read(2));  // column 0 reads element row
    // The way back from an element number: for 4 in two columns, (4 - 1) / 2 + 1 is row 2 and (4 -
    // 1) % 2 + 1 is column 2.
    EXPECT_EQ(a.asubscript_row(4), 2u);
    EXPECT_EQ(a.asubscript_column(4), 2u);
    EXPECT_EQ(a.asubscript_row(1), 1u);
    EXPECT_EQ(a.asubscript_column(5), 1u);
    EXPECT_EQ(a.element_number(3, 2), 6u);
    EXPECT_EQ(a.element_number(3), 3u);
    a.release(nullptr);
    EXPECT_EQ(a.storage, nullptr);
}

TEST(Array, NewElementsAreFalse) {
    Array a(4);
    for (size_t n = 1; n <= 4; ++n) EXPECT_EQ(a.read(n)->type, type_false);
    a.release(nullptr);
}

// A one-dimensional array reports 0 columns, yet reading by row and column works as if it had one:
// (2, 3) reaches element 2 + 3 - 1 = 4. Code that divides or multiplies by the column count has to
// allow for the 0.
TEST(Array, OneDimensionalReadsByRowAndColumn) {
    Array a(5);
    number_elements(a);
    EXPECT_EQ(int_at(a, 3), 30);
    EXPECT_EQ(a.read(3, 1), a.read(3));
    EXPECT_EQ(a.read(2, 3), a.read(4));
    EXPECT_EQ(a.asubscript_row(4), 4u);
    EXPECT_EQ(a.element_number(5), 5u);
    a.release(nullptr);
}

TEST(Array, SubscriptErrors) {
    Array two(3, 2);
    Array one(5);
    struct Case {
        char const* what;
        int error;
        std::function<void()> run;
    };
    // Most bad subscripts give 1234. Reading or writing row 0 together with a column gives 11, and
    // asking a one-dimensional array for a column gives 230. On the 3 by 2 array element_number(4)
    // is refused although read(4) is within its 6 elements. For row 2^63 + 1 the product (row - 1)
    // * 2 wraps to 0 and would pass as element 1, so the row must be checked before multiplying.
    Case const cases[] = {
        {"read(0)", 1234, [&] { two.read(0); }},
        {"read(7)", 1234, [&] { two.read(7); }},
        {"read(0, 1)", 11, [&] { two.read(0, 1); }},
        {"read(4, 1)", 1234, [&] { two.read(4, 1); }},
        {"read(3, 3)", 1234, [&] { two.read(3, 3); }},
        {"write(0)", 1234, [&] { two.write(nullptr, 0); }},
        {"write(0, 2)", 11, [&] { two.write(nullptr, 0, 2); }},
        {"1-D read(5, 2)", 1234, [&] { one.read(5, 2); }},
        {"asubscript_row(0)", 1234, [&] { two.asubscript_row(0); }},
        {"asubscript_row(7)", 1234, [&] { two.asubscript_row(7); }},
        {"1-D asubscript_column(2)", 230, [&] { one.asubscript_column(2); }},
        {"1-D asubscript_column(9)", 1234, [&] { one.asubscript_column(9); }},
        {"element_number(3, 3)", 1234, [&] { two.element_number(3, 3); }},
        {"element_number(4, 1)", 1234, [&] { two.element_number(4, 1); }},
        {"element_number(0, 1)", 1234, [&] { two.element_number(0, 1); }},
        {"element_number(4)", 1234, [&] { two.element_number(4); }},
        {"1-D element_number(2, 1)", 230, [&] { one.element_number(2, 1); }},
        {"1-D element_number(6)", 1234, [&] { one.element_number(6); }},
        // A row whose element number wraps around 64 bits stays outside.
        {"read(2^63 + 1, 1)", 1234, [&] { two.read((size_t{1} << 63) + 1, 1); }},
        {"1-D read(max, 2)", 1234, [&] { one.read(std::numeric_limits<size_t>::max(), 2); }},
    };
    for (auto const& c : cases) EXPECT_EQ(error_of(c.run), c.error) << c.what;
    two.release(nullptr);
    one.release(nullptr);
}

TEST(Array, WritingASharedArrayCopiesItFirst) {
    ArrayValue a(3);
    String text("shared text");
    a.a().write(nullptr, 1)->set(text);
    a.a().write(nullptr, 2)->set_integer(7);
    // One count for the String and one for the element.
    EXPECT_EQ(refs_of(text), 2);

    Variant b(a.v);  // shares the storage
    EXPECT_EQ(b.array().storage, a.a().storage);
    EXPECT_EQ(a.a().storage->refs, 2);

    // The first write through a shared array gives b its own storage. The copy briefly takes
    // another reference to the text, which goes when 99 replaces that element.
    b.array().write(nullptr, 1)->set_integer(99);
    EXPECT_NE(b.array().storage, a.a().storage);
    EXPECT_EQ(a.a().storage->refs, 1);
    EXPECT_EQ(b.array().storage->refs, 1);
    EXPECT_EQ(a.a().read(1)->type, type_string);  // a keeps its element
    EXPECT_EQ(int_at(b.array(), 1), 99);
    EXPECT_EQ(int_at(b.array(), 2), 7);  // copied over
    EXPECT_EQ(refs_of(text), 2);         // a's element; b's copy was released

    b.release(nullptr);
    EXPECT_EQ(refs_of(text), 2);
    a.v.release(nullptr);
    EXPECT_EQ(refs_of(text), 1);
}

TEST(Array, CopyOnWriteGivesNestedArraysAndStringsAReference) {
    ArrayValue outer(2);
    outer.a().write(nullptr, 1)->dimension(nullptr, 2, 0);
    // Borrowed without a count of its own; the pointer stays good because outer holds the nested
    // array throughout.
    ArrayStorage* inner = outer.a().read(1)->array().storage;
    String s("x");
    outer.a().write(nullptr, 2)->set(s);

    Variant copy(outer.v);
    // Separating copies one level only: each string or nested array in the new storage is shared
    // once more, and a nested array is copied only when it is itself written to.
    copy.array().shm_cow_on_demand(nullptr);
    EXPECT_EQ(copy.array().read(1)->array().storage, inner);  // shared, not copied
    EXPECT_EQ(inner->refs, 2);
    // The String, the element in outer and the element in the copy.
    EXPECT_EQ(refs_of(s), 3);
    copy.release(nullptr);
    EXPECT_EQ(inner->refs, 1);
    EXPECT_EQ(refs_of(s), 2);
}

TEST(Array, SharedStorageKeptBySecondArray) {
    Array a(2);
    // A count taken directly on the storage belongs to no Array, so it is given back directly on
    // the storage below.
    a.storage->add_ref();
    Array keeper = a;  // what ASORT() keeps while it works: refs now 3
    EXPECT_EQ(a.storage->refs, 3);
    a.storage->release(nullptr);
    keeper.release(nullptr);
    EXPECT_EQ(a.storage->refs, 1);
    a.release(nullptr);
}

TEST(Dimension, OneDimensionalShrinksAndGrowsInPlace) {
    ArrayValue v(5);
    number_elements(v.a());
    String fourth("fourth");
    v.a().write(nullptr, 4)->set(fourth);
    EXPECT_EQ(refs_of(fourth), 2);

    Array* a = v.v.dimension(nullptr, 3, 0);
    // The returned pointer is the value's own array, not a copy, so changes through it show in the
    // value.
    EXPECT_EQ(a, &v.a());
    EXPECT_EQ(a->count, 3u);
    EXPECT_EQ(a->columns, 0u);
    EXPECT_EQ(int_at(*a, 1), 10);
    EXPECT_EQ(int_at(*a, 3), 30);
    EXPECT_EQ(refs_of(fourth), 1);  // released with the old storage
    EXPECT_EQ(a->storage->refs, 1);

    a = v.v.dimension(nullptr, 6, 0);
    EXPECT_EQ(int_at(*a, 3), 30);
    // Element 4 once held the string; growing again must give .F. and not bring old contents back.
    EXPECT_EQ(a->read(4)->type, type_false);
    EXPECT_EQ(a->read(6)->type, type_false);
}

// Growing by one element, or by one row of a two-dimensional array, takes
// spare room: the elements move a number of times that grows with the log
// of the size, not with the size, and keep their numbers on the way.
TEST(Dimension, GrowingOneAtATimeMovesTheElementsRarely) {
    // Width 0 is one-dimensional and 1 is two-dimensional with a single column. They hold equally
    // many elements but must keep different column counts.
    for (size_t width : {0, 1, 3}) {
        Variant v;
        Array* a = v.dimension(nullptr, 1, width);
        // A one-dimensional row holds one element, so 1 stands in for the width 0 in the
        // arithmetic below.
        size_t const w = width ? width : 1;
        int moves = 0;
        for (size_t rows = 1; rows <= 5000; ++rows) {
            Variant const* before = a->storage->items;
            a = v.dimension(nullptr, rows, width);
            // A changed address of the first element shows that the storage was replaced.
            if (a->storage->items != before) ++moves;
            for (size_t k = 1; k <= w; ++k)
                a->write(nullptr, (rows - 1) * w + k)->set_integer(int64_t(rows * 10 + k));
        }
        // Doubling from 1 reaches 5000 in 13 moves, so 30 leaves room for a smaller growth factor,
        // while moving on each step would take thousands.
        EXPECT_LE(moves, 30) << width;
        EXPECT_EQ(a->count, 5000 * w);
        EXPECT_EQ(a->columns, width);
        for (size_t n = 1; n <= a->count; ++n)
            ASSERT_EQ(int_at(*a, n), int64_t(((n - 1) / w + 1) * 10 + (n - 1) % w + 1)) << n;
        // Shrinking and growing again: the dropped elements come back .F.
        a = v.dimension(nullptr, 2, width);
        a = v.dimension(nullptr, 4, width);
        // The last element of row 2, which was kept by the shrinking: row 2 and column w were
        // stored as 2 * 10 + w.
        EXPECT_EQ(int_at(*a, 2 * w), int64_t(20 + w));
        for (size_t n = 2 * w + 1; n <= 4 * w; ++n) EXPECT_EQ(a->read(n)->type, type_false) << n;
        v.release(nullptr);
    }
}

// A copy taken before the array grows keeps its size and elements; the
// elements the array drops are released once, by the last holder.
TEST(Dimension, GrowingOrShrinkingASharedArrayLeavesTheCopyAlone) {
    ArrayValue v(4);
    number_elements(v.a());
    String kept("kept");
    v.a().write(nullptr, 4)->set(kept);
    Variant copy(v.v);
    // The storage is shared at this point, so the larger array needs storage of its own; growing
    // in place would change the copy as well.
    Array* a = v.v.dimension(nullptr, 6, 0);
    EXPECT_EQ(copy.array().count, 4u);
    EXPECT_EQ(a->count, 6u);
    a = v.v.dimension(nullptr, 2, 0);  // held alone now: shrinks in place
    EXPECT_EQ(a->count, 2u);
    EXPECT_EQ(refs_of(kept), 2);       // the copy still holds it
    EXPECT_EQ(int_at(copy.array(), 3), 30);
    copy.release(nullptr);
    EXPECT_EQ(refs_of(kept), 1);
}

// A change between one and two dimensions goes by row, not by element number: element r becomes
// (r, 1), which is element 2r - 1 of the new array.
TEST(Dimension, OneDimensionalBecomesTheFirstColumnAndBack) {
    ArrayValue v(5);
    number_elements(v.a());
    Array* a = v.v.dimension(nullptr, 5, 2);
    EXPECT_EQ(a->count, 10u);
    EXPECT_EQ(a->columns, 2u);
    for (size_t r = 1; r <= 5; ++r) {
        EXPECT_EQ(a->read(r, 1)->i.value, int64_t(r * 10)) << r;
        EXPECT_EQ(a->read(r, 2)->type, type_false) << r;
    }
    // Makes the second column visible. Going back by element number would give 10, .F., 20, -1
    // instead of the first column 10, 20, 30, 40.
    a->write(nullptr, 2, 2)->set_integer(-1);
    a = v.v.dimension(nullptr, 4, 0);  // the first column comes back
    EXPECT_EQ(a->columns, 0u);
    for (size_t n = 1; n <= 4; ++n) EXPECT_EQ(int_at(*a, n), int64_t(n * 10));
}

// Both shapes have 6 elements, so keeping the storage as it is would look right by count. But
// element 3, formerly (1, 3), would then turn up at (2, 1), where 21 belongs. Cells without a
// place in the new shape are released, and new ones are .F.
TEST(Dimension, TwoByThreeToThreeByTwoKeepsRowAndColumn) {
    Variant v;
    Array* a = v.dimension(nullptr, 2, 3);
    String dropped("1,3");
    for (size_t r = 1; r <= 2; ++r)
        for (size_t c = 1; c <= 3; ++c) a->write(nullptr, r, c)->set_integer(int64_t(r * 10 + c));
    a->write(nullptr, 1, 3)->release(nullptr);
    a->write(nullptr, 1, 3)->set(dropped);

    a = v.dimension(nullptr, 3, 2);
    EXPECT_EQ(a->read(1, 1)->i.value, 11);
    EXPECT_EQ(a->read(1, 2)->i.value, 12);
    EXPECT_EQ(a->read(2, 1)->i.value, 21);
    EXPECT_EQ(a->read(2, 2)->i.value, 22);
    EXPECT_EQ(a->read(3, 1)->type, type_false);
    EXPECT_EQ(a->read(3, 2)->type, type_false);
    EXPECT_EQ(refs_of(dropped), 1);
    v.release(nullptr);
}

TEST(Dimension, ReplacesOtherValuesAndFollowsAReference) {
    String text("was a string");
    Variant v;
    v.set(text);
    EXPECT_EQ(refs_of(text), 2);
    Array* a = v.dimension(nullptr, 2, 2);
    // The string's share must be given back when the array takes its place.
    EXPECT_EQ(refs_of(text), 1);
    EXPECT_EQ(v.type, type_array);
    EXPECT_EQ(a->count, 4u);
    for (size_t n = 1; n <= 4; ++n) EXPECT_EQ(a->read(n)->type, type_false);

    Variant target;
    target.set_integer(5);
    Variant reference;
    target.ref(nullptr, &reference, nullptr);
    Array* through = reference.dimension(nullptr, 3, 0);
    // Dimensioning through a reference changes the target and leaves the reference a reference.
    EXPECT_EQ(reference.type, type_pointer);
    EXPECT_EQ(target.type, type_array);
    EXPECT_EQ(through, &target.array());
    EXPECT_EQ(through->count, 3u);

    reference.release(nullptr);
    target.release(nullptr);
    v.release(nullptr);
}

TEST(Dimension, ZeroRowsGiveAnEmptyArray) {
    ArrayValue v(3);
    Array* a = v.v.dimension(nullptr, 0, 0);
    EXPECT_EQ(a->count, 0u);
    EXPECT_EQ(error_of([&] { a->read(1); }), 1234);
    a = v.v.dimension(nullptr, 0, 4);
    EXPECT_EQ(a->count, 0u);
    // The column count is kept although there are no elements, so the shape cannot be worked out
    // from the count alone.
    EXPECT_EQ(a->columns, 4u);
}

TEST(Dimension, SizesThatOverflowAreRefused) {
    ArrayValue v(2);
    number_elements(v.a());
    size_t const big = size_t{1} << 33;
    // 2^33 * 2^33 is 2^66, which wraps to 0 in 64 bits. Unless the overflow is checked before
    // multiplying, the request would pass as an empty array.
    EXPECT_EQ(error_of([&] { v.v.dimension(nullptr, big, big); }), 230);  // rows x cols wraps
    // More elements than one value may take: not enough memory (43).
    EXPECT_EQ(error_of([&] { v.v.dimension(nullptr, std::numeric_limits<size_t>::max(), 0); }), 43);
    EXPECT_EQ(error_of([&] { Array(size_t{1} << 62, 2); }), 43);
    EXPECT_EQ(error_of([&] { v.v.dimension(nullptr, size_t{1} << 31, 0); }), 43);
    // 100 million elements are far from wrapping, so here it is the limit on the size of one value
    // that refuses them.
    EXPECT_EQ(error_of([&] { v.v.dimension(nullptr, 10000, 10000); }), 43);
    // The value is left as it was.
    EXPECT_EQ(v.v.type, type_array);
    // The old elements may be given up only once the new size has been accepted, so a failed call
    // leaves 10 and 20 in place.
    EXPECT_EQ(int_at(v.a(), 2), 20);
}
