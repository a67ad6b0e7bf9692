// Reading field values in a file-order scan: a table of N, I, D, T, L and
// C fields in a memory file, scanned from the top with every non-text
// field read, against copying the same records straight from the file.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "services/file.h"
#include "tables/dbf/dbf_file.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/variant.h"

using namespace tarvokit;

namespace {

fielddef_st def(int code, char const* name, uint64_t width, int64_t decimals) {
    fielddef_st d{};
    d.type = static_cast<uint8_t>(code);
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.width_omitted = width == 0;
    d.width = width;
    d.decimals_omitted = decimals < 0;
    d.decimals = decimals < 0 ? 0 : static_cast<uint64_t>(decimals);
    return d;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    constexpr uint32_t records = 500000;
    std::vector<fielddef_st> defs = {def(11, "AMOUNT", 12, 2), def(3, "QTY", 0, -1),
                                     def(5, "DAY", 0, -1), def(6, "STAMP", 0, -1),
                                     def(9, "FLAG", 0, -1), def(2, "NAME", 20, -1)};
    createopts_st opts{};
    opts.codepage = 1252;

    // One record made through the setters of a new table, then the table's
    // header followed by that record many times, opened as a table.
    std::unique_ptr<DbfFile> table(DbfFile::create(create_file(String("memory:///bench.dbf"), 0),
                                                   &opts, defs.data(), defs.size()));
    uint64_t header = table->header_length(), length = table->record_length();
    table->go_top();
    table->set_numeric(0, numeric_type_st{12345.67, 2});
    table->set_integer(1, integer_type_st{42});
    table->set_date(2, date_st{2460000});
    table->set_datetime(3, datetime_st{2460000, 43200000});
    table->set_logical(4, true);
    table->set_string(5, String("a name"));
    std::vector<uint8_t> bytes(header + records * length);
    table->get_file()->readex(0, bytes.data(), header);
    for (uint32_t r = 0; r < records; ++r)
        std::memcpy(&bytes[header + r * length], table->current_image(), length);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(records >> (8 * i));
    File* source = create_file(String("memory:///scan.dbf"), 0);
    source->writeex(0, bytes.data(), bytes.size());
    table.reset(DbfFile::open(source));

    auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> window(136 * length);
    uint64_t raw = 0;
    for (uint64_t at = header; at < bytes.size(); at += window.size())
        raw += source->readex(static_cast<int64_t>(at), window.data(), window.size());
    double raw_seconds = seconds_since(start);

    start = std::chrono::steady_clock::now();
    double sum = 0;
    uint64_t scanned = 0;
    for (table->go_top(); !table->eof(); table->go_next()) {
        for (size_t n = 0; n < 5; ++n) {
            Variant v;
            table->get_variant(n, &v);
            sum += v.type == type_numeric ? v.n.value : v.type == type_integer ? v.i.value : 0;
        }
        ++scanned;
    }
    double scan_seconds = seconds_since(start);

    std::printf("records %llu (raw bytes %llu)\n", static_cast<unsigned long long>(scanned),
                static_cast<unsigned long long>(raw));
    std::printf("raw read      %8.1f ns/record\n", raw_seconds * 1e9 / records);
    std::printf("scan + 5 gets %8.1f ns/record (checksum %.0f)\n", scan_seconds * 1e9 / records, sum);
    return 0;
}
