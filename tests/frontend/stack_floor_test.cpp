// The parser's stack floor: on the main thread it comes from the program's
// file name and the stack limit; it must be the floor the thread library's
// own view of the stack gives, and a thread's floor must lie in its stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>

#include "frontend/grammar/parse_limits.h"

using namespace tarvokit;

namespace {

// The floor as pthread_getattr_np's bounds of the calling thread give it.
uintptr_t floor_from_thread_library() {
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    EXPECT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    EXPECT_EQ(pthread_attr_getstack(&attr, &low, &size), 0);
    pthread_attr_destroy(&attr);
    uintptr_t reserve = std::clamp<uintptr_t>(size / 4, grammar::stack_reserve, uintptr_t{1} << 20);
    return reinterpret_cast<uintptr_t>(low) + reserve;
}

void* compare_on_thread(void* out) {
    auto* floors = static_cast<uintptr_t*>(out);
    floors[0] = grammar::stack_floor();
    floors[1] = floor_from_thread_library();
    floors[2] = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return nullptr;
}

}  // namespace

TEST(StackFloor, MainThreadMatchesTheThreadLibrary) {
    EXPECT_EQ(grammar::stack_floor(), floor_from_thread_library());
    EXPECT_LT(grammar::stack_floor(), reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
}

TEST(StackFloor, ThreadWithSmallStackMatchesTheThreadLibrary) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    uintptr_t floors[3] = {};
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, compare_on_thread, floors), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(floors[0], floors[1]);
    EXPECT_LT(floors[0], floors[2]);
}
