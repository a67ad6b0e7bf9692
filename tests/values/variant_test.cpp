// Variant ownership: setters, copies, references, assignment through
// references, STORE and the counting of strings and object control blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "tarvokit/array.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"

using namespace tarvokit;
using tarvokit::test::error_of;

namespace {

// Reads the count kept in the shared buffer, so the result includes the String passed in: one
// local String plus one Variant holding it gives 2.
int64_t refs_of(String const& s) { return s.buffer()->refs.load(); }
// Copies exactly size() bytes, so no terminator is relied on. Callers pass a value that holds the
// string itself, not a reference to one.
std::string text(Variant const& v) { return std::string(v.string().read(), v.string().size()); }

// A control block as the object model makes it, for an object that the
// test never dereferences.
object_ctl_st* new_block(int64_t handles, int64_t strong) {
    // The first two initialisers are the starting counts. They belong to no Variant, so a test
    // must either delete the block itself or let a value take over the remaining handle.
    return new object_ctl_st{{handles}, {strong}, {false}, false};
}


}  // namespace

TEST(Variant, LayoutAndFreshValue) {
    // Size and alignment are checked at compile time, so a changed layout stops the build before
    // any test runs.
    static_assert(sizeof(Variant) == 40);
    static_assert(alignof(Variant) == 8);
    // A fresh value is .F. and not null. Later tests rely on this when they use
    // default-constructed Variants as empty destinations.
    Variant v;
    EXPECT_EQ(v.type, type_false);
    EXPECT_EQ(offsetof(Variant, i), 8u);
}

TEST(Variant, SettersWriteTagAndPayload) {
    Variant a, b, c, d, e, f, g, h, k, m, n;
    // The arguments differ in width and signedness, but all end up in the same 64-bit field.
    // Negative ones must be sign-extended, while 4000000000 is above 2^31-1 and must not pass
    // through a signed 32-bit int.
    a.set_integer(static_cast<short>(-3));
    b.set_integer(-70000);
    c.set_integer(4000000000u);
    d.set_integer(int64_t{-1} << 40);
    // With all 64 bits set the unsigned value has no signed equivalent. The bits are kept and read
    // back as -1; no error is raised.
    e.set_integer(uint64_t{0xFFFFFFFFFFFFFFFFull});
    EXPECT_EQ(a.type, type_integer);
    EXPECT_EQ(a.i.value, -3);
    EXPECT_EQ(b.i.value, -70000);
    EXPECT_EQ(c.i.value, 4000000000);
    EXPECT_EQ(d.i.value, int64_t{-1} << 40);
    EXPECT_EQ(e.i.value, -1);

    // The second argument is stored beside the value as its number of decimals; it does not round
    // 1.5.
    f.set_float(1.5, 2);
    EXPECT_EQ(f.type, type_numeric);
    EXPECT_EQ(f.n.value, 1.5);
    EXPECT_EQ(f.n.decimals, 2u);
    g.set(money_type_st{0, 1, 2});
    EXPECT_EQ(g.type, type_money);
    EXPECT_EQ(g.y.mid, 1u);
    h.set(date_st{2451545});
    EXPECT_EQ(h.type, type_date);
    k.set(datetime_st{2451545, 1000});
    EXPECT_EQ(k.type, type_datetime);
    EXPECT_EQ(k.t.milliseconds, 1000);

    // Logical values have no payload to compare: the tag alone tells .T. from .F.
    m.set_bool(true);
    EXPECT_EQ(m.type, type_true);
    n.set_bool(false);
    EXPECT_EQ(n.type, type_false);
    n.set_null();
    EXPECT_EQ(n.type, type_null);
    Variant t;
    t.set_true();
    t.set_false();  // a cleared value is .F. already: nothing is written
    EXPECT_EQ(t.type, type_true);
}

TEST(Variant, StringsShareTheirBuffer) {
    String s("hello");
    ASSERT_EQ(refs_of(s), 1);
    {
        Variant v;
        // Setting a string adds a count to the existing buffer instead of copying the bytes, so s
        // and v together make 2.
        v.set_string(s);
        EXPECT_EQ(v.type, type_string);
        EXPECT_EQ(refs_of(s), 2);
        Variant copy(v);
        Variant assigned;
        assigned.assign(v, nullptr);
        Variant via_set;
        via_set.set_variant(&v);
        Variant via_copy;
        // copy writes into its argument, whereas set_variant above reads from its argument.
        v.copy(&via_copy);
        // One count each for s, v, copy, assigned, via_set and via_copy.
        EXPECT_EQ(refs_of(s), 6);
        EXPECT_EQ(text(via_copy), "hello");
        // release gives back the count and resets the tag to .F., so the destructor finds nothing
        // left to release.
        copy.release(nullptr);
        EXPECT_EQ(copy.type, type_false);
        EXPECT_EQ(refs_of(s), 5);
        assigned.release_internal(nullptr);
        EXPECT_EQ(assigned.type, type_string);  // the caller overwrites it at once
        // release_internal has dropped the count but left the string tag. Without this reset the
        // destructor would release the same string again and take away a count that another holder
        // still needs.
        assigned.type = type_false;
        EXPECT_EQ(refs_of(s), 4);
    }
    EXPECT_EQ(refs_of(s), 1);  // destructors gave back the rest
}

TEST(Variant, HasNoAssignmentOperator) {
    // A plain `a = b` would neither release a's old value nor count a swap
    // correctly; the compiler refuses it.
    static_assert(!std::is_copy_assignable_v<Variant>);
    static_assert(!std::is_move_assignable_v<Variant>);
    // std::vector moves its elements on growth only if the move constructor cannot throw;
    // otherwise it would copy them, as Variant is copyable.
    static_assert(std::is_nothrow_move_constructible_v<Variant>);
}

TEST(Variant, AssignReleasesTheOldValueAfterCopying) {
    String old_text("old"), new_text("new");
    Variant dst, src;
    dst.set_string(old_text);
    src.set_string(new_text);
    dst.assign(src, nullptr);
    // Only the local String is left, because dst gave its count back.
    EXPECT_EQ(refs_of(old_text), 1);
    // Held by the local String, src and dst.
    EXPECT_EQ(refs_of(new_text), 3);
    EXPECT_EQ(text(dst), "new");

    // Onto itself: nothing changes, nothing is freed.
    dst.assign(dst, nullptr);
    EXPECT_EQ(text(dst), "new");
    EXPECT_EQ(refs_of(new_text), 3);

    // assign_move hands the count over and leaves the source .F.
    Variant moved;
    // old_text is now at 2: the local String and moved. The move below keeps it at 2, while
    // new_text falls from 3 to 2 because dst lets go of it.
    moved.set_string(old_text);
    dst.assign_move(moved, nullptr);
    EXPECT_EQ(moved.type, type_false);
    EXPECT_EQ(text(dst), "old");
    EXPECT_EQ(refs_of(old_text), 2);
    EXPECT_EQ(refs_of(new_text), 2);
    // Source and destination are the same object here, so clearing the source after the transfer
    // would wipe the value that has just been kept.
    dst.assign_move(dst, nullptr);
    EXPECT_EQ(text(dst), "old");
    EXPECT_EQ(refs_of(old_text), 2);
}

TEST(Variant, MoveConstructionAndSwapKeepTheCounts) {
    String sa("alpha"), sb("beta");
    Variant a, b;
    a.set_string(sa);
    b.set_string(sb);
    {
        using std::swap;
        // std::swap needs move assignment, which Variant refuses, so the unqualified call has to
        // find Variant's own swap through argument-dependent lookup.
        swap(a, b);
    }
    EXPECT_EQ(text(a), "beta");
    EXPECT_EQ(text(b), "alpha");
    // Still the local String and one Variant: the swap exchanged the holders without adding or
    // losing a count.
    EXPECT_EQ(refs_of(sa), 2);
    EXPECT_EQ(refs_of(sb), 2);

    Variant taken(std::move(a));
    // The count went to taken and the source became .F., so destroying a later releases nothing.
    EXPECT_EQ(a.type, type_false);
    EXPECT_EQ(text(taken), "beta");
    EXPECT_EQ(refs_of(sb), 2);

    // A vector element assigned from itself neither leaks nor frees.
    std::vector<Variant> v(2);
    // The third count on sa, next to the local String and b.
    v[0].set_string(sa);
    v[0].assign(v[0], nullptr);
    EXPECT_EQ(refs_of(sa), 3);
    // The argument lives in the vector that is about to grow. The new element takes the string
    // from v[0], which becomes .F., so the count is passed on and not raised.
    v.emplace_back(std::move(v[0]));  // grows: elements move, counts stay
    EXPECT_EQ(refs_of(sa), 3);
    // Destroying the elements gives back the vector's single count and leaves the local String and
    // b.
    v.clear();
    EXPECT_EQ(refs_of(sa), 2);
}

TEST(Variant, CopyingAReferenceYieldsItsTarget) {
    Variant target;
    target.set_string(String("abc"));
    Variant reference;
    // The reference stores the address of target and not its value, so target must stay in place
    // for as long as the reference is used.
    target.ref(nullptr, &reference, nullptr);
    ASSERT_EQ(reference.type, type_pointer);
    EXPECT_EQ(reference.p.target, &target);

    // The copy constructor, assign, set_variant and copy each have to look through the reference;
    // a copied pointer tag would tie the new value to target's lifetime.
    Variant a(reference), b, c, d;
    b.assign(reference, nullptr);
    c.set_variant(&reference);
    reference.copy(&d);
    for (Variant* v : {&a, &b, &c, &d}) {
        EXPECT_EQ(v->type, type_string);
        EXPECT_EQ(text(*v), "abc");
    }
    // One count for target and one for each of the four copies. The temporary String is gone, and
    // the reference itself counts nothing on the string.
    EXPECT_EQ(refs_of(target.string()), 5);
    // is_string looks through the reference. The is_number check below would be false either way,
    // since the target holds a string.
    EXPECT_TRUE(reference.is_string());
    EXPECT_FALSE(reference.is_number());
}

TEST(Variant, RefOfAReferenceSharesItsTarget) {
    Variant target;
    target.set_integer(7);
    Variant first, second;
    target.ref(nullptr, &first, nullptr);
    // The new reference points straight at target and not at first, so no chain builds up and
    // second does not depend on first staying alive.
    first.ref(nullptr, &second, nullptr);
    EXPECT_EQ(second.type, type_pointer);
    EXPECT_EQ(second.p.target, &target);
}

TEST(Variant, RefReleasesTheDestinationFirst) {
    String s("held");
    Variant target, dst;
    target.set_integer(1);
    dst.set_string(s);
    // Writing the pointer over the string payload without releasing it first would lose the count,
    // and s would stay at 2.
    target.ref(nullptr, &dst, nullptr);
    EXPECT_EQ(refs_of(s), 1);
    EXPECT_EQ(dst.type, type_pointer);
}

TEST(Variant, CopyFollowPointerWritesThroughReferences) {
    String s("dest");
    Variant target, reference, value;
    target.set_string(s);
    target.ref(nullptr, &reference, nullptr);
    value.set_integer(42);
    // The receiver is the source and the last argument the destination. The destination is a
    // reference, so the write lands in target.
    value.copy_follow_pointer(nullptr, &reference);
    EXPECT_EQ(reference.type, type_pointer);  // the reference stays in place
    EXPECT_EQ(target.type, type_integer);
    EXPECT_EQ(target.i.value, 42);
    EXPECT_EQ(refs_of(s), 1);  // the target's old string was released

    // .F. releases the destination and writes nothing else.
    Variant plain, f;
    plain.set_string(s);
    // f was never set and is therefore .F. The string in plain still has to be released, which
    // brings s from 2 back to 1.
    f.copy_follow_pointer(nullptr, &plain);
    EXPECT_EQ(plain.type, type_false);
    EXPECT_EQ(refs_of(s), 1);

    // A reference as source writes its target's value.
    Variant src_target, src_ref, out;
    src_target.set_float(2.5, 1);
    src_target.ref(nullptr, &src_ref, nullptr);
    src_ref.copy_follow_pointer(nullptr, &out);
    // The result is numeric and not a pointer, so out keeps its value independently of src_target.
    EXPECT_EQ(out.type, type_numeric);
    EXPECT_EQ(out.n.value, 2.5);
}

TEST(Variant, StoreRecursiveReplacesPlainValuesAndReferencedOnes) {
    String s("x");
    Variant value;
    value.set_string(s);
    Variant plain;
    plain.set_integer(1);
    // The direction is the reverse of copy_follow_pointer: here the receiver is the destination
    // and the argument the source.
    plain.store_recursive(nullptr, &value);
    EXPECT_EQ(text(plain), "x");

    Variant target, reference;
    target.set_integer(3);
    target.ref(nullptr, &reference, nullptr);
    reference.store_recursive(nullptr, &value);
    EXPECT_EQ(reference.type, type_pointer);
    EXPECT_EQ(text(target), "x");
    // s, value, plain and target hold one count each; reference holds none.
    EXPECT_EQ(refs_of(s), 4);
}

TEST(Variant, ObjectValuesCountOnTheControlBlock) {
    object_ctl_st* block = new_block(1, 1);  // the creator's own handle
    {
        Variant v;
        // Takes one handle and one strong count. The object pointer is null, so the counting has
        // to work from the control block alone.
        v.set(object_ptr_st{block, nullptr});
        EXPECT_EQ(v.type, type_object);
        EXPECT_EQ(block->handles, 2);
        EXPECT_EQ(block->strong, 2);
        Variant copy(v);
        EXPECT_EQ(block->handles, 3);
        EXPECT_EQ(block->strong, 3);
        // Gives back both counts that the copy took, 3 to 2 on each.
        copy.release(nullptr);
        EXPECT_EQ(block->handles, 2);
        EXPECT_EQ(block->strong, 2);
    }
    EXPECT_EQ(block->handles, 1);
    EXPECT_EQ(block->strong, 1);
    // The remaining count belongs to the test and to no Variant, so nothing else will free the
    // block.
    delete block;
}

TEST(Variant, ADestroyedObjectGetsHandlesOnly) {
    // A strong count of 0 stands for an object that is already destroyed while handles to its
    // block still exist.
    object_ctl_st* block = new_block(1, 0);
    Variant v;
    // Only the handle count rises. Raising strong from 0 would make a destroyed object look alive
    // again.
    v.set(object_ptr_st{block, nullptr});
    EXPECT_EQ(block->handles, 2);
    EXPECT_EQ(block->strong, 0);
    Variant copy(v);
    EXPECT_EQ(block->strong, 0);
    copy.release(nullptr);
    v.release(nullptr);
    EXPECT_EQ(block->handles, 1);
    // The last handle frees the block (checked by the sanitizer build).
    Variant last;
    // Writing the fields directly counts nothing, so this value takes over the one handle left.
    // Its release brings handles from 1 to 0.
    last.o = {block, nullptr};
    last.type = type_object;
    last.release(nullptr);
}

TEST(Variant, ReferencesKeepTheirOwnerAlive) {
    object_ctl_st* block = new_block(1, 1);
    Variant property;
    property.set_integer(5);
    Variant first;
    // Filling in the payload by hand takes no counts. The two increments below supply them, so
    // that first.release has something to give back.
    first.p = {&property, block, nullptr};
    first.type = type_pointer;
    block->handles.increment();  // what ref() with an owner counts
    block->strong.increment();
    Variant second;
    first.ref(nullptr, &second, nullptr);
    EXPECT_EQ(second.p.owner_control, block);
    EXPECT_EQ(block->handles, 3);  // the same owner counted once more
    EXPECT_EQ(block->strong, 3);
    // The releases bring both counts from 3 to 2 and then to 1, the creator's own.
    second.release(nullptr);
    first.release(nullptr);
    EXPECT_EQ(block->handles, 1);
    EXPECT_EQ(block->strong, 1);
    EXPECT_EQ(property.type, type_integer);  // a reference never releases its target
    delete block;
}

TEST(Variant, ObjectAccessNeedsAnObject) {
    Variant v;
    v.set_integer(1);
    ObjectCore* out = nullptr;
    // A value of another type raises the error instead of returning null, so the assignment to out
    // never happens.
    EXPECT_EQ(error_of([&] { out = v.live_object(); }), 1924);
    // This block is on the stack and must never reach the release that frees it. obj is therefore
    // filled in by hand, without counting.
    object_ctl_st block{{1}, {1}, {false}, false};
    Variant obj;
    // The address is only compared and never dereferenced.
    obj.o = {&block, reinterpret_cast<ObjectCore*>(0x1000)};
    obj.type = type_object;
    EXPECT_EQ(obj.live_object(), reinterpret_cast<ObjectCore*>(0x1000));
    // Once the object is destroyed the value keeps only the block.
    block.strong = 0;
    EXPECT_EQ(error_of([&] { out = obj.live_object(); }), 1924);
    EXPECT_EQ(out, nullptr);
    // Clears the tag by hand so that obj's destructor does not release the stack block.
    obj.type = type_false;
}

TEST(Variant, NullPredicateFollowsReferences) {
    Variant null_value, reference, number;
    null_value.set_null();
    null_value.ref(nullptr, &reference, nullptr);
    number.set_float(1.0, 0);
    EXPECT_TRUE(null_value.is_null());
    // The reference has its own pointer tag, so this is true only because is_null looks at the
    // target.
    EXPECT_TRUE(reference.is_null());
    EXPECT_FALSE(number.is_null());
    EXPECT_TRUE(number.is_number());
    Variant number_ref;
    number.ref(nullptr, &number_ref, nullptr);
    EXPECT_FALSE(number_ref.is_number());  // is_number does not follow
}

TEST(Variant, EmptyValues) {
    struct Case {
        Variant v;
        bool empty;
    };
    // Builds each value in place through a callback and returns it, which lets the table below be
    // written as expressions although Variant cannot be assigned.
    auto make = [](auto set) {
        Variant v;
        set(v);
        return v;
    };
    // The rows sit on the borders: 1e-16 counts as zero but 1e-15 does not, one millisecond makes
    // a datetime non-empty, and a string of only spaces, tabs and line ends is empty. Null is not
    // empty.
    Case cases[] = {
        {Variant(), true},
        {make([](Variant& v) { v.set_true(); }), false},
        {make([](Variant& v) { v.set_null(); }), false},
        {make([](Variant& v) { v.set_integer(0); }), true},
        {make([](Variant& v) { v.set_integer(-1); }), false},
        {make([](Variant& v) { v.set_float(1e-16, 2); }), true},
        {make([](Variant& v) { v.set_float(1e-15, 2); }), false},
        {make([](Variant& v) { v.set(money_type_st{0, 0, 0}); }), true},
        {make([](Variant& v) { v.set(money_type_st{0, 0, 1}); }), false},
        {make([](Variant& v) { v.set(date_st{0}); }), true},
        {make([](Variant& v) { v.set(date_st{2451545}); }), false},
        {make([](Variant& v) { v.set(datetime_st{0, 0}); }), true},
        {make([](Variant& v) { v.set(datetime_st{0, 1}); }), false},
        {make([](Variant& v) { v.set_string(String("")); }), true},
        {make([](Variant& v) { v.set_string(String(" \t\r\n")); }), true},
        {make([](Variant& v) { v.set_string(String(" x ")); }), false},
    };
    for (auto const& c : cases) EXPECT_EQ(c.v.is_empty(), c.empty) << int(c.v.type);

    Variant target, reference;
    target.set_integer(0);
    target.ref(nullptr, &reference, nullptr);
    // is_empty does not look through references, unlike is_null. It raises an error even though
    // the target, 0, would be empty.
    EXPECT_EQ(error_of([&] { reference.is_empty(); }), 11);
    Variant unused_tag;
    // A tag that is_empty does not handle raises the same error as a reference.
    unused_tag.type = 8;
    EXPECT_EQ(error_of([&] { unused_tag.is_empty(); }), 11);
    // Restores a known tag before the destructor runs.
    unused_tag.type = type_false;
}

TEST(VariantArrays, CopiesShareTheStorage) {
    Array a(3);
    Variant v;
    v.set_array(&a);
    // set_array shared the storage, so after this release v is its only holder and the count is 1.
    a.release(nullptr);
    ArrayStorage* storage = v.array().storage;
    EXPECT_EQ(storage->refs, 1);
    Variant copy(v), assigned, through;
    assigned.assign(v, nullptr);
    v.copy_follow_pointer(nullptr, &through);
    // v, copy, assigned and through hold one count each.
    EXPECT_EQ(storage->refs, 4);
    Array* inside = nullptr;
    // cast and the conversion operator both give the address of the array inside the Variant. They
    // take no count, which the final 1 confirms.
    copy.cast(&inside);
    EXPECT_EQ(inside, &copy.array());
    EXPECT_EQ(static_cast<Array*>(copy), &copy.array());
    copy.release(nullptr);
    assigned.release(nullptr);
    through.release(nullptr);
    EXPECT_EQ(storage->refs, 1);
}

TEST(VariantArrays, StoreRecursiveFillsEveryElement) {
    Array a(3);
    Variant array_value, copy;
    array_value.set_array(&a);
    a.release(nullptr);
    copy.assign(array_value, nullptr);  // shared: the store must not change the copy
    Variant five;
    five.set_integer(5);
    // Storing into an array value writes to each element and keeps the array. The storage is
    // shared with copy at this point, so it has to be separated before the first write.
    array_value.store_recursive(nullptr, &five);
    ASSERT_EQ(array_value.type, type_array);
    // Array indexes start at 1.
    for (size_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(array_value.array().read(k)->type, type_integer);
        EXPECT_EQ(array_value.array().read(k)->i.value, 5);
        EXPECT_EQ(copy.array().read(k)->type, type_false);
    }

    Variant reference;
    copy.ref(nullptr, &reference, nullptr);
    Variant text;
    text.set_string(String("t"));
    // The store goes through the reference and fills the elements of copy; the reference itself is
    // not replaced.
    reference.store_recursive(nullptr, &text);
    EXPECT_EQ(reference.type, type_pointer);
    EXPECT_EQ(copy.array().read(2)->type, type_string);
    // One count for the Variant text and one for each of the three elements.
    EXPECT_EQ(text.string().buffer()->refs, 4);
}

TEST(VariantArrays, EmptyWhenNoElementsOrFirstEmpty) {
    // Builds an array of count elements. A negative item skips the write, so that element stays
    // .F., but k still advances and later items keep their positions.
    auto array_of = [](std::initializer_list<int> items, size_t count) {
        Array a(count);
        Variant v;
        v.set_array(&a);
        a.release(nullptr);
        size_t k = 1;
        for (int x : items) {
            if (x >= 0) v.array().write(nullptr, k)->set_integer(x);
            ++k;
        }
        return v;
    };
    EXPECT_TRUE(array_of({}, 0).is_empty());
    EXPECT_TRUE(array_of({-1, 1}, 2).is_empty());  // first .F., second 1
    // Only the first element decides: 1 is not empty, so the 0 behind it does not matter.
    EXPECT_FALSE(array_of({1, 0}, 2).is_empty());
    EXPECT_TRUE(array_of({0}, 1).is_empty());
    Variant outer = array_of({-1}, 1);
    Variant inner = array_of({}, 0);
    outer.array().write(nullptr, 1)->set_variant(&inner);
    EXPECT_TRUE(outer.is_empty());  // its first element is an empty array
}

// Assignment and STORE onto a value they read from: the source is copied
// before the destination is released (the sanitizer build sees any read of
// a freed buffer).
TEST(VariantSelfAssignment, ThroughAReferenceToItself) {
    // The Variant holds the only count on its buffer.
    Variant v, r;
    // The temporary String is gone after this line. Releasing v before copying it would free the
    // only buffer with the text.
    v.set_string(String("a text of some length, held once"));
    v.ref(nullptr, &r, nullptr);
    v.copy_follow_pointer(nullptr, &r);  // x = x with x passed by reference
    ASSERT_EQ(v.type, type_string);
    EXPECT_EQ(text(v), "a text of some length, held once");
    // Still 1, so the extra count taken while copying was given back.
    EXPECT_EQ(refs_of(v.string()), 1);
    // Source and destination both resolve to v, so this is again an assignment of v to itself.
    r.copy_follow_pointer(nullptr, &r);  // the reference as its own source
    EXPECT_EQ(text(v), "a text of some length, held once");
    EXPECT_EQ(refs_of(v.string()), 1);

    v.store_recursive(nullptr, &v);  // STORE x TO x
    ASSERT_EQ(v.type, type_string);
    EXPECT_EQ(text(v), "a text of some length, held once");
    EXPECT_EQ(refs_of(v.string()), 1);
    r.store_recursive(nullptr, &v);  // STORE x TO @x
    ASSERT_EQ(v.type, type_string);
    EXPECT_EQ(text(v), "a text of some length, held once");
    EXPECT_EQ(refs_of(v.string()), 1);
}

TEST(VariantSelfAssignment, ArraysAndObjectsOntoThemselves) {
    Array a(2);
    Variant arr, r;
    arr.set_array(&a);
    a.release(nullptr);
    arr.ref(nullptr, &r, nullptr);
    arr.copy_follow_pointer(nullptr, &r);
    ASSERT_EQ(arr.type, type_array);
    // Neither freed nor left with an extra count, and the two elements are still there.
    EXPECT_EQ(arr.array().storage->refs, 1);
    EXPECT_EQ(arr.array().count, 2u);

    object_ctl_st* block = new_block(1, 1);
    Variant obj, oref;
    obj.set(object_ptr_st{block, nullptr});
    obj.ref(nullptr, &oref, nullptr);
    obj.copy_follow_pointer(nullptr, &oref);
    obj.store_recursive(nullptr, &obj);
    ASSERT_EQ(obj.type, type_object);
    // The creator and obj. oref was made without an owner, so it adds nothing to the block.
    EXPECT_EQ(block->handles, 2);
    EXPECT_EQ(block->strong, 2);
    obj.release(nullptr);
    EXPECT_EQ(block->handles, 1);
    delete block;
}

TEST(VariantSelfAssignment, AnElementStoredIntoItsOwnArray) {
    String s("element text that owns its buffer");
    Array a(3);
    Variant arr;
    arr.set_array(&a);
    a.release(nullptr);
    // s is now held twice, by the local String and by element 1.
    arr.array().write(nullptr, 1)->set_string(s);

    // STORE a[1] TO a: every element, the first included, gets the text.
    arr.store_recursive(nullptr, const_cast<Variant*>(arr.array().read(1)));
    for (size_t k = 1; k <= 3; ++k) {
        ASSERT_EQ(arr.array().read(k)->type, type_string) << k;
        EXPECT_EQ(text(*arr.array().read(k)), "element text that owns its buffer");
    }
    // The local String and three elements. Element 1 was source and destination at once and still
    // ends up with a single count.
    EXPECT_EQ(refs_of(s), 4);

    // a[2] = a[2], element by element and through Array::store.
    Variant* second = const_cast<Variant*>(arr.array().read(2));
    second->copy_follow_pointer(nullptr, second);
    // The source is a reference into the same array that is being written, so the value must
    // survive the release of the old element.
    arr.array().store(nullptr, 2, *arr.array().read(2));
    // Elements 1 and 3 hold the same text, so one count is dropped and one added; the total stays
    // 4.
    arr.array().store(nullptr, 3, *arr.array().read(1));
    EXPECT_EQ(text(*arr.array().read(2)), "element text that owns its buffer");
    EXPECT_EQ(refs_of(s), 4);

    // x = x[1] where x holds the only reference to the array: the element
    // is copied before the array is given back.
    Variant const* first = arr.array().read(1);
    // first points into storage that only arr keeps alive, so it must not be used after this call.
    first->copy_follow_pointer(nullptr, &arr);
    ASSERT_EQ(arr.type, type_string);
    EXPECT_EQ(text(arr), "element text that owns its buffer");
    // The local String and arr. The three elements gave their counts back when the array went
    // away.
    EXPECT_EQ(refs_of(s), 2);
}
