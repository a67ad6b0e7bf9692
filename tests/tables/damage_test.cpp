// Damaged table sets through the cursor: a leaf that fails its checks, a
// damaged tag directory or tag header, a memo file whose next free block
// points into its header, into stored values or far past its end, memo
// pointers into the header, field bytes that no writer produces, and a
// field's flags byte that gives it a null bit it was not written with.
// Each is refused with its own error naming the damaged file, nothing
// crashes, and no write makes the damage worse.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cursor_harness.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/dbf_format.h"
#include "tables/dbf/dbf_tags.h"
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

    RaisedError index_on(Table_Object* t, char const* name, char const* key) {
        internal_indexdef_st d;
        d.name = String(name);
        d.key_expression = String(key);
        createopts_st opts{};
        return raised([&] { t->create_index(stack, &opts, &d); });
    }

    // A table of `n` records with codes "k0000"... and two tags on them.
    std::string indexed_table(size_t n) {
        std::vector<std::string> names;
        for (size_t i = 0; i < n; ++i) {
            char code[16];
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
// value, or far past its end: a memo write is refused with 41 naming the
// memo file, before anything is written.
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

// A memo pointer into the memo file's header reads as damage, as one past
// its end does; so does a memo file too short for its header, which is
// named, not the table.
TEST_F(Damage, MemoDamageIs41NamingTheMemoFile) {
    std::string path = memo_table({"some memo"});
    std::string message = "Memo file " + canonical(fpt_path()) + " is missing or is invalid.";
    Bytes table = read_bytes(path);
    size_t header = le16(table, 8), record = header;
    Bytes pointer_into_header = table;
    put_le32(pointer_into_header, record + 1 + 10, 3);
    write_bytes(path, pointer_into_header);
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
    Bytes memo = read_bytes(fpt_path());
    memo.resize(6);
    write_bytes(fpt_path(), memo);
    RaisedError e = raised([&] { use(path); });
    EXPECT_EQ(e.number, 41);
    EXPECT_EQ(e.message, message);
}

// Bytes no writer produces: a D field that names no day reads as the empty
// date, never as another day; N text reads as far as it is a decimal
// number, and text that is none (or overflows a double) reads as 0.
TEST_F(Damage, FieldBytesNoWriterProducesReadAsTheirEmptyValue) {
    std::vector<fielddef_st> defs = {def(D, "DAY"), def(N, "NUM", 8, 0)};
    std::string path = make_table("odd", {}, defs);
    Bytes sound = read_bytes(path);
    size_t record = le16(sound, 8);
    sound.resize(record);
    sound.resize(record + le16(sound, 10), ' ');  // one record
    put_le32(sound, 4, 1);
    struct Case {
        char const* day;
        int32_t julian;  // 0: the empty date
        char const* num;
        double value;
    } const cases[] = {
        {"20240229", 2460370, "     -12", -12},
        {"20241399", 0, "1e9x-+  ", 1e9},
        {"20240230", 0, "   0x1A ", 0},
        {"2024-3-1", 0, "  inf   ", 0},
        {"00000000", 0, "nan     ", 0},
        {"2024 3 1", 0, "1e999   ", 0},
        {"20240100", 0, "  12.5e1", 125},
        {"19000229", 0, "********", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.day);
        Bytes b = sound;
        std::memcpy(&b[record + 1], c.day, 8);
        std::memcpy(&b[record + 9], c.num, 8);
        write_bytes(path, b);
        object_ptr<Table_Object> t = use(path, true);
        Variant day, num;
        t->get_value(0, &day);
        t->get_value(1, &num);
        ASSERT_EQ(day.type, type_date);
        ASSERT_EQ(num.type, type_numeric);
        EXPECT_EQ(day.d.day, c.julian);
        EXPECT_EQ(static_cast<double>(num), c.value) << c.num;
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
}

}  // namespace
}  // namespace tarvokit::test
