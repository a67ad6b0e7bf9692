// PartLock: who may come in while readers or a writer hold it, and writers
// on several threads against readers checking what the lock guards.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vm/objects/part_lock.h"

namespace tarvokit::test {
namespace {

TEST(PartLock, ReadersShareAndAWriterIsAlone) {
    PartLock lock;
    ASSERT_TRUE(lock.try_lock_shared());
    EXPECT_TRUE(lock.try_lock_shared());  // a reader again, also on the same thread
    EXPECT_FALSE(lock.try_lock());
    lock.unlock_shared();
    EXPECT_FALSE(lock.try_lock());  // one reader left
    lock.unlock_shared();
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock_shared());
    lock.unlock();
    EXPECT_TRUE(lock.try_lock_shared());
    lock.unlock_shared();
}

// The lock takes plain stores while the process has one thread and atomic
// operations once it has more: the same rules hold before and after the
// first other thread starts (whichever of the two this process is in when
// the test begins), also for a lock held across the start.
void expect_rules(PartLock& lock) {
    ASSERT_TRUE(lock.try_lock_shared());
    EXPECT_TRUE(lock.try_lock_shared());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock_shared();
    lock.unlock_shared();
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock_shared());
    lock.unlock();
}

TEST(PartLock, TheSameRulesBeforeAndAfterAnotherThreadStarts) {
    PartLock lock;
    expect_rules(lock);
    PartLock held;
    held.lock_shared();
    std::thread([&] {
        EXPECT_FALSE(held.try_lock());
        EXPECT_TRUE(held.try_lock_shared());
        held.unlock_shared();
    }).join();
    EXPECT_FALSE(held.try_lock());
    held.unlock_shared();
    EXPECT_TRUE(held.try_lock());
    held.unlock();
    expect_rules(lock);
}

// Writers move one unit from `a` to `b` in two steps; a reader under the
// lock must never see the sum off, and no move may be lost.
TEST(PartLock, WritersAndReadersOnSeveralThreads) {
    PartLock lock;
    long a = 1'000'000;
    long b = 0;
    std::atomic<bool> torn{false};
    constexpr int writers = 3;
    constexpr int moves = 20'000;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < moves; ++i) {
                std::unique_lock guard(lock);
                --a;
                ++b;
            }
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < moves; ++i) {
                std::shared_lock guard(lock);
                if (a + b != 1'000'000) torn = true;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(b, long{writers} * moves);
}

}  // namespace
}  // namespace tarvokit::test
