// The allocator's set-up: the delay before freed pages go back to the
// kernel is the engine's own from load on, and a delay the user set in
// the environment, under either of its names and in any letter case, is
// left alone.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "platform/allocator.h"

#ifdef TARVOKIT_MIMALLOC
#include <mimalloc.h>
#endif

namespace tarvokit {
namespace {

TEST(Allocator, FindsAnOptionInTheEnvironmentUnderItsFullNameOnly) {
    struct Case {
        char const* entry;
        bool found;
    };
    Case const cases[] = {
        {"MIMALLOC_PURGE_DELAY=100", true},
        {"mimalloc_purge_delay=0", true},
        {"MiMalloc_Purge_Delay=", true},
        {"MIMALLOC_PURGE_DELAYS=100", false},  // another option's name
        {"MIMALLOC_PURGE_DELA=100", false},
        {"MIMALLOC_PURGE_DELAY", false},       // no value
        {"XMIMALLOC_PURGE_DELAY=1", false},
        {"PURGE_DELAY=1", false},
        {"MIMALLOC_=1", false},
    };
    for (Case const& c : cases) {
        char const* env[] = {"HOME=/root", c.entry, nullptr};
        EXPECT_EQ(allocator_option_in_environment(env, "purge_delay"), c.found) << c.entry;
    }
    char const* empty[] = {nullptr};
    EXPECT_FALSE(allocator_option_in_environment(empty, "purge_delay"));
    EXPECT_FALSE(allocator_option_in_environment(nullptr, "purge_delay"));
}

#ifdef TARVOKIT_MIMALLOC
#if MI_MALLOC_VERSION >= 210
constexpr mi_option_t purge_delay = mi_option_purge_delay;
#else
constexpr mi_option_t purge_delay = mi_option_decommit_delay;
#endif

TEST(Allocator, SetsThePurgeDelayUnlessTheEnvironmentDoes) {
    // With neither name in this program's environment, the engine's load set it.
    if (getenv("MIMALLOC_PURGE_DELAY") != nullptr || getenv("MIMALLOC_DECOMMIT_DELAY") != nullptr)
        GTEST_SKIP() << "the environment sets the delay";
    EXPECT_EQ(mi_option_get(purge_delay), allocator_purge_delay_ms);
    EXPECT_FALSE(mi_option_is_enabled(mi_option_show_errors));

    for (char const* name : {"MIMALLOC_PURGE_DELAY", "mimalloc_decommit_delay"}) {
        SCOPED_TRACE(name);
        mi_option_set(purge_delay, 7);  // as mimalloc would have read it
        setenv(name, "7", 1);
        allocator_start();
        EXPECT_EQ(mi_option_get(purge_delay), 7);
        unsetenv(name);
    }
    allocator_start();
    EXPECT_EQ(mi_option_get(purge_delay), allocator_purge_delay_ms);
}

TEST(Allocator, AsksForHugePagesUnlessTheEnvironmentSaysOtherwise) {
    if (getenv("MIMALLOC_LARGE_OS_PAGES") != nullptr)
        GTEST_SKIP() << "the environment sets the option";
    EXPECT_TRUE(mi_option_is_enabled(mi_option_large_os_pages));
    mi_option_disable(mi_option_large_os_pages);  // as mimalloc would have read "0"
    setenv("mimalloc_large_os_pages", "0", 1);
    allocator_start();
    EXPECT_FALSE(mi_option_is_enabled(mi_option_large_os_pages));
    unsetenv("mimalloc_large_os_pages");
    allocator_start();
    EXPECT_TRUE(mi_option_is_enabled(mi_option_large_os_pages));
}
#endif

}  // namespace
}  // namespace tarvokit
