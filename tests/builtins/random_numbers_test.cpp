// RAND() and SRAND() through the built-in library's rows. The generators are
// process-wide, so the sequences that depend on a fresh generator are drawn
// in forked children, which start from the state this process has not yet
// touched (these tests come first and nothing else here draws).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "builtins/row_value.h"
#include "tarvokit/runtime.h"
#include "support/builtin_rows.h"
#include "support/child_process.h"
#include "tarvokit/screen.h"

namespace tarvokit {
void _rand(VmStack*, uint64_t, Variant*);
void _srand(VmStack*, uint64_t, Variant*);
}  // namespace tarvokit

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

// The draw the generators make: two outputs, the first the low half, cut
// to 53 bits, plus the smallest normal double.
double expected_draw(std::mt19937& engine) {
    uint64_t low = engine();
    uint64_t high = engine();
    return static_cast<double>((low | high << 32) >> 11) * 0x1p-53 + 0x1p-1022;
}

// Low 32 bits of the 64-bit FNV-1a hash of 7.0's eight bytes (computed by
// python3 over struct.pack("<d", 7.0)).
constexpr uint32_t seed_of_seven = 667536905;

struct RandomNumbers : ::testing::Test {
    RandomNumbers() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {}
    ~RandomNumbers() override {
        rt->shutdown();
        delete rt;
    }
    double draw(char const* name, std::vector<Arg> const& args) {
        Variant v;
        EXPECT_EQ(call_row_value(rt, stack, name, args, &v), 0);
        EXPECT_EQ(v.type, type_numeric);
        return v.n.value;
    }
    // Runs the checks in a child; its failures come back as its exit status.
    void in_child(std::function<bool()> const& checks) {
        ChildResult r = run_in_child([&] { _exit(checks() ? 0 : 1); });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exit_status, 0) << r.err;
    }

    QuietScreen screen;
    Runtime* rt;
    VmStack* stack;
};

TEST_F(RandomNumbers, AFreshProcessStartsTheSequenceOfSeed101) {
    in_child([&] {
        std::mt19937 reference(101);
        double first = draw("rand", {});
        double second = draw("rand", {Num(0, 0)});  // 0 does not reseed
        return first == expected_draw(reference) && second == expected_draw(reference);
    });
}

TEST_F(RandomNumbers, APositiveSeedRestartsItsSequenceInEveryProcess) {
    std::vector<double> runs[2];
    for (auto& run : runs) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ChildResult r = run_in_child([&] {
            double values[3] = {draw("rand", {Num(7, 0)}), draw("rand", {}), draw("rand", {})};
            ssize_t w = write(fds[1], values, sizeof values);
            _exit(w == sizeof values ? 0 : 1);
        });
        EXPECT_EQ(r.exit_status, 0);
        double values[3] = {};
        ASSERT_EQ(read(fds[0], values, sizeof values), static_cast<ssize_t>(sizeof values));
        close(fds[0]);
        close(fds[1]);
        run.assign(values, values + 3);
    }
    EXPECT_EQ(runs[0], runs[1]);
    std::mt19937 reference(seed_of_seven);
    EXPECT_EQ(runs[0][0], expected_draw(reference));
    EXPECT_EQ(runs[0][1], expected_draw(reference));
    // In this process too, and after other draws.
    draw("rand", {Num(-1, 0)});
    EXPECT_EQ(draw("rand", {Num(7, 0)}), runs[0][0]);
}

TEST_F(RandomNumbers, DrawsLieInTheHalfOpenUnitInterval) {
    // SRAND's generator is seeded from the random source on first use: two
    // fresh processes draw different sequences.
    double child_draws[2];
    for (double& d : child_draws) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        run_in_child([&] {
            double v = draw("srand", {});
            _exit(write(fds[1], &v, sizeof v) == sizeof v ? 0 : 1);
        });
        ASSERT_EQ(read(fds[0], &d, sizeof d), static_cast<ssize_t>(sizeof d));
        close(fds[0]);
        close(fds[1]);
    }
    EXPECT_NE(child_draws[0], child_draws[1]);
    draw("rand", {Num(-1, 0)});
    for (int i = 0; i < 100000; ++i) {
        double r = draw("rand", {});
        double s = draw("srand", {});
        ASSERT_GT(r, 0.0);
        ASSERT_LE(r, 1.0);
        ASSERT_GT(s, 0.0);
        ASSERT_LE(s, 1.0);
    }
}

// Two threads drawing from both generators at once; under the sanitizers
// this shows the draws are serialised.
TEST_F(RandomNumbers, ThreadsDrawAtOnce) {
    std::vector<double> seen[2];
    std::thread threads[2];
    for (int k = 0; k < 2; ++k)
        threads[k] = std::thread([&seen, k] {
            for (int i = 0; i < 20000; ++i) {
                Variant r;
                (i % 2 ? _srand : _rand)(nullptr, 0, &r);  // no argument reads the stack
                seen[k].push_back(r.n.value);
            }
        });
    for (std::thread& t : threads) t.join();
    for (auto const& s : seen) {
        ASSERT_EQ(s.size(), 20000u);
        for (double d : s) ASSERT_TRUE(d > 0 && d <= 1);
    }
}

}  // namespace
