// Record changes and their commit: appends with autoincrement values,
// revert, deletion, unchanged records, the header, and failures half way.
#include <gtest/gtest.h>

#include <ctime>

#include "commit_harness.h"
#include "tables/format/dbf_format.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Field positions count from zero and follow the order in which id_and_name lists the fields, so
// the two must change together.
constexpr size_t ID = 0, NAME = 1;

std::vector<fielddef_st> id_and_name(uint64_t next = 1, uint64_t step = 1) {
    return {autoinc("id", next, step), def(2, "name", 10)};
}

// Appends a record whose name is `name` and answers its number.
uint64_t append(DbfFile& t, std::string const& name) {
    // Only the name is set here; the id is left for update to fill in from the table's next
    // autoincrement value. The record number is read after update, when the new record is stored
    // and current.
    t.begin_append();
    t.set_string(NAME, str(name));
    t.update(nullptr);
    return t.recno();
}

// A disk table of id and name with `n` records named r1, r2, ...
std::string disk_table(TempDir const& dir, int n) {
    std::string path = dir / "t.dbf";
    // The table is created and closed first, then reopened shared for the appends and closed again
    // on return, so a test gets a path with no open table behind it. With a next value and step of
    // 1, record i holds id i.
    create_disk_table(path, id_and_name());
    auto t = open_table(path);
    for (int i = 1; i <= n; ++i) append(*t, "r" + std::to_string(i));
    return path;
}

}  // namespace

// Follows two blank appends through both the table object and the bytes of its file.
TEST(Commit, BlankAppendGetsAutoincrementAndGrowsTheCount) {
    auto t = create_memory(id_and_name());
    for (int64_t expected = 1; expected <= 2; ++expected) {
        t->begin_append();
        EXPECT_TRUE(t->append_pending());
        t->update(nullptr);
        EXPECT_FALSE(t->append_pending());
        EXPECT_EQ(t->recno(), static_cast<uint64_t>(expected));
        EXPECT_EQ(int_of(*t, ID), expected);
        Bytes file = file_bytes(t->get_file());
        // Bytes 4 to 7 of the header hold the record count. The first field descriptor starts at
        // byte 32 and keeps its next autoincrement value at bytes 19 to 22, so after the second
        // append the count reads 2 and the next value 3.
        EXPECT_EQ(le32(file, 4), static_cast<uint32_t>(expected));
        EXPECT_EQ(le32(file, 32 + 19), static_cast<uint32_t>(expected + 1));  // next value
    }
    // Moving away and back shows that the ids were stored in the records and not just held for the
    // current one.
    t->go_top();
    EXPECT_EQ(int_of(*t, ID), 1);
    t->go_next();
    EXPECT_EQ(int_of(*t, ID), 2);
}

TEST(Commit, RevertOfAnAppendWritesNothing) {
    auto t = create_memory(id_and_name());
    append(*t, "kept");
    Bytes before = file_bytes(t->get_file());
    t->begin_append();
    t->set_string(NAME, str("dropped"));
    t->revert();
    EXPECT_TRUE(t->eof());
    EXPECT_FALSE(t->append_pending());
    // An update after the revert must find nothing left to commit. Comparing the whole file also
    // covers the header, so neither the count nor the next autoincrement value may have moved.
    t->update(nullptr);
    EXPECT_EQ(file_bytes(t->get_file()), before);
    EXPECT_EQ(t->reccount(), 1u);
}

// One revert must undo both kinds of pending change, the field value and the deletion mark, since
// no update came between them.
TEST(Commit, RevertOfAChangeRestoresTheRecord) {
    auto t = create_memory(id_and_name());
    append(*t, "first");
    t->go_top();
    t->set_string(NAME, str("changed"));
    t->delete_record();
    t->revert();
    EXPECT_EQ(text_at(*t, NAME), "first");
    EXPECT_FALSE(t->deleted());
}

TEST(Commit, UnchangedUpdateNeitherWritesNorLocks) {
    TempDir dir;
    std::string path = disk_table(dir, 3);
    auto* watched = new WatchedFile(open_file(str(path), FileRead | FileWrite | FileShared));
    std::unique_ptr<DbfFile> t(DbfFile::open(watched));
    t->go_to(nullptr, 2);
    // Opening and positioning may leave entries of their own, so the logs are emptied just before
    // the calls under test.
    watched->writes.clear();
    watched->locks.clear();
    t->update(nullptr);
    t->set_string(NAME, str("r2"));  // the same bytes again
    t->update(nullptr);
    EXPECT_TRUE(watched->writes.empty());
    EXPECT_TRUE(watched->locks.empty());
    t->set_string(NAME, str("other"));
    t->update(nullptr);
    ASSERT_EQ(watched->writes.size(), 1u);  // the record only, no header
    // Record 2 starts one record length past the header, because record 1 lies directly after the
    // header.
    EXPECT_EQ(watched->writes[0].position,
              static_cast<int64_t>(t->header_length() + t->record_length()));
    // A record's lock byte is found by counting down from the lock base by the record number, so
    // record 2 locks base - 2. The comparison with the whole list also proves that nothing else
    // was locked, the header included.
    EXPECT_EQ(watched->locks, std::vector<int64_t>{static_cast<int64_t>(t->lock_base() - 2)});
    EXPECT_FALSE(t->isrlocked(2));  // the lock update took is given back
}

TEST(Commit, DeleteAndRecallChangeOnlyTheDeletionByte) {
    TempDir dir;
    std::string path = disk_table(dir, 6);
    auto t = open_table(path);
    Bytes before = file_bytes(t->get_file());
    // Record 5 has four records before it, and the deletion flag is the first byte of a record.
    size_t flag = t->header_length() + 4 * t->record_length();
    t->go_to(nullptr, 5);
    t->delete_record();
    EXPECT_TRUE(t->deleted());
    t->update(nullptr);
    Bytes after = file_bytes(t->get_file());
    // This must stop the test on a mismatch, because the loop below indexes both arrays by the
    // length of one.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (i == flag)
            EXPECT_EQ(after[i], '*');
        else
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
    // Record 5 is still current after the update, so recall needs no new positioning. The file
    // must return to its earlier bytes exactly.
    t->recall();
    t->update(nullptr);
    EXPECT_EQ(file_bytes(t->get_file()), before);
}

TEST(Commit, AutoincrementValuesAlreadyInANewRecord) {
    struct {
        int64_t held;
        int64_t kept;
        uint32_t next_after;
    } const cases[] = {
        {50, 50, 51},  // at or past the next value: the next value moves past it
        {10, 10, 11},
        {5, 5, 10},    // below it: kept, next value unchanged
    };
    for (auto const& c : cases) {
        // Each case starts with a fresh table whose next value is 10, so 50 is past it, 10 is
        // equal to it and 5 is below it.
        auto t = create_memory(id_and_name(10));
        // The id is normally assigned by the table; this lets the test put its own value into the
        // pending record before update looks at it.
        t->set_autoinc_fields_readwrite();
        t->begin_append();
        set_int(*t, ID, c.held);
        t->update(nullptr);
        EXPECT_EQ(int_of(*t, ID), c.kept);
        EXPECT_EQ(le32(file_bytes(t->get_file()), 32 + 19), c.next_after) << c.held;
    }
}

TEST(Commit, StepFiveKeepsTheDescriptorsKeptBytes) {
    Bytes image = created_image(id_and_name(100, 5));
    // Fills the last eight bytes of the descriptor with a recognisable pattern, 0xB8 to 0xBF, so
    // that a rewrite which cleared or rebuilt them would show.
    for (size_t i = 24; i < 32; ++i) image[32 + i] = static_cast<uint8_t>(0xA0 + i);
    auto t = open_image(image);
    for (int64_t expected : {100, 105, 110}) {
        t->begin_append();
        t->update(nullptr);
        EXPECT_EQ(int_of(*t, ID), expected);
    }
    Bytes after = file_bytes(t->get_file());
    // Three appends use 100, 105 and 110, which leaves 115 as the next value. The step itself sits
    // in byte 23 of the descriptor and must stay 5.
    EXPECT_EQ(le32(after, 32 + 19), 115u);
    EXPECT_EQ(after[32 + 23], 5);
    for (size_t i = 24; i < 32; ++i) EXPECT_EQ(after[32 + i], 0xA0 + i);
    EXPECT_EQ(std::memcmp(after.data() + 32, image.data() + 32, 19), 0);  // name .. flags
}

TEST(Commit, RaisingAnAutoincrementValueMovesTheNextValue) {
    auto t = create_memory(id_and_name());
    // The two appends take ids 1 and 2 and leave 3 as the next value, so storing 40 in record 1 is
    // a real jump.
    append(*t, "a");
    append(*t, "b");
    t->set_autoinc_fields_readwrite();
    t->go_top();
    set_int(*t, ID, 40);
    t->update(nullptr);
    EXPECT_EQ(le32(file_bytes(t->get_file()), 32 + 19), 41u);
    set_int(*t, ID, 7);  // lowered: nothing to move
    t->update(nullptr);
    EXPECT_EQ(le32(file_bytes(t->get_file()), 32 + 19), 41u);
    // With the fields read-only again the append takes the stored next value, 41, although the
    // highest id left in the table is 2.
    t->set_autoinc_fields_readonly();
    append(*t, "c");
    EXPECT_EQ(int_of(*t, ID), 41);
}

TEST(Commit, TemporaryFileKeepsItsHeader) {
    TempDir dir;
    createopts_st opts = options();
    std::vector<fielddef_st> defs = id_and_name();
    File* file = create_file(str(dir / "cursor.tmp"), FileTemporary);
    std::unique_ptr<DbfFile> t(DbfFile::create(file, &opts, defs.data(), defs.size()));
    Bytes header = file_bytes(t->get_file());
    // Keeps only the 32 bytes ahead of the field descriptors. They include the record count, so
    // the stored count stays as it was at creation while reccount must still answer 2.
    header.resize(32);
    append(*t, "one");
    append(*t, "two");
    Bytes after = file_bytes(t->get_file());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), after.begin()));
    // The length is exact: no end-of-file byte follows the last record.
    EXPECT_EQ(after.size(), t->header_length() + 2 * t->record_length());
    EXPECT_EQ(t->reccount(), 2u);
}

TEST(Commit, HeaderDateIsTheDateOfTheWrite) {
    Bytes image = created_image(id_and_name());
    // Sets an old date, so the checks below pass only if the append rewrites all three date bytes.
    image[1] = 1;
    image[2] = 1;
    image[3] = 1;
    auto t = open_image(image);
    append(*t, "now");
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Bytes after = file_bytes(t->get_file());
    // The header stores the year as two digits and tm_year counts from 1900, so 2024 is 124 there
    // and 24 in the file. last_modified must bring back the full year.
    EXPECT_EQ(after[1], local.tm_year % 100);
    EXPECT_EQ(after[2], local.tm_mon + 1);
    EXPECT_EQ(after[3], local.tm_mday);
    int y, m, d;
    t->last_modified(&y, &m, &d);
    EXPECT_EQ(y, local.tm_year + 1900);
}

TEST(Commit, ReadOnlyTableRefusesWithNothingWritten) {
    TempDir dir;
    std::string path = disk_table(dir, 2);
    // The table opened here is a temporary that is closed at the end of the statement, before the
    // next open.
    Bytes before = file_bytes(open_table(path, FileRead)->get_file());
    auto t = open_table(path, FileRead | FileShared);
    t->go_top();
    t->set_string(NAME, str("changed"));
    // The change is accepted in memory; the refusal comes at update, for a changed record and for
    // an append alike.
    EXPECT_TRUE(throws<dbf_error_file_readonly>([&] { t->update(nullptr); }));
    t->begin_append();
    EXPECT_TRUE(throws<dbf_error_file_readonly>([&] { t->update(nullptr); }));
    EXPECT_FALSE(t->lock());  // a pending append has no record to lock
    t->revert();
    t->go_top();
    // Without write access lock reports success but takes nothing, which is why isrlocked still
    // answers false.
    EXPECT_TRUE(t->lock());  // no lock without write access
    EXPECT_FALSE(t->isrlocked(1));
    // The shared open has to end first, since the check opens the file without FileShared.
    t.reset();
    EXPECT_EQ(file_bytes(open_table(path, FileRead)->get_file()), before);
}

// At either end of file nothing is written, and the change is dropped
// from the shown record too: the record read is the one stored.
TEST(Commit, NothingToCommitAtTheEnds) {
    auto t = create_memory(id_and_name());
    append(*t, "only");
    t->go_top();
    // Stepping back from the first record sets bof while that record's contents stay on show, so
    // update has a visible record to restore.
    t->go_prev();
    ASSERT_TRUE(t->bof());
    Bytes before = file_bytes(t->get_file());
    t->set_string(NAME, str("at bof"));
    t->update(nullptr);
    EXPECT_EQ(text_at(*t, NAME), "only");
    t->go_eof();
    t->set_string(NAME, str("at eof"));
    t->update(nullptr);
    // The record shown at end of file is blank, so dropping the change gives an empty name.
    EXPECT_EQ(text_at(*t, NAME), "");
    EXPECT_EQ(file_bytes(t->get_file()), before);
    EXPECT_EQ(t->reccount(), 1u);
    EXPECT_FALSE(t->lock());
    EXPECT_FALSE(t->unlock_record());
    // Record numbers start at 1, so 0 is out of range.
    EXPECT_TRUE(throws<dbf_error_record_out_of_range>([&] { t->go_to(nullptr, 0); }));
    t->go_top();
    EXPECT_EQ(text_at(*t, NAME), "only");
}

// A public operation entered from inside update (here from the middle of
// its write) is refused; the append fails whole.
TEST(Commit, ReentryIsIllegalRecursion) {
    auto* watched = new WatchedFile(memory_file_of(created_image(id_and_name())));
    std::unique_ptr<DbfFile> t(DbfFile::open(watched));
    // This append runs before the hook is set, so it goes through undisturbed and leaves a count
    // of 1 to compare with.
    append(*t, "first");
    bool refused = false, entered = false;
    watched->before_write = [&](size_t, int64_t, void const*, size_t) {
        // Only the first write tries to re-enter; without this guard the retry at the end would be
        // broken off as well.
        if (entered) return;
        entered = true;
        refused = throws<dbf_illegal_recursion>([&] { t->go_top(); }) &&
                  throws<dbf_illegal_recursion>([&] { t->lock(); }) &&
                  throws<dbf_illegal_recursion>([&] { t->delete_record(); }) &&
                  throws<dbf_illegal_recursion>([&] { t->set_string(NAME, str("x")); });
        // Unlike the four calls above, this one is not caught here. Its exception passes through
        // the write and out of the outer update, which makes the append fail.
        t->update(nullptr);
    };
    t->begin_append();
    EXPECT_TRUE(throws<dbf_illegal_recursion>([&] { t->update(nullptr); }));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(t->append_pending());
    EXPECT_EQ(t->reccount(), 1u);
    t->update(nullptr);  // the mark was dropped on the way out
    EXPECT_EQ(t->reccount(), 2u);
}

// The header write fails after the record was written: count, record
// number and file length are as before, the append stays pending, and the
// table opens for writing afterwards.
TEST(Commit, FailedAppendLeavesNoRecordBehind) {
    TempDir dir;
    std::string path = disk_table(dir, 2);
    auto* watched = new WatchedFile(open_file(str(path), FileRead | FileWrite | FileShared));
    std::unique_ptr<DbfFile> t(DbfFile::open(watched));
    int64_t length = watched->size();
    watched->before_write = [](size_t, int64_t position, void const*, size_t) {
        // The header is the write at position 0, so the record's own write goes through and
        // lengthens the file before the failure.
        if (position == 0) throw file_write_failed();
    };
    t->begin_append();
    t->set_string(NAME, str("lost"));
    uint64_t recno = t->recno();
    EXPECT_TRUE(throws<file_write_failed>([&] { t->update(nullptr); }));
    EXPECT_TRUE(t->append_pending());
    EXPECT_EQ(t->recno(), recno);
    // The record already written must be cut off again for the length to match.
    EXPECT_EQ(watched->size(), length);
    EXPECT_NO_THROW(open_table(path));
    // An empty function makes the watched file pass writes straight on, so the same pending append
    // can be retried with its name intact.
    watched->before_write = nullptr;
    t->update(nullptr);
    EXPECT_EQ(t->recno(), 3u);
    EXPECT_EQ(text_at(*t, NAME), "lost");
    // The failed attempt must not use up an autoincrement value: the retry gets 3, not 4.
    EXPECT_EQ(int_of(*t, ID), 3);
    t->revert();  // nothing pending any more
    t->go_bottom();
    EXPECT_EQ(t->recno(), 3u);
}

TEST(Commit, ChangesInTheMiddleOfAScan) {
    Bytes image = created_image(id_and_name());
    auto t = open_image(image);
    for (int i = 1; i <= 50; ++i) append(*t, "r" + std::to_string(i));
    t->go_top();
    int seen = 0;
    while (!t->eof()) {
        ++seen;
        EXPECT_EQ(text_at(*t, NAME), "r" + std::to_string(seen));
        if (seen % 3 == 0) {
            // Sets the name to what it already holds, so the deletion mark is the only real change
            // in every third record.
            t->set_string(NAME, str("r" + std::to_string(seen)));
            t->delete_record();
            t->update(nullptr);
        }
        // The step must continue from the record just updated; a commit that moved the position
        // would repeat or skip a name and break the count of 50.
        t->go_next();
    }
    EXPECT_EQ(seen, 50);
    // Record 9 is a multiple of 3, so it was deleted during the scan; reading it again shows that
    // the mark was stored.
    t->go_to(nullptr, 9);
    EXPECT_TRUE(t->deleted());
}
