// The value interface of plug-in libraries, used the way a plug-in uses it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/error_of.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

using namespace tarvokit;
using tarvokit::test::error_of;

namespace {


// A value slot as the virtual machine lays it out.
struct Slot {
    Variant value;
    uint8_t state;
};
// Arguments are found by stepping through an array of slots, so a change of this size would move
// them; the check stops the build instead.
static_assert(sizeof(Slot) == 48);

// Splits the 64-bit count into three 32-bit words, with the top word holding only the sign
// extension: 29999 becomes {0, 0, 29999}, and -1 sets all bits of the three words.
money_type_st money(int64_t count) {
    return money_type_st{static_cast<int32_t>(count < 0 ? -1 : 0),
                         static_cast<uint32_t>(static_cast<uint64_t>(count) >> 32),
                         static_cast<uint32_t>(count)};
}

}  // namespace

TEST(ValueInterface, ParamAndPointerReadTheArgumentWindow) {
    VmStack stack(nullptr);
    Slot slots[4] = {};
    // Result slot on top, the first argument right below it.
    stack.window_base = &slots[3];
    // Parameter n lies n slots below window_base, so parameter 1 is slots[2] and parameter 2 is
    // slots[1]; slots[0] is outside the window.
    stack.window_count = 2;
    slots[2].value.set_integer(5);
    Variant target;
    target.set_integer(9);
    target.ref(nullptr, &slots[1].value, nullptr);

    EXPECT_EQ(Param(&stack, 1), &slots[2].value);
    EXPECT_EQ(Param(&stack, 2), &slots[1].value);
    EXPECT_EQ(VarGetInt(Param(&stack, 1)), 5);
    EXPECT_EQ(Pointer(&stack, 2), &target);
    EXPECT_EQ(error_of([&] { VarGetInt(Param(&stack, 2)); }), 107);  // no reference is followed

    // Releasing the reference leaves a false value in the slot.
    ReleaseVar(&stack, &slots[1].value);
    EXPECT_EQ(slots[1].value.type, type_false);
}

TEST(ValueInterface, IntegerReaders) {
    Variant big, negative, currency, text;
    // This is 2^32 + 1, so its low 32 bits are 1, while the 64-bit reader returns it whole.
    big.set_integer(int64_t{4294967297});
    // Fractions are dropped toward zero: -2.9 reads as -2, and the currency amount 2.9999 below
    // reads as 2.
    negative.set_float(-2.9, 1);
    currency.set(money(29999));
    text.set(String("12"));
    struct Case {
        Variant const* v;
        int32_t low;
        int64_t whole;
    } const cases[] = {{&big, 1, 4294967297}, {&negative, -2, -2}, {&currency, 2, 2}};
    for (auto const& c : cases) {
        EXPECT_EQ(VarGetInt32(c.v), c.low);
        // VarGetInt is expected to give the same 32-bit result as VarGetInt32, even for the large
        // value.
        EXPECT_EQ(VarGetInt(c.v), c.low);
        EXPECT_EQ(VarGetInt64(c.v), c.whole);
    }
    EXPECT_EQ(error_of([&] { VarGetInt32(&text); }), 107);
    EXPECT_EQ(error_of([&] { VarGetInt64(&text); }), 107);
    EXPECT_EQ(error_of([&] { VarGetString(&big); }), 107);
    size_t size;
    EXPECT_EQ(error_of([&] { VarReadString(&big, &size); }), 107);
    EXPECT_EQ(error_of([&] { VarWriteString(&big, &size); }), 107);
    EXPECT_EQ(error_of([&] { VarGetArray(&big); }), 232);
    // The cast passes a pointer to const, so read-only access to something that is not an array is
    // checked for the same error as above.
    EXPECT_EQ(error_of([&] { VarGetArray(static_cast<Variant const*>(&text)); }), 232);
    text.release(nullptr);
}

TEST(ValueInterface, ReadingSharesAndWritingUnshares) {
    Variant a, b;
    a.set(String::fromBytes("hello", Charset::utf8));
    a.copy(&b);  // b shares a's buffer

    size_t size = 0;
    char const* read = VarReadString(&b, &size);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(read, a.string().read());  // the shared bytes

    String shared = VarGetString(&b);
    EXPECT_EQ(shared.buffer(), a.string().buffer());

    // The buffer is shared by a, b and the String above, so b needs bytes of its own before the
    // caller may change them.
    char* written = VarWriteString(&b, &size);
    EXPECT_NE(written, a.string().read());
    written[0] = 'j';
    EXPECT_EQ(std::string(a.string().read(), 5), "hello");
    EXPECT_EQ(std::string(b.string().read(), 5), "jello");
    EXPECT_EQ(VarReadString(&b, &size), written);  // still valid after the call
    a.release(nullptr);
    b.release(nullptr);
}

TEST(ValueInterface, Setters) {
    Variant v;
    VarSetBool(&v, false);
    // A new Variant is already false, so this check cannot tell a write from no write; the next
    // call starts from true for that reason.
    EXPECT_EQ(v.type, type_false);
    v.set_true();
    VarSetBool(&v, false);  // nothing is written
    EXPECT_EQ(v.type, type_true);

    Variant null, yes, no, i, d;
    VarSetNull(&null);
    VarSetTrue(&yes);
    VarSetFalse(&no);
    VarSetInt(&i, -7);
    VarSetDouble(&d, 2.5);
    EXPECT_EQ(null.type, type_null);
    EXPECT_EQ(yes.type, type_true);
    EXPECT_EQ(no.type, type_false);
    EXPECT_EQ(i.type, type_integer);
    EXPECT_EQ(i.i.value, -7);
    EXPECT_EQ(d.type, type_numeric);
    EXPECT_EQ(d.n.value, 2.5);
    EXPECT_EQ(d.n.decimals, decimals_unspecified);

    // The embedded zero byte shows that the length form copies by count, where a NUL-terminated
    // read would stop after "a".
    char bytes[] = {'a', '\0', 'b'};
    Variant utf, utf_len;
    VarSetUtf8(&utf, "caf\xc3\xa9");
    VarSetUtf8Len(&utf_len, bytes, 3);
    EXPECT_EQ(std::string(utf.string().read(), utf.string().size()), "caf\xc3\xa9");
    EXPECT_EQ(utf.string().get_charset(), Charset::utf8);
    EXPECT_EQ(std::string(utf_len.string().read(), 3), std::string(bytes, 3));
    EXPECT_EQ(utf_len.string().get_charset(), Charset::utf8);

    String s("shared");
    Variant shared;
    VarSetString(&shared, s);
    EXPECT_EQ(shared.string().buffer(), s.buffer());
    // The two holders are s and the Variant; the characters were not copied.
    EXPECT_EQ(s.buffer()->refs.load(), 2);

    Variant target, reference, copy;
    target.set_integer(11);
    target.ref(nullptr, &reference, nullptr);
    VarSetVariant(&copy, &reference);
    EXPECT_EQ(copy.type, type_integer);  // the target's value, not a reference
    EXPECT_EQ(copy.i.value, 11);

    reference.release(nullptr);
    // Only the values that hold string buffers are left to release; the numbers, logicals and null
    // own nothing.
    for (Variant* x : {&utf, &utf_len, &shared}) x->release(nullptr);
}

TEST(ValueInterface, Arrays) {
    VmStack stack(nullptr);
    Variant grid, list;
    // Three rows of four columns give 12 elements. The list below is dimensioned without columns
    // and reports 0 columns, with its 7 elements counted as rows.
    Array* g = VarDimArray(&stack, &grid, 3, 4);
    Array* l = VarDimArray(&stack, &list, 7);
    EXPECT_EQ(VarGetArray(&grid), g);
    EXPECT_EQ(ArrayNumElements(g), 12u);
    EXPECT_EQ(ArrayNumColumns(g), 4u);
    EXPECT_EQ(ArrayNumRows(g), 3u);
    EXPECT_EQ(ArrayNumElements(l), 7u);
    EXPECT_EQ(ArrayNumColumns(l), 0u);
    EXPECT_EQ(ArrayNumRows(l), 7u);

    VarSetInt(WriteArrayItem(&stack, l, 2, 0), 22);
    EXPECT_EQ(ReadArrayItem(l, 2, 0)->i.value, 22);
    // The overload that takes the stack is given a single subscript, the other one a row and a
    // column, where column 0 stands for none.
    EXPECT_EQ(ReadArrayItem(&stack, l, 2)->i.value, 22);
    EXPECT_EQ(ReadArrayItem(l, 2, 0), ReadArrayItem(&stack, l, 2));  // not a copy
    // A row of 0 fails with error 11, whereas subscripts past the end, 8 of 7 elements or row 4 of
    // 3, fail with 1234.
    EXPECT_EQ(error_of([&] { ReadArrayItem(l, 0, 1); }), 11);
    EXPECT_EQ(error_of([&] { ReadArrayItem(&stack, l, 8); }), 1234);
    EXPECT_EQ(error_of([&] { WriteArrayItem(&stack, g, 4, 1); }), 1234);

    Variant other;
    list.copy(&other);  // shares the storage
    // The array is fetched again through list after the copy instead of reusing l. The write must
    // reach list alone, so other still reads 22.
    VarSetInt(WriteArrayItem(&stack, VarGetArray(&list), 2, 0), 33);
    EXPECT_EQ(ReadArrayItem(VarGetArray(&other), 2, 0)->i.value, 22);
    EXPECT_EQ(ReadArrayItem(VarGetArray(&list), 2, 0)->i.value, 33);

    Variant target, reference;
    target.set_integer(1);
    target.ref(nullptr, &reference, nullptr);
    // Dimensioning through a reference replaces the integer in target by the array and leaves the
    // reference in place.
    Array* through = VarDimArray(&stack, &reference, 2);
    EXPECT_EQ(target.type, type_array);
    EXPECT_EQ(through, VarGetArray(&target));

    reference.release(&stack);
    for (Variant* x : {&grid, &list, &other, &target}) ReleaseVar(&stack, x);
}
