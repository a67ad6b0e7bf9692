// The node cache, the index lock and the version check between processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <fstream>
#include <list>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "index_harness.h"
#include "support/temp_dir.h"
#include "tables/index/node_cache.h"

namespace tarvokit::test {
namespace {

index_node_st node_at(uint64_t offset) {
    index_node_st n;
    n.offset = offset;
    return n;
}

TEST(NodeCache, EvictsTheLeastRecentlyUsed) {
    NodeCache cache(3);
    for (uint64_t o : {1024, 1536, 2048}) cache.store(node_at(o));
    ASSERT_NE(cache.find(1024), nullptr);  // 1536 is now the oldest
    cache.store(node_at(2560));
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.find(1536), nullptr);
    for (uint64_t o : {1024, 2048, 2560}) EXPECT_NE(cache.find(o), nullptr) << o;
    // Storing a present offset overwrites it in place.
    index_node_st changed = node_at(2048);
    changed.count = 7;
    cache.store(changed);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.find(2048)->count, 7);
    cache.clear();
    EXPECT_EQ(cache.find(1024), nullptr);
}

// A pointer the cache gave out holds while its generation does: a store
// over the same offset keeps it (showing the new node, with a new serial);
// a store that may move the nodes, an eviction and a clear move it on.
TEST(NodeCache, PointersHoldWhileTheGenerationDoesAndEachStoreHasItsSerial) {
    NodeCache cache(2);
    uint64_t serial = cache.store(node_at(1024))->serial;
    index_node_st const* held = cache.find(1024);
    uint64_t generation = cache.generation();
    index_node_st changed = node_at(1024);
    changed.count = 7;
    EXPECT_GT(cache.store(changed)->serial, serial);
    EXPECT_EQ(cache.generation(), generation);
    EXPECT_EQ(cache.find(1024), held);
    EXPECT_EQ(held->count, 7);
    cache.store(node_at(1536));
    if (cache.generation() == generation) {
        EXPECT_EQ(cache.find(1024), held);
    }
    for (int round = 0; round < 2; ++round) {
        generation = cache.generation();
        if (round == 0) cache.store(node_at(2048));  // evicts 1024
        else cache.clear();
        EXPECT_NE(cache.generation(), generation) << round;
    }
    // A node read again is a new copy: its serial is not the one before.
    serial = cache.store(node_at(1024))->serial;
    cache.clear();
    EXPECT_NE(cache.store(node_at(1024))->serial, serial);
}

// Dirty nodes: a full cache hands the one it evicts to the spill function
// first; clear keeps them, take_dirty hands each out once, discard drops
// them.
TEST(NodeCache, DirtyNodesAreSpilledKeptAndTakenOnce) {
    NodeCache cache(2);
    std::vector<uint64_t> spilled;
    cache.set_spill([](void* to, index_node_st const& n) { static_cast<std::vector<uint64_t>*>(to)->push_back(n.offset); },
                    &spilled);
    cache.store(node_at(1024), true);
    cache.store(node_at(1536), true);
    cache.store(node_at(1536), false);  // stays dirty: it was not written
    cache.store(node_at(2048), false);  // evicts 1024, written first
    EXPECT_EQ(spilled, std::vector<uint64_t>{1024});
    EXPECT_EQ(cache.dirty_count(), 1u);
    cache.clear();
    ASSERT_NE(cache.find(1536), nullptr);
    EXPECT_EQ(cache.find(2048), nullptr);
    cache.store(node_at(2560), true);
    std::vector<index_node_st const*> taken;
    cache.take_dirty(&taken);
    std::vector<uint64_t> offsets;
    for (auto const* n : taken) offsets.push_back(n->offset);
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (std::vector<uint64_t>{1536, 2560}));
    cache.take_dirty(&taken);
    EXPECT_TRUE(taken.empty());
    cache.store(node_at(1536), true);
    cache.discard();
    EXPECT_EQ(cache.dirty_count(), 0u);
    EXPECT_EQ(cache.find(1536), nullptr);
    EXPECT_EQ(spilled.size(), 1u);
}

// Random stores, finds and clears against a model of the use order: the
// table grows as nodes come, and a clear of a few nodes in a large table
// (bucket by bucket) or of many (all at once) forgets exactly them.
TEST(NodeCache, AgreesWithAModelOfItsUseOrder) {
    std::mt19937 random(43);
    for (size_t capacity : {size_t{1}, size_t{7}, size_t{300}}) {
        NodeCache cache(capacity);
        std::list<uint64_t> model;  // most recent first
        auto touch = [&](uint64_t offset) {
            model.remove(offset);
            model.push_front(offset);
            if (model.size() > capacity) model.pop_back();
        };
        for (int step = 0; step < 20000; ++step) {
            uint64_t offset = 1024 + 512 * (random() % (capacity * 3 + 2));
            unsigned what = random() % 1000;
            if (what < 3) {
                cache.clear();
                model.clear();
            } else if (what < 500) {
                index_node_st n = node_at(offset);
                n.count = step;
                cache.store(n);
                touch(offset);
                ASSERT_EQ(cache.find(offset)->count, step);
            } else {
                bool cached = std::find(model.begin(), model.end(), offset) != model.end();
                ASSERT_EQ(cache.find(offset) != nullptr, cached) << capacity << " " << step;
                if (cached) touch(offset);
            }
            ASSERT_EQ(cache.size(), model.size());
        }
    }
}

TEST(NodeCache, CapacityPlusOneDistinctNodesReadTheFileAgain) {
    TestTag t("memory:///cache.cdx", char_tag());
    std::vector<TestKey> keys;
    for (int i = 0; i < 40; ++i) keys.push_back({t.key("K" + std::to_string(100 + i)), static_cast<uint64_t>(i + 1)});
    t.build(keys, 4, 100);  // ten leaves under one root
    t.file->cache().set_capacity(4);
    EXPECT_EQ(t.walk().size(), 40u);  // root + 10 leaves, all misses
    uint64_t reads = t.file->node_reads();
    EXPECT_EQ(reads, 11u);
    // The last four leaves are cached; the root was evicted.
    index_node_st node;
    t.tag->read_node(2048 + 9 * 512, &node);
    EXPECT_EQ(t.file->node_reads(), reads);
    t.tag->read_node(t.tag->header().root, &node);
    EXPECT_EQ(t.file->node_reads(), reads + 1);
    t.tag->read_node(2048 + 6 * 512, &node);  // the least recently used leaf
    EXPECT_EQ(t.file->node_reads(), reads + 2);
}

TEST(IndexLock, LockingTwiceLocksAndCountsOnce) {
    TempDir dir;
    TestTag t(dir / "lock.cdx", char_tag(), FileRead | FileWrite | FileShared);
    EXPECT_TRUE(t.file->lock());
    EXPECT_TRUE(t.file->lock());
    EXPECT_EQ(t.file->lock_counter(), 1u);
    // Another open file description cannot take the byte.
    File* other = open_file(String((dir / "lock.cdx").c_str()), FileRead | FileWrite | FileShared);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_start = IndexFile::lock_offset;
    fl.l_len = 1;
    ASSERT_EQ(fcntl(static_cast<DiskFile*>(other)->descriptor(), F_OFD_GETLK, &fl), 0);
    EXPECT_EQ(fl.l_type, F_WRLCK);
    t.file->unlock();
    EXPECT_FALSE(t.file->locked());
    EXPECT_TRUE(t.file->lock());
    EXPECT_EQ(t.file->lock_counter(), 2u);
    t.file->unlock();
    delete other;
}

class VersionTest : public ::testing::Test {
protected:
    void make(int flags) {
        {
            TestTag writer(dir / "v.cdx", char_tag());
            writer.build({{writer.key("A"), 1}, {writer.key("B"), 2}}, 10);
        }
        file.reset(new IndexFile(open_file(String((dir / "v.cdx").c_str()), flags), cp1252()));
        tag.reset(new Index(file.get(), 1024));
        tag->bind_key(IndexKeyType::character, false, false);
    }
    SeekResult seek_b() {
        std::string b = "B";
        return tag->seek(reinterpret_cast<uint8_t const*>(b.data()), 1, &node, &it, seek_forward, seek_exact);
    }
    // In a child process: rewrite the leaf with key C for record 3 and
    // raise the tag's version, as a writer under the lock would (its change
    // mark and clear move the stamp).
    void change_in_other_process() {
        pid_t pid = fork();
        if (pid == 0) {
            IndexFile f(open_file(String((dir / "v.cdx").c_str()), FileRead | FileWrite | FileShared), cp1252());
            Index t(&f, 1024);
            t.bind_key(IndexKeyType::character, false, false);
            f.lock();
            f.begin_changes();
            index_node_st leaf;
            t.read_node(t.header().root, &leaf);
            TestTag::rewrite_leaf(t, &leaf, {{"C         ", 3}});
            f.write_node(&leaf);
            ++t.header().version;
            f.write_header(&t.header(), 1024);
            f.end_changes(true);
            f.unlock();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    TempDir dir;
    std::unique_ptr<IndexFile> file;
    std::unique_ptr<Index> tag;
    index_node_st node;
    key_iterator_st it;
};

TEST_F(VersionTest, SharedReaderSeesAnotherProcessChange) {
    make(FileRead | FileShared);
    EXPECT_EQ(seek_b(), seek_found);
    uint64_t reads = file->node_reads();
    change_in_other_process();
    EXPECT_EQ(seek_b(), seek_nearest);  // the header was read again, the cache emptied
    EXPECT_EQ(std::string(reinterpret_cast<char*>(it.key), 1), "C");
    EXPECT_EQ(it.record, 3u);
    EXPECT_EQ(file->node_reads(), reads + 1);
    EXPECT_EQ(tag->header().version, 1u);
}

TEST_F(VersionTest, ExclusiveFileNeverReadsTheHeaderAgain) {
    make(FileRead);
    EXPECT_EQ(seek_b(), seek_found);
    // Nobody else can open the file; a new version is written behind the
    // engine's back.
    {
        std::fstream raw(dir / "v.cdx", std::ios::in | std::ios::out | std::ios::binary);
        raw.seekp(1024 + 8);
        raw.put(1);
    }
    EXPECT_EQ(seek_b(), seek_found);  // still the cached leaf
    EXPECT_EQ(tag->header().version, 0u);
}

TEST_F(VersionTest, UnderTheLockTheHeaderIsReadOncePerGeneration) {
    make(FileRead | FileWrite | FileShared);
    file->lock();
    EXPECT_EQ(seek_b(), seek_found);
    uint64_t seen = tag->version_seen_at();
    EXPECT_EQ(seen, file->lock_counter());
    file->unlock();
    change_in_other_process();
    file->lock();
    EXPECT_EQ(seek_b(), seek_nearest);
    EXPECT_EQ(tag->version_seen_at(), seen + 1);
    file->unlock();
}

}  // namespace
}  // namespace tarvokit::test
