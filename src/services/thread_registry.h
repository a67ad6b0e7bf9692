// The runtime's registry of threads that programs started.
//
// The built-in class Thread registers each operating-system thread it
// starts; the runtime joins every one still registered before it unloads
// its libraries, so no thread is left running code of an unloaded plug-in.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>

namespace tarvokit {

// A started thread as the runtime sees it: something to wait for.
class RegisteredThread {
public:
    virtual ~RegisteredThread() = default;
    // Waits for the thread to end; a thread already joined returns at once.
    virtual void join() = 0;
};

struct ThreadRegistry {
    std::shared_mutex lock;      // guards next_id and threads
    int64_t next_id = 2;         // id of the next Thread object
    std::unordered_map<int64_t, std::shared_ptr<RegisteredThread>> threads;
};

// Joins every registered thread and empties the registry. The entries are
// copied under the lock and joined outside it, so a thread that registers,
// or joins another, while this waits cannot deadlock against it.
void join_all_threads(ThreadRegistry& registry);

}  // namespace tarvokit
