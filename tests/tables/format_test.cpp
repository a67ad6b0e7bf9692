// The .dbf layout tables and the header's date and byte order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tables/format/byte_order.h"
#include "tables/format/dbf_format.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

TEST(DbfFormat, VersionsDecideBacklinkLockBaseAndSetupTable) {
    struct row { uint8_t version; bool known; bool backlink; uint64_t base; FieldSetupMap map; };
    // For the versions that are not known, the last three columns are fillers; the loop goes on
    // before it compares them.
    row const rows[] = {
        {0x02, true, false, 0x40000000, FieldSetupMap::none},
        {0x03, true, false, 0x40000000, FieldSetupMap::dbase},
        {0xF5, true, false, 0x40000000, FieldSetupMap::dbase},
        {0x30, true, true, 0x7FFFFFFE, FieldSetupMap::v30},
        {0x31, true, true, 0x7FFFFFFE, FieldSetupMap::v30},
        {0x32, true, true, 0x7FFFFFFE, FieldSetupMap::v32},
        {0x04, false, false, 0, FieldSetupMap::none}, {0x83, false, false, 0, FieldSetupMap::none},
        {0x8B, false, false, 0, FieldSetupMap::none}, {0x00, false, false, 0, FieldSetupMap::none},
    };
    for (row const& r : rows) {
        dbf_version_st const* v = find_dbf_version(r.version);
        // An assertion that ends the test, since v is dereferenced below whenever the row is
        // known.
        ASSERT_EQ(v != nullptr, r.known) << int(r.version);
        if (!v) continue;
        EXPECT_EQ(v->has_backlink, r.backlink);
        EXPECT_EQ(v->lock_base, r.base);
        EXPECT_EQ(v->setup, r.map);
    }
}

TEST(DbfFormat, CodePageMarksMapBothWays) {
    int const marks[][2] = {{0x01, 437},  {0x03, 1252}, {0x69, 620},  {0x7C, 874},
                            {0xC8, 1250}, {0xC9, 1251}, {0xF1, 65001}, {0x98, 10006}};
    for (auto const& m : marks) {
        EXPECT_EQ(codepage_of_mark(m[0]), m[1]);
        EXPECT_EQ(mark_of_codepage(m[1]), m[0]);
    }
    // Counts all marks that have a code page, so an entry added to or lost from the table is
    // noticed even if it is not among the pairs above.
    int listed = 0;
    for (int mark = 0; mark < 256; ++mark) listed += codepage_of_mark(mark) != 0;
    EXPECT_EQ(listed, 27);
    // Zero means "none" in both directions: no code page for mark 0, no mark for code page 1200.
    EXPECT_EQ(codepage_of_mark(0), 0);
    EXPECT_EQ(mark_of_codepage(1200), 0);
}

TEST(DbfFormat, TypeLettersAndCodes) {
    // The order is the point: the letter at position code - 1 belongs to the code, from W for 1 to
    // V for 14.
    char const letters[] = "WCIYDTBGLMNFQV";
    for (int code = 1; code <= 14; ++code) {
        EXPECT_EQ(field_type_letter(code), letters[code - 1]);
        EXPECT_EQ(field_type_code(letters[code - 1]), code);
    }
    EXPECT_EQ(field_type_code('0'), 0);
    EXPECT_EQ(field_type_code('P'), 0);
    EXPECT_EQ(field_type_letter(0), 0);
    EXPECT_EQ(field_type_letter(15), 0);
}

TEST(DbfFormat, MemoExtensionsIgnoreCase) {
    EXPECT_STREQ(memo_extension_of("dbf"), "fpt");
    // A leading dot is accepted, and case does not matter.
    EXPECT_STREQ(memo_extension_of(".DBF"), "fpt");
    EXPECT_STREQ(memo_extension_of("Scx"), "sct");
    EXPECT_STREQ(memo_extension_of("vcx"), "vct");
    EXPECT_STREQ(memo_extension_of("mnx"), "mnt");
    EXPECT_STREQ(memo_extension_of("dbc"), "dct");
    EXPECT_STREQ(memo_extension_of("frx"), "frt");
    EXPECT_EQ(memo_extension_of("xyz"), nullptr);
    // The whole extension has to match; a known one with a letter more is not found.
    EXPECT_EQ(memo_extension_of("dbff"), nullptr);
    EXPECT_EQ(memo_extension_of(""), nullptr);
}

TEST(DbfFormat, ItoaPadl0) {
    char buf[9] = {};
    __itoa_padl0(buf, 8, 20240229);
    EXPECT_STREQ(buf, "20240229");
    __itoa_padl0(buf, 4, 7);
    // Only the four characters just written are compared, because the rest of the earlier date
    // still follows them in buf.
    EXPECT_EQ(std::string(buf, 4), "0007");
    // 100 does not fit in two digits; that raises an assertion instead of dropping a digit.
    EXPECT_THROW(__itoa_padl0(buf, 2, 100), assert_failed_exception);
}

TEST(DbfFormat, HeaderStoreZeroesReservedBytesAndKeepsBytes20To27) {
    uint8_t bytes[32];
    // A fill that is neither 0 nor 0xFF makes it visible which bytes the store clears and which it
    // carries through.
    std::memset(bytes, 0xAB, sizeof bytes);
    dbf_header_st h{};
    load_dbf_header(bytes, &h);
    EXPECT_EQ(h.kept, 0xABABABABABABABABull);
    h.flags = 0xFF;
    uint8_t out[32];
    store_dbf_header(h, out);
    for (int i = 12; i < 20; ++i) EXPECT_EQ(out[i], 0) << i;
    for (int i = 20; i < 28; ++i) EXPECT_EQ(out[i], 0xAB) << i;
    EXPECT_EQ(out[28], 0x03);  // bits 2-7 written as zero
    EXPECT_EQ(out[30], 0);
    EXPECT_EQ(out[31], 0);
    EXPECT_EQ(load_le32(out + 4), 0xABABABABu);
}

// Bytes of 100 and more are years since 1900; smaller ones the latest year
// not after the current one that ends in those digits.
TEST(DbfFormat, HeaderYear) {
    // Columns are the header byte, the current year and the expected year. In 2026 the byte 27
    // means 1927, as 2027 is still to come, while 114 is simply 1900 + 114 = 2014.
    int const cases[][3] = {
        {19, 2026, 2019}, {26, 2026, 2026}, {27, 2026, 1927}, {98, 2026, 1998},
        {0, 2026, 2000},  {114, 2026, 2014}, {117, 2026, 2017}, {120, 2026, 2020},
        {99, 2100, 2099}, {0, 2100, 2100},
    };
    for (auto const& c : cases) EXPECT_EQ(dbf_header_year(c[0], c[1]), c[2]) << c[0];
}

TEST(DbfFormat, LastUpdateRoundTripsAndRollsOver) {
    int y, m, d;
    dbf_date_of_moment(dbf_moment_from_header(19, 11, 6), &y, &m, &d);
    EXPECT_EQ(y, 2019);
    EXPECT_EQ(m, 11);
    EXPECT_EQ(d, 6);
    // Day 32 of December is not refused but carried over into 1 January of the next year.
    dbf_date_of_moment(dbf_moment_from_header(19, 12, 32), &y, &m, &d);
    EXPECT_EQ(y, 2020);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
}

// The date of a moment is kept for the rest of its local day: moments
// around midnights, on the days the clocks change and after a change of
// TZ give the date the local time gives.
TEST(DbfFormat, DateOfMomentFollowsLocalTimeOverMidnightsAndZones) {
    char const* saved = std::getenv("TZ");
    // Copied, because the setenv calls below may overwrite the text that getenv points to.
    std::string kept = saved ? saved : "";
    // Moments count ten million ticks to the second; the probes work in seconds and multiply.
    constexpr int64_t tick = 10'000'000;
    // 2024-03-31 00:00:00 UTC, the day Europe's clocks go forward.
    constexpr int64_t base = 1711843200;
    auto probe = [](int64_t at) {
        std::time_t t = static_cast<std::time_t>(at);
        std::tm local{};
        localtime_r(&t, &local);
        int y, m, d;
        dbf_date_of_moment(at * tick, &y, &m, &d);
        // Year, month and day are packed into one number, such as 20240331, so a single comparison
        // covers all three.
        ASSERT_EQ(y * 10000 + m * 100 + d,
                  (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday)
            << at;
    };
    int64_t last = base;
    for (char const* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "UTC0",
                             "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        // Asks for the same moment again under the new zone, where a date kept from the old zone
        // could be wrong.
        probe(last);  // inside the day the last zone kept
        // The step does not divide a day evenly, so the probes fall at different times on each of
        // the four days; the seconds on either side are tried too.
        for (int64_t s = base - 2 * 86400; s < base + 2 * 86400; s += 1789)
            for (int64_t at : {s, s + 1, s - 1}) probe(at);
        // The last moment the loop stays near, probed once more so that its day is the one kept
        // when the zone changes.
        last = base + 2 * 86400 - 1789;
        probe(last);
    }
    // A variable that was not set is removed again, not set to an empty text, and tzset makes the
    // C library take up the restored zone.
    if (saved) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(DbfFormat, ByteOrder) {
    uint8_t b[8];
    store_be32(b, 0x0000000A);
    EXPECT_EQ(b[3], 0x0A);
    EXPECT_EQ(load_be32(b), 0x0Au);
    store_be16(b, 0x0040);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x40);
    store_le32(b, 0x01020304);
    EXPECT_EQ(b[0], 0x04);
    // Only the first two bytes, 04 and 03, are read, low byte first, which gives the lower half of
    // the number stored above.
    EXPECT_EQ(load_le16(b), 0x0304);
}

}  // namespace
}  // namespace tarvokit
