// Reference counts of string buffers and object control blocks, in both of
// their modes: plain while the process has one thread, atomic once it has
// more. Each test runs in a fresh run of this program (re-executed for that
// one test, as a death test in its thread-safe style), so the one-thread
// checks really start with one thread whatever this process ran before, and
// the threads of the hammer test never leave this process multi-threaded.
#include <gtest/gtest.h>

#include <sys/single_threaded.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/object.h"
#include "tarvokit/ref_count.h"
#include "tarvokit/string.h"
#include "tarvokit/variant.h"

using namespace tarvokit;

namespace {

// Prints the failures the child recorded (its own output is not forwarded)
// and exits with 1 when there were any.
[[noreturn]] void exit_with_result() {
    testing::TestInfo const* info = testing::UnitTest::GetInstance()->current_test_info();
    testing::TestResult const* result = info->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        testing::TestPartResult const& part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                         part.line_number(), part.summary());
    }
    std::exit(testing::Test::HasFailure() ? 1 : 0);
}

// Runs checks in a fresh run of this program; passes when they all passed
// there and it ended normally (no sanitizer report).
#define EXPECT_PASSES_IN_FRESH_PROCESS(checks)                                  \
    do {                                                                        \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                         \
        EXPECT_EXIT(                                                            \
            {                                                                   \
                checks;                                                         \
                exit_with_result();                                             \
            },                                                                  \
            testing::ExitedWithCode(0), "");                                    \
    } while (0)

Variant string_value(char const* utf8) {
    Variant v;
    v.set_string(String::fromBytes(utf8, Charset::utf8));
    return v;
}

int64_t refs_of(Variant const& v) { return v.string().buffer()->refs.load(); }

// An object value over a control block of its own; the object is never
// reached as long as the test keeps strong above 0.
Object* const fake_object = reinterpret_cast<Object*>(0x1000);
ObjectCore* const fake_core = reinterpret_cast<ObjectCore*>(0x1000);

// The only value over a new block whose object no longer exists (strong 0):
// the block lives on for its handles.
Variant dead_object_value() {
    Variant v;
    v.set(object_ptr_st{new object_ctl_st{{0}, {0}, {false}, false}, fake_core});
    return v;
}

// The counts' own steps, the same in both modes.
void check_counter_steps() {
    Counter<int64_t> c{0};
    EXPECT_EQ(c.increment_unless_zero(), 0);
    EXPECT_EQ(c.decrement_unless_zero(), 0);
    EXPECT_EQ(c.load(), 0);  // 0 is never left by these two
    c.increment();
    c.increment();
    EXPECT_EQ(c.load(), 2);
    EXPECT_EQ(c.increment_unless_zero(), 2);
    EXPECT_EQ(c.decrement_unless_zero(), 3);
    EXPECT_EQ(c.decrement_unless_zero(), 2);
    EXPECT_EQ(c.decrement_unless_zero(), 1);
    EXPECT_EQ(c.load(), 0);
    c.increment();
    EXPECT_FALSE((c.increment(), c.decrement()));
    EXPECT_TRUE(c.decrement());
    EXPECT_EQ(c.exchange(5), 0);
    EXPECT_EQ(c.load(), 5);

    Counter<int32_t> small{1};
    EXPECT_TRUE(small.decrement());
    EXPECT_EQ(small.decrement_unless_zero(), 0);
}

void check_exact_counts() {
    // String buffers: copies and substrings count, moves do not.
    Variant s = string_value("a text long enough to have a buffer");
    ASSERT_EQ(refs_of(s), 1);
    {
        Variant a(s);
        Variant b(a);
        EXPECT_EQ(refs_of(s), 3);
        Variant moved(static_cast<Variant&&>(b));
        EXPECT_EQ(refs_of(s), 3);
        String part(s.string(), s.string().read() + 2, s.string().read() + 6);
        String copy = part;
        EXPECT_EQ(refs_of(s), 5);
        a.release(nullptr);
        EXPECT_EQ(refs_of(s), 4);
        Variant target;
        target.assign(moved, nullptr);
        target.assign(s, nullptr);  // the old value is the same buffer
        EXPECT_EQ(refs_of(s), 5);
    }
    EXPECT_EQ(refs_of(s), 1);

    // The shared empty buffer is never counted.
    String empty;
    int64_t empty_refs = empty.buffer()->refs.load();
    {
        String e1 = empty;
        Variant ev;
        ev.set_string(empty);
        Variant ev2(ev);
        EXPECT_EQ(empty.buffer()->refs.load(), empty_refs);
    }
    EXPECT_EQ(empty.buffer()->refs.load(), empty_refs);

    // Object control blocks: every value holds one handle and, while the
    // object lives, one strong reference; program references add strong only.
    object_ctl_st block{{1}, {1}, {false}, false};  // the test's own reference
    {
        Variant o;
        o.set(object_ptr_st{&block, fake_core});
        Variant o2(o);
        EXPECT_EQ(block.strong.load(), 3);
        EXPECT_EQ(block.handles.load(), 3);
        Variant o3(static_cast<Variant&&>(o2));
        EXPECT_EQ(block.strong.load(), 3);
        object_ctl_st* c = &block;
        EXPECT_EQ(try_add_object_reference(&c), 3);
        EXPECT_EQ(block.strong.load(), 4);
        EXPECT_EQ(block.program_refs.load(), 1);
        EXPECT_EQ(block.handles.load(), 3);
        EXPECT_EQ(release_added_object_reference(&block, fake_object, nullptr), 4);
        EXPECT_EQ(block.program_refs.load(), 0);
        // With none left to drop, the strong count is only reported.
        EXPECT_EQ(release_added_object_reference(&block, fake_object, nullptr), 3);
        EXPECT_EQ(block.strong.load(), 3);
    }
    EXPECT_EQ(block.strong.load(), 1);
    EXPECT_EQ(block.handles.load(), 1);

    // A block whose object is gone: copies and releases move handles only,
    // and the last handle frees it (a miss shows as a leak or a double free).
    Variant d = dead_object_value();
    object_ctl_st* dead = d.o.control;
    {
        Variant d2(d);
        Variant d3(d2);
        EXPECT_EQ(dead->handles.load(), 3);
        EXPECT_EQ(dead->strong.load(), 0);
        object_ctl_st* c = dead;
        EXPECT_EQ(try_add_object_reference(&c), 0);
        EXPECT_EQ(dead->program_refs.load(), 0);
    }
    EXPECT_EQ(dead->handles.load(), 1);
    d.release(nullptr);
}

void check_one_thread_mode() {
    ASSERT_TRUE(__libc_single_threaded) << "the fresh process already has threads";
    ASSERT_TRUE(process_has_one_thread());
    check_counter_steps();
    check_exact_counts();
    EXPECT_TRUE(__libc_single_threaded);
}

// Starts (and ends) a thread, which leaves the process in the atomic mode.
void leave_one_thread_mode() {
    std::thread([] {}).join();
    ASSERT_FALSE(process_has_one_thread());
}

void check_atomic_mode() {
    leave_one_thread_mode();
    check_counter_steps();
    check_exact_counts();
}

// Several threads copy and release the same values many times at once;
// afterwards every count is back where it started. Lost updates show as
// wrong counts, early frees as sanitizer reports.
void hammer() {
    leave_one_thread_mode();
    constexpr int thread_count = 4;
    constexpr int rounds = 100000;

    Variant texts[2] = {string_value("the first shared text, long enough"),
                        string_value("the second shared text, long enough")};
    object_ctl_st block{{1}, {1}, {false}, false};
    Variant object;
    object.set(object_ptr_st{&block, fake_core});
    Variant dead_object = dead_object_value();
    object_ctl_st* dead = dead_object.o.control;

    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < rounds; ++k) {
                Variant copy(texts[(k + t) & 1]);
                String text = texts[k & 1].string();
                String part(text, text.read() + 1, text.read() + 3);
                Variant o(object);
                Variant o2(o);
                Variant gone(dead_object);
                if ((k & 15) == 0) {
                    object_ctl_st* c = &block;
                    try_add_object_reference(&c);
                    release_added_object_reference(&block, fake_object, nullptr);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(refs_of(texts[0]), 1);
    EXPECT_EQ(refs_of(texts[1]), 1);
    EXPECT_EQ(block.strong.load(), 2);
    EXPECT_EQ(block.handles.load(), 2);
    EXPECT_EQ(block.program_refs.load(), 0);
    EXPECT_EQ(dead->handles.load(), 1);
    EXPECT_EQ(dead->strong.load(), 0);
    object.release(nullptr);
    dead_object.release(nullptr);

    // The last references dropped by several threads at once: each buffer
    // and block is freed exactly once.
    for (int round = 0; round < 200; ++round) {
        Variant text = string_value("a text whose last copies go at once");
        Variant gone_object = dead_object_value();
        object_ctl_st* gone = gone_object.o.control;
        std::vector<Variant*> copies;
        for (int t = 0; t < thread_count; ++t) {
            copies.push_back(new Variant(text));
            copies.push_back(new Variant(gone_object));
        }
        ASSERT_EQ(refs_of(text), thread_count + 1);
        ASSERT_EQ(gone->handles.load(), thread_count + 1);
        text.release(nullptr);
        gone_object.release(nullptr);
        std::vector<std::thread> last;
        for (int t = 0; t < thread_count; ++t) {
            last.emplace_back([&copies, t] {
                for (int j = 0; j < 2; ++j) delete copies[2 * t + j];
            });
        }
        for (auto& thread : last) thread.join();
    }
}

}  // namespace

TEST(RefCounts, ExactInOneThreadMode) { EXPECT_PASSES_IN_FRESH_PROCESS(check_one_thread_mode()); }

TEST(RefCounts, ExactInAtomicMode) { EXPECT_PASSES_IN_FRESH_PROCESS(check_atomic_mode()); }

TEST(RefCounts, ConcurrentCopiesAndReleasesKeepCountsExact) {
    EXPECT_PASSES_IN_FRESH_PROCESS(hammer());
}
