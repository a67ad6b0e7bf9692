// Damaged table sets through the cursor: a leaf that fails its checks, a
// damaged tag directory or tag header, a memo file whose next free block
// points into its header, into stored values or past its end, memo values
// that run past the end of the memo file, D, N and L field bytes that this
// engine never writes, and a field's flags byte that gives it a null bit
// it was not written with. Each is refused with its own error naming the
// damaged file or table, nothing crashes, and no write, not even a refused
// one, makes the damage worse. Memo pointers into the header area that
// other programs write read the bytes there; D, N and L bytes of any kind
// read as values.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "cursor_harness.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/format/dbf_format.h"
#include "tables/index/index.h"

namespace tarvokit::test {
namespace {

namespace fs = std::filesystem;

enum { C = 2, D = 5, M = 10, N = 11 };

std::string canonical(fs::path const& path) { return fs::canonical(path).string(); }

Bytes read_bytes(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_be32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

struct Damage : CursorFixture {
    DbfFile* dbf_of(Table_Object* t) { return static_cast<Table_Object_TarvoDbf*>(t)->dbf(); }

    object_ptr<Table_Object> use(std::string const& path, bool shared = false) {
        return Table_Object::use(stack, String(path.c_str()), shared, false);
    }

    // A table of `n` records with codes "k0000"... and two tags on them.
    std::string indexed_table(size_t n) {
        std::vector<std::string> names;
        for (size_t i = 0; i < n; ++i) {
            char code[24];
            std::snprintf(code, sizeof code, "k%04zu", i);
            names.push_back(code);
        }
        std::string path = make_table("t", names);
        object_ptr<Table_Object> t = use(path);
        EXPECT_EQ(index_on(t, "NAME", "NAME").number, 0);
        EXPECT_EQ(index_on(t, "UPNAME", "UPPER(NAME)").number, 0);
        t->close(false);
        return path;
    }

    std::string memo_table(std::vector<std::string> const& memos) {
        std::vector<fielddef_st> defs = {def(C, "NAME", 10), def(M, "NOTES")};
        createopts_st opts = options();
        std::string path = dir / "memo.dbf";
        object_ptr<Table_Object> t =
            Table_Object::create(stack, String(path.c_str()), &opts, defs.data(), defs.size());
        for (std::string const& m : memos) {
            t->begin_append();
            t->set_field_string(0, String("row"));
            t->set_field_string(1, String(m.c_str()));
            t->update(stack);
        }
        t->close(false);
        return path;
    }

    std::string text_at(Table_Object* t, unsigned short field) {
        Variant v;
        t->get_value(field, &v);
        std::string s = v.string().u8str();
        v.release(stack);
        return s;
    }

    std::string cdx_path() const { return dir / "t.cdx"; }
    std::string fpt_path() const { return dir / "memo.fpt"; }
};

// A leaf that fails its checks is never taken into the cursor: the SKIP
// that meets it raises 2066, and so does every SKIP after it, from the last
// sound record.
TEST_F(Damage, ALeafFailingItsChecksStaysOutOfTheCursor) {
    std::string path = indexed_table(400);
    uint64_t second_leaf = 0;
    {
        object_ptr<Table_Object> t = use(path);
        t->select_index_tag(stack, String("NAME"), seek_current);
        t->movefirst(stack);
        int64_t first = t->get_idx_leaf_offset();
        while (!t->eof() && t->get_idx_leaf_offset() == first) t->movenext(stack, 1);
        ASSERT_FALSE(t->eof()) << "the tag has a second leaf";
        second_leaf = static_cast<uint64_t>(t->get_idx_leaf_offset());
        t->close(false);
    }
    Bytes cdx = read_bytes(cdx_path());
    cdx[second_leaf + 2] = 0xFF;  // a count no compact leaf can hold
    cdx[second_leaf + 3] = 0xFF;
    write_bytes(cdx_path(), cdx);

    object_ptr<Table_Object> t = use(path);
    t->select_index_tag(stack, String("NAME"), seek_current);
    t->movefirst(stack);
    RaisedError e;
    size_t moves = 0;
    while (e.number == 0 && moves++ < 1000) e = raised([&] { t->movenext(stack, 1); });
    EXPECT_EQ(e.number, 2066);
    EXPECT_EQ(e.message, "Index file '" + canonical(cdx_path()) + "' is corrupted. Please rebuild it.");
    size_t last_sound = t->recno();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(raised([&] { t->movenext(stack, 1); }).number, 2066);
        EXPECT_EQ(t->recno(), last_sound);
    }
    // Travel the other way still works from there.
    EXPECT_EQ(raised([&] { t->moveprevious(stack, 1); }).number, 0);
    EXPECT_EQ(t->recno(), last_sound - 1);
}

// The first block of the index (the header of the tag directory) damaged:
// the table opens without tags, and INDEX ON and record changes are refused
// with 2066 instead of writing into a file whose tags cannot be found.
TEST_F(Damage, ADamagedTagDirectoryRefusesWritesAndNewTags) {
    std::string path = indexed_table(20);
    Bytes cdx = read_bytes(cdx_path());
    cdx[12] = 0x77;  // the directory's key length
    write_bytes(cdx_path(), cdx);

    object_ptr<Table_Object> t = use(path);
    EXPECT_EQ(t->cnt_indizes(), 0u);
    RaisedError e = index_on(t, "NEWTAG", "NUM");
    EXPECT_EQ(e.number, 2066);
    EXPECT_EQ(e.message, "Index file '" + canonical(cdx_path()) + "' is corrupted. Please rebuild it.");
    t->go(stack, 3);
    t->set_field_string(0, String("changed"));
    EXPECT_EQ(raised([&] { t->update(stack); }).number, 2066);
    EXPECT_EQ(text_at(t, 0), "k0002     ");
    t->begin_append();
    EXPECT_EQ(raised([&] { t->update(stack); }).number, 2066);
    EXPECT_EQ(t->reccount(), 20u);
    // DELETE TAG ALL takes the damaged file away; the table then works.
    t->drop_all_indizes(stack);
    EXPECT_EQ(index_on(t, "NEWTAG", "NAME").number, 0);
    EXPECT_EQ(t->cnt_indizes(), 1u);
}

// A tag header damaged, or cut off by a truncated file: every tag is still
// listed, the damaged one refuses to be selected, the sound one reads, and
// record changes are refused so that the sound tag cannot fall out of step.
TEST_F(Damage, ADamagedTagHeaderIsListedAndRefusesWrites) {
    std::string path = indexed_table(30);
    uint64_t second_header = 0;
    {
        object_ptr<Table_Object> t = use(path);
        second_header = dbf_of(t)->get_tag(1)->header_offset();
        t->close(false);
    }
    Bytes sound = read_bytes(cdx_path());
    struct Case {
        char const* what;
        std::function<void(Bytes&)> damage;
    } const cases[] = {
        {"key length 0xFFFF", [&](Bytes& b) { b[second_header + 12] = b[second_header + 13] = 0xFF; }},
        {"option bit 0x10", [&](Bytes& b) { b[second_header + 14] |= 0x10; }},
        {"file cut inside the header", [&](Bytes& b) { b.resize(second_header + 100); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = sound;
        c.damage(b);
        write_bytes(cdx_path(), b);
        object_ptr<Table_Object> t = use(path);
        ASSERT_EQ(t->cnt_indizes(), 2u);
        internal_indexdef_st info;
        ASSERT_TRUE(t->get_index_info(1, &info));
        EXPECT_EQ(info.name.u8str(), "UPNAME");
        EXPECT_EQ(raised([&] { t->select_index_tag(stack, String("UPNAME"), seek_current); }).number,
                  2066);
        if (b.size() == sound.size()) {
            EXPECT_EQ(raised([&] { t->select_index_tag(stack, String("NAME"), seek_current); }).number, 0);
            t->movelast(stack);
            EXPECT_EQ(text_at(t, 0), "k0029     ");
        }
        t->go(stack, 1);
        t->set_field_string(0, String("zzz"));
        RaisedError e = raised([&] { t->update(stack); });
        EXPECT_EQ(e.number, 2066);
        EXPECT_EQ(e.message, "Index file '" + canonical(cdx_path()) + "' is corrupted. Please rebuild it.");
        EXPECT_EQ(text_at(t, 0), "k0000     ");
        t->close(false);
        EXPECT_EQ(read_bytes(cdx_path()), b) << "the index is left as it was";
    }
}

// The memo file's next free block pointing into its header, onto a stored
// value, or past its end: a memo write is refused with 41 naming the memo
// file, before anything is written.
TEST_F(Damage, AMemoWriteChecksTheNextFreeBlockFirst) {
    std::string path = memo_table({"first memo value", "second memo value"});
    Bytes sound = read_bytes(fpt_path());
    uint32_t next_free = static_cast<uint32_t>(sound[0] << 24 | sound[1] << 16 | sound[2] << 8 | sound[3]);
    struct Case {
        char const* what;
        uint32_t next_free;
    } const cases[] = {
        {"into the header", 2},
        {"onto the first stored value", 8},
        {"onto the last stored value", next_free - 1},
        {"one block past the end", next_free + 1},
        {"100,000 blocks past the end", next_free + 100000},
        {"4 GB past the end", 0x7FFFFF00},
        {"beyond what a record can point at", 0xFFFFFFF0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = sound;
        put_be32(b, 0, c.next_free);
        write_bytes(fpt_path(), b);
        object_ptr<Table_Object> t = use(path);
        t->go(stack, 2);
        RaisedError e = raised([&] {
            t->set_field_string(1, String("a value written over the others"));
            t->update(stack);
        });
        EXPECT_EQ(e.number, 41);
        EXPECT_EQ(e.message, "Memo file " + canonical(fpt_path()) + " is missing or is invalid.");
        t->revert();
        t->go(stack, 1);
        EXPECT_EQ(text_at(t, 1), "first memo value");
        t->go(stack, 2);
        EXPECT_EQ(text_at(t, 1), "second memo value");
        t->close(false);
        EXPECT_EQ(read_bytes(fpt_path()), b) << "the memo file is left as it was";
    }
    // A sound memo file takes the write.
    write_bytes(fpt_path(), sound);
    object_ptr<Table_Object> t = use(path);
    t->set_field_string(1, String("third"));
    t->update(stack);
    EXPECT_EQ(text_at(t, 1), "third");
}

// A record change refused at its commit (a damaged tag directory, a memo
// text a candidate tag already holds) takes back the memo value it stored:
// the memo file is left byte for byte as it was, however often the change
// is tried, also when the value took the zeros a store cut short left.
TEST_F(Damage, ARefusedMemoChangeLeavesTheMemoFileAsItWas) {
    std::string path = memo_table({"first memo value", "second memo value"});
    {
        object_ptr<Table_Object> t = use(path);
        ASSERT_EQ(index_on(t, "NAME", "NAME").number, 0);
        internal_indexdef_st d;
        d.name = String("NOTE");
        d.key_expression = String("LEFT(NOTES, 20)");
        d.candidate = true;
        createopts_st opts{};
        ASSERT_EQ(raised([&] { t->create_index(stack, &opts, &d); }).number, 0);
        t->close(false);
    }
    std::string cdx = dir / "memo.cdx";
    Bytes sound_cdx = read_bytes(cdx), sound_memo = read_bytes(fpt_path());
    Bytes zero_tail = sound_memo;
    zero_tail.resize(zero_tail.size() + 3 * 64, 0);
    struct Case {
        char const* what;
        bool damaged_directory;
        std::string text;
        int number;
    } const cases[] = {
        {"damaged tag directory", true, std::string(300, 'x'), 2066},
        {"candidate violated", false, "first memo value", 1884},
    };
    for (Case const& c : cases) {
        for (Bytes const* memo : {&sound_memo, &zero_tail}) {
            SCOPED_TRACE(std::string(c.what) + (memo == &zero_tail ? ", zeros at the end" : ""));
            write_bytes(fpt_path(), *memo);
            Bytes b = sound_cdx;
            if (c.damaged_directory) b[12] = 0x77;  // the directory's key length
            write_bytes(cdx, b);
            object_ptr<Table_Object> t = use(path);
            t->go(stack, 2);
            for (int attempt = 0; attempt < 3; ++attempt) {
                RaisedError e = raised([&] {
                    t->set_field_string(1, String(c.text.c_str()));
                    t->update(stack);
                });
                EXPECT_EQ(e.number, c.number) << e.message;
                EXPECT_EQ(text_at(t, 1), "second memo value") << "the record is reverted";
                EXPECT_EQ(read_bytes(fpt_path()), *memo) << "attempt " << attempt;
            }
            t->close(false);
            EXPECT_EQ(read_bytes(fpt_path()), *memo);
        }
    }
}

// A change with nothing to write (at the end of file, where no record is)
// gives back the memo values it stored: otherwise they would stay
// unclaimed, and the next change that is refused would take them back
// with its own, cutting the memo file below what that change found.
TEST_F(Damage, AChangeWithNothingToWriteGivesBackItsMemoValues) {
    std::string path = memo_table({"first memo value", "second memo value"});
    Bytes sound_memo = read_bytes(fpt_path());
    object_ptr<Table_Object> t = use(path);
    t->go(stack, 2);
    t->movenext(stack, 1);
    ASSERT_TRUE(t->eof());
    EXPECT_EQ(raised([&] {
                  t->set_field_string(1, String("a value for no record"));
                  t->update(stack);
              }).number,
              0);
    EXPECT_EQ(read_bytes(fpt_path()), sound_memo);
    t->go(stack, 1);
    ASSERT_EQ(raised([&] {
                  t->set_field_string(1, String("a new first value"));
                  t->update(stack);
              }).number,
              0);
    t->close(false);
    object_ptr<Table_Object> again = use(path);
    again->go(stack, 1);
    EXPECT_EQ(text_at(again, 1), "a new first value");
    again->go(stack, 2);
    EXPECT_EQ(text_at(again, 1), "second memo value");
}

// The bytes of the memo header that the format leaves unused may hold what
// another program put there: a store and a withdrawal write only the next
// free block, so a dropped change leaves the file as it was and a kept one
// leaves those bytes.
TEST_F(Damage, MemoWritesKeepTheHeaderBytesOtherProgramsFilled) {
    std::string path = memo_table({"first memo value"});
    Bytes memo = read_bytes(fpt_path());
    memo[4] = 0x12;
    memo[5] = 0x34;
    memo[9] = 0x56;
    write_bytes(fpt_path(), memo);
    object_ptr<Table_Object> t = use(path);
    t->go(stack, 1);
    t->set_field_string(1, String("a dropped value"));
    t->revert();
    EXPECT_EQ(read_bytes(fpt_path()), memo);
    t->set_field_string(1, String("a kept value"));
    ASSERT_EQ(raised([&] { t->update(stack); }).number, 0);
    Bytes kept = read_bytes(fpt_path());
    EXPECT_GT(kept.size(), memo.size());
    EXPECT_EQ(Bytes(kept.begin() + 4, kept.begin() + 10), Bytes(memo.begin() + 4, memo.begin() + 10));
    EXPECT_EQ(text_at(t, 1), "a kept value");
}

// A store killed after it reserved its blocks (the file grown with zeros)
// and before it wrote the header leaves zeros past the next free block: the
// next memo write takes them again, and every value stays readable.
TEST_F(Damage, AMemoWriteTakesTheZerosOfAStoreCutShort) {
    std::string path = memo_table({"first memo value", "second memo value"});
    Bytes b = read_bytes(fpt_path());
    size_t sound_size = b.size(), block_size = b[6] << 8 | b[7];
    b.resize(sound_size + 3 * block_size, 0);
    write_bytes(fpt_path(), b);
    object_ptr<Table_Object> t = use(path);
    t->go(stack, 2);
    EXPECT_EQ(raised([&] {
                  t->set_field_string(1, String("third"));
                  t->update(stack);
              }).number,
              0);
    EXPECT_EQ(text_at(t, 1), "third");
    t->go(stack, 1);
    EXPECT_EQ(text_at(t, 1), "first memo value");
    t->close(false);
    EXPECT_EQ(read_bytes(fpt_path()).size(), sound_size + 3 * block_size) << "the zeros were taken, not passed";
}

// A memo pointer whose value runs past the end of the memo file (here one
// into the header area whose bytes there hold a length too long) reads as
// damage; so does a memo file too short for its header, which is named,
// not the table.
TEST_F(Damage, MemoDamageIs41NamingTheMemoFile) {
    std::string path = memo_table({"some memo"});
    std::string message = "Memo file " + canonical(fpt_path()) + " is missing or is invalid.";
    Bytes table = read_bytes(path);
    size_t header = le16(table, 8), record = header;
    Bytes pointer_into_header = table;
    put_le32(pointer_into_header, record + 1 + 10, 3);
    write_bytes(path, pointer_into_header);
    Bytes sound_memo = read_bytes(fpt_path());
    Bytes long_length = sound_memo;
    put_be32(long_length, 3 * 64 + 4, static_cast<uint32_t>(sound_memo.size()));
    write_bytes(fpt_path(), long_length);
    {
        object_ptr<Table_Object> t = use(path, true);
        Variant v;
        RaisedError e = raised([&] { t->get_value(1, &v); });
        EXPECT_EQ(e.number, 41);
        EXPECT_EQ(e.message, message);
        EXPECT_EQ(raised([&] { t->get_memo_size(1); }).number, 41);
        // The same through the reader a program's field reads call, which
        // leaves the value it was to set released.
        CursorLayout const* layout = t->field_layout();
        e = raised([&] { layout->read(layout->cursor, 1, &v); });
        EXPECT_EQ(e.number, 41);
        EXPECT_EQ(e.message, message);
        EXPECT_EQ(v.type, type_false);
    }
    write_bytes(path, table);
    Bytes memo = sound_memo;
    memo.resize(6);
    write_bytes(fpt_path(), memo);
    RaisedError e = raised([&] { use(path); });
    EXPECT_EQ(e.number, 41);
    EXPECT_EQ(e.message, message);
}

// A table as another program writes it: every field type, memo blocks of
// 64 bytes, and G fields whose pointers 1, 2 and 3 lie in the memo file's
// header area, where its bytes are zeros. Each reads as the bytes there:
// an empty value. A length there that runs past the end of the file is
// damage (41 naming the memo file).
TEST_F(Damage, MemoPointersIntoTheHeaderAreaReadTheBytesThere) {
    std::vector<raw_field> fields = {
        {"NAME", 'C', 10},   {"AMOUNT", 'N', 8, 2}, {"RATIO", 'F', 10, 3}, {"DAY", 'D', 8},
        {"STAMP", 'T', 8},   {"FLAG", 'L', 1},      {"NOTES", 'M', 4},     {"PICTURE", 'G', 4},
        {"COUNT", 'I', 4},   {"PRICE", 'Y', 8},     {"WEIGHT", 'B', 8, 2},
    };
    Bytes table = raw_image(0x30, 0x03, fields);
    size_t first = table.size(), length = le16(table, 10);
    for (uint32_t r = 1; r <= 3; ++r) {
        Bytes rec(length, ' ');
        std::memcpy(&rec[1], "row       ", 10);
        std::memcpy(&rec[11], "    1.50", 8);
        std::memcpy(&rec[19], "     2.250", 10);
        std::memcpy(&rec[29], "20240229", 8);
        std::fill(rec.begin() + 37, rec.begin() + 45, 0);  // T
        rec[45] = 'T';
        std::fill(rec.begin() + 46, rec.end(), 0);  // M, G, I, Y, B
        rec[46] = r == 1 ? 8 : 0;                    // NOTES: block 8 or none
        rec[50] = static_cast<uint8_t>(r);           // PICTURE: block r
        table.insert(table.end(), rec.begin(), rec.end());
    }
    put_le32(table, 4, 3);
    std::string path = dir / "other.dbf", memo_path = dir / "other.fpt";
    write_bytes(path, table);
    Bytes memo = empty_memo();
    char const* note = "a note";
    Bytes value(64, 0);
    put_be32(value, 0, 1);
    put_be32(value, 4, 6);
    std::memcpy(&value[8], note, 6);
    memo.insert(memo.end(), value.begin(), value.end());
    memo[3] = 9;
    write_bytes(memo_path, memo);
    ASSERT_EQ(first + 3 * length, table.size());

    object_ptr<Table_Object> t = use(path, true);
    for (size_t r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        t->go(stack, r);
        Variant picture;
        ASSERT_EQ(raised([&] { t->get_value(7, &picture); }).number, 0);
        ASSERT_EQ(picture.type, type_string);
        EXPECT_EQ(picture.string().size(), 0u);
        picture.release(stack);
        EXPECT_EQ(t->get_memo_size(7), 0u);
        EXPECT_EQ(text_at(t, 6), r == 1 ? "a note" : "");
    }
    t->close(false);

    put_be32(memo, 2 * 64 + 4, static_cast<uint32_t>(memo.size()));
    write_bytes(memo_path, memo);
    object_ptr<Table_Object> damaged = use(path, true);
    damaged->go(stack, 2);
    Variant v;
    RaisedError e = raised([&] { damaged->get_value(7, &v); });
    EXPECT_EQ(e.number, 41);
    EXPECT_EQ(e.message, "Memo file " + canonical(memo_path) + " is missing or is invalid.");
    EXPECT_EQ(raised([&] { damaged->get_memo_size(7); }).number, 41);
    damaged->go(stack, 3);
    EXPECT_EQ(raised([&] { damaged->get_value(7, &v); }).number, 0) << "the bytes at block 3 are zeros";
}

// A table of one record with a D, an N(8,2) and an L field, whose field
// bytes the cases below write in place.
struct FieldBytes : Damage {
    std::string path;
    Bytes sound;
    size_t record = 0;

    FieldBytes() {
        enum { L = 9 };
        std::vector<fielddef_st> defs = {def(D, "DAY"), def(N, "NUM", 8, 2), def(L, "FLAG")};
        path = make_table("odd", {}, defs);
        sound = read_bytes(path);
        record = le16(sound, 8);
        sound.resize(record);
        sound.resize(record + le16(sound, 10), ' ');  // one record
        put_le32(sound, 4, 1);
    }

    // The table with `day`, `num` and `flag` as the field bytes.
    object_ptr<Table_Object> with_bytes(char const* day, std::string const& num, uint8_t flag) {
        Bytes b = sound;
        std::memcpy(&b[record + 1], day, 8);
        std::memcpy(&b[record + 9], num.data(), 8);
        b[record + 17] = flag;
        write_bytes(path, b);
        return use(path, true);
    }
};

// Bytes no writer produces in a D field (no day of the calendar) read as
// the empty date, never as another day.
TEST_F(FieldBytes, DaysNoWriterProducesReadAsTheEmptyDate) {
    struct Case {
        char const* day;
        int32_t julian;  // 0: the empty date
    } const cases[] = {
        {"20240229", 2460370}, {"20241399", 0}, {"20240230", 0}, {"2024-3-1", 0},
        {"00000000", 0},       {"2024 3 1", 0}, {"20240100", 0}, {"19000229", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.day);
        object_ptr<Table_Object> t = with_bytes(c.day, "    1.00", 'T');
        Variant day;
        t->get_value(0, &day);
        ASSERT_EQ(day.type, type_date);
        EXPECT_EQ(day.d.day, c.julian);
    }
}

// Whatever bytes an N or L field holds, they are a value: an N field reads
// as the C library's atof reads its text (blanks skipped, the number ending
// at the first byte that cannot continue it, no digits giving 0), an L
// field is .F. for "F", a space or a zero byte and .T. for every other
// byte. The cursor's reader and the reads a program makes itself give the
// same value, and none raises an error.
TEST_F(FieldBytes, NumbersAndLogicalsReadAsAtofAndAnyByteButFSpaceOrZeroIsTrue) {
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string num;
        double value;  // NaN: the text reads as NaN
        uint8_t flag;
        bool truth;
    } const cases[] = {
        {"  -12.50", -12.5, 'T', true},  {"12.50   ", 12.5, 't', true},
        {"+0012.50", 12.5, 'Y', true},   {"  12.5e1", 125, 'y', true},
        {"  1.5E+3", 1500, 'F', false},  {"********", 0, ' ', false},
        {"        ", 0, 0, false},       {std::string(8, '\0'), 0, 'f', true},
        {"       .", 0, 'N', true},      {"   -    ", 0, 'n', true},
        {std::string("12.5\0\0\0\0", 8), 12.5, '?', true},
        {"    ****", 0, 'X', true},      {"1,200.00", 1, '1', true},
        {"12a4.50 ", 12, '0', true},     {"1.2.3   ", 1.2, 0xFF, true},
        {"1e9x-+  ", 1e9, 'T', true},    {"   0x1A ", 26, 'T', true},
        {"  inf   ", inf, 'T', true},    {"-1e999  ", -inf, 'T', true},
        {"nan     ", std::nan(""), 'T', true},
        {"- 12    ", 0, 'T', true},      {"12 34   ", 12, 'T', true},
        {"   1e   ", 1, 'T', true},      {"**12    ", 0, 'T', true},
        {"\t\n 7.25 ", 7.25, 'T', true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("[" + c.num + "] " + std::to_string(c.flag));
        object_ptr<Table_Object> t = with_bytes("20240229", c.num, c.flag);
        CursorLayout const* layout = t->field_layout();
        for (int way = 0; way < 3; ++way) {
            Variant num, flag;
            auto read = [&](unsigned short field, Variant* v) {
                if (way == 0) t->get_value(field, v);
                else if (way == 1) layout->read(layout->cursor, field, v);
                else layout->read_direct(field, v);
            };
            ASSERT_EQ(raised([&] { read(1, &num); }).number, 0) << way;
            ASSERT_EQ(raised([&] { read(2, &flag); }).number, 0) << way;
            ASSERT_EQ(num.type, type_numeric);
            if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(static_cast<double>(num)));
            else EXPECT_EQ(static_cast<double>(num), c.value) << way;
            EXPECT_EQ(num.n.decimals, 2u);
            EXPECT_EQ(flag.type, c.truth ? type_true : type_false) << way;
        }
    }
}

// A damaged flags byte that makes a field nullable moves the null bits of
// the fields after it onto its own: a record then reads a null that its tag
// was never built to hold, and positioning in that tag refuses the table,
// naming it.
TEST_F(Damage, AFieldMadeNullableByDamageRefusesItsTagNamingTheTable) {
    std::vector<fielddef_st> defs = {def(C, "NAME", 10), def(N, "NUM", 5, 0),
                                     def(field_type_code('V'), "VAR", 8)};
    std::string path = make_table("t", {"a", "b"}, defs);
    {
        object_ptr<Table_Object> t = use(path);
        ASSERT_EQ(index_on(t, "NAME", "NAME").number, 0);
        t->close(false);
    }
    Bytes b = read_bytes(path);
    b[dbf_header_size + 18] |= field_flag_nullable;  // NAME's descriptor
    write_bytes(path, b);
    object_ptr<Table_Object> t = use(path, true);
    RaisedError e = raised([&] { t->select_index_tag(stack, String("NAME"), seek_current); });
    EXPECT_EQ(e.number, 2091) << e.message;
    EXPECT_NE(e.message.find(canonical(path)), std::string::npos) << e.message;
    // A SEEK that finds the key in the tag tests the record's own key, which
    // is null: the tag's error, not the generic table error.
    t->close(false);
    object_ptr<Table_Object> again = use(path);
    again->go(stack, 2);
    again->movenext(stack, 1);  // no record whose key the order must find
    ASSERT_EQ(raised([&] { again->select_index(stack, 0, seek_current); }).number, 0);
    e = raised([&] { again->seek(stack, "a", 1, seek_equal_or_beyond, seek_forward, false); });
    EXPECT_EQ(e.number, 1886) << e.message;
}

}  // namespace
}  // namespace tarvokit::test
