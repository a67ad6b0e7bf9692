// The system calls of a SHARED append row alone, with no work between
// them: the floor under the run_workloads.py rows that append to a SHARED
// table with APPEND BLANK, a REPLACE per field and UNLOCK.
//
// The engine must make these calls to keep its rules for a shared table:
// every statement's change is whole and visible to other programs when it
// returns (a REPLACE takes its record's lock and gives it back), and a
// table another program cut is noticed before a write past its end (the
// append measures the file under the append lock). One row is
//   APPEND BLANK   append lock, length of the file, the record's write
//                  (which extends the file), unlock; the header's count
//                  goes into the shared mapping, no call;
//                  with tags: the index lock around the record's write
//   11 x REPLACE   the record's lock and its unlock; the field goes into
//                  the mapping, no call; with tags: REPLACE id and
//                  REPLACE code each take and give back the index lock
// that is 26 calls a row without tags and 32 with two. The same OFD locks
// at the same offsets as the engine's (dbf_lock.cpp), on a file of the
// same layout. It prints the row count, as the workloads do, and the
// processor time it spent ("cpu SECONDS"), which run_workloads.py sets
// beside SQLite's commit per row.
//
//   bench_tables floor ROWS [TAGS]
#include "syscall_floor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The offsets the engine locks: the append lock, and each record's below it.
constexpr off_t append_lock_at = 2147483646;
constexpr off_t header_bytes = 648;  // the orders table's header and descriptors
constexpr off_t record_bytes = 110;
constexpr size_t mapping_bytes = 1 << 20;
constexpr int fields = 11;
constexpr int keyed_fields = 2;

bool lock_byte(int fd, off_t at, bool take) {
    struct flock f {};
    f.l_type = take ? F_WRLCK : F_UNLCK;
    f.l_whence = SEEK_SET;
    f.l_start = at;
    f.l_len = 1;
    return fcntl(fd, take ? F_OFD_SETLKW : F_OFD_SETLK, &f) == 0;
}

double processor_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One row's calls; false when one failed.
bool append_row(int table, int index, char* mapping, long row) {
    char record[record_bytes];
    std::memset(record, ' ', sizeof record);
    off_t at = header_bytes + static_cast<off_t>(row) * record_bytes;
    struct stat st {};
    bool ok = lock_byte(table, append_lock_at, true) && fstat(table, &st) == 0;
    if (index >= 0) ok = ok && lock_byte(index, append_lock_at, true);
    ok = ok && pwrite(table, record, sizeof record, at) == static_cast<ssize_t>(sizeof record);
    if (index >= 0) ok = ok && lock_byte(index, append_lock_at, false);
    std::memcpy(mapping + 4, &row, 4);
    ok = ok && lock_byte(table, append_lock_at, false);
    off_t record_lock = append_lock_at - 1 - row;
    for (int f = 0; ok && f < fields; ++f) {
        ok = lock_byte(table, record_lock, true);
        if (index >= 0 && f < keyed_fields)
            ok = ok && lock_byte(index, append_lock_at, true) && lock_byte(index, append_lock_at, false);
        if (at + record_bytes <= static_cast<off_t>(mapping_bytes)) mapping[at + 1 + f] = 'x';
        ok = ok && lock_byte(table, record_lock, false);
    }
    return ok;
}

}  // namespace

int run_syscall_floor(int argc, char** argv) {
    long rows = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
    bool tags = argc > 3 && std::strtol(argv[3], nullptr, 10) != 0;
    int table = open("floor.dbf", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int index = tags ? open("floor.cdx", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (table < 0 || (tags && index < 0)) {
        std::perror("floor: open");
        return 1;
    }
    char header[header_bytes] = {};
    void* mapping = MAP_FAILED;
    if (pwrite(table, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header))
        mapping = mmap(nullptr, mapping_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, table, 0);
    if (mapping == MAP_FAILED) {
        std::perror("floor: mapping");
        return 1;
    }
    double start = processor_seconds();
    for (long row = 0; row < rows; ++row) {
        if (!append_row(table, index, static_cast<char*>(mapping), row)) {
            std::perror("floor: row");
            return 1;
        }
    }
    double spent = processor_seconds() - start;
    std::printf("rows %ld\ncpu %.6f\n", rows, spent);
    munmap(mapping, mapping_bytes);
    close(table);
    if (index >= 0) close(index);
    std::remove("floor.dbf");
    if (tags) std::remove("floor.cdx");
    return 0;
}
