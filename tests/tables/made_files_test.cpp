// The removal of files that killed makers left under made names: what a
// dead maker left goes; what a live maker holds, what it may be creating
// this moment, what a swap's intent file names and what is not a made file
// stay.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tables/dbf/made_files.h"

namespace tarvokit::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> files_in(fs::path const& dir) {
    std::set<std::string> out;
    for (auto const& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

void age(std::string const& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(5));
}

TEST(MadeFiles, MadeNamesAreNewAndRecognisable) {
    std::string a = made_table_path("/x"), b = made_table_path("/x/"), c = aside_table_path("");
    EXPECT_EQ(a.rfind("/x/~tvk", 0), 0u) << a;
    EXPECT_EQ(b.rfind("/x/~tvk", 0), 0u) << b;
    EXPECT_EQ(c.rfind("~tva", 0), 0u) << c;
    EXPECT_EQ(fs::path(a).extension(), ".dbf");
    EXPECT_NE(a, b);
}

TEST(MadeFiles, OnlyWhatADeadMakerLeftIsRemoved) {
    TempDir dir;
    struct Case {
        char const* name;  // the file made in the folder
        char const* bytes;
        bool old;          // last written minutes ago
        bool kept;
    };
    Case const cases[] = {
        {"~tvkDead.dbf", "header", false, false},          // a killed maker's table
        {"~tvkDead.fpt", "memo", false, false},
        {"~tvkDead.cdx", "tags", false, false},
        {"~tvkStray.cdx", "tags", false, false},           // its .dbf already gone
        {"~tvkEmptyOld.dbf", "", true, false},             // never claimed, long ago
        {"~tvkEmptyNew.dbf", "", false, true},             // its maker may claim it now
        {"~tvkNamed.dbf", "header", true, true},           // an intent file names it
        {"~tvkNamed.cdx", "tags", true, true},
        {"~tvaAside.dbf", "old table", true, true},        // moved aside by that swap
        {"~tvaDeadIntent.swap", "tarvokit", true, false},  // never renamed into place
        {"t.dbf.swap",
         "tarvokit table swap 1\nrebuilt ~tvkNamed\naside ~tvaAside\nold dbf\nnew cdx dbf\n", true,
         true},
        {"tvkUser.dbf", "header", true, true},             // a user's tables
        {"~tvk.txt", "notes", true, true},
    };
    for (Case const& c : cases) {
        write_file(dir / c.name, c.bytes);
        if (c.old) age(dir / c.name);
    }
    // A live maker's table, claimed before it was written, and a live
    // swap's intent file under its made name, locked.
    std::string live = made_table_path(dir.path().string());
    write_file(live, "");
    MadeTableClaim claim;
    claim.take(live);
    write_file(live, "header");
    age(live);
    std::string live_intent = dir / "~tvaLive.swap";
    write_file(live_intent, "tarvokit");
    age(live_intent);
    int held = ::open(live_intent.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    remove_abandoned_made_files(dir.path().string());
    ::close(held);

    std::set<std::string> left = files_in(dir.path());
    for (Case const& c : cases) EXPECT_EQ(left.count(c.name), c.kept ? 1u : 0u) << c.name;
    EXPECT_EQ(left.count(fs::path(live).filename().string()), 1u) << "the claimed table";
    EXPECT_EQ(left.count("~tvaLive.swap"), 1u);
}

}  // namespace
}  // namespace tarvokit::test
