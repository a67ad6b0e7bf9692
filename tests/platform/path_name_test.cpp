// Names written in programs as system paths: "\" reads as "/", and the
// converted name reaches the file the program meant.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/path_name.h"
#include "platform/path_resolve.h"
#include "support/temp_dir.h"

using namespace tarvokit;
using tarvokit::test::TempDir;
using tarvokit::test::write_file;

namespace {

std::string converted(std::string name) {
    os_path_name(&name);
    return name;
}

}  // namespace

TEST(PathName, BackslashesReadAsSlashes) {
    struct Case {
        char const* written;
        char const* path;
    } const cases[] = {
        {"sub\\t1.dbf", "sub/t1.dbf"},
        {"\\data\\orders", "/data/orders"},
        {"a/b\\c", "a/b/c"},
        {"sub\\", "sub/"},
        {"\\\\srv\\share", "//srv/share"},
        {"D:\\x", "D:/x"},
        {"plain.txt", "plain.txt"},
        {"", ""},
        // Multi-byte characters around a separator keep their bytes.
        {"\xC3\x84rger\\\xE2\x82\xAC.txt", "\xC3\x84rger/\xE2\x82\xAC.txt"},
    };
    for (auto const& c : cases) EXPECT_EQ(converted(c.written), c.path) << c.written;
}

TEST(PathName, ConvertedNameFindsTheFileInItsFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Sub");
    write_file(dir / "Sub/f.txt", "x");
    std::string name = dir.path().string() + "\\sub\\F.TXT";
    std::string found;
    EXPECT_EQ(os_resolve_ci(name, &found), -ENOENT);  // as written: one name, no folder
    os_path_name(&name);
    ASSERT_EQ(os_resolve_ci(name, &found), 0);
    EXPECT_EQ(found, dir / "Sub/f.txt");
}
