// Finding files in the current directory and along SET PATH.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "services/file_lookup.h"
#include "tarvokit/entry.h"
#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/temp_dir.h"

using namespace tarvokit;
using tarvokit::test::TempDir;
using tarvokit::test::write_file;

namespace fs = std::filesystem;

namespace {

// A runtime and a scratch tree that is the current directory while the
// fixture lives.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override {
        saved = fs::current_path();
        // Symbolic links are resolved up front because the system reports the current directory
        // without them, and the tests compare whole paths.
        root = fs::canonical(dir.path());
        fs::create_directories(root / "here");
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        ASSERT_EQ(chdir((root / "here").c_str()), 0);
    }
    // Runs before the members are destroyed, so the process has left the scratch tree by the time
    // dir goes away.
    void TearDown() override { fs::current_path(saved); }

    // The path found for `name`, empty when none is.
    fs::path find(fs::path const& name) {
        fs::path result;
        return runtime.find_file(name, result, false, false) ? result : fs::path();
    }
    // Creates the parent directories first, so a test can place "a/lib/util.prg" in one call.
    void put(std::string const& name, std::string const& text = "x") {
        fs::create_directories((root / name).parent_path());
        write_file((root / name).string(), text);
    }

    // Declared first and therefore destroyed last, after the runtime that may have searched in it.
    TempDir dir;
    fs::path root, saved;
    Runtime runtime{nullptr};
};

}  // namespace

TEST_F(Lookup, CurrentDirectoryThenEntriesInOrder) {
    put("a/prog.prg");
    put("b/prog.prg");
    runtime.services->search_path = {root / "a", root / "b"};
    // Both directories hold the name, so this shows that the first entry wins. The file added to
    // the current directory next must beat both.
    EXPECT_EQ(find("prog.prg"), root / "a/prog.prg");
    put("here/prog.prg");
    EXPECT_EQ(find("prog.prg"), root / "here/prog.prg");
    runtime.services->search_path = {root / "b", root / "a"};
    // With the nearer file gone the entries decide again, and their reversed order now gives the
    // copy in b.
    fs::remove(root / "here/prog.prg");
    EXPECT_EQ(find("prog.prg"), root / "b/prog.prg");
}

TEST_F(Lookup, RelativeEntriesFollowTheCurrentDirectory) {
    put("a/lib/util.prg");
    put("b/lib/util.prg");
    put("here/D:/drive.prg");  // a drive letter means nothing: a relative entry
    // The list is set once and the directory changes afterwards. The same "lib" entry must lead to
    // a/lib and then to b/lib, so relative entries have to be resolved at each lookup, not when
    // they are stored.
    runtime.services->search_path = {"lib", "D:"};
    ASSERT_EQ(chdir((root / "a").c_str()), 0);
    EXPECT_EQ(find("util.prg"), root / "a/lib/util.prg");
    ASSERT_EQ(chdir((root / "b").c_str()), 0);
    EXPECT_EQ(find("util.prg"), root / "b/lib/util.prg");
    ASSERT_EQ(chdir((root / "here").c_str()), 0);
    EXPECT_EQ(find("drive.prg"), root / "here/D:/drive.prg");
}

TEST_F(Lookup, NamesAbsoluteDirectoriesCaseAndNoExtension) {
    put("b/orders.dbf");
    put("b/prog.prg");
    put("a/Sub/x.txt");
    runtime.services->search_path = {root / "a"};
    // b is not on the search path here, so an absolute name has to be found without it.
    EXPECT_EQ(find(root / "b/orders.dbf"), root / "b/orders.dbf");
    // Case is ignored in directory names as well as in the file name, and the result carries the
    // spelling found on disk.
    EXPECT_EQ(find(root / "B/Orders.DBF"), root / "b/orders.dbf");
    // A directory counts as a match, not just a regular file.
    EXPECT_EQ(find("sub"), root / "a/Sub");
    EXPECT_EQ(find("Sub/../Sub/X.TXT"), root / "a/Sub/x.txt");
    // b holds prog.prg, but no extension is tried for a name that lacks one.
    EXPECT_EQ(find(root / "b/prog"), fs::path());
    EXPECT_EQ(find("missing.prg"), fs::path());
    EXPECT_EQ(find(""), fs::path());
    // The ten bytes are the eight of "prog.prg", the zero byte and the x. The explicit length
    // keeps the last two in the name.
    EXPECT_EQ(find(std::string("prog.prg\0x", 10)), fs::path());
}

TEST_F(Lookup, FindFileTakesAndGivesStrings) {
    put("a/Report.frx");
    runtime.services->search_path = {root / "a"};
    // A failed search must leave the caller's string as it was, while a successful one replaces it
    // with the full path as spelled on disk.
    String found("unchanged");
    EXPECT_FALSE(FindFile(&runtime, String("nothing.frx"), found, false, false));
    EXPECT_EQ(found.u8str(), "unchanged");
    EXPECT_TRUE(FindFile(&runtime, String("REPORT.FRX"), found, false, false));
    EXPECT_EQ(found.u8str(), (root / "a/Report.frx").string());
}

TEST_F(Lookup, ExistsCiReportsOnlyRealFailures) {
    put("here/file.txt");
    // Starts as a failure, so the cleared error after the call proves that exists_ci resets it and
    // does not merely leave it alone.
    std::error_code error = std::make_error_code(std::errc::io_error);
    fs::path found;
    EXPECT_TRUE(exists_ci(root / "here/FILE.txt", false, false, error, found));
    EXPECT_EQ(found, root / "here/file.txt");
    EXPECT_FALSE(error);

    // Every case returns false, and the error separates "not there" from "cannot be asked". A
    // missing file, a path below a regular file and an overlong name count as plain absence. A
    // trailing slash or a relative path is reported as unsupported.
    struct Case {
        fs::path path;
        std::errc error;  // errc{} for a cleared error
    } const cases[] = {
        {root / "here/none.txt", std::errc{}},
        {root / "here/file.txt/below", std::errc{}},   // not a directory
        {root / "here/", std::errc::operation_not_supported},
        {"file.txt", std::errc::operation_not_supported},
        {root / std::string(300, 'n'), std::errc{}},  // name too long
    };
    for (auto const& c : cases) {
        // Set again for each case, since an error cleared by the previous one would hide a missing
        // reset.
        error = std::make_error_code(std::errc::io_error);
        EXPECT_FALSE(exists_ci(c.path, false, false, error, found)) << c.path;
        if (c.error == std::errc{})
            EXPECT_FALSE(error) << c.path << ": " << error.message();
        else
            EXPECT_EQ(error, std::make_error_code(c.error)) << c.path;
    }
}
