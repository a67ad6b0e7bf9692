// Object lifetime: the release protocol with its DESTROY event and destroy
// steps, failed DESTROY, references that outlive their object, program-made
// references (INCREMENTREF/DECREMENTREF) and concurrent copies.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "object_fixture.h"
#include "vm/objects/member_scope.h"
#include "tarvokit/trace.h"

namespace tarvokit::test {
namespace {

// Drives two-part objects through their release and records what happens in which order. DESTROY,
// the destroy step of each part and each part's destructor append to the log of the Probe that the
// global pointer names, and the tests compare that log with the counts in the object's control
// block. The action set before a release decides whether DESTROY returns normally, throws, or
// stores a value, a reference and a handle to the dying object. The pointer must be set before the
// first part is made and stay set until the last one is freed.
enum class DestroyDoes { count, raise_11, raise_bad_alloc, keep_this };

// What the probe class's DESTROY and parts record and do.
struct Probe {
    std::vector<std::string> log;
    int destroy_calls = 0;
    DestroyDoes action = DestroyDoes::count;
    Variant kept_value;         // THIS, copied by DESTROY
    Variant kept_reference;     // a reference to a field of THIS, made by DESTROY
    // Like the two values above, it outlives the object and keeps only the control block, so the
    // block's counts can still be read after the parts are freed.
    object_ptr<Object> kept_handle;
};
// The DESTROY callback is a plain function, so it reaches the fixture's state through this
// pointer.
Probe* probe = nullptr;

class ProbePart : public Object {
public:
    // Registers the part with its class, which lets the tests follow instance_count up to 1 and
    // back to 0.
    ProbePart(Class* cls, char const* tag) : Object(cls), tag(tag) { cls->add_instance(this); }
    ~ProbePart() override { probe->log.push_back("free " + tag); }
    // The destroy step is separate from the destructor: it runs while the memory of the whole
    // chain is still there.
    void destroy(VmStack* stack) override {
        Object::destroy(stack);
        probe->log.push_back("destroy " + tag);
    }
    std::string tag;
    Variant field;
};

void probe_destroy(VmStack* stack, size_t argc, Variant* result) {
    ++probe->destroy_calls;
    probe->log.push_back("DESTROY");
    EXPECT_EQ(argc, 0u);
    EXPECT_EQ(stack->access_mode, uint32_t{ACCESS_CALL});
    EXPECT_EQ(stack->member_symbol, unsigned{SYM_DESTROY});
    // DESTROY gets no arguments, so the object value is looked up with a count of 0.
    Variant* self = member_object_value(stack, 0);
    EXPECT_EQ(static_cast<Object*>(*self), stack->this_object);
    switch (probe->action) {
    case DestroyDoes::count: break;
    case DestroyDoes::raise_11: throw RuntimeError(11);
    case DestroyDoes::raise_bad_alloc: throw std::bad_alloc();
    case DestroyDoes::keep_this: {
        // Takes a new reference to the object while it is being destroyed. It must neither save
        // the object nor start another destruction when it goes.
        self->copy(&probe->kept_value);
        auto* part = static_cast<ProbePart*>(stack->this_object);
        part->field.set_integer(42);
        part->field.ref(stack, &probe->kept_reference, part);
        probe->kept_handle.init_internal(part);
        break;
    }
    }
    result->set_true();  // discarded
}

struct Lifetime : ObjectFixture {
    Probe state;
    Class* derived;
    Class* base;

    Lifetime() {
        probe = &state;
        derived = new Class(SymbolName(String("ProbeDerived"), &runtime.vm->symbols), nullptr);
        // Only the first part's class has the event, so a two-part object logs DESTROY once but a
        // destroy step for each part.
        derived->define(String("Destroy"))->call = probe_destroy;
        derived->compile(runtime.vm);
        base = new Class(SymbolName(String("ProbeBase"), &runtime.vm->symbols), nullptr);
        base->compile(runtime.vm);
    }
    // Whatever DESTROY kept is released before the classes are deleted, and probe is cleared last
    // because a part's destructor writes to it.
    ~Lifetime() override {
        state.kept_value.release(nullptr);
        state.kept_reference.release(nullptr);
        state.kept_handle.release_internal(nullptr);
        delete derived;
        delete base;
        probe = nullptr;
    }

    // A two-part object held by a new object value.
    Variant make_probe() {
        auto* first = new ProbePart(derived, "first");
        first->next = new ProbePart(base, "second");
        Variant v;
        v.set_new_object(first);
        return v;
    }
    // Every destroy step comes before the first free, so no step runs while part of the chain is
    // already gone.
    static std::vector<std::string> full_destruction() {
        return {"DESTROY", "destroy first", "destroy second", "free first", "free second"};
    }
};

TEST_F(Lifetime, LastReleaseWithAStackRunsDestroyOnceThenEveryStepThenFrees) {
    Variant v = make_probe();
    object_ctl_st* block = v.o.control;
    Variant copy(v);
    EXPECT_EQ(block->strong, 2);
    // From 2 to 1: not the last reference, so nothing is logged.
    copy.release(stack);
    EXPECT_TRUE(state.log.empty());
    EXPECT_EQ(derived->instance_count(), 1u);
    v.release(stack);
    EXPECT_EQ(state.log, full_destruction());
    EXPECT_EQ(state.destroy_calls, 1);
    EXPECT_EQ(derived->instance_count(), 0u);
    EXPECT_EQ(base->instance_count(), 0u);
    EXPECT_TRUE(stack_empty());
    EXPECT_EQ(stack->this_object, nullptr);
    EXPECT_EQ(stack->access_mode, 0u);
}

TEST_F(Lifetime, ReleaseThroughTheHandleFreesWithoutDestroy) {
    {
        // A handle's destructor has no stack to run program code on, so DESTROY is skipped while
        // the destroy step and the free still happen.
        object_ptr<Object> handle(new ProbePart(derived, "first"));
        object_ptr<Object> copy(handle);
        EXPECT_EQ(handle.control->strong, 2);
        EXPECT_EQ(handle.get(), copy.get());
    }
    EXPECT_EQ(state.log, (std::vector<std::string>{"destroy first", "free first"}));
    EXPECT_EQ(state.destroy_calls, 0);
    object_ptr<Object> empty, empty_copy(empty);
    EXPECT_EQ(empty_copy.get(), nullptr);
    empty.release_internal(stack);

    // A handle released by hand is empty: its destructor drops nothing more.
    object_ptr<Object> held(new ProbePart(derived, "third"));
    object_ptr<Object> other(held);
    held.release_internal(stack);
    EXPECT_EQ(held.control, nullptr);
    EXPECT_EQ(other.control->strong, 1);
    EXPECT_EQ(other.control->handles, 1);
}

TEST_F(Lifetime, AssigningOntoAHeldHandleBreaksAnInvariant) {
    object_ptr<Object> a(new ProbePart(derived, "first"));
    object_ptr<Object> b(new ProbePart(derived, "other"));
    // Assignment doesn't drop what the target already holds but asserts that it is empty.
    // Assigning to the empty c works and raises strong to 2.
    EXPECT_THROW(a = b, assert_failed_exception);
    object_ptr<Object> c;
    c = a;
    EXPECT_EQ(c.control->strong, 2);
}

TEST_F(Lifetime, AFailedDestroyKeepsTheObjectAndTheNextReleaseFreesIt) {
    // Covers both a RuntimeError and a foreign C++ exception, since each must leave the object in
    // the same state.
    for (DestroyDoes failure : {DestroyDoes::raise_11, DestroyDoes::raise_bad_alloc}) {
        state.log.clear();
        state.destroy_calls = 0;
        state.action = failure;
        Variant v = make_probe();
        object_ctl_st* block = v.o.control;
        bool failed = false;
        try {
            v.release(stack);
        } catch (RuntimeError const& e) {
            // Set only when the exception matches the chosen action, so the wrong kind of
            // exception also fails the test.
            failed = failure == DestroyDoes::raise_11 && e.number == 11;
        } catch (std::bad_alloc const&) {
            failed = failure == DestroyDoes::raise_bad_alloc;
        }
        EXPECT_TRUE(failed);
        // Still alive, still held by the value that was being released.
        EXPECT_EQ(v.type, type_object);
        EXPECT_EQ(block->strong, 1);
        EXPECT_EQ(block->handles, 1);
        // Remembered in the block so that the next release skips DESTROY: destroy_calls stays at 1
        // and the parts are freed.
        EXPECT_TRUE(block->destroy_failed);
        EXPECT_FALSE(block->destroying);
        EXPECT_EQ(state.log, (std::vector<std::string>{"DESTROY"}));
        EXPECT_TRUE(stack_empty());
        EXPECT_EQ(stack->this_object, nullptr);
        v.release(stack);
        EXPECT_EQ(state.destroy_calls, 1);
        EXPECT_EQ(state.log.back(), "free second");
    }
}

TEST_F(Lifetime, ReferencesKeptByDestroyAreDeadAfterwards) {
    state.action = DestroyDoes::keep_this;
    Variant v = make_probe();
    v.release(stack);
    EXPECT_EQ(state.log, full_destruction());
    EXPECT_EQ(state.destroy_calls, 1);  // the copy of THIS started no second destruction

    Variant& kept = state.kept_value;
    // The value keeps its type and still describes itself. Only getting at the object raises 1924.
    EXPECT_EQ(kept.type, type_object);
    EXPECT_EQ(text_of(kept.vartype()), "X");
    Object* out = nullptr;
    EXPECT_EQ(error_of([&] { kept.val_object(&out); }), 1924);
    EXPECT_EQ(out, nullptr);
    Variant copy(kept);  // only the block is counted
    EXPECT_EQ(kept.o.control->strong, 0);
    EXPECT_EQ(error_of([&] { copy.val_object(&out); }), 1924);
    copy.release(stack);

    // A reference into the freed object: neither read nor written.
    Variant& ref = state.kept_reference;
    EXPECT_EQ(ref.type, type_pointer);
    // Copying a reference follows it to the field, so even this plain copy has to notice that the
    // owner is gone.
    EXPECT_EQ(error_of([&] { Variant read(ref); }), 1924);
    Variant one = int_value(1);
    EXPECT_EQ(error_of([&] { one.copy_follow_pointer(stack, &ref); }), 1924);
    EXPECT_EQ(error_of([&] { ref.is_null(); }), 1924);
    EXPECT_EQ(error_of([&] { ref.to_string(); }), 1924);
    Variant other = int_value(3);
    EXPECT_EQ(error_of([&] { ref.ref(stack, &other, nullptr); }), 1924);
    EXPECT_EQ(other.type, type_integer);  // left as it was

    // A handle on the destroyed object.
    object_ptr<Object>& handle = state.kept_handle;
    // A handle asserts instead of raising 1924, unlike the values above.
    EXPECT_THROW(handle.get(), assert_failed_exception);
    EXPECT_EQ(try_add_object_reference(&handle.control), 0);
    // Releasing on a dead object returns 0 and doesn't take strong below 0.
    EXPECT_EQ(handle.release_reference(stack), 0);
    EXPECT_EQ(handle.control->strong, 0);

    ref.release(stack);  // harmless: the counts stay at 0
    kept.release(stack);
    EXPECT_EQ(state.destroy_calls, 1);
}

TEST_F(Lifetime, ProgramsDropOnlyTheReferencesTheyAdded) {
    Variant v = make_probe();
    object_ctl_st* block = v.o.control;
    Object* first = payload_object(v);
    // A DECREMENTREF without INCREMENTREF changes nothing.
    EXPECT_EQ(release_added_object_reference(block, first, stack), 1);
    EXPECT_EQ(block->strong, 1);
    EXPECT_TRUE(state.log.empty());
    // Adds to strong but not to handles, and returns the count from before the call: 1, then 2,
    // leaving strong at 3. The surplus over handles is what programs may drop again.
    EXPECT_EQ(try_add_object_reference(&block), 1);
    EXPECT_EQ(try_add_object_reference(&block), 2);
    EXPECT_EQ(block->strong, 3);
    EXPECT_EQ(block->handles, 1);
    EXPECT_EQ(release_added_object_reference(block, first, stack), 3);
    EXPECT_EQ(release_added_object_reference(block, first, stack), 2);
    // The two added references are gone, so this third call leaves the object held by v.
    EXPECT_EQ(release_added_object_reference(block, first, stack), 1);
    EXPECT_EQ(block->strong, 1);
    EXPECT_TRUE(state.log.empty());
    v.release(stack);
    EXPECT_EQ(state.log, full_destruction());
}

TEST_F(Lifetime, ConcurrentCopiesDestroyExactlyOnce) {
    Variant v = make_probe();
    object_ctl_st* block = v.o.control;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The threads only read v, which holds a reference throughout. The count can't reach 0
        // here, and a lost update would show as a strong other than 1.
        threads.emplace_back([&v] {
            for (int k = 0; k < 20000; ++k) {
                Variant copy(v);
                Variant second(copy);
                copy.release(nullptr);
                second.release(nullptr);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(block->strong, 1);
    EXPECT_EQ(block->handles, 1);
    EXPECT_TRUE(state.log.empty());
    v.release(stack);
    EXPECT_EQ(state.destroy_calls, 1);
    EXPECT_EQ(state.log, full_destruction());
}

// Many threads drop the last references at once: one of them destroys.
TEST_F(Lifetime, ConcurrentLastReleasesDestroyExactlyOnce) {
    for (int round = 0; round < 50; ++round) {
        state.log.clear();
        Variant v = make_probe();
        std::vector<Variant*> copies;
        // On the heap, so that each thread can release and delete a value of its own.
        for (int t = 0; t < 8; ++t) copies.push_back(new Variant(v));
        // Leaves the eight copies as the last references, so whichever thread drops the final one
        // destroys the object.
        v.release(nullptr);
        std::vector<std::thread> threads;
        for (Variant* c : copies) threads.emplace_back([c] {
            c->release(nullptr);
            delete c;
        });
        for (auto& t : threads) t.join();
        // No DESTROY entry, because the releases pass no stack. A second destruction would add
        // entries to the log.
        ASSERT_EQ(state.log,
                  (std::vector<std::string>{"destroy first", "destroy second", "free first",
                                            "free second"}));
    }
}

}  // namespace
}  // namespace tarvokit::test
