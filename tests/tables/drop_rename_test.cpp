// Dropping and renaming tables with their memo and index files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commit_harness.h"
#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/error_of.h"
#include "tables/dbf/table_files.h"
#include "vm/vm_stack.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace fs = std::filesystem;

namespace {

// A runtime and stack whose current directory is a scratch directory.
class TableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The old directory is saved before the change, and root is made canonical so that joined
        // names stay absolute when a test later moves to a subdirectory.
        saved = fs::current_path();
        root = fs::canonical(dir.path());
        fs::current_path(root);
    }
    // Runs before the members are destroyed, so the process has left the scratch directory by the
    // time dir goes, and later tests start where this one did.
    void TearDown() override { fs::current_path(saved); }

    // Missing parent directories are created, so a name such as "data/orders.dbf" works; for a
    // bare name the parent is root, which already exists.
    void put(std::string const& name, std::string const& text) {
        fs::create_directories((root / name).parent_path());
        write_file((root / name).string(), text);
    }
    // orders.dbf, .fpt, .cdx (each holding its own name) in `sub`.
    void put_table(std::string const& base, bool companions = true) {
        // The text is the file's own name, so after a rename the content tells where a file came
        // from: archive.fpt has to read "orders.fpt".
        put(base + ".dbf", base + ".dbf");
        if (!companions) return;
        put(base + ".fpt", base + ".fpt");
        put(base + ".cdx", base + ".cdx");
    }
    bool has(std::string const& name) { return fs::exists(root / name); }
    std::string text(std::string const& name) { return read_file((root / name).string()); }

    TempDir dir;
    fs::path root, saved;
    // Declared before stack, which is built from runtime.vm; members are constructed in order of
    // declaration.
    Runtime runtime{nullptr};
    VmStack stack{runtime.vm};
};

// A child that holds `path` open shared (as USE SHARED does) until killed.
pid_t hold_open(std::string const& path) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    // Empties the stdio buffers first, so the child gets no copy of pending output that could be
    // printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The open comes before the byte is written to the pipe, so once the parent has read that
        // byte the file is known to be held.
        File* held = open_file(str(path), FileRead | FileShared);
        char c = 'x';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // Keeps the file open until end_child sends SIGKILL.
        pause();
        delete held;
        _exit(0);
    }
    char c;
    // Blocks until the child reports; without this wait a test could try its drop before the file
    // was held.
    if (read(ready[0], &c, 1) != 1) pid = -1;
    close(ready[0]);
    close(ready[1]);
    return pid;
}

void end_child(pid_t pid) {
    kill(pid, SIGKILL);
    // Reaps the child, so its hold on the file is gone before the caller goes on.
    waitpid(pid, nullptr, 0);
}

}  // namespace

TEST_F(TableFiles, DropDeletesTheTableAndItsCompanions) {
    put_table("orders");
    put("orders.txt", "not a companion");
    drop_table(&stack, str("orders"));
    EXPECT_FALSE(has("orders.dbf"));
    EXPECT_FALSE(has("orders.fpt"));
    EXPECT_FALSE(has("orders.cdx"));
    EXPECT_TRUE(has("orders.txt"));
    // A table without .fpt and .cdx is dropped as well: missing companions are no error.
    put_table("single", false);
    drop_table(&stack, str("SINGLE.DBF"));  // found without regard to case
    EXPECT_FALSE(has("single.dbf"));
}

TEST_F(TableFiles, WrongNamesRaiseLanguageErrors) {
    put("notes.txt", "notes");
    // The file exists and is still refused, with 11, while a name that is not found gives 1.
    EXPECT_EQ(error_of([&] { drop_table(&stack, str("notes.txt")); }), 11);
    EXPECT_TRUE(has("notes.txt"));
    EXPECT_EQ(error_of([&] { rename_table(&stack, str("notes.txt"), str("x")); }), 11);
    // Caught by hand because the parameter is checked too: it carries the name in the caller's
    // spelling, "NoSuch".
    try {
        drop_table(&stack, str("NoSuch"));
        ADD_FAILURE() << "no error";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 1);
        EXPECT_EQ(e.parameter.u8str(), "NoSuch");
    }
    EXPECT_EQ(error_of([&] { rename_table(&stack, str("nosuch"), str("x")); }), 1);
}

TEST_F(TableFiles, RenameMovesAllThreeFiles) {
    // Both targets end up as archive.*: the extension in "archive.old" is dropped and each file
    // keeps its own.
    for (char const* to : {"archive", "archive.old"}) {
        put_table("orders");
        rename_table(&stack, str("orders"), str(to));
        for (char const* ext : {".dbf", ".fpt", ".cdx"}) {
            EXPECT_FALSE(has(std::string("orders") + ext));
            EXPECT_EQ(text(std::string("archive") + ext), std::string("orders") + ext) << to;
        }
        // Clears the archive files, so the second round cannot pass on what the first one left.
        drop_table(&stack, str("archive"));
    }
}

TEST_F(TableFiles, RenameReplacesAnExistingTable) {
    put_table("orders", false);
    put("archive.dbf", "old archive");
    // The target exists already; it is overwritten without an error, and its old text is gone.
    rename_table(&stack, str("orders"), str("archive"));
    EXPECT_EQ(text("archive.dbf"), "orders.dbf");
    EXPECT_FALSE(has("orders.dbf"));
}

TEST_F(TableFiles, TableOnThePathIsRenamedIntoTheCurrentDirectory) {
    put_table("data/orders");
    fs::create_directories(root / "work");
    fs::current_path(root / "work");
    // The current directory work holds no orders table, so the name can be found only through the
    // search path. The renamed files land in work, not beside the source in data.
    runtime.services->search_path = {root / "data"};
    rename_table(&stack, str("orders"), str("archive"));
    EXPECT_EQ(text("work/archive.dbf"), "data/orders.dbf");
    EXPECT_EQ(text("work/archive.cdx"), "data/orders.cdx");
    EXPECT_FALSE(has("data/orders.dbf"));
    EXPECT_FALSE(has("data/orders.fpt"));
}

TEST_F(TableFiles, NothingChangesWhileAnotherProcessHasTheTableOpen) {
    put_table("orders");
    // Holding the .cdx alone is enough to refuse both calls, so the companions have to be checked
    // before any file is touched.
    for (char const* held : {"orders.dbf", "orders.cdx"}) {
        pid_t pid = hold_open((root / held).string());
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(throws<file_sharing_violation>([&] { drop_table(&stack, str("orders")); }));
        EXPECT_TRUE(throws<file_sharing_violation>(
            [&] { rename_table(&stack, str("orders"), str("archive")); }));
        // Ended before the contents are compared and before the next round, in which a different
        // file is held.
        end_child(pid);
        for (char const* ext : {".dbf", ".fpt", ".cdx"})
            EXPECT_EQ(text(std::string("orders") + ext), std::string("orders") + ext) << held;
        EXPECT_FALSE(has("archive.dbf"));
    }
}

TEST_F(TableFiles, FailedRenamePutsBackWhatMoved) {
    put_table("orders");
    // A directory that is not empty stands where the .fpt should go, so that move fails. The .dbf
    // and .cdx must then be found under their old names, with nothing left under the new ones.
    fs::create_directories(root / "archive.fpt" / "inside");
    EXPECT_EQ(error_of([&] { rename_table(&stack, str("orders"), str("archive")); }), 1705);
    for (char const* ext : {".dbf", ".fpt", ".cdx"})
        EXPECT_EQ(text(std::string("orders") + ext), std::string("orders") + ext);
    EXPECT_FALSE(has("archive.dbf"));
    EXPECT_FALSE(has("archive.cdx"));
}

// Across file systems the files are copied, then removed.
TEST_F(TableFiles, RenameAcrossFileSystems) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    std::string other = "/dev/shm/tarvokit-rename-" + std::to_string(getpid());
    struct stat here {}, there {};
    if (::mkdir(other.c_str(), 0700) != 0) GTEST_SKIP() << "no second file system";
    // With equal device numbers a plain rename would do and the copying would go untested, so the
    // test is skipped after removing its directory.
    if (::stat(root.c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "no second file system";
    }
    write_file(other + "/orders.dbf", "orders.dbf");
    write_file(other + "/orders.fpt", "orders.fpt");
    // The source is given by its full path and has no .cdx; the bare target name puts the files in
    // the current directory.
    rename_table(&stack, str(other + "/orders.dbf"), str("archive"));
    EXPECT_EQ(text("archive.dbf"), "orders.dbf");
    EXPECT_EQ(text("archive.fpt"), "orders.fpt");
    EXPECT_FALSE(fs::exists(other + "/orders.dbf"));
    EXPECT_FALSE(fs::exists(other + "/orders.fpt"));
    fs::remove_all(other);
}
