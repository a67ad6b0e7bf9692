// Thread: run runs once on another thread with its own stack; Start twice,
// Join and its misuses; the object lives while run works; errors in run
// stay on the thread; the runtime's release joins what is left, even a
// thread that Joins another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "program/vm_op.h"
#include "vm/objects/thread_object.h"
#include "tarvokit/screen.h"
#include "user_class_fixture.h"

namespace tarvokit::test {
namespace {

// Runs Thread objects through classes assembled from hand-built programs: native steps called by
// those programs change shared counters on the new thread, and the test thread reads them once
// that thread is done. The fixture resets the counters and records the calling thread's id, so a
// step can tell whether it runs elsewhere. Two tests build their own Runtime instead: one ends it
// while its threads may still be working, the other gives it a screen that collects the error
// text.
std::atomic<int> runs{0};
std::atomic<bool> other_thread{false};
// Written before the test starts a thread, so the steps can read it without an atomic.
std::thread::id test_thread;

void slow_step(VmStack*, size_t) {
    // The pause lets the test thread get ahead: a Join that did not wait would find runs still at
    // 0, and a release right after Start comes while run is still working.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (std::this_thread::get_id() != test_thread) other_thread = true;
    ++runs;
}

// The thread a run joins (set by the test before Start).
std::shared_ptr<VmThread> to_join;
void join_other(VmStack*, size_t) {
    // Moved into a local so the global ends up empty; otherwise this share of the other thread
    // would last until the process ends, past the runtime it belongs to.
    std::shared_ptr<VmThread> other = std::move(to_join);
    other->join_from_program();
    // Counted only after the join has returned, so the count also shows that the wait ended.
    ++runs;
}

struct Threads : UserClassFixture {
    Threads() {
        // The counters are globals and outlive a test, so each one starts them afresh.
        runs = 0;
        other_thread = false;
        test_thread = std::this_thread::get_id();
    }

    // A class AS Thread whose run calls `native`, then sets THIS.Done = 1.
    UserClass* worker(char const* name, native_statement native) {
        UserClass* cls = new_class(name);
        property(cls, "Done", int_value(0));
        // The native step comes first: an error thrown in it leaves Done at 0, which tells a
        // broken run from a completed one.
        b.add<VmOpCallNativeVoid>(native, 0);
        // Slot 1 of the frame is THIS. The object and then the value are pushed, and the write
        // takes the value as its one argument.
        b.add<VmOpReadLocalMemvarByOffset>(1);
        b.add<VmOpReadConstInteger>(1);
        b.add<VmOpWriteProperty>(sym("done"), 1);
        b.add<VmOpReturn>();
        method(cls, b.build("Run"));
        // link also compiles the class, so the property and the method are added before it.
        link(cls, {"Thread"});
        return cls;
    }
};

TEST_F(Threads, RunRunsOnceOnAnotherThreadAndJoinWaits) {
    Variant o = create(worker("Worker", slow_step));
    call(o, "start");
    call(o, "start");  // started already: nothing
    call(o, "join");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(other_thread);
    EXPECT_EQ(show(read(o, "done")), "I:1");
    call(o, "start");  // joined: nothing
    // The first Join used up the thread, so a second raises 11, the same error as for a thread
    // that was never started.
    EXPECT_EQ(error_of([&] { call(o, "join"); }), 11);
    EXPECT_EQ(runs, 1);
    o.release(stack);
}

TEST_F(Threads, JoinOfANeverStartedThreadRaises11AndIdsDiffer) {
    UserClass* cls = worker("Idle", slow_step);
    Variant a = create(cls);
    Variant b2 = create(cls);
    auto id_of = [](Variant const& v) {
        // An object is a list of parts, one for each class of its chain. The head belongs to the
        // user class, so the walk follows next until it meets the Thread part.
        Object* o = static_cast<Object*>(v);
        while (dynamic_cast<Thread_Object*>(o) == nullptr) o = o->next;
        return static_cast<Thread_Object*>(o)->vm->id;
    };
    EXPECT_NE(id_of(a), id_of(b2));
    EXPECT_EQ(error_of([&] { call(a, "join"); }), 11);
    a.release(stack);
    b2.release(stack);
    EXPECT_EQ(runs, 0);
}

TEST_F(Threads, TheObjectLivesWhileRunWorks) {
    UserClass* cls = worker("Detached", slow_step);
    Variant o = create(cls);
    call(o, "start");
    o.release(stack);  // run still holds it
    // With the test's reference gone there is no object left to call Join on, so the wait goes
    // through the runtime's own list of threads.
    join_all_threads(runtime.services->threads);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(cls->instance_count(), 0u);
}

void fails(VmStack* stack, size_t) {
    // Counted before the throw, so runs shows that run was entered.
    ++runs;
    throw RuntimeError(1734, stack->vm != nullptr ? String("nothing") : String());
}

TEST_F(Threads, AnErrorInRunEndsOnlyTheThread) {
    Variant o = create(worker("Failing", fails));
    call(o, "start");
    // Join returns normally here: the error is not passed on to the thread that joins.
    call(o, "join");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(show(read(o, "done")), "I:0");  // run stopped at the error
    o.release(stack);
}

TEST(ThreadShutdown, ReleasingTheRuntimeJoinsEvenAThreadThatJoinsAnother) {
    runs = 0;
    test_thread = std::this_thread::get_id();
    {
        // Kept in an inner block so that its destructor, which does the joining, has finished
        // before runs is checked.
        Runtime runtime{nullptr};
        register_class_table(runtime.vm, builtin_class_table);
        VmStack* stack = new VmStack(runtime.vm, 256, 32);
        auto make_class = [&](char const* name, native_statement native) {
            ProgramBuilder b;
            auto cls = std::make_unique<UserClass>(SymbolName(String(name), &runtime.vm->symbols),
                                                   nullptr);
            b.add<VmOpCallNativeVoid>(native, 0);
            b.add<VmOpReturn>();
            Program* p = b.build("Run");
            cls->add_method(runtime.vm->symbols.symbolize(String("run")), 1, new UserFunction(p));
            cls->set_chain({cls.get(), runtime.vm->classes.find(runtime.vm->symbols.symbolize(
                                           String("Thread")))});
            cls->compile(runtime.vm);
            return runtime.vm->classes.add(std::move(cls));
        };
        Class* slow = make_class("Slow", slow_step);
        Class* joiner = make_class("Joiner", join_other);
        object_ptr<Object> s = CreateObject(stack, String("Slow"), nullptr, 0);
        object_ptr<Object> j = CreateObject(stack, String("Joiner"), nullptr, 0);
        EXPECT_TRUE(slow != nullptr && joiner != nullptr);
        // Taken before either Start, because the joiner's run empties to_join as soon as it
        // begins. The Thread part follows the user class's own part, hence next.
        to_join = static_cast<Thread_Object*>(s->next)->vm;
        for (Object* o : {s.get(), j.get()}) {
            push_object(stack, o);
            Variant r;
            o->virtual_call(stack, runtime.vm->symbols.symbolize(String("start")), 0, &r);
            pop_release(stack);
        }
        j.release_internal(stack);
        s.release_internal(stack);
        delete stack;
        // The runtime goes here with both threads possibly still running.
    }
    // One count from slow_step and one from join_other: 2 means both threads worked to their end.
    EXPECT_EQ(runs, 2);
}

// Collects the error output (written from the thread).
class ErrorScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const& text) override {
        // The text arrives from the failing thread while the test reads err from its own, so both
        // sides take the mutex.
        std::lock_guard guard(mutex);
        err += text.u8str();
    }
    int msgbox(String const&, String const&, int, int, int) override { return MsgBoxCancel; }
    std::mutex mutex;
    std::string err;
};

TEST(ThreadErrors, AnErrorLeavingRunIsWrittenAndTheProcessGoesOn) {
    ErrorScreen screen;
    Runtime runtime{&screen};
    register_class_table(runtime.vm, builtin_class_table);
    VmStack* stack = new VmStack(runtime.vm, 256, 32);
    // A class AS Thread without run: the call on the new thread fails.
    auto cls = std::make_unique<UserClass>(SymbolName(String("NoRun"), &runtime.vm->symbols), nullptr);
    cls->set_chain({cls.get(), runtime.vm->classes.find(runtime.vm->symbols.symbolize(String("Thread")))});
    cls->compile(runtime.vm);
    runtime.vm->classes.add(std::move(cls));
    object_ptr<Object> o = CreateObject(stack, String("NoRun"), nullptr, 0);
    // The order matters: once join returns the thread has ended, so its error text is already in
    // err.
    for (char const* member : {"start", "join"}) {
        push_object(stack, o.get());
        Variant r;
        o->virtual_call(stack, runtime.vm->symbols.symbolize(String(member)), 0, &r);
        pop_release(stack);
    }
    {
        std::lock_guard guard(screen.mutex);
        EXPECT_NE(screen.err.find("(Runtime error) 1734"), std::string::npos) << screen.err;
    }
    // A second Join raises 11.
    push_object(stack, o.get());
    Variant r;
    EXPECT_EQ(error_of([&] { o->virtual_call(stack, runtime.vm->symbols.symbolize(String("join")), 0, &r); }),
              11);
    pop_release(stack);
    o.release_internal(stack);
    delete stack;
}

}  // namespace
}  // namespace tarvokit::test
