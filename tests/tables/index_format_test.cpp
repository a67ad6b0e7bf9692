// The bytes of index files: compact geometry and entries, headers, and
// damaged headers and nodes, which must be reported, never followed.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "index_harness.h"
#include "support/error_of.h"
#include "tables/format/byte_order.h"

namespace tarvokit::test {
namespace {

// Pins down index files at byte level: how entries are packed into bits, how headers and wide
// nodes are laid out, and what happens when those bytes are damaged. The format tests compute or
// write a structure and compare it with fixed numbers. The damage tests build one sound tree,
// patch copies of its bytes and run each copy through the same walks and seeks. A damaged copy
// must end in an error and not in a crash or an endless loop.
TEST(IndexFormat, CompactGeometry) {
    struct Case {
        uint64_t records, dup, trail;
        uint32_t bytes, record_bits;
    };
    // An entry packs record number, duplicate count and trailing count into whole bytes, and spare
    // bits go to the record number. For 1000 records and counts up to 10 that is 10 + 4 + 4 = 18
    // bits, rounded up to 3 bytes, which leaves 24 - 8 = 16 record bits. In the last case counts
    // up to 4 need 3 bits each, so 2 + 3 + 3 fills one byte exactly.
    Case cases[] = {{255, 10, 10, 2, 8}, {1000, 10, 10, 3, 16}, {0xFFFFFFFF, 10, 10, 5, 32}, {3, 4, 4, 1, 2}};
    for (Case c : cases) {
        compact_geometry_st g = calc_compact_node_geometry(c.records, c.dup, c.trail);
        EXPECT_EQ(g.bytes_per_entry, c.bytes) << c.records;
        EXPECT_EQ(g.record_bits, c.record_bits) << c.records;
    }
    // 2^32 needs a 33rd record bit, and a count of 256 needs a ninth bit; both are one step past
    // what a normal node takes.
    EXPECT_TRUE(throws<dbf_error_not_impl>([] { calc_compact_node_geometry(uint64_t{1} << 32, 1, 1); }));
    EXPECT_TRUE(throws<dbf_error_not_impl>([] { calc_compact_node_geometry(1, 256, 1); }));
}

// Keys past the format's 240 bytes exist only in a private file, in wide
// nodes whose duplicate and trailing counts take more than a byte.
TEST(IndexFormat, WideKeysBelongToPrivateFiles) {
    struct Limit {
        bool private_file;
        size_t bytes_per_char, limit;
    };
    // A private file allows 240 characters times the bytes per character, capped at 960: 2 bytes
    // give 480, and 5 would give 1200 but stay at 960. Other files keep 240 whatever the character
    // width.
    for (Limit c : {Limit{false, 4, 240}, Limit{true, 1, 240}, Limit{true, 2, 480}, Limit{true, 4, 960},
                    Limit{true, 5, 960}})
        EXPECT_EQ(idx_tag_key_limit(c.private_file, c.bytes_per_char), c.limit)
            << c.private_file << c.bytes_per_char;
    // A private file of a single-byte set holds the keys of its language
    // collations, four bytes a character.
    EXPECT_EQ(idx_key_limit(false, 4), 240u);
    EXPECT_EQ(idx_key_limit(true, 1), 960u);
    EXPECT_EQ(idx_key_limit(true, 4), 960u);
    // The node size follows from the key length alone and changes between 240 and 241.
    EXPECT_EQ(idx_node_bytes(240), idx_node_size);
    EXPECT_EQ(idx_node_bytes(241), idx_wide_node_size);
    EXPECT_EQ(idx_node_bytes(idx_key_capacity), idx_wide_node_size);

    compact_geometry_st g = calc_compact_node_geometry(0xFFFF, 960, 960, idx_wide_node_size);
    // 960 lies between 512 and 1023, so a count takes 10 bits, with the mask 0x3FF.
    EXPECT_EQ(g.duplicate_bits, 10);
    EXPECT_EQ(g.trailing_mask, 0x3FF);
    EXPECT_TRUE(throws<dbf_error_not_impl>([] { calc_compact_node_geometry(1, 256, 1, idx_node_size); }));

    // A header with 960-byte keys: refused by a reader of other programs'
    // files, read by a private file of UTF-8 text.
    idx_header_st h;
    h.key_length = 960;
    h.compact = h.compound = h.machine = true;
    h.key_expression = String("k");
    serialise_header(&h);
    idx_header_st read;
    // Only the raw bytes are handed over, so key_length below can come from nowhere but the
    // parser.
    std::memcpy(read.raw, h.raw, idx_header_size);
    EXPECT_FALSE(parse_header(&read, cp1252(), false));
    EXPECT_TRUE(parse_header(&read, cp1252(), false, idx_key_limit(true, 4)));
    EXPECT_EQ(read.key_length, 960u);
}

// A wide node owns its block: copies are whole and independent, and a
// node takes either size in turn.
TEST(IndexFormat, WideNodesCopyTheirWholeBlock) {
    index_node_st wide;
    wide.reset(idx_wide_node_size);
    // The pattern repeats only every 256 bytes and has no long run of equal bytes, so a block
    // copied short or shifted shows up in the comparison.
    for (size_t i = 0; i < idx_wide_node_size; ++i) wide.raw[i] = static_cast<uint8_t>(i * 7);
    index_node_st copy = wide;
    EXPECT_NE(copy.raw, wide.raw);
    EXPECT_EQ(copy.size, idx_wide_node_size);
    EXPECT_EQ(std::memcmp(copy.raw, wide.raw, idx_wide_node_size), 0);
    // Changing the last byte of the copy must leave the source alone, which would fail if both
    // shared one block.
    copy.raw[4095] ^= 0xFF;
    EXPECT_EQ(wide.raw[4095], static_cast<uint8_t>(4095 * 7));

    index_node_st narrow;
    narrow.raw[511] = 0x5A;
    // Assignment has to change the block size in both directions: wide to narrow here, and back to
    // wide below.
    copy = narrow;
    EXPECT_EQ(copy.size, idx_node_size);
    EXPECT_EQ(copy.raw[511], 0x5A);
    copy = wide;
    EXPECT_EQ(copy.raw[4095], wide.raw[4095]);
    std::vector<index_node_st> moved(3, wide);
    // Growing the vector relocates its nodes, so each must carry its block along intact.
    moved.resize(64);
    EXPECT_EQ(std::memcmp(moved[2].raw, wide.raw, idx_wide_node_size), 0);
}

TEST(IndexFormat, CompactEntriesOfTwoKeys) {
    TestTag t("memory:///abc.cdx", char_tag(4));
    index_node_st n;
    t.write_leaf(&n, {{"ABC ", 1}, {"ABD ", 2}});
    compact_entry_st e0 = read_compact_key_info(&n, 0), e1 = read_compact_key_info(&n, 1);
    EXPECT_EQ(e0.duplicate, 0u);
    EXPECT_EQ(e0.trailing, 1u);
    EXPECT_EQ(e1.duplicate, 2u);
    EXPECT_EQ(e1.trailing, 1u);
    // Key tails are stored from the end of the node towards the front. "ABC " leaves "ABC" without
    // its blank; "ABD " shares "AB" with it and adds only "D", placed before it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(n.raw) + 512 - 4, 4), "DABC");
    // 488 is the 512-byte node less its 24-byte head; the two entries and 4 tail bytes come off
    // that.
    EXPECT_EQ(n.free_bytes, 488u - 2 * n.bytes_per_entry - 4);
    // A record number one above the mask doesn't fit its bits, and must be refused before it
    // spills into the counts.
    EXPECT_TRUE(throws<idx_error_compact_node_geometry_missmatch>(
        [&] { write_compact_node_info(&n, 2, n.record_mask + 1, 0, 0); }));
}

TEST(IndexFormat, HeaderWithoutForText) {
    TestTag t("memory:///h.cdx", char_tag());
    uint8_t raw[1024];
    // TestTag puts the tag header at 1024, behind the directory header.
    t.file->file()->readex(1024, raw, sizeof raw);
    EXPECT_EQ(load_le16(raw + 504), 2);  // key text "k" and its NUL
    // Without a FOR text there is still its NUL, hence length 1.
    EXPECT_EQ(load_le16(raw + 506), 1);
    EXPECT_EQ(load_le16(raw + 14), 0x0160);
}

TEST(IndexFormat, BitmapLeafRecords) {
    TagShape shape;
    shape.binary = true;
    shape.key_length = 1;
    TestTag t("memory:///b.cdx", shape);
    index_node_st n;
    // The node starts at record 100 and holds one bit per record from byte 16 on: 496 bytes times
    // 8 are 3968 bits, so the last record is 100 + 3967 = 4067.
    t.tag->init_bitmap_node(&n, 100);
    n.count = static_cast<int32_t>(bitmap_bits(&n));
    // Sets the lowest bit of the first byte, which makes record 100 true and leaves the others
    // false.
    n.raw[16] = 0x01;
    n.offset = 2048;
    n.root = true;
    t.file->write_node(&n);
    // With the cache emptied, the walk has to decode the bytes just written.
    t.file->cache().clear();
    index_node_st node;
    key_iterator_st it;
    t.tag->go_top(&node, &it);
    EXPECT_EQ(it.record, 100u);
    EXPECT_EQ(it.key[0], 'T');
    t.tag->go_bottom(&node, &it);
    EXPECT_EQ(it.record, 4067u);
    EXPECT_EQ(it.key[0], 'F');
    EXPECT_EQ(t.tag->seek_record(nullptr, 4068, &node, &it), seek_none);
    EXPECT_EQ(t.tag->seek_record(nullptr, 200, &node, &it), seek_found);
}

// ---- damage ----

// A three-level tag on disk, its bytes, and a reader of patched copies.
class DamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestTag t("memory:///good.cdx", char_tag());
        for (int i = 0; i < 60; ++i) keys.push_back({t.key("K" + std::to_string(1000 + i * 7)), static_cast<uint64_t>(i + 1)});
        // 60 keys at 5 per leaf make 12 leaves, and a fanout of 3 puts 4, 2 and then 1 node above
        // them. Build writes the levels upwards, so the root is the last block of the image.
        t.build(keys, 5, 3);
        image.resize(static_cast<size_t>(t.file->file()->size()));
        t.file->file()->readex(0, image.data(), image.size());
        root = t.tag->header().root;
    }

    // Walks forwards and backwards and seeks every key of the patched copy;
    // 0 when all is well, 1 for a damage report, 2 for error 1001.
    int exercise(std::string const& bytes, bool quiet = false) {
        File* f = create_file(String("memory:///bad.cdx"), FileRead | FileWrite);
        f->writeex(0, bytes.data(), bytes.size());
        IndexFile file(f, cp1252());
        try {
            Index tag(&file, 1024);
            // There is no table to bind a field of, so the key type is given directly.
            tag.bind_key(IndexKeyType::character, false, false);
            index_node_st node;
            key_iterator_st it;
            tag.go_top(&node, &it);
            // 200 steps are more than the 60 keys need. The bound ends the walk even if a sibling
            // cycle goes unnoticed, and the result 0 then fails the test instead of hanging it.
            for (size_t i = 0; i < 200 && it.entry < node.count; ++i) tag.go_next(&node, &it);
            tag.go_bottom(&node, &it);
            for (size_t i = 0; i < 200 && it.entry >= 0; ++i) tag.go_prev(&node, &it);
            for (TestKey const& k : keys) {
                auto key = reinterpret_cast<uint8_t const*>(k.key.data());
                tag.seek(key, 10, &node, &it, seek_forward, seek_exact);
                tag.seek(key, 10, &node, &it, seek_backward, seek_beyond);
                tag.seek_record(key, k.record, &node, &it);
            }
        } catch (dbf_index_file_corrupted const& e) {
            // The report must name the very file that was opened.
            EXPECT_EQ(e.file, &file);
            return 1;
        } catch (RuntimeError const& e) {
            if (!quiet) {
                EXPECT_EQ(e.number, 1001);
            }
            return 2;
        } catch (dbf_exception const&) {
            // -1 equals no expected result, so an unforeseen table error fails the fixed cases;
            // the random test passes quiet and accepts it as 3.
            return quiet ? 3 : -1;
        }
        return 0;
    }

    // Works on a copy, so the cases don't affect each other. The bytes must lie within the image,
    // as the position isn't checked.
    std::string patched(size_t at, std::initializer_list<uint8_t> bytes) const {
        std::string b = image;
        for (uint8_t x : bytes) b[at++] = static_cast<char>(x);
        return b;
    }
    std::string with_le32(size_t at, uint32_t v) const {
        return patched(at, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }

    std::vector<TestKey> keys;
    std::string image;
    uint64_t root = 0;
};

// The baseline for the other tests: as the unpatched image gives 0, a report there comes from the
// patch.
TEST_F(DamageTest, SoundFileIsReadWhole) { EXPECT_EQ(exercise(image), 0); }

TEST_F(DamageTest, EachCheckReportsDamage) {
    // Leaves start at 2048, and the block before the root belongs to the level just below it.
    size_t leaf = 2048, interior = root - 512;  // first leaf, an interior node
    struct Case {
        char const* what;
        std::string bytes;
        int expected;
    };
    // Each case breaks one rule, at offsets counted from the tag header or from a node. A basic
    // entry is 10 key bytes, 4 of record and 4 of pointer after a 12-byte head, so 30 entries
    // would need 12 + 30 * 18 = 552 of 512 bytes, and the first child pointer is at 12 + 10 + 4. A
    // compact entry here has 3 bytes, the third holding both 4-bit counts; 0xFF makes each 15,
    // beyond the 10-byte key. The sibling cycle sends the second leaf back to the first.
    Case cases[] = {
        {"option bit 0x10", patched(1024 + 14, {0x70, 0x01}), 1},
        {"key length 0", patched(1024 + 12, {0, 0}), 1},
        {"key length 241", patched(1024 + 12, {241, 0}), 1},
        {"key text offset outside the pool", patched(1024 + 508, {0x00, 0x02}), 1},
        {"FOR text without a NUL", patched(1024 + 504, {0xFF, 0x01}).replace(2047, 1, "x"), 1},
        {"root not a multiple of 512", with_le32(1024, static_cast<uint32_t>(root + 1)), 1},
        {"root in the directory header", with_le32(1024, 512), 1},
        {"root past the end", with_le32(1024, static_cast<uint32_t>(image.size())), 1},
        {"basic count too large", patched(interior + 2, {30, 0}), 1},
        {"compact count too large", patched(leaf + 2, {0xFF, 0x00}), 1},
        {"compact bytes per entry 9", patched(leaf + 23, {9}), 1},
        {"compact record bits 33", patched(leaf + 20, {33}), 1},
        {"compact mask not matching its bits", patched(leaf + 18, {0x07}), 1},
        {"compact free bytes wrong", patched(leaf + 12, {0, 0}), 1},
        {"compact duplicate count beyond the key", patched(leaf + 24 + 2, {0xFF}), 1},
        {"sibling not a multiple of 512", with_le32(leaf + 8, 2049), 1},
        {"sibling past the end", with_le32(leaf + 8, static_cast<uint32_t>(image.size())), 1},
        {"sibling cycle", with_le32(leaf + 512 + 8, 2048), 1},
        {"child pointing at its parent", with_le32(interior + 12 + 10 + 4, static_cast<uint32_t>(interior)), 1},
        {"root pointing at itself", with_le32(root + 12 + 10 + 4, static_cast<uint32_t>(root)), 1},
    };
    for (Case const& c : cases) EXPECT_EQ(exercise(c.bytes), c.expected) << c.what;
}

TEST_F(DamageTest, TruncationAtEveryBlockBoundary) {
    // The full size is left out, as that is the sound file. Since the root is the last block, even
    // the mildest cut loses it, and cuts up to 1024 lose the tag header too.
    for (size_t size = 0; size < image.size(); size += 512) {
        int r = exercise(image.substr(0, size));
        EXPECT_EQ(r, 1) << size;
    }
}

TEST_F(DamageTest, RandomMutationsNeverCrashOrHang) {
    // The fixed seed gives the same mutations in each run, so a failing round can be repeated.
    std::mt19937 random(20261214);
    int reported = 0;
    for (int round = 0; round < 400; ++round) {
        std::string b = image;
        int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Block 0 is spared because exercise opens the tag at 1024 directly and doesn't go
            // through the directory.
            size_t at = 1024 + random() % (b.size() - 1024);
            b[at] = static_cast<char>(random());
        }
        int r = exercise(b, true);
        // A mutation may hit unused bytes or write the value already there, so a single round may
        // well read as sound. Only the total has to show that some damage was noticed.
        ASSERT_GE(r, 0);
        reported += r != 0;
    }
    EXPECT_GT(reported, 0);
}

}  // namespace
}  // namespace tarvokit::test
