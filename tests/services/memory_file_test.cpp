// In-memory files: naming, sparse pages, page-crossing transfers, the
// current position and the operations that do nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "services/file.h"
#include "tarvokit/trace.h"

using namespace tarvokit;

namespace {

// Drives in-memory files made by create_file and checks their names, their contents and how they
// fail. Contents live in pages of 4096 bytes that come into being when written, and gaps read as
// zeros. readex and writeex are given a position, while read and write use and advance the current
// one that seek sets. A file's name contains its own address in hexadecimal, so the naming tests
// build the expected text from the object with this function.
std::string hex_of(void const* p) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

// Takes the length from the string, so zero bytes would be compared too.
std::string text_of(String const& s) { return std::string(s.read(), s.size()); }

// The caller owns the file. The check is an EXPECT because gtest's ASSERT macros return without a
// value and cannot be used in a function that returns one.
std::unique_ptr<MemoryFile> new_memory_file() {
    File* f = create_file(String("memory:///t.dbf"), 0);
    auto* m = dynamic_cast<MemoryFile*>(f);
    EXPECT_NE(m, nullptr);
    return std::unique_ptr<MemoryFile>(m);
}

}  // namespace

TEST(MemoryFile, PrefixIgnoresCaseAndNameCarriesAddressAndExtension) {
    std::unique_ptr<File> f(create_file(String("MEMORY:///X.DBF"), 0));
    ASSERT_NE(dynamic_cast<MemoryFile*>(f.get()), nullptr);
    // Just the base name "X" gives way to the address; the prefix and the extension keep the
    // capitals they were given.
    EXPECT_EQ(text_of(f->name), "MEMORY:///" + hex_of(f.get()) + ".DBF");
    // The flags read 3 although 0 was passed to create_file.
    EXPECT_EQ(f->flags, 3);
}

TEST(MemoryFile, MakeNameKeepsDirectoryAndExtension) {
    // The directory runs to the last separator and the extension starts at the last dot after it,
    // so "a.b.fpt" gives ".fpt". Two dots alone give no extension, and anything from a colon in
    // the file name onwards is dropped.
    struct Case {
        char const* given;
        char const* prefix;
        char const* extension;
    } const cases[] = {
        {"memory:///table.dbf", "memory:///", ".dbf"},
        {"memory:///dir\\sub/x.cdx", "memory:///dir\\sub/", ".cdx"},
        {"memory:///a.b.fpt", "memory:///", ".fpt"},
        {"memory:///noext", "memory:///", ""},
        {"memory:///..", "memory:///", ""},
        {"memory:///x.dbf:stream", "memory:///", ".dbf"},
        {"memory:///dir/", "memory:///dir/", ""},
    };
    std::unique_ptr<File> f(create_file(String("memory:///t"), 0));
    auto* m = static_cast<MemoryFile*>(f.get());
    for (auto const& c : cases) {
        EXPECT_EQ(text_of(MemoryFile::make_name(String(c.given), m)),
                  std::string(c.prefix) + hex_of(m) + c.extension)
            << c.given;
    }
}

TEST(MemoryFile, MemoryNameIsNeverOpenedFromDisk) {
    EXPECT_THROW(open_file(String("memory:///x.dbf"), 1), file_error);
}

TEST(MemoryFile, SparseWriteAllocatesOnlyTheWrittenPage) {
    auto f = new_memory_file();
    char buffer[10];
    EXPECT_EQ(f->size(), 0);
    EXPECT_EQ(f->readex(0, buffer, sizeof buffer), 0u);

    // 10000 is 2 * 4096 + 1808, so both bytes land in page 2, and pages 0 and 1 stay unallocated.
    f->writeex(10000, "ab", 2);
    EXPECT_EQ(f->size(), 10002);
    // Filled with 'x' so that the zeros expected below must come from the read and cannot be left
    // over from the buffer.
    std::string all(10002, 'x');
    EXPECT_EQ(f->readex(0, all.data(), all.size()), 10002u);
    EXPECT_EQ(all, std::string(10000, '\0') + "ab");
    EXPECT_EQ(f->page_count(), 1u);
    EXPECT_TRUE(f->has_page(2));

    // A read past the end stops at the size.
    char tail[8];
    EXPECT_EQ(f->readex(10001, tail, sizeof tail), 1u);
    EXPECT_EQ(tail[0], 'b');
    EXPECT_EQ(f->readex(10002, tail, sizeof tail), 0u);
}

TEST(MemoryFile, WriteCrossingAPageBoundaryFillsBothPages) {
    auto f = new_memory_file();
    // 4095 is the last byte of page 0, so 'x' ends that page and 'y' opens page 1.
    f->writeex(4095, "xy", 2);
    EXPECT_TRUE(f->has_page(0));
    EXPECT_TRUE(f->has_page(1));
    EXPECT_EQ(f->size(), 4097);
    char two[2];
    EXPECT_EQ(f->readex(4095, two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "xy");

    // A long write over several pages reads back whole.
    std::string big(3 * 4096 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    // 12305 bytes from offset 100 touch pages 0 to 3. The first and last pieces are partial, which
    // exercises the split at both ends.
    f->writeex(100, big.data(), big.size());
    std::string back(big.size(), '\0');
    EXPECT_EQ(f->readex(100, back.data(), back.size()), big.size());
    EXPECT_EQ(back, big);
}

TEST(MemoryFile, ReadAndWriteAdvanceTheCurrentPosition) {
    auto f = new_memory_file();
    f->write("0123456789", 10);
    EXPECT_EQ(f->tell(), 10);
    EXPECT_EQ(f->seek(2), 2);
    char three[3];
    EXPECT_EQ(f->read(three, 3), 3u);
    EXPECT_EQ(std::string(three, 3), "234");
    EXPECT_EQ(f->tell(), 5);
    // The second argument picks the origin: 1 counts from the current position, 5 + 1 = 6, and 2
    // from the end, 10 + 5 = 15. Going past the end is allowed, reads there return nothing and the
    // size stays 10. An origin of 3 fails an assertion.
    EXPECT_EQ(f->seek(1, 1), 6);
    EXPECT_EQ(f->seek(5, 2), 15);
    EXPECT_EQ(f->read(three, 3), 0u);
    EXPECT_EQ(file_seek_end(f.get()), 10);
    EXPECT_THROW(f->seek(0, 3), assert_failed_exception);
}

TEST(MemoryFile, TimesLocksCloseAndRemoveDoNothing) {
    auto f = new_memory_file();
    f->writeex(0, "abc", 3);
    EXPECT_EQ(f->last_write_time(), 0);
    EXPECT_EQ(f->creation_time(), 0);
    EXPECT_TRUE(f->lock(0, 10));
    EXPECT_TRUE(f->lock(0, 10));  // excludes nothing, not even itself
    EXPECT_TRUE(f->unlock(0, 10));
    f->close();
    f->remove();
    char back[3];
    EXPECT_EQ(f->readex(0, back, 3), 3u);
    EXPECT_EQ(std::string(back, 3), "abc");
}

TEST(MemoryFile, NegativePositionsFailInsteadOfWrapping) {
    auto f = new_memory_file();
    char b[1];
    EXPECT_THROW(f->writeex(-1, "a", 1), file_write_failed);
    // The start is valid, but adding the two bytes would overflow the end position.
    EXPECT_THROW(f->writeex(INT64_MAX, "ab", 2), file_write_failed);
    f->seek(INT64_MAX, 0);
    // seek does not throw on overflow but leaves a negative position, and the following read and
    // write must refuse it.
    EXPECT_LT(f->seek(INT64_MAX, 1), 0);
    EXPECT_THROW(f->write("a", 1), file_write_failed);
    EXPECT_THROW(f->read(b, 1), file_read_failed);
    EXPECT_THROW(f->readex(-1, b, 1), file_read_failed);
    // The refused writes must not have allocated a page or changed the size on their way to
    // failing.
    EXPECT_EQ(f->page_count(), 0u);
    EXPECT_EQ(f->size(), 0);
}
