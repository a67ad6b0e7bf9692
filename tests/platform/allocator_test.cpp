// The allocator's set-up: the delay before freed pages go back to the
// kernel is the engine's own from load on, and a delay the user set in
// the environment, under either of its names and in any letter case, is
// left alone; the first arena lies beside the process's other mappings.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>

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
TEST(Allocator, MapsTheFirstArenaBesideTheLibrariesAndMimallocAllocatesInIt) {
    allocator_arena_st arena = allocator_first_arena();
    ASSERT_NE(arena.start, nullptr);
    uintptr_t start = reinterpret_cast<uintptr_t>(arena.start);
    EXPECT_EQ(arena.size, allocator_first_arena_size);
    EXPECT_EQ(start % arena.size, 0u) << "a segment's alignment";

    // Where the kernel puts mappings: under the same top-level page-table
    // entry (512 GiB of address space) as a library.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool beside_a_library = false;
    while (std::getline(maps, line)) {
        uintptr_t from = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
        bool library = line.find(".so") != std::string::npos;
        if (library && (from >> 39) == (start >> 39)) beside_a_library = true;
    }
    EXPECT_TRUE(beside_a_library);

    // mimalloc took it as an arena: a heap bound to it allocates there.
    mi_heap_t* heap = mi_heap_new_in_arena(arena.id);
    ASSERT_NE(heap, nullptr);
    uintptr_t block = reinterpret_cast<uintptr_t>(mi_heap_malloc(heap, 100));
    EXPECT_GE(block, start);
    EXPECT_LT(block, start + arena.size);
    mi_heap_destroy(heap);
}
#endif

}  // namespace
}  // namespace tarvokit
