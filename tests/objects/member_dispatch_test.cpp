// Member dispatch: the first part holding a symbol decides, visibility
// against the running code, inner access modes, the member context and the
// data session around member calls, and the errors of each operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_fixture.h"
#include "vm/objects/member_scope.h"
#include "tables/data_session.h"

namespace tarvokit::test {
namespace {

// Checks how a member name used on a two-part object ends up as one callback call, and under which
// conditions. The Dispatch fixture links an Outer part to an Inner part and gives their members
// small callbacks that report the part, symbol, access mode or data session they find on the
// stack. The tests go through helpers that push the object and arguments, dispatch and pop, then
// compare the answer or the error number. Several tests also check that the stack and its member
// context are back as they were, since a leftover would change the next dispatch.
class TaggedPart : public Object {
public:
    TaggedPart(Class* cls, char const* tag) : Object(cls), tag(tag) {}
    std::string tag;
    Variant field;
};

// Global because the callbacks are plain functions and can't capture the fixture. The fixture
// constructor clears it, so no test sees modes from an earlier one.
std::vector<uint32_t> modes_seen;

// The cast holds because the objects built here consist of TaggedPart only. class_part is the part
// that holds the running member, not the start of the chain: reading "y" through the Outer part
// gives "inner.Y".
TaggedPart* running_part(VmStack* stack) { return static_cast<TaggedPart*>(stack->class_part); }

// Answers "tag.NAME" of the part and member that run.
void answer(VmStack* stack, size_t, Variant* result) {
    std::string text = running_part(stack)->tag + "." +
                       text_of(stack->vm->symbols.resolve(stack->member_symbol));
    result->set(String(text.c_str()));
}

void raise_11(VmStack*, size_t, Variant*) { throw RuntimeError(11); }

void session_id(VmStack* stack, size_t, Variant* result) {
    result->set_integer(stack->data_session->id);
}

void field_ref(VmStack* stack, size_t, Variant* result) {
    // Passing this_object as the owner makes the reference count as a holder of the object, so the
    // field can't be freed while the reference exists.
    running_part(stack)->field.ref(stack, result, stack->this_object);
}

// Reads itself again while its read runs: the inner read must not recurse.
void reenter_access(VmStack* stack, size_t, Variant* result) {
    modes_seen.push_back(stack->access_mode);
    // Only the outer read recurses. The nested call arrives with ACCESS_INNER_READ, skips this
    // block and ends the chain at two levels.
    if (stack->access_mode == ACCESS_READ) {
        Variant inner;
        push_object(stack, stack->this_object);
        stack->this_object->virtual_access(stack, stack->member_symbol, 0, &inner);
        pop_release(stack);
    }
    // Read again after the nested call, not taken from before it: the result is ACCESS_READ only
    // if the inner dispatch put the outer mode back.
    result->set_integer(stack->access_mode);
}

void reenter_assign(VmStack* stack, size_t argc) {
    modes_seen.push_back(stack->access_mode);
    if (stack->access_mode == ACCESS_ASSIGN) {
        push_object(stack, stack->this_object);
        // The object pushed just before has moved the stack top by one value, so the argument is
        // looked up with argc + 1. With one argument that is 2.
        push_copy(stack, member_argument(stack, argc + 1, 1));
        stack->this_object->virtual_assign(stack, stack->member_symbol, 1);
        pop_release(stack, 2);
    }
}

struct Dispatch : ObjectFixture {
    Class* outer;
    Class* inner;
    Variant object;
    TaggedPart* first;
    TaggedPart* second;

    // Sets only the read callback, so writing, calling or referencing such a member fails unless
    // the caller adds the callback to the returned member. Visibility is a set of flags that can
    // be combined.
    ClassMember* member(Class* cls, char const* name, int32_t visibility) {
        ClassMember* m = cls->define(String(name));
        m->kind = MEMBER_PROPERTY;
        m->visibility = visibility;
        m->access = answer;
        return m;
    }

    Dispatch() {
        outer = new Class(SymbolName(String("Outer"), &runtime.vm->symbols), nullptr);
        inner = new Class(SymbolName(String("Inner"), &runtime.vm->symbols), nullptr);
        member(outer, "X", VISIBLE_PUBLIC);
        member(outer, "Pub", VISIBLE_PUBLIC);
        member(outer, "Prot", VISIBLE_PROTECTED);
        member(outer, "Secret", VISIBLE_HIDDEN);
        member(outer, "Both", VISIBLE_PROTECTED | VISIBLE_HIDDEN);
        member(outer, "Z", VISIBLE_HIDDEN);
        member(outer, "Boom", VISIBLE_PUBLIC)->access = raise_11;
        member(outer, "Sess", VISIBLE_PUBLIC)->access = session_id;
        member(outer, "ReadOnly", VISIBLE_PUBLIC);
        member(outer, "Ref", VISIBLE_PUBLIC)->access_ref = field_ref;
        member(outer, "HiddenRef", VISIBLE_HIDDEN)->access_ref = field_ref;
        ClassMember* own = member(outer, "Own", VISIBLE_PUBLIC);
        own->access = reenter_access;
        own->assign = reenter_assign;
        outer->define(String("Meth"))->call = answer;
        outer->define(String("Bare"));
        member(inner, "X", VISIBLE_PUBLIC);
        member(inner, "Y", VISIBLE_PUBLIC);
        member(inner, "Z", VISIBLE_PUBLIC);
        member(inner, "InnerSecret", VISIBLE_HIDDEN);
        // Compiled only after the last define, and before any part of the class is created.
        outer->compile(runtime.vm);
        inner->compile(runtime.vm);
        first = new TaggedPart(outer, "outer");
        second = new TaggedPart(inner, "inner");
        first->next = second;
        object.set_new_object(first);
        modes_seen.clear();
    }
    // The object goes first because its parts were built on these classes. The stack is still
    // valid here: the base fixture deletes it after this body has run.
    ~Dispatch() override {
        object.release(stack);
        delete outer;
        delete inner;
    }

    std::string read_text(char const* name) { return text_of(read(object, name).string()); }
};

TEST_F(Dispatch, TheFirstPartHoldingTheSymbolDecides) {
    EXPECT_EQ(read_text("X"), "outer.X");
    EXPECT_EQ(read_text("y"), "inner.Y");
    // Hidden in the first part: an error, although the next part's Z is public.
    EXPECT_EQ(error_of([&] { read(object, "Z"); }), 1734);
    EXPECT_TRUE(stack_empty());
    ClassMember const* m = nullptr;
    Object* part = nullptr;
    // get_member walks the chain and reports both the member and the part holding it. Y was
    // defined second in Inner, hence index 1.
    ASSERT_TRUE(first->get_member(sym("y"), &m, &part));
    EXPECT_EQ(part, second);
    EXPECT_EQ(m, inner->members[1]);
    // The lookup itself ignores visibility: it finds the hidden Z in the first part, and the 1734
    // above comes from the access that follows the lookup.
    ASSERT_TRUE(first->get_member(sym("z"), &m, &part));
    EXPECT_EQ(part, first);
    EXPECT_FALSE(first->get_member(sym("Nothing"), &m, &part));
}

TEST_F(Dispatch, VisibilityAgainstTheRunningCode) {
    enum Context { outside, other_part, same_part };
    struct Case {
        char const* member;
        Context context;
        bool visible;
    } const cases[] = {
        {"Pub", outside, true},     {"Pub", other_part, true},     {"Pub", same_part, true},
        {"Prot", outside, false},   {"Prot", other_part, true},    {"Prot", same_part, true},
        {"Secret", outside, false}, {"Secret", other_part, false}, {"Secret", same_part, true},
        {"Both", outside, false},   {"Both", other_part, false},   {"Both", same_part, true},
    };
    for (Case const& c : cases) {
        // One scope per case, so the context set for one case is undone before the next. The
        // outside cases never call set and run with no object active.
        MemberCallScope running(stack);
        if (c.context == other_part) running.set(first, second, 0, ACCESS_CALL);
        if (c.context == same_part) running.set(first, first, 0, ACCESS_CALL);
        int error = error_of([&] { read(object, c.member); });
        // PROTECTED admits code of another part of the same object, HIDDEN only code of the
        // holding part. With both flags HIDDEN wins: "Both" fails from other_part, where "Prot"
        // succeeds.
        EXPECT_EQ(error, c.visible ? 0 : 1734) << c.member << " in context " << c.context;
    }
    // A HIDDEN member of the parent part, from a method of the derived part
    // of the same object.
    MemberCallScope running(stack);
    running.set(first, first, 0, ACCESS_CALL);
    EXPECT_EQ(error_of([&] { read(object, "InnerSecret"); }), 1734);
    // A second set on the same scope replaces the context. Now the holding part itself is running,
    // so its hidden member can be read.
    running.set(first, second, 0, ACCESS_CALL);
    EXPECT_EQ(read_text("InnerSecret"), "inner.INNERSECRET");
}

TEST_F(Dispatch, MissingHiddenAndCallbacklessMembersAreNotFound) {
    // A hidden member gives the same wording as a missing one, with the name in upper case as the
    // symbol table keeps it.
    EXPECT_EQ(message_of([&] { read(object, "Secret"); }), "Property SECRET not found");
    EXPECT_EQ(message_of([&] { read(object, "Nothing"); }), "Property NOTHING not found");
    // A member is usable only for operations it has a callback for: Bare has none, Meth only call,
    // Pub only access.
    EXPECT_EQ(error_of([&] { read(object, "Bare"); }), 1734);
    EXPECT_EQ(error_of([&] { read(object, "Meth"); }), 1734);
    EXPECT_EQ(error_of([&] { write(object, "Pub", int_value(1)); }), 1734);
    EXPECT_EQ(error_of([&] { call(object, "Pub"); }), 1734);
    EXPECT_EQ(text_of(call(object, "meth").string()), "outer.METH");
    EXPECT_TRUE(stack_empty());
}

TEST_F(Dispatch, ReferencesToProperties) {
    auto ref = [&](char const* name, Variant* result) {
        push_copy(stack, &object);
        try {
            first->virtual_access_ref(stack, sym(name), 0, result);
        } catch (...) {
            // Catches everything, so the pushed object is popped whatever is thrown and the stack
            // stays balanced for the next case.
            pop_release(stack);
            throw;
        }
        pop_release(stack);
    };
    Variant out;
    // A visible property without access_ref gives 9008, unlike a name that is no property, which
    // gives 1734 below.
    EXPECT_EQ(error_of([&] { ref("ReadOnly", &out); }), 9008);
    EXPECT_EQ(message_of([&] { ref("HiddenRef", &out); }), "Property is read-only.");
    EXPECT_EQ(error_of([&] { ref("Meth", &out); }), 1734);
    EXPECT_EQ(error_of([&] { ref("Nothing", &out); }), 1734);
    EXPECT_EQ(out.type, type_false);

    // A reference keeps its object alive after the last object value goes.
    first->field.set_integer(5);
    ref("Ref", &out);
    ASSERT_EQ(out.type, type_pointer);
    object_ctl_st* block = object.o.control;
    // Drops the only object value. The one strong count left belongs to the reference in out.
    object.release(stack);
    EXPECT_EQ(block->strong, 1);
    Variant seven = int_value(7);
    // The write goes through the reference into the field, which changes from 5 to 7.
    seven.copy_follow_pointer(stack, &out);
    EXPECT_EQ(first->field.i.value, 7);
    out.release(stack);  // the last reference: the object goes
}

TEST_F(Dispatch, AReadInsideItsOwnReadSeesTheInnerMode) {
    Variant v = read(object, "Own");
    EXPECT_EQ(v.i.value, ACCESS_READ);
    EXPECT_EQ(modes_seen, (std::vector<uint32_t>{ACCESS_READ, ACCESS_INNER_READ}));
    modes_seen.clear();
    write(object, "Own", int_value(1));
    EXPECT_EQ(modes_seen, (std::vector<uint32_t>{ACCESS_ASSIGN, ACCESS_INNER_ASSIGN}));
    EXPECT_TRUE(stack_empty());
    EXPECT_EQ(stack->access_mode, 0u);
}

TEST_F(Dispatch, ContextAndSessionAreRestoredAfterErrors) {
    Variant session = make("Session");  // id 2
    // Makes the part belong to session 2 on this stack, so the failing call also has a session
    // switch to undo.
    first->creator_stack = stack->id;
    first->session_id = 2;
    SessionCore* own = stack->data_session;
    Object* sentinel = second;
    // Values that differ from the idle state, so the checks can tell a restored context from one
    // merely cleared.
    stack->this_object = sentinel;
    stack->class_part = sentinel;
    stack->member_symbol = 77;
    stack->access_mode = ACCESS_CALL;
    EXPECT_EQ(error_of([&] { read(object, "Boom"); }), 11);
    EXPECT_EQ(stack->this_object, sentinel);
    EXPECT_EQ(stack->class_part, sentinel);
    EXPECT_EQ(stack->member_symbol, 77u);
    EXPECT_EQ(stack->access_mode, uint32_t{ACCESS_CALL});
    EXPECT_EQ(stack->data_session, own);
    // Reset by hand, because the sentinel is a part of the object that the fixture destructor is
    // about to release.
    stack->this_object = stack->class_part = nullptr;
    stack->member_symbol = stack->access_mode = 0;
    session.release(stack);
}

TEST_F(Dispatch, MembersRunInTheSessionOfObjectsMadeOnTheSameStack) {
    Variant session = make("Session");  // id 2
    struct Case {
        uint64_t creator;
        int32_t session;
        int64_t seen;
    } const cases[] = {
        {stack->id, 2, 2},          // made here: its session
        {stack->id + 1000, 2, 1},   // made on another stack: unchanged
        {0, 2, 1},                  // made outside object creation: unchanged
        {stack->id, 9, 1},          // its session is gone: unchanged
        {stack->id, 1, 1},          // its session is the current one
    };
    for (Case const& c : cases) {
        first->creator_stack = c.creator;
        first->session_id = c.session;
        // The stack's own session has id 1, so 2 shows up only when the creator matches and that
        // session still exists.
        EXPECT_EQ(read(object, "Sess").i.value, c.seen);
        EXPECT_EQ(stack->data_session->id, 1);
    }
    session.release(stack);
}

}  // namespace
}  // namespace tarvokit::test
