// Syntax-tree nodes: every node owns and frees its children, the defaults
// some statements make, dotted names of paths, and option lists with their
// case-insensitive names and duplicate rule.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontend/ast_declaration.h"
#include "frontend/operand.h"
#include "frontend/operand_path.h"
#include "frontend/option.h"
#include "frontend/statement.h"
#include "frontend/statement_types.h"
#include "tarvokit/charset.h"
#include "tarvokit/concat.h"

using namespace tarvokit;

namespace {

// A range one character wide. The index and the byte offset come from the column alone, so at(3,
// 5) runs from offset 4 to 5 whatever the line; places in the same column of different lines
// differ only in their line numbers.
document_location_st at(int line, int column) {
    return {{column - 1, column - 1, line, column}, {column, column, line, column + 1}};
}

// Compares both ends in full, byte offsets included, so a location that shares only its start with
// the expected one is not taken for a copy.
bool same(document_location_st const& a, document_location_st const& b) {
    return a.start.char_index == b.start.char_index && a.start.line == b.start.line &&
           a.start.column == b.start.column && a.end.char_index == b.end.char_index &&
           a.end.line == b.end.line && a.end.column == b.end.column &&
           a.start.byte_offset == b.start.byte_offset && a.end.byte_offset == b.end.byte_offset;
}

String text(char const* s) { return String::fromBytes(s, Charset::utf8); }
std::string str(String const& s) { return std::string(s.read(), s.size()); }

// An operand that counts the instances alive, so that a test can see that
// destroying a tree destroyed every child.
struct Probe : Operand {
    static int alive;
    // Kind 99 lets a test tell a Probe it passed in from a constant that a constructor made in its
    // place.
    Probe() : Operand(at(1, 1), 99) { ++alive; }
    // The trees are deleted through base pointers such as Operand*, so the count falls only
    // because this destructor is virtual.
    ~Probe() override { --alive; }
};
int Probe::alive = 0;

// Builds a list node with n new probes, which raises the count by n. The node takes over both the
// ptr_list and the probes, so deleting the node is enough to free them.
OperandList* probe_list(int n) {
    auto* list = new ptr_list<Operand>();
    for (int i = 0; i < n; ++i) list->push_back(new Probe);
    return new OperandList(at(1, 1), list);
}

class SyntaxTree : public ::testing::Test {
protected:
    // The counter is static and shared by the tests of this fixture. Resetting it keeps a leak in
    // one test from failing the next.
    void SetUp() override { Probe::alive = 0; }
    // Runs after the test body has returned, so nodes that were locals of the body are already
    // destroyed. Probes still counted here belong to a tree that did not free them, or to a root
    // the test did not delete.
    void TearDown() override { EXPECT_EQ(Probe::alive, 0) << "children left alive"; }
};

}  // namespace

// The item array is closed by a null entry that count leaves out. Without a list there is no array
// at all, whereas an empty list still gives an array holding just the closing null, so code that
// walks items must allow for a null pointer first.
TEST_F(SyntaxTree, OperandListsFromAListOrEmpty) {
    OperandList empty(at(1, 1));
    EXPECT_EQ(empty.kind, OPERAND_LIST);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.items, nullptr);

    OperandList from_empty(at(1, 1), new ptr_list<Operand>());
    EXPECT_EQ(from_empty.count, 0u);
    ASSERT_NE(from_empty.items, nullptr);
    EXPECT_EQ(from_empty.items[0], nullptr);

    auto* list = new ptr_list<Operand>();
    Probe* a = new Probe;
    Probe* b = new Probe;
    list->push_back(a);
    list->push_back(b);
    OperandList two(at(1, 1), list);
    ASSERT_EQ(two.count, 2u);
    EXPECT_EQ(two.items[0], a);
    EXPECT_EQ(two.items[1], b);
    // The closing null sits at index count, here 2, after the two probes in the order they were
    // pushed.
    EXPECT_EQ(two.items[2], nullptr);
}

// Each root is deleted through Operand*, and the fixture then checks that no probe is left. The
// nested operators show that freeing goes down more than one level.
TEST_F(SyntaxTree, OperandsFreeTheirChildren) {
    std::vector<Operand*> roots;
    roots.push_back(probe_list(3));
    roots.push_back(new VariableWithIndex(at(1, 1), new Probe, probe_list(2)));
    roots.push_back(new Reference(at(1, 1), new Probe));
    roots.push_back(new UnaryOperator(at(1, 1), UnaryOperator::Negate, new Probe));
    roots.push_back(new BinaryOperator(at(1, 1), BinaryOperator::Add, new Probe,
                                       new BinaryOperator(at(1, 1), BinaryOperator::Mul,
                                                          new Probe, new Probe)));
    roots.push_back(new FunctionCall(at(1, 1), text("f"), probe_list(2)));
    // A call without an argument list and empty parentheses hold null children, which the
    // destructors must accept.
    roots.push_back(new FunctionCall(at(1, 1), text("g"), nullptr));
    roots.push_back(new UnaryOperator(at(1, 1), UnaryOperator::Parens, nullptr));
    // In the order of the pushes: 3 for the list, 1 + 2 for the indexed variable, 1 for the
    // reference, 1 for the negation, 3 for the nested operators and 2 for the arguments of f make
    // 13. The last two roots add none.
    EXPECT_EQ(Probe::alive, 13);
    for (Operand* root : roots) delete root;
}

TEST_F(SyntaxTree, ConstantsCarryTheirTypeCodes) {
    numeric_type_st n{1.5, 2};
    money_type_st m{0, 0, 123456};
    // The nodes are held as Constant*, so the deletes in the loop go through the base class.
    std::vector<std::pair<Constant*, int>> cases = {
        {new Const_Logical(at(1, 1), true), CONST_LOGICAL},
        {new Const_Null(at(1, 1)), CONST_NULL},
        {new Const_Integer(at(1, 1), 7), CONST_INTEGER},
        {new Const_Numeric(at(1, 1), &n), CONST_NUMERIC},
        {new Const_Money(at(1, 1), &m), CONST_MONEY},
        {new Const_Date(at(1, 1), 2451545), CONST_DATE},
        {new Const_Datetime(at(1, 1), 0), CONST_DATETIME},
        {new Const_String(at(1, 1), text("abc")), CONST_STRING},
    };
    for (auto& [node, type] : cases) {
        EXPECT_EQ(node->kind, OPERAND_CONSTANT);
        // The kind is the same for all these nodes. Code that needs the concrete class must look
        // at constant_type before it casts.
        EXPECT_EQ(node->constant_type, type);
        delete node;
    }
}

// The path takes over the ptr_list, the items in it and the operand lists of those items, so one
// delete of the path has to bring the probe count from 6 to 0.
TEST_F(SyntaxTree, PathsFreeEveryItemAndItsLists) {
    auto* items = new ptr_list<PathItem>();
    items->push_back(new WithPathItem(at(1, 1)));
    items->push_back(new NameIndexPathItem(at(1, 2), text("a"), probe_list(1)));
    items->push_back(new IndexPathItem(at(1, 3), probe_list(2)));
    items->push_back(new FunctionPathItem(at(1, 4), text("m"), probe_list(3)));
    items->push_back(new NamePathItem(at(1, 5), text("c")));
    Operand* path = new Path(at(1, 1), items, 0);
    EXPECT_EQ(path->kind, OPERAND_PATH);
    // The indexed name holds 1 probe, the index item 2 and the function item 3. The other two
    // items hold none.
    EXPECT_EQ(Probe::alive, 6);
    delete path;

    delete new Path(at(1, 1), nullptr, 1);  // a path without items frees only itself
}

TEST_F(SyntaxTree, DottedNamesOfPaths) {
    // Builds a path of plain names. With index_second the part at position 1 becomes an indexed
    // name carrying one probe, which is the item that as_dotted_name cannot express. The caller
    // owns the returned path.
    auto names = [](std::vector<char const*> parts, bool index_second) {
        auto* items = new ptr_list<PathItem>();
        for (size_t i = 0; i < parts.size(); ++i) {
            if (index_second && i == 1)
                items->push_back(new NameIndexPathItem(at(1, 1), text(parts[i]), probe_list(1)));
            else
                items->push_back(new NamePathItem(at(1, 1), text(parts[i])));
        }
        return new Path(at(1, 1), items, 0);
    };

    Path* abc = names({"a", "b", "c"}, false);
    Concat out1;
    EXPECT_TRUE(abc->as_dotted_name(out1));
    EXPECT_EQ(str(out1.to_string(false)), "a.b.c");
    delete abc;

    // a.b[1].c stops at b[1]: the names before it stay.
    Path* indexed = names({"a", "b", "c"}, true);
    Concat out2;
    // A false result does not mean that nothing was written: the caller's Concat already holds "a"
    // and must not be used as the full name.
    EXPECT_FALSE(indexed->as_dotted_name(out2));
    EXPECT_EQ(str(out2.to_string(false)), "a");
    delete indexed;

    // A null item list and an empty one are different inputs, but both have no name to give and
    // return false.
    Path empty(at(1, 1), nullptr, 0);
    Concat out3;
    EXPECT_FALSE(empty.as_dotted_name(out3));
    Path no_items(at(1, 1), new ptr_list<PathItem>(), 0);
    EXPECT_FALSE(no_items.as_dotted_name(out3));
}

// Checks ownership through three layers: the statement frees its definitions, and each definition
// frees its name, its optional index list and its optional AS clause. A clause may carry an
// operand of its own, as the Custom one does.
TEST_F(SyntaxTree, DeclarationRecordsOwnTheirParts) {
    auto* list = new ptr_list<Definition>();
    list->push_back(new Definition(new Probe, nullptr, nullptr));
    list->push_back(new Definition(new Probe, probe_list(2), new AsClause(text("Integer"), nullptr)));
    list->push_back(new Definition(new Probe, nullptr, new AsClause(text("Custom"), new Probe)));
    // The three definitions hold 1, 1 + 2 and 1 + 1 probes.
    EXPECT_EQ(Probe::alive, 6);
    delete new Cmd_DeclarationList(at(1, 1), STMT_LOCAL, list);
}

// Covers statement classes that hold single operands, operand lists, definitions, clauses and
// option lists, some with null fields. When a class gains an owned field, put a probe in it here
// and raise the expected count.
TEST_F(SyntaxTree, StatementsFreeTheirFields) {
    std::vector<Statement*> all;
    all.push_back(new Statement(at(1, 1), STMT_ELSE));
    all.push_back(new Cmd_Pragma(at(1, 1), text("p"), probe_list(1)));
    all.push_back(new Cmd_Assign(at(1, 1), new Probe, new Probe));
    all.push_back(new Cmd_Assign(at(1, 1), nullptr, new Probe));
    all.push_back(new Cmd_Operand(at(1, 1), STMT_RETURN, new Probe));
    all.push_back(new Cmd_CatchTo(at(1, 1), new Probe, new Probe));
    all.push_back(new Cmd_DefineClass(at(1, 1), text("c"), new AsClause(text("Custom"), new Probe), 1));
    all.push_back(new Cmd_DropColumn(at(1, 1), new Probe, new Probe));
    all.push_back(new Cmd_Condition(at(1, 1), STMT_IF, new Probe));
    all.push_back(new Cmd_Echo(at(1, 1), probe_list(2), 1));
    all.push_back(new Cmd_For(at(1, 1), new Probe, new Probe, new Probe, new Probe));
    auto* params = new ptr_list<Definition>();
    params->push_back(new Definition(new Probe, nullptr, nullptr));
    all.push_back(new Cmd_Function(at(1, 1), text("f"), params, Cmd_Function::Hidden,
                                   new AsClause(text("Integer"), nullptr)));
    all.push_back(new Cmd_PrivatePattern(at(1, 1), text("*"), text("")));
    all.push_back(new Cmd_Store(at(1, 1), new Probe, probe_list(3)));
    all.push_back(new Cmd_TextLine(at(1, 1), 0, text("x")));
    auto* options = new option_ptr_list();
    options->push(new Option(text("IN"), new Probe), nullptr, nullptr);
    all.push_back(new BasicCommand(at(1, 1), STMT_USE, options));
    all.push_back(new BasicCommand(at(1, 1), STMT_ENDDO));
    all.push_back(new Cmd_AddColumn(at(1, 1), new Probe,
                                    new ColumnDefinition(2, new Probe, new Probe, nullptr),
                                    new option_ptr_list()));
    EXPECT_EQ(Probe::alive, 26);
    for (Statement* s : all) delete s;
}

TEST_F(SyntaxTree, DefaultsMadeByTheConstructors) {
    document_location_st where = at(3, 5);

    // A null step is replaced by the integer constant 1, placed at the statement itself, so
    // readers of step need no null check.
    Cmd_For loop(where, new Probe, new Probe, new Probe, nullptr);
    auto* step = static_cast<Const_Integer*>(loop.step);
    // The static_cast above checks nothing, so the type code is asserted before value is read.
    ASSERT_EQ(step->constant_type, CONST_INTEGER);
    EXPECT_EQ(step->value, 1);
    EXPECT_TRUE(same(step->location, where));

    // The two null arguments are treated differently: the missing target stays null, while the
    // missing condition becomes the constant true.
    Cmd_CatchTo bare(where, nullptr, nullptr);
    EXPECT_EQ(bare.target, nullptr);
    auto* when = static_cast<Const_Logical*>(bare.when);
    ASSERT_EQ(when->constant_type, CONST_LOGICAL);
    EXPECT_TRUE(when->value);
    EXPECT_TRUE(same(when->location, where));

    // Without options the command still gets an empty list, so find can be called on it directly.
    // The arguments differ: none means a null pointer and a count of zero.
    BasicCommand command(where, STMT_ENDSCAN);
    ASSERT_NE(command.options, nullptr);
    EXPECT_TRUE(command.options->empty());
    EXPECT_EQ(command.args, nullptr);
    EXPECT_EQ(command.arg_count, 0u);
}

TEST_F(SyntaxTree, ColumnDefinitionsFillWhatWasNotWritten) {
    Probe* name = new Probe;
    // Moves the name away from the place each Probe starts with, so the checks below show that the
    // filled-in parts take their location from the name.
    name->location = at(2, 7);
    ColumnDefinition plain(10, name, nullptr);
    // An absent width or decimals is a Const_Null node, not a null pointer. Code that reads them
    // must test constant_type, not the pointer.
    for (Operand* absent : {plain.width, plain.decimals}) {
        ASSERT_NE(absent, nullptr);
        EXPECT_EQ(static_cast<Constant*>(absent)->constant_type, CONST_NULL);
        EXPECT_TRUE(same(absent->location, name->location));
    }
    // The type code passed as a plain number is wrapped in a constant node, which also sits at the
    // name.
    EXPECT_EQ(plain.type->value, 10);
    EXPECT_TRUE(same(plain.type->location, name->location));

    // With a width but no decimals, the given operand is kept, as its kind 99 shows, and only the
    // missing one is filled in.
    ColumnDefinition with_width(2, new Probe, new Probe, nullptr);
    EXPECT_EQ(with_width.width->kind, 99);
    EXPECT_EQ(static_cast<Constant*>(with_width.decimals)->constant_type, CONST_NULL);

    ColumnDefinition full(11, new Probe, new Probe, new Probe, new option_ptr_list());
    EXPECT_EQ(full.decimals->kind, 99);
}

TEST_F(SyntaxTree, CreateTableCountsItsColumns) {
    auto* columns = new ptr_list<ColumnDefinition>();
    columns->push_back(new ColumnDefinition(2, new Probe, nullptr));
    columns->push_back(new ColumnDefinition(3, new Probe, nullptr));
    Probe* name = new Probe;
    // Differs from the statement's own location, at(1, 1), so the last check can tell which of the
    // two column_count uses.
    name->location = at(1, 14);
    Cmd_CreateTable create(at(1, 1), 1, name, new option_ptr_list(), columns);
    EXPECT_EQ(create.is_cursor, 1);
    // The count is taken from the column list, two here, and stored as a constant node instead of
    // a bare number.
    EXPECT_EQ(create.column_count->value, 2);
    EXPECT_TRUE(same(create.column_count->location, name->location));
}

// The parameters go in as a list of pointers and come out as an array of records in the same
// order, with the length in parameter_count. A null list gives a null array and a count of zero,
// so the count must be read first.
TEST_F(SyntaxTree, DeclareCopiesItsParameterRecords) {
    auto* list = new ptr_list<DeclareParameter>();
    list->push_back(new DeclareParameter{DECLARE_INTEGER, true});
    list->push_back(new DeclareParameter{DECLARE_STRING, false});
    Cmd_Declare declare(at(1, 1), DECLARE_NONE, text("f"), new Probe, list);
    ASSERT_EQ(declare.parameter_count, 2u);
    EXPECT_EQ(declare.parameters[0].type, DECLARE_INTEGER);
    EXPECT_TRUE(declare.parameters[0].by_reference);
    EXPECT_EQ(declare.parameters[1].type, DECLARE_STRING);
    EXPECT_FALSE(declare.parameters[1].by_reference);

    Cmd_Declare none(at(1, 1), DECLARE_NONE, text("g"), new Probe, nullptr);
    EXPECT_EQ(none.parameters, nullptr);
    EXPECT_EQ(none.parameter_count, 0u);
}

// ---- options ----

namespace {

// One reported event, kept by value so that a test can examine it after the push has returned.
struct Recorded {
    ParseEvent event;
    error_location_st error;
    document_location_st location;
};

// The callback given to push. The user pointer must be the address of a vector of Recorded,
// because the cast back from void* cannot check it.
void record(void* user, ParseEvent event, parse_event_st const& value,
            document_location_st const& location) {
    auto* events = static_cast<std::vector<Recorded>*>(user);
    // Copies the error itself rather than the pointer to it, so the record does not depend on how
    // long the reporter keeps the error.
    events->push_back({event, *value.error, location});
}

}  // namespace

// Lookup ignores case but compares whole names, so "to" finds TO and not TO_MEMVAR, and neither
// the shorter "T" nor the longer "TOO" matches. It accepts a C string as well as a String.
TEST_F(SyntaxTree, OptionNamesIgnoreCase) {
    option_ptr_list list;
    list.push(new Option(text("TO"), new Probe), nullptr, nullptr);
    list.push(new Option(text("ADDITIVE"), at(1, 9)), nullptr, nullptr);
    list.push(new Option(text("TO_MEMVAR"), new Probe), nullptr, nullptr);
    EXPECT_EQ(list.size(), 3u);
    ASSERT_NE(list.find("to"), nullptr);
    EXPECT_EQ(str(list.find("to")->name), "TO");
    EXPECT_NE(list.find(text("Additive")), nullptr);
    EXPECT_NE(list.find("to_memvar"), nullptr);
    EXPECT_EQ(list.find("T"), nullptr);
    EXPECT_EQ(list.find("TOO"), nullptr);
    // An option that was found may still have no value, so a null value does not mean that the
    // option is absent.
    EXPECT_EQ(list.find("ADDITIVE")->value, nullptr);
}

// The first option of a name wins. A repeat, whatever its case, is deleted along with its value,
// so the caller must not touch either after the push.
TEST_F(SyntaxTree, ARepeatedOptionIsReportedAndDropped) {
    std::vector<Recorded> events;
    option_ptr_list list;
    Probe* first_value = new Probe;
    list.push(new Option(text("ALIAS"), at(1, 10), first_value), record, &events);
    document_location_st second = at(1, 20);
    option_ptr_list* same_list =
        list.push(new Option(text("alias"), second, new Probe), record, &events);
    // push returns the list itself even when it drops the option, so calls can be chained without
    // checking for a repeat.
    EXPECT_EQ(same_list, &list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.find("ALIAS")->value, first_value);
    EXPECT_EQ(Probe::alive, 1);  // the dropped option's value is gone

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, 0);
    // The event and both locations inside the error point to the repeat at column 20, not to the
    // first option at column 10.
    EXPECT_TRUE(same(events[0].location, second));
    EXPECT_TRUE(same(events[0].error.error, second));
    EXPECT_TRUE(same(events[0].error.span, second));

    // Without a callback the repeat is dropped silently, even with user data.
    list.push(new Option(text("Alias"), second, new Probe), nullptr, &events);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(Probe::alive, 1);
}

// The constructor without a location takes the value's, so the value must be given its place
// before the option is made.
TEST_F(SyntaxTree, AnOptionIsLocatedAtItsValueWhenNoPlaceIsGiven) {
    Probe* value = new Probe;
    value->location = at(4, 2);
    option_ptr_list list(new Option(text("IN"), value));
    EXPECT_TRUE(same(list.find("in")->location, value->location));
}

// ---- the table of statement kinds ----

TEST(StatementTypes, TableCoversEveryCodeButTheTwoUnused) {
    // The limit lies two above the number of rows; the two codes left out are 57 and 67, checked
    // below. A loop over codes and a loop over rows therefore need different bounds.
    EXPECT_EQ(statement_type_limit, 117);
    ASSERT_EQ(statement_type_table_size, 115u);
    std::set<int> codes;
    int commands = 0;
    for (size_t i = 0; i < statement_type_table_size; ++i) {
        statement_type_row const& row = statement_type_table[i];
        // insert reports false in second when the code is already in the set, which catches two
        // rows with one code.
        EXPECT_TRUE(codes.insert(row.code).second) << row.enumerator;
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix.
        EXPECT_EQ(std::string(row.enumerator).rfind("STMT_", 0), 0u);
        if (row.command) ++commands;
        if (i > 0) {
            // Rows must be in rising order of code, gaps allowed.
            EXPECT_LT(statement_type_table[i - 1].code, row.code);
        }
    }
    EXPECT_EQ(codes.count(57), 0u);
    EXPECT_EQ(codes.count(67), 0u);
    // A std::set is sorted, so its first and last elements are the lowest and highest codes in the
    // table.
    EXPECT_EQ(*codes.begin(), STMT_INVALID);
    EXPECT_EQ(*codes.rbegin(), STMT_ZAP);
    EXPECT_EQ(commands, 63);
}

// Pins single rows and numbers so that an inserted or moved statement kind cannot silently shift
// the others.
TEST(StatementTypes, FixedPoints) {
    struct Case { int code; char const* enumerator; char const* node_class; char const* command; };
    Case cases[] = {
        {STMT_PRAGMA, "STMT_PRAGMA", "Cmd_Pragma", nullptr},
        {STMT_APPEND, "STMT_APPEND", "BasicCommand", "append"},
        {STMT_ENDDO, "STMT_ENDDO", "BasicCommand", nullptr},
        {STMT_DO_CASE, "STMT_DO_CASE", "Statement", nullptr},
        {STMT_QUIT, "STMT_QUIT", "BasicCommand", "quit"},
        {STMT_SET_TEXTMERGE_TO, "STMT_SET_TEXTMERGE_TO", "BasicCommand", "set_textmerge_to"},
        {STMT_TEXT_LINE, "STMT_TEXT_LINE", "Cmd_TextLine", nullptr},
        {STMT_ZAP, "STMT_ZAP", "BasicCommand", "zap"},
    };
    EXPECT_EQ(STMT_MACRO_LINE, 60);
    EXPECT_EQ(STMT_LOCAL, 61);
    EXPECT_EQ(STMT_OTHERWISE, 68);
    for (Case const& c : cases) {
        statement_type_row const* row = nullptr;
        // Searches by code because a row's index is not its code: the gaps at 57 and 67 shift the
        // later rows.
        for (size_t i = 0; i < statement_type_table_size; ++i)
            if (statement_type_table[i].code == c.code) row = &statement_type_table[i];
        ASSERT_NE(row, nullptr) << c.enumerator;
        EXPECT_STREQ(row->enumerator, c.enumerator);
        EXPECT_STREQ(row->node_class, c.node_class);
        // A null command is a valid entry for kinds that have none, so it needs a pointer check
        // instead of a string comparison.
        if (c.command) {
            EXPECT_STREQ(row->command, c.command);
        } else {
            EXPECT_EQ(row->command, nullptr);
        }
    }
}
