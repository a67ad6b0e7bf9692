// The work-area and cursor query functions called through their rows:
// answers with and without a table, which work area each one reads (the
// argument, the current area, the table override), and the errors of bad
// areas, aliases and argument types.
#include <filesystem>

#include "builtins/row_value.h"
#include "tables/data_session.h"
#include "tarvokit/value_interface.h"
#include "support/builtin_rows.h"
#include "tables/cursor_harness.h"
#include "tables/dbf/dbf_tags.h"
#include "values/date.h"
#include "support/source_paths.h"

namespace tarvokit::test {
namespace {

// Tables are opened and moved directly through the session, then queried through call(), which
// runs a function row and gives its result as text: a type letter with the value, or "error" with
// its number. Setup and check thus take different routes to the same work areas.
struct CursorQueries : CursorFixture {
    std::string call(char const* name, std::vector<Arg> const& args = {}) {
        return call_function_row(rt, stack, name, args);
    }

    // Opens a table file in `area` under `alias` and selects it.
    Table_Object* open(std::string const& path, char const* alias, int area, bool shared = true) {
        auto t = Table_Object::use(stack, String(path.c_str()), shared, false);
        session()->assign(t, &rt->vm->symbols, String(alias), area, false);
        // The area must be selected before the cursor is fetched, because current_cursor answers
        // for the selected area.
        session()->select(area);
        return session()->current_cursor();
    }

    // A fixture table opened NOUPDATE in area 1, or null when it is absent.
    Table_Object* fixture(char const* stem) {
        std::string path = std::string(fixtures_dir()) + "/" + stem + ".dbf";
        if (!std::filesystem::exists(path)) return nullptr;
        // The last argument opens the table NOUPDATE, unlike open() above, as these files are used
        // in place.
        auto t = Table_Object::use(stack, String(path.c_str()), true, true);
        session()->assign(t, &rt->vm->symbols, String(stem), 1, false);
        session()->select(1);
        return session()->current_cursor();
    }

    // The definition is taken by value, so filling in name and key leaves the caller's flags and
    // filter as they were.
    void index_on(Table_Object* t, char const* name, char const* key, internal_indexdef_st d = {}) {
        d.name = String(name);
        d.key_expression = String(key);
        createopts_st opts{};
        t->create_index(stack, &opts, &d);
    }

    // Row `row` (from 1) of a two-dimensional array, "|" after each element.
    static std::string row_of(Variant const& v, size_t row) {
        Array const* a = static_cast<Array const*>(v);
        std::string s;
        for (size_t col = 1; col <= ArrayNumColumns(a); ++col)
            s += show(*ReadArrayItem(a, row, col)) + "|";
        return s;
    }

    // Array results of one test share this variant; each successful AFIELDS or ATAGINFO call
    // replaces the previous content.
    Variant array;
    // Releasing needs the stack. A derived destructor runs before that of its base, so the
    // fixture's stack is still there.
    ~CursorQueries() override { array.release(stack); }
};

TEST_F(CursorQueries, WithoutATable) {
    EXPECT_EQ(call("alias"), "C:");
    EXPECT_EQ(call("dbf"), "C:");
    EXPECT_EQ(call("dbf", {Null()}), "C:");
    EXPECT_EQ(call("select"), "I:1");
    // SELECT(0) reports the lowest free area and SELECT(1) the highest, 32767. No table is open,
    // so the lowest is area 1. A float is accepted if it is whole, hence 1.0 works and 0.5 gives
    // error 11.
    EXPECT_EQ(call("select", {I(0)}), "I:1");
    EXPECT_EQ(call("select", {I(1)}), "I:32767");
    EXPECT_EQ(call("select", {N(1.0)}), "I:32767");
    EXPECT_EQ(call("select", {I(2)}), "error 11");
    EXPECT_EQ(call("select", {N(0.5)}), "error 11");
    EXPECT_EQ(call("select", {L(true)}), "error 107");
    // An unknown alias is an ordinary answer for SELECT and USED, 0 and .F., whereas functions
    // that need a table raise error 13 for it.
    EXPECT_EQ(call("select", {C("nope")}), "I:0");
    EXPECT_EQ(call("used", {C("nope")}), "L:.F.");
    EXPECT_EQ(call("used", {I(1)}), "L:.F.");
    // Areas run from 1 to 32767; a number outside them is error 17, even for USED, which answers
    // .F. for an empty area.
    EXPECT_EQ(call("used", {I(40000)}), "error 17");
    EXPECT_EQ(call("used", {I(0)}), "error 17");
    EXPECT_EQ(call("lock"), "L:.F.");
    EXPECT_EQ(call("alias", {I(5)}), "error 13");
    // RECNO takes an alias but no area number, so even the valid area 1 is refused with error 11.
    EXPECT_EQ(call("recno", {I(1)}), "error 11");
    // With no argument and no table in the current area the error is 52. Naming an empty area
    // gives 13 instead, as ALIAS(5) does above.
    for (char const* name : {"recno", "reccount", "eof", "bof", "found", "deleted", "isrlocked"})
        EXPECT_EQ(call(name), "error 52") << name;
}

TEST_F(CursorQueries, TheCurrentAreaAndArguments) {
    // Area 3 is used so that area 1 stays free: SELECT(0) can then report 1 while the current area
    // is 3.
    open(make_table("people", {"ann", "bob", "cy"}), "people", 3);
    EXPECT_EQ(call("alias"), "C:people");
    EXPECT_EQ(call("alias", {I(3)}), "C:people");
    EXPECT_EQ(call("alias", {C("PEOPLE")}), "C:people");
    std::string file = call("dbf");
    // Only the last ten characters, the length of "people.dbf", are compared, because the
    // directory differs between runs.
    EXPECT_EQ(file.substr(file.size() - 10), "people.dbf") << file;
    EXPECT_EQ(call("dbf", {C("people")}), file);
    EXPECT_EQ(call("select"), "I:3");
    EXPECT_EQ(call("select", {C("People")}), "I:3");
    EXPECT_EQ(call("select", {I(0)}), "I:1");
    EXPECT_EQ(call("select"), "I:3");  // SELECT(0) only reports
    EXPECT_EQ(call("used", {I(3)}), "L:.T.");
    EXPECT_EQ(call("used", {C("people")}), "L:.T.");
    EXPECT_EQ(call("recno"), "I:1");
    EXPECT_EQ(call("reccount"), "I:3");
    EXPECT_EQ(call("reccount", {C("people")}), "I:3");
    EXPECT_EQ(call("bof"), "L:.F.");
    EXPECT_EQ(call("eof", {I(3)}), "L:.F.");

    // From another area the table answers through its alias or number.
    session()->select(1);
    EXPECT_EQ(call("alias"), "C:");
    EXPECT_EQ(call("recno", {C("people")}), "I:1");
    EXPECT_EQ(call("eof", {I(3)}), "L:.F.");
    // The two errors side by side: 52 for the empty current area, 13 for an empty area named by
    // number.
    EXPECT_EQ(call("eof"), "error 52");
    EXPECT_EQ(call("eof", {I(2)}), "error 13");
    EXPECT_EQ(call("recno", {C("nope")}), "error 13");
    EXPECT_EQ(call("deleted", {I(40000)}), "error 17");
    // A number beyond 32 bits does not wrap into area 3.
    int64_t wraps_to_3 = (int64_t{1} << 32) + 3;
    // The value is 4294967299, whose low 32 bits are 3. Cut to 32 bits before the range check, it
    // would name the open table and give an answer instead of error 17.
    EXPECT_EQ(call("eof", {I(wraps_to_3)}), "error 17");
    EXPECT_EQ(call("used", {I(wraps_to_3)}), "error 17");
    EXPECT_EQ(call("deleted", {I(wraps_to_3)}), "error 17");
}

TEST_F(CursorQueries, RecordState) {
    Table_Object* t = open(make_table("state", {"ann", "bob", "cy"}), "state", 1);
    t->movelast(stack);
    // One step past the last of three records sets EOF, and the record number becomes the count
    // plus one, 4.
    t->movenext(stack, 1);
    EXPECT_EQ(call("eof"), "L:.T.");
    EXPECT_EQ(call("recno"), "I:4");
    t->movefirst(stack);
    // Moving back from the first record sets BOF but leaves the record number at 1; there is no
    // record 0.
    t->moveprevious(stack, 1);
    EXPECT_EQ(call("bof"), "L:.T.");
    EXPECT_EQ(call("recno"), "I:1");

    t->go(stack, 2);
    t->delete_record();
    // The deletion mark is stored before the cursor moves on to compare with record 3.
    t->update(stack);
    EXPECT_EQ(call("deleted"), "L:.T.");
    t->go(stack, 3);
    EXPECT_EQ(call("deleted"), "L:.F.");
    // A null argument means the current area, the same as no argument.
    EXPECT_EQ(call("deleted", {Null()}), "L:.F.");

    EXPECT_EQ(call("found"), "L:.F.");
    t->locate_for(stack, String("NAME = 'bob'"), false);
    EXPECT_EQ(call("found"), "L:.T.");
    EXPECT_EQ(call("recno"), "I:2");
    // A failed search clears the flag that the successful one set, so FOUND reports on the latest
    // search only.
    t->locate_for(stack, String("NAME = 'zed'"), false);
    EXPECT_EQ(call("found", {C("state")}), "L:.F.");
}

TEST_F(CursorQueries, LockAndIsrlocked) {
    Table_Object* t = open(make_table("locks", {"ann", "bob"}), "locks", 1);
    EXPECT_EQ(call("isrlocked"), "L:.F.");
    // LOCK locks the current record, number 1. ISRLOCKED then tells records apart: 1 is locked and
    // 2 is not.
    EXPECT_EQ(call("lock"), "L:.T.");
    EXPECT_EQ(call("isrlocked"), "L:.T.");
    EXPECT_EQ(call("isrlocked", {I(1)}), "L:.T.");
    EXPECT_EQ(call("isrlocked", {I(2)}), "L:.F.");
    EXPECT_EQ(call("isrlocked", {I(2), C("locks")}), "L:.F.");
    // A record number that cannot exist is simply not locked; no error is raised.
    EXPECT_EQ(call("isrlocked", {I(-1)}), "L:.F.");
    t->go(stack, 2);
    EXPECT_EQ(call("isrlocked"), "L:.F.");
    // A null record number stands for the current record, now 2, which lets the alias be given
    // without a number.
    EXPECT_EQ(call("isrlocked", {Null(), C("locks")}), "L:.F.");
}

TEST_F(CursorQueries, TheTableOverrideWinsOnlyForTheCurrentArea) {
    open(make_table("plain", {"ann", "bob"}), "plain", 1);
    Table_Object* other = open(make_table("other", {"x", "y", "z"}), "other", 2);
    other->go(stack, 3);
    session()->select(1);
    // The override is a table other than the one selected, with a different record number and row
    // count, so each answer shows which table was read: 3 comes from `other`, 2 from `plain`.
    stack->table_override = other;
    EXPECT_EQ(call("recno"), "I:3");       // current: the override
    EXPECT_EQ(call("recno", {C("plain")}), "I:3");
    // 40000 would give error 17 if it were read. The answer is for record 3 of `other`, which is
    // not deleted.
    EXPECT_EQ(call("deleted", {I(40000)}), "L:.F.");  // the argument is not read
    EXPECT_EQ(call("reccount"), "I:2");    // selected: the session's table
    EXPECT_EQ(call("alias"), "C:plain");
    // With the override cleared, RECNO falls back to the selected table, whose own position has
    // stayed at record 1.
    stack->table_override = nullptr;
    EXPECT_EQ(call("recno"), "I:1");
}

TEST_F(CursorQueries, AfieldsRows) {
    fielddef_st name = def(2, "NAME", 10);
    // This flag is what makes column 6 .T. in the first row.
    name.nocptrans = 1;
    fielddef_st id = def(3, "ID");
    id.autoincrement = 1;
    // The next value 5 and the step 2 reappear as the last two columns of row 2; fields without
    // autoincrement show 0 in both.
    id.autoinc_next = 5;
    id.autoinc_next_given = 1;
    id.autoinc_step = 2;
    id.autoinc_step_given = 1;
    std::string path = make_table("shape", {},
                                  {name, id, nullable(def(11, "AMT", 8, 2)), def(10, "NOTE"),
                                   def(14, "CODE", 6)});
    EXPECT_EQ(call("afields", {Ref(&array)}), "error 52");
    open(path, "shape", 2);
    EXPECT_EQ(call("afields", {Ref(&array)}), "I:5");
    ASSERT_EQ(array.type, type_array);
    EXPECT_EQ(ArrayNumColumns(static_cast<Array const*>(array)), 18u);
    // Columns 7 to 11 are empty strings for each of these fields. Column 12 repeats the field
    // name, four more blanks follow, and the autoincrement pair fills 17 and 18.
    std::string blanks = "C:|C:|C:|C:|C:|";
    // Column 6 is .T. for a C field without translation only; an integer
    // field is stored binary, but is not text.
    EXPECT_EQ(row_of(array, 1), "C:NAME|C:C|I:10|I:0|L:.F.|L:.T.|" + blanks + "C:NAME|C:|C:|C:|C:|I:0|I:0|");
    EXPECT_EQ(row_of(array, 2), "C:ID|C:I|I:4|I:0|L:.F.|L:.F.|" + blanks + "C:ID|C:|C:|C:|C:|I:5|I:2|");
    EXPECT_EQ(row_of(array, 3), "C:AMT|C:N|I:8|I:2|L:.T.|L:.F.|" + blanks + "C:AMT|C:|C:|C:|C:|I:0|I:0|");
    EXPECT_EQ(row_of(array, 4), "C:NOTE|C:M|I:4|I:0|L:.F.|L:.F.|" + blanks + "C:NOTE|C:|C:|C:|C:|I:0|I:0|");
    EXPECT_EQ(row_of(array, 5), "C:CODE|C:V|I:6|I:0|L:.F.|L:.F.|" + blanks + "C:CODE|C:|C:|C:|C:|I:0|I:0|");
    // Another area by its alias; the names carry the table's character set.
    session()->select(1);
    EXPECT_EQ(call("afields", {Ref(&array), C("shape")}), "I:5");
    EXPECT_EQ(ReadArrayItem(static_cast<Array const*>(array), 1, 1)->string().get_charset(),
              current_session(stack)->cursor_in(2)->charset);
    EXPECT_EQ(call("afields", {Ref(&array), I(3)}), "error 13");
}

TEST_F(CursorQueries, TagsOrderAndKeys) {
    Table_Object* t = open(make_table("tags", {"bob", "ann", "cy"}), "tags", 1, false);
    // A table without an order or tags still gives neutral answers: an empty name, 0 and .F. The
    // end of this test shows which of these functions turn to error 52 when there is no table at
    // all.
    EXPECT_EQ(call("order"), "C:");
    EXPECT_EQ(call("tagno"), "I:0");
    EXPECT_EQ(call("descending"), "L:.F.");
    EXPECT_EQ(call("ataginfo", {Ref(&array)}), "I:0");
    internal_indexdef_st both;
    // Both flags are set on purpose: a tag has a single kind in the listing, and CANDIDATE takes
    // precedence over UNIQUE.
    both.candidate = true;
    both.unique = true;
    index_on(t, "BYNAME", "NAME", both);
    internal_indexdef_st unique;
    unique.unique = true;
    // The filter is reported as column 4; tags without one show an empty string there.
    unique.for_expression = String("NUM > 1");
    index_on(t, "BYNUM", "NUM", unique);
    internal_indexdef_st down;
    down.descending = true;
    index_on(t, "DOWN", "UPPER(NAME)", down);
    EXPECT_EQ(call("ataginfo", {Ref(&array)}), "I:3");
    EXPECT_EQ(ArrayNumColumns(static_cast<Array const*>(array)), 6u);
    EXPECT_EQ(row_of(array, 1), "C:BYNAME|C:CANDIDATE|C:NAME|C:|C:ASCENDING|C:MACHINE|");
    EXPECT_EQ(row_of(array, 2), "C:BYNUM|C:UNIQUE|C:NUM|C:NUM > 1|C:ASCENDING|C:MACHINE|");
    EXPECT_EQ(row_of(array, 3), "C:DOWN|C:REGULAR|C:UPPER(NAME)|C:|C:DESCENDING|C:MACHINE|");

    // DESCENDING() answers for the order in force: the tag's own direction,
    // or the one chosen when it was selected.
    t->select_index_tag(stack, String("DOWN"), seek_current);
    EXPECT_EQ(call("order"), "C:DOWN");
    // Tags are numbered from 1 in the order they were created here, so DOWN, the third, is 3.
    EXPECT_EQ(call("tagno"), "I:3");
    EXPECT_EQ(call("descending"), "L:.T.");
    t->select_index_tag(stack, String("DOWN"), seek_forward);
    EXPECT_EQ(call("descending"), "L:.F.");
    t->select_index_tag(stack, String("BYNAME"), seek_forward);
    EXPECT_EQ(call("tagno"), "I:1");
    EXPECT_EQ(call("descending"), "L:.F.");
    t->select_index_tag(stack, String("BYNAME"), seek_backward);
    EXPECT_EQ(call("descending"), "L:.T.");
    t->select_index_tag(stack, String("BYNAME"), seek_forward);
    // ORDER of another area; without a table the others answer blanks.
    session()->select(2);
    EXPECT_EQ(call("order", {C("tags")}), "C:BYNAME");
    EXPECT_EQ(call("order", {I(1)}), "C:BYNAME");
    EXPECT_EQ(call("order"), "C:");
    EXPECT_EQ(call("tagno"), "I:0");
    EXPECT_EQ(call("descending"), "error 52");
    EXPECT_EQ(call("ataginfo", {Ref(&array)}), "error 52");
    EXPECT_EQ(call("__get_key"), "error 52");
}

TEST_F(CursorQueries, IndexTestFunctions) {
    std::string path = make_table("keys", {}, {def(3, "N")});
    Table_Object* t = open(path, "keys", 1, false);
    // The values go to records 1, 2 and 3 unsorted. In key order they are -3, 0, 7, so position in
    // the index and record number differ.
    for (int n : {0, 7, -3}) {
        t->begin_append();
        t->set_field_integer(0, integer_type_st{n});
        t->update(stack);
    }
    EXPECT_EQ(call("__get_leaf_num_keys"), "error 26");  // no controlling tag
    index_on(t, "N", "N");
    t->select_index_tag(stack, String("N"), seek_forward);
    t->movefirst(stack);
    t->movenext(stack, 1);  // record 1, key 0
    Variant key;
    // The raw value is fetched instead of its text form, because the key is binary, contains zero
    // bytes and has a character set to check.
    ASSERT_EQ(call_row_value(rt, stack, "__get_key", {}, &key), 0);
    ASSERT_EQ(key.type, type_string);
    // The explicit length 4 is needed, as the literal would otherwise end at its first zero.
    // Integer 0 has the key 80 00 00 00; with the top bit set, it leaves lower byte values for
    // negative numbers, which sort first.
    EXPECT_EQ(std::string(key.string().read(), key.string().size()), std::string("\x80\0\0\0", 4));
    EXPECT_EQ(key.string().get_charset(), Charset::binary);
    key.release(stack);
    // The key of 0 is the second of the one leaf; positions count from 1.
    EXPECT_EQ(call("__get_leaf_num_keys"), "I:3");
    EXPECT_EQ(call("__get_leaf_key_num"), "I:2");
    t->movefirst(stack);
    EXPECT_EQ(call("__get_leaf_key_num"), "I:1");
    // The row reports one more than the table's own method returns, so the expected number adds 1;
    // the suffix below follows the same rule.
    EXPECT_EQ(call("__get_compact_max_prefix"),
              "I:" + std::to_string(t->get_compact_max_prefix() + 1));
    EXPECT_EQ(call("__get_compact_max_suffix"),
              "I:" + std::to_string(t->get_compact_max_suffix() + 1));
}

TEST_F(CursorQueries, CursorProperties) {
    EXPECT_EQ(call("cursorgetprop", {C("nope")}), "error 52");  // the cursor comes first
    EXPECT_EQ(call("cursorsetprop", {C("AutoIncError"), L(false)}), "error 52");
    Table_Object* t = open(make_table("props", {"a"}), "props", 1);
    // Property names match in any letter case, and a newly opened cursor has this one on.
    EXPECT_EQ(call("cursorgetprop", {C("AUTOINCERROR")}), "L:.T.");
    // The returned .F. is not the old value, which was .T. Switching the property back on below
    // returns .F. as well, so the effect is checked by reading the property.
    EXPECT_EQ(call("cursorsetprop", {C("autoincerror"), L(false)}), "L:.F.");
    EXPECT_FALSE(t->AutoIncError);
    EXPECT_EQ(call("cursorgetprop", {C("AutoIncError")}), "L:.F.");
    EXPECT_EQ(call("cursorsetprop", {C("AutoIncError"), L(true), C("props")}), "L:.F.");
    EXPECT_EQ(call("cursorgetprop", {C("autoincerror"), I(1)}), "L:.T.");
    EXPECT_EQ(call("cursorgetprop", {C("Buffering")}), "error 11");
    // The name must match in full: one extra letter makes it unknown, error 11, while a known name
    // with a value that is not logical gives 107.
    EXPECT_EQ(call("cursorsetprop", {C("AutoIncErrors"), L(true)}), "error 11");
    EXPECT_EQ(call("cursorsetprop", {C("AutoIncError"), I(1)}), "error 107");
    EXPECT_EQ(call("cursorsetprop", {C("AutoIncError"), Null()}), "error 107");
    // The refused calls before this line have left the property on.
    EXPECT_TRUE(t->AutoIncError);
    EXPECT_EQ(call("cursorgetprop", {C("AutoIncError"), C("nope")}), "error 13");
}

TEST_F(CursorQueries, LupdateAndCpdbf) {
    Table_Object* t = open(make_table("today", {"a"}), "today", 1);
    Variant v;
    ASSERT_EQ(call_row_value(rt, stack, "lupdate", {}, &v), 0);
    int year, month, day;
    // The expected date comes from the table itself, not from the clock, so a run across midnight
    // still agrees.
    t->last_modified_yyyymmdd(&year, &month, &day);
    date_st expected{0};
    ASSERT_EQ(serial_julian_date(year, month, day, &expected), 0);
    EXPECT_EQ(v.type, type_date);
    // Dates are compared by serial day number, which is why year, month and day are converted
    // first.
    EXPECT_EQ(v.d.day, expected.day);
    EXPECT_GT(year, 2000);
    EXPECT_EQ(call("cpdbf"), "I:1252");
    session()->select(2);
    EXPECT_EQ(call("cpdbf", {C("today")}), "I:1252");
    EXPECT_EQ(call("cpdbf"), "error 52");
    EXPECT_EQ(call("lupdate"), "error 52");
}

// Tables written by other programs, opened NOUPDATE in place.
TEST_F(CursorQueries, Fixtures) {
    Table_Object* basic = fixture("t30-basic");
    // Only the first table decides on skipping. Once it is found the others are required, and a
    // missing one fails the test.
    if (basic == nullptr) GTEST_SKIP() << "fixture tables absent";
    Variant v;
    ASSERT_EQ(call_row_value(rt, stack, "lupdate", {}, &v), 0);
    date_st expected{0};
    serial_julian_date(2019, 11, 6, &expected);
    EXPECT_EQ(v.d.day, expected.day);
    EXPECT_EQ(call("cpdbf"), "I:1252");
    EXPECT_EQ(call("reccount"), "I:3");
    basic->go(stack, 3);
    EXPECT_EQ(call("deleted"), "L:.T.");
    // The fixture helper puts each table in area 1, so the area is emptied before the next one is
    // opened.
    session()->close(1);

    ASSERT_NE(fixture("t30-currency"), nullptr);
    EXPECT_EQ(call("cpdbf"), "I:874");
    session()->close(1);

    // The indexed fixture names a database container; a copy with the
    // backlink zeroed opens with its two tags.
    std::filesystem::path dbf = dir.path() / "cdxsmall.dbf";
    // Table and index are copied under the same new stem, so the index still belongs to the table
    // when the copy is opened.
    std::filesystem::copy_file(std::string(fixtures_dir()) + "/t30-cdx-small.dbf", dbf);
    std::filesystem::copy_file(std::string(fixtures_dir()) + "/t30-cdx-small.cdx",
                               dir.path() / "cdxsmall.cdx");
    // copy_file carries the permissions over, so a copy of a read-only fixture could not be
    // rewritten below without this.
    std::filesystem::permissions(dbf, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::string image = read_file(dbf.string());
    Bytes b(image.begin(), image.end());
    // Bytes 8 and 9 hold the header length, low byte first. The backlink is the last 263 bytes of
    // the header: with a length of 360, bytes 97 to 359 are zeroed and the records from 360 on
    // stay untouched.
    size_t header = le16(b, 8);
    std::fill(b.begin() + static_cast<long>(header - 263), b.begin() + static_cast<long>(header), 0);
    // The changed image must be on disk before the open, which reads the header from the file.
    write_bytes(dbf.string(), b);
    open(dbf.string(), "cdxsmall", 1);
    EXPECT_EQ(call("ataginfo", {Ref(&array)}), "I:2");
    // Tag names are listed in upper case, while the key expressions keep the lower case they have
    // in the index.
    EXPECT_EQ(row_of(array, 1), "C:DENUMIRE|C:REGULAR|C:denumire|C:|C:ASCENDING|C:MACHINE|");
    EXPECT_EQ(row_of(array, 2), "C:COD|C:CANDIDATE|C:cod|C:.NOT.DELETED()|C:ASCENDING|C:MACHINE|");
}

}  // namespace
}  // namespace tarvokit::test
