// Tags through a cursor: keys and FOR conditions that are expressions,
// compiled and run with the cursor as the table; records moving in and out
// of a FOR on change; the index slots (create, describe, drop) and their
// language errors; tags of a fixture written by another program.
#include <filesystem>
#include <fstream>

#include "cursor_harness.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/dbf_tags.h"

namespace tarvokit::test {
namespace {

namespace fs = std::filesystem;

// Fixture for tests that index one small table on disk and check the order in which its records
// appear. A test opens the table, gives it tags through index_on, changes records with set_num and
// set_name, and compares walk with the expected names. A tag just created is the controlling one,
// so walk follows it without a selection; with no controlling tag it gives record order. The
// changes go by record number, counted from 1 in the order of the names, and leave the cursor on
// the changed record. The table is always t.dbf in the temporary directory.
struct CursorTags : CursorFixture {
    // The table of make_table opened exclusively for writing.
    object_ptr<Table_Object> open_table(std::vector<std::string> const& names) {
        std::string path = make_table("t", names);
        // Exclusive, because creating or dropping a tag through a shared cursor raises 110.
        return Table_Object::use(stack, String(path.c_str()), false, false);
    }

    // The names in the view's order, top to bottom.
    std::vector<std::string> walk(Table_Object* t) {
        std::vector<std::string> out;
        // eof is tested before each move, since a further movenext from there would raise error 4.
        for (t->movefirst(stack); !t->eof(); t->movenext(stack, 1)) out.push_back(name_of(t));
        return out;
    }

    void set_num(Table_Object* t, size_t record, int num) {
        // go finds the record by its number even when the FOR of the controlling tag leaves it
        // out, which is how a record can be brought back into a tag.
        t->go(stack, static_cast<int64_t>(record));
        t->set_field_integer(1, integer_type_st{num});
        t->update(stack);
    }

    void set_name(Table_Object* t, size_t record, char const* name) {
        t->go(stack, static_cast<int64_t>(record));
        t->set_field_string(0, String(name));
        t->update(stack);
    }

    using Names = std::vector<std::string>;
};

TEST_F(CursorTags, ExpressionKeysOrderTheRecordsAndFollowChanges) {
    auto t = open_table({"bob", "Alice", "carl", "Dave"});
    ASSERT_EQ(index_on(t, "up", "UPPER(name)").number, 0);
    // The keys are ALICE, BOB, CARL and DAVE, so the case of the stored names plays no part.
    EXPECT_EQ(walk(t), (Names{"Alice", "bob", "carl", "Dave"}));
    // Record 4 was Dave; its key changes from DAVE to AARON and it moves from last to first with
    // no reindexing.
    set_name(t, 4, "aaron");
    EXPECT_EQ(walk(t), (Names{"aaron", "Alice", "bob", "carl"}));
    t->begin_append();
    t->set_field_string(0, String("BETTY"));
    t->update(stack);
    EXPECT_EQ(walk(t), (Names{"aaron", "Alice", "BETTY", "bob", "carl"}));

    // A numeric expression: descending by NUM (BETTY's is 0).
    ASSERT_EQ(index_on(t, "neg", "num * -1").number, 0);
    // The keys are -4 for aaron, -3 for carl, -2 for Alice, -1 for bob and 0 for BETTY, whose NUM
    // was not set.
    EXPECT_EQ(walk(t), (Names{"aaron", "carl", "Alice", "bob", "BETTY"}));
    // A key of two fields joined.
    ASSERT_EQ(index_on(t, "both", "LEFT(name, 1) + UPPER(name)").number, 0);
    // The first letter keeps its case: AALICE and BBETTY come before aAARON, bBOB and cCARL,
    // because capitals sort below small letters.
    EXPECT_EQ(walk(t), (Names{"Alice", "BETTY", "aaron", "bob", "carl"}));
}

TEST_F(CursorTags, ExpressionTagsReopenAndKeepBeingMaintained) {
    std::string path = make_table("t", {"b", "c", "a"});
    {
        auto t = Table_Object::use(stack, String(path.c_str()), false, false);
        ASSERT_EQ(index_on(t, "up", "UPPER(name)").number, 0);
        ASSERT_EQ(index_on(t, "few", "name", "num < 3").number, 0);
        t->close(false);
    }
    auto t = Table_Object::use(stack, String(path.c_str()), false, false);
    // Both tags come back with the table, without the index file being named.
    ASSERT_EQ(t->cnt_indizes(), 2u);
    internal_indexdef_st d;
    ASSERT_TRUE(t->get_index_info(0, &d));
    EXPECT_EQ(d.name.u8str(), "UP");
    EXPECT_EQ(d.key_expression.u8str(), "UPPER(name)");
    EXPECT_EQ(d.plain_field, 1);
    ASSERT_TRUE(t->get_index_info(1, &d));
    EXPECT_EQ(d.for_expression.u8str(), "num < 3");
    // A slot past the last tag is answered with false, not with an error, so a caller can count up
    // until it fails.
    EXPECT_FALSE(t->get_index_info(2, &d));
    // The choice of controlling tag does not outlast the close: few was controlling before, and
    // now no tag is.
    EXPECT_FALSE(t->get_current_index_info(&d));

    t->select_index_tag(stack, String("up"), seek_current);
    ASSERT_TRUE(t->get_current_index_info(&d));
    EXPECT_EQ(d.name.u8str(), "UP");
    // The records were b, c, a with NUM 1, 2, 3; record 1 becomes d and a fourth record "0" with
    // NUM 1 follows.
    set_name(t, 1, "d");
    t->begin_append();
    t->set_field_string(0, String("0"));
    t->set_field_integer(1, integer_type_st{1});
    t->update(stack);
    EXPECT_EQ(walk(t), (Names{"0", "a", "c", "d"}));
    // few was not controlling during these changes, yet it must have followed them; a stays out
    // because its NUM is 3.
    t->select_index_tag(stack, String("few"), seek_current);
    EXPECT_EQ(walk(t), (Names{"0", "c", "d"}));  // NUM 1, 2, 1
}

// Expression keys under a FOR, sorted in runs on a scratch file (a budget
// of a few dozen keys) or in memory: the same index file, byte for byte.
TEST_F(CursorTags, ForTagsSortedInRunsEqualTagsSortedInMemory) {
    std::vector<std::string> names;
    // The number repeats every 97 records and the letter every 2, so 900 records share 194 names.
    // Equal keys are thus plentiful, and both ways of sorting have to order them alike.
    for (int i = 0; i < 900; ++i) names.push_back((i % 2 ? "x" : "Y") + std::to_string(i * 7919 % 97));
    std::string files[2];
    for (int budget = 0; budget < 2; ++budget) {
        std::string path = make_table(budget ? "runs" : "memory", names);
        auto t = Table_Object::use(stack, String(path.c_str()), false, false);
        // The budget has to be set before the tags are built, as it bears on the sorting done
        // there.
        if (budget) static_cast<Table_Object_TarvoDbf*>(t.get())->dbf()->set_sort_budget(1500);
        ASSERT_EQ(index_on(t, "up", "UPPER(name)", "num > 100").number, 0);
        ASSERT_EQ(index_on(t, "few", "num", "num < 50").number, 0);
        std::vector<std::string> few = walk(t);
        // NUM runs from 1 to 900: num < 50 keeps 1 to 49, led by the first record, and num > 100
        // keeps 101 to 900, which is 800.
        ASSERT_EQ(few.size(), 49u);
        EXPECT_EQ(few.front(), names[0]);
        t->select_index_tag(stack, String("up"), seek_current);
        EXPECT_EQ(walk(t).size(), 800u);
        t->close(false);
        // Dropping the last three letters leaves the dot, so memory.dbf becomes memory.cdx.
        files[budget] = read_file(path.substr(0, path.size() - 3) + "cdx");
    }
    // Two empty strings would pass the comparison below, so this makes sure that there is
    // something to compare.
    EXPECT_FALSE(files[0].empty());
    EXPECT_EQ(files[0], files[1]);
}

TEST_F(CursorTags, RecordsMoveInAndOutOfAForOnChange) {
    auto t = open_table({"a", "b", "c", "d"});  // NUM 1..4
    ASSERT_EQ(index_on(t, "big", "name", "num > 2").number, 0);
    EXPECT_EQ(walk(t), (Names{"c", "d"}));
    set_num(t, 3, 1);  // c leaves
    EXPECT_EQ(walk(t), (Names{"d"}));
    set_num(t, 2, 5);  // b enters
    EXPECT_EQ(walk(t), (Names{"b", "d"}));
    // d becomes a2 while its NUM stays 4: the old key must go and the new one sort before b.
    set_name(t, 4, "a2");  // key changes inside the FOR
    EXPECT_EQ(walk(t), (Names{"a2", "b"}));
    set_num(t, 2, 0);
    set_num(t, 4, 0);  // every key gone
    // With the tag empty, movefirst has to end at eof at once.
    EXPECT_EQ(walk(t), Names{});
    // Record 3 has no key in the controlling tag at this point; it is reached by number and put
    // into a tag that had been emptied.
    set_num(t, 3, 9);  // back in
    EXPECT_EQ(walk(t), (Names{"c"}));
    t->unselect_index();
    // Without the tag the order is that of the record numbers, where record 4 is now a2.
    EXPECT_EQ(walk(t), (Names{"a", "b", "c", "a2"}));
}

TEST_F(CursorTags, CreatingTagsRaisesTheErrorsOfTheSlot) {
    auto t = open_table({"bob", "BOB"});
    // The FOR gives a number, not a logical value.
    EXPECT_EQ(index_on(t, "n", "name", "num").number, 1127);
    EXPECT_EQ(index_on(t, "total sales", "name").number, 1899);
    EXPECT_EQ(index_on(t, "name_far_too_long", "name").number, 1888);
    // bob and BOB both give the key BOB, which a candidate tag may hold once.
    RaisedError unique = index_on(t, "cand", "UPPER(name)", "", true);
    EXPECT_EQ(unique.number, 1884);
    EXPECT_NE(unique.message.find("CAND"), std::string::npos) << unique.message;
    // The name n is still free, because the failed attempt above left no tag behind.
    ASSERT_EQ(index_on(t, "n", "name").number, 0);
    // Tag names are compared without regard to case, so N collides with n even though the key
    // differs.
    RaisedError dup = index_on(t, "N", "num");
    EXPECT_EQ(dup.number, 1898);
    EXPECT_EQ(t->cnt_indizes(), 1u);
}

TEST_F(CursorTags, ADuplicateCandidateKeyOnCommitRevertsTheRecord) {
    auto t = open_table({"bob", "carl"});
    ASSERT_EQ(index_on(t, "cand", "UPPER(name)", "", true).number, 0);
    t->go(stack, 2);
    t->set_field_string(0, String("BOB"));
    // Record 2 would get the key BOB, which record 1 already holds through bob.
    RaisedError e = raised([&] { t->update(stack); });
    EXPECT_EQ(e.number, 1884);
    EXPECT_NE(e.message.find("CAND"), std::string::npos) << e.message;
    // The failed commit restores the buffered record, and the walk below shows that the tag still
    // has both of its old keys.
    EXPECT_EQ(name_of(t), "carl");
    EXPECT_EQ(walk(t), (Names{"bob", "carl"}));
}

TEST_F(CursorTags, DroppingTags) {
    auto t = open_table({"b", "a"});
    ASSERT_EQ(index_on(t, "n", "name").number, 0);
    ASSERT_EQ(index_on(t, "up", "UPPER(name)").number, 0);
    RaisedError e = raised([&] { t->drop_index(stack, String("nosuch")); });
    EXPECT_EQ(e.number, 1683);
    t->drop_index(stack, String("up"));  // the controlling tag
    EXPECT_EQ(t->cnt_indizes(), 1u);
    internal_indexdef_st d;
    EXPECT_FALSE(t->get_current_index_info(&d));
    // The order falls back to the record numbers; had the remaining tag n taken over, a would come
    // first.
    EXPECT_EQ(walk(t), (Names{"b", "a"}));
    t->drop_all_indizes(stack);
    EXPECT_EQ(t->cnt_indizes(), 0u);
    // The exclusive cursor must be closed first, or the shared use below would fail with 1705.
    t->close(false);

    std::string path = dir / std::string("t.dbf");
    auto shared = Table_Object::use(stack, String(path.c_str()), true, false);
    // Tag n is already gone, so 110 and not 1683 shows that the access is checked before the name
    // is looked up.
    EXPECT_EQ(raised([&] { shared->drop_index(stack, String("n")); }).number, 110);
    EXPECT_EQ(index_on(shared, "n", "name").number, 110);
}

// The fixture's table names a database container; a copy with the
// backlink zeroed opens with its two tags.
TEST_F(CursorTags, FixtureTagsOpenWithTheirExpressions) {
    SKIP_WITHOUT_FIXTURES();
    fs::path dbf = dir.path() / "cdxsmall.dbf";
    fs::copy_file(fixture("t30-cdx-small.dbf"), dbf);
    fs::copy_file(fixture("t30-cdx-small.cdx"), dir.path() / "cdxsmall.cdx");
    // copy_file carries the permissions over too, so a read-only fixture would give a copy that
    // cannot be written below.
    fs::permissions(dbf, fs::perms::owner_write, fs::perm_options::add);
    Bytes b;
    {
        std::ifstream in(dbf, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Bytes 8 and 9 give the length of the header; the backlink fills its last 263 bytes, and the
    // records start right behind it.
    size_t header = le16(b, 8);
    std::fill(b.begin() + static_cast<long>(header - 263), b.begin() + static_cast<long>(header), 0);
    write_bytes(dbf.string(), b);

    auto t = Table_Object::use(stack, String(dbf.c_str()), true, true);
    ASSERT_EQ(t->cnt_indizes(), 2u);
    internal_indexdef_st d;
    ASSERT_TRUE(t->get_index_info(1, &d));
    EXPECT_EQ(d.name.u8str(), "COD");
    EXPECT_EQ(d.for_expression.u8str(), ".NOT.DELETED()");
    EXPECT_EQ(d.candidate, true);
    auto* dbf_file = static_cast<Table_Object_TarvoDbf*>(t.get())->dbf();
    // The FOR has been compiled to a program, not just read as text.
    EXPECT_NE(dbf_file->get_tag(1)->for_program(), nullptr);
    t->select_index_tag(stack, String("denumire"), seek_current);
    t->movefirst(stack);
    EXPECT_EQ(t->recno(), 1u);
    char key[64];
    // The key of the current record goes into the buffer and its length is returned; the key is
    // compared by length, not as a terminated string.
    size_t n = t->eval_index_key(stack, key, sizeof key);
    EXPECT_EQ(n, 36u);
    EXPECT_EQ(std::string(key, 7), "AGENTUL");
}

}  // namespace
}  // namespace tarvokit::test
