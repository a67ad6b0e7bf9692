// The write protocol of a commit's index changes: an exclusive table's run
// of statements sets the change mark once and writes its nodes and headers
// when it ends, leaving the same file as a shared writer making the same
// changes; a shared statement's changes are stores into the index file's
// mapping, with a write call only for nodes appended at its end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <string>

#include "commit_harness.h"
#include "tables/index/index_file.h"

namespace tarvokit::test {
namespace {

constexpr size_t NAME = 0, NUM = 1;
constexpr int exclusive = FileRead | FileWrite;
constexpr int shared = FileRead | FileWrite | FileShared;

Bytes read_all(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string cdx_of(std::string const& dbf) { return dbf.substr(0, dbf.size() - 3) + "cdx"; }

bool marked(std::string const& cdx) {
    Bytes b = read_all(cdx);
    return b.size() > 20 && std::memcmp(b.data() + 16, IndexFile::change_mark, 4) == 0;
}

// How many marks and clears the file's stamp has counted.
uint32_t stamp_count(std::string const& cdx) { return le32(read_all(cdx), 20); }

// Opened again to read, the table's index is unmarked and its tags hold
// the keys of the records.
void expect_sound_when_reopened(std::string const& path) {
    auto again = open_with_tags(path, FileRead);
    EXPECT_FALSE(again->get_index_file()->damaged());
    expect_tags_match(again.get());
}

// The same statements whatever the open: appends, key changes, deletions;
// enough of them to split leaves and grow a level. `after_first` runs once
// the first statement has returned.
template <typename Check>
void run_statements(DbfFile* t, Check&& after_first) {
    std::mt19937 rng(29);
    for (int step = 0; step < 1200; ++step) {
        if (rng() % 3 != 0) {
            t->begin_append();
            t->set_string(NAME, str("A" + std::to_string(rng() % 700)));
            set_int(*t, NUM, static_cast<int64_t>(rng() % 1000) - 500);
        } else {
            t->go_to(nullptr, 1 + rng() % t->reccount());
            t->set_string(NAME, str("B" + std::to_string(rng() % 700)));
            set_int(*t, NUM, static_cast<int64_t>(rng() % 1000));
            if (rng() % 4 == 0) t->delete_record();
        }
        t->update(nullptr);
        if (step == 0) after_first();
    }
}

// The version word of every tag header in the file (the one field a run
// and a series of statements write differently), and the stamp, blanked.
Bytes without_versions_and_stamp(Bytes b, DbfFile* t) {
    std::memset(b.data() + 16, 0, IndexFile::stamp_size);
    for (size_t i = 0; i < t->cnt_tags(); ++i) std::memset(b.data() + t->get_tag(i)->header_offset() + 8, 0, 4);
    return b;
}

TEST(IndexRuns, ExclusiveRunMarksOnceAndLeavesTheSharedWritersFile) {
    TempDir dir;
    std::string run_path = make_tagged_table(dir, "run.dbf", 200);
    std::string each_path = make_tagged_table(dir, "each.dbf", 200);
    uint32_t before = stamp_count(cdx_of(run_path));
    ASSERT_FALSE(marked(cdx_of(run_path)));
    {
        auto t = open_with_tags(run_path, exclusive);
        run_statements(t.get(), [&] {
            EXPECT_TRUE(marked(cdx_of(run_path)));
            EXPECT_EQ(stamp_count(cdx_of(run_path)), before + 1);
        });
        // Still the one mark of the first statement.
        EXPECT_TRUE(marked(cdx_of(run_path)));
        EXPECT_EQ(stamp_count(cdx_of(run_path)), before + 1);
        expect_tags_match(t.get());
    }
    EXPECT_FALSE(marked(cdx_of(run_path)));
    EXPECT_EQ(stamp_count(cdx_of(run_path)), before + 2);
    {
        auto t = open_with_tags(each_path, shared);
        run_statements(t.get(), [] {});
    }
    auto run = open_with_tags(run_path, FileRead);
    auto each = open_with_tags(each_path, FileRead);
    ASSERT_FALSE(run->get_index_file()->damaged());
    expect_tags_match(run.get());
    expect_tags_match(each.get());
    Bytes run_bytes = read_all(cdx_of(run_path)), each_bytes = read_all(cdx_of(each_path));
    ASSERT_EQ(run_bytes.size(), each_bytes.size());
    EXPECT_TRUE(without_versions_and_stamp(run_bytes, run.get()) ==
                without_versions_and_stamp(each_bytes, each.get()));
    // The run raised each tag's version once; the shared writer once for
    // each statement that changed the tag.
    for (size_t i = 0; i < run->cnt_tags(); ++i) {
        uint64_t at = run->get_tag(i)->header_offset() + 8;
        EXPECT_EQ(le32(run_bytes, at), 2u) << i;  // the build's, then the run's
        EXPECT_GT(le32(each_bytes, at), 700u) << i;
    }
}

// A run that leaves more nodes than the cache holds writes the oldest on
// the way (the mark is down) and the rest at its end.
TEST(IndexRuns, RunLargerThanTheCacheSpillsAndStaysWhole) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "t.dbf", 50);
    {
        auto t = open_with_tags(path, exclusive);
        t->get_index_file()->cache().set_capacity(3);
        run_statements(t.get(), [] {});
        expect_tags_match(t.get());
    }
    auto t = open_with_tags(path, FileRead);
    ASSERT_FALSE(t->get_index_file()->damaged());
    expect_tags_match(t.get());
}

// A statement refused before its first index write (a duplicate candidate
// key) leaves the run as it was: no damage, nothing to build again.
TEST(IndexRuns, StatementRefusedBeforeItsWritesKeepsTheRun) {
    TempDir dir;
    std::string path = dir / "c.dbf";
    create_disk_table(path, {def(2, "name", 10), def(3, "num")});
    {
        auto t = open_table(path, exclusive);
        createopts_st o{};
        internal_indexdef_st d = tag_def("num", "num");
        d.candidate = true;
        t->create_index_tag(nullptr, &o, &d);
    }
    auto t = open_with_tags(path, exclusive);
    for (int i = 1; i <= 30; ++i) {
        t->begin_append();
        set_int(*t, NUM, i);
        t->update(nullptr);
    }
    t->begin_append();
    set_int(*t, NUM, 7);
    EXPECT_THROW(t->update(nullptr), dbf_unique_key_violation);
    EXPECT_FALSE(t->get_index_file()->damaged());
    EXPECT_TRUE(t->get_index_file()->run_open());
    set_int(*t, NUM, 31);
    t->update(nullptr);
    EXPECT_EQ(t->reccount(), 31u);
    expect_tags_match(t.get());
    t.reset();
    expect_sound_when_reopened(path);
}

// The read and write calls this process makes (a record write is one, a
// coalesced run of nodes one; stores into a mapping are none).
struct io_calls_st {
    uint64_t reads = 0, writes = 0;
};

io_calls_st io_calls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    io_calls_st calls;
    while (io >> name >> value) {
        if (name == "syscr:") calls.reads = value;
        if (name == "syscw:") calls.writes = value;
    }
    return calls;
}

template <typename Fn>
io_calls_st calls_of(Fn&& fn) {
    io_calls_st before = io_calls();
    fn();
    io_calls_st after = io_calls();
    return {after.reads - before.reads, after.writes - before.writes};
}

uint64_t size_of(std::string const& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// One REPLACE that moves the keys of both tags inside their leaves.
void move_both_keys(DbfFile* t, uint64_t record, int value) {
    t->go_to(nullptr, record);
    t->set_string(NAME, str("N" + std::to_string(value % 37) + "x"));
    set_int(*t, NUM, value * 7 % 101);
    t->update(nullptr);
}

void append_one(DbfFile* t, int value) {
    t->begin_append();
    t->set_string(NAME, str("A" + std::to_string(value)));
    set_int(*t, NUM, value);
    t->update(nullptr);
}

// A shared statement's index changes are stores into the mapping of the
// index file: beside the same statement on a table without tags it makes
// no read or write call but one per run of nodes appended at the file's
// end. It still marks and clears the mark once and raises each changed
// tag's version once.
TEST(IndexRuns, SharedStatementCallsTheIndexFileOnlyForNewNodes) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "t.dbf", 40);  // one leaf per tag
    std::string plain_path = dir / "p.dbf";
    create_disk_table(plain_path, {def(2, "name", 10), def(3, "num")});
    {
        // The same records: a change writes the same bytes of a record
        // into both tables, so that the calls differ only by the index's.
        auto p = open_table(plain_path, exclusive);
        for (int i = 1; i <= 40; ++i) {
            p->begin_append();
            p->set_string(NAME, str("N" + std::to_string(i % 37)));
            set_int(*p, NUM, i * 7 % 101);
            p->update(nullptr);
        }
    }
    auto t = open_with_tags(path, shared);
    auto p = open_table(plain_path, shared);
    move_both_keys(t.get(), 3, 3);
    move_both_keys(p.get(), 3, 3);
    uint32_t name_version = le32(read_all(cdx_of(path)), t->get_tag(0)->header_offset() + 8);
    uint32_t stamps = stamp_count(cdx_of(path));
    io_calls_st tagged = calls_of([&] { move_both_keys(t.get(), 5, 5); });
    io_calls_st untagged = calls_of([&] { move_both_keys(p.get(), 5, 5); });
    EXPECT_EQ(tagged.reads, untagged.reads);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer tree's type checks probe memory with write calls of
    // their own whenever their small cache of checked types misses, which
    // depends on where the objects lie; there the count says nothing.
    EXPECT_EQ(tagged.writes, untagged.writes);
#endif
    EXPECT_FALSE(marked(cdx_of(path)));
    EXPECT_EQ(stamp_count(cdx_of(path)), stamps + 2);
    EXPECT_EQ(le32(read_all(cdx_of(path)), t->get_tag(0)->header_offset() + 8), name_version + 1);

    // Appends split leaves: the new nodes of a statement go in one call.
    int grown = 0;
    for (int i = 0; i < 200; ++i) {
        uint64_t size = size_of(cdx_of(path));
        tagged = calls_of([&] { append_one(t.get(), 1000 + i); });
        untagged = calls_of([&] { append_one(p.get(), 1000 + i); });
        bool grew = size_of(cdx_of(path)) > size;
        grown += grew ? 1 : 0;
        EXPECT_EQ(tagged.reads, untagged.reads) << i;
        EXPECT_EQ(tagged.writes, untagged.writes + (grew ? 1 : 0)) << i;
    }
    EXPECT_GT(grown, 0);
    expect_tags_match(t.get());
    t.reset();
    expect_sound_when_reopened(path);
}

// An appended record's blank keys are moved by the change after it, whose
// delete takes the way down the append's insert left while the tag is
// unchanged since. Here another writer changes both tags in between, in
// the leaf of the blank entries: a blank key of an earlier record goes in
// before the appended one's, moving it along its leaf. The delete must go
// down again and take the entry where it now lies, and neither writer's
// entries may be lost.
TEST(IndexRuns, AnAppendedBlankKeyIsMovedWhereAnotherWriterLeftIt) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "t.dbf", 40);
    auto a = open_with_tags(path, shared);
    auto b = open_with_tags(path, shared);
    for (int round = 0; round < 12; ++round) {
        a->begin_append();
        a->update(nullptr);
        uint64_t appended = a->recno();
        b->go_to(nullptr, static_cast<uint64_t>(1 + round * 3));
        b->set_string(NAME, str(""));
        set_int(*b, NUM, 0);
        b->update(nullptr);
        a->go_to(nullptr, appended);
        a->set_string(NAME, str("M" + std::to_string(round)));
        set_int(*a, NUM, 500 + round);
        a->update(nullptr);
        expect_tags_match(a.get());
        ASSERT_FALSE(testing::Test::HasFailure()) << round;
    }
    b.reset();
    a.reset();
    expect_sound_when_reopened(path);
}

// A shared change of a field no tag reads leaves the index file alone: no
// index lock, no byte of the file written; a change of a key field takes
// the lock and writes.
TEST(IndexRuns, SharedChangeOfAFieldNoTagReadsLeavesTheIndexAlone) {
    TempDir dir;
    std::string path = dir / "t.dbf";
    create_disk_table(path, {def(2, "name", 10), def(3, "num"), def(2, "note", 10)});
    {
        auto t = open_table(path, exclusive);
        for (int i = 1; i <= 30; ++i) {
            t->begin_append();
            t->set_string(NAME, str("N" + std::to_string(i)));
            set_int(*t, NUM, i);
            t->update(nullptr);
        }
        createopts_st o{};
        internal_indexdef_st name = tag_def("name", "name"), num = tag_def("num", "num");
        t->create_index_tag(nullptr, &o, &name);
        t->create_index_tag(nullptr, &o, &num);
    }
    constexpr size_t NOTE = 2;
    auto t = open_with_tags(path, shared);
    IndexFile* cdx = t->get_index_file();
    Bytes before = read_all(cdx_of(path));
    uint64_t locks = cdx->lock_counter();
    for (uint64_t r = 1; r <= 30; ++r) {
        t->go_to(nullptr, r);
        t->set_string(NOTE, str("note " + std::to_string(r)));
        t->update(nullptr);
    }
    EXPECT_EQ(cdx->lock_counter(), locks);
    EXPECT_EQ(read_all(cdx_of(path)), before);
    // The same after an append, whose blank keys the tags took.
    t->begin_append();
    t->update(nullptr);
    uint64_t appended = t->recno();
    locks = cdx->lock_counter();
    before = read_all(cdx_of(path));
    t->set_string(NOTE, str("blank"));
    t->update(nullptr);
    EXPECT_EQ(cdx->lock_counter(), locks);
    EXPECT_EQ(read_all(cdx_of(path)), before);
    t->go_to(nullptr, appended);
    set_int(*t, NUM, 77);
    t->update(nullptr);
    EXPECT_EQ(cdx->lock_counter(), locks + 1);
    EXPECT_NE(read_all(cdx_of(path)), before);
    expect_tags_match(t.get());
}

// An exclusive run makes no index call while it lasts.
TEST(IndexRuns, ExclusiveRunWritesOnlyRecordsUntilItEnds) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "t.dbf", 40);
    {
        auto t = open_with_tags(path, exclusive);
        move_both_keys(t.get(), 3, 4);
        io_calls_st calls = calls_of([&] {
            for (uint64_t r = 6; r <= 15; ++r) move_both_keys(t.get(), r, static_cast<int>(r));
        });
        // The records at most: the index waits for the run's end.
        EXPECT_LE(calls.writes, 10u);
        expect_tags_match(t.get());
    }
    auto t = open_with_tags(path, FileRead);
    expect_tags_match(t.get());
}

// A shared writer measures the table's length (the bound of the record
// numbers its tags may name) once, and again only after another open has
// changed the index: then the records that open appended are named by
// entries beside the changed key, and the change accepts them.
TEST(IndexRuns, SharedWriterMeasuresTheTableOnlyAfterAnotherChange) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "t.dbf", 40);
    auto* watched = new WatchedFile(open_file(str(path), shared));
    std::unique_ptr<DbfFile> t(DbfFile::open(watched));
    t->open_compound_auto_open_index_file(nullptr);
    auto append = [](DbfFile* table, int value) {
        table->begin_append();
        table->set_string(NAME, str("N" + std::to_string(value % 37) + "x"));
        set_int(*table, NUM, value * 7 % 101);
        table->update(nullptr);
    };
    move_both_keys(t.get(), 3, 3);
    watched->seeks_to_end = 0;
    for (int i = 0; i < 5; ++i) {
        append(t.get(), i);
        move_both_keys(t.get(), t->recno(), 100 + i);
        move_both_keys(t.get(), 4 + i, 4 + i);
    }
    EXPECT_EQ(watched->seeks_to_end, 0u);
    {
        auto other = open_with_tags(path, shared);
        for (int i = 0; i < 5; ++i) append(other.get(), 20);
    }
    EXPECT_NO_THROW(move_both_keys(t.get(), 20, 20));
    EXPECT_EQ(watched->seeks_to_end, 1u);
    EXPECT_NO_THROW(move_both_keys(t.get(), 21, 20));
    EXPECT_EQ(watched->seeks_to_end, 1u);
    t.reset();
    auto again = open_with_tags(path, FileRead);
    EXPECT_EQ(again->reccount(), 50u);
    EXPECT_FALSE(again->get_index_file()->damaged());
    expect_tags_match(again.get());
}

// An exclusive run holds an appended record's entry back from a plain tag
// until something reads or changes the tag. A change of another record
// whose checks put the entries in and which a candidate tag then refuses
// leaves the run sound: nothing is marked damaged or built again, and
// every tag holds each record once, then as after the table is closed.
TEST(IndexRuns, ARefusedChangeKeepsTheEntriesItsChecksPutIn) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "held.dbf", 40);
    {
        auto t = open_with_tags(path, exclusive);
        createopts_st o{};
        internal_indexdef_st cand = tag_def("cand", "num");
        cand.candidate = true;
        t->create_index_tag(nullptr, &o, &cand);
        t->set_order(nullptr);
        t->begin_append();
        t->update(nullptr);
        ASSERT_TRUE(t->get_tag(0)->holds_entry());
        ASSERT_TRUE(t->get_tag(1)->holds_entry());
        ASSERT_FALSE(t->get_tag(2)->holds_entry());
        t->go_to(nullptr, 1);
        t->set_string(NAME, str("Z"));
        set_int(*t, NUM, 14);  // the second record's
        EXPECT_THROW(t->update(nullptr), dbf_unique_key_violation);
        t->revert();
        EXPECT_FALSE(t->get_tag(0)->holds_entry());
        EXPECT_FALSE(t->get_index_file()->damaged());
        expect_tags_match(t.get());
    }
    expect_sound_when_reopened(path);
}

}  // namespace
}  // namespace tarvokit::test
