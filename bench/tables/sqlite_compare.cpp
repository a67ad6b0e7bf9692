// The tables benchmark set against SQLite.
//
// The engine side goes through the exported table functions, as a plug-in
// would: CreateTable, then per record BeginAppendRecord, one setter per
// field and TableUpdate; a warm scan (GotoTop, then Skip to the end with SET
// DELETED off and no filter, reading one field per record); INDEX ON the I
// and the C(10) field through the cursor's create_index; random existing
// integer keys sought with SeekRawKey, reading the found record's field.
// The SQLite side (sqlite_bench.py) inserts in one transaction, scans with
// SELECT sum(id), creates the two indexes and runs one keyed SELECT per
// key. Each figure is printed with its ratio to SQLite's (above 1: the
// engine is faster).
#include "sqlite_compare.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_fields.h"
#include "tables/cursor/table_object.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/index/key_codecs.h"
#include "tarvokit/tarvokit.h"

using namespace tarvokit;

namespace {

// Drops both normal and error text, so nothing the runtime writes to its screen mixes with the
// printed figures.
class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One side's results. The times are in seconds; found and sum are no measurements but checks that
// both sides did the same work. For 3 records a correct run has found 3 and sum 1 + 2 + 3 = 6.
struct Figures {
    double insert = 0, scan = 0, index_id = 0, index_code = 0, lookup = 0;
    uint64_t found = 0;
    int64_t sum = 0;
};

// The engine's run, through the exported functions on one handle.
Figures engine_run(std::string const& path, uint64_t records) {
    // The runtime gets a pointer to this local, so it must be deleted before the function returns,
    // as happens below.
    QuietScreen screen;
    Runtime* rt = Runtime::create_instance(&screen);
    VmStack* stack = rt->get_main_stack();
    std::vector<fielddef_st> defs = tarvokit::bench::bench_table_fields();
    createopts_st opts{};
    opts.codepage = 1252;
    void* t = CreateTable(stack, String(path.c_str()), &opts, defs.data(), defs.size(), nullptr, 0);
    Figures f;

    // Holds "C-", seven digits and the terminator, 10 bytes. The remainder below is at most
    // 1000002, so the text is always 9 characters, the length passed to SetFieldText.
    char code[16];
    auto start = std::chrono::steady_clock::now();
    for (uint64_t r = 1; r <= records; ++r) {
        BeginAppendRecord(t, 0);
        SetFieldInt32(t, 0, static_cast<int>(r));
        // Scatters the codes, so the CODE tag is not built from keys already in order: record 1
        // gives C-0007919, record 126 C-0997794, and record 127 wraps round to C-0005710. The
        // values do not repeat until r passes 1000003.
        std::snprintf(code, sizeof code, "C-%07llu",
                      static_cast<unsigned long long>(r * 7919 % 1000003));
        SetFieldText(t, 1, code, 9, nullptr);
        SetFieldText(t, 2, "a customer name", 15, nullptr);
        SetFieldText(t, 3, "a city", 6, nullptr);
        SetFieldDouble(t, 4, 1234.5);
        SetFieldInt32(t, 5, 7);
        SetFieldMoneyString(t, 6, "1250", 4);
        SetFieldDateYMD(t, 7, 2023, 2, 24, false);
        SetFieldDateTimeYMDHIS(t, 8, 2023, 2, 24, 12, 0, 0);
        SetFieldLogical(t, 9, (r & 1) != 0);
        TableUpdate(stack, t, 0);
    }
    // Includes formatting the code text and the TableUpdate of every record, not the setters
    // alone.
    f.insert = seconds_since(start);

    SetDeleted(stack, false);
    for (int pass = 0; pass < 2; ++pass) {  // the first pass warms the page cache
        // Reset on each pass, or the sum would come out doubled and differ from SQLite's. The time
        // is overwritten likewise, so both describe the second pass.
        f.sum = 0;
        start = std::chrono::steady_clock::now();
        // Runs before any tag exists, so the records come in file order with no index involved.
        for (GotoTop(stack, t); !Eof(t); Skip(stack, t, skip_forward, 1)) f.sum += GetFieldInt32(t, 0);
        f.scan = seconds_since(start);
    }

    createopts_st tag_opts{};
    for (char const* field : {"ID", "CODE"}) {
        internal_indexdef_st d;
        d.name = String(field);
        d.key_expression = String(field);
        start = std::chrono::steady_clock::now();
        // The handle is an untyped pointer; the cast relies on CreateTable having returned a
        // Table_Object.
        static_cast<Table_Object*>(t)->create_index(stack, &tag_opts, &d);
        (std::strcmp(field, "ID") == 0 ? f.index_id : f.index_code) = seconds_since(start);
    }

    // The seeks below pass four-byte ID keys, so they depend on the order selected here and not on
    // CODE's.
    SelectIndex(stack, t, 0);
    // The fixed seed gives the same key sequence on every run with the same record count, so runs
    // can be compared.
    std::mt19937 random(1);
    uint8_t key[4];
    start = std::chrono::steady_clock::now();
    for (uint64_t n = 0; n < records; ++n) {
        // The remainder is 0 to records - 1, so adding 1 gives an ID that was appended. Keys may
        // repeat, and each repeat counts as its own hit, so found should equal records.
        keyI4(integer_type_st{static_cast<int64_t>(1 + random() % records)}, key, 4);
        if (SeekRawKey(stack, t, reinterpret_cast<char const*>(key), 4, seek_exact, seek_forward,
                       false))
            f.found += GetFieldInt32(t, 0) > 0;
    }
    f.lookup = seconds_since(start);

    // The table is closed while its runtime still exists, and the files are removed only after
    // both are gone.
    CloseTable(stack, t);
    rt->shutdown();
    delete rt;
    std::filesystem::remove(path);
    // Swaps the three-letter extension, x.dbf to x.cdx, to remove the index file too; path must
    // therefore end in three such letters.
    std::filesystem::remove(path.substr(0, path.size() - 3) + "cdx");
    return f;
}

// SQLite's run: the script's "name value" lines. False when it did not run.
bool sqlite_run(std::string const& path, uint64_t records, Figures* f, std::string* version) {
    std::string script = std::string(TARVOKIT_BENCH_DIR) + "/sqlite_bench.py";
    std::string command = "python3 '" + script + "' '" + path + "' " + std::to_string(records) +
                          " && python3 -c 'import sqlite3; print(\"version\", sqlite3.sqlite_version)'";
    // A missing python3 does not show here, since the shell itself still starts; it shows as a
    // nonzero status from pclose.
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return false;
    std::map<std::string, std::string> values;
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        char name[64], value[128];
        // The widths leave room for the terminators. Lines without two words are skipped, and a
        // repeated name keeps its last value.
        if (std::sscanf(line, "%63s %127s", name, value) == 2) values[name] = value;
    }
    if (pclose(out) != 0 || values.count("lookup") == 0) return false;
    f->insert = std::stod(values["insert"]);
    f->scan = std::stod(values["scan"]);
    f->index_id = std::stod(values["index_id"]);
    f->index_code = std::stod(values["index_code"]);
    f->lookup = std::stod(values["lookup"]);
    f->found = std::stoull(values["found"]);
    f->sum = std::stoll(values["sum"]);
    *version = values["version"];
    return true;
}

void row(char const* what, double engine, double sqlite, char const* unit, double per_unit) {
    std::printf("  %-34s %12.0f %-9s %12.0f %-9s %6.2fx\n", what, per_unit / engine, unit,
                per_unit / sqlite, unit, sqlite / engine);
}

// Prints the times themselves, so here the smaller figure is the better one, while the ratio still
// reads as in row.
void seconds_row(char const* what, double engine, double sqlite) {
    std::printf("  %-34s %12.3f %-9s %12.3f %-9s %6.2fx\n", what, engine, "s", sqlite, "s",
                sqlite / engine);
}

}  // namespace

// The values stay text, as they are only printed. If the file cannot be read, the result is just
// the two spaces.
std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

int compare_with_sqlite(uint64_t records) {
    // The process id keeps the files of benchmarks running at the same time apart.
    std::string base = (std::filesystem::temp_directory_path() /
                        ("tarvokit-bench-api-" + std::to_string(getpid()))).string();
    // The engine finishes before SQLite's script starts, so the two never compete for the machine.
    Figures engine = engine_run(base + ".dbf", records);
    Figures sqlite;
    std::string version;
    std::printf("\nagainst SQLite: %llu records, %ld cores, load average %s\n",
                static_cast<unsigned long long>(records), sysconf(_SC_NPROCESSORS_ONLN),
                load_average().c_str());
    if (!sqlite_run(base + ".sqlite", records, &sqlite, &version)) {
        std::printf("  python3 with sqlite3 did not run; the engine through the exported functions:\n"
                    "  inserts %.3f s, scan %.3f s, INDEX ON %.3f s and %.3f s, lookups %.3f s\n",
                    engine.insert, engine.scan, engine.index_id, engine.index_code, engine.lookup);
        // With no SQLite sum to compare, the engine's own hit count alone decides the result.
        return engine.found == records ? 0 : 1;
    }
    std::printf("  engine through the exported functions; SQLite %s through python3's sqlite3\n",
                version.c_str());
    std::printf("  %-34s %12s %-9s %12s %-9s %7s\n", "", "engine", "", "SQLite", "", "ratio");
    auto n = static_cast<double>(records);
    row("inserts (SQLite: one transaction)", engine.insert, sqlite.insert, "/s", n);
    row("full scan, one field per record", engine.scan, sqlite.scan, "rec/s", n);
    seconds_row("INDEX ON the integer field", engine.index_id, sqlite.index_id);
    seconds_row("INDEX ON the C(10) field", engine.index_code, sqlite.index_code);
    row("keyed lookups, one field read", engine.lookup, sqlite.lookup, "/s", n);
    std::printf("  (ratio: SQLite's time / the engine's; above 1 the engine is faster. SQLite's\n"
                "   lookup figure includes python3's own cost per call; its scan is one call\n"
                "   into the library, the engine's three exported calls per record.)\n");
    // Speed plays no part in the result: each side must find every key, and both scans must have
    // added up the same IDs.
    bool ok = engine.found == records && sqlite.found == records && engine.sum == sqlite.sum;
    if (!ok)
        std::printf("  results differ: found %llu / %llu, sums %lld / %lld\n",
                    static_cast<unsigned long long>(engine.found),
                    static_cast<unsigned long long>(sqlite.found),
                    static_cast<long long>(engine.sum), static_cast<long long>(sqlite.sum));
    return ok ? 0 : 1;
}
