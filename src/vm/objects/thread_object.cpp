// Thread: the VmThread record, Start, Join and the body of a new thread.
#include "vm/objects/thread_object.h"

#include <system_error>

#include "vm/objects/class.h"
#include "vm/objects/member_part.h"
#include "services/service_state.h"
#include "vm/vm_state.h"
#include "tarvokit/screen.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "vm/error_handling.h"

namespace tarvokit {

namespace {
constexpr size_t thread_stack_slots = 65536;
constexpr size_t thread_undo_entries = 8192;

// Writes an error that left run to the error output of the thread's stack.
void report(VmStack* stack, RuntimeError const& e) {
    if (Screen* screen = stack->screen()) screen->errendl(error_report_line(e.number, e.message));
}

// The body of a new thread: object.run() on the thread's own stack. Nothing
// leaves it: errors are reported, QUIT ends the thread alone.
void run(std::shared_ptr<VmThread> vm, object_ptr<Object> object) {
    VmStack* stack = vm->stack.get();
    try {
        push_object(stack, object.get());
        Variant result;
        try {
            uint32_t symbol = stack->vm->symbols.symbolize(String("run"));
            object->virtual_call(stack, symbol, 0, &result);
        } catch (...) {
            result.release(nullptr);
            pop_release(stack);
            throw;
        }
        result.release(stack);
        pop_release(stack);
    } catch (RuntimeError const& e) {
        report(stack, e);
    } catch (RuntimeQuit const&) {
    } catch (...) {
    }
    vm.reset();
    // Without a stack: a thread holding the last reference destroys the
    // object here, without DESTROY.
    object.release_internal(nullptr);
}

}  // namespace

VmThread::VmThread(VmState* vm, int64_t id)
    : stack(std::make_unique<VmStack>(vm, thread_stack_slots, thread_undo_entries)), id(id) {}

VmThread::~VmThread() {
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

void VmThread::start(std::shared_ptr<VmThread> const& self, object_ptr<Object> const& object) {
    TARVOKIT_TRACE();
    std::lock_guard guard(mutex);
    if (state != not_started) return;
    try {
        thread = std::thread(run, self, object);
    } catch (std::system_error const&) {
        throw RuntimeError(error_invalid_argument);
    }
    state = running;
}

void VmThread::wait_for_end(std::unique_lock<std::mutex>& guard) {
    if (state == running) {
        // The mutex is not held while waiting: run may Start or Join
        // Thread objects, its own included.
        std::thread ending = std::move(thread);
        state = joining;
        guard.unlock();
        ending.join();
        guard.lock();
        state = joined;
        ended.notify_all();
        return;
    }
    ended.wait(guard, [&] { return state == joined; });
}

void VmThread::join_from_program() {
    TARVOKIT_TRACE();
    std::unique_lock guard(mutex);
    if (state == not_started || joined_by_program) throw RuntimeError(error_invalid_argument);
    if (state == running && thread.get_id() == std::this_thread::get_id())
        throw RuntimeError(error_invalid_argument);
    wait_for_end(guard);
    if (joined_by_program) throw RuntimeError(error_invalid_argument);  // another Join came first
    joined_by_program = true;
}

void VmThread::join() {
    std::unique_lock guard(mutex);
    if (state == not_started) return;
    if (state == running && thread.get_id() == std::this_thread::get_id()) return;
    wait_for_end(guard);
}

// ---- Thread_Object ----

Thread_Object::Thread_Object(Class* cls, std::shared_ptr<VmThread> vm) : Object(cls), vm(std::move(vm)) {}
Thread_Object::~Thread_Object() = default;

Object* create_thread(VmStack* stack, Class* cls) {
    TARVOKIT_TRACE();
    ThreadRegistry& registry = stack->services->threads;
    std::unique_lock guard(registry.lock);
    auto vm = std::make_shared<VmThread>(stack->vm, registry.next_id);
    ++registry.next_id;
    registry.threads.emplace(vm->id, vm);
    return new Thread_Object(cls, std::move(vm));
}

void thread_Start_call(VmStack* stack, size_t, Variant*) {
    TARVOKIT_TRACE();
    auto* part = member_part<Thread_Object>(stack);
    object_ptr<Object> self;
    self.init_internal(stack->this_object);
    try {
        part->vm->start(part->vm, self);
    } catch (...) {
        self.release_internal(stack);
        throw;
    }
    self.release_internal(stack);
}

void thread_Join_call(VmStack* stack, size_t, Variant*) {
    TARVOKIT_TRACE();
    auto* part = member_part<Thread_Object>(stack);
    part->vm->join_from_program();
    ThreadRegistry& registry = stack->services->threads;
    std::shared_ptr<RegisteredThread> leaving;
    {
        std::unique_lock guard(registry.lock);
        auto it = registry.threads.find(part->vm->id);
        if (it != registry.threads.end()) {
            leaving = std::move(it->second);
            registry.threads.erase(it);
        }
    }
}

}  // namespace tarvokit
