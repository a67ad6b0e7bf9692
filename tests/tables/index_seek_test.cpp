// Travel and seek in hand-built tags of one to three levels.
#include <gtest/gtest.h>

#include "index_harness.h"

namespace tarvokit::test {
namespace {

// Entries per leaf and children per interior node, passed to build, and the compact flag for
// char_tag. The 24 keys fit one leaf at 100 per leaf and need at least 12 leaves at 2.
struct Shape {
    size_t per_leaf;
    size_t fanout;
    bool compact;
};

class SeekTest : public ::testing::TestWithParam<Shape> {
protected:
    // AA, ABC (records 2 and 5), ABD, then filler keys B0.. so that the
    // smaller shapes make several levels.
    void SetUp() override {
        t = std::make_unique<TestTag>("memory:///seek.cdx", char_tag(10, GetParam().compact));
        // ABC is given with record 5 before record 2, so tests that expect 2 first show that equal
        // keys come out ordered by record and not by input.
        keys = {{t->key("AA"), 1}, {t->key("ABC"), 5}, {t->key("ABC"), 2}, {t->key("ABD"), 3}};
        for (int i = 0; i < 20; ++i) keys.push_back({t->key("B" + std::to_string(10 + i)), 10 + static_cast<uint64_t>(i)});
        t->build(keys, GetParam().per_leaf, GetParam().fanout);
    }

    // Passes the string's own length as the key length, so a short string such as "AB" is a
    // two-byte prefix seek, while t->key gives all 10 bytes. The hit is left in node and it, which
    // current() reads afterwards.
    SeekResult seek(std::string const& k, SeekDir dir, int rng) {
        return t->tag->seek(reinterpret_cast<uint8_t const*>(k.data()), k.size(), &node, &it, dir, rng);
    }
    std::string current() const { return std::string(reinterpret_cast<char const*>(it.key), 10); }

    std::unique_ptr<TestTag> t;
    std::vector<TestKey> keys;
    index_node_st node;
    key_iterator_st it;
};

TEST_P(SeekTest, WalkVisitsEveryKeyInOrderBothWays) {
    auto forward = t->walk();  // (key, record)
    ASSERT_EQ(forward.size(), keys.size());
    EXPECT_EQ(forward[1].first, t->key("ABC"));
    EXPECT_EQ(forward[1].second, 2u);  // equal keys by record number
    EXPECT_EQ(forward[2].second, 5u);
    EXPECT_EQ(forward.back().first, t->key("B29"));

    std::vector<TestKey> backward;
    t->tag->go_bottom(&node, &it);
    // go_prev does not throw at the front: it leaves entry at -1, which ends the loop. The upper
    // bound stops the loop at once if the node is empty.
    while (it.entry >= 0 && it.entry < node.count) {
        backward.push_back({current(), it.record});
        t->tag->go_prev(&node, &it);
    }
    ASSERT_EQ(backward.size(), forward.size());
    for (size_t i = 0; i < forward.size(); ++i) {
        EXPECT_EQ(backward[forward.size() - 1 - i].key, forward[i].first);
        EXPECT_EQ(backward[forward.size() - 1 - i].record, forward[i].second);
    }
    EXPECT_EQ(it.entry, -1);
}

TEST_P(SeekTest, PrefixSeeks) {
    // Three entries start with AB: ABC twice and ABD. Forward lands on the first of them, record
    // 2, and backward on the last, ABD.
    EXPECT_EQ(seek("AB", seek_forward, seek_exact), seek_found);
    EXPECT_EQ(current(), t->key("ABC"));
    EXPECT_EQ(it.record, 2u);
    EXPECT_EQ(seek("AB", seek_backward, seek_exact), seek_found);
    EXPECT_EQ(current(), t->key("ABD"));

    EXPECT_EQ(seek("ABB", seek_forward, seek_exact), seek_nearest);
    EXPECT_EQ(current(), t->key("ABC"));

    // Strictly beyond ABC skips both ABC keys.
    std::string abc = t->key("ABC");
    EXPECT_EQ(seek(abc, seek_forward, seek_beyond), seek_nearest);
    EXPECT_EQ(current(), t->key("ABD"));
    EXPECT_EQ(seek(abc, seek_backward, seek_beyond), seek_nearest);
    EXPECT_EQ(current(), t->key("AA"));

    EXPECT_EQ(seek("A", seek_backward, seek_exact), seek_found);
    EXPECT_EQ(current(), t->key("ABD"));
    // "0" sorts below AA and "C" above B29, so only the direction that points back into the keys
    // finds something.
    EXPECT_EQ(seek("0", seek_backward, seek_exact), seek_none);
    EXPECT_EQ(seek("C", seek_forward, seek_exact), seek_none);
    EXPECT_EQ(seek("C", seek_backward, seek_exact), seek_nearest);
    EXPECT_EQ(current(), t->key("B29"));
}

TEST_P(SeekTest, SeekRecordFindsTheEntryOfThatRecord) {
    std::string abc = t->key("ABC");
    auto k = reinterpret_cast<uint8_t const*>(abc.data());
    EXPECT_EQ(t->tag->seek_record(k, 5, &node, &it), seek_found);
    EXPECT_EQ(it.record, 5u);
    t->tag->go_prev(&node, &it);
    EXPECT_EQ(it.record, 2u);
    EXPECT_EQ(t->tag->seek_record(k, 2, &node, &it), seek_found);
    // Entries are ordered by key and then record. (ABC, 4) is absent, so the seek stops at (ABC,
    // 5); (ABC, 6) lies past both ABC entries and goes on to ABD.
    EXPECT_EQ(t->tag->seek_record(k, 4, &node, &it), seek_nearest);
    EXPECT_EQ(it.record, 5u);
    EXPECT_EQ(t->tag->seek_record(k, 6, &node, &it), seek_nearest);
    EXPECT_EQ(current(), t->key("ABD"));
}

TEST_P(SeekTest, StrictlyBeyondAWrappingKeyFindsNothing) {
    std::string ff(10, '\xFF'), zero(10, '\0');
    // Adding one to ten 0xFF bytes wraps to zeros, and taking one from ten zeros wraps to 0xFF. A
    // beyond seek done that way would land on AA or B29, so none is the required answer.
    EXPECT_EQ(seek(ff, seek_forward, seek_beyond), seek_none);
    EXPECT_EQ(seek(zero, seek_backward, seek_beyond), seek_none);
    // Inclusive seeks of the same keys still answer.
    EXPECT_EQ(seek(zero, seek_forward, seek_equal_or_beyond), seek_nearest);
    EXPECT_EQ(current(), t->key("AA"));
    EXPECT_EQ(seek(ff, seek_backward, seek_exact), seek_nearest);
    EXPECT_EQ(current(), t->key("B29"));
}

TEST_P(SeekTest, LongerKeyThanTheTagIsRefusedFirst) {
    std::string k(11, 'A');
    EXPECT_TRUE(throws<dbf_invalid_index_key_len>([&] { seek(k, seek_forward, seek_exact); }));
}

INSTANTIATE_TEST_SUITE_P(Shapes, SeekTest,
                         ::testing::Values(Shape{100, 4, true}, Shape{100, 4, false},
                                           Shape{3, 20, true}, Shape{2, 3, true},
                                           Shape{2, 2, false}));

TEST(IndexTravel, RelativePositionInOneLeaf) {
    TestTag t("memory:///pos.cdx", char_tag());
    t.build({{t.key("A"), 1}, {t.key("B"), 2}, {t.key("C"), 3}, {t.key("D"), 4}}, 10);
    index_node_st node;
    key_iterator_st it;
    std::string c = t.key("C");
    ASSERT_EQ(t.tag->seek(reinterpret_cast<uint8_t const*>(c.data()), 10, &node, &it,
                          seek_forward, seek_exact),
              seek_found);
    // C is the third of four entries in the single leaf, so position is 3/4 and each entry is 1/4
    // wide; the last one, D, then reaches 1.0.
    EXPECT_DOUBLE_EQ(it.position, 0.75);
    EXPECT_DOUBLE_EQ(it.width, 0.25);
    t.tag->go_next(&node, &it);
    EXPECT_DOUBLE_EQ(it.position, 1.0);
}

TEST(IndexTravel, EmptyTag) {
    TestTag t("memory:///empty.cdx", char_tag());
    index_node_st node;
    key_iterator_st it;
    t.tag->go_top(&node, &it);
    EXPECT_EQ(node.count, 0);
    // An empty tag gives entry 0 with count 0, so entry must be compared with count before the key
    // is used.
    EXPECT_EQ(it.entry, 0);
    t.tag->go_bottom(&node, &it);
    EXPECT_EQ(node.count, 0);
    EXPECT_TRUE(t.walk().empty());
    std::string a = t.key("A");
    auto k = reinterpret_cast<uint8_t const*>(a.data());
    for (SeekDir d : {seek_forward, seek_backward})
        EXPECT_EQ(t.tag->seek(k, 1, &node, &it, d, seek_exact), seek_none);
    EXPECT_EQ(t.tag->seek_record(k, 1, &node, &it), seek_none);
}

TEST(IndexTravel, NodeStepsPastTheEndsFail) {
    TestTag t("memory:///ends.cdx", char_tag());
    t.build({{t.key("A"), 1}, {t.key("B"), 2}}, 10);
    index_node_st node;
    key_iterator_st it;
    t.tag->go_top(&node, &it);
    t.tag->goto_next_key(&node, &it);
    t.tag->goto_next_key(&node, &it);
    // One step past the last entry is allowed and rests at entry 2, equal to count. The next step
    // throws and leaves the iterator there, since one step back gives record 2 again.
    EXPECT_EQ(it.entry, 2);
    EXPECT_TRUE(throws<dbf_error_eof>([&] { t.tag->goto_next_key(&node, &it); }));
    t.tag->goto_prev_key(&node, &it);
    EXPECT_EQ(it.record, 2u);
    // From entry 1, the first step back reaches entry 0 and the second rests at -1; a third one
    // throws.
    t.tag->goto_prev_key(&node, &it);
    t.tag->goto_prev_key(&node, &it);
    EXPECT_EQ(it.entry, -1);
    EXPECT_TRUE(throws<dbf_error_bof>([&] { t.tag->goto_prev_key(&node, &it); }));
}

}  // namespace
}  // namespace tarvokit::test
