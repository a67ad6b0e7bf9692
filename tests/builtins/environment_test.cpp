// GETENV(), SETENV(), UNSETENV(), AENV(), SLEEP(), VERSION() and OS()
// through the built-in rows, over an environment map the test hands in.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "runtime_rows.h"
#include "tarvokit/value_interface.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

struct Environment : RuntimeRows {
    Environment() {
        path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        char const* env[] = {path.c_str(), "HOME=/home/x", "Lang=C", nullptr};
        rt->pass_environment(env);
    }
    ~Environment() override { rows.release(stack); }

    // The rows AENV() gave, as "NAME=VALUE" lines.
    std::multiset<std::string> aenv_entries() {
        std::multiset<std::string> out;
        Array const* a = VarGetArray(&rows);
        for (size_t r = 1; r <= ArrayNumRows(a); ++r)
            out.insert(VarGetString(ReadArrayItem(a, r, 1)).u8str() + "=" +
                       VarGetString(ReadArrayItem(a, r, 2)).u8str());
        return out;
    }

    std::string path;
    Variant rows;
};

TEST_F(Environment, NamesAreFoundWithoutRegardToCase) {
    EXPECT_EQ(function("getenv", {C("path")}), "C:" + path.substr(5));
    EXPECT_EQ(function("getenv", {C("LANG")}), "C:C");
    EXPECT_EQ(function("getenv", {C("nosuchname")}), "C:");
}

TEST_F(Environment, SetAndUnsetAnswerFalseAndChangeTheMapOnly) {
    EXPECT_EQ(function("setenv", {C("A"), C("1")}), "L:.F.");
    EXPECT_EQ(function("getenv", {C("a")}), "C:1");
    EXPECT_EQ(function("setenv", {C("a"), C("2")}), "L:.F.");
    EXPECT_EQ(function("getenv", {C("A")}), "C:2");
    EXPECT_EQ(getenv("A"), nullptr);  // the process's own environment is left alone
    // The stored name keeps its first spelling.
    EXPECT_EQ(function("aenv", {Ref(&rows)}), "I:4");
    EXPECT_EQ(aenv_entries().count("A=2"), 1u);

    EXPECT_EQ(function("unsetenv", {C("nosuchname")}), "L:.F.");
    EXPECT_EQ(function("unsetenv", {C("home")}), "L:.F.");
    EXPECT_EQ(function("getenv", {C("HOME")}), "C:");
}

TEST_F(Environment, AenvOfAnEmptyMapIsZeroByTwo) {
    rt->pass_environment(static_cast<char const* const*>(nullptr));
    EXPECT_EQ(function("aenv", {Ref(&rows)}), "I:0");
    EXPECT_EQ(ArrayNumRows(VarGetArray(&rows)), 0u);
    EXPECT_EQ(ArrayNumColumns(VarGetArray(&rows)), 2u);
}

// A console program started afterwards sees exactly the map.
TEST_F(Environment, ChildProgramsSeeExactlyTheEntriesOfAenv) {
    function("setenv", {C("X"), C("y")});
    function("unsetenv", {C("HOME")});
    Variant lines;
    function("exec", {C("env"), Ref(&lines)});
    std::multiset<std::string> seen;
    Array const* a = VarGetArray(&lines);
    for (size_t i = 1; i <= ArrayNumElements(a); ++i)
        seen.insert(VarGetString(ReadArrayItem(a, i, 0)).u8str());
    lines.release(stack);
    function("aenv", {Ref(&rows)});
    EXPECT_EQ(seen, aenv_entries());
    EXPECT_EQ(seen.count("X=y"), 1u);
}

// Threads that change the map while others read it (run under TSan/ASan to
// show the lock at work); every reader sees whole values.
TEST_F(Environment, ConcurrentChangesAndReadsKeepTheMapWhole) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 2000; ++i) {
                String name(("V" + std::to_string(t * 10 + i % 7)).c_str());
                if (i % 3 == 0) {
                    std::unique_lock lock(rt->services->environment_lock);
                    rt->services->environment.erase(name);
                }
                String value;
                rt->getenv(String("PATH"), &value);
                EXPECT_EQ(value.u8str(), path.substr(5));
            }
        });
    for (auto& th : threads) th.join();
}

TEST_F(Environment, SleepWaitsOnlyForPositiveCounts) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    EXPECT_EQ(function("sleep", {I(0)}), "L:.F.");
    EXPECT_EQ(function("sleep", {I(-5)}), "L:.F.");
    // A count that is not positive waits for nothing; one taken as a long
    // wait (a negative count read as unsigned) would take far longer than
    // this bound, which a loaded sanitizer run stays well inside.
    EXPECT_LT(clock::now() - start, std::chrono::seconds(1));
    start = clock::now();
    EXPECT_EQ(function("sleep", {I(50)}), "L:.F.");
    EXPECT_GE(clock::now() - start, std::chrono::milliseconds(50));
}

TEST_F(Environment, VersionAndOs) {
    EXPECT_EQ(function("version", {}), "C:Tarvo Runtime 0.9.2700 (x86_64) for Linux");
    EXPECT_EQ(charset_of_last(), "ascii");
    EXPECT_EQ(function("version", {I(4)}), "C:0.9.2700");
    EXPECT_EQ(function("version", {I(2)}), "error 1001");
    EXPECT_EQ(message, "Feature is not available.");
    EXPECT_EQ(function("os", {}), "C:Linux");
    EXPECT_EQ(function("os", {I(1)}), "C:Linux");
    EXPECT_EQ(function("os", {I(3)}), "error 1001");
}

}  // namespace
