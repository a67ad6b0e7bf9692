// Real tables written by other programs, read in place.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <locale.h>

#include "support/temp_dir.h"
#include "tarvokit/runtime_error.h"
#include "table_harness.h"
#include "tables/fields/field_codecs.h"
#include "tables/fields/fpt_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/wide_integer.h"
#include "values/date.h"
#include "support/source_paths.h"

namespace tarvokit::test {
namespace {

// Reads field n, counted from zero, of the record the table stands on; the position is left to the
// caller.
Variant value_of(DbfFile& t, size_t n) {
    Variant v;
    t.get_variant(n, &v);
    return v;
}

// Turns a calendar date into the day number a Variant holds, so that expected dates can be written
// as year, month and day.
int32_t day_of(int y, int m, int d) {
    date_st out{};
    serial_julian_date(y, static_cast<unsigned>(m), static_cast<unsigned>(d), &out);
    return out.day;
}

// Character fields are padded with spaces to their width; this removes the padding before a
// comparison.
std::string trimmed(Variant const& v) {
    std::string s = text_of(v);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The text read as the C library's atof reads it, in the "C" locale.
double atof_text(std::string const& text) {
    // Created once and kept for the whole run. The "C" locale makes the point the decimal
    // separator whatever locale the process has set.
    static locale_t const c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c_locale);
}

TEST(DbfFixtures, Basic) {
    SKIP_WITHOUT_FIXTURES();
    auto t = open_fixture("t30-basic.dbf");
    EXPECT_EQ(t->get_version(), 0x30);
    EXPECT_EQ(t->codepage(), 1252);
    EXPECT_EQ(t->cnt_fields(), 6u);
    EXPECT_EQ(t->reccount(), 3u);
    int y, m, d;
    t->last_modified(&y, &m, &d);
    EXPECT_EQ(y, 2019);
    EXPECT_EQ(m, 11);
    EXPECT_EQ(d, 6);

    t->go_top();
    EXPECT_EQ(trimmed(value_of(*t, 0)), "carlos manuel");
    EXPECT_EQ(value_of(*t, 1).d.day, day_of(2013, 12, 12));
    Variant ts = value_of(*t, 2);
    EXPECT_EQ(ts.t.day, day_of(2013, 12, 12));
    // Half past eight in the morning, as milliseconds since midnight: 30,600,000.
    EXPECT_EQ(ts.t.milliseconds, (8 * 3600 + 30 * 60) * 1000);
    Variant n = value_of(*t, 3);
    EXPECT_DOUBLE_EQ(n.n.value, 17000000000.0);
    EXPECT_EQ(n.n.decimals, 2u);
    EXPECT_DOUBLE_EQ(value_of(*t, 4).n.value, 2500.55);
    EXPECT_EQ(value_of(*t, 5).type, type_true);
    EXPECT_FALSE(t->deleted());

    t->go_next();
    EXPECT_EQ(trimmed(value_of(*t, 0)), "ricardo enrique");
    EXPECT_EQ(value_of(*t, 1).d.day, day_of(2017, 8, 7));
    EXPECT_DOUBLE_EQ(value_of(*t, 4).n.value, 2500.45);
    // The third record is marked deleted, and go_next still stops on it.
    t->go_next();
    EXPECT_TRUE(t->deleted());
    t->go_next();  // past the one 0x1A byte at the end
    EXPECT_TRUE(t->eof());
    // Past the end the record number is one more than the record count: 3 + 1.
    EXPECT_EQ(t->recno(), 4u);
}

TEST(DbfFixtures, MemoSpanningTwoBlocks) {
    SKIP_WITHOUT_FIXTURES();
    auto t = open_fixture("t30-memo.dbf");
    ASSERT_NE(t->get_fpt(), nullptr);
    // A memo has 8 bytes of its own header before the text, so the 95 bytes below need 103 and run
    // over into a second block of 64.
    EXPECT_EQ(t->get_fpt()->block_size(), 64u);
    t->go_top();
    std::string memo = text_of(value_of(*t, 1));
    EXPECT_EQ(memo, "Memo of record 1. Which needs to be very long to be bigger than 64 bytes and take "
                    "2 memo blocks");
    EXPECT_EQ(memo.size(), 95u);
    EXPECT_EQ(t->get_memo_size(1), 95u);
    EXPECT_EQ(trimmed(value_of(*t, 2)), "Text1");
    EXPECT_DOUBLE_EQ(value_of(*t, 3).n.value, 999.50);
    EXPECT_EQ(value_of(*t, 4).d.day, day_of(2021, 10, 11));
    Variant ts = value_of(*t, 5);
    EXPECT_EQ(ts.t.day, day_of(2021, 10, 11));
    EXPECT_EQ(ts.t.milliseconds, (22 * 3600 + 34 * 60 + 50) * 1000);
    // Jumps straight to record 3, without walking over record 2.
    t->go_to(nullptr, 3);
    EXPECT_EQ(text_of(value_of(*t, 1)), "Memo of record 3");
    EXPECT_DOUBLE_EQ(value_of(*t, 3).n.value, 10.11);
}

TEST(DbfFixtures, MemoBlockSizeOne) {
    SKIP_WITHOUT_FIXTURES();
    auto t = open_fixture("t30-memo-bs1.dbf");
    EXPECT_EQ(t->get_fpt()->block_size(), 1u);
    t->go_top();
    EXPECT_EQ(trimmed(value_of(*t, 0)), "a1");
    EXPECT_EQ(text_of(value_of(*t, 1)), "Some notes here\r\n");
    t->go_next();
    // An empty memo reads as an empty string of size 0, without an error.
    EXPECT_EQ(text_of(value_of(*t, 1)), "");
    EXPECT_EQ(t->get_memo_size(1), 0u);
    t->go_bottom();
    EXPECT_EQ(trimmed(value_of(*t, 0)), "b3");
    // Compared without trimming, because a memo of one space has to stay distinct from the empty
    // one above.
    EXPECT_EQ(text_of(value_of(*t, 1)), " ");
}

TEST(DbfFixtures, CurrencyTableValues) {
    SKIP_WITHOUT_FIXTURES();
    auto t = open_fixture("t30-currency.dbf");
    t->go_top();
    DbfField const* up = t->get_field(3);
    // The field is stored as text, right-aligned in 20 bytes. The four decimals checked below
    // belong to the value even though 350 is a whole number.
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(t->current_image() + up->offset), up->width),
              "            350.0000");
    Variant n = value_of(*t, 3);
    EXPECT_DOUBLE_EQ(n.n.value, 350.0);
    EXPECT_EQ(n.n.decimals, 4u);
    EXPECT_EQ(value_of(*t, 6).t.day, day_of(9999, 12, 31));
}

TEST(DbfFixtures, AutoincrementTable) {
    SKIP_WITHOUT_FIXTURES();
    auto t = open_fixture("t31-autoinc.dbf");
    EXPECT_EQ(t->reccount(), 77u);
    DbfField const* id = t->get_field(0);
    EXPECT_TRUE(id->is_autoinc);
    // With 77 records and a step of 1, the next number to hand out is 78.
    EXPECT_EQ(id->autoinc_next, 78u);
    EXPECT_EQ(id->autoinc_step, 1u);
    EXPECT_EQ(t->cnt_fields(), 10u);
    t->go_top();
    EXPECT_EQ(value_of(*t, 0).i.value, 1);
    EXPECT_EQ(trimmed(value_of(*t, 1)), "Chai");
    // A currency value is an integer count of ten-thousandths: 18.0000 is held as 180000.
    EXPECT_EQ(wide96_to_int64(value_of(*t, 5).y), 180000);
    char buf[32];
    // Goes in as the room in buf and comes back as the length of the text, which is why the string
    // below is built from both.
    uint64_t len = sizeof buf;
    Charset const* cs = nullptr;
    t->get_char(5, buf, &len, &cs);
    EXPECT_EQ(std::string(buf, len), "18.0000");
    // The autoincrement field refuses to be set by hand.
    EXPECT_TRUE(throws<dbf_error_field_readonly>([&] { t->set_integer(0, integer_type_st{1}); }));
    uint64_t n = 0;
    // Walks the file as well, so that the count in the header is confirmed by the records really
    // reached.
    for (t->go_top(); !t->eof(); t->go_next()) ++n;
    EXPECT_EQ(n, 77u);
}

TEST(DbfFixtures, Varchar) {
    SKIP_WITHOUT_FIXTURES();
    auto t = open_fixture("t32-varchar.dbf");
    t->go_top();
    // Not trimmed: a Varchar value comes back at its own length, without padding.
    EXPECT_EQ(text_of(value_of(*t, 0)), "Bad Meets Evil");
}

TEST(DbfFixtures, Cp1251) {
    SKIP_WITHOUT_FIXTURES();
    auto t = open_fixture("t30-cp1251.dbf");
    EXPECT_EQ(t->codepage(), 1251);
    t->go_to(nullptr, 3);
    char buf[200];
    uint64_t len = sizeof buf;
    // Asks for the text in UTF-8 instead of the table's code page 1251, so the three single-byte
    // characters come back as six bytes.
    Charset const* cs = Charset::utf8;
    t->get_char(1, buf, &len, &cs);
    std::string s(buf, len);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    EXPECT_EQ(s, "\xD0\x9D\xD0\x98\xD0\x98");
}

TEST(DbfFixtures, NullFlagsLeftByTheWriter) {
    SKIP_WITHOUT_FIXTURES();
    auto t = open_fixture("t30-cdx-small.dbf");
    EXPECT_EQ(t->codepage(), 1250);
    EXPECT_TRUE(t->has_structural_index());
    uint64_t recno = 0;
    for (t->go_top(); !t->eof(); t->go_next()) {
        ++recno;
        Variant masina = value_of(*t, 7);
        // Only the first record has a string in this field; records 2 to 9 must read as null and
        // not as blank text.
        EXPECT_EQ(masina.type, recno >= 2 ? type_null : type_string) << recno;
        // The field before it is a string in every record, which shows that the null flag is
        // matched to the right field.
        EXPECT_EQ(value_of(*t, 6).type, type_string);
    }
    EXPECT_EQ(recno, 9u);
}

TEST(DbfFixtures, RefusedTables) {
    SKIP_WITHOUT_FIXTURES();
    // Each of these must be refused while it is being opened, and with the error that belongs to
    // its reason.
    for (char const* name : {"t30-currency-1.dbf", "t30-mazovia.dbf"})
        EXPECT_TRUE(throws<dbf_error_file_corruption>([&] { open_fixture(name); })) << name;
    EXPECT_TRUE(throws<dbf_error_field_name_dup_or_inv>([&] { open_fixture("tf5-pictures.dbf"); }));
    for (char const* name : {"t03-basic.dbf", "t03-pyacfl.dbf", "t03-big5.dbf", "t03-wspmst.dbf",
                             "tf5-wide.dbf", "tf5-bs512.dbf"})
        EXPECT_TRUE(throws<dbf_error_codepage_not_supported>([&] { open_fixture(name); })) << name;
}

// A copy of fixture `stem` (and its memo file) in `dir`, marked with code
// page 1252 when it carries no mark: the table layer refuses to guess one.
std::string marked_copy(TempDir const& dir, std::string const& stem) {
    namespace fs = std::filesystem;
    std::string copy = dir / (stem + ".dbf");
    fs::copy_file(fixture((stem + ".dbf").c_str()), copy);
    // The copy takes over the permissions of the fixture; if that is read-only, the write below
    // would fail without this.
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    std::string memo = fixture((stem + ".fpt").c_str());
    // The memo file is optional: fixtures without one are copied as the .dbf alone.
    if (fs::exists(memo)) fs::copy_file(memo, dir / (stem + ".fpt"));
    std::string bytes = read_file(copy);
    // Byte 29 of the header is the code page mark, and 0x03 means 1252. A mark that is already
    // there is kept.
    if (bytes[29] == 0) bytes[29] = 0x03;
    write_file(copy, bytes);
    return copy;
}

// Reads every value of every record of `t`, each a failure of the test
// when it raises, and hands it to `check`; returns the records walked.
uint64_t read_every_value(DbfFile* t,
                          std::function<void(uint64_t record, size_t field, Variant const&)> check = {}) {
    uint64_t records = 0;
    // The count goes up together with go_next, so inside the loop the current record is records +
    // 1.
    for (t->go_top(); !t->eof(); t->go_next(), ++records) {
        for (size_t f = 0; f < t->cnt_fields(); ++f) {
            Variant v;
            // Caught for each field, so one bad value is reported with its place and the walk goes
            // on to the rest.
            try {
                t->get_variant(f, &v);
            } catch (RuntimeError const& e) {
                ADD_FAILURE() << "record " << records + 1 << " field " << f << ": " << e.message.u8str();
            }
            // An empty std::function tests false, so callers that only want the reading pass
            // nothing. After a failed read, check still gets v as that read left it.
            if (check) check(records + 1, f, v);
        }
    }
    return records;
}

// Every value of every record of the fixtures the table layer opens reads
// without error: the bytes other programs wrote are values of their fields.
TEST(DbfFixtures, EveryValueOfEveryOpenedTableReads) {
    SKIP_WITHOUT_FIXTURES();
    TempDir dir;
    for (char const* stem : {"t30-basic", "t30-cdx-small", "t30-cp1251", "t30-currency", "t30-memo",
                             "t30-memo-bs1", "t31-autoinc", "t32-varchar", "tf5-wide"}) {
        SCOPED_TRACE(stem);
        // The copy matters for tf5-wide, which the table layer refuses as it stands but opens once
        // a code page is marked.
        std::string copy = marked_copy(dir, stem);
        std::unique_ptr<DbfFile> t(DbfFile::open(open_file(String(copy.c_str()), FileRead | FileShared)));
        // Ties the walk to the header: an early end of file would show up as too few records.
        EXPECT_EQ(read_every_value(t.get()), t->reccount());
    }
}

// The N, F and L bytes of every record of every fixture, read by the field
// codecs straight from the file, whether the table layer opens the table or
// not: the descriptors are read here, the fields laid out one after the
// other (a C field's decimals byte extending its width where the record
// length says so). Each reads without error as the rule says: an N or F
// field as atof reads its text, an L field .F. for "F", a space or a zero
// byte and .T. for any other.
TEST(DbfFixtures, EveryNumberAndLogicalOfEveryTableReads) {
    SKIP_WITHOUT_FIXTURES();
    field_context_st ctx;
    ctx.charset = get_charset_by_codepage(1252, false);
    ctx.charset_nocptrans = get_charset_by_codepage(1252, true);
    uint64_t values = 0;
    for (auto const& entry : std::filesystem::directory_iterator(fixtures_dir())) {
        if (entry.path().extension() != ".dbf") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::string b = read_file(entry.path().string());
        auto u8 = [&](size_t at) { return static_cast<uint8_t>(b[at]); };
        // The header's numbers are little-endian: the record count in bytes 4 to 7, the header
        // length in 8 and 9, the record length in 10 and 11.
        size_t count = u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24;
        size_t header = u8(8) | u8(9) << 8, length = u8(10) | u8(11) << 8;
        std::vector<DbfField> fields;
        // Descriptors are 32 bytes each and start at byte 32. The list ends at the 0x0D
        // terminator, or at the header length if no terminator is met.
        for (size_t at = 32; at + 32 <= header && u8(at) != 0x0D; at += 32) {
            DbfField f;
            std::memcpy(f.name, &b[at], 10);
            f.type = b[at + 11];
            f.width = u8(at + 16);
            f.decimals = u8(at + 17);
            fields.push_back(f);
        }
        // Two layouts are tried, first with the plain widths, then with the decimals byte of a C
        // field as the high byte of its width: width 44 and decimals 1 make 44 + 256 = 300.
        for (bool extended : {false, true}) {
            // Byte 0 of a record is the deletion flag, so the first field starts at 1.
            uint64_t offset = 1;
            for (DbfField& f : fields) {
                f.offset = offset;
                offset += f.width + (extended && f.type == 'C' ? f.decimals << 8 : 0);
            }
            // Only the layout that adds up to the record length is accepted, and its offsets stay
            // in the fields. The assertion below fails only when the second layout does not fit
            // either.
            if (offset == length) break;
            ASSERT_TRUE(!extended) << "no layout fills the record length";
        }
        // Stops at the last whole record, so a file shorter than its header claims is not read
        // past its end.
        for (size_t r = 0; r < count && header + (r + 1) * length <= b.size(); ++r) {
            uint8_t const* record = reinterpret_cast<uint8_t const*>(&b[header + r * length]);
            for (DbfField const& f : fields) {
                get_variant_fn get = f.type == 'N' || f.type == 'F' ? get_variant_from_numeric_field
                                     : f.type == 'L'                 ? get_variant_from_logical_field
                                                                     : nullptr;
                // Fields of other types have served their purpose in the layout and are not read.
                if (get == nullptr) continue;
                Variant v;
                // Copied before the read so that a failure can show the bytes that caused it.
                std::string bytes(reinterpret_cast<char const*>(f.at(record)), f.width);
                try {
                    get(ctx, f, record, &v);
                    ++values;
                } catch (RuntimeError const& e) {
                    ADD_FAILURE() << "record " << r + 1 << ": " << e.message.u8str() << " [" << bytes << "]";
                    continue;
                }
                if (f.type == 'L') {
                    // Anything but "F", a space or a zero byte counts as true, so even "?" reads
                    // as .T.
                    bool truth = bytes[0] != 0 && bytes[0] != ' ' && bytes[0] != 'F';
                    EXPECT_EQ(v.type, truth ? type_true : type_false) << "record " << r + 1 << " [" << bytes << "]";
                } else {
                    // At most the first 99 bytes of the field take part in the expected number,
                    // although a width byte allows up to 255.
                    double expected = atof_text(bytes.substr(0, 99));
                    // Compared bit for bit, which is stricter than ==: a zero of the wrong sign
                    // would fail.
                    EXPECT_EQ(std::memcmp(&v.n.value, &expected, sizeof expected), 0)
                        << "record " << r + 1 << " [" << bytes << "]: " << v.n.value;
                }
            }
        }
    }
    // Guards against a scan that passes because it found hardly anything to read; more than 68,020
    // values must have been decoded.
    EXPECT_GT(values, 6802u * 10) << "the scan reached the fields of the mid-size table";
}

// A table laid out as another program wrote one (version 0x03, mark 0x03
// for code page 1252, 133 fields, a header past 4 KiB) whose 133rd field,
// the N(8,2) SALARIO, holds "1,200.00" and other texts that are no plain
// number: every record reads, SALARIO as atof reads its text ("1,200.00"
// is 1.00), and the fields before it keep their own bytes.
TEST(DbfFixtures, TheTableWithSalarioReadsRecordForRecordAsAtof) {
    std::vector<std::string> names;
    std::vector<raw_field> fields;
    // All names are stored before the first c_str() is taken. If names grew afterwards, its
    // strings could move and leave the pointers in fields dangling.
    for (int i = 1; i <= 132; ++i) names.push_back("F" + std::to_string(i));
    for (std::string const& name : names) fields.push_back({name.c_str(), 'C', 3});
    fields.push_back({"SALARIO", 'N', 8, 2});
    char const* const salaries[] = {"1,200.00", " 1200.00", "********", "        ",
                                    "12a4.50 ", "  -75.25", "1.2.3   "};
    Bytes image = raw_image(0x03, 0x03, fields);
    size_t const header = image.size(), length = le16(image, 10);
    // 133 descriptors of 32 bytes and the 32 bytes before them make 4288 already.
    ASSERT_GT(header, 4096u);
    // The deletion flag, 132 fields of 3 bytes and the 8 of SALARIO: 405 in all.
    ASSERT_EQ(length, 1u + 132 * 3 + 8);
    for (char const* salary : salaries) {
        std::string record = " ";
        // Each C field gets its own three digits, "101" for F1 up to "232" for F132, so a field
        // read at a wrong offset shows a neighbour's number.
        for (int i = 1; i <= 132; ++i) record += std::to_string(100 + i % 900).substr(0, 3);
        record += salary;
        image.insert(image.end(), record.begin(), record.end());
    }
    // The record count is filled in only now that the records have been appended; the 0x1A end
    // mark follows them.
    put_le32(image, 4, static_cast<uint32_t>(std::size(salaries)));
    image.push_back(0x1A);

    std::unique_ptr<DbfFile> t = open_image(image);
    EXPECT_EQ(t->cnt_fields(), 133u);
    EXPECT_EQ(t->codepage(), 1252);
    size_t const salario = 132;
    ASSERT_STREQ(t->get_field(salario)->name, "SALARIO");
    uint64_t records = read_every_value(t.get(), [&](uint64_t record, size_t f, Variant const& v) {
        std::string const bytes = salaries[record - 1];
        // F132 lies directly before SALARIO, so its text shows that odd bytes in the number do not
        // disturb the field next to it.
        if (f == 131) {
            EXPECT_EQ(text_of(v), "232") << "record " << record;
        }
        if (f != salario) return;
        // Reading stops at the first character that cannot belong to a number: "12a4.50 " is 12
        // and "1.2.3   " is 1.2, while the asterisks and the blanks give 0.
        EXPECT_EQ(v.n.value, atof_text(bytes)) << "record " << record << " [" << bytes << "]";
        if (record == 1) {
            EXPECT_EQ(v.n.value, 1.0);
        }
        EXPECT_EQ(v.n.decimals, 2u);
    });
    EXPECT_EQ(records, std::size(salaries));
}

// Walks every value of a memo file from its first block.
void walk_memo(char const* name, uint64_t block_size, uint64_t expected_values,
               uint64_t expected_largest) {
    File* file = open_file(String(fixture(name).c_str()), FileRead | FileShared);
    FptFile fpt(file);
    fpt.open();
    EXPECT_EQ(fpt.block_size(), block_size);
    uint64_t end = static_cast<uint64_t>(file->size());
    // The first value lies past the 512-byte header, rounded up to a whole block: block 8 for
    // blocks of 64, block 1 for blocks of 512.
    uint64_t block = FptFile::fpt_get_aligned_pointer(512, block_size) / block_size;
    uint64_t values = 0, largest = 0;
    // Ends at the first free block, or earlier where the 8 bytes of a value's header would no
    // longer fit in the file.
    while (block < fpt.next_free() && block * block_size + 8 <= end) {
        int type = 0;
        // Loaded as binary so that no conversion changes the length, which is compared with
        // memo_size and used to find the next value.
        String v = fpt.load(block, Charset::binary, &type);
        EXPECT_EQ(fpt.memo_size(block), v.size());
        largest = std::max<uint64_t>(largest, v.size());
        ++values;
        // Steps over the header and the text, rounded up to whole blocks: 95 bytes in blocks of 64
        // give (8 + 95 + 63) / 64 = 2.
        block += (8 + v.size() + block_size - 1) / block_size;
    }
    EXPECT_EQ(values, expected_values) << name;
    EXPECT_EQ(largest, expected_largest) << name;
}

TEST(DbfFixtures, MemoFilesWalkedAlone) {
    SKIP_WITHOUT_FIXTURES();
    // The table of this memo file is refused when opened, so its values can be reached only by
    // walking the file alone.
    walk_memo("tf5-pictures.fpt", 64, 9, 187811);
    walk_memo("tf5-bs512.fpt", 512, 5, 445);
}

}  // namespace
}  // namespace tarvokit::test
