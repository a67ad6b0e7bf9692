// Damaged index trees and the writes they refuse: bytes of a tag's nodes
// damaged in the ways a disk or another program damages them, then read
// through the cursor and written to. A walk that meets damage raises 2066
// instead of returning part of the tag; a write to a tag whose tree is
// damaged, or that a read has found damaged, is refused with 2066 before
// anything is written; REINDEX makes the table writable again. A table
// another program wrote still reads and takes new records.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "cursor_harness.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/format/byte_order.h"
#include "tables/index/index.h"
#include "support/source_paths.h"

namespace tarvokit::test {
namespace {

namespace fs = std::filesystem;

Bytes read_bytes(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr size_t records = 1500;
constexpr size_t node_size = 512;
constexpr size_t compact_area = 24;  // where a compact leaf's entries start

struct IndexDamage : CursorFixture {
    DbfFile* dbf_of(Table_Object* t) { return static_cast<Table_Object_TarvoDbf*>(t)->dbf(); }

    object_ptr<Table_Object> use() { return Table_Object::use(stack, String(dbf_path().c_str()), false, false); }

    // Records "k0000"... with the tags NAME and UPNAME over them; the
    // offsets of NAME's root and of its leaves, left to right.
    void make_indexed_table() {
        std::vector<std::string> names;
        for (size_t i = 0; i < records; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "k%04zu", i);
            names.push_back(code);
        }
        make_table("t", names);
        object_ptr<Table_Object> t = use();
        ASSERT_EQ(index_on(t, "NAME", "NAME").number, 0);
        ASSERT_EQ(index_on(t, "UPNAME", "UPPER(NAME)").number, 0);
        root = dbf_of(t)->get_tag(0)->header().root;
        t->select_index_tag(stack, String("NAME"), seek_current);
        for (t->movefirst(stack); !t->eof(); t->movenext(stack, 1)) {
            uint64_t leaf = static_cast<uint64_t>(t->get_idx_leaf_offset());
            if (leaves.empty() || leaves.back() != leaf) leaves.push_back(leaf);
        }
        t->close(false);
        sound_cdx = read_bytes(cdx_path());
        sound_dbf = read_bytes(dbf_path());
    }

    // Walks NAME from the top: the records met and the first error.
    std::pair<size_t, int> walk(Table_Object* t) {
        size_t seen = 0;
        RaisedError e = raised([&] {
            t->select_index_tag(stack, String("NAME"), seek_current);
            for (t->movefirst(stack); !t->eof() && seen <= records + 10; t->movenext(stack, 1)) ++seen;
        });
        return {seen, e.number};
    }

    // APPENDs one record; the error it raised.
    int append(Table_Object* t, char const* name) {
        return raised([&] {
                   t->begin_append();
                   t->set_field_string(0, String(name));
                   t->update(stack);
               })
            .number;
    }

    std::string dbf_path() const { return dir / "t.dbf"; }
    std::string cdx_path() const { return dir / "t.cdx"; }

    uint64_t root = 0;
    std::vector<uint64_t> leaves;
    Bytes sound_cdx, sound_dbf;
};

// A compact leaf's geometry bytes.
struct Leaf {
    Bytes& b;
    uint64_t at;
    uint32_t count() const { return load_le16(&b[at + 2]); }
    uint32_t bytes_per_entry() const { return b[at + 23]; }
    uint32_t record_bits() const { return b[at + 20]; }
    uint8_t* entry(uint32_t i) { return &b[at + compact_area + i * bytes_per_entry()]; }
    // Where entry i's key tail starts, and its length, for keys of `kl` bytes.
    std::pair<uint64_t, uint32_t> tail(uint32_t i, uint32_t kl) {
        uint64_t end = at + node_size;
        uint32_t length = 0;
        for (uint32_t k = 0; k <= i; ++k) {
            uint64_t v = 0;
            std::memcpy(&v, entry(k), bytes_per_entry());
            v >>= record_bits();
            uint32_t d = static_cast<uint32_t>(v & ((1u << b[at + 21]) - 1));
            uint32_t t = static_cast<uint32_t>((v >> b[at + 21]) & ((1u << b[at + 22]) - 1));
            length = kl - d - t;
            end -= length;
        }
        return {end, length};
    }
};

// Each damage, applied to NAME alone, and what a walk of NAME then does.
// Whatever the walk found, three APPENDs are refused with 2066 and leave
// both files as they were; UPNAME, which is sound, reads on.
TEST_F(IndexDamage, WritesToADamagedTagAreRefusedBeforeAnythingIsWritten) {
    make_indexed_table();
    ASSERT_GE(leaves.size(), 4u) << "NAME has a tree of several leaves";
    ASSERT_NE(root, leaves[0]) << "NAME's root is an interior node";
    struct Case {
        char const* what;
        std::function<void(Bytes&)> damage;
        bool walk_sees_it;
    } const cases[] = {
        {"the key bytes of the root's entries zeroed",
         [&](Bytes& b) {
             uint32_t n = load_le16(&b[root + 2]);
             for (uint32_t i = 0; i < n; ++i) std::fill_n(&b[root + 12 + i * 18], 10, 0);
         },
         false},
        {"a leaf's right sibling pointing back at an earlier leaf",
         [&](Bytes& b) { store_le32(&b[leaves[2] + 8], static_cast<uint32_t>(leaves[1])); }, true},
        {"a leaf entry naming a record past RECCOUNT()",
         [&](Bytes& b) {
             Leaf leaf{b, leaves[1]};
             uint64_t v = 0;
             std::memcpy(&v, leaf.entry(3), leaf.bytes_per_entry());
             v |= (uint64_t{1} << leaf.record_bits()) - 1;
             std::memcpy(leaf.entry(3), &v, leaf.bytes_per_entry());
         },
         true},
        {"bits flipped in the key tails of a leaf",
         [&](Bytes& b) {
             for (uint64_t at = leaves[1] + 300; at < leaves[1] + 500; at += 37) b[at] ^= 0x45;
         },
         true},
        {"two keys inside a leaf swapped",
         [&](Bytes& b) {
             Leaf leaf{b, leaves[1]};
             auto [first, n] = leaf.tail(10, 10);
             auto [second, m] = leaf.tail(11, 10);
             ASSERT_EQ(n, 1u);
             ASSERT_EQ(m, 1u);
             std::swap(b[first], b[second]);
         },
         true},
        {"garbage key bytes in a leaf",
         [&](Bytes& b) {
             Leaf leaf{b, leaves[2]};
             uint64_t from = leaf.at + compact_area + leaf.count() * leaf.bytes_per_entry() + 40;
             for (uint64_t at = from; at < leaf.at + node_size; ++at) b[at] = static_cast<uint8_t>(at * 131);
         },
         true},
        {"a leaf's record-number mask zeroed",
         [&](Bytes& b) { std::fill_n(&b[leaves[1] + 14], 4, 0); }, true},
        {"a leaf's record-number mask byte zeroed",
         [&](Bytes& b) { b[leaves[1] + 14] = 0; }, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes cdx = sound_cdx;
        c.damage(cdx);
        ASSERT_NE(cdx, sound_cdx);
        write_bytes(cdx_path(), cdx);
        write_bytes(dbf_path(), sound_dbf);
        object_ptr<Table_Object> t = use();
        auto [seen, error] = walk(t);
        if (c.walk_sees_it) {
            EXPECT_EQ(error, 2066) << "after " << seen << " records";
        } else {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(seen, records);
        }
        for (char const* name : {"new1", "new2", "new3"}) EXPECT_EQ(append(t, name), 2066);
        EXPECT_EQ(t->reccount(), records);
        t->go(stack, 5);
        t->set_field_string(0, String("changed"));
        EXPECT_EQ(raised([&] { t->update(stack); }).number, 2066);
        t->revert();
        t->select_index_tag(stack, String("UPNAME"), seek_current);
        EXPECT_EQ(raised([&] { t->movelast(stack); }).number, 0);
        t->close(false);
        EXPECT_EQ(read_bytes(cdx_path()), cdx) << "the index is left as it was";
        EXPECT_EQ(read_bytes(dbf_path()), sound_dbf) << "the table is left as it was";
    }
}

// Damage a read found holds for the tag until REINDEX builds it again:
// the append after it is refused even where its own way down is sound,
// and after REINDEX appends are taken and walks see every record.
TEST_F(IndexDamage, DamageFoundByAReadRefusesWritesUntilReindex) {
    make_indexed_table();
    Bytes cdx = sound_cdx;
    store_le32(&cdx[leaves[1] + 8], static_cast<uint32_t>(leaves[0]));  // a cycle among the leaves
    write_bytes(cdx_path(), cdx);
    object_ptr<Table_Object> t = use();
    EXPECT_EQ(append(t, "zzz"), 0) << "the append's way down (to the last leaf) is sound";
    EXPECT_EQ(walk(t).second, 2066);
    EXPECT_EQ(append(t, "zzz2"), 2066);
    EXPECT_EQ(t->reccount(), records + 1);
    t->reindex(stack);
    EXPECT_EQ(append(t, "zzz3"), 0);
    EXPECT_EQ(walk(t), std::make_pair(records + 2, 0));
}

// Many damaged copies of one table set, each read in both tags and written
// to: no crash, no walk without end, and every write refused leaves both
// files as they were. The counts go to the test's output.
TEST_F(IndexDamage, NoRefusedWriteChangesADamagedTableSet) {
    make_indexed_table();
    std::mt19937 rng(56);
    auto below = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng); };
    uint64_t blocks = sound_cdx.size() / node_size;
    size_t files = 0, refused = 0, changed = 0, taken = 0;
    std::function<void(Bytes&, Bytes&)> const damages[] = {
        [&](Bytes& cdx, Bytes&) {  // bits flipped in one block
            uint64_t at = (2 + below(blocks - 2)) * node_size;
            for (uint64_t n = 1 + below(8); n > 0; --n) cdx[at + below(node_size)] ^= 1 << below(8);
        },
        [&](Bytes& cdx, Bytes&) {  // a node's entries zeroed
            uint64_t at = (2 + below(blocks - 2)) * node_size;
            std::fill(cdx.begin() + static_cast<long>(at + 12), cdx.begin() + static_cast<long>(at + node_size), 0);
        },
        [&](Bytes& cdx, Bytes&) {  // a sibling link to another leaf
            store_le32(&cdx[leaves[below(leaves.size())] + (below(2) ? 8 : 4)],
                       static_cast<uint32_t>(leaves[below(leaves.size())]));
        },
        [&](Bytes& cdx, Bytes&) {  // random bytes over a span of a leaf
            uint64_t at = leaves[below(leaves.size())] + below(node_size - 16);
            for (int i = 0; i < 16; ++i) cdx[at + i] = static_cast<uint8_t>(below(256));
        },
        [&](Bytes& cdx, Bytes&) {  // the root's child pointers swapped
            uint32_t n = load_le16(&cdx[root + 2]);
            if (n < 2) return;
            uint64_t a = root + 12 + below(n) * 18 + 14, b = root + 12 + below(n) * 18 + 14;
            for (int i = 0; i < 4; ++i) std::swap(cdx[a + i], cdx[b + i]);
        },
        [&](Bytes&, Bytes& dbf) {  // bits flipped in the records
            for (uint64_t n = 1 + below(8); n > 0; --n) dbf[400 + below(dbf.size() - 400)] ^= 1 << below(8);
        },
    };
    for (int round = 0; round < 240; ++round) {
        Bytes cdx = sound_cdx, dbf = sound_dbf;
        damages[round % std::size(damages)](cdx, dbf);
        write_bytes(cdx_path(), cdx);
        write_bytes(dbf_path(), dbf);
        ++files;
        object_ptr<Table_Object> t;
        if (raised([&] { t = use(); }).number != 0) continue;
        walk(t);
        raised([&] { t->select_index_tag(stack, String("UPNAME"), seek_current); });
        raised([&] { t->movelast(stack); });
        for (int write = 0; write < 3; ++write) {
            Bytes cdx_before = read_bytes(cdx_path()), dbf_before = read_bytes(dbf_path());
            RaisedError e = write == 2 ? raised([&] {
                t->go(stack, 1 + below(records));
                t->set_field_string(0, String("moved"));
                t->update(stack);
            })
                                       : RaisedError{append(t, "added"), ""};
            if (e.number == 0) {
                ++taken;
                continue;
            }
            ++refused;
            raised([&] { t->revert(); });
            if (read_bytes(cdx_path()) != cdx_before || read_bytes(dbf_path()) != dbf_before) ++changed;
        }
        t->close(false);
    }
    std::printf("damaged table sets %zu, writes taken %zu, refused %zu, refused that changed a file %zu\n",
                files, taken, refused, changed);
    EXPECT_EQ(changed, 0u);
    EXPECT_GT(refused, files / 2);
}

// The structural index of another program, in a copy made here: its tags
// read and seek, and a new record goes into them and is found again.
TEST_F(IndexDamage, AnIndexAnotherProgramWroteTakesNewRecords) {
    fs::path fixtures(fixtures_dir());
    if (!fs::exists(fixtures / "t30-cdx-small.cdx")) GTEST_SKIP() << "no fixtures";
    fs::path dbf = dir / "small.dbf";
    fs::copy_file(fixtures / "t30-cdx-small.dbf", dbf);
    fs::copy_file(fixtures / "t30-cdx-small.cdx", dir / "small.cdx");
    fs::permissions(dbf, fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(dir / "small.cdx", fs::perms::owner_write, fs::perm_options::add);
    // The table names a database container, which this engine does not
    // open: the copy's backlink is cleared.
    Bytes b = read_bytes(dbf);
    size_t header = load_le16(&b[8]);
    std::fill(b.begin() + static_cast<long>(header - 263), b.begin() + static_cast<long>(header), 0);
    write_bytes(dbf.string(), b);
    object_ptr<Table_Object> t;
    RaisedError opened = raised([&] { t = Table_Object::use(stack, String(dbf.c_str()), false, false); });
    ASSERT_EQ(opened.number, 0) << opened.message;
    ASSERT_EQ(t->cnt_indizes(), 2u);
    uint64_t before = t->reccount();
    t->select_index_tag(stack, String("DENUMIRE"), seek_current);
    size_t seen = 0;
    for (t->movefirst(stack); !t->eof(); t->movenext(stack, 1)) ++seen;
    EXPECT_GT(seen, 0u);
    RaisedError appended = raised([&] {
        t->begin_append();
        t->set_field_string(0, String("ZZ01"));
        t->set_field_string(1, String("ZZZ NEW NAME"));
        t->update(stack);
    });
    ASSERT_EQ(appended.number, 0) << appended.message;
    EXPECT_EQ(t->reccount(), before + 1);
    char key[64];
    size_t n = t->eval_index_key(stack, key, sizeof key);
    t->movefirst(stack);
    EXPECT_TRUE(t->seek(stack, key, n, seek_exact, seek_forward, false));
    EXPECT_EQ(t->recno(), before + 1);
    size_t again = 0;
    for (t->movefirst(stack); !t->eof(); t->movenext(stack, 1)) ++again;
    EXPECT_EQ(again, seen + 1);
}

}  // namespace
}  // namespace tarvokit::test
