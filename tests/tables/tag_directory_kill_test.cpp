// A process killed while it adds, deletes or rebuilds tags of a table
// opened exclusively (the only changes that write the tag directory or
// replace the index file): the next open for writing finds every tag whose
// creation was reported and none whose deletion was, each in step with the
// table, and takes records again.
//
// The directory of many tags is a tree of several nodes; a kill between
// the writes of one of its splits is where a directory can be left that
// cannot be walked.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commit_harness.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/index/index_file.h"
#include "tables/index/split_trace.h"

namespace tarvokit::test {
namespace {

constexpr size_t NAME = 0, NUM = 1;
constexpr int exclusive = FileRead | FileWrite;

std::string make_table(TempDir const& dir, int records) {
    std::string path = dir / "t.dbf";
    create_disk_table(path, {def(2, "name", 10), def(3, "num")});
    auto t = open_table(path, exclusive);
    for (int i = 1; i <= records; ++i) {
        t->begin_append();
        t->set_string(NAME, str("N" + std::to_string(i * 13 % 29)));
        t->set_integer(NUM, integer_type_st{i * 7 % 31});
        t->update(nullptr);
    }
    return path;
}

// Tag `n`'s name; its key is one of the two fields.
std::string tag_name(int n) {
    char name[11];
    std::snprintf(name, sizeof name, "TAG%04d", n);
    return name;
}

void create_tag(DbfFile* t, int n) {
    createopts_st o{};
    std::string name = tag_name(n);
    internal_indexdef_st d = tag_def(name.c_str(), n % 2 ? "name" : "num");
    t->create_index_tag(nullptr, &o, &d);
}

std::set<std::string> tag_names(DbfFile* t) {
    std::set<std::string> names;
    for (size_t i = 0; i < t->cnt_tags(); ++i) names.insert(t->get_tag(i)->name().u8str());
    return names;
}

// The next open for writing: no damage, the tags expected, each in step,
// and an append that reaches every tag.
void expect_repaired(std::string const& path, std::set<std::string> const& present,
                     std::set<std::string> const& absent) {
    std::unique_ptr<DbfFile> t;
    try {
        t = open_with_tags(path, exclusive);
    } catch (dbf_cdx_file_missing const&) {
        FAIL() << "the table names an index file that is not there";
    }
    if (t->get_index_file() != nullptr) {
        EXPECT_FALSE(t->get_index_file()->damaged());
        EXPECT_FALSE(t->tag_directory_unreadable());
    }
    std::set<std::string> names = tag_names(t.get());
    for (auto const& name : present) EXPECT_TRUE(names.count(name)) << "lost " << name;
    for (auto const& name : absent) EXPECT_FALSE(names.count(name)) << "kept deleted " << name;
    expect_tags_match(t.get());
    t->begin_append();
    t->set_string(NAME, str("after"));
    t->set_integer(NUM, integer_type_st{5});
    ASSERT_NO_THROW(t->update(nullptr));
    expect_tags_match(t.get());
}

// A child adding tags in the given order dies at one point of the first
// split of the tag directory: every tag it reported made must be there.
struct SplitKill {
    int point;
    bool ascending;  // names in order: the directory splits where it appends
};

class KilledInADirectorySplit : public ::testing::TestWithParam<SplitKill> {};

TEST_P(KilledInADirectorySplit, KeepsEveryTagMadeBefore) {
    TempDir dir;
    std::string path = make_table(dir, 12);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        auto t = open_table(path, exclusive);
        split_trace().hooks[GetParam().point] = [](void*, index_node_st const*, key_iterator_st const*) {
            ::kill(::getpid(), SIGKILL);
        };
        for (int i = 0; i < 400; ++i) {
            int n = GetParam().ascending ? i : (i * 157) % 400;
            create_tag(t.get(), n);
            std::string line = tag_name(n) + "\n";
            if (write(report[1], line.data(), line.size()) < 0) _exit(4);
        }
        _exit(0);
    }
    close(report[1]);
    std::string made;
    char buf[4096];
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) made.append(buf, static_cast<size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the directory never split";
    std::set<std::string> present;
    std::istringstream lines(made);
    for (std::string line; std::getline(lines, line);) present.insert(line);
    ASSERT_GT(present.size(), 5u);
    expect_repaired(path, present, {});
}

INSTANTIATE_TEST_SUITE_P(
    SplitPoints, KilledInADirectorySplit,
    ::testing::Values(SplitKill{split_after_halves, true}, SplitKill{split_before_parent, true},
                      SplitKill{split_after_halves, false}, SplitKill{split_after_left_neighbour, false},
                      SplitKill{split_after_right_neighbour, false}, SplitKill{split_before_parent, false}));

// What the child is about to do: add or delete one tag, rebuild every tag
// (REINDEX) or delete them all; the name of the one tag.
struct Change {
    char kind = 0;  // 'c' create, 'd' delete, 'r' reindex, 'a' delete all
    std::string name;
};

// The tags a child leaves as it reported them: each change it reported done
// is applied; the change it was making when killed is returned.
Change apply_report(std::string const& report, std::set<std::string>* tags) {
    Change pending;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line != "ok") {
            pending.kind = line[0];
            pending.name = line.size() > 2 ? line.substr(2) : std::string();
            continue;
        }
        if (pending.kind == 'c') tags->insert(pending.name);
        if (pending.kind == 'd') tags->erase(pending.name);
        if (pending.kind == 'a') tags->clear();
        pending = Change{};
    }
    return pending;
}

[[noreturn]] void change_tags_until_killed(std::string const& path, unsigned seed, int report) {
    std::mt19937 mine(seed);
    auto say = [&](std::string const& line) {
        if (write(report, line.data(), line.size()) < 0) _exit(4);
    };
    auto t = open_with_tags(path, exclusive);
    for (;;) {
        int n = static_cast<int>(mine() % 90);
        std::string name = tag_name(n);
        unsigned what = mine() % 16;
        if (what == 0) {
            say("r\n");
            t->reindex(nullptr);
        } else if (what == 1 && t->cnt_tags() > 30) {
            say("a\n");
            t->delete_all_index_tags();
        } else if (t->find_tag(String(name.c_str())) != nullptr) {
            say("d " + name + "\n");
            t->delete_index_tag(String(name.c_str()));
        } else {
            say("c " + name + "\n");
            create_tag(t.get(), n);
        }
        say("ok\n");
    }
}

// A child adding and deleting tags of a directory of several nodes,
// rebuilding them and deleting them all, killed at random moments; each
// round the next open for writing must find the tags as the child reported
// them (the change in flight either way; a REINDEX changes none).
TEST(TagDirectoryKills, TagChangesKilledAtRandomMoments) {
    TempDir dir;
    std::string path = make_table(dir, 8);
    std::set<std::string> tags;
    {
        auto t = open_table(path, exclusive);
        for (int n = 0; n < 90; n += 2) {
            create_tag(t.get(), n);
            tags.insert(tag_name(n));
        }
    }
    std::mt19937 random(20261215);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int rounds = 0;
    for (; rounds < 40 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            close(report[0]);
            change_tags_until_killed(path, static_cast<unsigned>(rounds), report[1]);
        }
        close(report[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
        std::string said;
        char buf[4096];
        for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
        close(report[0]);

        Change pending = apply_report(said, &tags);
        std::set<std::string> present = tags, absent;
        for (int n = 0; n < 90; ++n)
            if (!tags.count(tag_name(n))) absent.insert(tag_name(n));
        present.erase(pending.name);
        absent.erase(pending.name);
        if (pending.kind == 'a') present.clear();  // all there, or none
        SCOPED_TRACE("round " + std::to_string(rounds) + ", killed in '" + pending.kind + " " +
                     pending.name + "'");
        expect_repaired(path, present, absent);
        if (HasFailure()) break;
        // What the open found is where the next round starts.
        auto t = open_with_tags(path, FileRead);
        tags = tag_names(t.get());
    }
    EXPECT_GT(rounds, 5);
}

}  // namespace
}  // namespace tarvokit::test
