// Thread: runs the method run of an object on an operating-system thread of
// its own, with a value stack of its own.
//
// A VmThread is shared by the runtime's thread registry, the Thread object
// and the running thread. Start begins the thread once; Join (or the
// runtime's release, through the registry) waits for it. An error or QUIT
// leaving run ends only that thread: the error is written to the error
// output and the process goes on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "vm/objects/object.h"
#include "services/thread_registry.h"

namespace tarvokit {

struct VmState;

class VmThread : public RegisteredThread {
public:
    VmThread(VmState* vm, int64_t id);
    ~VmThread() override;

    // Begins `run` of `object` on a new thread unless one was begun before;
    // 11 when the system refuses the thread.
    void start(std::shared_ptr<VmThread> const& self, object_ptr<Object> const& object);
    // Join of a program: 11 for a thread never started, already joined by a
    // program, or joined from itself.
    void join_from_program();
    // Waits for a started thread (the runtime's release); returns at once
    // for one never started or already joined.
    void join() override;

    std::unique_ptr<VmStack> stack;
    int64_t const id;

private:
    enum State { not_started, running, joining, joined };
    // Waits for the thread to end; the caller holds `guard`.
    void wait_for_end(std::unique_lock<std::mutex>& guard);

    std::mutex mutex;
    std::condition_variable ended;
    std::thread thread;
    State state = not_started;
    bool joined_by_program = false;
};

class Thread_Object : public Object {
public:
    Thread_Object(Class* cls, std::shared_ptr<VmThread> vm);
    ~Thread_Object() override;

    std::shared_ptr<VmThread> const vm;
};

Object* create_thread(VmStack* stack, Class* cls);

}  // namespace tarvokit
