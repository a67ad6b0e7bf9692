// Appending to a disk table, scanning it in file order, building tags and
// seeking in them.
//
// Creates a table of ten fields (I, C(10), C(30), C(20), N(12,2), I, Y, D,
// T, L) in the temporary directory and appends 1,000,000 records through
// DbfFile; then, with the file in the page cache, times a raw sequential
// read(2) in 1 MiB blocks touching one byte per record against a
// file-order scan that reads one integer field per record (the best of
// three passes of ten scans). The table is then opened exclusively and
// tags are built on the I field (ID) and the C(10) field (CODE, scattered
// values), each timed against the scan; and random existing ID keys are
// sought, each found record read, against the same seeks in the tag alone.
// Then the shell (tarsh, next to this program in the build tree) runs
// scan_seek.prg on the same table: SCAN ... ENDSCAN over all records
// (timed as the scan above), 100,000 random SEEKs and the single
// statements, shown beside the same work at the cursor. The cursor's
// figures and the program's run alternate three times and each side's
// best counts: a host whose speed drifts over a run then moves both sides
// alike. Last, the same work through the exported table functions is set
// against SQLite (sqlite_compare.cpp), and N processes sharing one table
// against SQLite's WAL (shared_writers.py). Run it on a release build:
// bench_tables [records]      everything
// bench_tables shared         only the shared writers
// bench_tables floor ROWS [TAGS]  the system calls of SHARED append rows
//                             alone (syscall_floor.cpp, for run_workloads.py)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "services/file.h"
#include "sqlite_compare.h"
#include "bench_fields.h"
#include "syscall_floor.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/index/index.h"
#include "tables/index/key_codecs.h"
#include "tarvokit/charset.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/variant.h"

using namespace tarvokit;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of this thread: on a loaded machine the wall clock also counts
// the time other programs held the core.
double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

String text(char const* s) { return String::fromBytes(s, std::strlen(s), Charset::utf8); }

// One sequential pass over the file in 1 MiB reads, touching one byte per
// record; answers the sum of the touched bytes (so the reads count).
uint64_t raw_pass(std::string const& path, uint64_t header, uint64_t length) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::vector<unsigned char> block(1 << 20);
    uint64_t sum = 0, offset = 0;
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) {
        uint64_t end = offset + static_cast<uint64_t>(got);
        uint64_t first = offset <= header ? header : header + (offset - header + length - 1) / length * length;
        for (uint64_t at = first; at < end; at += length) sum += block[at - offset];
        offset = end;
    }
    ::close(fd);
    return sum;
}

// The shell's figures for the table at `path`: SCAN seconds and ID sum,
// SEEK seconds and hits, the seconds of N runs of an empty FOR loop and of
// SKIP and GO in that loop, the best seconds of 10 * N field reads and of
// as many turns of an empty loop, and the best of N REPLACEs. False when tarsh is
// missing or its output is not the expected lines.
struct ShellFigures {
    double scan_seconds = 0, seek_seconds = 0;
    long long id_sum = 0, found = 0;
    double loop_seconds = 0, skip_seconds = 0, go_seconds = 0, read_seconds = 0,
           read_loop_seconds = 0, replace_seconds = 0;
};

// The same statements at the cursor: N runs of each, timed.
struct CursorFigures {
    double skip_seconds = 0, go_seconds = 0, read_seconds = 0, replace_seconds = 0;
};

// The shell next to this program in the build tree; empty when missing.
std::filesystem::path shell_path() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = 0;
    std::filesystem::path tarsh =
        std::filesystem::path(self).parent_path().parent_path() / "src/hosts/shell/tarsh";
    return std::filesystem::exists(tarsh) ? tarsh : std::filesystem::path();
}

// N processes appending to one shared table and updating a shared counter
// under a lock, beside SQLite (shared_writers.py prints the table).
bool run_shared_writers() {
    std::filesystem::path tarsh = shell_path();
    if (tarsh.empty()) return false;
    std::string command = "python3 '" + std::string(TARVOKIT_BENCH_DIR) + "/shared_writers.py' '" +
                          tarsh.string() + "'";
    return std::system(command.c_str()) == 0;
}

bool run_shell(std::string const& path, uint64_t seeks, uint64_t statements, ShellFigures* out) {
    std::filesystem::path tarsh = shell_path();
    if (tarsh.empty()) return false;
    std::string command = "TARVOKIT_BENCH_TABLE='" + path + "' TARVOKIT_BENCH_SEEKS=" +
                          std::to_string(seeks) + " TARVOKIT_BENCH_STATEMENTS=" +
                          std::to_string(statements) + " '" + tarsh.string() + "' '" +
                          TARVOKIT_BENCH_DIR + "/scan_seek.prg'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    int got = std::fscanf(pipe, " scan %lf %lld seek %lf %lld loop %lf skip %lf go %lf read %lf %lf replace %lf",
                          &out->scan_seconds, &out->id_sum, &out->seek_seconds, &out->found,
                          &out->loop_seconds, &out->skip_seconds, &out->go_seconds,
                          &out->read_seconds, &out->read_loop_seconds, &out->replace_seconds);
    return pclose(pipe) == 0 && got == 10;
}

// The cursor's file-order scan reading the ID field of every record, on
// the table at `path` opened as the program's USE opens it: the best of
// three passes of ten scans, a tenth of the pass (one scan takes about as
// long as the program's SECONDS() counts). Its ID sum and record count
// into `id_sum` and `seen`.
double time_cursor_scan(std::string const& path, int64_t* id_sum, uint64_t* seen) {
    std::unique_ptr<DbfFile> table(DbfFile::open(open_file(text(path.c_str()), FileRead | FileWrite)));
    table->go_top();  // warm the engine's path too
    constexpr int scans_per_pass = 10;
    Variant value;
    double best = 0;
    for (int pass = 0; pass < 3; ++pass) {
        auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < scans_per_pass; ++round) {
            *id_sum = 0;
            *seen = 0;
            for (table->go_top(); !table->eof(); table->go_next()) {
                table->get_variant(0, &value);
                *id_sum += value.i.value;
                ++*seen;
            }
        }
        double seconds = seconds_since(start) / scans_per_pass;
        if (pass == 0 || seconds < best) best = seconds;
    }
    return best;
}

// The program's seeks at the cursor: the same `seeks` keys of a table of
// `records` twice, each found record's ID read, the second pass timed (the
// first fills the node cache, as the program's first pass does).
double time_cursor_seeks(DbfFile* table, uint64_t records, uint64_t seeks) {
    Variant value;
    uint8_t key[4];
    double seconds = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::mt19937 same_keys(1);
        auto start = std::chrono::steady_clock::now();
        for (uint64_t n = 0; n < seeks; ++n) {
            keyI4(integer_type_st{static_cast<int64_t>(1 + same_keys() % records)}, key, 4);
            if (table->seek(key, 4, seek_exact, seek_forward, false)) table->get_variant(0, &value);
        }
        seconds = seconds_since(start);
    }
    return seconds;
}

// SKIP, GO, a field read and REPLACE of one field (the last two the best of
// three passes) at the cursor `count` times each, in record order on the
// open table with its tags, as scan_seek.prg runs them.
CursorFigures time_cursor_statements(DbfFile* table, uint64_t count) {
    CursorFigures f;
    Variant value;
    int64_t sum = 0;
    table->go_top();
    auto start = std::chrono::steady_clock::now();
    for (uint64_t n = 0; n < count; ++n) table->go_next();
    f.skip_seconds = seconds_since(start);
    start = std::chrono::steady_clock::now();
    for (uint64_t n = 1; n <= count; ++n) table->go_to(nullptr, n);
    f.go_seconds = seconds_since(start);
    // The read, a few nanoseconds, is the best of three passes, as the
    // program's is.
    table->go_to(nullptr, 1);
    for (int pass = 0; pass < 3; ++pass) {
        start = std::chrono::steady_clock::now();
        for (uint64_t n = 0; n < count; ++n) {
            table->get_variant(0, &value);
            sum += value.i.value;
        }
        double seconds = seconds_since(start);
        f.read_seconds = pass == 0 ? seconds : std::min(f.read_seconds, seconds);
    }
    for (int pass = 0; pass < 3; ++pass) {
        start = std::chrono::steady_clock::now();
        for (uint64_t n = 1; n <= count; ++n) {
            table->set_integer(5, integer_type_st{static_cast<int64_t>(n)});
            table->update(nullptr);
        }
        double seconds = seconds_since(start);
        f.replace_seconds = pass == 0 ? seconds : std::min(f.replace_seconds, seconds);
    }
    table->set_integer(5, integer_type_st{7});
    table->update(nullptr);
    if (sum != 3 * static_cast<int64_t>(count)) f.read_seconds = -1;
    return f;
}

// Nanoseconds a statement, in the order of the statement table: SEEK,
// SKIP, GO, REPLACE of a field, a field read, SCAN's step of a record.
struct StatementTimes {
    static constexpr int count = 6;
    double ns[count];
};

constexpr char const* statement_names[StatementTimes::count] = {
    "SEEK", "SKIP", "GO", "REPLACE field", "field read", "SCAN, a record"};

// The program's: its empty loop's time taken off each statement run in one.
StatementTimes program_times(ShellFigures const& f, uint64_t seeks, uint64_t records) {
    double n = static_cast<double>(records);
    return {{f.seek_seconds / static_cast<double>(seeks) * 1e9, (f.skip_seconds - f.loop_seconds) / n * 1e9,
             (f.go_seconds - f.loop_seconds) / n * 1e9, (f.replace_seconds - f.loop_seconds) / n * 1e9,
             (f.read_seconds - f.read_loop_seconds) / (10 * n) * 1e9, f.scan_seconds / n * 1e9}};
}

StatementTimes cursor_times(CursorFigures const& f, double seek_seconds, double scan_seconds,
                            uint64_t seeks, uint64_t records) {
    double n = static_cast<double>(records);
    return {{seek_seconds / static_cast<double>(seeks) * 1e9, f.skip_seconds / n * 1e9,
             f.go_seconds / n * 1e9, f.replace_seconds / n * 1e9, f.read_seconds / n * 1e9,
             scan_seconds / n * 1e9}};
}

// Each statement's best of `into` and `other`.
void keep_best(StatementTimes* into, StatementTimes const& other) {
    for (int i = 0; i < StatementTimes::count; ++i) into->ns[i] = std::min(into->ns[i], other.ns[i]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "shared") == 0) return run_shared_writers() ? 0 : 1;
    if (argc > 1 && std::strcmp(argv[1], "floor") == 0) return run_syscall_floor(argc, argv);
    uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    std::string path = (std::filesystem::temp_directory_path() /
                        ("tarvokit-bench-" + std::to_string(getpid()) + ".dbf")).string();
    std::vector<fielddef_st> defs = tarvokit::bench::bench_table_fields();
    createopts_st opts{};
    opts.codepage = 1252;
    std::unique_ptr<DbfFile> table(DbfFile::create(create_file(text(path.c_str()), 0), &opts,
                                                   defs.data(), defs.size()));
    String name = text("a customer name"), city = text("a city");
    char code_text[16];
    auto start = std::chrono::steady_clock::now();
    for (uint64_t r = 1; r <= records; ++r) {
        table->begin_append();
        table->set_integer(0, integer_type_st{static_cast<int64_t>(r)});
        std::snprintf(code_text, sizeof code_text, "C-%07llu",
                      static_cast<unsigned long long>(r * 7919 % 1000003));
        table->set_string(1, text(code_text));
        table->set_string(2, name);
        table->set_string(3, city);
        table->set_numeric(4, numeric_type_st{1234.5, 2});
        table->set_integer(5, integer_type_st{7});
        table->set_money(6, money_type_st{0, 0, 12500000});
        table->set_date(7, date_st{2460000});
        table->set_datetime(8, datetime_st{2460000, 43200000});
        table->set_logical(9, (r & 1) != 0);
        table->update(nullptr);
    }
    double append_seconds = seconds_since(start);
    uint64_t header = table->header_length(), length = table->record_length();
    uint64_t bytes = header + records * length;

    raw_pass(path, header, length);  // warm the page cache
    start = std::chrono::steady_clock::now();
    uint64_t raw_sum = raw_pass(path, header, length);
    double raw_seconds = seconds_since(start);

    // The scan reads the table as an open reads it, as the program's USE
    // does, not through the mapping the appends grew.
    table.reset();
    int64_t id_sum = 0;
    uint64_t seen = 0;
    Variant value;
    double scan_seconds = time_cursor_scan(path, &id_sum, &seen);

    // Tags: built on a table opened exclusively.
    table.reset(DbfFile::open(open_file(text(path.c_str()), FileRead | FileWrite)));
    createopts_st tag_opts{};
    double index_seconds[2], index_cpu[2];
    char const* tag_fields[2] = {"ID", "CODE"};
    for (int i = 0; i < 2; ++i) {
        internal_indexdef_st d;
        d.name = text(tag_fields[i]);
        d.key_expression = text(tag_fields[i]);
        start = std::chrono::steady_clock::now();
        double cpu = cpu_seconds();
        table->create_index_tag(nullptr, &tag_opts, &d);
        index_seconds[i] = seconds_since(start);
        index_cpu[i] = cpu_seconds() - cpu;
    }
    table->select_index(nullptr, text("ID"), seek_current);
    Index* id_tag = table->get_order();
    std::mt19937 random(1);
    uint8_t key[4];
    uint64_t found = 0, tag_found = 0;
    index_node_st node;
    key_iterator_st it;
    double seek_cpu = 0;
    for (int pass = 0; pass < 2; ++pass) {  // the first pass fills the node cache
        found = 0;
        start = std::chrono::steady_clock::now();
        seek_cpu = cpu_seconds();
        for (uint64_t n = 0; n < records; ++n) {
            keyI4(integer_type_st{static_cast<int64_t>(1 + random() % records)}, key, 4);
            if (table->seek(key, 4, seek_exact, seek_forward, false)) {
                table->get_variant(0, &value);
                found += value.i.value > 0;
            }
        }
    }
    double seek_seconds = seconds_since(start);
    seek_cpu = cpu_seconds() - seek_cpu;
    start = std::chrono::steady_clock::now();
    double tag_seek_cpu = cpu_seconds();
    for (uint64_t n = 0; n < records; ++n) {
        keyI4(integer_type_st{static_cast<int64_t>(1 + random() % records)}, key, 4);
        tag_found += id_tag->seek(key, 4, &node, &it, seek_forward, seek_exact) == seek_found;
    }
    double tag_seek_seconds = seconds_since(start);
    tag_seek_cpu = cpu_seconds() - tag_seek_cpu;
    // The statements as the program runs them, on the table opened
    // exclusively with its tags, in record order; the cursor's and the
    // program's alternate, each side's best of three rounds counts.
    constexpr uint64_t shell_seeks = 100000;
    StatementTimes program_best{}, cursor_best{};
    ShellFigures shell;
    bool shell_ran = true, shell_sum_ok = true;
    for (int round = 0; round < 3; ++round) {
        table->select_index(nullptr, text("ID"), seek_current);
        double cursor_seek_seconds = time_cursor_seeks(table.get(), records, shell_seeks);
        table->unselect_index();
        CursorFigures cursor = time_cursor_statements(table.get(), records);
        if (cursor.read_seconds < 0) return 1;
        table.reset();
        int64_t round_sum = 0;
        double round_scan = time_cursor_scan(path, &round_sum, &seen);
        if (round_sum != id_sum) return 1;
        StatementTimes c = cursor_times(cursor, cursor_seek_seconds, round_scan, shell_seeks, records);
        if (round == 0) cursor_best = c;
        else keep_best(&cursor_best, c);
        if (shell_ran && (shell_ran = run_shell(path, shell_seeks, records, &shell))) {
            StatementTimes p = program_times(shell, shell_seeks, records);
            if (round == 0) program_best = p;
            else keep_best(&program_best, p);
            shell_sum_ok = shell_sum_ok && shell.id_sum == id_sum;
        }
        table.reset(DbfFile::open(open_file(text(path.c_str()), FileRead | FileWrite)));
        table->open_compound_auto_open_index_file(nullptr);
    }
    table.reset();
    std::filesystem::remove(path);
    std::string cdx = path.substr(0, path.size() - 3) + "cdx";
    std::filesystem::remove(cdx);

    double raw_rate = static_cast<double>(bytes) / raw_seconds / 1e6;
    double scan_rate = static_cast<double>(bytes) / scan_seconds / 1e6;
    std::printf("records %llu, record length %llu, file %.1f MB, cores %ld\n",
                static_cast<unsigned long long>(seen), static_cast<unsigned long long>(length),
                static_cast<double>(bytes) / 1e6, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("appends: %.0f per second (%.2f s)\n", static_cast<double>(records) / append_seconds,
                append_seconds);
    std::printf("raw read: %.0f MB/s (%.3f s, checksum %llu)\n", raw_rate, raw_seconds,
                static_cast<unsigned long long>(raw_sum));
    std::printf("file-order scan: %.0f MB/s (%.3f s, id sum %lld)\n", scan_rate, scan_seconds,
                static_cast<long long>(id_sum));
    std::printf("scan / raw: %.0f%%\n", 100.0 * scan_rate / raw_rate);
    for (int i = 0; i < 2; ++i)
        std::printf("INDEX ON %s: %.3f s, cpu %.3f s (%.1f x the scan; target under 2 s)\n",
                    tag_fields[i], index_seconds[i], index_cpu[i], index_seconds[i] / scan_seconds);
    double seek_rate = static_cast<double>(records) / seek_seconds;
    double tag_rate = static_cast<double>(records) / tag_seek_seconds;
    std::printf("SEEK with record read: %.0f per second, %llu found (target 1,000,000)\n", seek_rate,
                static_cast<unsigned long long>(found));
    std::printf("seek in the tag alone: %.0f per second, %llu found; with record / alone: %.0f%%\n",
                tag_rate, static_cast<unsigned long long>(tag_found), 100.0 * seek_rate / tag_rate);
    std::printf("per cpu second: SEEK with record read %.0f, in the tag alone %.0f\n",
                static_cast<double>(records) / seek_cpu, static_cast<double>(records) / tag_seek_cpu);
    bool shell_ok = shell_ran && shell_sum_ok;
    if (!shell_ran) {
        std::printf("tarsh: not run (no tarsh beside this program, or unexpected output)\n");
    } else {
        double program_scan = program_best.ns[5] * static_cast<double>(records) / 1e9;
        std::printf("tarsh SCAN ... ENDSCAN: %.3f s, %.0f records per second (id sum %lld); "
                    "%.1f x the file-order scan\n",
                    program_scan, static_cast<double>(records) / program_scan, shell.id_sum,
                    program_scan / scan_seconds);
        double shell_seek_rate = 1e9 / program_best.ns[0];
        std::printf("tarsh SEEK: %llu, %.0f per second, %lld found; %.1f%% of the cursor-level rate\n",
                    static_cast<unsigned long long>(shell_seeks), shell_seek_rate, shell.found,
                    100.0 * shell_seek_rate / seek_rate);
        std::printf("statements from a program against the cursor (%llu each; the best of three\n"
                    "alternated rounds on each side; the program's empty FOR loop, %.1f ns a turn,\n"
                    "taken off; SEEK and SCAN with their loops' work; %ld cores, load average %s):\n"
                    "                  program     cursor    program / cursor\n",
                    static_cast<unsigned long long>(records),
                    shell.loop_seconds / static_cast<double>(records) * 1e9,
                    sysconf(_SC_NPROCESSORS_ONLN), load_average().c_str());
        for (int i = 0; i < StatementTimes::count; ++i)
            std::printf("  %-14s %10.1f ns %10.1f ns %8.2fx\n", statement_names[i], program_best.ns[i],
                        cursor_best.ns[i], program_best.ns[i] / cursor_best.ns[i]);
    }
    int compared = compare_with_sqlite(records);
    bool shared_ok = run_shared_writers();
    return seen == records && found == records && shell_ok && compared == 0 && shared_ok ? 0 : 1;
}
