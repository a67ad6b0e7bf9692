// Damaged tables and memo files: each damage is refused with its own
// exception, and random damage never crashes or reads outside a buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>

#include "table_harness.h"
#include "tables/fields/fpt_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit::test {
namespace {

enum { C = 2, I = 3, M = 10, N = 11, V = 14 };

constexpr size_t desc(size_t n) { return 32 + 32 * n; }

// C(10) NAME, nullable I QTY, V(5) VC, _NullFlags; two records.
Bytes base_image() {
    return with_records(created_image({def(C, "NAME", 10), nullable(def(I, "QTY")), def(V, "VC", 5)}),
                        2);
}

using check_fn = std::function<bool(std::function<void()>)>;

template <typename E>
check_fn expect() {
    return [](std::function<void()> fn) { return throws<E>(fn); };
}

struct patch_st {
    char const* what;
    std::function<void(Bytes&)> patch;
    check_fn refused;
};

TEST(DbfDamage, EachDamageHasItsException) {
    Bytes base = base_image();
    size_t hl = le16(base, 8);
    patch_st const patches[] = {
        {"version 0x04", [](Bytes& b) { b[0] = 0x04; }, expect<dbf_unsupported_version>()},
        {"version 0x83", [](Bytes& b) { b[0] = 0x83; }, expect<dbf_unsupported_version>()},
        {"mark 0", [](Bytes& b) { b[29] = 0; }, expect<dbf_error_codepage_not_supported>()},
        {"mark unknown", [](Bytes& b) { b[29] = 0x05; }, expect<dbf_error_codepage_not_supported>()},
        {"header length + 1", [](Bytes& b) { b[8] += 1; }, expect<dbf_error_file_corruption>()},
        {"header length - 1", [](Bytes& b) { b[8] -= 1; }, expect<dbf_error_file_corruption>()},
        {"record length + 1", [](Bytes& b) { b[10] += 1; }, expect<dbf_error_file_corruption>()},
        {"record length - 1", [](Bytes& b) { b[10] -= 1; }, expect<dbf_error_file_corruption>()},
        {"offsets from 0", [](Bytes& b) { put_le32(b, desc(0) + 12, 0); },
         expect<dbf_error_file_corruption>()},
        {"offset with a gap", [](Bytes& b) { put_le32(b, desc(1) + 12, 12); },
         expect<dbf_error_file_corruption>()},
        {"no terminator", [](Bytes& b) { b[desc(4)] = 'X'; }, expect<dbf_error_file_corruption>()},
        {"_NullFlags misnamed", [](Bytes& b) { b[desc(3) + 1] = 'n'; },
         expect<dbf_error_file_corruption>()},
        {"_NullFlags too narrow for its bits", [](Bytes& b) { b[desc(3) + 16] = 0; b[10] -= 1; },
         expect<dbf_error_file_corruption>()},
        {"_NullFlags not a system field", [](Bytes& b) { b[desc(3) + 18] &= ~0x01; },
         expect<dbf_error_file_corruption>()},
        {"null bits without _NullFlags", [](Bytes& b) { b[desc(3) + 11] = 'C'; b[desc(3) + 18] = 0; },
         expect<dbf_error_file_corruption>()},
        {"ends inside the header", [](Bytes& b) { b.resize(20); }, expect<dbf_error_buffer_underrun>()},
        {"ends inside a descriptor", [](Bytes& b) { b.resize(desc(1) + 10); },
         expect<dbf_error_buffer_underrun>()},
        {"ends inside the backlink", [](Bytes& b) { b.resize(desc(4) + 100); },
         expect<dbf_error_buffer_underrun>()},
        {"V in version 0x30", [](Bytes& b) { b[0] = 0x30; }, expect<dbf_error_field_name_dup_or_inv>()},
        {"unknown letter", [](Bytes& b) { b[desc(0) + 11] = 'X'; },
         expect<dbf_error_field_name_dup_or_inv>()},
        {"I in version 0x03", [](Bytes& b) { b[0] = 0x03; }, expect<dbf_error_field_name_dup_or_inv>()},
        {"fields in version 0x02", [](Bytes& b) { b[0] = 0x02; },
         expect<dbf_error_field_name_dup_or_inv>()},
        {"count above the records", [](Bytes& b) { put_le32(b, 4, 3); },
         expect<dbf_invalid_reccount_detected>()},
        {"D narrower than its digits", [](Bytes& b) { b[desc(1) + 11] = 'D'; },
         expect<dbf_error_file_corruption>()},
    };
    for (patch_st const& p : patches) {
        Bytes image = base;
        p.patch(image);
        EXPECT_TRUE(p.refused([&] { open_image(image); })) << p.what;
    }
    EXPECT_NE(open_image(base), nullptr);
    (void)hl;
}

// Reads every field of every record the way a scan would.
void read_everything(DbfFile& t) {
    for (t.go_top(); !t.eof(); t.go_next()) {
        for (size_t n = 0; n < t.cnt_fields(); ++n) {
            try {
                Variant v;
                t.get_variant(n, &v);
                char buf[300];
                uint64_t len = sizeof buf;
                Charset const* cs = Charset::utf8;
                t.get_char(n, buf, &len, &cs);
            } catch (dbf_exception const&) {
            } catch (RuntimeError const&) {
            }
        }
    }
}

// Seeded random damage over the header, descriptors, backlink start and
// records: the open or the reads may fail with a table exception, nothing
// else may happen (under ASan, no read outside a buffer).
TEST(DbfDamage, RandomMutations) {
    Bytes base = with_records(
        created_image({def(C, "NAME", 10), nullable(def(I, "QTY")), def(V, "VC", 5),
                       def(N, "AMT", 8, 2), nullable(def(C, "NOTE", 3))}, options(1252)),
        3, 'z');
    size_t hl = le16(base, 8);
    std::mt19937 rng(20261214);
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes image = base;
        int changes = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < changes; ++k) {
            size_t at = rng() % 3 == 0 ? rng() % image.size() : rng() % (desc(6) + 8);
            image[at] = static_cast<uint8_t>(rng() % 4 == 0 ? image[at] ^ (1u << (rng() % 8)) : rng());
        }
        if (rng() % 16 == 0) image.resize(rng() % image.size());
        try {
            auto t = open_image(image);
            ++opened;
            read_everything(*t);
        } catch (dbf_exception const&) {
        } catch (RuntimeError const&) {
        }
    }
    EXPECT_GT(opened, 0);
    (void)hl;
}

// ---- memo files ----

File* memo_with_values() {
    File* file = create_file(String("memory:///m.fpt"), 0);
    FptFile* fpt = FptFile::create(file, 64);
    fpt->store(String("first value"), Charset::binary, 1);
    fpt->store(String(std::string(150, 'y').c_str()), Charset::binary, 1);
    Bytes bytes = file_bytes(file);
    delete fpt;
    return memory_file_of(bytes);
}

TEST(FptDamage, HeaderAndValuesAreChecked) {
    {
        File* file = create_file(String("memory:///short.fpt"), 0);
        uint8_t b[5] = {0, 0, 0, 8, 0};
        file->writeex(0, b, sizeof b);
        FptFile fpt(file);
        EXPECT_TRUE(throws<dbf_memo_file_corrupted>([&] { fpt.open(); }));
    }
    {
        File* file = memo_with_values();
        uint8_t zero[2] = {0, 0};
        file->writeex(6, zero, 2);
        FptFile fpt(file);
        EXPECT_TRUE(throws<dbf_memo_file_corrupted>([&] { fpt.open(); }));
    }
    File* file = memo_with_values();
    FptFile fpt(file);
    fpt.open();
    int type = 0;
    EXPECT_EQ(std::string(fpt.load(8, Charset::binary, &type).read(), 11), "first value");
    EXPECT_EQ(type, 1);
    EXPECT_EQ(fpt.memo_size(9), 150u);
    // Inside the 512-byte header the bytes there are read: zeros are an
    // empty value, a length running past the end is damage.
    for (uint64_t block : {uint64_t{1}, uint64_t{7}}) {
        EXPECT_EQ(fpt.load(block, Charset::binary, &type).size(), 0u) << block;
        EXPECT_EQ(fpt.memo_size(block), 0u) << block;
    }
    uint8_t past_end[4] = {0, 0, 0x10, 0};
    file->writeex(7 * 64 + 4, past_end, 4);
    // Past the end.
    for (uint64_t block : {uint64_t{13}, uint64_t{1000}, ~uint64_t{0}, uint64_t{1} << 58, uint64_t{7}}) {
        EXPECT_TRUE(throws<dbf_memo_file_corrupted>([&] { fpt.load(block, Charset::binary, &type); }))
            << block;
        EXPECT_TRUE(throws<dbf_memo_file_corrupted>([&] { fpt.memo_size(block); })) << block;
    }
    uint8_t huge[4] = {0x7F, 0xFF, 0xFF, 0xFF};
    file->writeex(9 * 64 + 4, huge, 4);
    EXPECT_TRUE(throws<dbf_memo_file_corrupted>([&] { fpt.load(9, Charset::binary, &type); }));
    EXPECT_TRUE(throws<dbf_memo_file_corrupted>([&] { fpt.memo_size(9); }));
}

// A memo file that ends inside its last block, cut by another program
// through the last value, refuses every store and stays as it is: growing
// it would turn the cut bytes of that value into zeros. (The last value of
// memo_with_values is 150 bytes at block 9, up to byte 734 of 768.)
TEST(FptDamage, ACutLastValueRefusesStores) {
    Bytes whole = file_bytes(std::unique_ptr<File>(memo_with_values()).get());
    ASSERT_EQ(whole.size(), 768u);
    for (size_t cut : {size_t{35}, size_t{41}, size_t{63}, size_t{100}, size_t{254}}) {
        Bytes image(whole.begin(), whole.end() - static_cast<long>(cut));
        File* file = memory_file_of(image);
        FptFile fpt(file);
        fpt.open();
        EXPECT_TRUE(throws<dbf_memo_file_corrupted>([&] { fpt.store(String("next"), Charset::binary, 1); }))
            << cut;
        EXPECT_EQ(file_bytes(file), image) << cut;
    }
    // Cut past the last value's end, or not at all: the stores go on.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{34}}) {
        File* file = memory_file_of(Bytes(whole.begin(), whole.end() - static_cast<long>(cut)));
        FptFile fpt(file);
        fpt.open();
        EXPECT_EQ(fpt.store(String("next"), Charset::binary, 1), 12u) << cut;
        int type = 0;
        EXPECT_EQ(fpt.load(9, Charset::binary, &type).size(), 150u) << cut;
    }
}

// Memo files other programs wrote end right after their last value, inside
// its block: they take new values, and their last value reads as before.
TEST(FptDamage, MemoFilesOfOtherProgramsEndingInsideABlockTakeStores) {
    SKIP_WITHOUT_FIXTURES();
    struct {
        char const* name;
        size_t block_size;
        uint64_t last_block;
        uint64_t last_length;
    } const cases[] = {{"tf5-bs512.fpt", 512, 5, 445}, {"tf5-wide.fpt", 64, 565, 11}};
    for (auto const& c : cases) {
        std::unique_ptr<File> in(open_file(String(fixture(c.name).c_str()), FileRead | FileShared));
        Bytes bytes = file_bytes(in.get());
        ASSERT_NE(bytes.size() % c.block_size, 0u) << c.name;
        File* file = memory_file_of(bytes);
        FptFile fpt(file);
        fpt.open();
        uint32_t block = fpt.store(String("a new value"), Charset::binary, 1);
        int type = 0;
        EXPECT_EQ(std::string(fpt.load(block, Charset::binary, &type).read(), 11), "a new value") << c.name;
        EXPECT_EQ(fpt.load(c.last_block, Charset::binary, &type).size(), c.last_length) << c.name;
        // Only the next free block changed of what was there.
        EXPECT_TRUE(std::equal(bytes.begin() + 4, bytes.end(), file_bytes(file).begin() + 4)) << c.name;
    }
}

TEST(FptDamage, MemoPointersPastTheEnd) {
    auto t = create_memory({def(M, "M"), def(C, "C", 2)});
    t->go_top();
    t->set_string(0, String("abc"));
    uint8_t* pointer = const_cast<uint8_t*>(t->current_image()) + t->get_field(0)->offset;
    for (uint32_t block : {1000u, 0xFFFFFFFFu, 0x80000000u}) {
        for (int i = 0; i < 4; ++i) pointer[i] = static_cast<uint8_t>(block >> (8 * i));
        Variant v;
        EXPECT_TRUE(throws<dbf_memo_file_corrupted>([&] { t->get_variant(0, &v); })) << block;
        EXPECT_TRUE(throws<dbf_memo_file_corrupted>([&] { t->get_memo_size(0); })) << block;
    }
}

// Seeded random damage to the memo header: opening and loading may fail
// with a table exception and nothing else.
TEST(FptDamage, RandomHeaderMutations) {
    std::mt19937 rng(1464);
    Bytes base = file_bytes(std::unique_ptr<File>(memo_with_values()).get());
    for (int round = 0; round < 2000; ++round) {
        Bytes image = base;
        for (int k = 0; k < 3; ++k) image[rng() % 8] = static_cast<uint8_t>(rng());
        FptFile fpt(memory_file_of(image));
        try {
            fpt.open();
            int type = 0;
            for (uint64_t block = 1; block < 16; ++block) {
                try {
                    fpt.load(block, Charset::binary, &type);
                } catch (dbf_exception const&) {
                }
            }
        } catch (dbf_exception const&) {
        }
    }
}

}  // namespace
}  // namespace tarvokit::test
