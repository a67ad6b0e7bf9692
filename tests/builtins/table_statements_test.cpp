// The table and record statements through their rows: the clause checks
// that come before any table is looked at, how each statement finds its
// work area (the table override, the IN value, the session), USE, SELECT,
// SET DATASESSION, SKIP, APPEND BLANK, REPLACE, UNLOCK, SCATTER TO and
// GATHER FROM on tables made in a temporary folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/objects/object_creation.h"
#include "support/builtin_rows.h"
#include "tables/cursor_harness.h"
#include "tarvokit/array.h"
#include "tarvokit/object.h"

namespace tarvokit::test {
namespace {

struct TableStatements : CursorFixture {
    // Runs a statement row: 0 or the error number; the message in `message`.
    int run(char const* name, std::vector<Arg> const& args) {
        message.clear();
        return call_statement_row(rt, stack, name, args, &message);
    }

    // USE path [ALIAS alias] with the given flags, in the current area.
    int use(std::string const& path, int64_t flags = 32, Arg alias = Null()) {
        return run("use", {I(flags), C(path.c_str()), Null(), alias, Null()});
    }

    Table_Object* current() const { return session()->current_cursor(); }
    size_t recno() const { return current()->recno(); }

    std::string message;
};

// Clause conflicts and refused options fail before any table is looked at:
// no table is open here, so a 52 would show the check came too late.
TEST_F(TableStatements, ClauseChecksComeBeforeTheTable) {
    struct Case {
        char const* statement;
        std::vector<Arg> args;
        int error;
        char const* message;
    };
    std::vector<Case> const cases = {
        {"use", {I(1), C("x"), Null(), Null(), Null()}, 1001, "Feature is not available."},
        {"use", {I(2), C("x"), Null(), Null(), Null()}, 1001, "Feature is not available."},
        {"use", {I(8), Null(), Null(), Null(), Null()}, 1001, "Feature is not available."},
        {"use", {I(16 | 32), C("x"), Null(), Null(), Null()}, 11, nullptr},
        {"seek", {I(1 | 2), C("k"), Null(), Null(), Null()}, 11, nullptr},
        {"seek", {I(4 | 8), C("k"), Null(), Null(), Null()}, 11, nullptr},
        {"set_order_to", {C("t"), Null(), I(1 | 2)}, 11, nullptr},
        {"index", {I(8 | 16), C("name"), C("t"), Null(), Null()}, 11, nullptr},
        {"unlock", {I(1), Null(), Null()}, 1001, "Feature 'Unlocking all records' is not available."},
        {"unlock", {I(0), I(3), Null()}, 1001, "Feature 'Unlocking specific record' is not available."},
        {"begin_transaction", {}, 1001, "Feature 'BEGIN TRANSACTION' is not available."},
        {"end_transaction", {}, 1001, "Feature 'COMMIT' is not available."},
        {"rollback", {}, 1001, "Feature 'ROLLBACK' is not available."},
        {"skip", {I(int64_t{1} << 33), Null()}, 39, "Numeric overflow. Data was lost."},
        {"set_datasession_to", {I(99)}, 1540, "Session number is invalid."},
        {"set_datasession_to", {I(int64_t{1} << 32)}, 39, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(run(c.statement, c.args), c.error);
        if (c.message) {
            EXPECT_EQ(message, c.message);
        }
    }
}

// With no table in the session's current area.
TEST_F(TableStatements, NoTableGives52OrNothing) {
    for (char const* name : {"go_top", "go_bottom"}) EXPECT_EQ(run(name, {I(1), Null()}), 52) << name;
    EXPECT_EQ(run("go_record", {Null(), I(1)}), 52);
    EXPECT_EQ(run("skip", {I(0), Null()}), 52);  // the table is found before the count is refused
    EXPECT_EQ(run("seek", {I(0), C("k"), Null(), Null(), Null()}), 52);
    EXPECT_EQ(run("append", {I(3), Null()}), 52);  // before NOMENU is refused
    EXPECT_EQ(run("replace", {C("name"), C("x"), Null()}), 52);
    EXPECT_EQ(run("set_filter_to", {C("num > 1"), Null()}), 52);
    for (char const* name : {"delete_record", "recall_record", "pack", "zap", "reindex", "continue",
                             "delete_all_tags"})
        EXPECT_EQ(run(name, {}), 52) << name;
    EXPECT_EQ(run("unlock", {I(0), Null(), Null()}), 0);
}

TEST_F(TableStatements, UseOpensUnderTheStemAndCloses) {
    std::string path = make_table("orders", {"a", "b"});
    ASSERT_EQ(use(path), 0);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(std::string(current()->alias.name.u8str()), "orders");
    // SHARED with EXCLUSIVE leaves the open table alone.
    EXPECT_EQ(use(path, 16 | 32), 11);
    EXPECT_NE(current(), nullptr);
    // USE without a name closes the area.
    ASSERT_EQ(run("use", {I(0), Null(), Null(), Null(), Null()}), 0);
    EXPECT_EQ(current(), nullptr);
    EXPECT_FALSE(session()->used(1));
}

TEST_F(TableStatements, UseInAnAliasClosesThatArea) {
    std::string a = make_table("first", {"x"});
    std::string b = make_table("second", {"y"});
    ASSERT_EQ(use(a), 0);
    ASSERT_EQ(run("select", {I(2)}), 0);
    ASSERT_EQ(use(b), 0);
    EXPECT_TRUE(session()->used(1));
    ASSERT_EQ(run("use", {I(0), Null(), C("first"), Null(), Null()}), 0);
    EXPECT_FALSE(session()->used(1));
    EXPECT_TRUE(session()->used(2));
    EXPECT_EQ(session()->current_area(), 2);
    // USE ... IN 0 opens in the lowest free area without selecting it.
    ASSERT_EQ(run("use", {I(32), C(a.c_str()), I(0), C("again"), Null()}), 0);
    EXPECT_TRUE(session()->used(1));
    EXPECT_EQ(session()->current_area(), 2);
}

TEST_F(TableStatements, AFailedOpenLeavesTheAreaEmpty) {
    std::string path = make_table("kept", {"x"});
    ASSERT_EQ(use(path), 0);
    EXPECT_NE(use(dir / "missing.dbf"), 0);
    EXPECT_FALSE(session()->used(1));
    EXPECT_EQ(current(), nullptr);
}

TEST_F(TableStatements, SelectResolvesAliasesAndNumbers) {
    std::string path = make_table("t", {"x"});
    ASSERT_EQ(use(path), 0);
    EXPECT_EQ(run("select", {C("nope")}), 13);
    EXPECT_EQ(message, "Alias 'nope' is not found.");
    EXPECT_EQ(run("select", {I(40000)}), 17);
    EXPECT_EQ(run("select", {I((int64_t{1} << 32) + 1)}), 17);  // not area 1
    EXPECT_EQ(run("select", {I(-1)}), 17);
    EXPECT_EQ(run("select", {I(0)}), 0);
    EXPECT_EQ(session()->current_area(), 2);
    EXPECT_EQ(run("select", {C("T")}), 0);
    EXPECT_EQ(session()->current_area(), 1);
}

TEST_F(TableStatements, SetDatasessionSwitchesAndReturnsToOne) {
    object_ptr<Object> second = CreateObject(stack, String("Session"), nullptr, 0);
    ASSERT_EQ(run("set_datasession_to", {I(2)}), 0);
    EXPECT_EQ(current_session(stack)->id, 2);
    ASSERT_EQ(run("set_datasession_to", {Null()}), 0);
    EXPECT_EQ(current_session(stack)->id, 1);
    second.release_internal(stack);
}

TEST_F(TableStatements, SkipMovesAndRefusesZero) {
    std::string path = make_table("t", {"a", "b", "c", "d"});
    ASSERT_EQ(use(path), 0);
    EXPECT_EQ(recno(), 1u);
    ASSERT_EQ(run("skip", {Null(), Null()}), 0);
    EXPECT_EQ(recno(), 2u);
    ASSERT_EQ(run("skip", {I(2), Null()}), 0);
    EXPECT_EQ(recno(), 4u);
    ASSERT_EQ(run("skip", {I(-3), Null()}), 0);
    EXPECT_EQ(recno(), 1u);
    EXPECT_EQ(run("skip", {I(0), Null()}), 11);
    EXPECT_EQ(recno(), 1u);
    ASSERT_EQ(run("go_record", {Null(), I(3)}), 0);
    EXPECT_EQ(recno(), 3u);
    ASSERT_EQ(run("go_bottom", {I(1), Null()}), 0);
    EXPECT_EQ(recno(), 4u);
    ASSERT_EQ(run("go_top", {I(1), C("t")}), 0);
    EXPECT_EQ(recno(), 1u);
    // IN names an area: unknown alias 13, a number outside the areas 17,
    // an empty area 13.
    EXPECT_EQ(run("skip", {I(1), C("nope")}), 13);
    EXPECT_EQ(message, "Alias 'nope' is not found.");
    EXPECT_EQ(run("skip", {I(1), I(40000)}), 17);
    EXPECT_EQ(run("skip", {I(1), I(5)}), 13);
    EXPECT_EQ(message, "Alias is not found.");
    EXPECT_EQ(run("go_top", {I(1), I(40000)}), 17);
}

// SKIP takes the table override; GO and INDEX read the session only.
TEST_F(TableStatements, TheOverrideCountsForSomeStatementsOnly) {
    std::string path = make_table("t", {"a", "b", "c"});
    auto other = cursor_with({"x", "y", "z"});
    stack->table_override = other.get();
    EXPECT_EQ(run("index", {I(0), C("name"), C("name"), Null(), Null()}), 52);
    EXPECT_EQ(run("go_top", {I(1), Null()}), 52);
    stack->table_override = nullptr;
    ASSERT_EQ(use(path), 0);
    stack->table_override = other.get();
    ASSERT_EQ(run("skip", {I(1), Null()}), 0);
    ASSERT_EQ(run("go_bottom", {I(1), Null()}), 0);
    stack->table_override = nullptr;
    EXPECT_EQ(other->recno(), 2u);
    EXPECT_EQ(recno(), 3u);
    other.release_internal(stack);
}

// SET ORDER TO ... ASCENDING or DESCENDING travels the tag that way,
// whatever the tag's own order; neither follows the tag.
TEST_F(TableStatements, SetOrderDirectionOverridesTheTag) {
    std::string path = make_table("t", {"b", "c", "a"});
    ASSERT_EQ(use(path, 16), 0);
    ASSERT_EQ(run("index", {I(16), C("name"), C("name"), Null(), Null()}), 0);
    struct Case {
        int64_t flags;
        char const* first;
    };
    for (Case c : {Case{0, "c"}, Case{1, "a"}, Case{2, "c"}}) {
        ASSERT_EQ(run("set_order_to", {C("name"), Null(), I(c.flags)}), 0);
        ASSERT_EQ(run("go_top", {I(1), Null()}), 0);
        EXPECT_EQ(name_of(current()), c.first) << c.flags;
    }
    ASSERT_EQ(run("set_order_to", {Null(), Null(), I(0)}), 0);
    ASSERT_EQ(run("go_top", {I(1), Null()}), 0);
    EXPECT_EQ(name_of(current()), "b");
}

TEST_F(TableStatements, AppendBlankAndReplace) {
    std::string path = make_table("t", {"a"});
    ASSERT_EQ(use(path), 0);
    EXPECT_EQ(run("append", {I(3), Null()}), 1001);
    EXPECT_EQ(message, "Feature 'blank option only' is not available.");
    EXPECT_EQ(run("append", {I(1), C("nope")}), 13);
    ASSERT_EQ(run("append", {I(1), Null()}), 0);
    EXPECT_EQ(current()->reccount(), 2u);
    EXPECT_EQ(recno(), 2u);
    ASSERT_EQ(run("replace", {C("name"), C("zed"), Null()}), 0);
    EXPECT_EQ(run("replace", {C("nosuch"), C("x"), Null()}), 12);
    // REPLACE commits at once: a second cursor on the file sees the value.
    ASSERT_EQ(run("use", {I(4 | 32), C(path.c_str()), I(0), C("again"), Null()}), 0);
    Table_Object* again = session()->cursor_in(2);
    again->go(stack, 2);
    EXPECT_EQ(name_of(again), "zed");
}

TEST_F(TableStatements, ScatterToSkipsMemoFieldsUnlessMemo) {
    std::vector<fielddef_st> defs = {def(2, "NAME", 10), def(10, "NOTES"), def(11, "NUM", 5, 0)};
    std::string path = make_table("m", {}, defs);
    ASSERT_EQ(use(path), 0);
    ASSERT_EQ(run("append", {I(1), Null()}), 0);
    Variant array;
    ASSERT_EQ(run("scatter_to", {I(0), Ref(&array)}), 0);
    ASSERT_EQ(array.type, type_array);
    EXPECT_EQ(array.array().count, 2u);
    ASSERT_EQ(run("scatter_to", {I(1), Ref(&array)}), 0);
    EXPECT_EQ(array.array().count, 3u);
    array.release(stack);
}

// A short array fails at its first missing element: the fields set before
// it are taken back, and nothing reaches the file.
TEST_F(TableStatements, GatherFromAShortArrayChangesNothing) {
    std::string path = make_table("g", {"old"});
    ASSERT_EQ(use(path), 0);
    Variant array;
    array.dimension(stack, 1, 0);
    array.array().write(stack, 1)->set(str("new"));
    EXPECT_EQ(run("gather_from", {I(0), Ref(&array)}), 1234);
    EXPECT_EQ(message, "Subscript is outside defined range.");
    EXPECT_EQ(name_of(current()), "old");
    ASSERT_EQ(run("use", {I(4 | 32), C(path.c_str()), I(0), C("again"), Null()}), 0);
    EXPECT_EQ(name_of(session()->cursor_in(2)), "old");
    array.release(stack);
}

}  // namespace
}  // namespace tarvokit::test
