// FieldSite: the answer a name's read keeps for one cursor field layout,
// one word holding serial and field number together.
#include <gtest/gtest.h>

#include <cstdint>

#include "program/field_site.h"

namespace tarvokit::test {
namespace {

constexpr uint64_t highest_serial = (uint64_t{1} << 48) - 2;  // 2^48-1 is the fresh site's

TEST(FieldSite, AnswersOnlyForTheSerialItKept) {
    struct Case {
        uint64_t kept_serial;
        int kept_field;
        uint64_t asked;
        int expected;
    } const cases[] = {
        {1, 0, 1, 0},
        {1, 0, 2, FieldSite::unknown},
        {2, 7, 1, FieldSite::unknown},
        {5, FieldSite::no_field, 5, FieldSite::no_field},
        {5, FieldSite::no_field, 4, FieldSite::unknown},
        {5, FieldSite::no_field, 6, FieldSite::unknown},
        {9, 0xfffe, 9, 0xfffe},
        {9, 0xfffe, 10, FieldSite::unknown},
        {highest_serial, 3, highest_serial, 3},
        {highest_serial, 3, 1, FieldSite::unknown},
        {1, 3, highest_serial, FieldSite::unknown},
        {uint64_t{1} << 32, 12, uint64_t{1} << 32, 12},
        {uint64_t{1} << 32, 12, (uint64_t{1} << 32) + 1, FieldSite::unknown},
    };
    for (Case const& c : cases) {
        FieldSite site;
        site.remember(c.kept_serial, c.kept_field);
        EXPECT_EQ(site.lookup(c.asked), c.expected)
            << "kept " << c.kept_serial << "/" << c.kept_field << ", asked " << c.asked;
    }
}

TEST(FieldSite, AFreshSiteAndAnswersNotKeptAnswerNothing) {
    FieldSite fresh;
    for (uint64_t serial : {uint64_t{0}, uint64_t{1}, uint64_t{1} << 40, highest_serial})
        EXPECT_EQ(fresh.lookup(serial), FieldSite::unknown) << serial;

    // Serial 0 (a table asked by name) and field numbers past the word's
    // half are never kept: the site keeps what it had.
    FieldSite site;
    site.remember(4, 2);
    site.remember(0, 1);
    site.remember(4, 0xffff);
    site.remember(4, -2);
    EXPECT_EQ(site.lookup(4), 2);
    EXPECT_EQ(site.lookup(0), FieldSite::unknown);
    site.remember(6, 1);
    EXPECT_EQ(site.lookup(6), 1);
    EXPECT_EQ(site.lookup(4), FieldSite::unknown);
}

}  // namespace
}  // namespace tarvokit::test
