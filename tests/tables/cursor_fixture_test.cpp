// Real tables written by other programs, opened in place through USE with
// NOUPDATE: the tables the engine reads open on their first record, the
// others are refused with their language errors.
#include <filesystem>

#include "cursor_harness.h"

namespace tarvokit::test {
namespace {

namespace fs = std::filesystem;

using CursorFixtures = CursorFixture;

// Strips the blanks that pad character fields and nothing else, so a line break at the end of a
// memo survives. An all-blank value gives an empty string.
std::string trimmed_text(Table_Object* t, unsigned short field) {
    Variant v;
    t->get_value(field, &v);
    std::string s = text_of(v);
    while (!s.empty() && (s.back() == ' ')) s.pop_back();
    return s;
}

// The two flags are shared and NOUPDATE, so the fixtures are opened in place without being
// written.
object_ptr<Table_Object> use_fixture(VmStack* stack, char const* name) {
    return Table_Object::use(stack, String(fixture(name).c_str()), true, true);
}

TEST_F(CursorFixtures, ReadableTablesOpenOnTheirFirstRecord) {
    SKIP_WITHOUT_FIXTURES();
    for (char const* name : {"t30-basic", "t30-memo", "t30-memo-bs1", "t30-currency", "t32-varchar"}) {
        object_ptr<Table_Object> t;
        RaisedError e = raised([&] { t = use_fixture(stack, name); });
        // This has to stop the test, because after a refusal t is null and the checks below would
        // dereference it.
        ASSERT_EQ(e.number, 0) << name << ": " << e.message;
        EXPECT_EQ(t->recno(), 1u) << name;
        EXPECT_FALSE(t->eof()) << name;
    }
    auto basic = use_fixture(stack, "t30-basic");
    EXPECT_EQ(trimmed_text(basic, 0), "carlos manuel");
    auto memo = use_fixture(stack, "t30-memo");
    Symtable& symbols = rt->vm->symbols;
    Variant v;
    // Reads the field by its name symbol rather than by its number, as get_value does.
    memo->virtual_access(stack, symbols.symbolize("id"), 0, &v);
    EXPECT_EQ(static_cast<int64_t>(v), 1);
    int memo_field = -1;
    // The memo field is looked up by type code 10 instead of assuming its position.
    for (size_t i = 0; i < memo->cnt_fields(); ++i)
        if (memo->get_field_type(i) == 10) memo_field = static_cast<int>(i);
    // A leftover -1 would turn into 65535 in the cast to unsigned short below.
    ASSERT_GE(memo_field, 0);
    EXPECT_EQ(trimmed_text(memo, static_cast<unsigned short>(memo_field)),
              "Memo of record 1. Which needs to be very long to be bigger than 64 bytes and take 2 "
              "memo blocks");
    auto bs1 = use_fixture(stack, "t30-memo-bs1");
    EXPECT_EQ(trimmed_text(bs1, 0), "a1");
    EXPECT_EQ(trimmed_text(bs1, 1), "Some notes here\r\n");
}

TEST_F(CursorFixtures, RefusedTablesGiveTheirErrors) {
    SKIP_WITHOUT_FIXTURES();
    // Three groups: tables that belong to a database container, tables whose header counts as
    // damaged or whose field names are invalid, and tables with a code page that is not supported.
    struct Case {
        char const* name;
        int number;
        char const* message;  // null: not checked
    } const cases[] = {
        {"t31-autoinc", 1001, "Feature 'database container support' is not available."},
        {"t30-cdx-small", 1001, "Feature 'database container support' is not available."},
        {"t30-cp1251", 1001, "Feature 'database container support' is not available."},
        {"t30-currency-1", 2091, nullptr},
        {"t30-mazovia", 2091, nullptr},
        {"tf5-pictures", 1712, nullptr},
        {"t03-basic", 1001, "Feature 'codepage' is not available."},
        {"t03-big5", 1001, "Feature 'codepage' is not available."},
        {"t03-pyacfl", 1001, "Feature 'codepage' is not available."},
        {"t03-wspmst", 1001, "Feature 'codepage' is not available."},
        {"tf5-wide", 1001, "Feature 'codepage' is not available."},
        {"tf5-bs512", 1001, "Feature 'codepage' is not available."},
    };
    for (Case const& c : cases) {
        RaisedError e = raised([&] { use_fixture(stack, c.name); });
        EXPECT_EQ(e.number, c.number) << c.name << ": " << e.message;
        // The null check is needed because comparing a string with a null character pointer is
        // undefined.
        if (c.message != nullptr) {
            EXPECT_EQ(e.message, c.message) << c.name;
        }
    }
}

// Just the .dbf is copied, so the index its header announces is not beside it. The first open must
// fail for that reason; once the announcement is removed, the same file opens.
TEST_F(CursorFixtures, AnAnnouncedIndexThatIsMissingIs1707) {
    SKIP_WITHOUT_FIXTURES();
    std::string copy = dir / "autoinc.dbf";
    fs::copy_file(fixture("t31-autoinc.dbf"), copy);
    // The copy takes over the fixture's permissions, which may be read-only, and it is rewritten
    // below.
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    Bytes b;
    {
        std::ifstream in(copy, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t header = le16(b, 8);
    // Clears the backlink, the last 263 bytes of the header. Otherwise the open would stop at the
    // database container error and not get as far as the index.
    std::fill(b.begin() + static_cast<long>(header - 263), b.begin() + static_cast<long>(header), 0);
    write_bytes(copy, b);
    RaisedError e = raised([&] { Table_Object::use(stack, String(copy.c_str()), true, true); });
    EXPECT_EQ(e.number, 1707);
    EXPECT_EQ(e.message, "Structural .CDX file is not found.");
    // Bit 0x01 of header byte 28 announces a structural index. The other bits keep their values.
    b[28] &= static_cast<uint8_t>(~0x01);
    write_bytes(copy, b);
    object_ptr<Table_Object> t;
    e = raised([&] { t = Table_Object::use(stack, String(copy.c_str()), true, true); });
    ASSERT_EQ(e.number, 0) << e.message;
    EXPECT_EQ(t->reccount(), 77u);
    size_t n = 0;
    // Walking to the end checks that the records can really be reached, not just that the header
    // counts 77.
    for (t->movefirst(stack); !t->eof(); t->movenext(stack, 1)) ++n;
    EXPECT_EQ(n, 77u);
}

Bytes file_bytes_at(std::string const& path) {
    std::string b = read_file(path);
    return Bytes(b.begin(), b.end());
}

// The files of a fixture table (.dbf, and its .fpt and .cdx where it has
// them) copied into `dir` under the stem "x", writable; the header's
// backlink cleared on request, so that a table of a database container
// opens as a free table with its index.
std::vector<std::string> copy_table(TempDir const& dir, std::string const& stem, bool free_table) {
    std::vector<std::string> copies;
    // The .dbf comes first, so copies[0] is the table; callers rely on that too.
    for (char const* ext : {".dbf", ".fpt", ".cdx"}) {
        std::string from = fixture((stem + ext).c_str());
        if (!fs::exists(from)) continue;
        std::string to = dir / (std::string("x") + ext);
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
        copies.push_back(to);
    }
    if (free_table) {
        std::string b = read_file(copies[0]);
        // The casts prevent sign extension where char is signed: a header of 392 has the low byte
        // 0x88, which would otherwise count as -120.
        size_t header = static_cast<uint8_t>(b[8]) | static_cast<uint8_t>(b[9]) << 8;
        std::fill(b.begin() + static_cast<long>(header - 263), b.begin() + static_cast<long>(header), 0);
        write_file(copies[0], b);
    }
    return copies;
}

// Tables other programs wrote, opened for writing (shared and exclusive),
// walked in every order and closed with nothing written, keep every byte
// of their table, memo and index files: the end-of-file byte after the
// last record among them. So do the tables the open refuses.
TEST_F(CursorFixtures, TablesClosedUnwrittenKeepEveryByte) {
    SKIP_WITHOUT_FIXTURES();
    std::vector<std::pair<std::string, bool>> tables;
    for (auto const& entry : fs::directory_iterator(fixtures_dir()))
        if (entry.path().extension() == ".dbf") tables.emplace_back(entry.path().stem().string(), false);
    // As it stands this table is refused for its database container. With the backlink cleared it
    // opens, so its index orders are walked as well.
    tables.emplace_back("t30-cdx-small", true);
    int ended_by_byte = 0;
    for (auto const& [stem, free_table] : tables) {
        for (bool shared : {true, false}) {
            SCOPED_TRACE(stem + (free_table ? " (free)" : "") + (shared ? " shared" : " exclusive"));
            std::vector<std::string> files = copy_table(dir, stem, free_table);
            std::vector<std::string> before;
            // The snapshot has to be taken before the open, since opening alone must not change a
            // byte either.
            for (std::string const& f : files) before.push_back(read_file(f));
            if (!before[0].empty() && before[0].back() == 0x1A) ++ended_by_byte;
            {
                object_ptr<Table_Object> t;
                // raised catches a refusal and t stays null. The walk is then skipped, but the
                // files are still compared.
                raised([&] { t = Table_Object::use(stack, String(files[0].c_str()), shared, false); });
                if (t != nullptr) {
                    // Pass 0 uses the natural order and pass n selects index n - 1, hence the <=
                    // in the condition.
                    for (size_t tag = 0; tag <= t->cnt_indizes(); ++tag) {
                        if (tag > 0) t->select_index(stack, tag - 1, seek_current);
                        t->movelast(stack);
                        // Guards against stepping back in a table where movelast found no record.
                        if (!t->bof()) t->moveprevious(stack, 1);
                        t->movefirst(stack);
                    }
                    t->close(false);
                }
            }
            // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files; the
            // sizes are reported instead.
            for (size_t i = 0; i < files.size(); ++i)
                EXPECT_TRUE(read_file(files[i]) == before[i])
                    << files[i] << ": " << before[i].size() << " bytes before, "
                    << fs::file_size(files[i]) << " after";
            // The next table uses the same stem, and if it has no memo or index file of its own it
            // would otherwise find the one left here.
            for (std::string const& f : files) fs::remove(f);
        }
    }
    // Without at least one such table the claim about the end-of-file byte would pass untested.
    EXPECT_GT(ended_by_byte, 0) << "no fixture ends in the end-of-file byte";
}

// An append takes the place of the end-of-file byte: the file then ends
// with the new record, and opens again with every record, shared or not.
TEST_F(CursorFixtures, AnAppendWritesOverTheEndOfFileByte) {
    SKIP_WITHOUT_FIXTURES();
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        std::string path = copy_table(dir, "t30-basic", false)[0];
        Bytes before = file_bytes_at(path);
        // The test means nothing unless the byte is there to be overwritten.
        ASSERT_EQ(before.back(), 0x1A);
        {
            object_ptr<Table_Object> t = Table_Object::use(stack, String(path.c_str()), shared, false);
            t->begin_append();
            t->set_field_string(0, String("appended"));
            // The new record is completed by update, after begin_append and the field assignment;
            // closing before the reads below releases the file.
            t->update(stack);
            t->close(false);
        }
        Bytes after = file_bytes_at(path);
        size_t header = le16(after, 8), length = le16(after, 10);
        EXPECT_EQ(le32(after, 4), 4u);
        // With the old 0x1A still in front of the record or behind it, the file would be one byte
        // longer than the header plus four records.
        EXPECT_EQ(after.size(), header + 4 * length);
        object_ptr<Table_Object> t = Table_Object::use(stack, String(path.c_str()), shared, false);
        EXPECT_EQ(t->reccount(), 4u);
        t->movelast(stack);
        EXPECT_EQ(t->recno(), 4u);
        EXPECT_EQ(trimmed_text(t, 0), "appended");
        t->close(false);
    }
}

}  // namespace
}  // namespace tarvokit::test
