// Opening hand-built and copied tables: layouts of the older versions, the
// backlink, system fields, bits of _NullFlags, memo files found by the
// table's extension, and text block pointers.
#include <gtest/gtest.h>

#include "../support/temp_dir.h"
#include "table_harness.h"
#include "tables/fields/fpt_file.h"
#include "tarvokit/charset.h"

namespace tarvokit::test {
namespace {

TEST(DbfOpen, DbaseTableWithOneCharField) {
    // The 65 bytes are 32 of header, 32 for the one field descriptor and 1 terminator. A record
    // takes 11: the deletion flag, then the 10 of NAME.
    Bytes image = raw_image(0x03, 0x03, {{"NAME", 'C', 10}});
    EXPECT_EQ(image.size(), 65u);
    auto t = open_image(image);
    EXPECT_EQ(t->header_length(), 65u);
    EXPECT_EQ(t->record_length(), 11u);
    EXPECT_EQ(t->cnt_fields(), 1u);
    EXPECT_EQ(t->nullflags_field(), nullptr);
    EXPECT_FALSE(t->is_in_database());
    EXPECT_EQ(t->codepage(), 1252);
    int y, m, d;
    t->last_modified(&y, &m, &d);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);

    // Byte 8 is the low byte of the header length, so the header now claims 66 bytes, which no
    // whole number of 32-byte descriptors gives. The extra byte makes the file long enough for
    // that claim, so the refusal comes from the length itself and not from a short file.
    image.push_back(0);  // room for the longer header
    image[8] += 1;
    EXPECT_TRUE(throws<dbf_error_file_corruption>([&] { open_image(image); }));
}

TEST(DbfOpen, BacklinkAndLeadingSystemField) {
    // Bit 0x01 in the flags 0x05 marks a system field. get_field and cnt_fields pass over it, so A
    // is field 0 although it is stored second; cnt_all_fields counts both.
    auto t = open_image(raw_image(0x30, 0x03, {{"_NullFlags", '0', 1, 0, 0x05}, {"A", 'C', 2}},
                                  "..\\data\\sales.dbc"));
    EXPECT_TRUE(t->is_in_database());
    EXPECT_EQ(t->cnt_fields(), 1u);
    EXPECT_STREQ(t->get_field(0)->name, "A");
    EXPECT_EQ(t->cnt_all_fields(), 2u);
}

TEST(DbfOpen, EmptyVersion2TableOpens) {
    // Without fields a record is its deletion flag alone, hence the length of 1, and go_top on a
    // table without records stops at the end of file.
    auto t = open_image(raw_image(0x02, 0x03, {}));
    EXPECT_EQ(t->record_length(), 1u);
    t->go_top();
    EXPECT_TRUE(t->eof());
}

// Numeric text is read from at most its first 99 bytes.
TEST(DbfOpen, WideNumericFieldsReadTheirFirst99Bytes) {
    Bytes image = raw_image(0x30, 0x03, {{"BIG", 'N', 120, 0}});
    // Bytes 1 to 98 are spaces, '1' is byte 99, '2' is byte 100, and 20 more spaces fill the width
    // of 120. A read of the whole field would give 12 instead of 1.
    std::string text(98, ' ');
    text += "12";
    text.append(20, ' ');
    image.push_back(' ');
    image.insert(image.end(), text.begin(), text.end());
    // Byte 4 is the low byte of the record count. The record was appended by hand, so without this
    // go_top would not reach it.
    image[4] = 1;
    auto t = open_image(image);
    t->go_top();
    Variant v;
    t->get_variant(0, &v);
    EXPECT_DOUBLE_EQ(v.n.value, 1.0);
}

class MemoTables : public testing::Test {
protected:
    std::unique_ptr<DbfFile> open(std::string const& name, int flags = FileRead) {
        return std::unique_ptr<DbfFile>(DbfFile::open(open_file(String((dir / name).c_str()), flags)));
    }
    // googletest builds a new fixture object for each test, so no test sees another's files.
    // Tables held in a test's local variables are closed before the directory goes.
    TempDir dir;
};

TEST_F(MemoTables, FoundByTheTablesExtension) {
    Bytes image = raw_image(0x30, 0x03, {{"TEXT", 'M', 4}});
    write_bytes(dir / "form.scx", image);
    write_bytes(dir / "form.sct", empty_memo());
    EXPECT_NE(open("form.scx")->get_fpt(), nullptr);

    // A memo file of the same base name is present here, but an extension without a known memo
    // counterpart does not fall back to .fpt.
    write_bytes(dir / "data.xyz", image);
    write_bytes(dir / "data.fpt", empty_memo());
    EXPECT_TRUE(throws<dbf_fpt_file_missing>([&] { open("data.xyz"); }));

    write_bytes(dir / "lost.dbf", image);
    EXPECT_TRUE(throws<dbf_fpt_file_missing>([&] { open("lost.dbf"); }));

    // The names differ in case, and the memo file is still found.
    write_bytes(dir / "UPPER.DBF", image);
    write_bytes(dir / "upper.fpt", empty_memo());
    EXPECT_NE(open("UPPER.DBF")->get_fpt(), nullptr);

    write_bytes(dir / "noext", image);
    EXPECT_TRUE(throws<dbf_fpt_file_missing>([&] { open("noext"); }));
}

TEST_F(MemoTables, NullBitsOfGeneralAndCharFields) {
    // Null bits are handed out in field order to the fields flagged 0x02: PIC gets bit 0 (mask
    // 0x01) and NAME bit 1 (mask 0x02). Both fit the single byte of _NullFlags.
    write_bytes(dir / "g.dbf", raw_image(0x30, 0x03, {{"PIC", 'G', 4, 0, 0x02}, {"NAME", 'C', 3, 0, 0x02},
                                                      {"_NullFlags", '0', 1, 0, 0x05}}));
    write_bytes(dir / "g.fpt", empty_memo());
    auto t = open("g.dbf");
    EXPECT_EQ(t->get_field(0)->null_mask, 0x01);
    EXPECT_EQ(t->get_field(1)->null_mask, 0x02);
    EXPECT_EQ(t->blank_record()[t->get_field(0)->offset], 0);  // width 4: zero bytes
}

// A binary-flagged G field reads as text of the table in version 0x32 and
// as binary in 0x30; both refuse strings.
TEST_F(MemoTables, BinaryGeneralFieldsByVersion) {
    for (uint8_t version : {uint8_t{0x30}, uint8_t{0x32}}) {
        write_bytes(dir / "b.dbf", raw_image(version, 0x03, {{"PIC", 'G', 4, 0, 0x04}}));
        write_bytes(dir / "b.fpt", empty_memo());
        // Write access makes the refused set_string below a matter of the field's type and not of
        // a read-only table. The table has no records, so the charset is read from an empty value
        // at the end of file.
        auto t = open("b.dbf", FileRead | FileWrite);
        t->go_top();
        Variant v;
        t->get_variant(0, &v);
        EXPECT_EQ(v.string().get_charset(), version == 0x32 ? t->get_charset() : Charset::binary);
        EXPECT_TRUE(throws<dbf_error_field_type_conflict>([&] { t->set_string(0, String("x")); }));
    }
}

// Text block pointers (width 10) in a real file, with the general field
// read as a memo so that the dBase table opens.
TEST_F(MemoTables, TextBlockPointers) {
    SKIP_WITHOUT_FIXTURES();
    std::filesystem::copy_file(fixture("tf5-pictures.dbf"), dir / "p.dbf");
    std::filesystem::copy_file(fixture("tf5-pictures.fpt"), dir / "p.fpt");
    // A copy takes over the permissions of its source, so a read-only fixture would make both the
    // patch below and the open for writing fail.
    std::filesystem::permissions(dir / "p.dbf", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(dir / "p.fpt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    {
        std::fstream f(dir / "p.dbf", std::ios::binary | std::ios::in | std::ios::out);
        // Skips the 32-byte header and seven 32-byte descriptors to byte 11, the type, of the
        // eighth: offset 267, field index 7. The stream's block ends before the table is opened,
        // so the byte is in the file by then.
        f.seekp(32 + 7 * 32 + 11);
        f.put('M');
    }
    auto t = open("p.dbf", FileRead | FileWrite);
    EXPECT_EQ(t->blank_record()[t->get_field(3)->offset], ' ');  // width 10: spaces
    t->go_top();
    Variant bio;
    t->get_variant(3, &bio);
    EXPECT_EQ(std::string(bio.string().read(), 8), "Groot (/");
    EXPECT_EQ(bio.string().size(), 1480u);
    EXPECT_EQ(t->get_memo_size(5), 27297u);
    t->go_bottom();
    EXPECT_EQ(t->get_memo_size(5), 187811u);
    Variant general;
    t->get_variant(7, &general);
    EXPECT_EQ(std::string(general.string().read(), general.string().size()), std::string("3"));

    // The new text gets a block at once: without an update, the record image already holds its
    // number as decimal text, right-aligned in the 10 bytes of the field. The field has no
    // terminator, so the comparison gives the length itself.
    t->set_string(3, String("new bio"));
    DbfField const* f = t->get_field(3);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(t->current_image() + f->offset), 10),
              "      4928");
    Variant again;
    t->get_variant(3, &again);
    EXPECT_EQ(std::string(again.string().read(), again.string().size()), "new bio");
}

}  // namespace
}  // namespace tarvokit::test
