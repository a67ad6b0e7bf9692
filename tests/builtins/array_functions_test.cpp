// Array built-ins through the built-in library's rows: arrays held in test
// variables, passed by value or by reference as the rows declare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "builtins/array_sort.h"
#include "builtins/row_value.h"
#include "tarvokit/runtime.h"
#include "vm/vm_state.h"
#include "tarvokit/array.h"
#include "support/builtin_rows.h"
#include "tables/data_session.h"
#include "tarvokit/screen.h"
#include "vm/vm_stack.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Runs the array built-ins on small arrays and compares their results, written as text such as
// "I:6" or "error 11", with the expected text. A test shapes a variable with fill, runs a function
// by name through call, and reads the array back with elements; all three work on the fixture's
// one main stack. The five variables are shared within a test and released before the runtime is
// shut down. Two sort tests pass key pointers straight to asort_order, and the ALINES refusals
// invoke the handler directly, since they also need the error's message.
class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

struct ArrayFunctions : ::testing::Test {
    // The runtime gets the address of screen and the stack comes from the runtime, so this relies
    // on the members being declared in the order screen, rt, stack.
    ArrayFunctions() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {}
    ~ArrayFunctions() override {
        // Releasing a variable needs the stack, so it is done before the runtime that supplied the
        // stack is shut down and deleted.
        for (Variant* v : {&a, &b, &c, &t, &value}) v->release(stack);
        rt->shutdown();
        delete rt;
    }
    std::string call(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }
    // A rows x cols array (cols 0: one-dimensional) of the values in order.
    void fill(Variant& v, size_t rows, size_t cols, std::vector<Arg> const& values) {
        // Lets a test fill the same variable again with another shape; elements not given a value
        // afterwards read .F.
        v.release(stack);
        Array* arr = v.dimension(stack, rows, cols);
        // Elements are numbered from 1 and run row by row: in a 3 x 2 array the third value lands
        // in row 2, column 1. Pass no more values than the array has elements, as nothing here
        // checks it.
        for (size_t i = 0; i < values.size(); ++i) values[i](*arr->write(stack, i + 1));
    }
    // The elements shown, comma-separated; "-" when v holds no array.
    std::string elements(Variant const& v) {
        // Keeps a variable without an array ("-") apart from an array of no elements, which gives
        // an empty text.
        if (v.type != type_array) return "-";
        std::string out;
        Array const& arr = v.array();
        for (size_t i = 1; i <= arr.count; ++i) out += (i > 1 ? "," : "") + show(*arr.read(i));
        return out;
    }

    QuietScreen screen;
    Runtime* rt;
    VmStack* stack;
    Variant a, b, c, t, value;
};

TEST_F(ArrayFunctions, MeasuresAndAddresses) {
    // a has rows of two, so element (r, c) is number (r - 1) * 2 + c: AELEMENT of (2, 1) is 3, and
    // ASUBSCRIPT turns 3 back into row 2, column 1. b has one dimension: its column count is 0,
    // and asking for a second subscript raises 230.
    fill(a, 3, 2, {});
    fill(b, 4, 0, {});
    struct Case {
        std::vector<Arg> args;
        char const* name;
        char const* shown;
    } const cases[] = {
        {{Value(&a)}, "alen", "I:6"},
        {{Value(&a), I(1)}, "alen", "I:3"},
        {{Value(&a), I(2)}, "alen", "I:2"},
        {{Value(&b), I(1)}, "alen", "I:4"},
        {{Value(&b), I(2)}, "alen", "I:0"},
        {{Value(&a), I(3)}, "alen", "error 11"},
        {{I(5)}, "alen", "error 11"},
        {{Value(&a), I(2), I(1)}, "aelement", "I:3"},
        {{Value(&a), I(3)}, "aelement", "I:3"},
        {{Value(&a), I(4), I(1)}, "aelement", "error 1234"},
        {{Value(&a), I(1), I(3)}, "aelement", "error 1234"},
        {{Value(&b), I(1), I(1)}, "aelement", "error 230"},
        {{Value(&a), I(3), I(1)}, "asubscript", "I:2"},
        {{Value(&a), I(3), I(2)}, "asubscript", "I:1"},
        {{Value(&a), I(7), I(1)}, "asubscript", "error 1234"},
        {{Value(&a), I(0), I(1)}, "asubscript", "error 1234"},
        {{Value(&a), I(1), I(3)}, "asubscript", "error 11"},
        {{Value(&b), I(3), I(1)}, "asubscript", "I:3"},
        {{Value(&b), I(1), I(2)}, "asubscript", "error 230"},
    };
    for (Case const& k : cases) EXPECT_EQ(call(k.name, k.args), k.shown) << k.name;
}

TEST_F(ArrayFunctions, ArrayAndAdel) {
    Variant& made = value;
    ASSERT_EQ(call_row_value(rt, stack, "array", {I(1), C("x"), Null()}, &made), 0);
    EXPECT_EQ(elements(made), "I:1,C:x,X");
    EXPECT_EQ(made.array().columns, 0u);

    // In one dimension ADEL removes an element: the later ones move down by one and the last
    // becomes .F., while the count stays 3. Positions 0 and 4 are both out of range.
    fill(c, 3, 0, {I(1), I(2), I(3)});
    EXPECT_EQ(call("adel", {Ref(&c), I(3)}), "L:.T.");
    EXPECT_EQ(elements(c), "I:1,I:2,L:.F.");
    EXPECT_EQ(call("adel", {Ref(&c), I(1)}), "L:.T.");
    EXPECT_EQ(elements(c), "I:2,L:.F.,L:.F.");
    EXPECT_EQ(call("adel", {Ref(&c), I(4)}), "error 1234");
    EXPECT_EQ(call("adel", {Ref(&c), I(0)}), "error 1234");

    // In two dimensions the number is a row. Deleting row 1 drops 1 and 2, moves the other two
    // rows up and leaves the last row .F.; row 4 is refused although element 4 exists.
    fill(a, 3, 2, {I(1), I(2), C("three"), I(4), I(5), I(6)});
    Variant shared;
    shared.set_variant(&a);  // ADEL writes a's own copy, not this sharer's
    EXPECT_EQ(call("adel", {Ref(&a), I(1)}), "L:.T.");
    EXPECT_EQ(elements(a), "C:three,I:4,I:5,I:6,L:.F.,L:.F.");
    EXPECT_EQ(a.array().columns, 2u);
    EXPECT_EQ(elements(shared), "I:1,I:2,C:three,I:4,I:5,I:6");
    EXPECT_EQ(call("adel", {Ref(&a), I(4)}), "error 1234");
    // The fixture's destructor does not know this local variable, so the test releases it itself.
    shared.release(stack);
}

TEST_F(ArrayFunctions, Acopy) {
    fill(a, 3, 2, {I(1), I(2), I(3), I(4), I(5), I(6)});
    // Into a variable that holds no array: it takes the source's shape.
    EXPECT_EQ(call("acopy", {Value(&a), Ref(&t)}), "I:6");
    EXPECT_EQ(t.array().count, 6u);
    EXPECT_EQ(t.array().columns, 2u);
    EXPECT_EQ(elements(t), "I:1,I:2,I:3,I:4,I:5,I:6");

    // A count of -1 copies as much as fits: six elements are offered, the target has room for
    // four, and the result is the number copied.
    fill(t, 4, 0, {});
    EXPECT_EQ(call("acopy", {Value(&a), Ref(&t), I(1), I(-1)}), "I:4");
    EXPECT_EQ(elements(t), "I:1,I:2,I:3,I:4");
    // Filling again puts .F. back in all four elements, so those the copy leaves alone can be
    // seen. From source element 5 only two remain, hence 2 and not the 9 asked for, placed at 3
    // and 4.
    fill(t, 4, 0, {});
    EXPECT_EQ(call("acopy", {Value(&a), Ref(&t), I(5), I(9), I(3)}), "I:2");
    EXPECT_EQ(elements(t), "L:.F.,L:.F.,I:5,I:6");
    EXPECT_EQ(call("acopy", {Value(&a), Ref(&t), I(2), I(1)}), "I:1");
    // A start just past the last source element copies nothing and is not an error.
    EXPECT_EQ(call("acopy", {Value(&a), Ref(&t), I(7)}), "I:0");

    // The source is the value passed, a snapshot: copying an array onto
    // itself shifted by one reads the old elements.
    EXPECT_EQ(call("acopy", {Value(&a), Ref(&a), I(1), I(-1), I(2)}), "I:5");
    EXPECT_EQ(elements(a), "I:1,I:1,I:2,I:3,I:4,I:5");
}

TEST_F(ArrayFunctions, Ascan) {
    fill(a, 2, 0, {C("abc"), C("ab ")});
    // ASCAN compares whole texts whatever SET EXACT says: "ab" matches neither the longer "abc"
    // nor "ab " with its trailing blank.
    for (bool exact : {false, true}) {
        current_session(stack)->exact = exact;
        EXPECT_EQ(call("ascan", {Value(&a), C("ab")}), "I:0") << exact;
        EXPECT_EQ(call("ascan", {Value(&a), C("ab ")}), "I:2") << exact;
    }
    // The integer 2 matches the numeric 2.0 at position 3; a search from 4 finds the integer at 5.
    // A null finds nothing, even though element 4 is null.
    fill(b, 5, 0, {I(1), C("x"), Num(2.0, 1), Null(), I(2)});
    EXPECT_EQ(call("ascan", {Value(&b), C("x")}), "I:2");
    EXPECT_EQ(call("ascan", {Value(&b), I(2)}), "I:3");
    EXPECT_EQ(call("ascan", {Value(&b), I(2), I(4)}), "I:5");
    EXPECT_EQ(call("ascan", {Value(&b), Null()}), "I:0");
    // A start of -1 yields 0, a start of 0 raises 1234, and a fourth argument is refused with
    // 1001.
    EXPECT_EQ(call("ascan", {Value(&b), I(1), I(-1)}), "I:0");
    EXPECT_EQ(call("ascan", {Value(&b), I(1), I(0)}), "error 1234");
    EXPECT_EQ(call("ascan", {Value(&b), I(1), I(1), I(1)}), "error 1001");
}

TEST_F(ArrayFunctions, AsortOneDimensional) {
    // A null sorts ahead of the numbers.
    fill(a, 4, 0, {I(3), Null(), I(1), I(2)});
    EXPECT_EQ(call("asort", {Ref(&a)}), "I:1");
    EXPECT_EQ(elements(a), "X,I:1,I:2,I:3");
    fill(a, 4, 0, {I(5), I(4), I(3), I(1)});
    // A start of 3 sorts elements 3 and 4 only, so 5 and 4 stay in front; the negative start after
    // it sorts the whole array.
    EXPECT_EQ(call("asort", {Ref(&a), I(3)}), "I:1");
    EXPECT_EQ(elements(a), "I:5,I:4,I:1,I:3");
    EXPECT_EQ(call("asort", {Ref(&a), I(-5)}), "I:1");
    EXPECT_EQ(elements(a), "I:1,I:3,I:4,I:5");
    // Numbers within the comparison's tolerance are equal and keep their
    // order, with or without integers among them.
    double const above_one = 1.0000000000000002;
    for (bool mixed : {false, true}) {
        // The slightly larger number comes first, so an exact comparison would swap it with 1.0.
        // The checks on elements 2 and 3 notice that.
        fill(a, 4, 0, {Num(above_one, 16), mixed ? I(2) : Num(2, 0), Num(0.5, 1), Num(1.0, 1)});
        EXPECT_EQ(call("asort", {Ref(&a)}), "I:1");
        EXPECT_EQ(a.array().read(1)->n.value, 0.5);
        EXPECT_EQ(a.array().read(2)->n.value, above_one) << mixed;
        EXPECT_EQ(a.array().read(3)->n.value, 1.0) << mixed;
    }
    // Texts and numbers cannot be ordered against each other; the sort raises 107 and leaves the
    // array as it was.
    fill(a, 3, 0, {C("b"), Num(1.5, 1), C("a")});
    EXPECT_EQ(call("asort", {Ref(&a)}), "error 107");
    EXPECT_EQ(elements(a), "C:b,N:1.5,C:a");
}

TEST_F(ArrayFunctions, AsortRowsByAColumn) {
    // Element 4 is row 2, column 2, so the sort starts at row 2 and uses column 2 as its key. Row
    // 1 stays, and r3 with key 1 moves ahead of r2 with key 5.
    fill(a, 3, 2, {C("r1"), I(9), C("r2"), I(5), C("r3"), I(1)});
    EXPECT_EQ(call("asort", {Ref(&a), I(4)}), "I:1");
    EXPECT_EQ(elements(a), "C:r1,I:9,C:r3,I:1,C:r2,I:5");
    // Equal keys keep their order; without a start column 1 is the key.
    fill(a, 4, 2, {I(2), C("a"), I(1), C("b"), I(2), C("c"), I(1), C("d")});
    EXPECT_EQ(call("asort", {Ref(&a)}), "I:1");
    EXPECT_EQ(elements(a), "I:1,C:b,I:1,C:d,I:2,C:a,I:2,C:c");
    EXPECT_EQ(call("asort", {Ref(&a), I(9)}), "error 1234");
}

// Texts that equal each other under SET EXACT ON while ordering against
// each other: the sort stays in bounds and keeps every element.
TEST_F(ArrayFunctions, AsortSurvivesAnInconsistentOrder) {
    current_session(stack)->exact = true;
    // One text beyond ASCII sends the sort through variant_cmp.
    char const* const texts[] = {"a", "a ", "a\t", "a  ", "a\t ", "\xC3\xA9", "a \t", "", " ", "\t"};
    std::vector<Arg> values;
    // 7 and 10 have no common factor, so ten steps in a row visit all ten texts, and 400 values
    // hold each text 40 times.
    for (int i = 0; i < 400; ++i) values.push_back(C(texts[(i * 7) % 10]));
    fill(a, values.size(), 0, values);
    EXPECT_EQ(call("asort", {Ref(&a)}), "I:1");
    ASSERT_EQ(a.array().count, 400u);
    // Only the contents are checked, not their order: a lost or doubled element would move some
    // count away from 40.
    int seen[10] = {};
    for (size_t i = 1; i <= 400; ++i)
        for (int k = 0; k < 10; ++k)
            if (a.array().read(i)->string().u8str() == texts[k]) ++seen[k];
    for (int k = 0; k < 10; ++k) EXPECT_EQ(seen[k], 40) << k;
}

// ASCII texts are sorted by their bytes: for every pair and every rule
// (EXACT OFF, ON, no stack) the order is the one variant_cmp gives.
TEST_F(ArrayFunctions, AsortOfAsciiTextsFollowsVariantCmp) {
    char const* const texts[] = {"", " ", "\t", "a", "a ", "a\t", "a \tb", "ab", "b", "a  ",
                                 "A", "a\x7f", "ab ", "abc"};
    for (int rule = 0; rule < 3; ++rule) {
        current_session(stack)->exact = rule == 1;
        VmStack const* with = rule == 2 ? nullptr : stack;
        for (char const* x : texts)
            for (char const* y : texts) {
                Variant pair[2];
                pair[0].set(str(x));
                pair[1].set(str(y));
                Variant const* keys[] = {&pair[0], &pair[1]};
                bool is_null = false;
                // Only a second text strictly below the first changes places; on a tie the sort
                // has to keep index 0 first. For "b" and "a" the comparison is negative and
                // order[0] must be 1.
                bool swapped = variant_cmp(&pair[1], &pair[0], &is_null, with) < 0;
                std::vector<size_t> order = asort_order(keys, 2, with);
                EXPECT_EQ(order[0], swapped ? 1u : 0u)
                    << "rule " << rule << " '" << x << "' '" << y << "'";
                for (Variant& v : pair) v.release(stack);
            }
    }
}

TEST_F(ArrayFunctions, AsortComparisonsStayWithinNLogN) {
    size_t const n = 100000;
    std::vector<Variant> keys(n);
    uint64_t x = 12345;
    for (Variant& k : keys) {
        // The unsigned arithmetic wraps, and the fixed start gives the same keys on each run.
        // Shifting by 11 leaves 53 bits, which a double holds exactly.
        x = x * 6364136223846793005u + 1442695040888963407u;
        k.set_float(static_cast<double>(x >> 11), 0);
    }
    std::vector<Variant const*> pointers;
    // The pointers refer into keys, which must not grow or shrink while they are in use.
    for (Variant const& k : keys) pointers.push_back(&k);
    uint64_t comparisons = 0;
    std::vector<size_t> order = asort_order(pointers.data(), n, stack, &comparisons);
    // For 100000 keys the limit is about 3.3 million comparisons, where a quadratic sort could
    // need billions.
    EXPECT_LE(comparisons, static_cast<uint64_t>(2 * n * std::log2(n)));
    for (size_t i = 1; i < n; ++i) ASSERT_LE(keys[order[i - 1]].n.value, keys[order[i]].n.value);

    // Texts beyond ASCII go through variant_cmp with the stack: the same
    // bound.
    size_t const m = 20000;
    std::vector<Variant> texts(m);
    for (size_t i = 0; i < m; ++i)
        texts[i].set(str((std::to_string(keys[i].n.value) + (i == 0 ? "\xC3\xA9" : "")).c_str()));
    std::vector<Variant const*> text_pointers;
    for (Variant const& k : texts) text_pointers.push_back(&k);
    // The counter still holds the first sort's number, so the limit below relies on asort_order
    // setting it and not adding to it.
    order = asort_order(text_pointers.data(), m, stack, &comparisons);
    EXPECT_LE(comparisons, static_cast<uint64_t>(2 * m * std::log2(m)));
    for (size_t i = 1; i < m; ++i)
        ASSERT_LE(texts[order[i - 1]].string().u8str(), texts[order[i]].string().u8str());
    for (Variant& t : texts) t.release(stack);
}

TEST_F(ArrayFunctions, Alines) {
    // As the cases show, flag 1 trims each line, 4 drops empty lines and 16 keeps the line end; 5
    // combines the first two, so a line of blanks disappears as well. A lone \r does not end a
    // line, while \n\r counts as one end.
    struct Case {
        char const* text;
        int64_t flags;
        char const* lines;
    } const cases[] = {
        {"a\r\n\r\nb", 0, "C:a,C:,C:b"},
        {"a\r\n\r\nb", 4, "C:a,C:b"},
        {"a\r\n", 0, "C:a"},
        {"a\rb", 0, "C:a\rb"},
        {"a\nb\n\rc", 0, "C:a,C:b,C:c"},
        {"a\r\nb\r\nc", 16, "C:a\r\n,C:b\r\n,C:c"},
        {" a \r\n  \r\nb", 1, "C:a,C:,C:b"},
        {" a \r\n  \r\nb", 5, "C:a,C:b"},
        {"", 0, ""},
    };
    for (Case const& k : cases) {
        // The expected count is the number of commas plus one, or 0 for an empty list, so no line
        // in these cases may itself contain a comma.
        std::string count = std::to_string(std::count(k.lines, k.lines + std::strlen(k.lines), ',') +
                                           (*k.lines ? 1 : 0));
        EXPECT_EQ(call("alines", {Ref(&t), C(k.text), I(k.flags)}), "I:" + count) << k.text;
        EXPECT_EQ(elements(t), k.lines) << k.text;
    }
    // Separators given as arguments split the text at whichever of them comes next.
    EXPECT_EQ(call("alines", {Ref(&t), C("a;b,c"), I(0), C(","), C(";")}), "I:3");
    EXPECT_EQ(elements(t), "C:a,C:b,C:c");
}

TEST_F(ArrayFunctions, AlinesRefusals) {
    std::string message;
    Variant* target = &t;
    auto run = [&](std::vector<Arg> const& args) {
        library_func_def_st const* f = rt->vm->builtin_library->find_function(String("alines"));
        // The result slot is taken first and the arguments go on after it; the handler receives
        // the slot's address.
        Memvar* result = --stack->esp;
        push_args(stack, args);
        int error = 0;
        try {
            call_native(stack, f->handler, args.size(), result);
        } catch (RuntimeError const& e) {
            error = e.number;
            message = e.message.u8str();
        }
        // Reached after a raised error too, since the catch falls through to it; the extra one is
        // the result slot. Skipping it would leave the stack shifted for the next run.
        pop_arguments(stack, args.size() + 1);
        return error;
    };
    // The value 2 is bit 1, which is how the message numbers the flag, counting from 0.
    EXPECT_EQ(run({Ref(target), C("a"), I(2)}), 1001);
    EXPECT_EQ(message, "Feature 'alines parameter 3 flag 1 (force last empty)' is not available.");
    EXPECT_EQ(run({Ref(target), C("a"), I(8)}), 1001);
    EXPECT_EQ(run({Ref(target), C("a"), I(int64_t{1} << 40)}), 39);
    std::vector<Arg> many{Ref(target), C("a"), I(0)};
    // With 24 separators the call is refused; taking one away leaves 23, the largest number
    // accepted.
    for (int i = 0; i < 24; ++i) many.push_back(C(","));
    EXPECT_EQ(run(many), 1001);
    EXPECT_EQ(message, "Feature 'parsechar count > 23' is not available.");
    many.pop_back();
    EXPECT_EQ(run(many), 0);
}

}  // namespace
