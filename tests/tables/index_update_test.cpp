// Index updates: a seeded random run of inserts, deletes and key changes
// on tags of every kind against an in-memory ordered set, with a checker
// that walks the whole file after the steps; and the edge cases of leaf
// widening, pad-only keys, unlinking and parent entries.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index_harness.h"
#include "tables/format/byte_order.h"
#include "tables/index/split_trace.h"

namespace tarvokit::test {
namespace {

using Entry = std::pair<std::string, uint64_t>;

// Walks every node from the root: keys sorted (equal keys by record),
// parent entries equal to their child's last entry, siblings linked both
// ways on every level, every leaf at one depth, root bit only at the root,
// no node reached twice. Returns the entries in order.
class TreeChecker {
public:
    explicit TreeChecker(Index& tag) : tag_(tag) {}

    std::vector<Entry> run() {
        levels_.clear();
        seen_.clear();
        entries_.clear();
        leaf_depth_ = -1;
        visit(tag_.header().root, 0, true);
        for (auto const& level : levels_) {
            for (size_t i = 0; i < level.size(); ++i) {
                EXPECT_EQ(level[i].left, i == 0 ? idx_no_sibling : level[i - 1].offset);
                EXPECT_EQ(level[i].right, i + 1 == level.size() ? idx_no_sibling : level[i + 1].offset);
            }
        }
        // A binary tag is in record order, the others in key order.
        for (size_t i = 1; i < entries_.size(); ++i) {
            if (tag_.header().binary) EXPECT_LT(entries_[i - 1].second, entries_[i].second) << i;
            else EXPECT_LT(entries_[i - 1], entries_[i]) << i;
        }
        return entries_;
    }

private:
    struct Link {
        uint64_t offset, left, right;
    };

    // The last entry of the subtree (key over the tag's key length).
    Entry visit(uint64_t offset, size_t depth, bool root) {
        EXPECT_TRUE(seen_.insert(offset).second) << "node reached twice: " << offset;
        index_node_st node;
        tag_.read_node(offset, &node);
        EXPECT_EQ(node.root, root) << offset;
        if (levels_.size() <= depth) levels_.resize(depth + 1);
        levels_[depth].push_back({offset, node.left, node.right});
        size_t kl = tag_.header().binary ? 0 : tag_.key_length();
        key_iterator_st it;
        Entry last;
        if (node.leaf) {
            if (leaf_depth_ < 0) leaf_depth_ = static_cast<int>(depth);
            EXPECT_EQ(leaf_depth_, static_cast<int>(depth));
            EXPECT_TRUE(root || node.count > 0) << "empty non-root leaf " << offset;
            for (int32_t i = 0; i < node.count; ++i) {
                tag_.goto_key(&node, &it, i);
                last = {std::string(reinterpret_cast<char*>(it.key), node.bitmap ? 1 : kl), it.record};
                entries_.push_back(last);
            }
            return last;
        }
        EXPECT_GT(node.count, 0) << offset;
        for (int32_t i = 0; i < node.count; ++i) {
            tag_.goto_key(&node, &it, i);
            Entry mine{std::string(reinterpret_cast<char*>(it.key), kl), it.record};
            Entry child = visit(it.pointer, depth + 1, false);
            child.first.resize(kl);
            EXPECT_EQ(mine, child) << "parent entry " << i << " of " << offset;
            last = mine;
        }
        return last;
    }

    Index& tag_;
    std::vector<std::vector<Link>> levels_;
    std::set<uint64_t> seen_;
    std::vector<Entry> entries_;
    int leaf_depth_ = -1;
};

struct RandomCase {
    char const* name;
    uint64_t key_length;
    bool nullable;
    bool descending;
    int kind;  // 0 integer, 1 text with shared prefixes and pad tails, 2 nullable integer
};

std::string make_key(RandomCase const& c, std::mt19937& rng, uint8_t pad) {
    std::string k(c.key_length, static_cast<char>(pad));
    if (c.kind == 0 || c.kind == 2) {
        size_t at = 0;
        if (c.kind == 2) {
            if (rng() % 8 == 0) return std::string(c.key_length, '\0');  // null
            k[0] = static_cast<char>(0x80);
            at = 1;
        }
        uint32_t v = static_cast<uint32_t>(rng() % 5000) ^ 0x80000000u;
        for (int b = 3; b >= 0; --b) k[at++] = static_cast<char>(v >> (b * 8));
        return k;
    }
    static char const* prefixes[] = {"", "AB", "ABC", "ABCD", "ZZZZZ", "AAAAAAA"};
    std::string text = prefixes[rng() % 6];
    size_t extra = rng() % 4;
    for (size_t i = 0; i < extra; ++i) text += static_cast<char>('A' + rng() % 3);
    if (text.size() > c.key_length) text.resize(c.key_length);
    std::copy(text.begin(), text.end(), k.begin());
    return k;
}

class RandomUpdates : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomUpdates, EveryStepLeavesAValidTagHoldingTheModel) {
    RandomCase const& c = GetParam();
    TagShape shape;
    shape.key_length = c.key_length;
    shape.nullable = c.nullable;
    shape.descending = c.descending;
    TestTag t(std::string("memory:///random_") + c.name + ".cdx", shape);
    Index& tag = *t.tag;
    index_node_st root;
    tag.init_empty_root(&root, 0);
    root.offset = tag.header().root;
    t.file->write_node(&root);
    ASSERT_TRUE(t.file->lock());
    TreeChecker checker(tag);
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::set<Entry> model;
        std::map<uint64_t, std::string> by_record;
        for (auto const& e : t.walk()) tag.delete_key(reinterpret_cast<uint8_t const*>(e.first.data()), e.second);
        uint64_t next_record = 1;
        for (int step = 0; step < 3000; ++step) {
            int op = static_cast<int>(rng() % 10);
            if (op < 6 || by_record.empty()) {
                std::string k = make_key(c, rng, tag.pad());
                uint64_t r = next_record++;
                if (rng() % 16 == 0) r += 300;  // record numbers that widen leaves
                next_record = r + 1;
                tag.insert_key(reinterpret_cast<uint8_t const*>(k.data()), r);
                model.insert({k, r});
                by_record[r] = k;
            } else {
                auto it = by_record.begin();
                std::advance(it, static_cast<long>(rng() % by_record.size()));
                ASSERT_TRUE(tag.delete_key(reinterpret_cast<uint8_t const*>(it->second.data()), it->first));
                model.erase({it->second, it->first});
                if (op < 8) {
                    by_record.erase(it);
                } else {  // a changed key: delete, then insert under the new key
                    std::string k = make_key(c, rng, tag.pad());
                    tag.insert_key(reinterpret_cast<uint8_t const*>(k.data()), it->first);
                    model.insert({k, it->first});
                    it->second = k;
                }
            }
            if (step < 200 || step % 97 == 0) {
                std::vector<Entry> got = checker.run();
                ASSERT_EQ(got, std::vector<Entry>(model.begin(), model.end())) << "seed " << seed << " step " << step;
            }
        }
        std::vector<Entry> got = checker.run();
        ASSERT_EQ(got, std::vector<Entry>(model.begin(), model.end()));
        // The walk of the reader agrees and the file reads the same from disk.
        t.file->cache().clear();
        auto walked = t.walk();
        ASSERT_EQ(walked.size(), model.size());
        // Seeks find every entry.
        index_node_st node;
        key_iterator_st kit;
        for (auto const& e : model)
            ASSERT_EQ(tag.seek_record(reinterpret_cast<uint8_t const*>(e.first.data()), e.second, &node, &kit),
                      seek_found);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RandomUpdates,
                         ::testing::Values(RandomCase{"integer", 4, false, false, 0},
                                           RandomCase{"text", 10, false, false, 1},
                                           RandomCase{"nullable", 5, true, false, 2},
                                           RandomCase{"descending", 10, false, true, 1}),
                         [](auto const& info) { return std::string(info.param.name); });

// A fresh tag in memory with an empty compact root for records up to 255.
struct Fresh {
    explicit Fresh(char const* name, uint64_t key_length = 10, bool binary = false) {
        TagShape shape;
        shape.key_length = binary ? 0 : key_length;
        shape.binary = binary;
        t = std::make_unique<TestTag>(std::string("memory:///") + name + ".cdx", shape);
        index_node_st root;
        t->tag->init_empty_root(&root, 0);
        root.offset = t->tag->header().root;
        t->file->write_node(&root);
        t->file->lock();
    }
    Index& tag() { return *t->tag; }
    void insert(std::string const& text, uint64_t record) {
        std::string k = t->key(text);
        t->tag->insert_key(reinterpret_cast<uint8_t const*>(k.data()), record);
    }
    bool remove(std::string const& text, uint64_t record) {
        std::string k = t->key(text);
        return t->tag->delete_key(reinterpret_cast<uint8_t const*>(k.data()), record);
    }
    std::vector<index_node_st> leaves() { return leaves_of(*t->tag); }
    std::unique_ptr<TestTag> t;
};

std::string number_text(int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "K%06d", i);
    return buffer;
}

// Keys that share little with their neighbours, so that leaves fill fast;
// they ascend with i.
std::string wide_text(int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%c%c%06d", 'A' + i / 676 % 26, 'A' + i / 26 % 26,
                  'A' + i % 26, (i * 7919) % 1000000);
    return buffer;
}

TEST(IndexUpdate, AscendingInsertsFillEveryLeafButTheLast) {
    Fresh f("ascending");
    for (int i = 1; i <= 3000; ++i) f.insert(number_text(i), static_cast<uint64_t>(i));
    auto leaves = f.leaves();
    ASSERT_GT(leaves.size(), 5u);
    for (size_t i = 0; i + 1 < leaves.size(); ++i) {
        // The first key of the next leaf no longer fitted behind the last one.
        key_iterator_st last, first;
        f.tag().goto_last_key(&leaves[i], &last);
        f.tag().goto_first_key(&leaves[i + 1], &first);
        index_node_st copy = leaves[i];
        EXPECT_FALSE(compact_append(&copy, last.key, first.key, first.record, f.tag().pad())) << i;
    }
    // Keys added in place at a leaf's end are stored as encoding the leaf
    // afresh from its entries would store them.
    for (size_t i = 0; i < leaves.size(); ++i)
        EXPECT_TRUE(same_compact_area(encode_afresh(f.tag(), leaves[i]), leaves[i])) << i;
    EXPECT_EQ(TreeChecker(f.tag()).run().size(), 3000u);
}

// Each key goes to the front of the first leaf. Where a leaf holds many
// keys, a full one splits and every leaf but the first is left half full;
// where it holds a few long ones, a full one gives its last entries to its
// right neighbour while that one is at most half full, and the leaves end
// about as full as appends leave them.
TEST(IndexUpdate, DescendingInsertsFillLeavesByTheirKeysLength) {
    struct Case {
        uint64_t key_length;
        size_t tail;  // bytes added to each key, sharing nothing with the pad
        bool shared;
    };
    for (Case c : {Case{10, 0, false}, Case{200, 150, true}}) {
        Fresh down("descending_input", c.key_length), up("ascending_input", c.key_length);
        std::string const tail(c.tail, 'x');
        for (int i = 3000; i >= 1; --i) down.insert(wide_text(i) + tail, static_cast<uint64_t>(i));
        for (int i = 1; i <= 3000; ++i) up.insert(wide_text(i) + tail, static_cast<uint64_t>(i));
        EXPECT_EQ(TreeChecker(down.tag()).run(), TreeChecker(up.tag()).run()) << c.key_length;
        if (c.shared)
            EXPECT_LE(down.leaves().size(), up.leaves().size() * 5 / 4) << c.key_length;
        else
            EXPECT_GT(down.leaves().size(), up.leaves().size() * 3 / 2) << c.key_length;
    }
}

TEST(IndexUpdate, Record256WidensOnlyItsLeaf) {
    Fresh f("widen");
    for (int i = 1; i <= 120; ++i) f.insert(wide_text(i), static_cast<uint64_t>(i));
    auto before = f.leaves();
    ASSERT_GE(before.size(), 2u);
    for (auto const& leaf : before) ASSERT_EQ(leaf.bytes_per_entry, 2u);
    f.insert("ZZZ", 256);  // the highest key: into the last leaf, which has room
    auto after = f.leaves();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.back().bytes_per_entry, 3u);
    EXPECT_EQ(after.back().offset, before.back().offset);
    for (size_t i = 0; i + 1 < after.size(); ++i) {
        EXPECT_EQ(after[i].bytes_per_entry, 2u);
        EXPECT_EQ(0, std::memcmp(after[i].raw, before[i].raw, idx_node_size)) << i;
    }
    EXPECT_EQ(TreeChecker(f.tag()).run().size(), 121u);
}

TEST(IndexUpdate, KeyOfPadBytesOnlyStoresNoTail) {
    Fresh f("pad_only");
    f.insert("", 1);
    index_node_st root;
    f.tag().read_node(f.tag().header().root, &root);
    ASSERT_EQ(root.count, 1);
    compact_entry_st e = read_compact_key_info(&root, 0);
    EXPECT_EQ(e.duplicate, 0u);
    EXPECT_EQ(e.trailing, 10u);
    EXPECT_EQ(root.free_bytes, idx_compact_area - root.bytes_per_entry);
}

TEST(IndexUpdate, UnlinkingTheOnlyKeyOfALeafJoinsItsNeighbours) {
    Fresh f("unlink");
    for (int i = 1; i <= 200; ++i) f.insert(wide_text(i), static_cast<uint64_t>(i));
    auto leaves = f.leaves();
    ASSERT_GE(leaves.size(), 3u);
    index_node_st middle = leaves[1];
    index_node_st root_before;
    f.tag().read_node(f.tag().header().root, &root_before);
    key_iterator_st it;
    std::vector<Entry> in_middle;
    for (int32_t i = 0; i < middle.count; ++i) {
        f.tag().goto_key(&middle, &it, i);
        in_middle.push_back({std::string(reinterpret_cast<char*>(it.key), 10), it.record});
    }
    // Its last key first: the parent entry follows the new last key.
    for (size_t i = in_middle.size(); i-- > 1;) {
        ASSERT_TRUE(f.t->tag->delete_key(reinterpret_cast<uint8_t const*>(in_middle[i].first.data()),
                                        in_middle[i].second));
        index_node_st root;
        f.tag().read_node(f.tag().header().root, &root);
        f.tag().goto_key(&root, &it, 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(it.key), 10), in_middle[i - 1].first);
        EXPECT_EQ(it.record, in_middle[i - 1].second);
    }
    ASSERT_TRUE(f.t->tag->delete_key(reinterpret_cast<uint8_t const*>(in_middle[0].first.data()),
                                    in_middle[0].second));
    auto after = f.leaves();
    ASSERT_EQ(after.size(), leaves.size() - 1);
    EXPECT_EQ(after[0].right, leaves[2].offset);
    EXPECT_EQ(after[1].left, leaves[0].offset);
    index_node_st root;
    f.tag().read_node(f.tag().header().root, &root);
    EXPECT_EQ(root.count, root_before.count - 1);
    EXPECT_EQ(TreeChecker(f.tag()).run().size(), 200u - in_middle.size());
    EXPECT_FALSE(f.remove(wide_text(500), 500));
}

TEST(IndexUpdate, EmptiedTreeBecomesAnEmptyLeafAndTakesKeysAgain) {
    Fresh f("emptied");
    for (int i = 1; i <= 300; ++i) f.insert(number_text(i), static_cast<uint64_t>(i));
    for (int i = 1; i <= 300; ++i) ASSERT_TRUE(f.remove(number_text(i), static_cast<uint64_t>(i)));
    index_node_st root;
    f.tag().read_node(f.tag().header().root, &root);
    EXPECT_TRUE(root.leaf);
    EXPECT_TRUE(root.root);
    EXPECT_EQ(root.count, 0);
    EXPECT_TRUE(f.t->walk().empty());
    f.insert("again", 7);
    EXPECT_EQ(TreeChecker(f.tag()).run().size(), 1u);
}

TEST(IndexUpdate, RefusesADuplicateEntryAndChangesWithoutTheLock) {
    Fresh f("refusals");
    f.insert("A", 1);
    f.insert("A", 2);  // the same key for another record is fine
    EXPECT_THROW(f.insert("A", 1), dbf_index_file_corrupted);
    // The damage found is remembered: the tag takes no change until rebuilt.
    EXPECT_THROW(f.insert("B", 3), dbf_index_file_corrupted);
    f.t->file->unlock();
    EXPECT_THROW(f.insert("B", 3), dbf_error_index_file_not_locked);
    EXPECT_THROW(f.remove("A", 1), dbf_error_index_file_not_locked);
}

TEST(IndexUpdate, BinaryTagHoldsOneBitPerRecordAcrossLeaves) {
    Fresh f("binary", 0, true);
    std::mt19937 rng(7);
    std::vector<char> model(9001, 'F');
    for (uint64_t r = 1; r <= 9000; ++r) {
        uint8_t key = rng() % 3 == 0 ? 'T' : 'F';
        model[r] = static_cast<char>(key);
        f.tag().insert_key(&key, r);
    }
    for (int i = 0; i < 2000; ++i) {
        uint64_t r = 1 + rng() % 9000;
        uint8_t key = rng() % 2 ? 'T' : 'F';
        model[r] = static_cast<char>(key);
        f.tag().replace_bit(r, &key);
    }
    auto entries = TreeChecker(f.tag()).run();
    ASSERT_EQ(entries.size(), 9001u);  // record 0 is the root's first bit
    for (uint64_t r = 1; r <= 9000; ++r) ASSERT_EQ(entries[r].first[0], model[r]) << r;
    EXPECT_GE(f.leaves().size(), 3u);
    // Walks both ways cross the leaves with each record's bit as its key.
    index_node_st node;
    key_iterator_st it;
    uint64_t walked = 0;
    for (f.tag().go_top(&node, &it); it.entry < node.count; f.tag().go_next(&node, &it), ++walked)
        if (it.record > 0) {
            ASSERT_EQ(static_cast<char>(it.key[0]), model[it.record]) << it.record;
        }
    EXPECT_EQ(walked, 9001u);
    walked = 0;
    for (f.tag().go_bottom(&node, &it); it.entry >= 0; f.tag().go_prev(&node, &it), ++walked)
        if (it.record > 0) {
            ASSERT_EQ(static_cast<char>(it.key[0]), model[it.record]) << it.record;
        }
    EXPECT_EQ(walked, 9001u);
}

// The hooks are called in order during a split.
TEST(IndexUpdate, SplitTraceHooksRunInOrder) {
    Fresh f("hooks");
    std::vector<int> calls;
    split_trace_st& t = split_trace();
    t.context = &calls;
    t.hooks[0] = [](void* c, index_node_st const*, key_iterator_st const*) { static_cast<std::vector<int>*>(c)->push_back(0); };
    t.hooks[1] = [](void* c, index_node_st const*, key_iterator_st const*) { static_cast<std::vector<int>*>(c)->push_back(1); };
    t.hooks[2] = [](void* c, index_node_st const*, key_iterator_st const*) { static_cast<std::vector<int>*>(c)->push_back(2); };
    t.hooks[3] = [](void* c, index_node_st const*, key_iterator_st const*) { static_cast<std::vector<int>*>(c)->push_back(3); };
    for (int i = 400; i >= 1; --i) f.insert(wide_text(i), static_cast<uint64_t>(i));
    t = split_trace_st{};
    ASSERT_GE(calls.size(), 8u);
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], static_cast<int>(i % 4)) << i;
}

// The way down by key and record against the ordered model: every entry is
// found, and any other (key, record) ends on the first entry above it, or
// past the last leaf's end holding its last entry. Keys of few values with
// many records each, growing numbers, and short text with pad bytes.
TEST(IndexUpdate, SeekByKeyAndRecordAgreesWithTheModel) {
    struct Shape {
        char const* name;
        std::string (*make)(std::mt19937&);
    };
    static Shape const shapes[] = {
        {"few_keys", [](std::mt19937& rng) { return std::string(1, "ABC"[rng() % 3]) + std::string(9, ' '); }},
        {"numbers", [](std::mt19937& rng) {
             uint8_t b[10] = {};
             store_be32(b + 6, static_cast<uint32_t>(rng() % 5000));
             return std::string(reinterpret_cast<char*>(b), 10);
         }},
        {"text", [](std::mt19937& rng) {
             std::string k;
             for (size_t n = rng() % 6; n > 0; --n) k += "AB "[rng() % 3];
             k.resize(10, ' ');
             return k;
         }},
    };
    for (Shape const& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Fresh f(shape.name);
        std::mt19937 rng(5);
        std::set<Entry> model;
        for (uint64_t r = 1; r <= 1500; ++r) {
            std::string k = shape.make(rng);
            f.tag().insert_key(reinterpret_cast<uint8_t const*>(k.data()), r);
            model.insert({k, r});
        }
        ASSERT_GT(f.leaves().size(), 3u);
        index_node_st node;
        key_iterator_st it;
        auto probe = [&](std::string const& k, uint64_t r) {
            SeekResult got = f.tag().seek_record(reinterpret_cast<uint8_t const*>(k.data()), r, &node, &it);
            auto above = model.lower_bound({k, r});
            Entry want = above == model.end() ? *model.rbegin() : *above;
            SeekResult expected = above == model.end() ? seek_none
                                  : *above == Entry{k, r} ? seek_found
                                                          : seek_nearest;
            ASSERT_EQ(got, expected) << r;
            if (got == seek_none) {
                ASSERT_EQ(it.entry, node.count);
            }
            ASSERT_EQ(std::string(reinterpret_cast<char*>(it.key), 10), want.first) << r;
            ASSERT_EQ(it.record, want.second);
        };
        for (auto const& e : model) probe(e.first, e.second);
        for (int i = 0; i < 3000; ++i) probe(shape.make(rng), rng() % 1502);
        probe(std::string(10, '\xFF'), 1);
    }
}

// Inserts past the end of the last leaf an insert ended take the remembered
// entry in place of a scan while that leaf is as it was written; each
// pattern changes the leaf in between some other way, and the tag must hold
// the model in leaves encoded as afresh after every step.
TEST(IndexUpdate, GrowingKeysAfterOtherChangesOfTheLastLeaf) {
    enum class Between { nothing, last_removed, lower_record_of_last_key, front_insert };
    struct Pattern {
        char const* name;
        Between between;
    };
    for (Pattern p : {Pattern{"growing", Between::nothing}, Pattern{"last_removed", Between::last_removed},
                      Pattern{"lower_record", Between::lower_record_of_last_key},
                      Pattern{"front_insert", Between::front_insert}}) {
        SCOPED_TRACE(p.name);
        Fresh f(p.name);
        std::set<Entry> model;
        uint64_t record = 5000;
        auto insert = [&](std::string const& text, uint64_t r) {
            f.insert(text, r);
            model.insert({f.t->key(text), r});
        };
        for (int i = 0; i < 1200; ++i) {
            insert(number_text(10000 + i), record++);
            switch (i % 7 == 3 ? p.between : Between::nothing) {
            case Between::nothing: break;
            case Between::last_removed: {
                Entry last = *model.rbegin();
                ASSERT_TRUE(f.tag().delete_key(reinterpret_cast<uint8_t const*>(last.first.data()), last.second));
                model.erase(last);
                break;
            }
            case Between::lower_record_of_last_key:
                insert(number_text(10000 + i), record - 3000);
                break;
            case Between::front_insert: insert(number_text(i), record++); break;
            }
            if (i % 50 == 0 || i > 1150) {
                ASSERT_EQ(TreeChecker(f.tag()).run(), std::vector<Entry>(model.begin(), model.end())) << i;
                index_node_st last = f.leaves().back();
                ASSERT_TRUE(same_compact_area(encode_afresh(f.tag(), last), last)) << i;
            }
        }
    }
}

// A change's checks, once passed, are not run again on the nodes as cached;
// a node read again from the file is checked again, and damage found there
// refuses the change.
TEST(IndexUpdate, ChecksRunAgainOnANodeReadAgain) {
    Fresh f("checks_again");
    for (int i = 0; i < 300; ++i) f.insert(number_text(i), static_cast<uint64_t>(i + 1));
    f.insert(number_text(400), 4000);  // leaves with room for record numbers past the count
    std::string k = f.t->key(number_text(401)), widest = f.t->key(number_text(400));
    auto key = reinterpret_cast<uint8_t const*>(k.data());
    f.tag().check_update(key, 4001, 4001, false);
    f.tag().check_update(key, 4001, 4001, false);
    // A record number past the table's count in that leaf, on disk only.
    index_node_st node;
    key_iterator_st it;
    ASSERT_EQ(f.tag().seek_record(reinterpret_cast<uint8_t const*>(widest.data()), 4000, &node, &it), seek_found);
    ASSERT_GT(node.record_mask, 4001u);
    compact_entry_st e = read_compact_key_info(&node, 0);
    write_compact_node_info(&node, 0, node.record_mask, e.duplicate, e.trailing);
    f.t->file->file()->writeex(static_cast<int64_t>(node.offset), node.raw, idx_node_size);
    f.t->file->cache().clear();
    EXPECT_TRUE(throws<dbf_index_file_corrupted>([&] { f.tag().check_update(key, 4001, 4001, false); }));
}

uint8_t const* key_bytes(std::string const& k) { return reinterpret_cast<uint8_t const*>(k.data()); }

// Enough entries for a tree of two levels, in `f` and its model: every
// tenth key is left out, for the inserts of a test to land between the
// others.
void fill_two_levels(Fresh& f, std::set<Entry>* model) {
    for (int i = 0; i < 2000; ++i) {
        if (i % 10 == 5) continue;
        f.insert(number_text(i), static_cast<uint64_t>(i + 1));
        model->insert({f.t->key(number_text(i)), i + 1});
    }
}

// A change takes over the descent of the check before it only while the
// tag is as the check saw it and for the same entry; each pattern changes
// something in between, and the tag must hold the model after it.
TEST(IndexUpdate, AChangeTakesOverItsCheckOnlyWhileTheTagIsUnchanged) {
    enum class Between { nothing, other_insert, other_delete, other_record, relocked, started_over, check_twice };
    struct Pattern {
        char const* name;
        Between between;
    };
    for (Pattern p : {Pattern{"nothing", Between::nothing}, Pattern{"other_insert", Between::other_insert},
                      Pattern{"other_delete", Between::other_delete},
                      Pattern{"other_record", Between::other_record}, Pattern{"relocked", Between::relocked},
                      Pattern{"started_over", Between::started_over},
                      Pattern{"check_twice", Between::check_twice}}) {
        SCOPED_TRACE(p.name);
        Fresh f(p.name);
        std::set<Entry> model;
        auto bytes = key_bytes;
        fill_two_levels(f, &model);
        for (int i = 5; i < 2000; i += 40) {
            std::string k = f.t->key(number_text(i)), other = f.t->key(number_text(i - 1));
            uint64_t r = static_cast<uint64_t>(i + 1);
            index_way_st way = f.tag().check_update(bytes(k), r, 10000, false);
            switch (p.between) {
            case Between::nothing: break;
            case Between::other_insert: {  // lands just before the checked entry, in its leaf
                std::string near = f.t->key(number_text(i - 1) + "Z");
                f.tag().insert_key(bytes(near), 4000 + r);
                model.insert({near, 4000 + r});
                break;
            }
            case Between::other_delete:
                ASSERT_TRUE(f.tag().delete_key(bytes(other), r - 1));
                model.erase({other, r - 1});
                break;
            case Between::other_record: r += 3000; break;
            case Between::relocked:
                f.t->file->unlock();
                ASSERT_TRUE(f.t->file->lock());
                break;
            case Between::started_over:
                f.tag().start_over(5000);
                model.clear();
                break;
            case Between::check_twice: f.tag().check_update(bytes(k), r, 10000, false); break;
            }
            f.tag().insert_key(bytes(k), r, way);
            model.insert({k, r});
            // A delete after its check, as a changed key is written.
            std::string gone = f.t->key(number_text(i + 1));
            if (model.count({gone, r + 1}) != 0) {
                index_way_st gone_way = f.tag().check_update(bytes(gone), r + 1, 10000, true);
                ASSERT_TRUE(f.tag().delete_key(bytes(gone), r + 1, gone_way));
                model.erase({gone, r + 1});
            }
            ASSERT_EQ(TreeChecker(f.tag()).run(), std::vector<Entry>(model.begin(), model.end())) << i;
        }
    }
}

// A changed key checks the new entry's insert, then the old one's delete,
// and writes them the other way round: the insert takes back its checked
// descent only when the delete in between wrote one leaf, not the
// insert's. Each pattern deletes elsewhere, and the tag must hold the
// model after every changed key.
TEST(IndexUpdate, AChangedKeyTakesBackItsInsertCheckOnlyAfterADeleteOfAnotherLeaf) {
    enum class Old { same_leaf, other_leaf, emptied_neighbour };
    struct Pattern {
        char const* name;
        Old old;
    };
    for (Pattern p : {Pattern{"same_leaf", Old::same_leaf}, Pattern{"other_leaf", Old::other_leaf},
                      Pattern{"emptied_neighbour", Old::emptied_neighbour}}) {
        SCOPED_TRACE(p.name);
        Fresh f(p.name);
        std::set<Entry> model;
        auto bytes = [](std::string const& k) { return reinterpret_cast<uint8_t const*>(k.data()); };
        for (int i = 0; i < 3000; ++i) {
            if (i % 10 == 5) continue;
            f.insert(number_text(i), static_cast<uint64_t>(i + 1));
            model.insert({f.t->key(number_text(i)), i + 1});
        }
        auto entries_of = [&](index_node_st const& leaf) {
            std::vector<Entry> out;
            key_iterator_st it;
            for (int32_t e = 0; e < leaf.count; ++e) {
                f.tag().goto_key(&leaf, &it, e);
                out.push_back({std::string(reinterpret_cast<char*>(it.key), 10), it.record});
            }
            return out;
        };
        for (int i = 205; i < 3000; i += 160) {
            Entry fresh{f.t->key(number_text(i)), static_cast<uint64_t>(i + 1)};
            Entry old;
            switch (p.old) {
            case Old::same_leaf: old = *std::prev(model.lower_bound(fresh)); break;
            case Old::other_leaf:
                old = *std::next(model.begin(), static_cast<long>((model.size() / 2 + i) % model.size()));
                break;
            case Old::emptied_neighbour: {
                // The leaf before the new entry's keeps its last entry only.
                std::vector<index_node_st> leaves = f.leaves();
                size_t at = 0;
                while (at + 1 < leaves.size() && entries_of(leaves[at]).back() < fresh) ++at;
                ASSERT_GT(at, 0u);
                std::vector<Entry> left = entries_of(leaves[at - 1]);
                for (size_t e = 0; e + 1 < left.size(); ++e) {
                    ASSERT_TRUE(f.tag().delete_key(bytes(left[e].first), left[e].second));
                    model.erase(left[e]);
                }
                old = left.back();
                break;
            }
            }
            index_way_st fresh_way = f.tag().check_update(bytes(fresh.first), fresh.second, 10000, false);
            index_way_st old_way = f.tag().check_update(bytes(old.first), old.second, 10000, true);
            ASSERT_TRUE(f.tag().delete_key(bytes(old.first), old.second, old_way));
            model.erase(old);
            f.tag().insert_key(bytes(fresh.first), fresh.second, fresh_way);
            model.insert(fresh);
            ASSERT_EQ(TreeChecker(f.tag()).run(), std::vector<Entry>(model.begin(), model.end())) << i;
        }
    }
}

// The check of an entry's delete takes the way down its insert left, in a
// later statement too (the blank key of an appended record, moved by the
// REPLACE after it), only while the tag is as the insert left it and for
// the same entry. Each pattern does something in between; a way taken
// when it no longer holds writes a stale leaf back or misses a moved
// entry, and the tag must hold the model after every delete.
TEST(IndexUpdate, ADeleteTakesItsInsertsWayOnlyWhileTheTagIsUnchanged) {
    enum class Between { nothing, relocked, insert_before, delete_before, split, other_record, started_over };
    for (auto [name, between] : {std::pair{"nothing", Between::nothing}, {"relocked", Between::relocked},
                                 {"insert_before", Between::insert_before},
                                 {"delete_before", Between::delete_before}, {"split", Between::split},
                                 {"other_record", Between::other_record},
                                 {"started_over", Between::started_over}}) {
        SCOPED_TRACE(name);
        Fresh f(name);
        std::set<Entry> model;
        auto bytes = key_bytes;
        fill_two_levels(f, &model);
        for (int i = 5; i < 2000; i += 40) {
            std::string k = f.t->key(number_text(i));
            uint64_t r = static_cast<uint64_t>(i + 1);
            index_way_st inserted = f.tag().insert_key(bytes(k), r, f.tag().check_update(bytes(k), r, 10000, false));
            model.insert({k, r});
            switch (between) {
            case Between::nothing: break;
            case Between::relocked:
                f.t->file->unlock();
                ASSERT_TRUE(f.t->file->lock());
                break;
            case Between::insert_before: {  // moves the entry along its leaf
                std::string near = f.t->key(number_text(i - 1) + "Z");
                f.tag().insert_key(bytes(near), 4000 + r);
                model.insert({near, 4000 + r});
                break;
            }
            case Between::delete_before: {
                std::string before = f.t->key(number_text(i - 1));
                ASSERT_TRUE(f.tag().delete_key(bytes(before), r - 1));
                model.erase({before, r - 1});
                break;
            }
            case Between::split:  // enough entries beside it to split its leaf
                for (int n = 0; n < 60; ++n) {
                    std::string near = f.t->key(number_text(i) + static_cast<char>('A' + n % 26) +
                                                static_cast<char>('A' + n / 26));
                    f.tag().insert_key(bytes(near), 6000 + n);
                    model.insert({near, 6000 + n});
                }
                break;
            case Between::other_record:  // the same key under another record, kept last
                f.tag().insert_key(bytes(k), 8000 + r);
                model.insert({k, 8000 + r});
                break;
            case Between::started_over:
                f.tag().start_over(5000);
                model.clear();
                break;
            }
            if (between == Between::started_over) {
                // The entry went with the tree: its delete is refused.
                EXPECT_TRUE(throws<dbf_index_file_corrupted>(
                    [&] { f.tag().check_update(bytes(k), r, 10000, true, inserted); }));
                break;
            }
            index_way_st way = f.tag().check_update(bytes(k), r, 10000, true, inserted);
            ASSERT_TRUE(f.tag().delete_key(bytes(k), r, way));
            model.erase({k, r});
            ASSERT_EQ(TreeChecker(f.tag()).run(), std::vector<Entry>(model.begin(), model.end())) << i;
        }
    }
}

// A change views the interior nodes of its descent where the node cache
// holds them; a cache too small for the descent moves them while the check
// reads the neighbours and while the change writes its nodes, and each
// must be read again. Checked inserts and deletes in random order, over a
// tree of three levels, must leave the model after every step.
TEST(IndexUpdate, ChangesHoldWithACacheTooSmallForTheirDescent) {
    for (size_t capacity : {1, 2, 3, 5}) {
        SCOPED_TRACE(capacity);
        Fresh f("small_cache");
        f.t->file->cache().set_capacity(capacity);
        std::set<Entry> model;
        std::mt19937 rng(static_cast<unsigned>(capacity));
        auto bytes = [](std::string const& k) { return reinterpret_cast<uint8_t const*>(k.data()); };
        for (int step = 0; step < 6000; ++step) {
            if (model.empty() || rng() % 4 != 0) {
                std::string k = f.t->key(number_text(static_cast<int>(rng() % 100000)));
                uint64_t r = rng() % 50000 + 1;
                if (model.count({k, r}) != 0) continue;
                f.tag().insert_key(bytes(k), r, f.tag().check_update(bytes(k), r, 50000, false));
                model.insert({k, r});
            } else {
                auto gone = model.begin();
                std::advance(gone, static_cast<long>(rng() % model.size()));
                Entry e = *gone;
                index_way_st way = f.tag().check_update(bytes(e.first), e.second, 50000, true);
                ASSERT_TRUE(f.tag().delete_key(bytes(e.first), e.second, way));
                model.erase(gone);
            }
            if (step % 500 == 0 || step > 5980) {
                ASSERT_EQ(TreeChecker(f.tag()).run(), std::vector<Entry>(model.begin(), model.end())) << step;
            }
        }
        index_node_st root;
        f.tag().read_node(f.tag().header().root, &root);
        key_iterator_st it;
        f.tag().goto_first_key(&root, &it);
        index_node_st below;
        f.tag().read_node(it.pointer, &below);
        EXPECT_FALSE(below.leaf);  // three levels at least
    }
}

// A descent first tries the entries the last ways down chose, node by
// node. The rows of an append with two tags go back and forth between the
// start (the blank key of the new record, moved a statement later) and the
// end (growing keys, or one key repeated, ordered by record); random
// changes in between split and empty nodes on both ways, grow the tree and
// shift the entries under the ones the ways chose, and a small cache moves
// the nodes they saw. Every step must leave the model, written at once or
// kept in the cache by a deferred run (whose parent entries are changed
// where the cache holds them).
TEST(IndexUpdate, KnownWaysAndParentEditsHoldWhileOtherChangesMoveTheirNodes) {
    auto bytes = [](std::string const& k) { return reinterpret_cast<uint8_t const*>(k.data()); };
    for (int variant = 0; variant < 8; ++variant) {
        bool const repeated = variant & 1, deferred = variant & 4;
        size_t const capacity = variant & 2 ? 4096 : 4;
        {
            SCOPED_TRACE(std::string(repeated ? "one key" : "growing keys") + " cache " +
                         std::to_string(capacity) + (deferred ? " deferred" : ""));
            Fresh f("known_ways");
            f.t->file->cache().set_capacity(capacity);
            if (deferred) f.t->file->begin_changes(true);
            std::set<Entry> model;
            std::mt19937 rng(repeated ? 7u : 8u);
            std::string const blank = f.t->key("");
            index_way_st inserted;
            auto change = [&](std::string const& k, uint64_t r, bool insert) {
                index_way_st way = f.tag().check_update(bytes(k), r, 60000, !insert, inserted);
                if (insert) {
                    inserted = f.tag().insert_key(bytes(k), r, way);
                    model.insert({k, r});
                } else {
                    ASSERT_TRUE(f.tag().delete_key(bytes(k), r, way));
                    model.erase({k, r});
                }
            };
            for (int row = 1; row <= 4000; ++row) {
                uint64_t r = static_cast<uint64_t>(row);
                change(blank, r, true);
                change(repeated ? f.t->key("NAME") : f.t->key(number_text(50000 + row)), r, true);
                change(blank, r, false);
                int other = static_cast<int>(rng() % 8);
                if (other == 0 && !model.empty()) {
                    auto gone = model.begin();
                    std::advance(gone, static_cast<long>(rng() % model.size()));
                    Entry e = *gone;
                    change(e.first, e.second, false);
                } else if (other < 3) {
                    change(f.t->key(number_text(static_cast<int>(rng() % 50000))), r + 10000, true);
                }
                if (row % 97 == 0 || row > 3990) {
                    ASSERT_EQ(TreeChecker(f.tag()).run(), std::vector<Entry>(model.begin(), model.end()))
                        << row;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarvokit::test
