// Record and append locks of shared tables: the bytes they take, how they
// combine, what taking one merges into the current record, and how two
// opens of one table in one process exclude each other.
#include <gtest/gtest.h>

#include <atomic>

#include "commit_harness.h"
#include "tables/fields/fpt_file.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

constexpr size_t ID = 0, NAME = 1, CITY = 2, N1 = 3, N2 = 4;

// id, name, city and two nullable fields (their null bits share a byte).
std::string people(TempDir const& dir, int records) {
    std::string path = dir / "people.dbf";
    create_disk_table(path, {autoinc("id"), def(2, "name", 10), def(2, "city", 10),
                             nullable(def(2, "n1", 4)), nullable(def(2, "n2", 4))});
    auto t = open_table(path);
    for (int i = 1; i <= records; ++i) {
        t->begin_append();
        t->set_string(NAME, str("name" + std::to_string(i)));
        t->set_string(CITY, str("city" + std::to_string(i)));
        t->update(nullptr);
    }
    return path;
}

// A version 0x03 table of one character field with `records` records.
std::string dbase_table(TempDir const& dir, int records) {
    std::string path = dir / "old.dbf";
    write_bytes(path, with_records(raw_image(0x03, 0x03, {{"NAME", 'C', 8}}), records));
    return path;
}

}  // namespace

TEST(Locks, RecordSevenLocksTheByteSevenBelowTheBase) {
    TempDir dir;
    struct {
        std::string path;
        int64_t base;
    } const tables[] = {{people(dir, 9), 0x7FFFFFFE}, {dbase_table(dir, 9), 0x40000000}};
    for (auto const& table : tables) {
        auto t = open_table(table.path);
        ASSERT_EQ(static_cast<int64_t>(t->lock_base()), table.base);
        t->go_to(nullptr, 7);
        EXPECT_TRUE(t->lock());
        EXPECT_TRUE(t->isrlocked(7));
        EXPECT_TRUE(byte_locked_elsewhere(table.path, table.base - 7));
        EXPECT_FALSE(byte_locked_elsewhere(table.path, table.base - 6));
        EXPECT_FALSE(byte_locked_elsewhere(table.path, table.base - 8));
        EXPECT_FALSE(byte_locked_elsewhere(table.path, table.base));
        t->lock_for_append();
        EXPECT_TRUE(byte_locked_elsewhere(table.path, table.base));
        t->release_append_lock();
        EXPECT_FALSE(byte_locked_elsewhere(table.path, table.base));
    }
}

TEST(Locks, TwoLocksNeedOneUnlock) {
    TempDir dir;
    std::string path = people(dir, 3);
    auto t = open_table(path);
    int64_t byte = static_cast<int64_t>(t->lock_base() - 2);
    t->go_to(nullptr, 2);
    EXPECT_TRUE(t->lock());
    EXPECT_TRUE(t->lock());
    EXPECT_TRUE(t->unlock_record());
    EXPECT_FALSE(t->isrlocked(2));
    EXPECT_FALSE(byte_locked_elsewhere(path, byte));
    EXPECT_FALSE(t->unlock_record());  // not held any more
}

TEST(Locks, UnlockAllAlsoAtTheEnd) {
    TempDir dir;
    std::string path = people(dir, 4);
    auto t = open_table(path);
    for (uint64_t r : {1, 3, 4}) {
        t->go_to(nullptr, r);
        ASSERT_TRUE(t->lock());
    }
    t->go_eof();
    EXPECT_FALSE(t->lock());
    t->unlock_all_records();
    for (uint64_t r : {1, 3, 4}) {
        EXPECT_FALSE(t->isrlocked(r));
        EXPECT_FALSE(byte_locked_elsewhere(path, static_cast<int64_t>(t->lock_base() - r)));
    }
}

TEST(Locks, ExclusiveTableTakesNoLocks) {
    TempDir dir;
    std::string path = people(dir, 2);
    auto t = open_table(path, FileRead | FileWrite);
    t->go_to(nullptr, 2);
    EXPECT_TRUE(t->lock());
    EXPECT_FALSE(t->isrlocked(2));
    t->set_string(NAME, str("solo"));
    t->update(nullptr);
    EXPECT_EQ(text_at(*t, NAME), "solo");
}

// ---- merging on lock: A read record 3, then B committed a change ----

TEST(Locks, MergeTakesOtherFieldsAndKeepsOwnChanges) {
    TempDir dir;
    std::string path = people(dir, 4);
    auto a = open_table(path);
    auto b = open_table(path);
    a->go_to(nullptr, 3);
    b->go_to(nullptr, 3);
    b->set_string(CITY, str("Bcity"));
    b->set_string(NAME, str("Bname"));
    b->update(nullptr);
    a->set_string(NAME, str("Aname"));
    ASSERT_TRUE(a->lock());
    EXPECT_EQ(text_at(*a, NAME), "Aname");  // changed on both sides: A's own wins
    EXPECT_EQ(text_at(*a, CITY), "Bcity");  // changed only by B: taken over
    a->update(nullptr);
    a->unlock_record();
    auto c = open_table(path, FileRead | FileShared);
    c->go_to(nullptr, 3);
    EXPECT_EQ(text_at(*c, NAME), "Aname");
    EXPECT_EQ(text_at(*c, CITY), "Bcity");
    EXPECT_EQ(int_of(*c, ID), 3);
}

TEST(Locks, MergeTakesAnotherProcessesDeletion) {
    TempDir dir;
    std::string path = people(dir, 4);
    auto a = open_table(path);
    auto b = open_table(path);
    a->go_to(nullptr, 3);
    b->go_to(nullptr, 3);
    b->delete_record();
    b->update(nullptr);
    EXPECT_FALSE(a->deleted());
    ASSERT_TRUE(a->lock());
    EXPECT_TRUE(a->deleted());
    EXPECT_EQ(text_at(*a, NAME), "name3");
}


// The record as read is what the merge compares against, whatever record
// this open changed before it: here A changed record 2 and then moved to
// record 3 unchanged, so every field B changed in record 3 is taken over,
// and a commit afterwards finds nothing of A's own to write.
TEST(Locks, MergeAfterAMoveComparesWithTheRecordAsRead) {
    TempDir dir;
    std::string path = people(dir, 4);
    auto a = open_table(path);
    auto b = open_table(path);
    a->go_to(nullptr, 2);
    a->set_string(NAME, str("Aname"));
    a->update(nullptr);
    a->go_to(nullptr, 3);
    b->go_to(nullptr, 3);
    b->set_string(NAME, str("Bname"));
    b->set_string(CITY, str("Bcity"));
    b->delete_record();
    b->update(nullptr);
    ASSERT_TRUE(a->lock());
    EXPECT_EQ(text_at(*a, NAME), "Bname");
    EXPECT_EQ(text_at(*a, CITY), "Bcity");
    EXPECT_TRUE(a->deleted());
    Variant before;
    a->get_old_value(NAME, &before);
    ASSERT_EQ(before.type, type_string);  // the old image is now the disk's record
    EXPECT_EQ(std::string(before.string().read(), 5), "Bname");
    a->set_string(CITY, str("Acity"));
    a->update(nullptr);
    a->unlock_record();
    auto c = open_table(path, FileRead | FileShared);
    c->go_to(nullptr, 3);
    EXPECT_EQ(text_at(*c, NAME), "Bname");
    EXPECT_EQ(text_at(*c, CITY), "Acity");
    EXPECT_TRUE(c->deleted());
    c->go_to(nullptr, 2);
    EXPECT_EQ(text_at(*c, NAME), "Aname");
}
TEST(Locks, MergeTakesANullBitBesideOwnBits) {
    TempDir dir;
    std::string path = people(dir, 4);
    auto a = open_table(path);
    auto b = open_table(path);
    a->go_to(nullptr, 3);
    b->go_to(nullptr, 3);
    b->set_null(N2);
    b->update(nullptr);
    a->set_null(N1);
    ASSERT_TRUE(a->lock());
    Variant v;
    a->get_variant(N2, &v);
    EXPECT_EQ(v.type, type_null);  // B's bit
    a->get_variant(N1, &v);
    EXPECT_EQ(v.type, type_null);  // A's own bit in the same byte
    a->update(nullptr);
    auto c = open_table(path, FileRead | FileShared);
    c->go_to(nullptr, 3);
    c->get_variant(N1, &v);
    EXPECT_EQ(v.type, type_null);
    c->get_variant(N2, &v);
    EXPECT_EQ(v.type, type_null);
    EXPECT_EQ(text_at(*c, CITY), "city3");
}

// The same merge when A commits without locking first: update locks.
TEST(Locks, UpdateLocksAndMerges) {
    TempDir dir;
    std::string path = people(dir, 4);
    auto a = open_table(path);
    auto b = open_table(path);
    a->go_to(nullptr, 2);
    b->go_to(nullptr, 2);
    b->set_string(CITY, str("Bcity"));
    b->update(nullptr);
    a->set_string(NAME, str("Aname"));
    a->update(nullptr);
    EXPECT_FALSE(a->isrlocked(2));
    b->go_to(nullptr, 2);
    EXPECT_EQ(text_at(*b, NAME), "Aname");
    EXPECT_EQ(text_at(*b, CITY), "Bcity");
}

// A change of a record this open does not hold takes the record's byte for
// the change alone; a change of a record it holds keeps the lock held.
TEST(Locks, AChangeHoldsTheByteOnlyForItselfAndKeepsAHeldLock) {
    TempDir dir;
    std::string path = people(dir, 4);
    auto a = open_table(path);
    auto byte_of = [&](uint64_t recno) { return static_cast<int64_t>(a->lock_base() - recno); };
    a->go_to(nullptr, 2);
    a->set_string(NAME, str("free"));
    a->update(nullptr);
    EXPECT_FALSE(a->isrlocked(2));
    EXPECT_FALSE(byte_locked_elsewhere(path, byte_of(2)));
    a->go_to(nullptr, 3);
    ASSERT_TRUE(a->lock());
    a->set_string(NAME, str("held"));
    a->update(nullptr);
    EXPECT_TRUE(a->isrlocked(3));
    EXPECT_TRUE(byte_locked_elsewhere(path, byte_of(3)));
    a->go_to(nullptr, 2);  // and again after a change of another record
    a->set_string(CITY, str("again"));
    a->update(nullptr);
    EXPECT_TRUE(byte_locked_elsewhere(path, byte_of(3)));
    EXPECT_FALSE(byte_locked_elsewhere(path, byte_of(2)));
    a->go_to(nullptr, 3);
    EXPECT_TRUE(a->unlock_record());
    EXPECT_FALSE(byte_locked_elsewhere(path, byte_of(3)));
    auto b = open_table(path, FileRead | FileShared);
    b->go_to(nullptr, 2);
    EXPECT_EQ(text_at(*b, NAME), "free");
    EXPECT_EQ(text_at(*b, CITY), "again");
    b->go_to(nullptr, 3);
    EXPECT_EQ(text_at(*b, NAME), "held");
}

// A record no longer in the file when its lock is taken is damage; the
// lock is not kept. The file is cut pages below the record, which the
// table's mapping still spans: the copy from it finds the pages gone (a
// cut inside the record's own page is not seen through the mapping, whose
// copy reads the lost part as zero bytes).
TEST(Locks, RefreshOfAVanishedRecordIsCorruption) {
    TempDir dir;
    std::string path = people(dir, 400);
    auto a = open_table(path);
    a->go_to(nullptr, 400);
    std::filesystem::resize_file(path, a->header_length() + 3 * a->record_length() + 5);
    EXPECT_TRUE(throws<dbf_error_file_corruption>([&] { a->lock(); }));
    EXPECT_FALSE(a->isrlocked(400));
    EXPECT_FALSE(byte_locked_elsewhere(path, static_cast<int64_t>(a->lock_base() - 400)));
}

// ---- two opens of one table in one process ----

TEST(Locks, AnotherThreadWaitsForTheRecord) {
    TempDir dir;
    std::string path = people(dir, 4);
    int status = run_guarded([&] {
        auto a = open_table(path);
        auto b = open_table(path);
        a->go_to(nullptr, 3);
        if (!a->lock()) return 1;
        std::atomic<bool> got{false};
        std::thread waiter([&] {
            b->go_to(nullptr, 3);
            b->set_string(CITY, str("later"));
            b->update(nullptr);  // waits for A's lock
            got = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (got) return 2;
        a->set_string(NAME, str("first"));
        a->update(nullptr);
        a->unlock_record();
        waiter.join();
        if (!got) return 3;
        auto c = open_table(path, FileRead | FileShared);
        c->go_to(nullptr, 3);
        return text_at(*c, NAME) == "first" && text_at(*c, CITY) == "later" ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
}

TEST(Locks, SameThreadIsRefusedAtOnce) {
    TempDir dir;
    std::string path = people(dir, 4);
    int status = run_guarded([&] {
        auto a = open_table(path);
        auto b = open_table(path);
        a->go_to(nullptr, 3);
        if (!a->lock()) return 1;
        b->go_to(nullptr, 3);
        if (b->lock()) return 2;
        b->set_string(CITY, str("never"));
        if (!throws<dbf_error_record_in_use>([&] { b->update(nullptr); })) return 3;
        // The append byte alike.
        a->lock_for_append();
        b->begin_append();
        if (!throws<dbf_error_record_in_use>([&] { b->update(nullptr); })) return 4;
        if (!b->append_pending()) return 5;
        a->release_append_lock();
        b->update(nullptr);
        a->unlock_record();
        b->go_to(nullptr, 3);
        return b->lock() && b->reccount() == 5 ? 0 : 6;
    }, 10);
    EXPECT_EQ(status, 0);
}

TEST(Locks, ClosingTheOtherOpenKeepsTheseLocks) {
    TempDir dir;
    std::string path = people(dir, 4);
    auto a = open_table(path);
    a->go_to(nullptr, 3);
    ASSERT_TRUE(a->lock());
    {
        auto b = open_table(path);
        b->go_to(nullptr, 2);
        ASSERT_TRUE(b->lock());
        b->close();
    }
    EXPECT_TRUE(byte_locked_elsewhere(path, static_cast<int64_t>(a->lock_base() - 3)));
    EXPECT_FALSE(byte_locked_elsewhere(path, static_cast<int64_t>(a->lock_base() - 2)));
    EXPECT_TRUE(a->isrlocked(3));
}

// The memo file's lock byte alike: a memo store of the second open waits
// for nobody when this thread holds the byte through the first.
TEST(Locks, SameThreadMemoStoreIsRefused) {
    TempDir dir;
    std::string path = dir / "memo.dbf";
    create_disk_table(path, {def(2, "name", 10), def(10, "note")});
    int status = run_guarded([&] {
        auto a = open_table(path);
        auto b = open_table(path);
        b->begin_append();
        if (!a->get_fpt()->file()->lock(static_cast<int64_t>(FptFile::lock_offset), 1)) return 1;
        if (!throws<dbf_error_record_in_use>([&] { b->set_string(1, str("text")); })) return 2;
        a->get_fpt()->file()->unlock(static_cast<int64_t>(FptFile::lock_offset), 1);
        b->set_string(1, str("text"));
        b->update(nullptr);
        return text_at(*b, 1) == "text" ? 0 : 3;
    }, 10);
    EXPECT_EQ(status, 0);
}

// A child started by RUN inherits neither the table's nor the memo's
// descriptor, and with them none of their locks.
TEST(Locks, DescriptorsCloseOnExec) {
    TempDir dir;
    std::string path = dir / "memo.dbf";
    create_disk_table(path, {def(2, "name", 10), def(10, "note")});
    auto t = open_table(path);
    for (File* f : {t->get_file(), t->get_fpt()->file()}) {
        auto* disk = dynamic_cast<DiskFile*>(f);
        ASSERT_NE(disk, nullptr);
        EXPECT_TRUE(fcntl(disk->descriptor(), F_GETFD) & FD_CLOEXEC);
    }
}
