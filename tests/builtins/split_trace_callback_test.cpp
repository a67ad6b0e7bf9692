// __DEBUG_SET_TRACE_CALLBACK(): a program function runs at every index node
// split of the thread that installed it, its errors end the change that
// split, and threads replacing the process's trace program while others
// run it stay sound.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/builtin_rows.h"
#include "tables/cursor/table_object.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/index/split_trace.h"
#include "tables/table_harness.h"
#include "tarvokit/runtime_error.h"
#include "vm/vm_stack.h"

namespace tarvokit::test {
namespace {

// Splits seen by a hook of the test's own, at the end of every split.
thread_local int splits_seen = 0;

// Clears this thread's split hooks before and after a test.
struct SplitHooksReset {
    SplitHooksReset() { split_trace() = split_trace_st{}; }
    ~SplitHooksReset() { split_trace() = split_trace_st{}; }
};

struct SplitTraceCallback : ProgramFixture {
    // A table with one C(100) field and a tag on it: a node holds few such
    // keys, so appends split often.
    object_ptr<Table_Object> indexed_table(VmStack* stack, std::string const& stem) {
        fielddef_st field = def(2, "NAME", 100);
        createopts_st opts = options();
        std::string path = dir / (stem + ".dbf");
        object_ptr<Table_Object> t =
            Table_Object::create(stack, String(path.c_str()), &opts, &field, 1);
        internal_indexdef_st tag;
        tag.name = String("name");
        tag.key_expression = String("name");
        tag.for_expression = String("");
        createopts_st tag_opts{};
        t->create_index(stack, &tag_opts, &tag);
        return t;
    }

    static void append(VmStack* stack, Table_Object* t, int first, int count) {
        for (int i = first; i < first + count; ++i) {
            std::string name = "key " + std::to_string(1000000 + i * 7919 % 1000003);
            t->begin_append();
            t->set_field_string(0, String(name.c_str()));
            t->update(stack);
        }
    }

    SplitHooksReset hooks;
};

size_t count_of(std::string const& text, std::string const& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// The installed function runs once per split, on the stack that appends,
// and sees the program's module.
TEST_F(SplitTraceCallback, TheFunctionRunsAtEverySplit) {
    ASSERT_EQ(run("? __DEBUG_SET_TRACE_CALLBACK(\"onsplit\", \"\")\n"
                  "FUNCTION onsplit\n"
                  "? \"split!\"\n"
                  "RETURN 5\n"),
              "true")
        << screen.err;
    split_trace().hooks[split_before_parent] = [](void*, index_node_st const*,
                                                  key_iterator_st const*) { ++splits_seen; };
    splits_seen = 0;
    screen.out.clear();
    VmStack* stack = runtime->get_main_stack();
    Memvar* esp = stack->esp;
    object_ptr<Table_Object> t = indexed_table(stack, "t");
    append(stack, t.get(), 0, 300);
    EXPECT_GT(splits_seen, 5);
    EXPECT_EQ(count_of(screen.out, "split!"), static_cast<size_t>(splits_seen));
    EXPECT_EQ(stack->esp, esp);
    t->close(false);
}

// An error of the function ends the append that split with that error, not
// a generic one of the table engine.
TEST_F(SplitTraceCallback, AnErrorOfTheFunctionEndsTheChange) {
    ASSERT_EQ(run("? __DEBUG_SET_TRACE_CALLBACK(\"failing\", \"\")\n"
                  "FUNCTION failing\n"
                  "ERROR \"raised in the trace\"\n"),
              "true")
        << screen.err;
    VmStack* stack = runtime->get_main_stack();
    Memvar* esp = stack->esp;
    object_ptr<Table_Object> t = indexed_table(stack, "t");
    int number = 0;
    std::string message;
    try {
        append(stack, t.get(), 0, 300);
    } catch (RuntimeError const& e) {
        number = e.number;
        message = e.message.u8str();
    }
    EXPECT_EQ(number, 1098);
    EXPECT_EQ(message, "raised in the trace");
    EXPECT_EQ(stack->esp, esp);
    t->revert();
    t->close(false);
}

TEST_F(SplitTraceCallback, OnlyAFunctionNameIsTaken) {
    EXPECT_EQ(run(caught("__DEBUG_SET_TRACE_CALLBACK(\"onsplit() + 1\", \"\")") +
                  caught("__DEBUG_SET_TRACE_CALLBACK(\"\", \"\")") +
                  caught("__DEBUG_SET_TRACE_CALLBACK(5, \"\")") + "? \"after\"\n"),
              "11|11|11|after")
        << screen.err;
    EXPECT_EQ(split_trace().hooks[split_after_halves], nullptr);
}

// Splits outside any evaluation (no stack on the thread) run nothing, and
// neither do splits on another runtime's stacks.
TEST_F(SplitTraceCallback, RunsOnlyOnItsRuntimesStacks) {
    ASSERT_EQ(run("? __DEBUG_SET_TRACE_CALLBACK(\"onsplit\", \"\")\n"
                  "FUNCTION onsplit\n"
                  "? \"split!\"\n"),
              "true");
    RecordingScreen other_screen;
    Runtime* other = Runtime::create_instance(&other_screen);
    {
        VmStack* stack = other->get_main_stack();
        object_ptr<Table_Object> t = indexed_table(stack, "other");
        append(stack, t.get(), 0, 300);
        t->close(false);
    }
    other->shutdown();
    delete other;
    EXPECT_EQ(count_of(other_screen.out + screen.out, "split!"), 0u);
}

// Two threads, each with its own stack and table, install programs over
// and over while both split: each run holds the program it started with.
// Under AddressSanitizer a program freed while running would show.
TEST_F(SplitTraceCallback, ThreadsReplaceTheProgramWhileOthersRunIt) {
    std::atomic<int> failures{0};
    std::atomic<int> splits{0};
    auto work = [&](int which) {
        SplitHooksReset thread_hooks;
        VmStack stack(runtime->vm);
        object_ptr<Table_Object> t = indexed_table(&stack, "t" + std::to_string(which));
        split_trace().hooks[split_before_parent] = [](void*, index_node_st const*,
                                                      key_iterator_st const*) { ++splits_seen; };
        splits_seen = 0;
        for (int round = 0; round < 200; ++round) {
            char const* name = (round + which) % 2 == 0 ? "DATE" : "SECONDS";
            if (call_function_row(runtime, &stack, "__debug_set_trace_callback",
                                  {C(name), C("")}) != "L:.T.")
                ++failures;
            try {
                append(&stack, t.get(), round * 8, 8);
            } catch (RuntimeError const&) {
                ++failures;
            }
        }
        splits += splits_seen;
        t->close(false);
    };
    std::thread a(work, 1), b(work, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(splits.load(), 20);
}

}  // namespace
}  // namespace tarvokit::test
