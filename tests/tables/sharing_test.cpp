// Two processes share one table: each appends records with an
// autoincrement id and a memo while it locks, increments and commits
// random existing records. Nothing may be lost or given out twice.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "commit_harness.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Positions in the field list given to create_disk_table below; reordering that list means
// renumbering these.
constexpr size_t ID = 0, WRITER = 1, SEQ = 2, NOTE = 3, HITS = 4;
constexpr int appends_per_writer = 10000;

std::string note_of(int64_t writer, int64_t seq) {
    return "writer " + std::to_string(writer) + " record " + std::to_string(seq);
}

// One writer's work; answers the number of increments it committed, or a
// negative number when something went wrong.
int64_t write_shared(std::string const& path, int writer) {
    auto t = open_table(path);
    // A fixed seed for each writer, 7919 and 15838, gives the two processes different but
    // repeatable draws.
    std::mt19937 random(static_cast<unsigned>(writer * 7919));
    int64_t increments = 0;
    for (int seq = 0; seq < appends_per_writer; ++seq) {
        t->begin_append();
        set_int(*t, WRITER, writer);
        set_int(*t, SEQ, seq);
        t->set_string(NOTE, str(note_of(writer, seq)));
        t->update(nullptr);
        uint64_t count = t->reccount();
        // The record just appended keeps count above zero for the modulo; with count 5, a draw of
        // 12 goes to record 3.
        t->go_to(nullptr, 1 + random() % count);
        // The lock must come before HITS is read and last until update has written it. Otherwise
        // both writers could read 4 and both store 5, losing an increment.
        if (!t->lock()) return -1;
        set_int(*t, HITS, int_of(*t, HITS) + 1);
        t->update(nullptr);
        if (!t->unlock_record()) return -2;
        ++increments;
    }
    return increments;
}

}  // namespace

TEST(Sharing, TwoProcessesAppendAndIncrement) {
    TempDir dir;
    std::string path = dir / "shared.dbf";
    create_disk_table(path, {autoinc("id"), def(3, "writer"), def(3, "seq"), def(10, "note"),
                             def(3, "hits")});
    std::string counts[2] = {dir / "count1", dir / "count2"};
    pid_t pids[2];
    for (int w = 0; w < 2; ++w) {
        std::fflush(nullptr);
        pids[w] = fork();
        if (pids[w] == 0) {
            // A child stuck for 240 seconds dies by SIGALRM, so the parent's waitpid returns and
            // WIFEXITED fails instead of the test hanging.
            alarm(240);
            // Stays -3 when write_shared throws, distinct from its own -1 (lock) and -2 (unlock).
            int64_t done = -3;
            try {
                done = write_shared(path, w + 1);
            } catch (...) {
            }
            // The child's memory is separate after fork, so the count travels back through a file.
            write_file(counts[w], std::to_string(done));
            _exit(done >= 0 ? 0 : 1);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int64_t increments = std::stoll(read_file(counts[0])) + std::stoll(read_file(counts[1]));
    EXPECT_EQ(increments, 2 * appends_per_writer);

    auto t = open_table(path);  // a write-open also checks the count
    EXPECT_EQ(t->reccount(), 2u * appends_per_writer);
    std::set<int64_t> ids;
    std::map<int64_t, std::set<int64_t>> seqs;
    int64_t hits = 0;
    for (t->go_top(); !t->eof(); t->go_next()) {
        EXPECT_TRUE(ids.insert(int_of(*t, ID)).second) << "id " << int_of(*t, ID) << " twice";
        int64_t writer = int_of(*t, WRITER), seq = int_of(*t, SEQ);
        seqs[writer].insert(seq);
        ASSERT_EQ(text_at(*t, NOTE), note_of(writer, seq));
        hits += int_of(*t, HITS);
    }
    // A lost update would leave the stored sum below the increments the writers counted.
    EXPECT_EQ(hits, increments);
    EXPECT_EQ(seqs[1].size(), static_cast<size_t>(appends_per_writer));
    EXPECT_EQ(seqs[2].size(), static_cast<size_t>(appends_per_writer));
    // Together with the uniqueness check, 20000 ids with a maximum of 20000 leave no gap if
    // numbering starts at 1.
    EXPECT_EQ(*ids.rbegin(), 2 * appends_per_writer);
}
