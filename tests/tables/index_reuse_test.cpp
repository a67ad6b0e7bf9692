// Blocks an index file gives back and takes again: random key changes in
// commit scopes on tags of short and of long keys (two entries to an
// interior node), against an ordered set; every reachable node is reached
// once, none of them is on the free chain, and the file stops growing.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index_harness.h"
#include "tables/format/byte_order.h"

namespace tarvokit::test {
namespace {

using Entry = std::pair<std::string, uint64_t>;

// The offsets of every node of the tag, each checked to be reached once.
std::set<uint64_t> tree_blocks(Index& tag) {
    std::set<uint64_t> seen;
    std::vector<uint64_t> pending{tag.header().root};
    size_t kl = tag.key_length();
    while (!pending.empty()) {
        uint64_t at = pending.back();
        pending.pop_back();
        EXPECT_TRUE(seen.insert(at).second) << "node reached twice: " << at;
        index_node_st node;
        tag.read_node(at, &node);
        if (node.leaf) continue;
        for (int32_t i = 0; i < node.count; ++i)
            pending.push_back(load_be32(node.raw + idx_basic_offset + static_cast<size_t>(i) * (kl + 8) + kl + 4));
    }
    return seen;
}

// The blocks of the 512-byte chain, read from the file.
std::vector<uint64_t> free_chain(IndexFile& file) {
    std::vector<uint64_t> chain;
    uint8_t head[4];
    EXPECT_TRUE(file.read_bytes(IndexFile::free_heads_offset, head, sizeof head));
    for (uint64_t at = load_le32(head); at != 0 && chain.size() <= file.block_count();) {
        chain.push_back(at);
        uint8_t block[28];
        EXPECT_TRUE(file.read_bytes(at, block, sizeof block));
        EXPECT_EQ(std::memcmp(block + 12, IndexFile::free_block_magic, 8), 0) << at;
        at = load_le32(block + 24);
    }
    return chain;
}

std::string random_key(std::mt19937& rng, size_t length) {
    std::string k(length, ' ');
    size_t used = 1 + rng() % length;
    for (size_t i = 0; i < used; ++i) k[i] = static_cast<char>('a' + rng() % 26);
    return k;
}

class ReusedBlocks : public ::testing::TestWithParam<size_t> {};

TEST_P(ReusedBlocks, ChangesTakeBackWhatTheyFreedAndNeverALiveNode) {
    size_t const kl = GetParam();
    TagShape shape;
    shape.key_length = kl;
    TestTag t("memory:///reuse_" + std::to_string(kl) + ".cdx", shape);
    Index& tag = *t.tag;
    ASSERT_TRUE(t.file->lock());
    tag.start_over(0);
    std::mt19937 rng(static_cast<uint32_t>(kl));
    std::vector<std::string> keys;  // by record - 1
    std::set<Entry> model;
    auto change = [&](auto&& body) {
        t.file->begin_changes(true);
        body();
        t.file->end_changes(true);
    };
    for (uint64_t r = 1; r <= 60; ++r) {
        keys.push_back(random_key(rng, kl));
        change([&] { tag.insert_key(reinterpret_cast<uint8_t const*>(keys.back().data()), r); });
        model.insert({keys.back(), r});
    }
    uint64_t end_after_warm_up = 0;
    for (int step = 1; step <= 4000; ++step) {
        uint64_t r = 1 + rng() % keys.size();
        std::string& k = keys[r - 1];
        std::string fresh = random_key(rng, kl);
        change([&] {
            ASSERT_TRUE(tag.delete_key(reinterpret_cast<uint8_t const*>(k.data()), r));
            tag.insert_key(reinterpret_cast<uint8_t const*>(fresh.data()), r);
        });
        model.erase({k, r});
        k = fresh;
        model.insert({k, r});
        if (step == 2000) end_after_warm_up = t.file->end_offset();
        if (step % 500 != 0) continue;
        t.file->end_run();
        std::vector<Entry> walked;
        for (auto const& e : walk(&tag)) walked.push_back(e);
        ASSERT_EQ(walked, std::vector<Entry>(model.begin(), model.end())) << "step " << step;
        std::set<uint64_t> live = tree_blocks(tag);
        for (uint64_t at : free_chain(*t.file)) ASSERT_EQ(live.count(at), 0u) << "live node " << at << " is free";
    }
    // The second half of the changes took the blocks the first half freed.
    EXPECT_LE(t.file->end_offset(), end_after_warm_up + 8 * idx_node_size);
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, ReusedBlocks, ::testing::Values(size_t{10}, size_t{200}));

// Heads that name what is no free block (bytes another program left, a live
// node) end the chain: the change takes a block at the end instead.
TEST(ReusedBlocksForeign, AHeadNamingALiveNodeIsNotTaken) {
    TagShape shape;
    shape.key_length = 200;
    TestTag t("memory:///reuse_foreign.cdx", shape);
    Index& tag = *t.tag;
    ASSERT_TRUE(t.file->lock());
    tag.start_over(0);
    uint8_t heads[8];
    store_le32(heads, static_cast<uint32_t>(tag.header().root));
    store_le32(heads + 4, 0);
    t.file->write_bytes(IndexFile::free_heads_offset, heads, sizeof heads);
    for (uint64_t r = 1; r <= 12; ++r) {
        std::string k(200, static_cast<char>('a' + r));  // two to a leaf
        t.file->begin_changes(true);
        tag.insert_key(reinterpret_cast<uint8_t const*>(k.data()), r);
        t.file->end_changes(true);
    }
    t.file->end_run();
    EXPECT_EQ(walk(&tag).size(), 12u);
    std::set<uint64_t> live = tree_blocks(tag);
    for (uint64_t at : free_chain(*t.file)) EXPECT_EQ(live.count(at), 0u) << "live node " << at << " is free";
}

}  // namespace
}  // namespace tarvokit::test
