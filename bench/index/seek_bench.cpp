// Seeks per second in a tag of a million integer keys held in a memory
// file: random exact seeks (all nodes cached after the first pass), walks
// through every key (the best of several, a walk being a few milliseconds),
// and the build of a second tag of the same keys through the sorter and the
// bottom-up build INDEX ON uses; then the same work in SQLite, each phase
// one statement of python3's sqlite3 (sqlite_index.py) over an index of the
// same keys, and the ratio of the engine's time to SQLite's.
//
// usage: bench_index [seek] [walk] [build] [--alone]   (no phase: all three)
// A single phase --alone (no SQLite side) is what a callgrind count of one
// phase runs; the tree the seeks and walks read is made by hand, outside
// the engine's own code.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "services/file.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"
#include "tables/index/key_codecs.h"
#include "tables/index/key_sorter.h"
#include "tarvokit/charset.h"

using namespace tarvokit;

namespace {

constexpr uint32_t key_count = 1000000;

void key_of(uint32_t i, uint8_t* out) { keyI4(integer_type_st{int64_t{i} * 2}, out, 4); }

struct Made {
    uint64_t offset;
    uint8_t key[4];
    uint32_t record;
};

// Leaves of compact entries, then interior levels, from offset 2048 on.
uint64_t build(IndexFile* file, Index* tag) {
    uint64_t next = 2048;
    std::vector<Made> level;
    index_node_st n;
    uint8_t prev[4], key[4];
    uint32_t i = 0;
    while (i < key_count) {
        tag->init_compact_node(&n, 4, key_count, 4, 4, true);
        n.offset = next;
        uint32_t area = idx_compact_area_offset + idx_compact_area;
        for (; i < key_count; ++i) {
            key_of(i, key);
            uint32_t dup = 0;
            if (n.count > 0)
                while (dup < 4 && key[dup] == prev[dup]) ++dup;
            uint32_t tail = 4 - dup;
            if (n.free_bytes < tail + n.bytes_per_entry) break;
            area -= tail;
            std::memcpy(n.raw + area, key + dup, tail);
            write_compact_node_info(&n, n.count, i + 1, dup, 0);
            n.free_bytes -= tail + n.bytes_per_entry;
            ++n.count;
            std::memcpy(prev, key, 4);
        }
        n.left = level.empty() ? idx_no_sibling : level.back().offset;
        n.right = i < key_count ? next + idx_node_size : idx_no_sibling;
        file->write_node(&n);
        Made m{next, {}, i};
        std::memcpy(m.key, prev, 4);
        level.push_back(m);
        next += idx_node_size;
    }
    while (level.size() > 1) {
        std::vector<Made> up;
        for (size_t j = 0; j < level.size(); j += 41) {
            tag->init_basic_node(&n, 4, false);
            n.offset = next;
            size_t end = std::min(level.size(), j + 41);
            for (size_t k = j; k < end; ++k) {
                uint8_t* at = n.raw + 12 + n.count * 12;
                std::memcpy(at, level[k].key, 4);
                uint32_t r = __builtin_bswap32(level[k].record), o = __builtin_bswap32(static_cast<uint32_t>(level[k].offset));
                std::memcpy(at + 4, &r, 4);
                std::memcpy(at + 8, &o, 4);
                ++n.count;
            }
            n.root = level.size() <= 41;
            file->write_node(&n);
            Made m{next, {}, level[end - 1].record};
            std::memcpy(m.key, level[end - 1].key, 4);
            up.push_back(m);
            next += idx_node_size;
        }
        level = up;
    }
    return level[0].offset;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double seek_phase(Index* tag, IndexFile* file) {
    double rate = 0;
    index_node_st node;
    key_iterator_st it;
    std::mt19937 random(1);
    uint8_t key[4];
    for (int pass = 0; pass < 2; ++pass) {
        auto t0 = std::chrono::steady_clock::now();
        uint32_t found = 0;
        for (uint32_t n = 0; n < key_count; ++n) {
            key_of(random() % key_count, key);
            found += tag->seek(key, 4, &node, &it, seek_forward, seek_exact) == seek_found;
        }
        double s = seconds_since(t0);
        std::printf("pass %d: %u random seeks, %u found, %.0f seeks/s, %zu nodes cached\n", pass,
                    key_count, found, key_count / s, file->cache().size());
        rate = key_count / s;
    }
    return rate;
}

double walk_phase(Index* tag) {
    constexpr int walks = 10;
    index_node_st node;
    key_iterator_st it;
    uint32_t walked = 0;
    double best = 1e9;
    for (int w = 0; w < walks; ++w) {
        auto t0 = std::chrono::steady_clock::now();
        walked = 0;
        for (tag->go_top(&node, &it); it.entry < node.count; tag->go_next(&node, &it)) ++walked;
        best = std::min(best, seconds_since(t0));
    }
    std::printf("walk: %u keys, %.0f keys/s (best of %d)\n", walked, walked / best, walks);
    return walked / best;
}

// The keys in a shuffled order, sorted, then written as a tag.
double build_phase() {
    File* f = create_file(String("memory:///built.cdx"), FileRead | FileWrite);
    IndexFile file(f, get_charset_by_codepage(1252, false));
    idx_header_st h;
    h.key_length = 4;
    h.compact = h.compound = h.machine = true;
    file.write_header(&h, 0);
    file.write_header(&h, 1024);
    Index tag(&file, 1024);
    tag.bind_key(IndexKeyType::integer, false, false);
    std::vector<uint32_t> order(key_count);
    for (uint32_t i = 0; i < key_count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(2));
    file.lock();
    tag.start_over(key_count);
    auto t0 = std::chrono::steady_clock::now();
    KeySorter sorter(4, KeySorter::default_budget, key_count);
    uint8_t key[4];
    for (uint32_t r = 1; r <= key_count; ++r) {
        key_of(order[r - 1], key);
        sorter.add(key, r);
    }
    sorter.finish();
    double sorted = seconds_since(t0);
    auto t1 = std::chrono::steady_clock::now();
    tag.build_sorted(&sorter, key_count);
    double built = seconds_since(t1);
    file.unlock();
    index_node_st node;
    key_iterator_st it;
    uint32_t walked = 0;
    for (tag.go_top(&node, &it); it.entry < node.count; tag.go_next(&node, &it)) ++walked;
    std::printf("build: %u keys (%u walked back), sorted at %.0f keys/s, written at %.0f keys/s\n",
                key_count, walked, key_count / sorted, key_count / built);
    return key_count / (sorted + built);
}

// SQLite's keys per second of each phase asked for, and its version; empty
// when python3 or its sqlite3 module did not run.
std::map<std::string, std::string> sqlite_side(std::string const& phases) {
    std::string command = "python3 '" + std::string(TARVOKIT_BENCH_DIR) + "/sqlite_index.py' " +
                          std::to_string(key_count) + phases;
    std::map<std::string, std::string> values;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return values;
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        char name[64], value[128];
        if (std::sscanf(line, "%63s %127s", name, value) == 2) values[name] = value;
    }
    if (pclose(out) != 0) values.clear();
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, double> engine;
    bool alone = false;
    std::string asked;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--alone") alone = true;
        else asked += std::string(" ") + argv[i];
    }
    auto wanted = [&](char const* phase) {
        return asked.empty() || asked.find(std::string(" ") + phase) != std::string::npos;
    };
    if (wanted("seek") || wanted("walk")) {
        File* f = create_file(String("memory:///bench.cdx"), FileRead | FileWrite);
        IndexFile file(f, get_charset_by_codepage(1252, false));
        idx_header_st h;
        h.key_length = 4;
        h.compact = h.compound = h.machine = true;
        h.root = 2048;
        file.write_header(&h, 0);
        file.write_header(&h, 1024);
        Index tag(&file, 1024);
        tag.bind_key(IndexKeyType::integer, false, false);
        tag.header().root = build(&file, &tag);
        file.write_header(&tag.header(), 1024);
        if (wanted("seek")) engine["seek"] = seek_phase(&tag, &file);
        if (wanted("walk")) engine["walk"] = walk_phase(&tag);
    }
    if (wanted("build")) engine["build"] = build_phase();
    if (alone) return 0;

    auto sqlite = sqlite_side(asked);
    if (sqlite.empty()) {
        std::printf("\nSQLite: python3 with its sqlite3 module did not run\n");
        return 0;
    }
    std::printf("\nagainst SQLite %s (python3's sqlite3, in memory), %ld cores, load %s\n",
                sqlite["version"].c_str(), sysconf(_SC_NPROCESSORS_ONLN), load_average().c_str());
    std::printf("  %-6s %14s %14s %18s\n", "", "engine keys/s", "SQLite keys/s", "engine / SQLite");
    for (auto const& [phase, rate] : engine) {
        double theirs = std::stod(sqlite[phase]);
        std::printf("  %-6s %14.0f %14.0f %17.2fx\n", phase.c_str(), rate, theirs, theirs / rate);
    }
    return 0;
}
