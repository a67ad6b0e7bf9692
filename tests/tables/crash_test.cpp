// A process killed in the middle of writing a table leaves a table that
// every open reads with each committed record intact; bytes of an append
// the header does not count are never read as a record, and the next
// write-open cuts them off.
//
// One thing the kernel does not promise: a write cut short by SIGKILL can
// stop at a page boundary, so a record that spans one may be left with its
// new bytes before the boundary and its old bytes after it. The random
// test of a shared writer, which rewrites with write calls, accepts
// exactly that image for the record being rewritten; a writer alone
// rewrites through the redo slot and leaves no such image to any open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "commit_harness.h"
#include "support/single_step.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

constexpr size_t ID = 0, NAME = 1, NOTE = 2;

std::string memo_of(std::string const& name) { return "memo of " + name; }

// The table's records: name by record number.
using Model = std::map<uint64_t, std::string>;

std::string make_table(TempDir const& dir, Model* model, int records) {
    std::string path = dir / "crash.dbf";
    create_disk_table(path, {autoinc("id"), def(2, "name", 20), def(10, "note")});
    auto t = open_table(path);
    for (int i = 1; i <= records; ++i) {
        std::string name = "seed" + std::to_string(i);
        t->begin_append();
        t->set_string(NAME, str(name));
        t->set_string(NOTE, str(memo_of(name)));
        t->update(nullptr);
        (*model)[t->recno()] = name;
    }
    return path;
}

// Checks the records of `model` (allowing record `maybe` to hold
// `maybe_name` instead) through an open with `flags`: names, memos, and ids
// rising with the record number (an id may have been skipped). Answers the
// number of records the open can reach, one beyond the count included.
// Where a record lies in the file: the byte offsets of its fields follow
// the deletion mark (1), the id (4), the name (20) and the memo pointer (4).
constexpr size_t NAME_AT = 5, NAME_WIDTH = 20, NOTE_AT = 25;
constexpr uint64_t PAGE = 4096;

// The bytes of `record` that come before the first page boundary inside
// it, or 0 when no boundary falls inside.
size_t torn_prefix(DbfFile& t, uint64_t record) {
    uint64_t start = t.header_length() + (record - 1) * t.record_length();
    uint64_t boundary = (start / PAGE + 1) * PAGE;
    return boundary < start + t.record_length() ? static_cast<size_t>(boundary - start) : 0;
}

// The name a record torn after `prefix` bytes shows: the new name's bytes
// before the boundary, the old name's after it.
std::string torn_name(std::string const& now, std::string const& before, size_t prefix) {
    std::string a = now, b = before;
    a.resize(NAME_WIDTH, ' ');
    b.resize(NAME_WIDTH, ' ');
    size_t cut = prefix <= NAME_AT ? 0 : std::min(prefix - NAME_AT, NAME_WIDTH);
    std::string mixed = a.substr(0, cut) + b.substr(cut);
    while (!mixed.empty() && mixed.back() == ' ') mixed.pop_back();
    return mixed;
}

// True when record `recno`, which was being rewritten to `now` from
// `before`, holds the image of a write that stopped at a page boundary.
// A boundary inside the memo pointer leaves a pointer of two writes, whose
// value is not checked.
bool torn_rewrite(DbfFile& t, uint64_t recno, std::string const& now, std::string const& before) {
    size_t prefix = torn_prefix(t, recno);
    if (prefix == 0 || text_at(t, NAME) != torn_name(now, before, prefix)) return false;
    return prefix > NOTE_AT || text_at(t, NOTE) == memo_of(before);
}

uint64_t check_records(std::string const& path, int flags, Model const& model, uint64_t maybe = 0,
                       std::string const& maybe_name = {}, bool allow_torn = true) {
    auto t = open_table(path, flags);
    EXPECT_EQ(t->record_length(), NOTE_AT + 4);
    int64_t previous_id = 0;
    for (auto const& [recno, name] : model) {
        t->go_to(nullptr, recno);
        std::string found = text_at(*t, NAME);
        bool torn = allow_torn && recno == maybe && torn_rewrite(*t, recno, maybe_name, name);
        std::string expected = recno == maybe && found == maybe_name ? maybe_name : name;
        if (!torn) {
            EXPECT_EQ(found, expected) << "record " << recno;
            EXPECT_EQ(text_at(*t, NOTE), memo_of(expected)) << "record " << recno;
        }
        EXPECT_GT(int_of(*t, ID), previous_id) << "record " << recno;
        previous_id = int_of(*t, ID);
    }
    uint64_t count = t->reccount();
    try {
        t->go_to(nullptr, count + 1);
        return count + 1;
    } catch (dbf_error_record_out_of_range const&) {
        return count;
    }
}

// A write-open: true when it opens, false when it reports the count.
bool write_open_succeeds(std::string const& path) {
    try {
        open_table(path);
        return true;
    } catch (dbf_invalid_reccount_detected const&) {
        return false;
    }
}

// Whether the file holds exactly the records its header counts.
bool file_ends_at_count(std::string const& path) {
    auto t = open_table(path, FileRead | FileShared);
    uint64_t count = le32(file_bytes(t->get_file()), 4);
    return std::filesystem::file_size(path) == t->header_length() + count * t->record_length();
}

// A child that appends one record through a table file whose write number
// `kill_at` ends the process; with `half` that write first puts down half
// of its bytes.
void append_and_die(std::string const& path, size_t kill_at, bool half) {
    auto* watched = new WatchedFile(open_file(str(path), FileRead | FileWrite | FileShared));
    std::unique_ptr<DbfFile> t(DbfFile::open(watched));
    watched->writes.clear();
    watched->before_write = [&](size_t n, int64_t position, void const* data, size_t size) {
        if (n != kill_at) return;
        if (half) watched->inner()->writeex(position, data, size / 2);
        raise(SIGKILL);
    };
    t->begin_append();
    t->set_string(NAME, str("doomed"));
    t->set_string(NOTE, str(memo_of("doomed")));
    t->update(nullptr);
    _exit(watched->writes.size() < kill_at ? 0 : 3);
}

}  // namespace

// One append writes the record, then the header and the descriptor (next
// id) together.
TEST(Crash, KilledAtEveryWriteOfAnAppend) {
    struct {
        size_t kill_at;
        bool half;
        bool left_bytes;  // bytes past the count until the next write-open
    } const cases[] = {
        {1, false, false},  // before the record: nothing happened
        {1, true, true},    // half a record: not a record
        {2, false, true},   // record written, header not: not a record either
        {3, false, false},  // no third write: the append completes
    };
    for (auto const& c : cases) {
        TempDir dir;
        Model model;
        std::string path = make_table(dir, &model, 5);
        ChildResult child = run_in_child([&] { append_and_die(path, c.kill_at, c.half); });
        if (c.kill_at <= 2)
            EXPECT_EQ(child.signal, SIGKILL) << c.kill_at;
        else
            EXPECT_TRUE(child.exited && child.exit_status == 0);
        bool committed = c.kill_at == 3;
        if (committed) model[6] = "doomed";
        uint64_t seen = check_records(path, FileRead | FileShared, model);
        EXPECT_EQ(seen, committed ? 6u : 5u) << c.kill_at;
        EXPECT_EQ(file_ends_at_count(path), !c.left_bytes) << c.kill_at;
        EXPECT_TRUE(write_open_succeeds(path)) << c.kill_at;
        EXPECT_TRUE(file_ends_at_count(path)) << c.kill_at;
        check_records(path, FileRead | FileWrite | FileShared, model);
        // The table takes appends again, with ids past any given out.
        auto t = open_table(path);
        t->begin_append();
        t->set_string(NAME, str("after"));
        t->update(nullptr);
        EXPECT_EQ(t->recno(), committed ? 7u : 6u);
        EXPECT_GE(int_of(*t, ID), static_cast<int64_t>(t->recno()));
    }
}

// The `length` bytes at `offset` of the file open on `fd` as it is now (fewer
// where the file ends sooner).
std::string bytes_at(int fd, uint64_t offset, size_t length) {
    std::string bytes(length, '\0');
    ssize_t n = pread(fd, bytes.data(), length, static_cast<off_t>(offset));
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// The last `length` bytes of the file open on `fd`, and its length.
std::string tail_of(int fd, size_t length) {
    struct stat st {};
    fstat(fd, &st);
    uint64_t size = static_cast<uint64_t>(st.st_size);
    return std::to_string(size) + ":" + bytes_at(fd, size > length ? size - length : 0, length);
}

// Copies the files of the table `path` (its .dbf and memo file) into the
// new directory `to`, as a kill at this moment would leave them.
void snapshot_table(std::string const& path, std::string const& to) {
    namespace fs = std::filesystem;
    fs::create_directory(to);
    fs::path from(path);
    for (auto const& entry : fs::directory_iterator(from.parent_path()))
        if (entry.path().stem() == from.stem()) fs::copy_file(entry.path(), fs::path(to) / entry.path().filename());
}

// One change committed one instruction at a time, the file looked at after
// each: wherever a kill lands, a committed record is either as it was or
// as the change left it, and the header counts an appended record (and
// gives out its id) only once the record is whole. A record's fields are
// not written one by one, and neither are the count and the next id.
//
// A record too wide for one store, in a file written alone, goes through
// the redo slot: its bytes in place may be half rewritten for a moment,
// behind an armed slot that holds the whole new image. There every open
// must see the record whole: a read-only open reads the slot's image, an
// open for writing puts it in place and cuts the slot off. Each distinct
// state of the file is copied as it stood and opened both ways.
TEST(Crash, NoInstructionLeavesAChangeHalfMade) {
    int const shared = FileRead | FileWrite | FileShared, alone = FileRead | FileWrite;
    struct {
        char const* what;
        int flags;
        bool append;
        bool memo;          // the memo changes too (its pointer is the record's last bytes)
        bool through_slot;  // too wide for one store: rewritten through the redo slot
    } const cases[] = {
        {"shared rewrite of name and memo", shared, false, true, false},
        {"exclusive rewrite of name and memo", alone, false, true, true},
        {"shared rewrite of a name's byte", shared, false, false, false},
        {"exclusive rewrite of a name's byte", alone, false, false, false},
        {"shared append", shared, true, true, false},
        {"exclusive append", alone, true, true, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Model model;
        std::string path = make_table(dir, &model, 5);
        std::string const new_name = c.memo ? "renamed" : "seed7";
        uint64_t header_span = 0, record_at = 0, record_length = 0;
        {
            auto t = open_table(path);
            record_length = t->record_length();
            // The header and the id's descriptor, whose next value an append raises.
            header_span = 32 + 32;
            record_at = t->header_length() + (c.append ? 5 : 1) * record_length;
        }
        int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::string header_before = bytes_at(fd, 0, header_span);
        std::string record_before = bytes_at(fd, record_at, record_length);
        std::set<std::tuple<std::string, std::string, std::string>> seen;
        std::vector<std::pair<std::string, std::string>> torn;  // (record, snapshot) where the raw bytes are mixed
        std::unique_ptr<DbfFile> t;
        SingleStepRun run = single_step(
            [&] {
                t = open_table(path, c.flags);
                if (c.append)
                    t->begin_append();
                else
                    t->go_to(nullptr, 2);
                t->set_string(NAME, str(new_name));
                if (c.memo) t->set_string(NOTE, str(memo_of("renamed")));
            },
            [&] { t->update(nullptr); },
            [&] {
                auto state = std::make_tuple(bytes_at(fd, 0, header_span), bytes_at(fd, record_at, record_length),
                                             tail_of(fd, redo_seal_size + record_length));
                if (!seen.insert(state).second || !c.through_slot) return;
                std::string copy = dir / ("state" + std::to_string(seen.size()));
                snapshot_table(path, copy);
                torn.emplace_back(std::get<1>(state), copy);
            });
        if (!run.traced) {
            close(fd);
            GTEST_SKIP() << run.error;
        }
        ASSERT_EQ(run.error, "");
        std::string header_after = bytes_at(fd, 0, header_span);
        std::string record_after = bytes_at(fd, record_at, record_length);
        close(fd);
        ASSERT_NE(record_after, record_before);
        if (c.append) {
            ASSERT_NE(header_after, header_before);
        }
        for (auto const& [header, record, tail] : seen) {
            EXPECT_TRUE(header == header_before || header == header_after) << "a header half written";
            if (c.append) {
                EXPECT_TRUE(header == header_before || record == record_after) << "a record counted before it was whole";
            } else if (!c.through_slot) {
                EXPECT_TRUE(record == record_before || record == record_after) << "a record half rewritten";
            }
        }
        if (!c.through_slot) continue;
        size_t mixed = 0;
        for (auto const& [record, copy] : torn) {
            std::string table = copy + "/crash.dbf";
            if (record != record_before && record != record_after && mixed++ == 0) {
                // A reader open while a writer puts the image in place and
                // then changes the record sees the writer's change, not the
                // image it kept.
                std::string again = copy + "b";
                snapshot_table(table, again);
                auto r = open_table(again + "/crash.dbf", FileRead | FileShared);
                r->go_to(nullptr, 2);
                EXPECT_EQ(text_at(*r, NAME), new_name);
                auto w = open_table(again + "/crash.dbf", shared);
                w->go_to(nullptr, 2);
                w->set_string(NAME, str("later"));
                w->update(nullptr);
                r->go_to(nullptr, 2);
                EXPECT_EQ(text_at(*r, NAME), "later");
                r->go_top();
                r->go_next();
                EXPECT_EQ(text_at(*r, NAME), "later");
            }
            // Read-only, the slot's image stands in for the record: old or new, whole.
            {
                auto r = open_table(table, FileRead | FileShared);
                r->go_to(nullptr, 2);
                std::string name = text_at(*r, NAME);
                EXPECT_TRUE(name == "seed2" || name == new_name) << "read-only open sees " << name;
                EXPECT_EQ(text_at(*r, NOTE), memo_of(name));
            }
            // For writing, the image is put in place and the room cut off.
            {
                auto w = open_table(table, alone);
                w->go_to(nullptr, 2);
                std::string name = text_at(*w, NAME);
                EXPECT_TRUE(name == "seed2" || name == new_name) << "write-open sees " << name;
                EXPECT_EQ(text_at(*w, NOTE), memo_of(name));
            }
            EXPECT_TRUE(file_ends_at_count(table));
            check_records(table, FileRead | FileShared, model, 2, new_name, false);
        }
        // The kill that matters was reachable: the bytes in place were mixed.
        EXPECT_GT(mixed, 0u) << "no step left the record half rewritten";
    }
}

// A loop of appends, updates and memo writes through an open with
// `writer_flags`, killed at random moments; the child reports each change
// it is about to make and each it made. A write call may leave a rewritten
// record torn at a page boundary (see the top); a writer alone rewrites
// through the redo slot, which leaves every record whole to every open.
void kill_at_random_moments(int writer_flags) {
    bool const alone = (writer_flags & FileShared) == 0;
    TempDir dir;
    Model model;
    std::string path = make_table(dir, &model, 3);
    std::mt19937 random(20261214);
    for (int round = 0; round < 200; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::mt19937 mine(static_cast<unsigned>(round));
            auto t = open_table(path, writer_flags);
            for (int k = 0;; ++k) {
                std::string name = "r" + std::to_string(round) + "k" + std::to_string(k);
                uint64_t count = t->reccount();
                bool add = count < 600 && mine() % 2 == 0;
                uint64_t target = add ? 0 : 1 + mine() % count;
                std::string intent = (add ? "A " : "U ") + std::to_string(target) + " " + name + "\n";
                if (write(fds[1], intent.data(), intent.size()) < 0) _exit(4);
                if (add) {
                    t->begin_append();
                } else {
                    t->go_to(nullptr, target);
                }
                t->set_string(NAME, str(name));
                t->set_string(NOTE, str(memo_of(name)));
                t->update(nullptr);
                std::string done = "D " + std::to_string(t->recno()) + "\n";
                if (write(fds[1], done.data(), done.size()) < 0) _exit(4);
            }
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_FALSE(WIFEXITED(status)) << "child ended on its own: " << WEXITSTATUS(status);
        std::string report;
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
        close(fds[0]);

        // Apply what was done; keep the last intent when it was not done.
        bool pending = false, pending_add = false;
        uint64_t pending_target = 0;
        std::string pending_name;
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "D") {
                uint64_t recno = 0;
                words >> recno;
                if (pending) model[recno] = pending_name;
                pending = false;
            } else if (kind == "A" || kind == "U") {
                pending = true;
                pending_add = kind == "A";
                words >> pending_target >> pending_name;
            }
        }
        uint64_t maybe = pending && !pending_add ? pending_target : 0;
        uint64_t committed = model.size();
        uint64_t seen = check_records(path, FileRead | FileShared, model, maybe, pending_name, !alone);
        ASSERT_GE(seen, committed);
        ASSERT_LE(seen, committed + 1);
        if (seen == committed + 1) {
            ASSERT_TRUE(pending && pending_add) << "an extra record nobody appended";
            auto t = open_table(path, FileRead | FileShared);
            t->go_to(nullptr, seen);
            EXPECT_EQ(text_at(*t, NAME), pending_name);
            EXPECT_EQ(text_at(*t, NOTE), memo_of(pending_name));
        }
        ASSERT_TRUE(write_open_succeeds(path));
        // Adopt what the file now holds for the change that was under way.
        auto t = open_table(path);
        if (t->reccount() > committed) model[committed + 1] = pending_name;
        if (maybe != 0) {
            t->go_to(nullptr, maybe);
            if (!alone && torn_rewrite(*t, maybe, pending_name, model[maybe])) {
                // Repair the torn record the way a user would: write it again.
                t->set_string(NAME, str(pending_name));
                t->set_string(NOTE, str(memo_of(pending_name)));
                t->update(nullptr);
                model[maybe] = pending_name;
            } else {
                model[maybe] = text_at(*t, NAME);
            }
        }
        ASSERT_EQ(t->reccount(), model.size());
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(Crash, KilledAtRandomMoments) { kill_at_random_moments(FileRead | FileWrite | FileShared); }

TEST(Crash, KilledAtRandomMomentsWritingAlone) { kill_at_random_moments(FileRead | FileWrite); }
