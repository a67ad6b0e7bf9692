// Disk files in one process: transfers, positions, sizes and times, the
// failures each operation reports, temporary and delete-on-close files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>

#include "services/file.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"

using namespace tarvokit;
using tarvokit::test::read_file;
using tarvokit::test::TempDir;
using tarvokit::test::write_file;

namespace {

// The returned object is owned by the unique_ptr, so leaving a scope or calling reset destroys the
// File. The tests on temporary files rely on that.
std::unique_ptr<File> make_path(std::string const& path, int flags) {
    return std::unique_ptr<File>(create_file(String(path.c_str()), flags));
}

std::unique_ptr<File> open_path(std::string const& path, int flags) {
    return std::unique_ptr<File>(open_file(String(path.c_str()), flags));
}

// Uses lstat, which looks at the name itself and does not follow links, so a symbolic link counts
// as existing even when its target is gone.
bool exists(std::string const& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(DiskFile, PositionedTransfersSizeAndTimes) {
    TempDir dir;
    std::string path = dir / "t.dbf";
    time_t before = time(nullptr);
    auto f = make_path(path, 0);
    // Creating adds the read and write bits, 1 and 2, to the flags passed in: 0 becomes 3, and in
    // later tests 4 becomes 7 and 8 becomes 11.
    EXPECT_EQ(f->flags, 3);
    EXPECT_EQ(std::string(f->name.read(), f->name.size()), path);

    // Writing at offset 4 of an empty file leaves a gap that reads back as four zero bytes, which
    // is why the size is 8 and not 4.
    f->writeex(4, "data", 4);
    EXPECT_EQ(f->size(), 8);
    char buffer[16];
    EXPECT_EQ(f->readex(0, buffer, 8), 8u);
    EXPECT_EQ(std::string(buffer, 8), std::string("\0\0\0\0data", 8));
    EXPECT_EQ(f->readex(6, buffer, 16), 2u);  // across the end: what is there
    EXPECT_EQ(f->readex(8, buffer, 16), 0u);  // at the end
    EXPECT_EQ(f->readex(100, buffer, 16), 0u);
    // A second of slack on both sides allows for file times and time() not being taken from
    // exactly the same clock reading.
    EXPECT_GE(f->last_write_time(), before - 1);
    EXPECT_LE(f->last_write_time(), time(nullptr) + 1);
    EXPECT_GE(f->creation_time(), 0);  // 0 where the file system keeps none

    // The current position moves with read, write and seek, not with readex.
    EXPECT_EQ(f->seek(2), 2);
    f->write("XY", 2);
    EXPECT_EQ(f->tell(), 4);
    // "XY" went to offsets 2 and 3, so reading continues at 4 with "dat" and leaves the position
    // at 7.
    EXPECT_EQ(f->read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "dat");
    EXPECT_EQ(file_seek_end(f.get()), 8);
    // Origin 1 counts from the current position: 8 - 3 = 5. An unknown origin or a negative target
    // returns -1 and leaves the position at 5.
    EXPECT_EQ(f->seek(-3, 1), 5);
    EXPECT_EQ(f->seek(0, 3), -1);
    EXPECT_EQ(f->tell(), 5);
    EXPECT_EQ(f->seek(-1), -1);
    EXPECT_EQ(f->tell(), 5);
    f->close();
    // Closing twice is allowed; the second call does nothing harmful.
    f->close();
    EXPECT_EQ(read_file(path), std::string("\0\0XYdata", 8));
}

TEST(DiskFile, CreateReplacesAnExistingFile) {
    TempDir dir;
    std::string path = dir / "old.txt";
    write_file(path, "old contents");
    auto f = make_path(path, 4);
    EXPECT_EQ(f->size(), 0);
    EXPECT_EQ(f->flags, 7);
}

TEST(DiskFile, OpenFailures) {
    TempDir dir;
    EXPECT_THROW(open_path(dir / "missing.dbf", 3), file_error);
    EXPECT_THROW(make_path(dir / "no/such/dir.dbf", 0), file_error);
    // A zero byte inside a name would cut it short: refused, nothing created.
    std::string cut = dir / "a";
    // Built from bytes with an explicit length, because a String made from a C string would end at
    // the zero and never carry it to create_file.
    String with_zero = String::fromBytes((cut + std::string("\0b", 2)).data(), cut.size() + 2,
                                         Charset::utf8);
    EXPECT_THROW(create_file(with_zero, 0), file_error);
    EXPECT_FALSE(exists(cut));
    // Root may open a file whatever its permission bits say, so the refusal can only be seen under
    // another user.
    if (geteuid() != 0) {
        std::string locked = dir / "locked.txt";
        write_file(locked, "x");
        chmod(locked.c_str(), 0);
        EXPECT_THROW(open_path(locked, 1), file_access_denied);
    }
}

TEST(DiskFile, TransferFailuresAreRaised) {
    TempDir dir;
    char buffer[4];
    // This device opens normally but fails each write as if the disk were full, which reaches the
    // write error without filling a real one.
    auto full = open_path("/dev/full", 2 | 4);
    EXPECT_THROW(full->writeex(0, "abcd", 4), file_write_failed);
    EXPECT_THROW(full->write("abcd", 4), file_write_failed);

    // Linux lets a directory be opened for reading and refuses only the read itself, so the
    // failure shows up in the transfer and not in open_file.
    auto directory = open_path(dir.path().string(), 1 | 4);
    EXPECT_THROW(directory->readex(0, buffer, 4), file_read_failed);
    EXPECT_THROW(directory->read(buffer, 4), file_read_failed);

    std::string path = dir / "ro.txt";
    write_file(path, "abcd");
    auto read_only = open_path(path, 1);
    // A handle opened without the write bit reports denied access, not a failed write, so callers
    // can tell the two apart.
    EXPECT_THROW(read_only->writeex(0, "zz", 2), file_access_denied);
    EXPECT_THROW(read_only->write("zz", 2), file_access_denied);
    EXPECT_EQ(read_file(path), "abcd");

    auto f = make_path(dir / "neg.txt", 0);
    EXPECT_THROW(f->readex(-1, buffer, 1), file_read_failed);
    f->close();
    EXPECT_THROW(f->writeex(0, "a", 1), file_write_failed);
    // After close, size and tell quietly return 0 while transfers throw.
    EXPECT_EQ(f->size(), 0);
    EXPECT_EQ(f->tell(), 0);
}

TEST(DiskFile, TemporaryCreateRefusesExistingNamesAndLinks) {
    TempDir dir;
    std::string existing = dir / "existing.tmp";
    write_file(existing, "keep me");
    // With flag 8 the name must be new: unlike the plain create above, which empties an existing
    // file, this one refuses and leaves the contents alone.
    EXPECT_THROW(make_path(existing, 8), file_error_exists);
    EXPECT_EQ(read_file(existing), "keep me");

    std::string target = dir / "target.txt";
    std::string link = dir / "planted.tmp";
    write_file(target, "precious");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_THROW(make_path(link, 8), file_error_exists);
    EXPECT_EQ(read_file(target), "precious");

    std::string dangling = dir / "dangling.tmp";
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), dangling.c_str()), 0);
    // The link's target does not exist, so a check that followed the link would find the name free
    // and the create would then make "nowhere". The link itself has to count as an existing name.
    EXPECT_THROW(make_path(dangling, 8), file_error_exists);
    EXPECT_FALSE(exists(dir / "nowhere"));
}

TEST(DiskFile, TemporaryAndDeleteOnCloseFilesGoWithTheirObject) {
    TempDir dir;
    std::string temp = dir / "scratch.tmp";
    {
        auto f = make_path(temp, 8);
        EXPECT_EQ(f->flags, 11);
        f->writeex(0, "x", 1);
        EXPECT_TRUE(exists(temp));
    }
    // No explicit close is needed: the unique_ptr destroyed the File at the end of the block, and
    // that removed the temporary file.
    EXPECT_FALSE(exists(temp));

    std::string doomed = dir / "doomed.dbf";
    write_file(doomed, "x");
    // Flag 16 asks for deletion at close. Opening, unlike creating, adds no bits, so the flags
    // stay 16.
    auto f = open_path(doomed, 16);
    EXPECT_EQ(f->flags, 16);
    f->close();
    EXPECT_FALSE(exists(doomed));

    // Removed by name first, then a new file under that name: closing the
    // old object leaves the new file alone.
    std::string reused = dir / "reused.dbf";
    write_file(reused, "old");
    auto g = open_path(reused, 1 | 4 | 16);
    g->remove();
    EXPECT_FALSE(exists(reused));
    write_file(reused, "new");
    g.reset();
    EXPECT_EQ(read_file(reused), "new");
}

TEST(DiskFile, RemoveDeletesByNameAndKeepsTheDescriptor) {
    TempDir dir;
    std::string path = dir / "r.dbf";
    auto f = make_path(path, 0);
    f->writeex(0, "abc", 3);
    f->remove();
    EXPECT_FALSE(exists(path));
    char back[3];
    // On POSIX systems an unlinked file keeps its data until the last descriptor is closed, so
    // reading still works after the name is gone.
    EXPECT_EQ(f->readex(0, back, 3), 3u);
    f->remove();  // nothing left to delete: not reported
}
