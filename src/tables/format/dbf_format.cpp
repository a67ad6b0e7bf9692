// The .dbf layout tables: versions, code-page marks, type letters, memo
// extensions; the header's load and store and its last-update date.
#include "tables/format/dbf_format.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/zone_setting.h"
#include "tables/format/byte_order.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

constexpr dbf_version_st version_table[] = {
    {0x02, FieldSetupMap::none, false, 0x40000000},
    {0x03, FieldSetupMap::dbase, false, 0x40000000},
    {0xF5, FieldSetupMap::dbase, false, 0x40000000},
    {0x30, FieldSetupMap::v30, true, 0x7FFFFFFE},
    {0x31, FieldSetupMap::v30, true, 0x7FFFFFFE},
    {0x32, FieldSetupMap::v32, true, 0x7FFFFFFE},
};

struct mark_st {
    uint8_t mark;
    uint16_t codepage;
};

constexpr mark_st mark_table[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x64, 852},   {0x65, 866},
    {0x66, 865},   {0x67, 861},   {0x68, 895},   {0x96, 10007}, {0x97, 10029}, {0x69, 620},
    {0x6A, 737},   {0x6B, 857},   {0x78, 950},   {0x79, 949},   {0x7A, 936},   {0x7B, 932},
    {0x7C, 874},   {0x7D, 1255},  {0x7E, 1256},  {0x98, 10006}, {0xC8, 1250},  {0xC9, 1251},
    {0xCA, 1254},  {0xCB, 1253},  {0xF1, 65001},
};
static_assert(sizeof(mark_table) / sizeof(mark_table[0]) == 27);

// Type code - 1 to letter.
constexpr char type_letters[] = "WCIYDTBGLMNFQV";

struct memo_extension_st {
    char const* table;
    char const* memo;
};

constexpr memo_extension_st memo_extensions[] = {
    {"dbf", "fpt"}, {"scx", "sct"}, {"vcx", "vct"}, {"mnx", "mnt"}, {"dbc", "dct"}, {"frx", "frt"},
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The time of day at which the engine was loaded, in local time.
struct load_time_st {
    int hour, minute, second;
};

load_time_st const& engine_load_time() {
    static load_time_st const t = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return load_time_st{local.tm_hour, local.tm_min, local.tm_sec};
    }();
    return t;
}
[[maybe_unused]] load_time_st const& load_time_at_startup = engine_load_time();

constexpr int64_t ticks_per_second = 10'000'000;

}  // namespace

dbf_version_st const* find_dbf_version(uint8_t version) {
    for (auto const& row : version_table)
        if (row.version == version) return &row;
    return nullptr;
}

int codepage_of_mark(int mark) {
    for (auto const& row : mark_table)
        if (row.mark == mark) return row.codepage;
    return 0;
}

int mark_of_codepage(int codepage) {
    for (auto const& row : mark_table)
        if (row.codepage == codepage) return row.mark;
    return 0;
}

int field_type_code(char letter) {
    for (int i = 0; type_letters[i] != 0; ++i)
        if (type_letters[i] == letter) return i + 1;
    return 0;
}

char field_type_letter(int code) {
    return code >= 1 && code <= 14 ? type_letters[code - 1] : 0;
}

char const* memo_extension_of(std::string_view ext) {
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    if (ext.size() != 3) return nullptr;
    for (auto const& row : memo_extensions) {
        bool same = true;
        for (size_t i = 0; i < 3; ++i) same = same && ascii_lower(ext[i]) == row.table[i];
        if (same) return row.memo;
    }
    return nullptr;
}

void __itoa_padl0(char* buffer, size_t width, uint64_t value) {
    for (size_t i = width; i > 0; --i) {
        buffer[i - 1] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    TARVOKIT_ASSERT(value == 0);
}

void load_dbf_header(uint8_t const* b, dbf_header_st* out) {
    out->version = b[0];
    out->year = b[1];
    out->month = b[2];
    out->day = b[3];
    out->record_count = load_le32(b + 4);
    out->header_length = load_le16(b + 8);
    out->record_length = load_le16(b + 10);
    out->kept = load_le64(b + 20);
    out->flags = b[28];
    out->mark = b[29];
}

void store_dbf_header(dbf_header_st const& h, uint8_t* b) {
    for (size_t i = 0; i < dbf_header_size; ++i) b[i] = 0;
    b[0] = h.version;
    b[1] = h.year;
    b[2] = h.month;
    b[3] = h.day;
    store_le32(b + 4, h.record_count);
    store_le16(b + 8, h.header_length);
    store_le16(b + 10, h.record_length);
    store_le64(b + 20, h.kept);
    b[28] = h.flags & (table_flag_structural_index | table_flag_memo);
    b[29] = h.mark;
}

int dbf_header_year(int byte, int current_year) {
    if (byte >= 100) return 1900 + byte;
    int year = current_year / 100 * 100 + byte;
    return year > current_year ? year - 100 : year;
}

// A shared table's header is read again at every append and most reads;
// its date rarely changes, and mktime looks at the zone file each time, so
// the last answer is kept per thread for the same date in the same year and
// the same TZ setting.
int64_t dbf_moment_from_header(uint8_t year, uint8_t month, uint8_t day) {
    TARVOKIT_TRACE();
    int this_year, this_month, this_day;
    dbf_date_of_moment(dbf_moment_now(), &this_year, &this_month, &this_day);
    struct last_moment_st {
        int current_year = -1;
        uint8_t year = 0, month = 0, day = 0;
        int64_t moment = 0;
        uint64_t zone = 0;
    };
    thread_local last_moment_st last;
    uint64_t zone = zone_setting_generation();
    if (last.current_year == this_year && last.year == year && last.month == month &&
        last.day == day && last.zone == zone)
        return last.moment;
    load_time_st const& at = engine_load_time();
    std::tm t{};
    t.tm_year = dbf_header_year(year, this_year) - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = at.hour;
    t.tm_min = at.minute;
    t.tm_sec = at.second;
    t.tm_isdst = -1;
    int64_t moment = static_cast<int64_t>(std::mktime(&t)) * ticks_per_second;
    last.current_year = this_year;
    last.year = year;
    last.month = month;
    last.day = day;
    last.moment = moment;
    last.zone = zone;
    return moment;
}

int64_t dbf_moment_now() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * ticks_per_second + ts.tv_nsec / 100;
}

namespace {

// The local day holding a second: its first and last second, and its date.
struct local_day_st {
    std::time_t first = 1;
    std::time_t last = 0;  // none
    int year = 0, month = 0, day = 0;
    uint64_t zone = 0;  // zone_setting_generation() it was found under
};

bool same_day(std::tm const& a, std::tm const& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// The day of `seconds` from its local time, when that day runs 00:00:00 to
// 23:59:59 at one offset from UTC (not on a day the clocks change); an
// empty day otherwise.
local_day_st local_day_of(std::time_t seconds, std::tm const& local) {
    local_day_st d;
    std::time_t first = seconds - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    std::time_t last = first + 86399;
    std::tm at_first{}, at_last{};
    localtime_r(&first, &at_first);
    localtime_r(&last, &at_last);
    if (!same_day(at_first, local) || !same_day(at_last, local) ||
        at_first.tm_gmtoff != local.tm_gmtoff || at_last.tm_gmtoff != local.tm_gmtoff ||
        at_first.tm_hour != 0 || at_first.tm_min != 0 || at_first.tm_sec != 0)
        return d;
    d.first = first;
    d.last = last;
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    return d;
}

}  // namespace

// A table's header takes the date of its last change at every append:
// the local day last found is kept per thread, with the TZ setting it was
// found under, and a moment inside it costs a compare.
void dbf_date_of_moment(int64_t moment, int* year, int* month, int* day) {
    std::time_t seconds = static_cast<std::time_t>(moment / ticks_per_second);
    thread_local local_day_st last;
    uint64_t zone = zone_setting_generation();
    if (seconds >= last.first && seconds <= last.last && last.zone == zone) {
        *year = last.year;
        *month = last.month;
        *day = last.day;
        return;
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    *year = local.tm_year + 1900;
    *month = local.tm_mon + 1;
    *day = local.tm_mday;
    last = local_day_of(seconds, local);
    last.zone = zone;
}

}  // namespace tarvokit
