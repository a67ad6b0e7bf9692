// USE and CREATE of cursors over .dbf tables: the path rules, the errors of
// missing and damaged tables with their exact texts, read-only cursors,
// in-memory cursor tables, field descriptions and read-only fields.
#include <filesystem>
#include <random>
#include <set>

#include "cursor_harness.h"

namespace tarvokit::test {
namespace {

namespace fs = std::filesystem;

// Type codes that def takes and get_field_info gives back; the harness writes the same 2 and 11 as
// bare numbers for its NAME and NUM fields.
enum { C = 2, I = 3, M = 10, N = 11 };

using CursorOpen = CursorFixture;

// fs::canonical throws for a path that does not exist, so call this after the table is made. It
// also resolves links and dots, which keeps the expected texts right where the temporary directory
// is itself reached through a link.
std::string canonical(std::string const& path) { return fs::canonical(path).string(); }

TEST_F(CursorOpen, UseAppendsDbfAndNamesTheCanonicalPath) {
    std::string path = make_table("people", {"ann", "bob"});
    // The typed path has a "." step and no extension, so the filename check below covers both the
    // added .dbf and the cleaned path.
    std::string typed = (dir.path() / "." / "people").string();
    // The two flags are shared and read-only, in that order, here and in the other tests.
    object_ptr<Table_Object> t = Table_Object::use(stack, String(typed.c_str()), true, true);
    EXPECT_EQ(t->filename().u8str(), canonical(path));
    EXPECT_EQ(t->recno(), 1u);
    EXPECT_EQ(name_of(t), "ann");
    EXPECT_EQ(t->reccount(), 2u);
    // The name is matched without regard to case.
    std::string upper = (dir.path() / "PEOPLE.DBF").string();
    // The first cursor is still open; both are shared, so this one is let in where an exclusive
    // pair would give 1705. Its filename is the lower-case one on disk, not the upper-case one
    // typed.
    object_ptr<Table_Object> again = Table_Object::use(stack, String(upper.c_str()), true, true);
    EXPECT_EQ(again->filename().u8str(), canonical(path));
}

TEST_F(CursorOpen, UseOfAMissingTableNamesItAsTyped) {
    std::string typed = dir / "nosuch";
    // The message repeats the typed text, with no .dbf added and no canonical form, so the
    // expected string is built from typed alone.
    RaisedError e = raised([&] { Table_Object::use(stack, String(typed.c_str()), true, false); });
    EXPECT_EQ(e.number, 1);
    EXPECT_EQ(e.message, "File '" + typed + "' does not exist.");
}

TEST_F(CursorOpen, CommitOfAReadOnlyCursorRaises111AndReverts) {
    std::string path = make_table("ro", {"ann"});
    object_ptr<Table_Object> t = Table_Object::use(stack, String(path.c_str()), true, true);
    // Setting a field changes the buffered record and is accepted even on a read-only cursor; the
    // refusal comes when update tries to write it.
    t->set_field_string(0, String("zed"));
    RaisedError e = raised([&] { t->update(stack); });
    EXPECT_EQ(e.number, 111);
    EXPECT_EQ(e.message, "Cannot update the cursor " + canonical(path) + ", since it is read-only.");
    // The failed update has itself put the old value back in the buffer: no revert is called here.
    EXPECT_EQ(name_of(t), "ann");
}

TEST_F(CursorOpen, ASecondExclusiveUseIsASharingViolation) {
    std::string path = make_table("ex", {"ann"});
    // This cursor has to stay in scope, since its exclusive hold is what the next two calls run
    // into.
    object_ptr<Table_Object> first = Table_Object::use(stack, String(path.c_str()), false, false);
    EXPECT_EQ(raised([&] { Table_Object::use(stack, String(path.c_str()), false, false); }).number,
              1705);
    // Asking for shared access does not help while another cursor holds the table exclusively.
    EXPECT_EQ(raised([&] { Table_Object::use(stack, String(path.c_str()), true, false); }).number,
              1705);
}

TEST_F(CursorOpen, CursorTablesLiveInMemoryUnderDistinctNames) {
    // cursor_with creates both tables under the one name "c", so different filenames show that the
    // engine tells them apart by itself.
    auto a = cursor_with({"x"});
    auto b = cursor_with({"y"});
    std::string na = a->filename().u8str(), nb = b->filename().u8str();
    // rfind with position 0 can match at the start alone, which makes it a test for the prefix.
    EXPECT_EQ(na.rfind("memory:///", 0), 0u) << na;
    EXPECT_EQ(nb.rfind("memory:///", 0), 0u) << nb;
    EXPECT_NE(na, nb);
    std::vector<fielddef_st> defs = {def(C, "NAME", 10)};
    createopts_st opts = options();
    opts.cursor = 1;
    // A cursor name may carry neither an extension nor a directory; each of these forms gives
    // error 11.
    for (char const* bad : {"c.dbf", "c.tmp", "/c", "/tmp/c"}) {
        RaisedError e = raised([&] { Table_Object::create(stack, String(bad), &opts, defs.data(), 1); });
        EXPECT_EQ(e.number, 11) << bad;
        EXPECT_EQ(e.message, "Function argument value, type or count is invalid.");
    }
}

TEST_F(CursorOpen, FieldInfoCountsCharactersAndNamesAreUnique) {
    // 30 bytes of C in a UTF-8 table (mark 0xF1) and in a 1252 one (0x03).
    fielddef_st info;
    // The width is given in characters: at up to 4 bytes for a UTF-8 character, 30 bytes surely
    // hold 30 / 4 = 7, while in the single-byte code page they hold 30.
    for (auto [mark, width] : {std::pair{0xF1, 7u}, std::pair{0x03, 30u}}) {
        std::string path = dir / ("w" + std::to_string(mark) + ".dbf");
        write_bytes(path, raw_image(0x30, static_cast<uint8_t>(mark), {{"NAME", 'C', 30}, {"QTY", 'N', 8, 2}}));
        object_ptr<Table_Object> t = Table_Object::use(stack, String(path.c_str()), true, true);
        t->get_field_info(0, &info);
        EXPECT_STREQ(info.name, "NAME");
        EXPECT_EQ(info.type, C);
        EXPECT_EQ(info.width, width) << mark;
        EXPECT_EQ(info.null_mode, 2);
        t->get_field_info(1, &info);
        EXPECT_EQ(info.width, 8u);
        EXPECT_EQ(info.decimals, 2u);
        // Fields are numbered from 0, so with two fields 2 is the first number past the end.
        EXPECT_EQ(raised([&] { t->get_field_info(2, &info); }).number, 11);
    }

    // Two descriptors of one name (in any case) are refused as CREATE
    // refuses them.
    std::string path = dir / "dup.dbf";
    write_bytes(path, with_records(raw_image(0x30, 0x03, {{"ab", 'C', 2}, {"AB", 'C', 2}}), 1, 'q'));
    RaisedError e = raised([&] { Table_Object::use(stack, String(path.c_str()), true, true); });
    EXPECT_EQ(e.number, 1712);
    EXPECT_EQ(e.message, "Field name is a duplicate or invalid.");
}

TEST_F(CursorOpen, ReadOnlyFieldsAndAutoIncError) {
    fielddef_st id = def(I, "ID");
    id.autoincrement = 1;
    std::vector<fielddef_st> defs = {id, def(C, "NAME", 5)};
    createopts_st opts = options();
    opts.cursor = 1;
    object_ptr<Table_Object> t = Table_Object::create(stack, String("ai"), &opts, defs.data(), 2);
    // Nothing is stored in ID here; the value kept in before is the one the table gave the new
    // record.
    t->begin_append();
    t->update(stack);
    Variant before;
    t->get_value(0, &before);
    RaisedError e = raised([&] { t->set_field_integer(0, integer_type_st{5}); });
    EXPECT_EQ(e.number, 2088);
    EXPECT_EQ(e.message, "Field ID is read-only");
    // With the flag off, a write to the read-only field is passed over without an error, whichever
    // setter is used: integer, numeric or money.
    t->AutoIncError = false;
    EXPECT_EQ(raised([&] { t->set_field_integer(0, integer_type_st{5}); }).number, 0);
    EXPECT_EQ(raised([&] { t->set_field_numeric(0, numeric_type_st{5.0, 0}); }).number, 0);
    EXPECT_EQ(raised([&] { t->set_field_money(0, money_type_st{0, 0, 50000}); }).number, 0);
    // A field made writable takes the value.
    t->set_field_readonly(0, false);
    // The offset of 40 makes the new value differ from the stored one, so the comparison after
    // revert would show a change that stayed behind.
    t->set_field_integer(0, integer_type_st{before.i.value + 40});
    t->revert();
    Variant after;
    t->get_value(0, &after);
    EXPECT_EQ(static_cast<int64_t>(after), static_cast<int64_t>(before));
    // A logical value does not fit a character field (107), and NAME was not defined to take nulls
    // (1581).
    EXPECT_EQ(raised([&] { t->set_field_bool(1, true); }).number, 107);
    EXPECT_EQ(raised([&] { t->set_field_null(1); }).number, 1581);
}

// ---- damaged tables through USE ----

TEST_F(CursorOpen, DamagedTablesGiveTheirErrorsWithTheirTexts) {
    // An undamaged table with two records. Each call of use_patched works on a fresh copy, so an
    // error comes from its one patch and not from those before it.
    Bytes base = with_records(created_image({def(C, "NAME", 10)}), 2);
    std::string path = dir / "bad.dbf";
    auto use_patched = [&](std::function<void(Bytes&)> patch) {
        Bytes b = base;
        patch(b);
        write_bytes(path, b);
        return raised([&] { Table_Object::use(stack, String(path.c_str()), true, true); });
    };
    // Byte 0 tells the kind of table, and 0x04 is not one that use accepts.
    RaisedError e = use_patched([](Bytes& b) { b[0] = 0x04; });
    EXPECT_EQ(e.number, 15);
    EXPECT_EQ(e.message, canonical(path) + " is not a table.");
    // Bytes 4 to 7 hold the record count: the header now claims 5 records where the file has 2.
    e = use_patched([](Bytes& b) { put_le32(b, 4, 5); });
    EXPECT_EQ(e.number, 2091);
    EXPECT_EQ(e.message, "Table '" + canonical(path) +
                             "' has become corrupted. The table will need to be repaired before "
                             "using again.");
    // Byte 29 is the code page mark; with 0 the text of the table has no known encoding, and use
    // refuses it rather than choosing one.
    e = use_patched([](Bytes& b) { b[29] = 0; });
    EXPECT_EQ(e.number, 1001);
    EXPECT_EQ(e.message, "Feature 'codepage' is not available.");
    // Field descriptors start at byte 32 and keep their type letter at offset 11, so byte 43 is
    // the type of NAME.
    e = use_patched([](Bytes& b) { b[32 + 11] = 'X'; });
    EXPECT_EQ(e.number, 1712);
    // Bytes 8 and 9 hold the length of the header; one more than the real length puts the records
    // at the wrong place.
    e = use_patched([](Bytes& b) { b[8] += 1; });
    EXPECT_EQ(e.number, 2091);
    EXPECT_EQ(e.message, "Table '" + canonical(path) +
                             "' has become corrupted. The table will need to be repaired before "
                             "using again.");
    // Bit 0 of byte 28 says that a structural index belongs to the table, but no .cdx lies beside
    // this one.
    e = use_patched([](Bytes& b) { b[28] |= 0x01; });
    EXPECT_EQ(e.number, 1707);
    EXPECT_EQ(e.message, "Structural .CDX file is not found.");
}

TEST_F(CursorOpen, AMissingMemoFileIs41AtUse) {
    std::vector<fielddef_st> defs = {def(C, "NAME", 10), def(M, "NOTES")};
    createopts_st opts = options();
    std::string path = dir / "memo.dbf";
    Table_Object::create(stack, String(path.c_str()), &opts, defs.data(), 2)->close(false);
    // Creating the table made the .fpt beside it because of the M field. Its absence is noticed on
    // opening, before a memo is read.
    fs::remove(dir / "memo.fpt");
    RaisedError e = raised([&] { Table_Object::use(stack, String(path.c_str()), true, true); });
    EXPECT_EQ(e.number, 41);
    EXPECT_EQ(e.message, "Memo file is missing or is invalid.");
}

TEST_F(CursorOpen, AMemoPastTheEndOfItsFileIs41NamingIt) {
    std::vector<fielddef_st> defs = {def(M, "NOTES")};
    createopts_st opts = options();
    std::string path = dir / "long.dbf";
    {
        // The inner scope lets go of the table before its memo file is cut from outside.
        object_ptr<Table_Object> t =
            Table_Object::create(stack, String(path.c_str()), &opts, defs.data(), 1);
        t->begin_append();
        t->set_field_string(0, String(std::string(300, 'm').c_str()));
        t->update(stack);
        t->close(false);
    }
    // The memo of 300 bytes lies behind the 512-byte header of the file, so a cut at 600 leaves at
    // most 88 bytes of it.
    fs::resize_file(dir / "long.fpt", 600);
    // Opening succeeds, as the header of the memo file is whole; the damage shows when the memo is
    // read or measured, and then the message names the file.
    object_ptr<Table_Object> t = Table_Object::use(stack, String(path.c_str()), true, true);
    Variant v;
    RaisedError e = raised([&] { t->get_value(0, &v); });
    EXPECT_EQ(e.number, 41);
    EXPECT_EQ(e.message, "Memo file " + canonical(dir / "long.fpt") + " is missing or is invalid.");
    EXPECT_EQ(raised([&] { t->get_memo_size(0); }).number, 41);
}

TEST_F(CursorOpen, RandomHeaderDamageGivesOnlyTableErrors) {
    Bytes base = with_records(created_image({def(C, "NAME", 10), def(N, "QTY", 6, 2)}), 3);
    // 0 belongs here because a changed byte may do no harm, or may be given the value it had.
    std::set<int> const allowed = {0, 15, 1001, 1707, 1712, 2066, 2091, 41};
    // The fixed seed gives the same damage on each run, so the round number in a failure message
    // is enough to repeat it.
    std::mt19937 random(26);
    std::string path = dir / "random.dbf";
    for (int round = 0; round < 400; ++round) {
        Bytes b = base;
        int changes = 1 + static_cast<int>(random() % 3);
        // The first 100 bytes are the 32-byte header start, the two 32-byte descriptors up to byte
        // 96, and a few bytes behind them.
        for (int k = 0; k < changes; ++k) b[random() % 100] = static_cast<uint8_t>(random());
        // Every seventh round also cuts the file, to anything from no bytes to one less than its
        // length.
        if (round % 7 == 0) b.resize(random() % b.size());
        write_bytes(path, b);
        int number = 0;
        try {
            object_ptr<Table_Object> t = Table_Object::use(stack, String(path.c_str()), true, true);
            // Some damage passes the opening and shows on a move or a read, so each record is
            // visited. An exception of another type is not caught here and fails the test.
            for (t->movefirst(stack); !t->eof(); t->movenext(stack, 1)) {
                Variant v;
                t->get_value(0, &v);
            }
        } catch (RuntimeError const& e) {
            number = e.number;
        }
        EXPECT_TRUE(allowed.count(number)) << "round " << round << ": " << number;
    }
}

}  // namespace
}  // namespace tarvokit::test
