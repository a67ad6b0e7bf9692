// The data-definition statements through the built-in library's rows, with
// hand-pushed argument lists like the compiler's, and DISPLAY STRUCTURE's
// printed text; a few programs check the compiled argument lists too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "builtins/display_structure.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/builtin_rows.h"
#include "support/temp_dir.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tarvokit/screen.h"
#include "tarvokit/table_defs.h"
#include "vm/vm_harness.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

namespace fs = std::filesystem;

// Collects what the runtime prints, so that display() can return the text of DISPLAY STRUCTURE.
// Error output is dropped, since the tests read error codes and messages through run().
class RecordingScreen : public Screen {
public:
    // Appends, so output that arrives in several pieces ends up as one string; display() has to
    // clear it before each use.
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const&) override {}
    std::string out;
};

// Column flags as the compiler passes them.
constexpr int64_t NUL = 1, NOTNULL = 2, NOCPTRANS = 4, AUTOINC = 8;
// Type codes.
constexpr int64_t TI = 3, TC = 2, TM = 10, TN = 11, TV = 14;

// The seven values of one column definition.
struct Column {
    std::string name;
    int64_t type;
    // optional() turns exactly -1 into .NULL., so a test that wants a negative width to reach the
    // statement has to use another value, such as -2.
    int64_t width = -1;  // -1: .NULL.
    int64_t decimals = -1;
    int64_t flags = 0;
    int64_t next = -1;
    int64_t step = -1;
};

Arg optional(int64_t v) { return v == -1 ? Null() : I(v); }

// Gives each test a fresh runtime whose working directory is a temporary one, so that relative
// table names such as "t1" create their files there.
struct DataDefinition : ::testing::Test {
    DataDefinition() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {
        prev = fs::current_path();
        fs::current_path(dir.path());
    }
    // The body runs before the members are destroyed: the process has left the temporary directory
    // and the runtime is gone by the time dir and screen are destructed.
    ~DataDefinition() override {
        fs::current_path(prev);
        rt->shutdown();
        delete rt;
    }

    // Returns the statement's error code, 0 for success. The message is filled in for callers that
    // pass a string for it.
    int run(char const* name, std::vector<Arg> const& args, std::string* message = nullptr) {
        return call_statement_row(rt, stack, name, args, message);
    }

    // Appends seven arguments per column in the order name, type, width, decimals, next, step,
    // flags. This differs from the member order of Column, where flags stand before next and step.
    static void add_columns(std::vector<Arg>& args, std::vector<Column> const& columns) {
        for (Column const& c : columns) {
            std::string name = c.name;  // may hold a zero byte
            // Captures the name by value because the argument runs later, when the column list it
            // came from may be gone; add_column() passes a temporary list.
            args.push_back([name](Variant& x) {
                // The explicit size keeps a zero byte inside the name; a plain C string would end
                // there, and the test of such names would check a shorter, valid one.
                x.set(String::fromBytes(name.data(), name.size(), Charset::utf8));
            });
            args.push_back(I(c.type));
            args.push_back(optional(c.width));
            args.push_back(optional(c.decimals));
            args.push_back(optional(c.next));
            args.push_back(optional(c.step));
            args.push_back(I(c.flags));
        }
    }
    // CREATE TABLE (kind 1) or CURSOR (kind 2).
    int create(int64_t kind, char const* name, std::vector<Column> const& columns,
               int64_t codepage = -1) {
        // Five leading values come before the columns: kind, name, code page, a .NULL., and the
        // column count. The count is what tells the statement how many groups of seven follow.
        std::vector<Arg> args{I(kind), C(name), optional(codepage), Null(),
                              I(static_cast<int64_t>(columns.size()))};
        add_columns(args, columns);
        return run("create_table", args);
    }
    // The list for ALTER TABLE is shorter than that of create(): the table, a count of 1, then the
    // seven values of the column.
    int add_column(char const* table, Column const& column) {
        std::vector<Arg> args{C(table), I(1)};
        add_columns(args, {column});
        return run("add_columns", args);
    }
    // Returns the printed text or "error N", so one comparison covers both outcomes; without an
    // open table the result is "error 52".
    std::string display() {
        screen.out.clear();
        int error = run("display_structure", {});
        return error == 0 ? screen.out : "error " + std::to_string(error);
    }
    DataSession_Object* session() { return current_session(stack); }
    // Fields are counted from 0 here, while the printed structure numbers them from 1.
    fielddef_st field(Table_Object* t, size_t i) {
        fielddef_st def;
        t->get_field_info(i, &def);
        return def;
    }

    TempDir dir;
    fs::path prev;
    // Declared before rt, because the constructor hands its address to the new runtime and members
    // are initialized in declaration order.
    RecordingScreen screen;
    Runtime* rt;
    VmStack* stack;
};

TEST_F(DataDefinition, CreateCursorOpensInLowestFreeAreaOnFirstRecord) {
    ASSERT_EQ(create(1, "t1", {{"a", TC, 5}}), 0);
    // Area 1 holds t1 and area 3 is selected but empty. The cursor must open in area 2, which
    // tells "lowest free" apart from "currently selected".
    ASSERT_EQ(session()->select(3), 3);
    ASSERT_EQ(create(2, "c", {{"a", TC, 10}}), 0);
    EXPECT_EQ(session()->current_area(), 2);
    Table_Object* c = session()->current_cursor();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->alias.name.u8str(), "c");
    // An empty cursor stands on record 1 and at end of file at the same time.
    EXPECT_EQ(c->recno(), 1u);
    EXPECT_TRUE(c->eof());
    // A second cursor gets the next free area.
    ASSERT_EQ(create(2, "d", {{"a", TC, 10}}), 0);
    EXPECT_EQ(session()->current_area(), 3);
}

// Mode 1 means the column takes .NULL., mode 2 that it does not. A column without flags must end
// up like one with NOTNULL.
TEST_F(DataDefinition, OnlyNullMakesAColumnNullable) {
    ASSERT_EQ(create(1, "n", {{"plain", TC, 3}, {"yes", TC, 3, -1, NUL},
                              {"no", TC, 3, -1, NOTNULL}}), 0);
    Table_Object* t = session()->current_cursor();
    ASSERT_EQ(t->cnt_fields(), 3u);
    EXPECT_EQ(field(t, 0).null_mode, 2);
    EXPECT_EQ(field(t, 1).null_mode, 1);
    EXPECT_EQ(field(t, 2).null_mode, 2);
}

TEST_F(DataDefinition, BadDefinitionsAndKinds) {
    std::string message;
    std::vector<Arg> args{I(1), C("dup"), Null(), Null(), I(2)};
    // The names differ in case alone, which counts as a duplicate. The check must come before the
    // file is created, or leave none behind.
    add_columns(args, {{"a", TC, 3}, {"A", TN, 5}});
    EXPECT_EQ(run("create_table", args, &message), 1712);
    EXPECT_EQ(message, "Field name is a duplicate or invalid.");
    EXPECT_FALSE(fs::exists(dir / "dup.dbf"));
    // A name over the 88-byte name field is refused, never cut.
    std::string long_name;
    // 100 two-byte characters make 200 bytes, so a cut at the field's size would be easy to miss
    // without this case.
    for (int i = 0; i < 100; ++i) long_name += "\xC3\xA9";
    EXPECT_EQ(create(2, "c88", {{long_name, TC, 3}}), 1712);
    // Exactly 88 bytes is refused too, so a name cannot fill the whole field.
    EXPECT_EQ(create(2, "c88", {{std::string(88, 'x'), TC, 3}}), 1712);
    // The length of 4 is needed to carry "ab", the zero byte and "c"; without it the string would
    // be the valid name "ab".
    EXPECT_EQ(create(2, "c0", {{std::string("ab\0c", 4), TC, 3}}), 1712);
    // Kinds 1 and 2 are table and cursor; 3 is neither and gives error 11.
    EXPECT_EQ(create(3, "k", {{"a", TC, 3}}), 11);
    EXPECT_EQ(create(1, "w", {{"a", TC, 0}}), 1731);
    // Uses -2 because create() would pass -1 as .NULL., which stands for a width not given.
    EXPECT_EQ(create(1, "w", {{"a", TC, -2}}), 1731);
    // A count beyond the values given.
    std::vector<Arg> short_list{I(1), C("s"), Null(), Null(), I(2)};
    add_columns(short_list, {{"a", TC, 3}});
    EXPECT_EQ(run("create_table", short_list), 11);
    // None of the refused statements above may have left a table open in the current area.
    EXPECT_EQ(session()->current_cursor(), nullptr);
}

TEST_F(DataDefinition, AlterTableOfAnOpenAliasKeepsTheCurrentArea) {
    ASSERT_EQ(create(1, "base", {{"a", TC, 3}}), 0);
    // Selecting area 5 first separates the table being altered, in area 1, from the current area,
    // which must still be 5 afterwards.
    ASSERT_EQ(session()->select(5), 5);
    ASSERT_EQ(add_column("base", {"b", TN, 6, 2}), 0);
    EXPECT_EQ(session()->current_area(), 5);
    Table_Object* t = session()->cursor_in(1);
    ASSERT_EQ(t->cnt_fields(), 2u);
    EXPECT_STREQ(field(t, 1).name, "b");
    EXPECT_EQ(field(t, 1).width, 6u);
    EXPECT_EQ(field(t, 1).decimals, 2u);
    // The pointer t was fetched before this statement and is read again after it, so the open
    // table object has to survive a change of its structure. With "a" gone, "b" moves from index 1
    // to 0.
    ASSERT_EQ(run("drop_columns", {C("base"), C("a")}), 0);
    ASSERT_EQ(t->cnt_fields(), 1u);
    EXPECT_STREQ(field(t, 0).name, "b");
    EXPECT_EQ(run("drop_columns", {C("base"), C("nope")}), 12);
    // ALTER TABLE ADD COLUMN names are ASCII.
    EXPECT_EQ(add_column("base", {"\xC3\xA4", TC, 2}), 1712);
}

TEST_F(DataDefinition, AlterTableOfAFileOpensItExclusivelyInANewCurrentArea) {
    ASSERT_EQ(create(1, "file", {{"a", TC, 3}}), 0);
    // Closing the table leaves just its file, so "file" is no longer an alias and ALTER TABLE has
    // to find it on disk.
    session()->close(1);
    ASSERT_EQ(session()->select(2), 2);
    ASSERT_EQ(create(1, "other", {{"a", TC, 3}}), 0);  // area 1
    ASSERT_EQ(session()->select(4), 4);
    // "other" took area 1 and area 4 is selected but empty, so the file must open in area 2, the
    // lowest free one, and make it current.
    ASSERT_EQ(add_column("file", {"n", TI, -1, -1, AUTOINC}), 0);
    EXPECT_EQ(session()->current_area(), 2);
    Table_Object* t = session()->current_cursor();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->alias.name.u8str(), "file");
    ASSERT_EQ(t->cnt_fields(), 2u);
    EXPECT_EQ(field(t, 1).autoincrement, 1);
    // Exclusively: a second open of the file is refused.
    EXPECT_EQ(run("drop_table", {C("file")}), 1705);
    // A name that is neither an alias nor a table: the new area stays current.
    ASSERT_EQ(session()->select(7), 7);
    EXPECT_EQ(add_column("missing", {"b", TC, 1}), 1);
    // Areas 1 and 2 are taken, so 3 is the new area. The failed open does not bring back area 7.
    EXPECT_EQ(session()->current_area(), 3);
}

TEST_F(DataDefinition, DropAndRenameTable) {
    // The memo column is what gives the table its .fpt file, which rename and drop have to treat
    // together with the .dbf.
    ASSERT_EQ(create(1, "orders", {{"a", TC, 3}, {"m", TM}}), 0);
    session()->close(1);
    ASSERT_TRUE(fs::exists(dir / "orders.fpt"));
    std::string message;
    // The extension of the new name is replaced: "archive.old" becomes archive.dbf and
    // archive.fpt.
    EXPECT_EQ(run("rename_table", {C("orders"), C("archive.old")}), 0);
    EXPECT_TRUE(fs::exists(dir / "archive.dbf"));
    EXPECT_TRUE(fs::exists(dir / "archive.fpt"));
    EXPECT_FALSE(fs::exists(dir / "orders.dbf"));
    EXPECT_EQ(run("rename_table", {C("orders"), C("x")}, &message), 1);
    EXPECT_EQ(message, "File 'orders' does not exist.");
    write_file(dir / "notes.txt", "text");
    // A file that is no table is refused with error 11 and must stay on disk, as the next check
    // shows.
    EXPECT_EQ(run("drop_table", {C("notes.txt")}), 11);
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    EXPECT_EQ(run("drop_table", {C("archive")}), 0);
    EXPECT_FALSE(fs::exists(dir / "archive.dbf"));
    EXPECT_FALSE(fs::exists(dir / "archive.fpt"));
    EXPECT_EQ(run("drop_table", {C("archive")}), 1);
}

TEST_F(DataDefinition, CopyToUsesTheSessionsTableNotTheOverride) {
    EXPECT_EQ(run("copy_to", {C("copy"), I(0)}), 52);
    ASSERT_EQ(create(1, "src", {{"a", TC, 3}}), 0);
    Table_Object* t = session()->current_cursor();
    session()->select(2);
    // The current area 2 is empty while the override points at an open table. Error 52 shows that
    // the statement looked at the area.
    stack->table_override = t;
    EXPECT_EQ(run("copy_to", {C("copy"), I(0)}), 52);
    stack->table_override = nullptr;
    session()->select(1);
    EXPECT_EQ(run("copy_to", {C("copy"), I(1)}), 0);
    EXPECT_TRUE(fs::exists(dir / "copy.dbf"));
    // The copy is written but not opened in place of the source: the current table is still the
    // same object.
    EXPECT_EQ(session()->current_cursor(), t);
}

TEST_F(DataDefinition, CopyToNeverReplacesTheFileOfAnOpenTable) {
    ASSERT_EQ(create(1, "keep", {{"a", TC, 3}, {"m", TM}}), 0);
    ASSERT_EQ(create(1, "other", {{"b", TC, 3}}), 0);  // current
    // The link gives the file of "keep" a second name, so comparing names or paths as text would
    // not find that it is open.
    fs::create_symlink(dir / "keep.dbf", dir / "link.dbf");
    std::string message;
    // The same file by bare name, by relative path with extension and through the link, then the
    // current table's own file as its target.
    for (char const* target : {"keep", "./keep.dbf", "link", "other"}) {
        EXPECT_EQ(run("copy_to", {C(target), I(0)}, &message), 3) << target;
        EXPECT_EQ(message, "File is in use.");
    }
    // "keep" must still have its columns a and m; a copy of "other" over it would have left the
    // single column b.
    Table_Object* keep = session()->cursor_in(1);
    ASSERT_EQ(keep->cnt_fields(), 2u);
    EXPECT_STREQ(field(keep, 1).name, "m");
    // A file no open table holds is written.
    ASSERT_EQ(run("copy_to", {C("third"), I(0)}), 0);
}

// "YYYY-MM-DD" of today, local time.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[48];
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    return text;
}

TEST_F(DataDefinition, DisplayStructureOfANewTable) {
    EXPECT_EQ(display(), "error 52");
    std::string before = today();
    ASSERT_EQ(create(1, "shape",
                     {{"name", TC, 10},
                      {"v", TV, 20, -1, NOCPTRANS | NUL},
                      {"id", TI, -1, -1, AUTOINC, 5, 2},
                      {"price", TN, 8, 2},
                      {"notes", TM}},
                     1252),
              0);
    std::string shown = display();
    std::string after = today();
    // The date is read before and after the statements, so a run across midnight still passes with
    // whichever of the two was printed.
    std::string date = shown.find(before) != std::string::npos ? before : after;
    // The printed path is the resolved one, and canonical() needs the file to exist, so this has
    // to follow the creation.
    std::string path = fs::canonical(dir / "shape.dbf").string();
    // Integer and Memo show a precision of 4 although no width was given. NOCPTRANS appears as
    // "(binary)", NUL as Y, and the AUTOINC column shows its next value 5 and step 2 where the
    // others show 0.
    EXPECT_EQ(shown,
              "Structure for table:     " + path + "\n"
              "Number of data records:  0\n"
              "Date of last update:     " + date + "\n"
              "DBF-Codepage:            1252 (windows-1252)\n"
              "DBF-Version:             50 (0x32)\n"
              "\n"
              "#   NAME                                         TYPE                PREC SCALE NULL       NEXT STEP\n"
              "  1 name                                         Char                  10     0    _          0    0\n"
              "  2 v                                            Varchar (binary)      20     0    Y          0    0\n"
              "  3 id                                           Integer                4     0    _          5    2\n"
              "  4 price                                        Numeric                8     2    _          0    0\n"
              "  5 notes                                        Memo                   4     0    _          0    0\n"
              "\n");
}

TEST_F(DataDefinition, DisplayStructurePrintsALongMultiByteTableNameWhole) {
    // Over 2,048 bytes of path, ending in a name with a two-byte character.
    fs::path deep = dir.path();
    // Twelve names of 200 bytes plus a separator each make 2,412 bytes before the file name.
    // Single components stay short because file systems commonly limit a name to 255 bytes.
    for (int i = 0; i < 12; ++i) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    std::string table = (deep / ("\xC3\xBC" + std::string(150, 't') + ".dbf")).string();
    ASSERT_GT(table.size(), 2048u);
    ASSERT_EQ(create(1, table.c_str(), {{"a", TC, 3}}, 1252), 0);
    std::string shown = display();
    EXPECT_EQ(shown.substr(0, shown.find('\n') + 1), "Structure for table:     " + table + "\n");
    // The field lines must still follow after the long first line.
    EXPECT_NE(shown.find("\n  1 a "), std::string::npos) << shown;
}

fielddef_st named(std::string const& name) {
    fielddef_st def{};
    def.type = 2;
    def.width = 1;
    // Copies at most one byte less than the field holds; def is zeroed, so the name stays
    // terminated.
    std::memcpy(def.name, name.data(), std::min(name.size(), sizeof def.name - 1));
    return def;
}

// The name column is 44 bytes wide and is padded by bytes, not by characters. A character that
// would cross the end is left out and replaced by spaces.
TEST(DisplayStructureLine, NamesAreCutToTheColumnOnCharacterBoundaries) {
    std::string e = "\xC3\xA9";  // a two-byte character
    std::string wide;
    // 43 characters of two bytes make 86 bytes. The cases cut it at even offsets, so their own
    // substrings do not split a character: 44 bytes are 22 whole characters.
    for (int i = 0; i < 43; ++i) wide += e;
    struct Case {
        std::string name, column;
    } cases[] = {
        {"abc", "abc" + std::string(41, ' ')},
        {std::string(60, 'a'), std::string(44, 'a')},
        // 43 + 2 bytes: the character across the 44th byte goes whole.
        {"x" + wide.substr(0, 84), "x" + wide.substr(0, 42) + " "},
        {wide.substr(0, 86), wide.substr(0, 44)},
        // A three-byte character at bytes 43 to 45.
        {std::string(42, 'a') + "\xE2\x82\xAC" + "b", std::string(42, 'a') + "  "},
    };
    for (Case const& c : cases) {
        std::string line = structure_field_line(7, named(c.name));
        EXPECT_EQ(line, "  7 " + c.column +
                            " Char                   1     0    _          0    0\n")
            << c.name;
    }
}

}  // namespace
