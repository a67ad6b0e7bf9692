// The built-in class table, class definition and compilation, CreateObject,
// sessions, and the members of Custom, Empty, Exception and Operand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "object_fixture.h"
#include "tarvokit/charset.h"
#include "vm/objects/exception_object.h"
#include "vm/objects/operand_object.h"
#include "tables/data_session.h"

namespace tarvokit::test {
namespace {

using Builtins = ObjectFixture;

// Walks the table up to the row without a name and checks each row against the expected list, then
// against the class registered from it. The order counts: a new built-in class needs its row here
// at the same place.
TEST_F(Builtins, TableRowsAndMemberCounts) {
    struct Row {
        char const* name;
        size_t members;
        bool factory;
    } const expected[] = {
        {"Custom", 18, true},
        {"ArrayIterator", 2, true},
        {"Collection.ForwardIndexIterator", 3, true},
        {"Collection.ReverseIndexIterator", 3, true},
        {"Collection.ForwardKeyIterator", 3, true},
        {"Collection.ReverseKeyIterator", 3, true},
        {"Collection", 8, true},
        {"Empty", 0, true},
        {"Exception", 4, true},
        {"File", 0, false},
        {"Session", 1, true},
        {"Thread", 2, true},
        {"Map", 5, true},
        {"Operand", 2, true},
    };
    size_t rows = 0;
    for (builtin_class_st const* row = builtin_class_table; row->name != nullptr; ++row, ++rows) {
        // Stops the test before a table longer than the expected list would index past its end.
        ASSERT_LT(rows, std::size(expected));
        EXPECT_STREQ(row->name, expected[rows].name);
        size_t members = 0;
        // A class without members may have a null list, so the pointer is tested before the name
        // that ends the list.
        for (auto const* m = row->members; m != nullptr && m->name != nullptr; ++m) {
            EXPECT_EQ(m->visibility, 1) << m->name;
            ++members;
        }
        EXPECT_EQ(members, expected[rows].members) << row->name;
        EXPECT_EQ(row->factory != nullptr, expected[rows].factory) << row->name;
        // Registered under its name, with the members in table order.
        Class* cls = class_named(row->name);
        ASSERT_NE(cls, nullptr) << row->name;
        ASSERT_EQ(cls->members.size(), members);
        for (size_t k = 0; k < members; ++k) {
            EXPECT_EQ(text_of(cls->members[k]->name), row->members[k].name);
            // Callable members are properties too: Operand's two rows are Expression and evaluate,
            // and both have to be of this kind.
            EXPECT_EQ(cls->members[k]->kind, MEMBER_PROPERTY);
            EXPECT_EQ(cls->members[k]->index, static_cast<int64_t>(k));
        }
    }
    // A table shorter than the list ends the loop early with no failure inside it; only this count
    // notices the missing rows.
    EXPECT_EQ(rows, 14u);
}

// Four calls of define give three members, because COUNT finds the record made for Count and its
// first spelling stays. Compiling then gives names the program knows beforehand their fixed ids,
// and a new name one from the dynamic range.
TEST_F(Builtins, DefineIsCaseInsensitiveAndCompileKeepsPredefinedIds) {
    Class cls(SymbolName(String("Probe"), &runtime.vm->symbols), nullptr);
    ClassMember* count = cls.define(String("Count"));
    EXPECT_EQ(cls.define(String("COUNT")), count);
    cls.define(String("Add"));
    ClassMember* fresh = cls.define(String("NeverSeenBefore"));
    EXPECT_EQ(cls.members.size(), 3u);
    EXPECT_EQ(text_of(count->name), "Count");
    cls.compile(runtime.vm);
    EXPECT_TRUE(cls.compiled);
    EXPECT_EQ(count->symbol, unsigned{SYM_COUNT});
    EXPECT_EQ(cls.members[1]->symbol, unsigned{SYM_ADD});
    EXPECT_GE(fresh->symbol, first_dynamic_symbol);
    EXPECT_EQ(cls.symbols.find(SYM_COUNT), count);
    EXPECT_EQ(cls.symbols.size(), 3u);
}

TEST_F(Builtins, AFirstRegisteredNameKeepsItsClass) {
    Class* custom = class_named("Custom");
    builtin_member_st const none[] = {{nullptr, 0, nullptr, nullptr, nullptr}};
    // The row differs from the real one in having neither factory nor members, so taking it over
    // would be noticed. Both tables end in a row of nulls.
    builtin_class_st const again[] = {{"CUSTOM", nullptr, none}, {nullptr, nullptr, nullptr}};
    register_class_table(runtime.vm, again);
    EXPECT_EQ(class_named("custom"), custom);
}

// The built-in library's classes are deferred: named at start-up, built at
// the first lookup, once, whichever threads look first; a class added
// later under a deferred name does not take it over.
TEST_F(Builtins, DeferredClassesAreBuiltOnceAtTheFirstLookupAndKeepTheirNames) {
    // A registry of its own is needed, because the one in the runtime may have built these classes
    // already.
    ClassRegistry registry;
    registry.defer(runtime.vm, builtin_class_table);
    // This class has no members, whereas the table's Collection has 8; the count further down
    // tells which of the two the name leads to.
    registry.add(std::make_unique<Class>(SymbolName(String("COLLECTION"), &runtime.vm->symbols),
                                         nullptr));
    EXPECT_EQ(registry.find(sym("NoSuchClass")), nullptr);

    // The vector gets its full size before the threads start. Each thread writes through a
    // reference to its own element, which a later growth would leave dangling.
    std::vector<Class*> found(8, nullptr);
    std::vector<std::thread> readers;
    for (Class*& f : found)
        readers.emplace_back([&registry, &f, this] { f = registry.find(sym("Custom")); });
    for (std::thread& t : readers) t.join();
    ASSERT_NE(found[0], nullptr);
    // One address for all eight threads means that the class was built once, even if several of
    // them looked at the same moment.
    for (Class* f : found) EXPECT_EQ(f, found[0]);
    EXPECT_EQ(found[0]->members.size(), 18u);
    EXPECT_TRUE(found[0]->compiled);
    EXPECT_NE(found[0]->factory, nullptr);

    Class* collection = registry.find(sym("collection"));
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->members.size(), 8u);  // the table's row, not the later class
    EXPECT_EQ(registry.find(sym("Collection")), collection);
}

// File has no factory, so creating it fails with 9005 in either case of its name, while an unknown
// class is reported with the name as it was given.
TEST_F(Builtins, CreateObjectErrors) {
    EXPECT_EQ(message_of([&] { CreateObject(stack, String("File"), nullptr, 0); }),
              "Class 'File' is abstract.");
    EXPECT_EQ(error_of([&] { CreateObject(stack, String("file"), nullptr, 0); }), 9005);
    EXPECT_EQ(message_of([&] { CreateObject(stack, String("Nope"), nullptr, 0); }),
              "Class definition Nope not found");
    // Class names are case-insensitive; nothing is registered or stamped.
    object_ptr<Object> e = CreateObject(stack, String("exception"), nullptr, 0);
    EXPECT_EQ(e->cls, class_named("Exception"));
    EXPECT_EQ(e->creator_stack, 0u);
    EXPECT_EQ(e->session_id, 0);
    // The count stays 0 although e is alive, so it cannot be used to find living objects of a
    // built-in class.
    EXPECT_EQ(e->cls->instance_count(), 0u);
}

TEST_F(Builtins, SessionsNumberFromOneAndReadTheirId) {
    // The stack's own session was made through the class "Session".
    ASSERT_NE(stack->data_session, nullptr);
    EXPECT_EQ(stack->data_session->id, 1);
    EXPECT_EQ(stack->data_session->cls, class_named("Session"));
    Variant second = make("Session");
    Variant third = make("session");
    // The stack's own session and the two made here; their ids run 1, 2, 3 in the order of
    // creation.
    EXPECT_EQ(stack->data_sessions.size(), 3u);
    Variant id = read(second, "DataSessionId");
    EXPECT_EQ(id.type, type_integer);
    EXPECT_EQ(id.i.value, 2);
    EXPECT_EQ(read(third, "datasessionid").i.value, 3);
    EXPECT_EQ(error_of([&] { write(second, "DataSessionId", int_value(7)); }), 1734);
    // A session that goes leaves the stack's registry.
    third.release(stack);
    EXPECT_EQ(stack->data_sessions.count(3), 0u);
    EXPECT_EQ(stack->data_sessions.count(2), 1u);
    second.release(stack);
    EXPECT_TRUE(stack_empty());
}

TEST_F(Builtins, CustomMembers) {
    Variant o = make("Custom");
    EXPECT_EQ(text_of(read(o, "Name").string()), "Custom");
    EXPECT_EQ(text_of(read(o, "Class").string()), "Custom");
    EXPECT_EQ(text_of(read(o, "BaseClass").string()), "Custom");
    Variant comment = read(o, "Comment");
    EXPECT_EQ(comment.string().size(), 0u);
    EXPECT_EQ(comment.string().get_charset(), Charset::ascii);

    write(o, "Name", text_value("x"));
    EXPECT_EQ(text_of(read(o, "name").string()), "x");
    // A value of the wrong type is refused with 11 before anything is stored, so the name written
    // just before is still there.
    EXPECT_EQ(error_of([&] { write(o, "Name", int_value(5)); }), 11);
    EXPECT_EQ(text_of(read(o, "Name").string()), "x");

    Variant ten_point_seven;
    // 10.7 tells cutting off from rounding: the property keeps 10 where rounding would give 11,
    // and it stays an integer.
    ten_point_seven.set_float(10.7, 1);
    write(o, "Left", ten_point_seven);
    Variant left = read(o, "Left");
    EXPECT_EQ(left.type, type_integer);
    EXPECT_EQ(left.i.value, 10);
    write(o, "Width", int_value(-3));
    EXPECT_EQ(read(o, "Width").i.value, -3);
    EXPECT_EQ(read(o, "Height").i.value, 0);

    // These members are listed by the class but have nothing to give: reading them raises an
    // error, whose message carries the member's name in two cases and not in the third.
    EXPECT_EQ(message_of([&] { read(o, "Controls"); }), "Feature 'Controls' is not available.");
    EXPECT_EQ(message_of([&] { read(o, "Picture"); }), "Feature 'Picture' is not available.");
    EXPECT_EQ(message_of([&] { read(o, "ClassLibrary"); }), "Feature is not available.");
    EXPECT_EQ(error_of([&] { write(o, "Class", text_value("y")); }), 1734);
    EXPECT_TRUE(stack_empty());
}

TEST_F(Builtins, ExceptionMembersAreReadOnly) {
    Variant v = make("Exception");
    auto* e = static_cast<Exception_Object*>(static_cast<Object*>(v));
    // The fields are filled through the C++ object because the members refuse writes. The cast
    // relies on the class's factory making an Exception_Object.
    e->ErrorNo = 1098;
    e->Message = String("x");
    e->Detail = String("d");
    e->UserValue.set(String("thrown"));
    Variant no = read(v, "ErrorNo");
    EXPECT_EQ(no.type, type_integer);
    EXPECT_EQ(no.i.value, 1098);
    EXPECT_EQ(text_of(read(v, "Message").string()), "x");
    EXPECT_EQ(text_of(read(v, "Detail").string()), "d");
    EXPECT_EQ(text_of(read(v, "UserValue").string()), "thrown");
    // The refusal is 1734 whatever the member holds, and the number set above has to survive the
    // attempts.
    for (char const* member : {"ErrorNo", "Message", "Detail", "UserValue"})
        EXPECT_EQ(error_of([&] { write(v, member, int_value(1)); }), 1734) << member;
    EXPECT_EQ(e->ErrorNo, 1098);
}

TEST_F(Builtins, EmptyHasNoMembers) {
    Variant v = make("Empty");
    int seen = 0;
    // No member may reach the callback, so the counter it gets through the user pointer has to
    // stay 0.
    static_cast<Object*>(v)->virtual_enum_properties(
        [](void* user, Object*, unsigned, ClassMember const&) {
            ++*static_cast<int*>(user);
            return 0;
        },
        &seen);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(error_of([&] { read(v, "Name"); }), 1734);
}

// A new Operand has an empty expression, and evaluating that is a syntax error. A number is no
// expression: it is refused with 11 and the text stays empty.
TEST_F(Builtins, OperandWithoutProgram) {
    Variant v = make("Operand");
    EXPECT_EQ(read(v, "Expression").string().size(), 0u);
    EXPECT_EQ(message_of([&] { call(v, "evaluate"); }), "Syntax error.");
    EXPECT_EQ(error_of([&] { write(v, "Expression", int_value(1)); }), 11);
    EXPECT_EQ(read(v, "Expression").string().size(), 0u);
    EXPECT_TRUE(stack_empty());
}

}  // namespace
}  // namespace tarvokit::test
