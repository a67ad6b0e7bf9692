// join_all_threads: every registered thread is joined once, outside the
// registry's lock, and threads registered meanwhile are joined too.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "services/thread_registry.h"

using namespace tarvokit;

namespace {

struct FakeThread : RegisteredThread {
    FakeThread(ThreadRegistry* r, int* joins, bool spawn) : registry(r), joins(joins), spawn(spawn) {}
    void join() override {
        // The lock must be free while a thread is joined.
        std::unique_lock guard(registry->lock, std::try_to_lock);
        EXPECT_TRUE(guard.owns_lock());
        guard.unlock();
        ++*joins;
        if (spawn) {
            std::unique_lock g(registry->lock);
            registry->threads.emplace(registry->next_id++,
                                      std::make_shared<FakeThread>(registry, joins, false));
        }
    }
    ThreadRegistry* registry;
    int* joins;
    bool spawn;
};

}  // namespace

TEST(ThreadRegistry, JoinsEveryThreadIncludingOnesStartedWhileJoining) {
    ThreadRegistry registry;
    int joins = 0;
    registry.threads.emplace(registry.next_id++, std::make_shared<FakeThread>(&registry, &joins, false));
    registry.threads.emplace(registry.next_id++, std::make_shared<FakeThread>(&registry, &joins, true));
    join_all_threads(registry);
    EXPECT_EQ(joins, 3);
    EXPECT_TRUE(registry.threads.empty());
    join_all_threads(registry);  // nothing left
    EXPECT_EQ(joins, 3);
}
