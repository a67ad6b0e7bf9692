// What a loaded object defines itself, found by its file name: the question
// SQL pass-through asks of an ODBC driver's library.
#include <gtest/gtest.h>

#include "platform/shared_object.h"

using namespace tarvokit;

TEST(SharedObject, DefinesCountsTheObjectsOwnSymbolsOnly) {
    struct Case {
        char const* file_name;
        char const* symbol;
        ObjectSymbol expected;
    } const cases[] = {
        {"libc.so.6", "printf", ObjectSymbol::defined},
        {"libstdc++.so.6", "_ZSt9terminatev", ObjectSymbol::defined},
        // Found through libstdc++'s dependency on libc: not its own.
        {"libstdc++.so.6", "printf", ObjectSymbol::undefined},
        {"libc.so.6", "SQLExecDirectW", ObjectSymbol::undefined},
        // A path is not a file name; an object that is not loaded is not
        // loaded by asking.
        {"/lib/x86_64-linux-gnu/libc.so.6", "printf", ObjectSymbol::not_loaded},
        {"libtarvo-nosuch.so", "printf", ObjectSymbol::not_loaded},
    };
    for (Case const& c : cases)
        EXPECT_EQ(shared_object_defines(c.file_name, c.symbol), c.expected)
            << c.file_name << " " << c.symbol;
}
