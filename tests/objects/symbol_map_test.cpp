// SymbolMap against std::unordered_map: inserts that keep the first value,
// removals with their marks, growth, and re-inserting removed symbols.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

#include "vm/objects/symbol_map.h"

namespace tarvokit {
namespace {

// Compares SymbolMap with expected results, first in a short fixed sequence and then against a
// standard map given the same random changes. The stored pointers are made from numbers and never
// dereferenced, only compared, so no storage is needed behind them.
int* value_of(uint32_t k) { return reinterpret_cast<int*>(static_cast<uintptr_t>(k) * 16); }

TEST(SymbolMap, EmptyAndFirstValueKept) {
    SymbolMap<int*> map;
    EXPECT_EQ(map.find(7), nullptr);
    EXPECT_FALSE(map.erase(7));
    EXPECT_TRUE(map.insert(7, value_of(1)));
    EXPECT_FALSE(map.insert(7, value_of(2)));
    EXPECT_EQ(map.find(7), value_of(1));
    EXPECT_EQ(map.size(), 1u);
    EXPECT_TRUE(map.erase(7));
    EXPECT_EQ(map.find(7), nullptr);
    // The erased symbol can be inserted again and takes the new value, not the one it had before.
    EXPECT_TRUE(map.insert(7, value_of(3)));
    EXPECT_EQ(map.find(7), value_of(3));
}

TEST(SymbolMap, MatchesAStandardMapUnderRandomChanges) {
    // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 random(12345);
    // Few distinct symbols, so that removals and re-inserts collide often.
    std::uniform_int_distribution<uint32_t> symbol(1, 300);
    SymbolMap<int*> map;
    std::unordered_map<uint32_t, int*> expected;
    for (int step = 0; step < 200000; ++step) {
        uint32_t k = symbol(random) * 1024;  // ids spaced like real symbols
        if (random() % 3 == 0) {
            ASSERT_EQ(map.erase(k), expected.erase(k) == 1);
        } else {
            int* v = value_of(static_cast<uint32_t>(step));
            ASSERT_EQ(map.insert(k, v), expected.emplace(k, v).second);
        }
        // Looks up a separately drawn symbol, so damage to entries other than the changed one is
        // noticed too.
        uint32_t probe = symbol(random) * 1024;
        auto it = expected.find(probe);
        ASSERT_EQ(map.find(probe), it == expected.end() ? nullptr : it->second);
        ASSERT_EQ(map.size(), expected.size());
    }
    size_t seen = 0;
    map.for_each([&](uint32_t k, int* v) {
        EXPECT_EQ(expected.at(k), v);
        ++seen;
    });
    // Catches entries visited twice or left out. A removed symbol would already make at() throw.
    EXPECT_EQ(seen, expected.size());
    SymbolMap<int*> copy = map;
    for (auto const& [k, v] : expected) EXPECT_EQ(copy.find(k), v);
}

}  // namespace
}  // namespace tarvokit
