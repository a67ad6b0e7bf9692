// join_all_threads: waiting for the program threads before release.
#include "services/thread_registry.h"

#include <mutex>
#include <vector>

namespace tarvokit {

void join_all_threads(ThreadRegistry& registry) {
    for (;;) {
        std::vector<std::shared_ptr<RegisteredThread>> pending;
        {
            std::unique_lock guard(registry.lock);
            pending.reserve(registry.threads.size());
            for (auto& entry : registry.threads)
                pending.push_back(std::move(entry.second));
            registry.threads.clear();
        }
        if (pending.empty())
            return;
        // A joined thread may have started others meanwhile: go round again.
        for (auto& thread : pending)
            thread->join();
    }
}

}  // namespace tarvokit
