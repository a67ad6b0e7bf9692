// Creating tables: the bytes written, widths and flags by type, names made
// valid and unique, and the memo file.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "table_harness.h"
#include "tables/fields/fpt_file.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit::test {
namespace {

// These are the numeric type codes handed to def. They run from 1 to 14 without a gap, so 0 and 15
// are the nearest codes that creation has to refuse.
enum { W = 1, C = 2, I = 3, Y = 4, D = 5, T = 6, B = 7, G = 8, L = 9, M = 10, N = 11, F = 12,
       Q = 13, V = 14 };

// Offset of field descriptor n: a 32-byte header, then 32 bytes per descriptor. Called with the
// number of descriptors it gives the terminator, so desc(3) is 128 for two fields plus _NullFlags.
constexpr size_t desc(size_t n) { return 32 + 32 * n; }

// The size is 32 header bytes, three descriptors of 32, one terminator and 263 trailing bytes, 392
// in all. The nullable field brings in the third descriptor, _NullFlags.
TEST(DbfCreate, CharAndNullableIntegerAreByteExact) {
    Bytes b = created_image({def(C, "NAME", 10), nullable(def(I, "QTY"))});
    ASSERT_EQ(b.size(), 392u);
    EXPECT_EQ(b[0], 0x32);
    EXPECT_EQ(le32(b, 4), 0u);
    EXPECT_EQ(le16(b, 8), 392);
    // One byte for the deletion mark, 10 for NAME, 4 for QTY and 1 for _NullFlags. The mark sits
    // at offset 0, so the field offsets checked below are 1, 11 and 15.
    EXPECT_EQ(le16(b, 10), 16);
    for (size_t i = 12; i < 20; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(le32(b, 20), 0u);
    EXPECT_EQ(b[28], 0);
    EXPECT_EQ(b[29], 0x03);
    EXPECT_EQ(b[30], 0);
    EXPECT_EQ(b[31], 0);

    EXPECT_EQ(std::string(reinterpret_cast<char const*>(&b[desc(0)])), "NAME");
    EXPECT_EQ(b[desc(0) + 11], 'C');
    EXPECT_EQ(le32(b, desc(0) + 12), 1u);
    EXPECT_EQ(b[desc(0) + 16], 10);
    EXPECT_EQ(b[desc(1) + 11], 'I');
    EXPECT_EQ(le32(b, desc(1) + 12), 11u);
    EXPECT_EQ(b[desc(1) + 16], 4);
    EXPECT_EQ(b[desc(1) + 18], 0x06);  // nullable, binary
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(&b[desc(2)])), "_NullFlags");
    EXPECT_EQ(b[desc(2) + 11], '0');
    EXPECT_EQ(le32(b, desc(2) + 12), 15u);
    EXPECT_EQ(b[desc(2) + 16], 1);
    EXPECT_EQ(b[desc(2) + 18], 0x05);
    EXPECT_EQ(b[desc(3)], 0x0D);
    // The 263 bytes from 129 to 391 hold the backlink to a database container. Left at zero they
    // make a free table, which is_in_database confirms after reopening.
    for (size_t i = desc(3) + 1; i < 392; ++i) ASSERT_EQ(b[i], 0) << i;

    auto t = open_image(b);
    EXPECT_EQ(t->cnt_fields(), 2u);
    EXPECT_EQ(t->codepage(), 1252);
    EXPECT_FALSE(t->is_in_database());
}

// ID leaves both given flags unset and gets next value 1 and step 1, while SEQ supplies 500 and 5.
// Flags 0x0C join binary (0x04) and autoincrement (0x08). The next value takes four bytes at
// offset 19, the step one byte at 23.
TEST(DbfCreate, AutoincrementIntegerDescriptor) {
    fielddef_st d = def(I, "ID");
    d.autoincrement = 1;
    fielddef_st e = def(I, "SEQ");
    e.autoincrement = 1;
    e.autoinc_next = 500;
    e.autoinc_next_given = 1;
    e.autoinc_step = 5;
    e.autoinc_step_given = 1;
    Bytes b = created_image({d, e});
    EXPECT_EQ(b[desc(0) + 18], 0x0C);
    EXPECT_EQ(le32(b, desc(0) + 19), 1u);
    EXPECT_EQ(b[desc(0) + 23], 1);
    EXPECT_EQ(le32(b, desc(1) + 19), 500u);
    EXPECT_EQ(b[desc(1) + 23], 5);
    EXPECT_EQ(le16(b, 8), desc(2) + 1 + 263);  // no _NullFlags
}

// Widths, decimals and flags by type code; -1 in an expected width means
// language error 1731, -2 error 39.
TEST(DbfCreate, LayoutByTypeCode) {
    // A row with a negative width expects an exception, and its decimals, letter and flags are
    // then not looked at.
    struct row { fielddef_st d; uint64_t codepage; bool clamp; int width; int decimals;
                 char letter; uint8_t flags; };
    fielddef_st nocp = def(C, "X", 5);
    nocp.nocptrans = 1;
    // Under 65001 a character counts four bytes: width 10 becomes 40, while 100 would need 400, so
    // it fails or, with clamp, is cut to 254. Clamping does not rescue everything: 300 decimals
    // still give error 39.
    row const rows[] = {
        {def(W, "X"), 1252, false, 4, 0, 'W', 0},
        {def(C, "X"), 1252, false, 1, 0, 'C', 0},
        {def(C, "X", 10), 65001, false, 40, 0, 'C', 0},
        {def(C, "X", 100), 65001, false, -1, 0, 0, 0},
        {def(C, "X", 100), 65001, true, 254, 0, 'C', 0},
        {def(C, "X", 300), 1252, false, -1, 0, 0, 0},
        {def(C, "X", 300), 1252, true, 254, 0, 'C', 0},
        {nocp, 1252, false, 5, 0, 'C', 0x04},
        {def(Y, "X"), 1252, false, 8, 4, 'Y', 0},
        {def(D, "X"), 1252, false, 8, 0, 'D', 0},
        {def(T, "X"), 1252, false, 8, 0, 'T', 0x04},
        {def(B, "X"), 1252, false, 8, 2, 'B', 0x04},
        {def(B, "X", 0, 20), 1252, false, -1, 0, 0, 0},
        {def(B, "X", 0, 20), 1252, true, 8, 18, 'B', 0x04},
        {def(G, "X"), 1252, false, 4, 0, 'G', 0},
        {def(L, "X"), 1252, false, 1, 0, 'L', 0},
        {def(M, "X"), 1252, false, 4, 0, 'M', 0},
        {def(N, "X"), 1252, false, 10, 0, 'N', 0},
        {def(N, "X", 12, 3), 1252, false, 12, 3, 'N', 0},
        {def(F, "X", 25), 1252, false, -1, 0, 0, 0},
        {def(F, "X", 25), 1252, true, 20, 0, 'F', 0},
        {def(N, "X", 5, 5), 1252, false, -1, 0, 0, 0},
        {def(N, "X", 5, 5), 1252, true, 5, 5, 'N', 0},
        {def(N, "X", 5, 300), 1252, true, -2, 0, 0, 0},
        {def(Q, "X"), 1252, false, 1, 0, 'Q', 0},
        {def(Q, "X", 300), 1252, true, 254, 0, 'Q', 0},
        {def(V, "X", 10), 1252, false, 10, 0, 'V', 0},
    };
    for (row const& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << int(r.d.type) << " width " << r.d.width);
        createopts_st o = options(r.codepage);
        o.clamp_sizes = r.clamp;
        if (r.width < 0) {
            // Zero remains if nothing is thrown, so a creation that succeeds unexpectedly fails
            // the comparison below.
            int number = 0;
            try {
                create_memory({r.d}, o);
            } catch (RuntimeError const& e) {
                number = e.number;
            }
            EXPECT_EQ(number, r.width == -1 ? 1731 : 39);
            continue;
        }
        Bytes b = created_image({r.d}, o);
        EXPECT_EQ(b[desc(0) + 11], r.letter);
        EXPECT_EQ(b[desc(0) + 16], r.width);
        EXPECT_EQ(b[desc(0) + 17], r.decimals);
        // The mask leaves out 0x02, the nullable bit, and compares the system, binary and
        // autoincrement bits.
        EXPECT_EQ(b[desc(0) + 18] & 0x0D, r.flags);
    }
}

// Clearing width_omitted turns the 0 into a stated width, which is an error. An omitted width
// takes a default instead, as in the layout rows where Q gets 1.
TEST(DbfCreate, ZeroWidthsFail) {
    for (int code : {C, N, Q, V}) {
        fielddef_st d = def(code, "X");
        d.width_omitted = 0;
        d.width = 0;
        int number = 0;
        try {
            create_memory({d});
        } catch (RuntimeError const& e) {
            number = e.number;
        }
        EXPECT_EQ(number, 1731) << code;
    }
}

// Bits are handed out in field order, and within a field the varlen bit precedes the null bit: A
// takes 0x01 and 0x02, B 0x04, C 0x08, D none. Four bits fit in a _NullFlags width of one byte.
TEST(DbfCreate, VarcharAndNullableBits) {
    auto t = create_memory({nullable(def(V, "A", 10)), nullable(def(N, "B", 5)), def(V, "C", 3),
                            def(N, "D", 4)});
    DbfField const* a = t->get_field(0);
    DbfField const* b = t->get_field(1);
    DbfField const* c = t->get_field(2);
    DbfField const* d = t->get_field(3);
    EXPECT_EQ(a->varlen_mask, 0x01);
    EXPECT_EQ(a->null_mask, 0x02);
    EXPECT_EQ(b->null_mask, 0x04);
    EXPECT_EQ(b->varlen_mask, 0);
    EXPECT_EQ(c->varlen_mask, 0x08);
    EXPECT_EQ(c->null_mask, 0);
    EXPECT_EQ(d->null_mask | d->varlen_mask, 0);
    ASSERT_NE(t->nullflags_field(), nullptr);
    EXPECT_EQ(t->nullflags_field()->width, 1u);
}

// The bad code sits in the second definition, behind a valid one, so the whole list has to be
// checked before the first byte is written. The size on disk must still be 0 after the exception.
TEST(DbfCreate, TypeCodeOutsideRangeFailsBeforeWriting) {
    char dir[] = "/tmp/tarvokit-create-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/bad.dbf";
    for (int code : {0, 15, 200}) {
        File* file = create_file(String(path.c_str()), 0);
        createopts_st o = options();
        std::vector<fielddef_st> defs = {def(C, "A", 5), def(code, "B")};
        int number = 0;
        try {
            DbfFile::create(file, &o, defs.data(), defs.size());
        } catch (RuntimeError const& e) {
            number = e.number;
        }
        EXPECT_EQ(number, 11);
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
    }
    std::filesystem::remove_all(dir);
}

TEST(DbfCreate, CodePageWithoutMarkFails) {
    EXPECT_TRUE(throws<dbf_error_codepage_not_supported>([] { create_memory({def(C, "A")}, options(1200)); }));
    EXPECT_TRUE(throws<dbf_error_codepage_not_supported>([] { create_memory({def(C, "A")}, options(12345)); }));
}

// The vectors run in parallel: entry i of each belongs to the same field.
struct name_case {
    std::vector<char const*> given;
    std::vector<char const*> long_names;   // with rename_fields
    std::vector<char const*> short_names;  // with rename_fields
};

TEST(DbfCreate, NamesMadeValidAndUnique) {
    // "Order Date" becomes "Order_Date", which equals "order_date" when case is ignored, so the
    // second name gets a 2. The short form holds ten characters, so the digit replaces the last
    // one: "order_dat2". A third equal name gets a 3.
    name_case const cases[] = {
        {{"Order Date", "order_date"}, {"Order_Date", "order_date2"}, {"Order_Date", "order_dat2"}},
        {{"ABCDEFGHIJKL"}, {"ABCDEFGHIJKL"}, {"ABCDEFGHIJ"}},
        {{"1st"}, {"_st"}, {"_st"}},
        {{"a", "A", "a"}, {"a", "A2", "a3"}, {"a", "A2", "a3"}},
    };
    for (auto const& c : cases) {
        std::vector<fielddef_st> defs;
        for (char const* n : c.given) defs.push_back(def(C, n, 5));
        EXPECT_TRUE(throws<dbf_error_field_name_dup_or_inv>([&] { create_memory(defs); }))
            << c.given[0];
        createopts_st o = options();
        o.rename_fields = 1;
        File* file = create_file(String("memory:///names.dbf"), 0);
        std::unique_ptr<DbfFile> t(DbfFile::create(file, &o, defs.data(), defs.size()));
        for (size_t i = 0; i < defs.size(); ++i) {
            // Creation writes the long names back into the caller's definitions, while the table
            // object carries the short ones.
            EXPECT_STREQ(defs[i].name, c.long_names[i]);
            EXPECT_STREQ(t->get_field(i)->name, c.short_names[i]);
        }
    }
    // Valid, unique names pass unchanged without rename_fields.
    auto t = create_memory({def(C, "FIRST", 5), def(C, "Second_2", 5)});
    EXPECT_STREQ(t->get_field(1)->name, "Second_2");
}

// FileTemporary makes the difference from the test above: the field object keeps all 16
// characters, but the descriptor on file still holds just the first ten.
TEST(DbfCreate, CursorFilesKeepLongNamesInMemory) {
    createopts_st o = options();
    o.rename_fields = 1;
    std::vector<fielddef_st> defs = {def(C, "A_VERY_LONG_NAME", 5)};
    File* file = create_file(String("memory:///cursor.dbf"), FileTemporary);
    std::unique_ptr<DbfFile> t(DbfFile::create(file, &o, defs.data(), defs.size()));
    EXPECT_STREQ(t->get_field(0)->name, "A_VERY_LONG_NAME");
    Bytes b = file_bytes(t->get_file());
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(&b[desc(0)])), "A_VERY_LON");
}

TEST(DbfCreate, NonEmptyFileOrUsedObjectIsRefused) {
    File* file = create_file(String("memory:///full.dbf"), 0);
    uint8_t x = 1;
    // A single byte is enough for the file to count as existing.
    file->writeex(0, &x, 1);
    createopts_st o = options();
    fielddef_st d = def(C, "A");
    EXPECT_TRUE(throws<dbf_error_file_exists>([&] { DbfFile::create(file, &o, &d, 1); }));
}

// ---- the memo file ----

Bytes fpt_bytes(DbfFile* t) { return file_bytes(t->get_fpt()->file()); }

TEST(DbfCreate, MemoFileHeaderAndFirstValue) {
    auto t = create_memory({def(M, "NOTES")}, options(1252, 64));
    Bytes f = fpt_bytes(t.get());
    ASSERT_EQ(f.size(), 512u);
    // Memo header numbers are big-endian: the next free block is 8, since 8 blocks of 64 cover the
    // 512-byte header, and the block size is 0x40.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), (Bytes{0, 0, 0, 8, 0, 0, 0, 0x40}));
    EXPECT_EQ(Bytes(created_image({def(M, "NOTES")})).at(28), 0x02);

    t->go_top();
    // 100 bytes plus an 8-byte block header make 108, which takes two blocks of 64. The file grows
    // from 512 to 640 and the next free block moves from 8 to 10.
    t->set_string(0, String(std::string(100, 'x').c_str()));
    f = fpt_bytes(t.get());
    ASSERT_EQ(f.size(), 640u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 4), (Bytes{0, 0, 0, 0x0A}));
    EXPECT_EQ(Bytes(f.begin() + 512, f.begin() + 520), (Bytes{0, 0, 0, 1, 0, 0, 0, 100}));
    // The record refers to the memo by block number, little-endian unlike the memo file, right
    // after the deletion mark.
    EXPECT_EQ(le32(Bytes(t->current_image(), t->current_image() + 5), 1), 8u);
}

// Size 0 selects 64, and sizes above 65535 are cut to what the two-byte header field can hold. The
// first free block is 512 divided by the block size, rounded up: size 100 gives 6, hence a file of
// 600 bytes.
TEST(DbfCreate, MemoBlockSizes) {
    struct row { uint64_t given; uint64_t block_size; uint64_t first_block; };
    row const rows[] = {{64, 64, 8}, {0, 64, 8}, {1, 1, 512}, {100, 100, 6}, {512, 512, 1},
                        {65535, 65535, 1}, {65536, 65535, 1}, {0x200000, 65535, 1}};
    for (row const& r : rows) {
        auto t = create_memory({def(W, "PIC")}, options(1252, r.given));
        EXPECT_EQ(t->get_fpt()->block_size(), r.block_size) << r.given;
        EXPECT_EQ(t->get_fpt()->next_free(), r.first_block) << r.given;
        Bytes f = fpt_bytes(t.get());
        EXPECT_EQ(f.size(), r.first_block * r.block_size);
        EXPECT_EQ(f[6] << 8 | f[7], static_cast<int>(r.block_size));
    }
}

TEST(DbfCreate, OldMemoFileIsReplaced) {
    char dir[] = "/tmp/tarvokit-memo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string base = std::string(dir) + "/notes";
    { std::ofstream(base + ".fpt") << std::string(5000, 'z'); }
    File* file = create_file(String((base + ".dbf").c_str()), 0);
    createopts_st o = options();
    fielddef_st d = def(M, "TEXT");
    std::unique_ptr<DbfFile> t(DbfFile::create(file, &o, &d, 1));
    // The table is destroyed first, so that the size is read and the file reopened after it has
    // let go of them.
    t.reset();
    EXPECT_EQ(std::filesystem::file_size(base + ".fpt"), 512u);
    // Reopened from disk, the memo file is found by the table's name.
    std::unique_ptr<DbfFile> again(DbfFile::open(open_file(String((base + ".dbf").c_str()), FileRead | FileWrite)));
    ASSERT_NE(again->get_fpt(), nullptr);
    EXPECT_EQ(again->get_fpt()->block_size(), 64u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvokit::test
