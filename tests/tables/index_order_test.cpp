// A table travelled and sought in the order of a tag read straight from
// one character field.
#include <gtest/gtest.h>

#include "index_harness.h"
#include "tarvokit/variant.h"

namespace tarvokit::test {
namespace {

// Checks how a table moves and seeks when a tag orders it, and how a tag with a collation is
// accepted or refused by its stored keys. Each fixture puts a table image together by hand, builds
// a tag on its one field from pairs of key and record number, and compares where the table then
// stands. The first fixture runs its cases over the same records with an ascending and a
// descending tag; the second chooses which key bytes the tag stores. A case must call the
// fixture's open first, since that creates both the table and the tag.
constexpr int C = 2;

// A table of one C(10) field holding `names` in records 1.., and a tag on
// that field holding each record's key.
class OrderTest : public ::testing::TestWithParam<bool> {
protected:
    // Name i becomes record i + 1 both in the image and in the key list, so the cases can name
    // records by their place in `names`. Two keys a leaf spread even five names over several
    // leaves, which makes travel cross from one to the next.
    void open(std::vector<std::string> const& names, size_t per_leaf = 2) {
        Bytes image = created_image({def(C, "NAME", 10)});
        for (std::string const& n : names) {
            std::string rec = " " + n;
            // One leading blank, which marks the record as not deleted, and the ten bytes of the
            // field: "AA" becomes a blank, AA and eight more blanks.
            rec.resize(11, ' ');
            image.insert(image.end(), rec.begin(), rec.end());
        }
        // The records were appended to a ready image, so the header's count has to be set to match
        // them.
        put_le32(image, 4, static_cast<uint32_t>(names.size()));
        table = open_image(image);
        TagShape shape = char_tag();
        shape.descending = GetParam();
        tag = std::make_unique<TestTag>("memory:///order.cdx", shape);
        tag->tag->bind_field(table.get(), 0);
        std::vector<TestKey> keys;
        for (size_t i = 0; i < names.size(); ++i) keys.push_back({tag->key(names[i]), i + 1});
        tag->build(keys, per_leaf, 3);
        table->set_order(tag->tag.get());
    }
    // Passes the length of `k` as it stands, so a short one is a prefix: "AB" fits both ABC and
    // ABD. A false result does not tell where the table stands, as `near` can leave it on a
    // record.
    bool seek(std::string const& k, int acceptance, bool near, SeekDir dir = seek_current) {
        return table->seek(reinterpret_cast<uint8_t const*>(k.data()), k.size(), acceptance, dir, near);
    }
    // Record numbers in travel order from the top.
    std::vector<uint64_t> travel() {
        std::vector<uint64_t> out;
        for (table->go_top(); !table->eof(); table->go_next()) out.push_back(table->recno());
        return out;
    }
    bool descending() const { return GetParam(); }

    // The fixture owns both; the table and the tag are given only plain pointers to each other, so
    // neither may be replaced alone while a case still moves.
    std::unique_ptr<DbfFile> table;
    std::unique_ptr<TestTag> tag;
};

// Sorted, the entries are AA 2, ABC 3, ABC 5, ABD 1, B 4, equal keys by record number. Descending
// travel is the exact reverse, so there 5 comes before 3.
TEST_P(OrderTest, TravelFollowsTheTagBothWays) {
    open({"ABD", "AA", "ABC", "B", "ABC"});
    std::vector<uint64_t> ascending = {2, 3, 5, 1, 4};
    std::vector<uint64_t> expected = ascending;
    if (descending()) expected.assign(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(travel(), expected);
    EXPECT_EQ(table->recno(), 6u);  // record count + 1
    table->go_prev();
    EXPECT_EQ(table->recno(), expected.back());
    table->go_top();
    // Stepping back from the first entry sets bof but stays on that record, while the other end
    // lies one past the last.
    table->go_prev();
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->recno(), expected.front());
    table->go_bottom();
    EXPECT_EQ(table->recno(), expected.back());
}

TEST_P(OrderTest, SeekCases) {
    open({"AA", "ABC", "ABD"});
    bool d = descending();
    // A prefix finds the first key beginning with it in the travel direction.
    EXPECT_TRUE(seek("AB", seek_exact, false));
    // The default direction follows the tag, so descending travel meets ABD first; the two
    // explicit directions below ignore how the tag runs.
    EXPECT_EQ(table->recno(), d ? 3u : 2u);
    EXPECT_TRUE(seek("AB", seek_exact, false, seek_forward));
    EXPECT_EQ(table->recno(), 2u);
    EXPECT_TRUE(seek("AB", seek_exact, false, seek_backward));
    EXPECT_EQ(table->recno(), 3u);

    // ABB falls between AA and ABC. Without `near` the miss ends at eof, 3 + 1; with it the result
    // is still false, but the table stops on ABC. seek_equal_or_beyond counts that same record as
    // found.
    EXPECT_FALSE(seek("ABB", seek_exact, false, seek_forward));
    EXPECT_TRUE(table->eof());
    EXPECT_EQ(table->recno(), 4u);
    EXPECT_FALSE(seek("ABB", seek_exact, true, seek_forward));
    EXPECT_FALSE(table->eof());
    EXPECT_EQ(table->recno(), 2u);
    EXPECT_TRUE(seek("ABB", seek_equal_or_beyond, false, seek_forward));
    EXPECT_EQ(table->recno(), 2u);

    // `near` needs a key on the side searched: none lies below "0" or above ten 0xFF bytes.
    EXPECT_FALSE(seek("0", seek_exact, true, seek_backward));
    EXPECT_TRUE(table->eof());
    std::string ff(10, '\xFF');
    EXPECT_FALSE(seek(ff, seek_beyond, true, seek_forward));
    EXPECT_TRUE(table->eof());

    std::string abd = tag->key("ABD");
    // No length is passed, so this takes the full ten-byte key. Key and record must both fit: ABD
    // belongs to record 3, not 2.
    EXPECT_TRUE(table->seek_unique(reinterpret_cast<uint8_t const*>(abd.data()), 3));
    EXPECT_EQ(table->recno(), 3u);
    EXPECT_FALSE(table->seek_unique(reinterpret_cast<uint8_t const*>(abd.data()), 2));
    EXPECT_TRUE(table->eof());
}

// Sorted, the entries are K 3, K 7, then Z 1, 2, 4, 5, 6, 8.
TEST_P(OrderTest, EqualKeysAndTheCurrentEntry) {
    std::vector<std::string> names(8, "Z");
    names[2] = names[6] = "K";  // records 3 and 7
    open(names);
    std::string k = tag->key("K");
    auto key = reinterpret_cast<uint8_t const*>(k.data());
    EXPECT_TRUE(seek("K", seek_exact, false, seek_forward));
    EXPECT_EQ(table->recno(), 3u);
    table->go_next();  // descending travel goes down from the lowest K: the end
    EXPECT_EQ(table->recno(), descending() ? 9u : 7u);
    EXPECT_EQ(table->eof(), descending());
    EXPECT_TRUE(table->seek_unique(key, 7));
    EXPECT_EQ(table->get_current_num_keys(), 2);  // two keys a leaf
    EXPECT_EQ(table->get_current_key_num(), 1);  // records 3 and 7 share the second leaf
    uint8_t current[idx_max_key];
    EXPECT_EQ(table->get_current_key(current, sizeof current), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(current), 10), k);
    uint8_t built[idx_max_key];
    // The key built from the current record's field must equal the one stored in the tag.
    EXPECT_EQ(table->eval_key(nullptr, built), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(built), 10), k);
    EXPECT_EQ(table->get_idx_leaf_offset() % 512, 0);
    // Selecting the tag again places it on the current record's entry.
    table->set_order(tag->tag.get());
    // From K 7 a step back is K 3 when ascending, but up to Z 1, the lowest Z, when descending.
    table->go_prev();
    EXPECT_EQ(table->recno(), descending() ? 1u : 3u);
}

TEST_P(OrderTest, EmptyTag) {
    open({});
    table->go_top();
    EXPECT_TRUE(table->bof());
    EXPECT_TRUE(table->eof());
    table->go_bottom();
    EXPECT_TRUE(table->eof());
    EXPECT_FALSE(seek("A", seek_exact, true));
    EXPECT_TRUE(table->eof());
}

// False gives the ascending tag, true the descending one.
INSTANTIATE_TEST_SUITE_P(Directions, OrderTest, ::testing::Bool());

// A missing order must throw, so that it cannot be mistaken for a key not found.
TEST(Order, WithoutATagNothingNeedsOne) {
    auto table = open_image(created_image({def(C, "NAME", 10)}));
    uint8_t key[16] = {};
    EXPECT_TRUE(throws<dbf_error_no_index_selected>([&] { table->seek(key, 1, 1, seek_forward, false); }));
    EXPECT_TRUE(throws<dbf_error_no_index_selected>([&] { table->seek_unique(key, 1); }));
    EXPECT_TRUE(throws<dbf_error_no_index_selected>([&] { table->eval_key(nullptr, key); }));
    EXPECT_TRUE(throws<dbf_error_no_index_selected>([&] { table->get_current_key(key, sizeof key); }));
    EXPECT_TRUE(throws<dbf_error_no_index_selected>([&] { table->get_idx_leaf_offset(); }));
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

// A GENERAL tag over one C(10) field of records "b", "A", "c": stored
// either with this engine's collation keys or with plain text bytes, as
// another program's weights would differ.
class CollatedTagTest : public ::testing::Test {
protected:
    void open(bool own_keys) {
        Bytes image = created_image({def(C, "NAME", 10)});
        for (char const* n : {"b", "A", "c"}) {
            std::string rec = std::string(" ") + n;
            rec.resize(11, ' ');
            image.insert(image.end(), rec.begin(), rec.end());
        }
        put_le32(image, 4, 3);
        table = open_image(image);
        tag = std::make_unique<TestTag>("memory:///general.cdx", char_tag());
        tag->tag->header().collation = String("GENERAL");
        tag->tag->header().machine = false;
        tag->tag->header().other_collation = true;
        // The changed header goes to the file before a new Index is made at the same offset. That
        // object replaces the first, so the field is bound to it afterwards.
        tag->file->write_header(&tag->tag->header(), 1024);
        tag->tag = std::make_unique<Index>(tag->file.get(), 1024);
        tag->tag->bind_field(table.get(), 0);
        std::vector<TestKey> keys;
        for (uint64_t r = 1; r <= 3; ++r) {
            // eval_key reads the record the table stands on, so the move has to come first.
            table->go_to(nullptr, r);
            uint8_t k[idx_max_key];
            Variant v;
            table->get_variant(0, &v);
            std::string text(v.string().read(), v.string().size());
            size_t n = own_keys ? tag->tag->eval_key(table.get(), k) : 10;
            keys.push_back({own_keys ? std::string(reinterpret_cast<char*>(k), n) : text, r});
        }
        tag->build(keys, 10);
        // Stands on a known record before the check, so that a case can tell whether the check
        // kept the position.
        table->go_to(nullptr, 2);
        tag->tag->verify_collated_keys(table.get());
    }
    std::unique_ptr<DbfFile> table;
    std::unique_ptr<TestTag> tag;
};

TEST_F(CollatedTagTest, OwnKeysAreTaken) {
    open(true);
    EXPECT_FALSE(tag->tag->refused());
    EXPECT_EQ(table->recno(), 2u);  // the position is kept
    table->set_order(tag->tag.get());
    std::vector<uint64_t> order;
    for (table->go_top(); !table->eof(); table->go_next()) order.push_back(table->recno());
    EXPECT_EQ(order, (std::vector<uint64_t>{2, 1, 3}));  // A b c, case folded
}

// The plain bytes 0x41, 0x62, 0x63 also sort the records as 2, 1, 3, so order alone could not give
// them away; the stored bytes must differ from this engine's keys.
TEST_F(CollatedTagTest, ForeignKeysRefuseTheTag) {
    open(false);
    ASSERT_TRUE(tag->tag->refused());
    index_node_st node;
    key_iterator_st it;
    uint8_t key[10] = {'A'};
    EXPECT_TRUE(throws<dbf_index_file_corrupted>([&] { tag->tag->go_top(&node, &it); }));
    EXPECT_TRUE(throws<dbf_index_file_corrupted>(
        [&] { tag->tag->seek(key, 1, &node, &it, seek_forward, seek_exact); }));
}

}  // namespace
}  // namespace tarvokit::test
