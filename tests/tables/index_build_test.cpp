// Tag builds within a sort budget: the sorter's order against a sorted
// model for budgets from one entry to all of them; tags built through runs
// on a scratch file written byte for byte as the ones sorted in memory;
// scratch files gone after a build and after a failed one, and the index
// file cut back to its size before a build that failed; built trees read
// back from the file alone, one node and across the runs the build writes
// them in.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "commit_harness.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/index/index_file.h"
#include "tables/index/key_sorter.h"

namespace tarvokit::test {
namespace {

constexpr int exclusive = FileRead | FileWrite;

using Entry = std::pair<std::string, uint64_t>;

// Entries of `key_length` bytes over a small alphabet (many equal keys and
// long shared prefixes), records ascending.
std::vector<Entry> random_entries(size_t count, size_t key_length, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Entry> out;
    for (size_t i = 0; i < count; ++i) {
        std::string key(key_length, 'a');
        for (size_t j = key_length > 3 ? key_length - 3 : 0; j < key_length; ++j)
            key[j] = static_cast<char>('a' + random() % 4);
        if (random() % 5 == 0) key[0] = static_cast<char>(0xF0);  // bytes above 0x7F
        out.push_back({key, i + 1});
    }
    return out;
}

TEST(KeySorter, HandsBackEntriesInKeyThenRecordOrderWithinAnyBudget) {
    struct Case {
        size_t count, key_length, budget;
        bool runs;
    };
    Case const cases[] = {
        {5000, 4, KeySorter::default_budget, false},
        {20000, 4, 200000, true},    // a few runs, read back in long stretches
        {5000, 4, 4096, true},       // many runs
        {5000, 10, 600, true},       // more runs than the budget has entries: one each
        {3000, 240, 20000, true},    // long keys, few per run
        {1, 8, 1, false},
        {0, 8, 100, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " keys of " + std::to_string(c.key_length) +
                     ", budget " + std::to_string(c.budget));
        std::vector<Entry> entries = random_entries(c.count, c.key_length, 7);
        KeySorter sorter(c.key_length, c.budget);
        for (Entry const& e : entries)
            sorter.add(reinterpret_cast<uint8_t const*>(e.first.data()), e.second);
        sorter.finish();
        EXPECT_EQ(sorter.runs() > 1, c.runs);
        std::vector<Entry> got;
        uint8_t const* key;
        uint64_t record;
        while (sorter.next(&key, &record))
            got.push_back({std::string(reinterpret_cast<char const*>(key), c.key_length), record});
        EXPECT_FALSE(sorter.next(&key, &record));
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(got, entries);
    }
}

// Descriptors of this process and names in the scratch directory.
size_t open_descriptors() {
    size_t n = 0;
    for (auto const& e : std::filesystem::directory_iterator("/proc/self/fd")) n += !e.path().empty();
    return n;
}

size_t names_in(std::string const& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator()));
}

// Scratch files go to TMPDIR: a directory of the test's own while it runs.
struct ScratchDir {
    TempDir dir;
    std::string saved;
    bool had = false;
    ScratchDir() {
        if (char const* old = std::getenv("TMPDIR")) {
            saved = old;
            had = true;
        }
        setenv("TMPDIR", dir.path().c_str(), 1);
    }
    ~ScratchDir() {
        if (had) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
    }
};

constexpr size_t NAME = 0, NUM = 1, CODE = 2;

// name C(10) (37 values), num I (101 values), code C(10) unique and
// descending with the record number.
std::string make_table(std::string const& path, int records) {
    create_disk_table(path, {def(2, "name", 10), def(3, "num"), def(2, "code", 10)});
    auto t = open_table(path, exclusive);
    for (int i = 1; i <= records; ++i) {
        t->begin_append();
        t->set_string(NAME, str("N" + std::to_string(i % 37)));
        t->set_integer(NUM, integer_type_st{i * 7 % 101});
        t->set_string(CODE, str("K" + std::to_string(1000000 - i)));
        t->update(nullptr);
    }
    return path;
}

void create_tag(DbfFile* t, internal_indexdef_st const& d) {
    createopts_st o{};
    t->create_index_tag(nullptr, &o, &d);
}

// Equal keys (num, name), descending order, unique, and a candidate over
// keys that arrive in descending order.
void build_tags(DbfFile* t) {
    create_tag(t, tag_def("num", "num"));
    internal_indexdef_st down = tag_def("name", "name");
    down.descending = true;
    create_tag(t, down);
    internal_indexdef_st once = tag_def("once", "name");
    once.unique = true;
    create_tag(t, once);
    internal_indexdef_st cand = tag_def("code", "code");
    cand.candidate = true;
    create_tag(t, cand);
}

TEST(IndexBuild, TagsSortedInRunsEqualTagsSortedInMemory) {
    TempDir dir;  // made before TMPDIR points into the scratch directory
    ScratchDir scratch;
    int const records = 3000;
    std::string small = make_table(dir / "small.dbf", records);
    std::string large = make_table(dir / "large.dbf", records);
    size_t descriptors = open_descriptors();
    {
        auto t = open_table(large, exclusive);
        build_tags(t.get());
    }
    {
        auto t = open_table(small, exclusive);
        t->set_sort_budget(2048);  // a few dozen keys a run
        build_tags(t.get());
        ASSERT_EQ(t->cnt_tags(), 4u);
        // Every key in its place: equal keys by ascending record.
        std::vector<Entry> nums = walk(t->get_tag(0));
        ASSERT_EQ(nums.size(), static_cast<size_t>(records));
        EXPECT_TRUE(std::is_sorted(nums.begin(), nums.end()));
        EXPECT_EQ(walk(t->get_tag(2)).size(), static_cast<size_t>(records));
        std::vector<Entry> codes = walk(t->get_tag(3));
        ASSERT_EQ(codes.size(), static_cast<size_t>(records));
        EXPECT_EQ(codes.front().second, static_cast<uint64_t>(records));  // descending input
    }
    EXPECT_EQ(read_file(dir / "small.cdx"), read_file(dir / "large.cdx"));
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(names_in(scratch.dir.path()), 0u);
}

TEST(IndexBuild, FailedBuildLeavesNoScratchFileAndCutsTheIndexBack) {
    TempDir dir;  // made before TMPDIR points into the scratch directory
    ScratchDir scratch;
    std::string path = make_table(dir / "t.dbf", 2000);
    auto t = open_table(path, exclusive);
    // The two highest codes made equal: the candidate build meets them
    // last, while merging the runs, after its leaves were written.
    t->go_to(nullptr, 1);
    t->set_string(CODE, str("K999998"));
    t->update(nullptr);
    t->set_sort_budget(1024);
    create_tag(t.get(), tag_def("code", "code"));
    auto size = std::filesystem::file_size(dir / "t.cdx");
    size_t descriptors = open_descriptors();

    internal_indexdef_st cand = tag_def("code2", "code");
    cand.candidate = true;
    EXPECT_THROW(create_tag(t.get(), cand), dbf_unique_key_violation);
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(names_in(scratch.dir.path()), 0u);
    EXPECT_EQ(std::filesystem::file_size(dir / "t.cdx"), size);
    ASSERT_EQ(t->cnt_tags(), 1u);

    // The file stays sound: another tag builds, both reopen whole.
    create_tag(t.get(), tag_def("name", "name"));
    t.reset();
    auto again = open_table(path, exclusive);
    again->open_compound_auto_open_index_file(nullptr);
    ASSERT_EQ(again->cnt_tags(), 2u);
    EXPECT_EQ(walk(again->get_tag(0)).size(), 2000u);
    EXPECT_EQ(walk(again->get_tag(1)).size(), 2000u);
}

// The build writes its nodes in runs of 256 KiB: the trees here take one
// leaf, a run, and several runs. Read back through a fresh open (no node
// cached by the build), every key is in place, the leaves' sibling links
// walk them all, and a seek of sampled keys descends each tree's interior
// nodes to the right record.
TEST(IndexBuild, TreesWrittenInRunsReadBackFromTheFile) {
    for (int records : {1, 5000, 120000}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        TempDir dir;
        std::string path = dir / "t.dbf";
        create_disk_table(path, {def(3, "id"), def(2, "code", 10)});
        {
            auto t = open_table(path, exclusive);
            for (int i = 1; i <= records; ++i) {
                t->begin_append();
                t->set_integer(0, integer_type_st{i});
                t->set_string(1, str("K" + std::to_string(i * 7919 % 1000003)));
                t->update(nullptr);
            }
            create_tag(t.get(), tag_def("id", "id"));
            create_tag(t.get(), tag_def("code", "code"));
        }
        if (records > 100000) {
            EXPECT_GT(std::filesystem::file_size(dir / "t.cdx"), 3u * 256 * 1024);
        }
        auto t = open_with_tags(path, exclusive);
        ASSERT_EQ(t->cnt_tags(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            Index* tag = t->get_tag(i);
            std::vector<Entry> expected = expected_entries(t.get(), tag);
            ASSERT_EQ(walk(tag), expected) << "tag " << i;
            index_node_st node;
            key_iterator_st it;
            for (size_t k = 0; k < expected.size(); k += expected.size() / 50 + 1) {
                auto const& [key, record] = expected[k];
                ASSERT_EQ(tag->seek(reinterpret_cast<uint8_t const*>(key.data()), key.size(), &node,
                                    &it, seek_forward, seek_exact),
                          seek_found);
                EXPECT_EQ(it.record, record);
            }
            auto const& [last_key, last_record] = expected.back();
            ASSERT_EQ(tag->seek(reinterpret_cast<uint8_t const*>(last_key.data()), last_key.size(),
                                &node, &it, seek_forward, seek_exact),
                      seek_found);
            EXPECT_EQ(it.record, last_record);
        }
    }
}

}  // namespace
}  // namespace tarvokit::test
