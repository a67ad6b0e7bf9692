// The TZ watch: every way the environment changes, and whether the
// generation moves exactly when TZ's value (or its absence) does.
#include "platform/zone_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tarvokit {
namespace {

// The steps form one sequence: each starts from the environment the previous one left, so moving
// or removing a step can change what later ones should expect. The last two treat an empty TZ and
// an absent one as different settings.
TEST(ZoneSetting, GenerationMovesExactlyWhenTzChanges) {
    char const* saved = std::getenv("TZ");
    // Copied because the steps overwrite or remove the variable, and the text saved points to may
    // not survive that. Afterwards saved only tells whether TZ was set at all.
    std::string kept = saved ? saved : "";
    // putenv puts this very array into the environment instead of a copy, so it must outlive the
    // call; hence static.
    static char put_tz[] = "TZ=Asia/Tokyo";
    static char put_other[] = "TARVOKIT_ZONE_TEST_C=3";
    struct Step {
        char const* what;
        std::function<void()> change;
        bool tz_changes;
    };
    std::vector<Step> const steps = {
        {"unset TZ", [] { unsetenv("TZ"); }, saved != nullptr},
        {"add another name", [] { setenv("TARVOKIT_ZONE_TEST_A", "1", 1); }, false},
        {"add TZ at the end", [] { setenv("TZ", "UTC0", 1); }, true},
        {"same value again", [] { setenv("TZ", "UTC0", 1); }, false},
        {"new value", [] { setenv("TZ", "CET-1CEST", 1); }, true},
        {"add names after TZ",
         [] {
             for (int i = 0; i < 40; ++i)
                 setenv(("TARVOKIT_ZONE_TEST_N" + std::to_string(i)).c_str(), "x", 1);
         },
         false},
        {"an earlier value", [] { setenv("TZ", "UTC0", 1); }, true},
        {"remove a name before TZ", [] { unsetenv("TARVOKIT_ZONE_TEST_A"); }, false},
        {"putenv TZ", [] { putenv(put_tz); }, true},
        {"unset TZ again", [] { unsetenv("TZ"); }, true},
        {"put another name", [] { putenv(put_other); }, false},
        // The same number of names as before, TZ now among them.
        {"remove one, add TZ",
         [] {
             // One name goes and one comes, so a watch that compared only the number of names
             // would miss this change.
             unsetenv("TARVOKIT_ZONE_TEST_C");
             setenv("TZ", "EST5EDT", 1);
         },
         true},
        {"remove the names after TZ",
         [] {
             for (int i = 0; i < 40; ++i)
                 unsetenv(("TARVOKIT_ZONE_TEST_N" + std::to_string(i)).c_str());
         },
         false},
        {"TZ empty", [] { setenv("TZ", "", 1); }, true},
        {"TZ absent", [] { unsetenv("TZ"); }, true},
    };
    // Only differences from this starting value count; the number itself is not checked.
    uint64_t generation = zone_setting_generation();
    for (Step const& step : steps) {
        step.change();
        uint64_t now = zone_setting_generation();
        EXPECT_EQ(now != generation, step.tz_changes) << step.what;
        // Asking again with nothing changed must give the same number, so the query itself does
        // not move it.
        EXPECT_EQ(zone_setting_generation(), now) << step.what;
        generation = now;
    }
    // An absent TZ is removed again, not set to the empty text in kept, because the two are
    // different settings.
    if (saved) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
}

}  // namespace
}  // namespace tarvokit
