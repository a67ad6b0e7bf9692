// Names that ignore letter case over a file system that does not: exact
// names first, case-insensitive matches for missing components, canonical
// paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/path_resolve.h"
#include "support/temp_dir.h"

using namespace tarvokit;
using tarvokit::test::TempDir;
using tarvokit::test::write_file;

namespace fs = std::filesystem;

// Ä and ä differ only in their second byte (84 against A4), so the match needs the UTF-8 decoded
// before folding; folding ASCII letters alone would fail the second row.
TEST(PathResolve, SameNameIgnoringCase) {
    struct Case {
        char const* a;
        char const* b;
        bool same;
    } const cases[] = {
        {"Orders.DBF", "orders.dbf", true},
        {"\xC3\x84rger.prg", "\xC3\xA4RGER.PRG", true},  // Ärger / äRGER
        {"stra\xC3\x9F" "e", "STRASSE", false},           // one code point folds to one: ß is no ss
        {"a", "ab", false},
        {"\xFF" "a", "\xFF" "A", true},                   // stray bytes compare as bytes
        {"\xFF", "\xFE", false},
        {"", "", true},
    };
    for (auto const& c : cases) EXPECT_EQ(same_name_ci(c.a, c.b), c.same) << c.a << " " << c.b;
}

// Needs a file system that tells case apart: elsewhere the three files written here would be one,
// and there would be no choice between matches to test.
TEST(PathResolve, ExactFirstThenCaseInsensitiveComponents) {
    TempDir dir;
    fs::create_directories(dir.path() / "Data" / "Sub");
    write_file(dir / "Data/Sub/orders.dbf", "x");
    write_file(dir / "Data/Sub/ORDERS.DBF", "y");
    write_file(dir / "Data/Sub/Orders.dbf", "z");
    std::string out;
    // Present as written: kept.
    ASSERT_EQ(os_resolve_ci(dir / "Data/Sub/Orders.dbf", &out), 0);
    EXPECT_EQ(out, dir / "Data/Sub/Orders.dbf");
    // Missing as written: the lowest match in code-point order.
    ASSERT_EQ(os_resolve_ci(dir / "data/SUB/orders.Dbf", &out), 0);
    // Neither "data" nor "SUB" exists as written, so the folders are matched ignoring case too.
    // Among the files, "O" (4F) sorts before "o" (6F) and then "R" (52) before "r" (72), which
    // puts ORDERS.DBF ahead of Orders.dbf and orders.dbf.
    EXPECT_EQ(out, dir / "Data/Sub/ORDERS.DBF");
    EXPECT_EQ(os_resolve_ci(dir / "data/sub/none.dbf", &out), -ENOENT);
    // The file itself is found, but it cannot be entered as a folder, so the answer differs from
    // that for a missing name.
    EXPECT_EQ(os_resolve_ci(dir / "Data/Sub/orders.dbf/x", &out), -ENOTDIR);
    EXPECT_EQ(os_resolve_ci("", &out), -ENOENT);
}

TEST(PathResolve, RelativeNamesAndCanonicalForm) {
    TempDir dir;
    fs::create_directories(dir.path() / "lib");
    write_file(dir / "lib/defs.h", "x");
    ASSERT_EQ(symlink((dir / "lib").c_str(), (dir / "link").c_str()), 0);
    std::string cwd = fs::current_path().string();
    // The working directory belongs to the whole process. Results are therefore collected first
    // and checked only after it is restored, so that a failed check cannot leave later tests in a
    // folder that is gone.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::error_code ec;
    // LIB matches lib, ".." steps back out, Link matches the symbolic link, which leads to lib
    // again, and DEFS.H matches defs.h.
    fs::path found = canonical_path_ci("LIB/../Link/DEFS.H", ec);
    fs::path relative = canonical_path_ci("lib/Defs.h", ec);
    fs::path missing = canonical_path_ci("lib/nothing.h", ec);
    // Saved here because the next call reuses ec.
    int missing_error = ec.value();
    fs::path empty = canonical_path_ci("", ec);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    // The temporary folder may itself lie behind a link, so the expected path is made canonical as
    // well.
    fs::path real = fs::canonical(dir.path()) / "lib" / "defs.h";
    EXPECT_EQ(found, real);
    EXPECT_EQ(relative, real);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(missing_error, ENOENT);
    EXPECT_TRUE(empty.empty());
    // The call for the empty name came last: it has to clear the ENOENT left by the missing file,
    // and it answers an empty path without an error.
    EXPECT_FALSE(ec);
}

// os_canonical gives what realpath(3) gives, path or error, through links,
// "." and "..", relative names and every way a name can fail.
TEST(PathResolve, CanonicalAgreesWithRealpath) {
    TempDir dir;
    fs::create_directories(dir.path() / "a/b");
    write_file(dir / "a/b/file.prg", "x");
    ASSERT_EQ(symlink("a/b", (dir / "to_b").c_str()), 0);
    // Relative link targets count from the link's own folder, so chain passes through to_b, a
    // second link, before it reaches the file.
    ASSERT_EQ(symlink("to_b/file.prg", (dir / "chain").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    // A link to itself never resolves; realpath reports ELOOP for it.
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
    std::string cwd = fs::current_path().string();
    ASSERT_EQ(chdir((dir.path() / "a").c_str()), 0);
    std::string root = dir.path().string();
    // In "/to_b/../b/./file.prg" the link is followed before ".." applies: to_b is a/b, its parent
    // is a, and a/b/file.prg exists. Dropping "to_b/.." as text would look for b directly under
    // the root, where there is none.
    for (std::string path : {root + "/a/b/file.prg", root + "/chain", root + "/to_b/../b/./file.prg",
                             root + "//a///b/", root + "/to_b/..", std::string("b/file.prg"),
                             std::string("../chain"), std::string("."), root + "/a/missing",
                             root + "/a/b/file.prg/x", root + "/dangling", root + "/loop",
                             std::string("")}) {
        errno = 0;
        char* expected = ::realpath(path.c_str(), nullptr);
        // Read at once, before os_canonical can change errno.
        int expected_error = expected ? 0 : errno;
        std::string got;
        int r = os_canonical(path, &got);
        if (expected) {
            EXPECT_EQ(r, 0) << path;
            EXPECT_EQ(got, expected) << path;
        } else {
            EXPECT_EQ(r, -expected_error) << path;
        }
        // Given a null buffer, realpath allocates its result, so it is freed here; after a failure
        // this frees null, which does nothing.
        std::free(expected);
    }
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}
