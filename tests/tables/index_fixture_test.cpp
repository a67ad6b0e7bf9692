// The compound index of a real table, written by another program, walked
// through IndexFile and its nodes with the table read by DbfFile.
#include <gtest/gtest.h>

#include <map>

#include "index_harness.h"
#include "support/temp_dir.h"
#include "tables/format/byte_order.h"

namespace tarvokit::test {
namespace {

// Walks a real compound index from its directory down to single keys and compares them with the
// table's records. The directory at offset 0 is itself an index whose records are the header
// offsets of the tags, so the same key walk serves both. One test reads through IndexFile and
// Index directly, one writes blocks back and compares bytes, and one goes through the table's own
// tag handling. They are skipped when the fixtures are absent.
std::unique_ptr<IndexFile> open_cdx(char const* name, Charset const* cs) {
    return std::make_unique<IndexFile>(open_file(String(fixture(name).c_str()), FileRead | FileShared), cs);
}

// Names are compared without regard to case, as the expectations use lower case. A missing field
// records a failure but doesn't stop the test, which goes on with field 0.
size_t field_named(DbfFile& t, char const* name) {
    for (size_t i = 0; i < t.cnt_fields(); ++i)
        if (strcasecmp(t.get_field(i)->name, name) == 0) return i;
    ADD_FAILURE() << "no field " << name;
    return 0;
}

// Every (key, record) of a tag, in order.
std::vector<TestKey> keys_of(Index& tag) {
    std::vector<TestKey> out;
    index_node_st node;
    key_iterator_st it;
    tag.go_top(&node, &it);
    // The walk is over once the entry lies outside 0 to count - 1, so an empty leaf gives no keys.
    // The key is copied out before go_next reuses the iterator.
    while (it.entry >= 0 && it.entry < node.count) {
        out.push_back({std::string(reinterpret_cast<char*>(it.key), tag.key_length()), it.record});
        tag.go_next(&node, &it);
    }
    return out;
}

TEST(IndexFixture, SmallCdxDirectoryTagsAndKeys) {
    SKIP_WITHOUT_FIXTURES();
    auto table = open_fixture("t30-cdx-small.dbf");
    auto cdx = open_cdx("t30-cdx-small.cdx", table->get_charset());

    Index directory(cdx.get(), 0);
    EXPECT_TRUE(directory.header().directory);
    index_node_st root;
    directory.read_node(directory.header().root, &root);
    EXPECT_EQ(root.bytes_per_entry, 3u);
    std::vector<TestKey> names = keys_of(directory);
    ASSERT_EQ(names.size(), 2u);
    // Names are padded with blanks to the directory's 10 bytes and sorted as text, so COD comes
    // first although its header lies later in the file.
    EXPECT_EQ(names[0].key, "COD       ");
    EXPECT_EQ(names[0].record, 3072u);
    EXPECT_EQ(names[1].key, "DENUMIRE  ");
    EXPECT_EQ(names[1].record, 1536u);

    // Tags are numbered by header offset: DENUMIRE 0, COD 1.
    std::map<uint64_t, std::string> by_offset;
    // A std::map orders by its key, here the offset, which turns name order into tag number order:
    // 1536 before 3072.
    for (auto const& n : names) by_offset[n.record] = n.key;
    EXPECT_EQ(by_offset.begin()->second, "DENUMIRE  ");

    struct Expect {
        uint64_t offset;
        char const* field;
        uint64_t key_length;
        bool candidate;
        char const* for_text;
        char const* key;
    };
    Expect tags[] = {{1536, "denumire", 36, false, "", "AGENTUL"}, {3072, "cod", 4, true, ".NOT.DELETED()", "0001"}};
    for (Expect const& e : tags) {
        SCOPED_TRACE(e.field);
        Index tag(cdx.get(), e.offset);
        idx_header_st const& h = tag.header();
        EXPECT_EQ(h.key_length, e.key_length);
        EXPECT_EQ(h.candidate, e.candidate);
        // The candidate flag stands in for "has a FOR text" because in these two tags both hold
        // for COD and neither for DENUMIRE.
        EXPECT_EQ(h.has_for, e.candidate);
        EXPECT_TRUE(h.machine);
        EXPECT_TRUE(h.compact);
        EXPECT_EQ(h.collation.size(), 0u);
        EXPECT_EQ(std::string(h.key_expression.read(), h.key_expression.size()), e.field);
        EXPECT_EQ(std::string(h.for_expression.read(), h.for_expression.size()), e.for_text);

        tag.bind_field(table.get(), field_named(*table, e.field));
        std::vector<TestKey> keys = keys_of(tag);
        ASSERT_EQ(keys.size(), 1u);
        std::string expected = e.key;
        // Keys are stored at full width: "AGENTUL" gains 29 blanks to reach 36, while "0001"
        // already fills its 4.
        expected.resize(e.key_length, ' ');
        EXPECT_EQ(keys[0].key, expected);
        // The key equals the one built from the record it names.
        table->go_to(nullptr, keys[0].record);
        uint8_t built[idx_max_key];
        size_t n = tag.eval_key(table.get(), built);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(built), n), keys[0].key);

        index_node_st node;
        tag.read_node(h.root, &node);
        // With a single key the root is also the only leaf.
        EXPECT_TRUE(node.root && node.leaf);
        EXPECT_EQ(load_le16(node.raw) & 4, 4);
    }
}

// Nodes and headers are read and written back unchanged, and the bytes must come out identical.
// This fails if a writer rebuilds a block from the parsed fields alone and drops bits that no
// field holds.
TEST(IndexFixture, RewriteKeepsAttributeBitsAndReservedBytes) {
    SKIP_WITHOUT_FIXTURES();
    std::string bytes = read_file(fixture("t30-cdx-small.cdx"));
    // The work is done on a copy in memory, so the fixture on disk stays as it was.
    File* f = create_file(String("memory:///copy.cdx"), FileRead | FileWrite);
    f->writeex(0, bytes.data(), bytes.size());
    IndexFile cdx(f, cp1252());
    Index tag(&cdx, 3072);
    index_node_st node;
    tag.read_node(tag.header().root, &node);
    cdx.write_node(&node);
    cdx.write_header(&tag.header(), 3072);
    // The directory header takes the same round trip as the tag header.
    idx_header_st dir;
    cdx.read_header(&dir, 0);
    cdx.write_header(&dir, 0);
    std::string after(bytes.size(), '\0');
    f->readex(0, after.data(), after.size());
    EXPECT_EQ(after, bytes);
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

// The same file opened through the table's tag code: tags numbered by
// header offset, DENUMIRE's key read from its field; COD's FOR expression
// cannot be evaluated here, which refuses record changes, not reads.
TEST(IndexFixture, SmallCdxOpensThroughTheTagsOfItsTable) {
    SKIP_WITHOUT_FIXTURES();
    auto table = open_fixture("t30-cdx-small.dbf");
    table->open_compound_auto_open_index_file(nullptr);
    ASSERT_EQ(table->cnt_tags(), 2u);
    EXPECT_EQ(table->get_tag(0)->name().u8str(), "DENUMIRE");
    EXPECT_EQ(table->get_tag(1)->name().u8str(), "COD");
    EXPECT_FALSE(table->get_index_file()->damaged());
    Index* denumire = table->get_tag(0);
    auto keys = keys_of(*denumire);
    ASSERT_EQ(keys.size(), 1u);
    // eval_key builds from the table's current record, so the table must first stand on the record
    // the key names.
    table->go_to(nullptr, keys[0].record);
    uint8_t built[idx_max_key];
    denumire->eval_key(table.get(), built);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(built), denumire->key_length()), keys[0].key);
    // The lower-case name must find the tag DENUMIRE. Once it is selected, go_top follows key
    // order, so it must land on the record of the tag's first key.
    table->select_index(nullptr, String("denumire"), seek_current);
    table->go_top();
    EXPECT_EQ(table->recno(), keys[0].record);
    EXPECT_THROW(table->get_tag(1)->eval_filter(table.get()), dbf_error_not_impl);
}

}  // namespace
}  // namespace tarvokit::test
