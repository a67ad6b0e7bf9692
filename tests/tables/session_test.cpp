// Data sessions and their work areas: ids, USE of one table in two areas,
// aliases, SELECT and its errors, CREATE into a used alias, transactions,
// the end of a session, and the table context that restores the session.
#include "cursor_harness.h"
#include "vm/objects/object_creation.h"
#include "tables/cursor/table_context.h"
#include "tarvokit/object.h"

namespace tarvokit::test {
namespace {

using Session = CursorFixture;

TEST_F(Session, IdsStartAtOneAndGrow) {
    // The fixture's own session has id 1 and starts in area 1 with nothing open there, so the next
    // session created gets id 2.
    EXPECT_EQ(session()->id, 1);
    EXPECT_EQ(session()->current_area(), 1);
    EXPECT_FALSE(session()->used(1));
    object_ptr<Object> second = CreateObject(stack, String("Session"), nullptr, 0);
    auto* s2 = static_cast<DataSession_Object*>(second.get());
    EXPECT_EQ(s2->id, 2);
    EXPECT_TRUE(s2->exclusive);
    EXPECT_FALSE(s2->near);
    EXPECT_FALSE(s2->deleted);
    EXPECT_EQ(s2->blocksize, 64u);
    EXPECT_EQ(stack->data_sessions.at(2), s2);
    // Releasing the object takes its entry out of data_sessions as well. The raw pointer s2 must
    // not be used after this.
    second.release_internal(stack);
    EXPECT_EQ(stack->data_sessions.count(2), 0u);
}

TEST_F(Session, OneTableInTwoAreasNeedsAgain) {
    std::string path = make_table("shared", {"ann"});
    Symtable* symbols = &rt->vm->symbols;
    // With true as the third argument, a second use of the same file succeeds, so the clash shows
    // at assign and not here. With false, as in ReleasingASessionClosesItsTables, the second use
    // itself raises an error.
    auto first = Table_Object::use(stack, String(path.c_str()), true, false);
    session()->assign(first, symbols, String("first"), 1, false);
    auto second = Table_Object::use(stack, String(path.c_str()), true, false);
    RaisedError e = raised([&] { session()->assign(second, symbols, String("second"), 2, false); });
    EXPECT_EQ(e.number, 3);
    EXPECT_EQ(e.message, "File is in use.");
    EXPECT_FALSE(session()->used(2));
    auto again = Table_Object::use(stack, String(path.c_str()), true, false);
    // The last argument is what permits a file that another area already has open. The count below
    // is then 2, for areas 1 and 2; the table refused above is not part of it.
    session()->assign(again, symbols, String("second"), 2, true);
    String file = first->filename();
    EXPECT_EQ(session()->open_count(file), 2);
    // Closing an area does not move the selection: area 1 stays current and empty, so there is no
    // current cursor until area 2 is selected.
    session()->close(1);
    EXPECT_EQ(session()->open_count(file), 1);
    EXPECT_FALSE(session()->used(1));
    EXPECT_EQ(session()->current_cursor(), nullptr);
    session()->select(2);
    EXPECT_EQ(session()->current_cursor(), again.get());
    EXPECT_EQ(name_of(stack->current_table(nullptr, true)), "ann");
}

TEST_F(Session, AnAliasInUseLeavesTheAreaEmpty) {
    Symtable* symbols = &rt->vm->symbols;
    auto a = cursor_with({"x"});
    session()->assign(a, symbols, String("a"), 1, false);
    auto b = cursor_with({"y"});
    // "A" clashes with "a" because aliases are compared without regard to case. The check fails
    // before area 2 is taken, so the area stays free for another table.
    RaisedError e = raised([&] { session()->assign(b, symbols, String("A"), 2, false); });
    EXPECT_EQ(e.number, 24);
    EXPECT_EQ(e.message, "Alias name is already in use.");
    EXPECT_FALSE(session()->used(2));
    // The alias resolves in any case, also through current_table.
    Variant alias;
    alias.set_string(String("A"));
    EXPECT_EQ(stack->current_table(&alias, true), a.get());
    alias.release(stack);
}

TEST_F(Session, SelectAndItsErrors) {
    Symtable* symbols = &rt->vm->symbols;
    Variant name;
    name.set_string(String("nosuch"));
    // This overload takes a name or a number and returns the area it stands for. A name must
    // belong to an open alias, while a number need only be in range, so the empty area 3 is
    // accepted below.
    RaisedError e = raised([&] { session()->select(stack, &name); });
    EXPECT_EQ(e.number, 13);
    EXPECT_EQ(e.message, "Alias 'nosuch' is not found.");
    name.release(stack);
    Variant number;
    number.set_integer(40000);
    EXPECT_EQ(raised([&] { session()->select(stack, &number); }).number, 17);
    // Area numbers start at 1. 0 is refused here, although select(0) accepts it as a request for a
    // free area.
    EXPECT_EQ(raised([&] { session()->used(0); }).number, 17);
    EXPECT_EQ(raised([&] { session()->used(40000); }).number, 17);
    Variant three;
    three.set_integer(3);
    EXPECT_EQ(session()->select(stack, &three), 3);
    EXPECT_EQ(session()->current_area(), 1);  // resolved, not selected
    // Unlike select, select_file needs a table in the area, so the same empty area 3 raises the
    // error of an unknown alias.
    EXPECT_EQ(raised([&] { session()->select_file(stack, &three); }).number, 13);

    // Every area used: SELECT 0 gives area 0, where nothing is open.
    auto t = cursor_with({"x"});
    // One cursor can fill every area because the last argument allows it to be open again. The
    // aliases a1, a2 and so on must differ, since an alias in use is refused.
    for (int area = 1; area <= DataSession_Object::max_area; ++area)
        session()->assign(t, symbols, String(("a" + std::to_string(area)).c_str()), area, true);
    EXPECT_EQ(session()->lowest_free_area(), 0);
    EXPECT_EQ(session()->highest_free_area(), 0);
    EXPECT_EQ(session()->select(0), 0);
    EXPECT_EQ(session()->current_cursor(), nullptr);
    std::vector<fielddef_st> defs = {def(2, "NAME", 10)};
    createopts_st opts = options();
    opts.cursor = 1;
    // The alias is new, so there is no area to take over from an earlier table, and none is free:
    // create raises the same number as an area out of range.
    EXPECT_EQ(raised([&] { session()->create(stack, String("more"), &opts, defs.data(), 1); }).number,
              17);
    // With a single area free, the searches from both ends must meet at 7.
    session()->close(7);
    EXPECT_EQ(session()->lowest_free_area(), 7);
    EXPECT_EQ(session()->highest_free_area(), 7);
}

TEST_F(Session, TransactionsAreNotAvailable) {
    // Each call raises an error that names its command, and the commit and rollback do so without
    // a transaction having been begun.
    RaisedError e = raised([&] { session()->begin_transaction(); });
    EXPECT_EQ(e.number, 1001);
    EXPECT_EQ(e.message, "Feature 'BEGIN TRANSACTION' is not available.");
    EXPECT_EQ(raised([&] { session()->commit_transaction(); }).message,
              "Feature 'COMMIT' is not available.");
    EXPECT_EQ(raised([&] { session()->rollback_transaction(); }).message,
              "Feature 'ROLLBACK' is not available.");
}

TEST_F(Session, CreateCursorOverAUsedAliasClosesItsAreaFirst) {
    Symtable* symbols = &rt->vm->symbols;
    auto a = cursor_with({"x"});
    session()->assign(a, symbols, String("other"), 1, false);
    auto b = cursor_with({"y"});
    session()->assign(b, symbols, String("c"), 2, false);
    std::vector<fielddef_st> defs = {def(2, "NAME", 10)};
    createopts_st opts = options();
    opts.cursor = 1;
    // Area 5 is empty and selected, so a cursor created under an unused alias could go there. The
    // alias c is open in area 2 instead, and create must close that table, put the new one in its
    // place and select area 2.
    session()->select(5);
    Table_Object* made = session()->create(stack, String("c"), &opts, defs.data(), 1);
    EXPECT_EQ(session()->current_area(), 2);
    EXPECT_EQ(session()->current_cursor(), made);
    // The variable b still holds the old table, so its address cannot have been reused and the
    // comparison does tell the two apart.
    EXPECT_NE(made, b.get());
    EXPECT_TRUE(made->eof());
    int area = 0;
    EXPECT_TRUE(session()->resolve(String("C"), symbols, &area));
    EXPECT_EQ(area, 2);
}

TEST_F(Session, ReleasingASessionClosesItsTables) {
    std::string path = make_table("owned", {"ann"});
    object_ptr<Object> other = CreateObject(stack, String("Session"), nullptr, 0);
    auto* s2 = static_cast<DataSession_Object*>(other.get());
    {
        // The block drops the local reference, so from here on the session's area is what keeps
        // the table open.
        auto t = Table_Object::use(stack, String(path.c_str()), false, false);
        s2->assign(t, &rt->vm->symbols, String("owned"), 1, false);
    }
    EXPECT_EQ(raised([&] { Table_Object::use(stack, String(path.c_str()), false, false); }).number,
              1705);
    other.release_internal(stack);
    // The number 0 means that nothing was raised: the exclusive open succeeds because the end of
    // the session closed its table.
    EXPECT_EQ(raised([&] { Table_Object::use(stack, String(path.c_str()), false, false); }).number, 0);
}

TEST_F(Session, TheTableContextRestoresSessionAndArea) {
    auto t = cursor_with({"x"});
    session()->select(3);
    object_ptr<Object> other = CreateObject(stack, String("Session"), nullptr, 0);
    {
        // The context notes the session and its current area when it is built, and makes the table
        // the override for the stack. The switch to the other session and the select of area 9 are
        // undone at the end of the block: session 1 is current again, in area 3.
        TableContext context(stack, t.get());
        EXPECT_EQ(stack->table_override, t.get());
        EXPECT_EQ(TableContext::current_stack(), stack);
        stack->data_session = static_cast<DataSession_Object*>(other.get());
        session()->select(9);
    }
    EXPECT_EQ(stack->table_override, nullptr);
    EXPECT_EQ(TableContext::current_stack(), nullptr);
    EXPECT_EQ(current_session(stack)->id, 1);
    EXPECT_EQ(session()->current_area(), 3);

    // A session that ends during the evaluation is not brought back.
    stack->data_session = static_cast<DataSession_Object*>(other.get());
    {
        TableContext context(stack, t.get());
        // This time the context was built while the second session was current. The stack is moved
        // to the holder's session before the release, so that data_session does not point to an
        // object that has ended; the context must then leave session 1 in place.
        stack->data_session = static_cast<DataSession_Object*>(stack->session_holder->object);
        other.release_internal(stack);
    }
    EXPECT_EQ(current_session(stack)->id, 1);
    EXPECT_EQ(session()->current_area(), 3);
}

}  // namespace
}  // namespace tarvokit::test
