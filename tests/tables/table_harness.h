// Helpers of the table tests: field definitions, tables created in memory,
// raw table images patched and opened again, and a File that records the
// reads made through it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/file.h"
#include "tables/dbf/dbf_file.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/variant.h"
#include "support/source_paths.h"

namespace tarvokit::test {

using Bytes = std::vector<uint8_t>;

// A definition of type `code`; width 0 leaves the default width, decimals
// of -1 the default decimals.
inline fielddef_st def(int code, char const* name, uint64_t width = 0, int64_t decimals = -1) {
    return make_fielddef(code, name, width, decimals);
}

inline fielddef_st nullable(fielddef_st d) {
    d.null_mode = 1;
    return d;
}

inline createopts_st options(uint64_t codepage = 1252, uint64_t blocksize = 64) {
    createopts_st o{};
    o.codepage = codepage;
    o.blocksize = blocksize;
    return o;
}

// Runs `fn`, answers whether it threw E.
template <typename E, typename Fn>
bool throws(Fn&& fn) {
    try {
        fn();
    } catch (E const&) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

inline std::unique_ptr<DbfFile> create_memory(std::vector<fielddef_st> defs,
                                              createopts_st opts = options()) {
    File* file = create_file(String("memory:///t.dbf"), 0);
    return std::unique_ptr<DbfFile>(DbfFile::create(file, &opts, defs.data(), defs.size()));
}

inline Bytes file_bytes(File* file) {
    Bytes out(static_cast<size_t>(file->size()));
    if (!out.empty()) file->readex(0, out.data(), out.size());
    return out;
}

inline File* memory_file_of(Bytes const& bytes) {
    File* file = create_file(String("memory:///image.dbf"), 0);
    if (!bytes.empty()) file->writeex(0, bytes.data(), bytes.size());
    return file;
}

// The bytes of a new table with these fields (no records).
inline Bytes created_image(std::vector<fielddef_st> defs, createopts_st opts = options()) {
    auto table = create_memory(std::move(defs), opts);
    return file_bytes(table->get_file());
}

inline std::unique_ptr<DbfFile> open_image(Bytes const& bytes) {
    return std::unique_ptr<DbfFile>(DbfFile::open(memory_file_of(bytes)));
}

inline uint16_t le16(Bytes const& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
inline uint32_t le32(Bytes const& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline void put_le32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends `n` records whose bytes after the deletion flag are `fill`, each
// record's first field byte holding its number mod 256, and sets the count.
inline Bytes with_records(Bytes image, uint32_t n, uint8_t fill = ' ') {
    uint16_t record_length = le16(image, 10);
    for (uint32_t r = 1; r <= n; ++r) {
        Bytes rec(record_length, fill);
        rec[0] = ' ';
        if (record_length > 1) rec[1] = static_cast<uint8_t>(r % 256);
        image.insert(image.end(), rec.begin(), rec.end());
    }
    put_le32(image, 4, le32(image, 4) + n);
    return image;
}

// One descriptor of a hand-built table image.
struct raw_field {
    char const* name;
    char letter;
    uint8_t width;
    uint8_t decimals = 0;
    uint8_t flags = 0;
};

// A table image with these descriptors laid out from offset 1, for
// versions with or without a backlink, and no records.
inline Bytes raw_image(uint8_t version, uint8_t mark, std::vector<raw_field> const& fields,
                       char const* backlink = "") {
    bool has_backlink = version == 0x30 || version == 0x31 || version == 0x32;
    size_t header = 32 + 32 * fields.size() + 1 + (has_backlink ? 263 : 0);
    Bytes b(header, 0);
    b[0] = version;
    b[1] = 24;
    b[2] = 12;
    b[3] = 31;
    b[8] = static_cast<uint8_t>(header);
    b[9] = static_cast<uint8_t>(header >> 8);
    b[29] = mark;
    uint32_t offset = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        uint8_t* d = &b[32 + 32 * i];
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = static_cast<uint8_t>(fields[i].letter);
        for (int k = 0; k < 4; ++k) d[12 + k] = static_cast<uint8_t>(offset >> (8 * k));
        d[16] = fields[i].width;
        d[17] = fields[i].decimals;
        d[18] = fields[i].flags;
        offset += fields[i].width;
    }
    b[10] = static_cast<uint8_t>(offset);
    b[11] = static_cast<uint8_t>(offset >> 8);
    b[32 + 32 * fields.size()] = 0x0D;
    if (has_backlink) std::memcpy(&b[33 + 32 * fields.size()], backlink, std::strlen(backlink));
    return b;
}

inline void write_bytes(std::string const& path, Bytes const& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An empty memo file: block size 64, next free block 8.
inline Bytes empty_memo() {
    Bytes b(512, 0);
    b[3] = 8;
    b[7] = 0x40;
    return b;
}

// A memory file that records the size of every positioned read, and can
// run code in the middle of an operation that reads.
class CountingFile final : public File {
public:
    explicit CountingFile(File* inner) : File(inner->name, inner->flags), inner_(inner) {}
    int64_t seek(int64_t position) override { return inner_->seek(position); }
    int64_t seek(int64_t offset, int origin) override { return inner_->seek(offset, origin); }
    void write(void const* data, size_t size) override { inner_->write(data, size); }
    void writeex(int64_t position, void const* data, size_t size) override {
        inner_->writeex(position, data, size);
    }
    size_t read(void* buffer, size_t size) override { return inner_->read(buffer, size); }
    size_t readex(int64_t position, void* buffer, size_t size) override {
        size_t got = inner_->readex(position, buffer, size);
        reads.push_back({position, got});
        if (on_read) on_read();
        return got;
    }
    int64_t tell() override { return inner_->tell(); }
    void close() override { inner_->close(); }
    void remove() override { inner_->remove(); }
    bool lock(int64_t position, int64_t size) override { return inner_->lock(position, size); }
    bool unlock(int64_t position, int64_t size) override { return inner_->unlock(position, size); }
    int64_t size() override { return inner_->size(); }
    int64_t last_write_time() override { return 0; }
    int64_t creation_time() override { return 0; }

    struct read_st {
        int64_t position;
        size_t got;
    };
    std::vector<read_st> reads;
    std::function<void()> on_read;  // runs after each positioned read

private:
    std::unique_ptr<File> inner_;
};

inline std::string fixture(char const* name) {
    return std::string(fixtures_dir()) + "/" + name;
}

inline bool fixtures_present() { return std::filesystem::is_directory(fixtures_dir()); }

// Tests of the real tables skip where the folder is absent, except under
// CI=true, where an absent folder is a failure, not a pass.
inline bool fixtures_required() {
    char const* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

#define SKIP_WITHOUT_FIXTURES()                                                        \
    if (!::tarvokit::test::fixtures_present()) {                                       \
        if (::tarvokit::test::fixtures_required()) FAIL() << "no fixture tables (CI)"; \
        GTEST_SKIP() << "no fixture tables";                                           \
    }

// A fixture opened read-only in place.
inline std::unique_ptr<DbfFile> open_fixture(char const* name) {
    File* file = open_file(String(fixture(name).c_str()), FileRead | FileShared);
    return std::unique_ptr<DbfFile>(DbfFile::open(file));
}

inline std::string text_of(Variant const& v) {
    EXPECT_EQ(v.type, type_string);
    if (v.type != type_string) return {};
    return std::string(v.string().read(), v.string().size());
}

}  // namespace tarvokit::test
