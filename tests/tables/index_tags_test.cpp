// Tags of a table: creating the structural index with the first tag,
// names, candidate and unique builds, keys kept in step by appends and
// changes (checked against the keys built from every record), selection,
// deletion, reopening, the change mark, and processes that share a table
// or die in the middle of a split.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commit_harness.h"
#include "services/file.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/index/index_file.h"
#include "tables/index/split_trace.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit::test {
namespace {

constexpr size_t NAME = 0, NUM = 1, FLAG = 2;
// Leaving out FileShared is what makes the open exclusive, which creating and deleting tags
// requires.
constexpr int exclusive = FileRead | FileWrite;

// name C(10), num I, flag L.
std::string make_table(TempDir const& dir, int records, std::string const& file = "t.dbf") {
    std::string path = dir / file;
    create_disk_table(path, {def(2, "name", 10), def(3, "num"), def(9, "flag")});
    auto t = open_table(path, exclusive);
    for (int i = 1; i <= records; ++i) {
        t->begin_append();
        // Names repeat every 37 records, so 40 records hold N1, N2 and N3 twice: record 38 gives
        // N1 again. The numbers stay distinct for the first 101 records because 7 and 101 share no
        // factor.
        t->set_string(NAME, str("N" + std::to_string(i % 37)));
        t->set_integer(NUM, integer_type_st{i * 7 % 101});
        t->set_logical(FLAG, i % 3 == 0);
        t->update(nullptr);
    }
    return path;
}

void create_tag(DbfFile* t, internal_indexdef_st const& d, bool rename = false) {
    createopts_st o{};
    o.rename_fields = rename ? 1 : 0;
    t->create_index_tag(nullptr, &o, &d);
}

Bytes read_all(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Cuts off a record written past the header's count by a writer killed
// before it rewrote the header (a write-open refuses such a table).
void drop_partial_record(std::string const& path) {
    Bytes b = read_all(path);
    // Where the table data should end: header length at byte 8 plus the record count at byte 4
    // times the record length at byte 10. A 200-byte header with 3 records of 20 bytes ends at
    // 260, and bytes after that are cut; a shorter file is left as it is.
    uint64_t end = le16(b, 8) + uint64_t{le32(b, 4)} * le16(b, 10);
    if (b.size() > end) std::filesystem::resize_file(path, end);
}

TEST(IndexTags, FirstTagCreatesTheIndexFileWithItsLayout) {
    TempDir dir;
    std::string path = make_table(dir, 50);
    auto t = open_table(path, exclusive);
    EXPECT_FALSE(t->has_structural_index());
    create_tag(t.get(), tag_def("name", "name"));
    ASSERT_EQ(t->cnt_tags(), 1u);
    Index* tag = t->get_tag(0);
    // The directory comes first: its header at 0 and its root leaf at 1024, 512 bytes long. The
    // tag's header follows at 1536 and takes 1024 bytes, which puts the tag's root at 2560 and the
    // end of the file no lower than 3072.
    EXPECT_EQ(tag->header_offset(), 1536u);
    EXPECT_EQ(tag->header().root, 2560u);
    EXPECT_EQ(tag->name().u8str(), "NAME");
    EXPECT_EQ(t->get_order(), tag);
    EXPECT_TRUE(t->has_structural_index());
    // Bit 0 of byte 28 in the table header says that a structural index belongs to the table; it
    // must reach the file while the table is still open.
    EXPECT_EQ(read_all(path)[28] & 1, 1);
    expect_tags_match(t.get());
    // The directory names the tag at its header.
    Bytes cdx = read_all(dir / "t.cdx");
    ASSERT_GE(cdx.size(), 3072u);
    EXPECT_EQ(le32(cdx, 0), 1024u);
}

TEST(IndexTags, NamesAreCheckedOrRepaired) {
    TempDir dir;
    auto t = open_table(make_table(dir, 5), exclusive);
    EXPECT_THROW(create_tag(t.get(), tag_def("total sales", "name")), dbf_error_index_tag_name_invalid_characters);
    EXPECT_THROW(create_tag(t.get(), tag_def("abcdefghijkl", "name")), dbf_error_index_tag_name_too_long);
    // With repair on, the 11-character name is upper-cased, its space becomes an underscore and
    // the result is cut to 10 characters.
    create_tag(t.get(), tag_def("total sales", "name"), true);
    EXPECT_EQ(t->get_tag(0)->name().u8str(), "TOTAL_SALE");
    EXPECT_THROW(create_tag(t.get(), tag_def("Total_Sale", "num")), dbf_error_index_tag_name_duplicate);
    EXPECT_EQ(t->cnt_tags(), 1u);
}

TEST(IndexTags, BadDefinitionsAreRefused) {
    TempDir dir;
    std::string path = dir / "wide.dbf";
    create_disk_table(path, {def(2, "name", 250), def(3, "num"), def(9, "flag")});
    auto t = open_table(path, exclusive);
    EXPECT_THROW(create_tag(t.get(), tag_def("w", "name")), dbf_invalid_index_key_len);
    // A binary tag needs a logical key, so an integer field is refused; the next case uses the
    // logical field so that only the filter can be the cause.
    internal_indexdef_st b = tag_def("b", "num");
    b.binary = true;
    try {
        create_tag(t.get(), b);
        ADD_FAILURE();
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 2156);
    }
    b = tag_def("b", "flag");
    b.binary = true;
    b.for_expression = String("num > 1");
    try {
        create_tag(t.get(), b);
        ADD_FAILURE();
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 1001);
        EXPECT_EQ(e.message.u8str(), "Feature 'Binary index with filter' is not available.");
    }
    EXPECT_EQ(t->cnt_tags(), 0u);
}

TEST(IndexTags, CreatingNeedsAnExclusiveWritableTable) {
    TempDir dir;
    std::string path = make_table(dir, 5);
    {
        auto shared = open_table(path, FileRead | FileWrite | FileShared);
        EXPECT_THROW(create_tag(shared.get(), tag_def("n", "name")), dbf_error_need_exclusive_access);
    }
    {
        auto readonly = open_table(path, FileRead);
        EXPECT_THROW(create_tag(readonly.get(), tag_def("n", "name")), dbf_error_file_readonly);
    }
    // Both refusals must come before the index file is created, or a failed attempt would leave
    // one beside the table.
    EXPECT_FALSE(std::filesystem::exists(dir / "t.cdx"));
}

TEST(IndexTags, CandidateBuildFailsOnDuplicatesAndUniqueKeepsThem) {
    TempDir dir;
    auto t = open_table(make_table(dir, 40), exclusive);
    internal_indexdef_st c = tag_def("c", "name");
    c.candidate = true;
    try {
        create_tag(t.get(), c);
        ADD_FAILURE();
    } catch (dbf_unique_key_violation const& e) {
        EXPECT_EQ(e.tag_name.u8str(), "C");
    }
    EXPECT_EQ(t->cnt_tags(), 0u);
    internal_indexdef_st u = tag_def("u", "name");
    u.unique = true;
    create_tag(t.get(), u);
    // All 40 records get an entry although three names occur twice; unique does not drop the
    // repeats from the stored tag.
    EXPECT_EQ(walk(t->get_tag(0)).size(), 40u);
}

TEST(IndexTags, AppendsAndChangesKeepEveryTagInStep) {
    TempDir dir;
    std::string path = make_table(dir, 300);
    {
        auto t = open_table(path, exclusive);
        create_tag(t.get(), tag_def("name", "name"));
        create_tag(t.get(), tag_def("num", "num"));
        internal_indexdef_st d = tag_def("numd", "num");
        d.descending = true;
        create_tag(t.get(), d);
        internal_indexdef_st b = tag_def("flags", "flag");
        b.binary = true;
        create_tag(t.get(), b);
    }
    auto t = open_with_tags(path, FileRead | FileWrite | FileShared);
    ASSERT_EQ(t->cnt_tags(), 4u);
    std::mt19937 rng(11);
    for (int step = 0; step < 1500; ++step) {
        if (rng() % 3 == 0) {
            t->begin_append();
            t->set_string(NAME, str("A" + std::to_string(rng() % 500)));
            // Values from -500 to 499 cross zero, so the key form must sort negative numbers
            // before positive ones, and the other way round for the descending tag.
            t->set_integer(NUM, integer_type_st{static_cast<int64_t>(rng() % 1000) - 500});
            t->update(nullptr);
        } else {
            t->go_to(nullptr, 1 + rng() % t->reccount());
            if (rng() % 2) t->set_string(NAME, str("B" + std::to_string(rng() % 500)));
            else t->set_integer(NUM, integer_type_st{static_cast<int64_t>(rng() % 1000)});
            if (rng() % 5 == 0) t->delete_record();
            t->update(nullptr);
        }
        if (step % 250 == 0) expect_tags_match(t.get());
    }
    expect_tags_match(t.get());
    // Read again by a fresh open.
    t.reset();
    auto again = open_with_tags(path, FileRead);
    expect_tags_match(again.get());
}

TEST(IndexTags, DuplicateCandidateKeyLeavesRecordAndTagUnchanged) {
    TempDir dir;
    std::string path = dir / "c.dbf";
    create_disk_table(path, {def(2, "name", 10), def(3, "num"), def(9, "flag")});
    auto t = open_table(path, exclusive);
    for (int i = 1; i <= 3; ++i) {
        t->begin_append();
        t->set_integer(NUM, integer_type_st{i});
        t->update(nullptr);
    }
    internal_indexdef_st c = tag_def("id", "num");
    c.candidate = true;
    create_tag(t.get(), c);
    auto before = walk(t->get_tag(0));
    t->begin_append();
    t->set_integer(NUM, integer_type_st{2});
    // The duplicate is caught when the record is written, not when the field is set. After revert
    // the pending record is gone and the count is still 3.
    EXPECT_THROW(t->update(nullptr), dbf_unique_key_violation);
    t->revert();
    EXPECT_EQ(t->reccount(), 3u);
    t->go_to(nullptr, 3);
    t->set_integer(NUM, integer_type_st{1});
    EXPECT_THROW(t->update(nullptr), dbf_unique_key_violation);
    t->revert();
    EXPECT_EQ(walk(t->get_tag(0)), before);
    t->go_to(nullptr, 3);
    Variant v;
    t->get_variant(NUM, &v);
    EXPECT_EQ(static_cast<integer_type_st>(v).value, 3);
    // A change to a free key is taken.
    t->set_integer(NUM, integer_type_st{9});
    t->update(nullptr);
    expect_tags_match(t.get());
}

// A change that leaves a tag's field as it was still refuses a tag whose
// keys no longer fit its header's key length (as a header read again after
// another writer may say), though earlier changes at the old length were
// taken without building the key again.
TEST(IndexTags, AnUnchangedKeyFieldIsCheckedAgainstEachKeyLengthTheTagHas) {
    TempDir dir;
    std::string path = make_table(dir, 5);  // FLAG is .F. in records 1, 2, 4 and 5
    auto t = open_table(path, exclusive);
    create_tag(t.get(), tag_def("num", "num"));
    // Both records hold .F., so setting .T. is a real change to a field the num tag does not use.
    // These updates pass at the true key length before it is altered.
    for (uint64_t r : {1, 2}) {
        t->go_to(nullptr, r);
        t->set_logical(FLAG, true);
        t->update(nullptr);
    }
    Index* tag = t->get_tag(0);
    uint64_t length = tag->header().key_length;
    tag->header().key_length = 2;  // shorter than an integer's key
    // Record 4 is also .F., so the update has something to write although NUM stays as it was. The
    // shortened header must be noticed all the same.
    t->go_to(nullptr, 4);
    t->set_logical(FLAG, true);
    EXPECT_THROW(t->update(nullptr), dbf_index_file_corrupted);
    t->revert();
    // Put back before the table is used again, since the open tag works with this same header
    // object.
    tag->header().key_length = length;
    Variant v;
    t->go_to(nullptr, 4);
    t->get_variant(FLAG, &v);
    EXPECT_EQ(v.type, type_false);
}

TEST(IndexTags, SelectDeleteAndReopenInCreationOrder) {
    TempDir dir;
    std::string path = make_table(dir, 20);
    {
        auto t = open_table(path, exclusive);
        create_tag(t.get(), tag_def("zeta", "num"));
        create_tag(t.get(), tag_def("alpha", "name"));
        internal_indexdef_st b = tag_def("bin", "flag");
        b.binary = true;
        create_tag(t.get(), b);
    }
    auto t = open_with_tags(path, exclusive);
    ASSERT_EQ(t->cnt_tags(), 3u);
    // Tags come back in creation order, ZETA first, although the directory holds names in sorted
    // order.
    EXPECT_EQ(t->get_tag(0)->name().u8str(), "ZETA");
    EXPECT_EQ(t->get_tag(1)->name().u8str(), "ALPHA");
    EXPECT_THROW(t->select_index(nullptr, String("nosuch"), seek_current), dbf_error_unknown_index_tag);
    EXPECT_THROW(t->select_index(nullptr, String("bin"), seek_current), dbf_select_binary_index_not_supported);
    t->go_eof();
    t->select_index(nullptr, String("alpha"), seek_current);
    // seek_current keeps the position, and end of file counts as a position: choosing an order
    // must not move off it.
    EXPECT_TRUE(t->eof());
    t->go_top();
    EXPECT_FALSE(t->eof());
    t->delete_index_tag(String("Alpha"));
    // Deleting the selected tag also clears the order, which would otherwise point at a tag that
    // is gone.
    EXPECT_EQ(t->get_order(), nullptr);
    EXPECT_EQ(t->cnt_tags(), 2u);
    EXPECT_THROW(t->delete_index_tag(String("alpha")), dbf_error_unknown_index_tag);
    t.reset();
    auto shared = open_with_tags(path, FileRead | FileWrite | FileShared);
    EXPECT_EQ(shared->cnt_tags(), 2u);
    EXPECT_THROW(shared->delete_index_tag(String("zeta")), dbf_error_need_exclusive_access);
    EXPECT_THROW(shared->delete_all_index_tags(), dbf_error_need_exclusive_access);
    shared.reset();
    auto t2 = open_with_tags(path, exclusive);
    t2->delete_all_index_tags();
    EXPECT_FALSE(std::filesystem::exists(dir / "t.cdx"));
    EXPECT_FALSE(t2->has_structural_index());
}

// A writer killed at each point of a split leaves the mark: a read-only
// open refuses the tags; the next open for writing builds them again in
// place and clears the mark, so the file is sound for everyone after it.
class CutShort : public ::testing::TestWithParam<int> {};

TEST_P(CutShort, ChangeCutShortIsSeenUntilRebuilt) {
    TempDir dir;
    std::string path = make_table(dir, 400);
    {
        auto t = open_table(path, exclusive);
        create_tag(t.get(), tag_def("name", "name"));
    }
    pid_t child = fork();
    if (child == 0) {
        auto t = open_with_tags(path, FileRead | FileWrite | FileShared);
        // The hook is set in the child's copy of memory, so the parent's splits are untouched.
        // SIGKILL runs no destructors, which leaves the file as it stood at that point of the
        // split.
        split_trace().hooks[GetParam()] = [](void*, index_node_st const*, key_iterator_st const*) {
            ::kill(::getpid(), SIGKILL);
        };
        // Enough appends to force a split. If the hook were not reached, the child would end with
        // _exit and the WIFSIGNALED check would fail. _exit also keeps the child from running the
        // test program's own exit steps.
        for (int i = 0; i < 5000; ++i) {
            t->begin_append();
            t->set_string(NAME, str("Z" + std::to_string(i)));
            t->update(nullptr);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // A read-only open cannot repair, so it reports the damage: the tag stays listed but selecting
    // it throws.
    auto reader = open_with_tags(path, FileRead | FileShared);
    ASSERT_NE(reader->get_index_file(), nullptr);
    EXPECT_TRUE(reader->get_index_file()->damaged());
    EXPECT_THROW(reader->select_index(nullptr, String("name"), seek_current), dbf_index_file_corrupted);
    EXPECT_EQ(reader->cnt_tags(), 1u);
    // The open for writing rebuilds the tags even though it is shared and the reader above still
    // has the file open.
    auto t = open_with_tags(path, FileRead | FileWrite | FileShared);
    EXPECT_FALSE(t->get_index_file()->damaged());
    expect_tags_match(t.get());
    t->go_to(nullptr, 1);
    t->set_string(NAME, str("X"));
    t->update(nullptr);
    expect_tags_match(t.get());
    t.reset();
    // The reader opened before the repair sees the repaired tags.
    reader->select_index(nullptr, String("name"), seek_current);
    reader->go_top();
    EXPECT_FALSE(reader->eof());
    reader.reset();
    auto ex = open_with_tags(path, exclusive);
    ex->reindex(nullptr);
    ASSERT_EQ(ex->cnt_tags(), 1u);
    expect_tags_match(ex.get());
    ex.reset();
    auto clean = open_with_tags(path, FileRead | FileWrite | FileShared);
    EXPECT_FALSE(clean->get_index_file()->damaged());
    EXPECT_EQ(clean->cnt_tags(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SplitPoints, CutShort,
                         ::testing::Values(int{split_after_halves}, int{split_after_left_neighbour},
                                           int{split_after_right_neighbour}, int{split_before_parent}));

// Killed at random moments of appends and changes: the reopened file is
// either consistent with the table or refused; after a rebuild it is
// consistent; a run without faults leaves no mark.
TEST(IndexTags, KilledWritersLeaveConsistentOrMarkedFiles) {
    TempDir dir;
    std::string path = make_table(dir, 100);
    {
        auto t = open_table(path, exclusive);
        create_tag(t.get(), tag_def("name", "name"));
        create_tag(t.get(), tag_def("num", "num"));
    }
    std::mt19937 rng(5);
    int marked = 0;
    for (int round = 0; round < 25; ++round) {
        // The kill comes about 2 to 22 milliseconds after the fork, so it can fall while the table
        // is being opened, in the middle of a change or between changes.
        int delay_us = static_cast<int>(rng() % 20000);
        pid_t child = fork();
        if (child == 0) {
            auto t = open_with_tags(path, FileRead | FileWrite | FileShared);
            // The seed gives each round its own sequence of changes. The loop has no exit of its
            // own, so the parent's kill is what ends it.
            std::mt19937 r(static_cast<unsigned>(round));
            for (;;) {
                if (r() % 2) {
                    t->begin_append();
                    t->set_string(NAME, str("K" + std::to_string(r() % 1000)));
                    t->set_integer(NUM, integer_type_st{static_cast<int64_t>(r() % 1000)});
                } else {
                    t->go_to(nullptr, 1 + r() % t->reccount());
                    t->set_integer(NUM, integer_type_st{static_cast<int64_t>(r() % 1000)});
                }
                t->update(nullptr);
            }
        }
        usleep(static_cast<useconds_t>(2000 + delay_us));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        auto t = open_with_tags(path, FileRead | FileShared);
        if (t->get_index_file()->damaged()) {
            ++marked;
            t.reset();
            // The reader has to be closed for the exclusive open, and the partial record cut off
            // before it, because a write-open refuses such a table.
            drop_partial_record(path);
            auto ex = open_with_tags(path, exclusive);
            ex->reindex(nullptr);
            expect_tags_match(ex.get());
            continue;
        }
        expect_tags_match(t.get());
        t.reset();
        // An unmarked index can still go with a partly written record, and the next round's child
        // opens for writing.
        drop_partial_record(path);
    }
    // A run without faults leaves no mark.
    {
        auto t = open_with_tags(path, FileRead | FileWrite | FileShared);
        for (int i = 0; i < 300; ++i) {
            t->begin_append();
            t->set_string(NAME, str("Q" + std::to_string(i)));
            t->update(nullptr);
        }
    }
    auto after = open_with_tags(path, FileRead | FileShared);
    EXPECT_FALSE(after->get_index_file()->damaged());
    expect_tags_match(after.get());
    RecordProperty("marked", marked);
}

TEST(IndexTags, TwoProcessesAppendAndChangeOneTable) {
    TempDir dir;
    std::string path = make_table(dir, 10);
    {
        auto t = open_table(path, exclusive);
        create_tag(t.get(), tag_def("name", "name"));
        create_tag(t.get(), tag_def("num", "num"));
    }
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        pid_t child = fork();
        if (child == 0) {
            int code = 0;
            // An exception must not travel up into the test runner inside the child; it becomes
            // exit code 1, which the parent checks.
            try {
                auto t = open_with_tags(path, FileRead | FileWrite | FileShared);
                std::mt19937 r(static_cast<unsigned>(p + 1));
                for (int i = 0; i < 400; ++i) {
                    if (r() % 3) {
                        t->begin_append();
                        t->set_string(NAME, str("P" + std::to_string(p) + "_" + std::to_string(i)));
                        t->set_integer(NUM, integer_type_st{static_cast<int64_t>(r() % 1000)});
                    } else {
                        t->go_to(nullptr, 1 + r() % t->reccount());
                        // If the lock is not granted, this step is skipped. After the lock, the
                        // record is visited once more, because the other process may have changed
                        // it between the first go_to and the lock; without that, the update could
                        // work from old field values.
                        if (!t->lock()) continue;
                        t->go_to(nullptr, t->recno());
                        t->set_integer(NUM, integer_type_st{static_cast<int64_t>(r() % 1000)});
                    }
                    t->update(nullptr);
                    t->unlock_all_records();
                }
            } catch (...) {
                code = 1;
            }
            _exit(code);
        }
        children.push_back(child);
    }
    for (pid_t c : children) {
        int status = 0;
        waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto t = open_with_tags(path, FileRead);
    EXPECT_FALSE(t->get_index_file()->damaged());
    expect_tags_match(t.get());
    // No block is used twice: the checker of the update tests is not
    // reachable from here, so count distinct leaves along the walk.
    for (size_t i = 0; i < t->cnt_tags(); ++i) {
        std::set<uint64_t> leaves;
        index_node_st node;
        key_iterator_st it;
        Index* tag = t->get_tag(i);
        tag->go_top(&node, &it);
        for (;;) {
            // insert reports false for an offset seen before. The walk starts at the leftmost leaf
            // from go_top and follows the right links until idx_no_sibling.
            EXPECT_TRUE(leaves.insert(node.offset).second);
            if (node.right == idx_no_sibling) break;
            tag->read_node(node.right, &node);
        }
    }
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

// ---- an index file read from its byte layout alone ----

uint32_t be32_at(Bytes const& b, size_t at) {
    // The casts matter: a byte of 0x80 or more shifted left by 24 as a plain int would not fit.
    // Record and child numbers of interior entries are stored high byte first, unlike the
    // little-endian node fields.
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// For an interior entry, key and record repeat the last leaf entry below child; a leaf entry has
// child 0.
struct RawEntry {
    std::string key;
    uint32_t record;
    uint32_t child;
};

// The entries of the node at `at` and whether it is a leaf: a compact leaf
// decoded from its entry bits and tails, an interior node from its fixed
// entries.
std::vector<RawEntry> raw_node(Bytes const& b, size_t at, size_t key_length, uint8_t pad, bool* leaf) {
    std::vector<RawEntry> out;
    uint16_t attributes = le16(b, at);
    uint16_t count = le16(b, at + 2);
    *leaf = (attributes & 2) != 0;
    if (!*leaf) {
        for (size_t i = 0; i < count; ++i) {
            // Interior entries have a fixed size of key plus 8 bytes and follow a 12-byte node
            // header. With 10-byte keys that is 18, so entry 2 starts at offset 48.
            size_t e = at + 12 + i * (key_length + 8);
            out.push_back({std::string(reinterpret_cast<char const*>(&b[e]), key_length),
                           be32_at(b, e + key_length), be32_at(b, e + key_length + 4)});
        }
        return out;
    }
    uint32_t record_mask = le32(b, at + 14);
    uint8_t dup_mask = b[at + 18], trail_mask = b[at + 19];
    uint8_t record_bits = b[at + 20], dup_bits = b[at + 21];
    uint8_t per_entry = b[at + 23];
    // Entry bits grow upward from byte 24 while key tails grow downward from the end of the
    // 512-byte node, so the first tail is the highest one.
    size_t tail_end = at + 512;
    std::string key(key_length, static_cast<char>(pad));
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        uint64_t v = 0;
        for (size_t k = 0; k < per_entry; ++k) v |= uint64_t{b[at + 24 + i * per_entry + k]} << (8 * k);
        // The low bits hold the record, then the count of leading bytes shared with the previous
        // key, then the count of trailing pad bytes. For ABD after ABC in 10 bytes, dup is 2 and
        // trail is 7, so the tail is the single byte D.
        uint32_t record = static_cast<uint32_t>(v & record_mask);
        size_t dup = (v >> record_bits) & dup_mask;
        size_t trail = (v >> (record_bits + dup_bits)) & trail_mask;
        size_t tail = key_length - dup - trail;
        tail_end -= tail;
        used += tail + per_entry;
        std::string next = key.substr(0, dup);
        next.append(reinterpret_cast<char const*>(&b[tail_end]), tail);
        next.append(trail, static_cast<char>(pad));
        key = next;
        out.push_back({key, record, 0});
    }
    // The 488 bytes after the 24-byte leaf header are shared by entry bits and tails. Two entries
    // of 3 bytes with tails of 3 and 1 use 10 and leave 478.
    EXPECT_EQ(le16(b, at + 12), 488 - used) << "free bytes of leaf " << at;
    return out;
}

// Every leaf entry under the node at `at`, with the depth of the leaves.
void raw_walk(Bytes const& b, size_t at, size_t key_length, uint8_t pad, int depth, int* leaf_depth,
              std::vector<RawEntry>* out) {
    bool leaf = false;
    auto entries = raw_node(b, at, key_length, pad, &leaf);
    if (leaf) {
        // -1 means no leaf has been seen; the first leaf fixes the depth and each later one must
        // match it, which shows that the tree is balanced.
        if (*leaf_depth < 0) *leaf_depth = depth;
        EXPECT_EQ(*leaf_depth, depth);
        out->insert(out->end(), entries.begin(), entries.end());
        return;
    }
    for (auto const& e : entries) {
        size_t before = out->size();
        raw_walk(b, e.child, key_length, pad, depth + 1, leaf_depth, out);
        // Without this check an empty child would let back() return the last entry of the child
        // before it, or read an empty vector.
        ASSERT_GT(out->size(), before);
        EXPECT_EQ(out->back().key, e.key);
        EXPECT_EQ(out->back().record, e.record);
    }
}

TEST(IndexTags, WrittenFileFollowsTheLayoutTables) {
    TempDir dir;
    std::string path = dir / "layout.dbf";
    create_disk_table(path, {def(2, "name", 10), def(3, "num"), def(9, "flag")});
    constexpr int records = 20000;
    {
        auto t = open_table(path, exclusive);
        for (int i = 1; i <= records; ++i) {
            t->begin_append();
            // 7919 and 100003 share no factor, so all 20000 names differ. The numbers run from
            // -2500 to 2499 and each occurs four times, which tests both the sign and the order of
            // equal keys.
            t->set_string(NAME, str("R" + std::to_string(i * 7919 % 100003)));
            t->set_integer(NUM, integer_type_st{(i * 31) % 5000 - 2500});
            t->update(nullptr);
        }
        create_tag(t.get(), tag_def("num", "num"));
        create_tag(t.get(), tag_def("name", "name"));
        // Changes after the build go through the updates.
        for (int i = 1; i <= 500; ++i) {
            // Reaches records 37 to 18500, inside the 20000, and moves their number keys to 1 to
            // 500, so the file shows the work of updates as well as of the build.
            t->go_to(nullptr, static_cast<uint64_t>(i * 37));
            t->set_integer(NUM, integer_type_st{i});
            t->update(nullptr);
        }
    }
    Bytes b = read_all(dir / "layout.cdx");
    ASSERT_GE(b.size(), 3072u);
    // The directory: a compact root leaf of 10-byte names.
    bool leaf = false;
    auto tags = raw_node(b, le32(b, 0), 10, ' ', &leaf);
    ASSERT_TRUE(leaf);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].key, "NAME      ");
    EXPECT_EQ(tags[1].key, "NUM       ");
    auto t = open_table(path, FileRead);
    for (auto const& tag : tags) {
        // In the directory, an entry's record number is the file offset of that tag's header.
        size_t header = tag.record;
        size_t key_length = le16(b, header + 12);
        bool is_num = tag.key[1] == 'U';
        EXPECT_EQ(key_length, is_num ? 4u : 10u);
        std::vector<RawEntry> entries;
        int leaf_depth = -1;
        raw_walk(b, le32(b, header), key_length, is_num ? 0 : ' ', 0, &leaf_depth, &entries);
        EXPECT_EQ(leaf_depth, 2) << "three levels";
        ASSERT_EQ(entries.size(), static_cast<size_t>(records));
        std::vector<int> seen(records + 1, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i > 0) {
                auto prev = std::make_pair(entries[i - 1].key, entries[i - 1].record);
                // Strictly less on key and record together: equal keys must rise by record, and a
                // repeated entry fails.
                EXPECT_LT(prev, std::make_pair(entries[i].key, entries[i].record));
            }
            uint32_t r = entries[i].record;
            ASSERT_TRUE(r >= 1 && r <= records);
            ++seen[r];
            t->go_to(nullptr, r);
            Variant v;
            std::string expected;
            if (is_num) {
                t->get_variant(NUM, &v);
                // The integer key is the 32-bit value with its sign bit flipped, high byte first,
                // so plain byte order is numeric order: -1 becomes 7F FF FF FF, 0 becomes 80 00 00
                // 00 and 1 becomes 80 00 00 01.
                uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v.i.value)) ^ 0x80000000u;
                for (int k = 3; k >= 0; --k) expected += static_cast<char>(u >> (8 * k));
            } else {
                t->get_variant(NAME, &v);
                expected = static_cast<String>(v).u8str();
                expected.resize(10, ' ');
            }
            EXPECT_EQ(entries[i].key, expected) << "record " << r;
        }
        for (int r = 1; r <= records; ++r) ASSERT_EQ(seen[r], 1) << r;
    }
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

// A reader that finds the mark while another process holds the index lock
// waits for that process: a writer that ends its change leaves a sound
// file; one that dies in it leaves a damaged file whose tags stay listed.
TEST(IndexTags, MarkUnderAnotherProcessLockIsWaitedOut) {
    TempDir dir;
    std::string path = make_table(dir, 30);
    {
        auto t = open_table(path, exclusive);
        create_tag(t.get(), tag_def("name", "name"));
    }
    // The run that dies comes last, because it leaves the mark set in the file.
    for (bool dies : {false, true}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        if (child == 0) {
            File* f = open_file(str(dir / "t.cdx"), FileRead | FileWrite | FileShared);
            // The lock is taken before the mark is set, and the mark is put back before the
            // unlock, so a reader that sees the mark with the lock free knows that the writer
            // died.
            f->lock(IndexFile::lock_offset, 1);
            uint8_t before[4];
            f->readex(IndexFile::change_mark_offset, before, 4);
            f->writeex(IndexFile::change_mark_offset, IndexFile::change_mark, 4);
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // SIGKILL ends the process with the mark still set, and the system frees its lock,
            // which lets the waiting reader go on.
            if (dies) raise(SIGKILL);
            f->writeex(IndexFile::change_mark_offset, before, 4);
            f->unlock(IndexFile::lock_offset, 1);
            _exit(0);
        }
        char c = 0;
        // Blocks until the child has written the mark, so the reader cannot open the file too
        // early.
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        auto start = std::chrono::steady_clock::now();
        {
            auto reader = open_with_tags(path, FileRead | FileShared);
            // The child holds the lock for 300 ms; asking for only 200 leaves room for the time
            // between its write to the pipe and the start of the clock.
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
            EXPECT_EQ(reader->get_index_file()->damaged(), dies);
            EXPECT_EQ(reader->cnt_tags(), 1u);
        }
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        close(ready[1]);
    }
}

}  // namespace
}  // namespace tarvokit::test
