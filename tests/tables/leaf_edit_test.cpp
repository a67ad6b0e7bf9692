// Compact leaves edited in place: every insert and delete of a seeded run
// against encoding the leaf afresh from a model of its entries (bytes,
// count, free bytes, the iterator left on the entry, the last entry as a
// reader finds it), for keys of many shapes and orders, each insert also
// with the place handed over as a seek finds it; and tags changed
// through their updates, walked against an ordered model after each batch,
// every leaf as encoding it afresh would store it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index_harness.h"
#include "tables/index/key_codecs.h"
#include "tables/index/key_runs.h"
#include "tables/index/leaf_edit.h"

namespace tarvokit::test {
namespace {

using Entry = std::pair<std::string, uint64_t>;

enum class Keys { text, duplicates, long_text, pads, numbers };
enum class Order { ascending, descending, random };

struct LeafCase {
    char const* name;
    Keys keys;
    Order order;
    uint32_t key_length;
    uint32_t max_duplicate;  // the leaf's field widths: the key length, or narrower
    uint32_t max_trailing;
};

std::string make_key(LeafCase const& c, std::mt19937& rng, uint8_t pad) {
    std::string k(c.key_length, static_cast<char>(pad));
    std::string text;
    switch (c.keys) {
    case Keys::text: {
        static char const* prefixes[] = {"", "AB", "ABC", "ABCD", "ZZZZZ", "AAAAAAA"};
        text = prefixes[rng() % 6];
        for (size_t i = rng() % 5; i > 0; --i) text += static_cast<char>('A' + rng() % 3);
        break;
    }
    case Keys::duplicates: {
        static char const* few[] = {"A", "AB", "ABC", "B"};
        text = few[rng() % 4];
        break;
    }
    case Keys::long_text:
        text.assign(rng() % (c.key_length - 60), 'Q');
        for (size_t i = rng() % 60; i > 0; --i) text += static_cast<char>('A' + rng() % 4);
        break;
    case Keys::pads:  // short, pad bytes inside too, the empty key among them
        for (size_t i = rng() % 4; i > 0; --i) text += "AB "[rng() % 3];
        break;
    case Keys::numbers: {
        uint8_t bytes[8];
        keyN8((static_cast<double>(rng() % 2000) - 1000) / 4, bytes, sizeof bytes);
        text.assign(reinterpret_cast<char*>(bytes), sizeof bytes);
        break;
    }
    }
    std::copy(text.begin(), text.begin() + static_cast<long>(std::min<size_t>(text.size(), k.size())),
              k.begin());
    return k;
}

// The keys of one run in the case's order.
std::vector<std::string> key_run(LeafCase const& c, std::mt19937& rng, uint8_t pad, size_t n) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < n; ++i) keys.push_back(make_key(c, rng, pad));
    if (c.order == Order::ascending) std::sort(keys.begin(), keys.end());
    if (c.order == Order::descending) std::sort(keys.rbegin(), keys.rend());
    return keys;
}

uint8_t const* bytes(std::string const& s) { return reinterpret_cast<uint8_t const*>(s.data()); }

int32_t shared_bytes(std::string const& a, std::string const& b) {
    int32_t n = 0;
    while (static_cast<size_t>(n) < a.size() && a[static_cast<size_t>(n)] == b[static_cast<size_t>(n)]) ++n;
    return n;
}

// A tag of the case's key length and pad (a number tag's pad is zero).
std::unique_ptr<TestTag> tag_for(LeafCase const& c, char const* what) {
    auto t = std::make_unique<TestTag>(std::string("memory:///") + what + c.name + ".cdx",
                                       char_tag(c.key_length));
    if (c.keys == Keys::numbers) t->tag->bind_key(IndexKeyType::numeric, false, false);
    return t;
}

// `model` encoded afresh in a leaf of `shape`'s geometry; false when it
// does not fit.
bool encode_model(Index const& tag, index_node_st const& shape, std::vector<Entry> const& model,
                  index_node_st* out) {
    tag.clone_node(&shape, out);
    for (size_t i = 0; i < model.size(); ++i)
        if (!compact_append(out, i == 0 ? nullptr : bytes(model[i - 1].first), bytes(model[i].first),
                            model[i].second, tag.pad()))
            return false;
    return true;
}

// The iterator an edit leaves is the one a reader's walk to the entry gives.
void expect_iterator_on(Index const& tag, index_node_st const& leaf, int32_t at,
                        key_iterator_st const& got) {
    if (at >= leaf.count) {
        EXPECT_EQ(got.entry, leaf.count);
        return;
    }
    key_iterator_st want;
    tag.goto_key(&leaf, &want, at);
    EXPECT_EQ(got.entry, at);
    EXPECT_EQ(0, std::memcmp(got.key, want.key, leaf.key_length));
    EXPECT_EQ(got.record, want.record);
    EXPECT_EQ(got.pointer, want.pointer);
    EXPECT_EQ(got.area_offset, want.area_offset);
    EXPECT_EQ(got.tail_length, want.tail_length);
    EXPECT_EQ(got.duplicate, want.duplicate);
    EXPECT_EQ(got.trailing, want.trailing);
}

// The last entry, which a reader builds backwards, is the one the walk
// forwards reaches.
void expect_last_entry(Index const& tag, index_node_st const& leaf) {
    if (leaf.count == 0) return;
    key_iterator_st last;
    tag.goto_last_key(&leaf, &last);
    expect_iterator_on(tag, leaf, leaf.count - 1, last);
}

class LeafEdits : public ::testing::TestWithParam<LeafCase> {};

TEST_P(LeafEdits, EachEditStoresWhatEncodingAfreshStores) {
    LeafCase const& c = GetParam();
    auto t = tag_for(c, "leaf_");
    Index const& tag = *t->tag;
    uint8_t const pad = tag.pad();
    int refused = 0, inserts = 0, deletes = 0;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        index_node_st leaf;
        tag.init_compact_node(&leaf, c.key_length, 4000, c.max_duplicate, c.max_trailing, true);
        std::vector<Entry> model;
        std::vector<std::string> keys = key_run(c, rng, pad, 1500);
        std::vector<uint64_t> records(4000);
        for (size_t i = 0; i < records.size(); ++i) records[i] = i + 1;
        std::shuffle(records.begin(), records.end(), rng);
        size_t next_key = 0;
        for (int step = 0; step < 2000 && next_key < keys.size(); ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            std::vector<Entry> expected = model;
            index_node_st got = leaf, want;
            key_iterator_st it;
            int32_t at;
            if (model.empty() || rng() % 10 < 6) {
                Entry e{keys[next_key], records[next_key]};
                ++next_key;
                at = static_cast<int32_t>(std::upper_bound(model.begin(), model.end(), e) - model.begin());
                expected.insert(expected.begin() + at, e);
                bool fits = encode_model(tag, leaf, expected, &want);
                // The same insert with the iterator a seek by key and record
                // leaves on entry `at`, which saves the walk to it.
                index_node_st handed = leaf;
                key_iterator_st seek_it;
                if (at < leaf.count) tag.goto_key(&leaf, &seek_it, at);
                seek_it.entry = at;
                seek_it.shared_before = at > 0 ? shared_bytes(model[at - 1].first, e.first) : 0;
                ASSERT_EQ(compact_insert_at(&handed, at, bytes(e.first), e.second, pad, &seek_it), fits);
                if (fits) {
                    ASSERT_TRUE(same_compact_area(handed, want)) << "handed over, at " << at;
                    expect_iterator_on(tag, handed, at, seek_it);
                }
                ASSERT_EQ(compact_insert_at(&got, at, bytes(e.first), e.second, pad, &it), fits);
                if (!fits) {
                    ++refused;
                    ASSERT_EQ(0, std::memcmp(got.raw, leaf.raw, idx_node_size));
                    ASSERT_EQ(got.free_bytes, leaf.free_bytes);
                    // Go on with the left half, as a split leaves it.
                    model.resize(model.size() / 2);
                    index_node_st shape = leaf;
                    ASSERT_TRUE(encode_model(tag, shape, model, &leaf));
                    continue;
                }
                ++inserts;
            } else {
                at = static_cast<int32_t>(rng() % model.size());
                expected.erase(expected.begin() + at);
                ASSERT_TRUE(encode_model(tag, leaf, expected, &want));
                ASSERT_TRUE(compact_remove_at(&got, at, pad, &it));
                ++deletes;
            }
            ASSERT_TRUE(same_compact_area(got, want)) << "at " << at << " of " << model.size();
            expect_iterator_on(tag, got, at, it);
            expect_last_entry(tag, got);
            leaf = got;
            model = std::move(expected);
        }
    }
    // Every path was taken: inserts, deletes and full leaves.
    EXPECT_GT(inserts, 1000);
    EXPECT_GT(deletes, 500);
    EXPECT_GT(refused, 0);
}

TEST_P(LeafEdits, TagUpdatesKeepTheModelInLeavesEncodedAsAfresh) {
    LeafCase const& c = GetParam();
    auto t = tag_for(c, "tag_");
    Index& tag = *t->tag;
    index_node_st root;
    tag.init_compact_node(&root, c.key_length, 255, c.max_duplicate, c.max_trailing, true);
    root.root = true;
    root.offset = tag.header().root;
    t->file->write_node(&root);
    ASSERT_TRUE(t->file->lock());
    std::mt19937 rng(11);
    std::set<Entry> model;
    std::vector<std::string> keys = key_run(c, rng, tag.pad(), 2500);
    uint64_t next_record = 1;
    size_t next_key = 0;
    for (int batch = 0; next_key < keys.size(); ++batch) {
        for (int step = 0; step < 100 && next_key < keys.size(); ++step) {
            if (model.empty() || rng() % 10 < 7) {
                // Now and then a record number wider than the leaf's field.
                uint64_t record = next_record + (rng() % 64 == 0 ? 300 : 0);
                next_record = record + 1;
                tag.insert_key(bytes(keys[next_key]), record);
                model.insert({keys[next_key++], record});
            } else {
                auto victim = std::next(model.begin(), static_cast<long>(rng() % model.size()));
                ASSERT_TRUE(tag.delete_key(bytes(victim->first), victim->second));
                model.erase(victim);
            }
        }
        ASSERT_EQ(t->walk(), std::vector<Entry>(model.begin(), model.end())) << "batch " << batch;
        auto leaves = leaves_of(tag);
        for (size_t i = 0; i < leaves.size(); ++i)
            ASSERT_TRUE(same_compact_area(encode_afresh(tag, leaves[i]), leaves[i]))
                << "batch " << batch << " leaf " << i;
    }
    EXPECT_GT(leaves_of(tag).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LeafEdits,
    ::testing::Values(LeafCase{"text_random", Keys::text, Order::random, 10, 10, 10},
                      LeafCase{"text_ascending", Keys::text, Order::ascending, 10, 10, 10},
                      LeafCase{"text_descending", Keys::text, Order::descending, 10, 10, 10},
                      LeafCase{"duplicates", Keys::duplicates, Order::random, 10, 10, 10},
                      LeafCase{"long_keys", Keys::long_text, Order::random, 200, 200, 200},
                      LeafCase{"pads", Keys::pads, Order::random, 10, 10, 10},
                      LeafCase{"numbers", Keys::numbers, Order::random, 8, 8, 8},
                      LeafCase{"numbers_descending", Keys::numbers, Order::descending, 8, 8, 8},
                      // Counts that stop at narrow fields.
                      LeafCase{"narrow_fields", Keys::long_text, Order::random, 100, 7, 3}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(LeafEdit, RecordWiderThanTheFieldIsLeftToAReencode) {
    TestTag t("memory:///leaf_wide.cdx", char_tag());
    index_node_st leaf;
    t.tag->init_compact_node(&leaf, 10, 255, 10, 10, true);
    std::string a = t.key("A"), b = t.key("B");
    key_iterator_st it;
    ASSERT_TRUE(compact_insert_at(&leaf, 0, bytes(b), 255, t.tag->pad(), &it));
    index_node_st before = leaf;
    EXPECT_FALSE(compact_insert_at(&leaf, 0, bytes(a), 256, t.tag->pad(), &it));
    EXPECT_EQ(0, std::memcmp(leaf.raw, before.raw, idx_node_size));
    EXPECT_EQ(leaf.count, 1);
}

// Equal keys after the first store no tail: the leaf takes entries until
// fewer free bytes than one entry are left, to the byte, whether they come
// in front of the others or behind.
TEST(LeafEdit, LeafFillsToItsLastByte) {
    TestTag t("memory:///leaf_full.cdx", char_tag());
    for (bool front : {true, false}) {
        for (size_t length = 1; length <= 4; ++length) {
            index_node_st leaf;
            t.tag->init_compact_node(&leaf, 10, 4000, 10, 10, true);
            ASSERT_EQ(leaf.bytes_per_entry, 3u);
            std::string k = t.key(std::string("ABCD").substr(0, length));
            key_iterator_st it;
            uint64_t record = front ? 4000 : 1;
            while (compact_insert_at(&leaf, front ? 0 : leaf.count, bytes(k), record, t.tag->pad(), &it))
                record += front ? -1 : 1;
            EXPECT_EQ(leaf.count, static_cast<int32_t>((idx_compact_area - length) / 3)) << length;
            EXPECT_EQ(leaf.free_bytes, (idx_compact_area - length) % 3) << length;
            EXPECT_TRUE(same_compact_area(leaf, encode_afresh(*t.tag, leaf))) << length;
        }
    }
}

// Another writer may let an entry share bytes that lie in the trailing
// pad of the key in front of it; the last key, built backwards, has the
// pad bytes there as a walk forwards has.
TEST(LeafEdit, LastKeySharingPadBytesOfTheOneBefore) {
    TestTag t("memory:///leaf_pads.cdx", char_tag());
    index_node_st leaf;
    t.tag->init_compact_node(&leaf, 10, 255, 10, 10, true);
    leaf.raw[idx_node_size - 1] = 'A';
    write_compact_node_info(&leaf, 0, 1, 0, 9);  // "A", nine pads
    write_compact_node_info(&leaf, 1, 2, 5, 5);  // five bytes shared, five pads: no tail
    leaf.count = 2;
    leaf.free_bytes = idx_compact_area - 2 * leaf.bytes_per_entry - 1;
    key_iterator_st last;
    t.tag->goto_last_key(&leaf, &last);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(last.key), 10), t.key("A"));
    expect_last_entry(*t.tag, leaf);
}

// A leaf written elsewhere may leave stray bytes in its free gap; an edit
// clears them as encoding the leaf afresh does.
TEST(LeafEdit, StrayBytesInTheGapAreCleared) {
    TestTag t("memory:///leaf_gap.cdx", char_tag());
    Index const& tag = *t.tag;
    index_node_st leaf;
    tag.init_compact_node(&leaf, 10, 255, 10, 10, true);
    key_iterator_st it;
    for (int i = 0; i < 6; ++i) {
        std::string k = t.key("KEY" + std::to_string(i * 2));
        ASSERT_TRUE(compact_insert_at(&leaf, i, bytes(k), static_cast<uint64_t>(i + 1), tag.pad(), &it));
    }
    auto stray = [](index_node_st* n) {
        std::memset(n->raw + idx_compact_area_offset + n->count * n->bytes_per_entry, 0xEE, n->free_bytes);
    };
    stray(&leaf);
    std::string k = t.key("KEY3");
    ASSERT_TRUE(compact_insert_at(&leaf, 2, bytes(k), 9, tag.pad(), &it));
    EXPECT_TRUE(same_compact_area(leaf, encode_afresh(tag, leaf)));
    stray(&leaf);
    ASSERT_TRUE(compact_remove_at(&leaf, 4, tag.pad(), &it));
    EXPECT_TRUE(same_compact_area(leaf, encode_afresh(tag, leaf)));
}

// The pad a key ends with and the bytes two keys share, counted a word at a
// time, against counting byte by byte: every length up to five words, the
// one differing byte at every place (word edges, the first and last bytes).
TEST(LeafEdit, PadAndSharedRunsCountEveryByte) {
    for (uint32_t length = 0; length <= 40; ++length) {
        for (uint32_t at = 0; at <= length; ++at) {
            std::string key(length, ' ');
            if (at < length) key[at] = 'x';
            uint8_t const* k = reinterpret_cast<uint8_t const*>(key.data());
            uint32_t pad = 0;
            while (pad < length && key[length - 1 - pad] == ' ') ++pad;
            EXPECT_EQ(trailing_pad_count(k, length, ' '), pad) << length << " " << at;
            std::string other(key);
            if (at < length) other[at] = 'y';
            uint8_t const* o = reinterpret_cast<uint8_t const*>(other.data());
            for (uint32_t limit = 0; limit <= length; ++limit)
                EXPECT_EQ(shared_prefix(k, o, limit), at < limit ? at : limit) << length << " " << at;
        }
    }
}

}  // namespace
}  // namespace tarvokit::test
