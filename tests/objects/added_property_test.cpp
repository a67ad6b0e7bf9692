// Properties added to single objects: ADDPROPERTY by symbol, by name and from
// a name operand (with the array form), their reads and writes, REMOVEPROPERTY
// and enumeration.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "frontend/operand.h"
#include "object_fixture.h"
#include "tarvokit/array.h"
#include "tarvokit/value_interface.h"

namespace tarvokit::test {
namespace {

// Fixture for the tests on added properties. target builds the operands that addproperty accepts,
// members lists the names an object enumerates, and read_item and write_item drive virtual_access
// and virtual_assign with one subscript, laying out the evaluation stack by hand. Both take their
// operands off again on success and on an error, so a test can end by checking that the stack is
// empty.
struct Added : ObjectFixture {
    document_location_st here{};

    // name, or name(dims...) with numeric constants.
    std::unique_ptr<Operand> target(char const* name, std::vector<int64_t> dims = {}, bool indexed = false) {
        // Without an index the returned unique_ptr takes the variable over. With one, the
        // variable, the list and its constants go on as raw pointers and nothing here deletes
        // them.
        auto* variable = new Variable(here, String(name), false);
        if (!indexed) return std::unique_ptr<Operand>(variable);
        auto* items = new ptr_list<Operand>();
        for (int64_t d : dims) items->push_back(new Const_Integer(here, d));
        return std::make_unique<VariableWithIndex>(here, variable, new OperandList(here, items));
    }

    // The names enumeration lists, first part to last.
    std::vector<std::string> members(Variant const& v) {
        std::vector<std::string> names;
        // The callback captures nothing, so that it converts to a plain function pointer; the
        // vector reaches it through the user pointer. It returns 0 for each member so that the
        // listing runs to the end.
        static_cast<Object*>(v)->virtual_enum_properties(
            [](void* user, Object*, unsigned, ClassMember const& m) {
                static_cast<std::vector<std::string>*>(user)->push_back(text_of(m.name));
                return 0;
            },
            &names);
        return names;
    }

    // Reads member(index). The object is pushed first and the subscript above it; the argument
    // count is 1 because the object is not counted, yet both slots have to be popped.
    Variant read_item(Variant const& object, char const* member, int64_t index) {
        Variant result, subscript = int_value(index);
        push_copy(stack, &object);
        push_copy(stack, &subscript);
        try {
            static_cast<Object*>(object)->virtual_access(stack, sym(member), 1, &result);
        } catch (...) {
            // The operands are still on the stack when the access throws. Without this pop an
            // error case would leave two entries behind for the checks that follow it.
            pop_release(stack, 2);
            throw;
        }
        pop_release(stack, 2);
        return result;
    }

    // Assigns member(index) = value. The order is object, value, subscript, so the value is
    // argument 1 and the subscript argument 2; the count is 2 and three slots are popped.
    void write_item(Variant const& object, char const* member, int64_t index, Variant const& value) {
        Variant subscript = int_value(index);
        push_copy(stack, &object);
        push_copy(stack, &value);
        push_copy(stack, &subscript);
        try {
            static_cast<Object*>(object)->virtual_assign(stack, sym(member), 2);
        } catch (...) {
            pop_release(stack, 3);
            throw;
        }
        pop_release(stack, 3);
    }
};

TEST_F(Added, AddThenAssignThenRemove) {
    Variant o = make("Empty");
    Object* self = o;
    Variant five = int_value(5), six = int_value(6);
    self->addproperty(stack, String("x"), &five);
    EXPECT_EQ(read(o, "X").i.value, 5);
    self->addproperty(stack, String("X"), &six);  // assigns through the member
    EXPECT_EQ(read(o, "x").i.value, 6);
    // The name was first given as x, yet it is listed as X, and only once: the second add found
    // the same member whatever the case.
    EXPECT_EQ(members(o), (std::vector<std::string>{"X"}));
    // The property held an integer until now; a write may change its type.
    write(o, "x", text_value("seven"));
    EXPECT_EQ(text_of(read(o, "x").string()), "seven");

    // A value pointer of null starts the property as .F.
    self->addproperty(stack, sym("flag"), nullptr);
    EXPECT_EQ(read(o, "flag").type, type_false);

    self->removeproperty(stack, String("x"));
    EXPECT_EQ(error_of([&] { read(o, "x"); }), 1734);
    // A name that is gone is refused in the same words as a real member of the class, and the
    // message quotes the name as the caller wrote it.
    EXPECT_EQ(message_of([&] { self->removeproperty(stack, String("x")); }),
              "Property 'x' is a class-member.");
    EXPECT_TRUE(stack_empty());
}

// Custom brings 18 members at indexes 0 to 17, so the three added ones take 18 to 20. Removing A2
// at 19 moves A3 from 20 to 19, and each record's index has to follow its place in the table.
TEST_F(Added, RemovalShiftsLaterIndexesAndEnumerationKeepsOrder) {
    Variant o = make("Custom");
    Object* self = o;
    for (char const* name : {"a1", "a2", "a3"}) self->addproperty(stack, String(name), nullptr);
    std::vector<std::string> names = members(o);
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names[0], "BaseClass");
    EXPECT_EQ(names[17], "Width");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 18, names.end()),
              (std::vector<std::string>{"A1", "A2", "A3"}));
    self->removeproperty(stack, String("A2"));
    ASSERT_EQ(self->own->members.size(), 20u);
    for (size_t k = 0; k < self->own->members.size(); ++k)
        EXPECT_EQ(self->own->members[k]->index, static_cast<int64_t>(k));
    EXPECT_EQ(text_of(self->own->members[19]->name), "A3");
    // Class members are never removed, and the class's own records stay.
    EXPECT_EQ(message_of([&] { self->removeproperty(stack, String("Name")); }),
              "Property 'Name' is a class-member.");
    EXPECT_EQ(read(o, "Left").i.value, 0);
    // The object's own table points at the class's record instead of a copy of it, so a change
    // made to that record through one object would show in the class too.
    EXPECT_EQ(self->own->members[0], self->cls->members[0]);
}

// Adding to one object gives that object tables of its own. The second object keeps using the
// class's, and neither its 18 members nor the class's grow.
TEST_F(Added, OtherObjectsOfTheClassDoNotSeeIt) {
    Variant a = make("Custom"), b = make("Custom");
    static_cast<Object*>(a)->addproperty(stack, String("extra"), nullptr);
    EXPECT_EQ(read(a, "extra").type, type_false);
    EXPECT_EQ(error_of([&] { read(b, "extra"); }), 1734);
    EXPECT_FALSE(static_cast<Object*>(b)->has_own_tables());
    EXPECT_EQ(members(b).size(), 18u);
    EXPECT_EQ(class_named("Custom")->members.size(), 18u);
}

TEST_F(Added, AnExistingMemberIsAssignedOrRefused) {
    Variant o = make("Custom");
    Object* self = o;
    Variant five = int_value(5);
    self->addproperty(stack, String("Left"), &five);  // assigns
    EXPECT_EQ(read(o, "Left").i.value, 5);
    // Assigning to a member the class already has needs no new record, so the object goes on
    // without tables of its own.
    EXPECT_FALSE(self->has_own_tables());
    // No assign callback (read-only property): refused, nothing changed.
    EXPECT_EQ(message_of([&] { self->addproperty(stack, String("Class"), &five); }),
              "Property 'CLASS' is read-only.");
    EXPECT_EQ(text_of(read(o, "Class").string()), "Custom");
    EXPECT_FALSE(self->has_own_tables());

    Variant op = make("Operand");
    EXPECT_EQ(error_of([&] { static_cast<Object*>(op)->addproperty(stack, String("evaluate"), &five); }),
              1743);
    EXPECT_EQ(members(op), (std::vector<std::string>{"Expression", "evaluate"}));
    // Error 10 comes from evaluate running on an empty expression, which shows that the refused
    // add did not replace the callback.
    EXPECT_EQ(error_of([&] { call(op, "evaluate"); }), 10);  // still the method
    EXPECT_TRUE(stack_empty());
}

TEST_F(Added, ArrayFormFromAnOperand) {
    Variant o = make("Custom");
    Object* self = o;
    // The operand is a temporary that lives until the end of this statement, which covers the
    // whole call.
    self->addproperty(stack, target("a", {3}, true).get(), nullptr);
    // This copy is taken before element 2 is written, so that the check below can show that the
    // write did not reach it.
    Variant a = read(o, "a");
    ASSERT_EQ(a.type, type_array);
    EXPECT_EQ(ArrayNumElements(&a.array()), 3u);
    EXPECT_EQ(read_item(o, "a", 2).type, type_false);
    write_item(o, "a", 2, int_value(7));
    EXPECT_EQ(read_item(o, "a", 2).i.value, 7);
    EXPECT_EQ(a.array().read(2)->type, type_false);  // the earlier copy is unchanged
    // The array has 3 elements, so subscript 4 is the first one past its end.
    EXPECT_EQ(error_of([&] { read_item(o, "a", 4); }), 1234);

    self->addproperty(stack, target("grid", {2, 3}, true).get(), nullptr);
    EXPECT_EQ(ArrayNumElements(&read(o, "grid").array()), 6u);
    EXPECT_EQ(text_of(self->own->members.back()->name), "grid");  // the name as written

    Variant nine = int_value(9);
    self->addproperty(stack, target("plain").get(), &nine);
    EXPECT_EQ(read(o, "plain").i.value, 9);
    // Subscripts on a value that is neither array nor object.
    EXPECT_EQ(error_of([&] { read_item(o, "plain", 1); }), 232);

    // The array form does not fall back to assigning: a name that the class already has is refused
    // with 1001, while a plain value for Left is accepted.
    EXPECT_EQ(error_of([&] { self->addproperty(stack, target("Left", {3}, true).get(), nullptr); }),
              1001);
    // One and two dimensions work above; a third is refused with 11. The read of cube further down
    // checks that the refused add left no property behind.
    EXPECT_EQ(error_of([&] { self->addproperty(stack, target("cube", {2, 2, 2}, true).get(), nullptr); }),
              11);
    NameOperand name(here, String("n"));
    EXPECT_EQ(error_of([&] { self->addproperty(stack, &name, nullptr); }), 11);
    EXPECT_EQ(error_of([&] { read(o, "cube"); }), 1734);
    EXPECT_TRUE(stack_empty());
}

TEST_F(Added, ReferencesToAddedPropertiesAreRefused) {
    Variant o = make("Empty");
    Variant five = int_value(5);
    static_cast<Object*>(o)->addproperty(stack, String("x"), &five);
    Variant out;
    push_copy(stack, &o);
    // No error is thrown here: the refusal shows only in the result, which ends as .F. and not as
    // a reference.
    static_cast<Object*>(o)->virtual_access_ref(stack, sym("x"), 0, &out);
    pop_release(stack);
    EXPECT_EQ(out.type, type_false);  // the caller raises its pointer error
}

// An object held by an added property goes with the holder, its DESTROY
// running while the holder is destroyed; one held in an added array element
// answers subscripts through "[]" only when it has one.
TEST_F(Added, HeldObjectsAndTheDefaultMember) {
    Variant holder = make("Empty");
    Variant inner = make("Custom");
    object_ctl_st* inner_block = inner.o.control;
    // The extra handle keeps the control block allocated after its object is destroyed, so that
    // strong can still be read; in return the test has to delete the block itself.
    inner_block->handles.increment();  // keep the block to look at it afterwards
    static_cast<Object*>(holder)->addproperty(stack, String("child"), &inner);
    inner.release(stack);
    // The one strong reference left is the property's, since the local variable has let go.
    // Releasing the holder then takes the count to 0.
    EXPECT_EQ(inner_block->strong, 1);
    EXPECT_EQ(text_of(read(read(holder, "child"), "Name").string()), "Custom");
    EXPECT_EQ(error_of([&] { read_item(holder, "child", 1); }), 1734);  // Custom has no "[]"
    holder.release(stack);
    EXPECT_EQ(inner_block->strong, 0);
    delete inner_block;
    EXPECT_TRUE(stack_empty());
}

// Readers on their own stacks while the owner adds, removes and writes
// properties: the part's lock keeps every read whole.
TEST_F(Added, ConcurrentReadsWhileTheTablesChange) {
    // Only x and y ever exist here. x is never removed and holds nothing but strings, so a reader
    // that sees another type has met a half-done change.
    Variant o = make("Empty");
    Object* self = o;
    Variant first = text_value("first");
    self->addproperty(stack, String("x"), &first);
    unsigned x = sym("x");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reading{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            // Each reader evaluates on a stack of its own; the object is the only thing the
            // threads are meant to share.
            VmStack own(runtime.vm, 64, 8);
            ++reading;
            while (!stop.load()) {
                Variant result;
                push_copy(&own, &o);
                self->virtual_access(&own, x, 0, &result);
                pop_release(&own);
                if (result.type != type_string) ++bad;
                int seen = 0;
                self->virtual_enum_properties(
                    [](void* user, Object*, unsigned, ClassMember const& m) {
                        ++*static_cast<int*>(user);
                        return m.name.size() == 0 ? 1 : 0;
                    },
                    &seen);
                // A reader sees x alone or x and y, depending on where the owner is, so 1 and 2
                // are the only right counts.
                if (seen < 1 || seen > 2) ++bad;
                std::this_thread::yield();
            }
        });
    }
    while (reading.load() < 4) std::this_thread::yield();
    // The wait above lets all four readers start first, so that the changes overlap with reads.
    // The last round has k = 999, which is odd, hence the final value "odd".
    for (int k = 0; k < 1000; ++k) {
        self->addproperty(stack, String("y"), nullptr);
        write(o, "x", text_value(k % 2 ? "odd" : "even"));
        self->removeproperty(stack, String("y"));
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(text_of(read(o, "x").string()), "odd");
}

// A box whose default member "[]" reads subscript x 10 and records writes.
struct BoxState {
    std::vector<int64_t> written;
} box_state;

void box_read(VmStack* stack, size_t argc, Variant* result) {
    EXPECT_EQ(argc, 1u);
    result->set_integer(static_cast<int64_t>(*member_argument(stack, argc, 1)) * 10);
}

void box_write(VmStack* stack, size_t argc) {
    EXPECT_EQ(argc, 2u);
    box_state.written.push_back(static_cast<int64_t>(*member_argument(stack, argc, 1)));
    box_state.written.push_back(static_cast<int64_t>(*member_argument(stack, argc, 2)));
}

// The class is a local object that held points to, so the holder, which keeps the last reference,
// must be released before the end of the test destroys box.
TEST_F(Added, SubscriptsOnAHeldObjectGoToItsDefaultMember) {
    Class box(SymbolName(String("Box"), &runtime.vm->symbols), nullptr);
    ClassMember* index = box.define(String("[]"));
    index->access = box_read;
    index->assign = box_write;
    box.compile(runtime.vm);
    Variant held;
    held.set_new_object(new Object(&box));
    Variant holder = make("Empty");
    static_cast<Object*>(holder)->addproperty(stack, String("b"), &held);
    held.release(stack);
    EXPECT_EQ(read_item(holder, "b", 4).i.value, 40);
    write_item(holder, "b", 3, int_value(8));
    // The value comes before the subscript: b(3) = 8 is recorded as 8, 3.
    EXPECT_EQ(box_state.written, (std::vector<int64_t>{8, 3}));
    holder.release(stack);
    EXPECT_TRUE(stack_empty());
}

}  // namespace
}  // namespace tarvokit::test
