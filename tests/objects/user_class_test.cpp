// User classes: hooks, methods, INIT, chains, property values and their
// locks' callers, DESTROY of held objects, and class lookup by module.
#include <gtest/gtest.h>

#include "program/vm_op.h"
#include "vm/objects/class_registry.h"
#include "user_class_fixture.h"
#include "vm/module.h"

namespace tarvokit::test {
namespace {

// Checks user classes through objects made from hand-built programs. Most tests create an object,
// use its members from outside, compare the value shown or the error number, and then see that the
// stack is level or the instance count back at 0. The lookup tests instead run a native step
// inside a program of a chosen module and read what getclass found from a global. The last tests
// call the direct read and write on the object itself, to see which members they take and which
// they decline.
int destroyed = 0;
void count_destroy(VmStack*, size_t) { ++destroyed; }

struct UserClasses : UserClassFixture {
    // Pushes THIS.<name>.
    void this_property(char const* name) {
        b.add<VmOpEspAlloc>();
        b.add<VmOpReadLocalMemvarByOffset>(1);
        b.add<VmOpReadProperty>(sym(name), 0);
    }
    // Frame slots for THIS and the parameters (as LPARAMETERS gives them).
    void params(std::initializer_list<char const*> names) {
        // Slot 1 is THIS and the parameters follow in order, so params({"this", "v"}) puts v in
        // slot 2.
        uint64_t slot = 1;
        for (char const* n : names) b.local(sym(n), slot++);
    }
    // THIS.<name> = parameter k (k from 1), then returns `returned`.
    void store_parameter(char const* name, uint64_t k) {
        b.add<VmOpReadLocalMemvarByOffset>(1);
        // k counts from 1 while slot 1 is THIS, so parameter 1 is read from slot 2 and parameter 2
        // from slot 3.
        b.add<VmOpReadLocalMemvarByOffset>(1 + k);
        b.add<VmOpWriteProperty>(sym(name), 1);
    }

    // Thing: property Name ("stored"), Value, A, B; PROCEDURE Name_Access
    // (THIS.Name + "!"), Value_ASSIGN(v) (THIS.Value = v * 2), Greet (THIS.Name),
    // _access (7), INIT(p1, p2) (A, B; RETURN .F.).
    UserClass* thing() {
        UserClass* cls = new_class("Thing");
        property(cls, "Name", text_value("stored"));
        property(cls, "Value");
        property(cls, "A");
        property(cls, "B");
        // Inside Name_Access this read reaches the stored value. If it went through the hook
        // again, the hook would call itself without end.
        this_property("name");
        b.add<VmOpReadConstString>(String("!"));
        b.add<VmOpBinaryAdd>();
        b.add<VmOpReturnValue>();
        method(cls, b.build("Name_Access"));
        params({"this", "v"});
        b.add<VmOpReadLocalMemvarByOffset>(1);
        b.add<VmOpReadLocalMemvarByOffset>(2);
        b.add<VmOpReadConstInteger>(2);
        b.add<VmOpBinaryMul>();
        // A write from inside the assign hook goes straight to the value, so it is doubled once
        // and the hook is not entered again.
        b.add<VmOpWriteProperty>(sym("value"), 1);
        b.add<VmOpReturn>();
        method(cls, b.build("Value_ASSIGN", 1));
        this_property("name");
        b.add<VmOpReturnValue>();
        method(cls, b.build("Greet"));
        b.add<VmOpReadConstInteger>(7);
        b.add<VmOpReturnValue>();
        method(cls, b.build("_access"));
        params({"this", "p1", "p2"});
        store_parameter("a", 1);
        store_parameter("b", 2);
        b.add<VmOpReadConstFalse>();
        b.add<VmOpReturnValue>();
        // The second argument is the number of parameters; calling Init with more than these 2
        // raises 94.
        method(cls, b.build("Init", 2));
        link(cls, {});
        return cls;
    }
};

TEST_F(UserClasses, AccessAndAssignHooksRunOutsideAndReachTheValueInside) {
    Variant o = create(thing());
    // Member names match in any letter case. The hook adds a single "!" to the stored text, which
    // shows that it ran once.
    EXPECT_EQ(show(read(o, "NAME")), "C:stored!");
    EXPECT_EQ(show(call(o, "greet")), "C:stored!");  // a method's read goes through the hook
    // A hook cannot be called by its own name from outside: both of these raise 1734 as if there
    // were no such member. _access has no property name before the underscore, so it stays an
    // ordinary method and returns 7.
    EXPECT_EQ(error_of([&] { call(o, "name_access"); }), 1734);
    EXPECT_EQ(error_of([&] { call(o, "value_assign"); }), 1734);
    EXPECT_EQ(show(call(o, "_access")), "I:7");
    // The assign hook turns 5 into 10. Value has no access hook, so the read below shows just what
    // was stored.
    write(o, "value", int_value(5));
    EXPECT_EQ(show(read(o, "value")), "I:10");
    EXPECT_EQ(show(read(o, "class")), "C:Thing");
    EXPECT_TRUE(stack_empty());
    o.release(stack);
}

TEST_F(UserClasses, InitGetsTheExtraArgumentsAndFalseStillGivesTheObject) {
    UserClass* cls = thing();
    Variant o = create(cls, {int_value(1), text_value("two")});
    ASSERT_EQ(o.type, type_object);
    EXPECT_EQ(show(read(o, "a")), "I:1");
    EXPECT_EQ(show(read(o, "b")), "C:two");
    EXPECT_EQ(static_cast<Object*>(o)->creator_stack, stack->id);
    EXPECT_EQ(cls->instance_count(), 1u);
    // Three arguments for two parameters. The object that failed in INIT must not stay counted, or
    // the count would not be 0 once o is released.
    EXPECT_EQ(error_of([&] { create(cls, {int_value(1), int_value(2), int_value(3)}); }), 94);
    o.release(stack);
    EXPECT_EQ(cls->instance_count(), 0u);
    EXPECT_TRUE(stack_empty());
}

TEST_F(UserClasses, ChainPartsAnswerTheirOwnMembers) {
    UserClass* base = new_class("Base");
    property(base, "Depth", int_value(1));
    link(base, {"Custom"});
    UserClass* derived = new_class("Derived");
    property(derived, "Extra", int_value(2));
    // The chain runs from the class itself, nearest parent first, to the built-in class at its
    // end, which is the one baseclass reports.
    derived->set_chain({derived, base, class_named("Custom")});
    derived->compile(runtime.vm);
    Variant o = create(derived);
    EXPECT_EQ(show(read(o, "class")), "C:Derived");
    EXPECT_EQ(show(read(o, "baseclass")), "C:Custom");
    EXPECT_EQ(show(read(o, "depth")), "I:1");
    EXPECT_EQ(show(read(o, "extra")), "I:2");
    // Neither user class defines left, so the Custom part of the object has to answer.
    write(o, "left", int_value(12));
    EXPECT_EQ(show(read(o, "left")), "I:12");
    EXPECT_EQ(base->instance_count(), 1u);  // parent parts are registered too
    o.release(stack);
    EXPECT_EQ(base->instance_count(), 0u);
}

TEST_F(UserClasses, BadChainsAreRefusedAndLeaveNothingBehind) {
    UserClass* a = new_class("A1");
    UserClass* b2 = new_class("B1");
    // Here a class comes twice in the chain, and in the next line it is missing from its own. Both
    // raise 96, and the chain stays empty as before.
    EXPECT_EQ(error_of([&] { a->set_chain({a, b2, a}); }), 96);
    EXPECT_EQ(error_of([&] { a->set_chain({b2}); }), 96);
    EXPECT_TRUE(a->chain().empty());
    UserClass* file_child = new_class("FileChild");
    property(file_child, "P");
    // Linking to an abstract parent works; only creating an object of the class fails.
    link(file_child, {"File"});
    EXPECT_EQ(message_of([&] { create(file_child); }), "Class 'File' is abstract.");
    // The failed creation takes back what it had registered, so no instance stays counted.
    EXPECT_EQ(file_child->instance_count(), 0u);
    EXPECT_TRUE(stack_empty());
}

TEST_F(UserClasses, SubscriptsOnPropertiesAndReferences) {
    UserClass* cls = new_class("Holder");
    Variant grid;
    grid.dimension(stack, 2, 3);
    // The default value keeps its own hold on the array, so the local one can be released right
    // away.
    property(cls, "Grid", grid);
    grid.release(stack);
    property(cls, "Scalar", int_value(4));
    link(cls, {});
    Variant o = create(cls);
    write_at(o, "grid", int_value(9), {int_value(2), int_value(3)});
    EXPECT_EQ(show(read_at(o, "grid", {int_value(2), int_value(3)})), "I:9");
    // With 3 columns, element (2, 3) is number (2 - 1) * 3 + 3 = 6, so the single subscript 6
    // finds the same 9.
    EXPECT_EQ(show(read_at(o, "grid", {int_value(6)})), "I:9");  // row order
    // Too many subscripts raise 11 even though each is in range; a single one past the 6 elements
    // raises 1234.
    EXPECT_EQ(error_of([&] { read_at(o, "grid", {int_value(1), int_value(1), int_value(1)}); }), 11);
    EXPECT_EQ(error_of([&] { read_at(o, "grid", {int_value(7)}); }), 1234);
    // Scalar holds no array: a subscript raises 232 on reads and writes but 9008 when a reference
    // is asked for. None of these attempts changes the 4.
    EXPECT_EQ(error_of([&] { read_at(o, "scalar", {int_value(1)}); }), 232);
    EXPECT_EQ(error_of([&] { write_at(o, "scalar", int_value(1), {int_value(1)}); }), 232);
    EXPECT_EQ(error_of([&] { read_ref(o, "scalar", {int_value(1)}); }), 9008);
    EXPECT_EQ(show(read(o, "scalar")), "I:4");
    Variant ref = read_ref(o, "scalar", {});
    ASSERT_EQ(ref.type, type_pointer);
    o.release(stack);  // the reference keeps the object alive
    EXPECT_EQ(show(*ref.pointer_target()), "I:4");
    // The last hold on the object: its instance count falls to 0 only with this release.
    ref.release(stack);
    EXPECT_EQ(cls->instance_count(), 0u);
    EXPECT_TRUE(stack_empty());
}

TEST_F(UserClasses, ObjectsHeldInPropertiesRunDestroyWhileTheirHolderGoes) {
    UserClass* held = new_class("Held");
    b.add<VmOpCallNativeVoid>(&count_destroy, 0);
    b.add<VmOpReturn>();
    method(held, b.build("Destroy"));
    link(held, {"Custom"});
    UserClass* holder = new_class("HolderOfHeld");
    property(holder, "Child");
    link(holder, {});
    Variant o = create(holder);
    Variant child = create(held);
    write(o, "child", child);
    // From here the property alone holds the child, so releasing o below is what ends it. The
    // counter is cleared next, so only that Destroy is counted.
    child.release(stack);
    destroyed = 0;
    o.release(stack);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(held->instance_count(), 0u);
}

// The native steps return no value, so the class they find leaves through this global.
Class* found_class = nullptr;
// Called from inside a program because the answer depends on the module of the program that is
// running.
void find_collection(VmStack* stack, size_t) { found_class = getclass(stack, String("collection")); }

TEST_F(UserClasses, AClassOfTheRunningModuleHidesTheBuiltInOne) {
    // Owned by the test and not added to the runtime's registry: only the module's map leads to
    // this class.
    auto own = std::make_unique<UserClass>(SymbolName(String("Collection"), &runtime.vm->symbols),
                                           nullptr);
    link(own.get(), {});
    Module module(String("/tmp/m.prg"));
    module.classes[sym("collection")] = own.get();
    b.add<VmOpCallNativeVoid>(&find_collection, 0);
    b.add<VmOpReturn>();
    std::unique_ptr<Program> p(b.build("main"));
    p->module = &module;
    Variant r;
    execute_program(stack, 0, false, p.get(), &r);
    EXPECT_EQ(found_class, own.get());
    // The module's program has ended, so the same name now gives the built-in class again.
    EXPECT_EQ(getclass(stack, String("collection")), class_named("Collection"));
    // own still owns the class; the map drops its pointer before the module is destroyed.
    module.classes.clear();
}

String const* name_asked = nullptr;
void find_asked(VmStack* stack, size_t) { found_class = getclass(stack, *name_asked); }

// What getclass found is kept for the text of the name and the running
// module while the class set keeps its generation: one text finds each
// module's own class, and a change to the set is seen at once.
TEST_F(UserClasses, ClassesFoundByNameAreKeptPerModuleUntilTheClassSetChanges) {
    // Three classes of one name: the first two start out in a module each, and the third later
    // replaces the first.
    std::unique_ptr<UserClass> shapes[3];
    for (auto& shape : shapes) {
        shape = std::make_unique<UserClass>(SymbolName(String("Shape"), &runtime.vm->symbols),
                                            nullptr);
        link(shape.get(), {});
    }
    Module one(String("/tmp/one.prg"));
    Module two(String("/tmp/two.prg"));
    one.classes[sym("shape")] = shapes[0].get();
    two.classes[sym("shape")] = shapes[1].get();
    // The same String serves each lookup, so an answer kept for the text alone would wrongly carry
    // over from one module to the other.
    String name("shape");
    name_asked = &name;
    b.add<VmOpCallNativeVoid>(&find_asked, 0);
    b.add<VmOpReturn>();
    std::unique_ptr<Program> p(b.build("main"));
    auto found_in = [&](Module* module) {
        // One program is reused, and only the module it claims to run in changes between lookups.
        p->module = module;
        Variant r;
        execute_program(stack, 0, false, p.get(), &r);
        r.release(stack);
        return found_class;
    };
    EXPECT_EQ(found_in(&one), shapes[0].get());
    EXPECT_EQ(found_in(&two), shapes[1].get());
    // Back to the first module after the second: its answer must not have been replaced by the
    // other module's.
    EXPECT_EQ(found_in(&one), shapes[0].get());
    one.classes[sym("shape")] = shapes[2].get();
    // The map was written directly, so the change has to be announced by hand. After that the
    // first module gives its new class, and the second still gives its own.
    class_set_changed();
    EXPECT_EQ(found_in(&one), shapes[2].get());
    EXPECT_EQ(found_in(&two), shapes[1].get());
    one.classes.clear();
    two.classes.clear();
}

// The direct read answers only plain properties visible from here; every
// other member is left to the full read (result untouched).
TEST_F(UserClasses, DirectReadsTakeOnlyPlainVisibleProperties) {
    UserClass* cls = thing();
    Variant o = create(cls, {int_value(1), text_value("two")});
    Object* self = static_cast<Object*>(o);
    struct Case {
        char const* member;
        bool direct;
        char const* shown;
    };
    // INIT has filled a and b. name has an access hook, greet is a method, and missing is no
    // member; L:.F. is how an untouched Variant shows.
    Case const cases[] = {
        {"a", true, "I:1"},          {"B", true, "C:two"},
        {"name", false, "L:.F."},    {"class", false, "L:.F."},
        {"greet", false, "L:.F."},   {"missing", false, "L:.F."},
    };
    for (Case const& c : cases) {
        Variant result;
        EXPECT_EQ(self->read_plain_property(stack, sym(c.member), &result), c.direct) << c.member;
        EXPECT_EQ(show(result), c.shown) << c.member;
        result.release(stack);
    }
    EXPECT_TRUE(stack_empty());
    o.release(stack);
}

// The direct write takes plain properties holding values whose release runs
// no code; hooks, other members and held objects or arrays go the full way.
TEST_F(UserClasses, DirectWritesTakeOnlyPlainPropertiesWithPlainValues) {
    UserClass* cls = thing();
    Variant o = create(cls, {int_value(1), text_value("two")});
    Object* self = static_cast<Object*>(o);
    Variant nine = int_value(9);
    EXPECT_TRUE(self->write_plain_property(stack, sym("a"), &nine));
    EXPECT_TRUE(self->write_plain_property(stack, sym("b"), &nine));  // a string replaced
    EXPECT_FALSE(self->write_plain_property(stack, sym("value"), &nine));  // Value_ASSIGN
    EXPECT_FALSE(self->write_plain_property(stack, sym("greet"), &nine));
    EXPECT_FALSE(self->write_plain_property(stack, sym("missing"), &nine));
    EXPECT_EQ(show(read(o, "a")), "I:9");
    EXPECT_EQ(show(read(o, "b")), "I:9");
    // The declined write stored nothing, so the initial .F. is still there; through the hook, 9
    // would have become 18.
    EXPECT_EQ(show(read(o, "value")), "L:.F.");
    Variant held = create(cls);
    // a took a direct write a moment ago. With an object in it the same member is declined, so the
    // choice depends on the value now held as well as on the member.
    write(o, "a", held);
    EXPECT_FALSE(self->write_plain_property(stack, sym("a"), &nine));  // an object held
    Variant still = read(o, "a");
    EXPECT_EQ(still.type, type_object);
    still.release(stack);
    EXPECT_TRUE(stack_empty());
    held.release(stack);
    o.release(stack);
}

TEST_F(UserClasses, DirectReadsKeepProtectedAndHiddenPropertiesInside) {
    UserClass* cls = new_class("Guarded");
    property(cls, "Open", int_value(1));
    // The visibility is set on the returned member before link compiles the class.
    property(cls, "Kept", int_value(2))->visibility = VISIBLE_PROTECTED;
    property(cls, "Secret", int_value(3))->visibility = VISIBLE_HIDDEN;
    link(cls, {});
    Variant o = create(cls);
    Object* self = static_cast<Object*>(o);
    Variant result;
    EXPECT_TRUE(self->read_plain_property(stack, sym("open"), &result));
    EXPECT_EQ(show(result), "I:1");
    result.release(stack);
    // No method is running, so the read counts as coming from outside and both members are
    // declined. The same result goes through both calls and still shows .F. afterwards.
    EXPECT_FALSE(self->read_plain_property(stack, sym("kept"), &result));
    EXPECT_FALSE(self->read_plain_property(stack, sym("secret"), &result));
    EXPECT_EQ(show(result), "L:.F.");
    o.release(stack);
}
}  // namespace
}  // namespace tarvokit::test
